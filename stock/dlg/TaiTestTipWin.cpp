/*
 * Shows a small multi-line pop-up near the mouse without taking the focus. ShowTip splits and
 * measures the text, stores the screen position and starts a timer, and OnTimer then places the
 * window. Create must come first, since ShowTip does nothing without a window. Keys and clicks
 * that reach the tip hide it and are passed on, so it doesn't block typing or clicking.
 */
#include "dlg/TaiTestTipWin.h"

#include "platform/Dc.h"
#include "platform/PaintDc.h"

namespace {
constexpr UINT kNcRButtonDown = 0x00A4;
constexpr UINT kNcMButtonDown = 0x00A7;
}  // namespace

CTaiTestTipWin::CTaiTestTipWin() { m_font.CreateFont(15, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体"); }

CTaiTestTipWin::~CTaiTestTipWin() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CTaiTestTipWin::Create(CWnd* owner) {
    m_pOwner = owner;
    // A second call only changes the owner and keeps the existing window.
    if (GetSafeHwnd()) return TRUE;
    return CreateEx(WS_EX_TOOLWINDOW, u"ZTitleTip", u"", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), nullptr, 0);
}

void CTaiTestTipWin::SetText(const CString& text) {
    m_lines.clear();
    int start = 0;
    // A line is stored when its line feed is reached: "A\nB\n" gives two lines, while in "A\nB"
    // the B is left out.
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] != u'\n') continue;
        m_lines.push_back(text.Mid(start, i - start));
        start = i + 1;
    }
}

void CTaiTestTipWin::Measure() {
    CClientDC dc(this);
    m_nLineHeight = dc.GetTextExtent(CString(u"上海")).cy + 2;
    CFont* old = dc.SelectObject(&m_font);
    int widest = 0;
    for (const CString& line : m_lines) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(line).cx));
    dc.SelectObject(old);
    // Two lines of height 18 give 2 * 18 + 5 = 41 pixels. The extra 5 cover the 2 pixel offset at
    // which OnPaint starts and some space after the text.
    m_nHeight = m_nLineHeight * static_cast<int>(m_lines.size()) + 5;
    m_nWidth = widest + 5;
}

void CTaiTestTipWin::ShowTip(const CString& text, CPoint point) {
    // Without a focus window in this thread no tip is started.
    if (!GetSafeHwnd() || !::GetFocus()) return;
    if (m_pOwner) m_pOwner->ClientToScreen(&point);
    SetText(text);
    Measure();
    m_point = point;
    // Setting the same timer id again restarts the delay, so a moving mouse keeps putting the tip
    // off.
    SetTimer(kShowTimer, 200, nullptr);
}

void CTaiTestTipWin::Hide() {
    if (!GetSafeHwnd()) return;
    if (GetCapture() == this) ReleaseCapture();
    ShowWindow(SW_HIDE);
}

void CTaiTestTipWin::OnTimer(UINT_PTR id) {
    if (id != kShowTimer) return;
    // Windows timers repeat, so it is stopped to make this a single shot.
    KillTimer(kShowTimer);
    ::SetWindowPos(GetSafeHwnd(), HWND_TOPMOST, m_point.x + 15, m_point.y + 15, m_nWidth, m_nHeight,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void CTaiTestTipWin::OnPaint() {
    CPaintDC dc(this);
    Measure();
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, kBackColour);
    dc.SetTextColor(0);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        dc.TextOut(2, 2 + static_cast<int>(i) * m_nLineHeight, m_lines[i]);
    dc.SelectObject(old);
}

BOOL CTaiTestTipWin::PreTranslateMessage(MSG* msg) {
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            Hide();
            if (m_pOwner) m_pOwner->PostMessage(msg->message, msg->wParam, msg->lParam);
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            // A click on the tip goes to what lies under it.
            CPoint pt(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam)));
            CWnd* from = CWnd::FromHandle(msg->hwnd);
            if (from) from->ClientToScreen(&pt);
            CWnd* target = CWnd::WindowFromPoint(pt);
            // The tip is still visible during the lookup and may be found itself. The owner then
            // takes the click.
            if (!target || target == this) target = m_pOwner;
            Hide();
            if (!target) return TRUE;
            const LRESULT hit = target->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
            if (hit == HTCLIENT) {
                // Client mouse messages carry client coordinates, whereas the non-client ones
                // below need screen coordinates and the hit code in wParam.
                target->ScreenToClient(&pt);
                target->PostMessage(msg->message, msg->wParam, MAKELPARAM(pt.x, pt.y));
            } else {
                const UINT nc = msg->message == WM_LBUTTONDOWN   ? WM_NCLBUTTONDOWN
                                : msg->message == WM_RBUTTONDOWN ? kNcRButtonDown
                                                                 : kNcMButtonDown;
                target->PostMessage(nc, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y));
            }
            return TRUE;
        }
        default:
            if (::GetFocus()) return CWnd::PreTranslateMessage(msg);
            // With the focus gone, the tip closes and the message is dropped.
            Hide();
            return TRUE;
    }
}
