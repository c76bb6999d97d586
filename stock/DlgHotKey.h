// The hot-key settings dialog ("快捷键设置"): a two-column grid of the actions and their keys,
// edited in place and checked as they are typed, and a help tab showing the help page of the
// interface language in the calendar view. OK writes the keys into the configuration's own
// records; Cancel leaves them as they were.
#pragma once

#include <functional>

#include "controls/PngButtonEx.h"
#include "grid/GridCtrl.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "web/CjrlView.h"

struct HotKeyRecord;

class CDlgHotKey : public CDialog {
public:
    static constexpr UINT IDD = 182;
    static constexpr UINT kGridId = 33464;
    static constexpr UINT kHelpId = 2034;
    static constexpr UINT kOkMsg = WM_USER + 111;
    static constexpr UINT kCancelMsg = WM_USER + 112;

    explicit CDlgHotKey(CWnd* parent = nullptr);

    // The normal form of a typed key text ("ctrl + a" -> "CTRL+A"); false when the text is no
    // valid hot key.
    static bool ValidateKeyText(CString& text);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Checks an edited key cell as the end of an in-place edit does: 1 accepted (the cell holds
    // the normal form), -1 refused with a message (the cell keeps its text).
    int EndEdit(int row, const CString& typed);
    void SelectTab(int tab);

    CGridCtrl m_grid;
    CCjrlView m_help;
    CFont m_font;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CRect m_rcTab[2];
    CRect m_rcContent;
    int m_nHoverTab = -1;
    int m_nActiveTab = 0;
    CString m_strHelpPage;

    // Tests see each dialog once it is up. Without a hook, a run with no window system answers
    // Cancel.
    using ShowHook = std::function<void(CDlgHotKey&)>;
    static void SetShowHook(ShowHook hook);

protected:
    LRESULT OnOkButton(WPARAM, LPARAM);
    LRESULT OnCancelButton(WPARAM, LPARAM);
    LRESULT OnHelpLink(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
