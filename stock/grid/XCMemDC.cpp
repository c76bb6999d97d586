/*
 * Redirects painting into an off-screen bitmap and copies the result to the target when the object
 * is destroyed.
 */
#include "grid/XCMemDC.h"

#include "platform/Brush.h"

XCMemDC::XCMemDC(CDC* target, bool printing) : m_pDC(target) {
    if (!target || printing) return;
    target->GetClipBox(&m_rect);
    if (m_rect.IsRectEmpty()) return;
    if (!CreateCompatibleDC(target)) return;
    if (!m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) return;
    m_oldBitmap = SelectObject(&m_bitmap);
    // Callers keep the target's coordinates: with a clip box starting at (40, 10), that point
    // lands on bitmap pixel (0, 0).
    SetWindowOrg(m_rect.left, m_rect.top);
    FillSolidRect(&m_rect, target->GetBkColor());
    m_bMemDC = true;
}

XCMemDC::~XCMemDC() {
    if (!m_bMemDC) return;
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    SelectObject(m_oldBitmap);
}
