// Skinned radio button: state bit 0 checked, bit 1 locked (a locked radio ignores presses).
// A press checks it and tells the owner once per click.
#pragma once

#include <array>

#include "controls/SkinButton.h"

namespace Gdiplus {
class Image;
}

class CMySkinRadioButton : public CSkinButton {
public:
    ~CMySkinRadioButton() override;

    void SetCheck(int check);
    int GetCheck() const { return m_nState & 1; }
    void SetLock(BOOL lock);
    // The whole state at once: 0 clear, 1 selected, 2 locked and clear, 3 locked and selected.
    void SetState(int state);

    std::array<CBitmap, 4> m_bitmaps;
    int m_nState = 0;
    // Pictures of the states 0-3, set by the owner (not owned).
    std::array<Gdiplus::Image*, 4> m_pImages{};
    COLORREF m_crHighlight = 0x1E46BE;
    // Without state pictures: a 12-pixel mark strip, clear above and chosen below, magenta see-through
    // (not owned).
    CBitmap* m_pMarkStrip = nullptr;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
};
