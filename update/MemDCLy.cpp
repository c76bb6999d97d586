/*
 * Collects drawing in a bitmap that the constructor selects and the destructor copies to the
 * target, so the target must outlive this object.
 */
#include "update/MemDCLy.h"

#include <algorithm>

namespace updater {

CMemDCLy::CMemDCLy(CDC* target, const CRect& rect, const CSize* size) : m_pTarget(target), m_rect(rect) {
    CreateCompatibleDC(target);
    const int cx = size ? size->cx : rect.Width();
    const int cy = size ? size->cy : rect.Height();
    m_bitmap.CreateCompatibleBitmap(target, std::max(1, cx), std::max(1, cy));
    m_pOldBitmap = SelectObject(&m_bitmap);
}

CMemDCLy::~CMemDCLy() {
    if (m_pTarget) m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
    // Selected out first, because a bitmap must not be deleted while selected.
    if (m_pOldBitmap) SelectObject(m_pOldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}

}  // namespace updater
