// Radio button that only paints (background, optional images, a dot when checked, centred
// caption); its owner handles the clicks and sets the checked flag.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Wnd.h"

class CRadioEx : public CWnd {
public:
    COLORREF m_crBack = 0x000000;
    COLORREF m_crText = 0xFFFFFF;
    // Two images stacked: upper half unchecked, lower half checked.
    CBitmap* m_pMarkImage = nullptr;
    CBitmap* m_pBackImage = nullptr;
    int m_bChecked = 0;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
};
