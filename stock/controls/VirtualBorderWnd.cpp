/*
 * Fills its whole area with one skin colour on layer 0 and leaves other layers alone, using the
 * size last given to Create or OnSize.
 */
#include "controls/VirtualBorderWnd.h"

#include "core/ColorManager.h"
#include "platform/Dc.h"

void CVirtualBorderWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
}

void CVirtualBorderWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

void CVirtualBorderWnd::Draw(int layer, CDC* dc) {
    if (layer != 0) return;
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, CColorManager::GetInstance()->GetColor(166));
}
