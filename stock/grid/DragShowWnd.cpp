/*
 * Shows a translucent picture that follows the pointer during a drag. BeginDrag arms it,
 * PassThreshold must then return true once before MoveTo will move or show the window, and Finish
 * hides it and clears both flags. SetImage copies the pixels that OnPaint draws, and their size
 * also becomes the window size in MoveTo.
 */
#include "grid/DragShowWnd.h"

#include <cstdlib>

#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"

BOOL CDragShowWnd::CreateFor(CWnd* owner) {
    if (!CreateEx(WS_EX_LAYERED, u"GridDragShow", u"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                  CRect(0, 0, 500, 36), owner, 0))
        return FALSE;
    ::SetLayeredWindowAttributes(GetSafeHwnd(), 0, 178, LWA_ALPHA);
    return TRUE;
}

void CDragShowWnd::BeginDrag(CPoint offset, CPoint startScreen) {
    m_bDragging = true;
    m_bStarted = false;
    m_offset = offset;
    m_start = m_current = startScreen;
}

void CDragShowWnd::SetImage(CDC* source, const CRect& rect) {
    if (!source || rect.IsRectEmpty()) return;
    m_image.DeleteObject();
    m_size = CSize(rect.Width(), rect.Height());
    m_image.CreateCompatibleBitmap(source, m_size.cx, m_size.cy);
    CDC mem;
    mem.CreateCompatibleDC(source);
    CBitmap* old = mem.SelectObject(&m_image);
    mem.BitBlt(0, 0, m_size.cx, m_size.cy, source, rect.left, rect.top, SRCCOPY);
    mem.SelectObject(old);
}

bool CDragShowWnd::PassThreshold(CPoint screen) {
    if (!m_bDragging) return false;
    // A click that wobbles a little stays a click.
    if (!m_bStarted && std::abs(screen.x - m_start.x) <= 5 && std::abs(screen.y - m_start.y) <= 5) return false;
    // From a start at (100, 100), (105, 95) is still a click and (106, 100) starts the drag. Once
    // set, the flag keeps the drag going even back at the start point.
    m_bStarted = true;
    return true;
}

BOOL CDragShowWnd::MoveTo(CPoint screen) {
    if (!m_bDragging || !m_bStarted || !GetSafeHwnd()) return FALSE;
    // The visibility test lets the first move show the window even when the pointer is exactly
    // where BeginDrag put m_current.
    if (screen.x == m_current.x && screen.y == m_current.y && IsWindowVisible()) return FALSE;
    m_current = screen;
    SetWindowPos(nullptr, screen.x - m_offset.x, screen.y - m_offset.y, m_size.cx > 0 ? m_size.cx : 500,
                 m_size.cy > 0 ? m_size.cy : 36, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(SW_SHOWNA);
    Invalidate(FALSE);
    return TRUE;
}

void CDragShowWnd::Finish() {
    m_bDragging = false;
    m_bStarted = false;
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void CDragShowWnd::OnPaint() {
    CPaintDC dc(this);
    if (!m_image.GetSafeHandle()) return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_image);
    dc.BitBlt(0, 0, m_size.cx, m_size.cy, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}
