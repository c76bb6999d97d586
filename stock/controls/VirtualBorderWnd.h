// A window-less strip in the skin's border colour that separates panes.
#pragma once

#include "controls/VirtualWnd.h"

class CVirtualBorderWnd : public CVirtualWnd {
public:
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return FALSE; }
};
