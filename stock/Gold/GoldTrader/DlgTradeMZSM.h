// The trade disclaimer: the risk warning a person accepts before one-click trading or the
// immediate close is switched on. Modal, made on the caller's stack; IDOK when accepted.
#pragma once

#include "controls/Explorer.h"
#include "controls/MySkinCheckBox.h"
#include "controls/PngButtonEx.h"
#include "platform/Bitmap.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CDlgTradeMZSM : public CDialog {
public:
    enum { IDD = 232 };
    static constexpr int kWidth = 650;
    static constexpr int kHeight = 550;

    explicit CDlgTradeMZSM(CWnd* parent = nullptr);

    // The page of a skin (1 white) and language, under the program folder.
    static CString PageFor(int skin, int lang);
    CString GetPage() const { return m_strPage; }
    bool IsNoShowAgainTicked() const { return m_checkNoShow.GetCheck() != 0; }

    CExplorer m_page;
    CPngButtonEx m_btnAccept;
    CPngButtonEx m_btnDisagree;
    CMySkinCheckBox m_checkNoShow;

    // Not run without a screen unless a test drives it (then IDCANCEL).
    INT_PTR DoModal() override;
    bool HasBackground() const { return m_bmpBack.GetSafeHandle() != nullptr; }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadPage();
    // The colour the dialog's ground has at the bottom row of controls.
    COLORREF GroundColour();
    CFont m_font;
    CFont m_titleFont;
    CBitmap m_bmpBack;
    CString m_strPage;
};
