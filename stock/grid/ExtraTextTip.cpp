/*
 * Shows a text in a popup after the mouse has paused inside one rectangle. RelayEvent takes the
 * owner's mouse messages, remembers the position and starts the wait; OnTimer then sizes, places
 * and shows the window, and OnPaint fills it. The tool rectangle is in the owner's client
 * coordinates, because it is tested against the message's own point before that is converted to
 * the screen.
 */
#include "grid/ExtraTextTip.h"

#include "platform/SysColor.h"
#include "platform/PaintDc.h"

namespace {
constexpr UINT_PTR kShowTimer = 1;
}

BOOL CExtraTextTip::CreateFor(CWnd* owner, int maxWidth) {
    m_pOwner = owner;
    m_nMaxWidth = maxWidth;
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"tooltips_class32", u"", WS_POPUP | WS_BORDER,
                    CRect(0, 0, 10, 10), owner, 0);
}

void CExtraTextTip::SetTool(const CString& text, const CRect& rect) {
    m_strText = text;
    m_rect = rect;
}

void CExtraTextTip::RelayEvent(const MSG* msg) {
    if (!msg || !GetSafeHwnd() || !m_pOwner) return;
    if (msg->message != WM_MOUSEMOVE) {
        KillTimer(kShowTimer);
        ShowWindow(SW_HIDE);
        return;
    }
    const CPoint p(msg->lParam);
    if (!m_rect.PtInRect(p)) {
        KillTimer(kShowTimer);
        ShowWindow(SW_HIDE);
        return;
    }
    m_lastScreen = p;
    m_pOwner->ClientToScreen(&m_lastScreen);
    // Setting a running timer again restarts its wait, so the text appears once the mouse pauses.
    // A delay of zero or less becomes 1 ms.
    if (!IsWindowVisible()) SetTimer(kShowTimer, static_cast<UINT>(m_nDelay > 0 ? m_nDelay : 1));
}

void CExtraTextTip::OnTimer(UINT_PTR id) {
    if (id != kShowTimer) return CWnd::OnTimer(id);
    // A window timer repeats until killed.
    KillTimer(kShowTimer);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CRect r(0, 0, m_nMaxWidth, 0);
    dc.DrawText(m_strText, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SetWindowPos(nullptr, m_lastScreen.x + 12, m_lastScreen.y + 18, r.Width() + 8, r.Height() + 6,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(SW_SHOWNA);
    Invalidate(FALSE);
}

void CExtraTextTip::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_INFOBK));
    dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
    dc.SetBkMode(TRANSPARENT);
    client.DeflateRect(4, 3);
    dc.DrawText(m_strText, &client, DT_WORDBREAK | DT_NOPREFIX);
}
