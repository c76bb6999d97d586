/*
 * Drawing lands in a bitmap that the destructor copies to the target DC, so that DC must outlive
 * this object.
 */
#include "controls/MemDCLy.h"

CMemDCLy::CMemDCLy(CDC* dc, const CRect& rect, BOOL) : m_pDC(dc), m_rect(rect) {
    CreateCompatibleDC(dc);
    m_pBitmap = new CBitmap;
    m_pBitmap->CreateCompatibleBitmap(dc, std::max(1, rect.Width()), std::max(1, rect.Height()));
    m_pOldBitmap = SelectObject(m_pBitmap);
}

CMemDCLy::~CMemDCLy() {
    if (m_pDC) {
        const int sx = m_bOffset ? m_rect.left : 0;
        const int sy = m_bOffset ? m_rect.top : 0;
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, sx, sy, SRCCOPY);
    }
    // A bitmap still selected into a DC cannot be deleted, so it is swapped out first.
    if (m_pOldBitmap) SelectObject(m_pOldBitmap);
    delete m_pBitmap;
    DeleteDC();
}
