/*
 * Shows a cell's full text in a small popup over the cell when the cell is too narrow for it. Show
 * measures the text, places the window and takes the mouse capture; one window is created and then
 * reused. While it is visible, FilterMessage and OnMouseMove watch the input: keys, clicks and
 * moves off the hover area hide it and are posted on to the window they were meant for, so the tip
 * does not get in the user's way.
 */
#include "grid/TitleTip.h"

#include "platform/Cursor.h"
#include "platform/Font.h"
#include "platform/SysColor.h"
#include "platform/Time.h"
#include "platform/PaintDc.h"

CTitleTip::CTitleTip() : m_dwDblClickMsecs(::GetDoubleClickTime()) {}

CTitleTip::~CTitleTip() {
    if (GetSafeHwnd()) CWnd::DestroyWindow();
}

BOOL CTitleTip::Create(CWnd* parent) {
    if (m_bCreated && GetSafeHwnd()) return TRUE;
    m_pParentWnd = parent;
    // Created without an owner window; the parent is kept only for coordinates and for passing
    // input on. The 10 by 10 size is temporary, as Show sets the real one.
    m_bCreated = CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ZTitleTip", u"", WS_BORDER | WS_POPUP, CRect(0, 0, 10, 10),
                          nullptr, 0);
    return m_bCreated;
}

BOOL CTitleTip::DestroyWindow() {
    m_bCreated = FALSE;
    return CWnd::DestroyWindow();
}

void CTitleTip::Hide() {
    if (!GetSafeHwnd()) return;
    // Released only if the tip itself holds it, so another window's capture is left alone.
    if (GetCapture() == this) ReleaseCapture();
    ShowWindow(SW_HIDE);
}

void CTitleTip::Show(LPCTSTR text, int, const RECT* hoverRect, const LOGFONT* font, COLORREF textClr, COLORREF backClr,
                     CRect titleRect) {
    if (!GetSafeHwnd() && !Create(m_pParentWnd)) return;
    // A visible tip is left as it is; it has to be hidden before another text can be shown.
    if (titleRect.IsRectEmpty() || IsWindowVisible()) return;
    if (!m_pParentWnd) return;

    m_rectHover = hoverRect ? CRect(*hoverRect) : titleRect;
    // PtInRect leaves out the right and bottom edges, so one pixel more brings them into the hover
    // area.
    m_rectHover.right++;
    m_rectHover.bottom++;
    m_pParentWnd->ClientToScreen(&m_rectHover);
    ScreenToClient(&m_rectHover);

    // No focus window in this thread usually means the program is not in front, so no tip appears
    // over other programs.
    if (!CWnd::GetFocus()) return;

    m_rectTitle = CRect(-1, -1, titleRect.Width(), titleRect.Height() + 1);
    m_pParentWnd->ClientToScreen(&titleRect);

    m_strText = CString(u" ") + CString(text ? text : u"") + CString(u" ");
    m_bHasFont = font != nullptr;
    if (font) m_font = *font;
    m_textClr = textClr;
    m_backClr = backClr;

    // Measured on a memory context, because the width decides whether the window is shown at all.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont f;
    if (font) f.CreateFontIndirect(font);
    CFont* old = font ? dc.SelectObject(&f) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // The overhang is the extra width some fonts need for synthesized bold or italic; without it
    // the last character could be clipped.
    const int width = dc.GetTextExtent(m_strText).cx + tm.tmOverhang;
    if (old) dc.SelectObject(old);

    // A text of 120 pixels in a cell of 100 opens a tip 120 wide; one of 80 opens none.
    if (titleRect.Width() < width) {
        SetWindowPos(nullptr, titleRect.left, titleRect.top, width, titleRect.Height(),
                     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
        ShowWindow(SW_SHOWNA);
        Invalidate(FALSE);
        // With the capture, mouse moves outside the tip still reach OnMouseMove, which is what
        // hides it.
        SetCapture();
    }
}

void CTitleTip::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // CLR_DEFAULT stands for the system's tooltip colours, here and for the text.
    dc.FillSolidRect(&client, m_backClr != CLR_DEFAULT ? m_backClr : ::GetSysColor(COLOR_INFOBK));
    CFont f;
    if (m_bHasFont) {
        f.CreateFontIndirect(&m_font);
        dc.SelectObject(&f);
    }
    dc.SetTextColor(m_textClr != CLR_DEFAULT ? m_textClr : ::GetSysColor(COLOR_INFOTEXT));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 0, m_strText);
}

void CTitleTip::ForwardClick(UINT message, POINT screen, bool doubleClick) {
    // The tip has to be hidden before this call, or the search would find the tip and not the
    // window beneath it.
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (!target || target == this) target = m_pParentWnd;
    if (!target || !target->GetSafeHwnd()) return;
    CPoint client(screen);
    target->ScreenToClient(&client);
    CRect rc;
    target->GetClientRect(&rc);
    if (rc.PtInRect(client)) {
        const UINT msg = doubleClick ? WM_LBUTTONDBLCLK : message;
        target->PostMessage(msg, 0, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
    } else {
        const UINT nc = message == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN
                                                  : (message == WM_RBUTTONDOWN ? 0x00A4u : 0x00A7u);
        // Outside the client area the non-client message is posted, and those carry screen
        // coordinates.
        target->PostMessage(nc, HTCLIENT, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    }
}

BOOL CTitleTip::FilterMessage(MSG* msg) {
    if (!msg || !GetSafeHwnd() || !IsWindowVisible()) return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        Hide();
        if (m_pParentWnd) m_pParentWnd->PostMessage(msg->message, msg->wParam, msg->lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        bool dbl = false;
        if (msg->message == WM_LBUTTONDOWN) {
            const DWORD now = ::GetTickCount();
            // The clicks are passed on as posted messages, so double clicks are counted here by
            // time: with a limit of 500 ms, presses at 1000 and 1300 make one. The unsigned
            // difference stays right when the tick count wraps, and -1 means no earlier press.
            dbl = m_dwLastLButtonDown != static_cast<DWORD>(-1) && now - m_dwLastLButtonDown <= m_dwDblClickMsecs;
            m_dwLastLButtonDown = now;
        }
        Hide();
        CPoint screen(msg->lParam);
        // The position is relative to the window that got the message, so it goes through screen
        // coordinates before another window can use it.
        if (CWnd* from = CWnd::FromHandle(msg->hwnd)) from->ClientToScreen(&screen);
        ForwardClick(msg->message, screen, dbl);
        return TRUE;
    }
    default: break;
    }
    // Once the focus has gone, the next message of another kind hides the tip and is swallowed.
    if (!CWnd::GetFocus()) {
        Hide();
        return TRUE;
    }
    return FALSE;
}

BOOL CTitleTip::PreTranslateMessage(MSG* msg) { return FilterMessage(msg) || CWnd::PreTranslateMessage(msg); }

void CTitleTip::OnMouseMove(UINT, CPoint point) {
    if (m_rectHover.PtInRect(point)) return;
    Hide();
    CPoint screen = point;
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (!target || target == this) target = m_pParentWnd;
    if (!target) return;
    CPoint client = screen;
    target->ScreenToClient(&client);
    // The move is passed on so that the window beneath can react at once, without waiting for the
    // mouse to move again.
    target->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}
