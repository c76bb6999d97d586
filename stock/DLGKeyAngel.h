// The keyboard wizard: a small pop-up at the bottom right of the main window that opens as soon
// as a digit or letter is typed there, searches hot keys, indicator formulas and products as the
// user types, and carries out the chosen entry (Enter or a double click).
#pragma once

#include <functional>

#include "controls/KBWizard.h"
#include "platform/Dialog.h"

class CDLGKeyAngel : public CDialog {
public:
    static constexpr UINT IDD = 172;
    static constexpr int kWidth = 170;
    static constexpr int kHeight = 230;

    // What the chosen entries reach in the windows around the wizard. A product goes to the chart
    // views through the board's chart hook when one is set, otherwise it is selected on the page's
    // quote board; an indicator goes to the active K-line view.
    struct Hooks {
        std::function<void(CWnd* kLineView, const CString& name)> applyIndicator;
    };
    static Hooks& GetHooks();

    CDLGKeyAngel();
    ~CDLGKeyAngel() override;

    // Modeless, hidden, owned by the main frame.
    BOOL CreateWizard(CWnd* mainFrame);
    // Puts the first typed character into the search line and shows the wizard at the bottom
    // right of the main window's client area.
    void ShowWithChar(wchar_t ch);
    // Carries out the selected entry.
    void RunSelection();
    // The title in the interface language.
    void RefreshTitle();

    CKBWizard& Wizard() { return m_wizard; }
    bool IsHiddenFlag() const { return m_bHidden != 0; }
    // Hides the wizard as losing activation does and gives the keyboard back to the active view.
    void Dismiss();

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override { Dismiss(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The hot keys' flag: an Enter the wizard has acted on.
    static void SetEnterConsumed(int on);
    CKBWizard m_wizard;
    CWnd* m_pFrame = nullptr;
    int m_bHidden = 1;
};
