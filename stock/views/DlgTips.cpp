/*
 * Draws one centred line of text in a small popup and lets a timer put it away. ShowTip stores the
 * text, restarts the timer and shows the window without taking the focus; OnTimer hides it and, if
 * asked, posts a data update to the parent.
 */
#include "views/DlgTips.h"

#include <string>
#include <vector>

#include "controls/PublicDraw.h"
#include "data/DataBase.h"
#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

void RegisterLayout() {
    // The function-local static registers the template once. The comma expression in the
    // constructor runs this before the base class receives IDD.
    static const bool once = [] {
        // A borderless pop-up, hidden until asked.
        const std::string layout = "DIALOG 0 0 60 20 0x80000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgTips::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

CDlgTips::CDlgTips(CWnd* parent) : CDialog((RegisterLayout(), IDD), parent) {}

CDlgTips::~CDlgTips() {
    if (GetSafeHwnd()) DestroyWindow();
}

void CDlgTips::ShowTip(BOOL show, const CString& text, int notify) {
    m_strText = text;
    if (!GetSafeHwnd()) return;
    // Also needed when hiding: a tick still pending would otherwise notify the parent about a tip
    // that is already gone.
    KillTimer(kHideTimer);
    if (show) {
        Invalidate(TRUE);
        SetTimer(kHideTimer, kHideMs);
        ShowWindow(SW_SHOWNOACTIVATE);
        m_nNotify = notify;
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CDlgTips::OnTimer(UINT_PTR id) {
    if (id != kHideTimer) {
        CDialog::OnTimer(id);
        return;
    }
    if (m_nNotify)
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_DATA_UPDATE, 128, 0);
    ShowWindow(SW_HIDE);
    KillTimer(kHideTimer);
}

void CDlgTips::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&paint, rc);
    CDC* dc = &mem;
    dc->FillSolidRect(&rc, kBackColour);
    CFont* old = dc->SelectObject(CPublicDraw::GetInstance()->GetFont(nullptr, 1));
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    // A client area 60 high gives middle 30, so the text band runs from 20 to 40.
    const int middle = rc.top + rc.Height() / 2;
    CRect band(0, middle - 10, rc.right, middle + 10);
    dc->DrawText(m_strText, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}
