/*
 * Lets the user drag a bar along one axis within limits. A press sets m_bDragging, moves then
 * shift the bar's rectangle through the screen, and the release clears the flag and tells the
 * handler. The same flag decides whether the bar is painted and whether it holds the cursor.
 */
#include "controls/VirtualSplitterWnd.h"

#include <algorithm>

#include "controls/VirtualScreen.h"
#include "platform/Cursor.h"

void CVirtualSplitterWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
}

void CVirtualSplitterWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

void CVirtualSplitterWnd::Draw(int layer, CDC* dc) {
    // The bar is invisible at rest, which is why both press and release invalidate layer 0.
    if (layer != 0 || !m_bDragging) return;
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, m_color);
}

BOOL CVirtualSplitterWnd::OnSetCursor(int x, int y) {
    // During a drag the pointer may run off the bar, for instance past a limit, and the resize
    // cursor has to stay.
    if (!m_bDragging && !(x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight)) return FALSE;
    if (m_nOrientation == 0) ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
    else if (m_nOrientation == 1) ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
}

void CVirtualSplitterWnd::OnLButtonDown(int, int) {
    if (m_bDragging) return;
    m_bDragging = 1;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this, nullptr);
}

void CVirtualSplitterWnd::OnMouseMove(int x, int y) {
    if (!m_bDragging || !m_pScreen) return;
    const int offset = m_nOrientation == 0 ? y : x;
    // std::clamp is undefined when its low bound exceeds its high one, hence the max: limits of 10
    // and 4 give 10.
    const int d = std::clamp(offset, m_nLowerLimit, std::max(m_nLowerLimit, m_nUpperLimit));
    m_nLowerLimit -= d;
    m_nUpperLimit -= d;
    const RECT rect = m_pScreen->GetWndRect(this);
    POINT client = m_pScreen->GetWndOrigin(this);
    const int thickness = m_nOrientation == 0 ? m_nHeight : m_nWidth;
    if (m_nOrientation == 0) client.y += d - thickness / 2;
    else client.x += d - thickness / 2;
    // Back to the parent's coordinates: the rect's origin differs from the client origin by the
    // parent's origin.
    const POINT origin = m_pScreen->GetWndOrigin(this);
    // With the bar's client origin at 120 and its rect.left at 20, px is 100, the parent's origin;
    // a new client.x of 150 then becomes a left of 50.
    const int px = origin.x - rect.left;
    const int py = origin.y - rect.top;
    const int left = client.x - px;
    const int top = client.y - py;
    m_pScreen->MoveWnd(this, RECT{left, top, left + (rect.right - rect.left), top + (rect.bottom - rect.top)});
}

void CVirtualSplitterWnd::OnLButtonUp(int, int) {
    if (!m_bDragging) return;
    // Cleared before the repaint is asked for, so that Draw leaves the bar out.
    m_bDragging = 0;
    if (m_pHandler) m_pHandler->OnSplitterMoved(m_nID);
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this, nullptr);
}
