/*
 * Runs a small popup that one timer animates: Show creates, centres and starts it, OnTimer
 * advances m_nStep, and OnPaint draws the ring for that step. Hiding stops the timer but keeps the
 * window and the step for the next Show.
 */
#include "dlg/DlgWaiting.h"

#include <cmath>

#include "core/ColorManager.h"
#include "platform/Brush.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"

CDlgWaiting::~CDlgWaiting() {
    if (GetSafeHwnd()) DestroyWindow();
}

void CDlgWaiting::Show(CWnd* owner, bool show) {
    if (!show) {
        if (GetSafeHwnd()) {
            KillTimer(kTimer);
            ShowWindow(SW_HIDE);
        }
        return;
    }
    if (!GetSafeHwnd() &&
        !CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"KvzWaiting", u"", WS_POPUP, CRect(0, 0, kSize, kSize), owner, 0))
        return;
    // Stands in for the owner's rectangle when there is no owner window: a 64 pixel popup then
    // lands at (608, 368).
    CRect area(0, 0, 1280, 800);
    if (owner && owner->GetSafeHwnd()) owner->GetWindowRect(&area);
    SetWindowPos(nullptr, area.left + (area.Width() - kSize) / 2, area.top + (area.Height() - kSize) / 2, kSize, kSize,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    SetTimer(kTimer, 100);
}

void CDlgWaiting::OnTimer(UINT_PTR id) {
    if (id != kTimer) return;
    m_nStep = (m_nStep + 1) % 8;
    Invalidate();
}

void CDlgWaiting::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    auto* cm = CColorManager::GetInstance();
    dc.FillSolidRect(&rc, cm->GetColor(48));  // colour kind 50
    // Eight dots on a ring; the lit one moves round, the two behind it fade.
    const double pi = 3.14159265358979;
    for (int i = 0; i < 8; ++i) {
        // Adding 8 keeps the remainder from going negative. At step 2, dot 2 has age 0 (lit), dot
        // 1 age 1, and dot 7 gives (2 - 7 + 8) % 8 = 3, plain grey.
        const int age = (m_nStep - i + 8) % 8;
        const COLORREF c = age == 0 ? 0xE39935 : (age == 1 ? 0xB4803A : (age == 2 ? 0x80603A : 0x606060));
        CBrush brush(c);
        CPen pen(PS_SOLID, 1, c);
        CBrush* ob = dc.SelectObject(&brush);
        CPen* op = dc.SelectObject(&pen);
        const int x = rc.Width() / 2 + static_cast<int>(std::lround(20 * std::cos(i * pi / 4)));
        const int y = rc.Height() / 2 + static_cast<int>(std::lround(20 * std::sin(i * pi / 4)));
        dc.Ellipse(x - 4, y - 4, x + 4, y + 4);
        dc.SelectObject(ob);
        dc.SelectObject(op);
    }
}
