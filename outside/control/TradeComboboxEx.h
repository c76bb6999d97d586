// The skinned drop-down of the status bar: the closed box and its list take the skin's colours
// (black skin: dark face, light text; white skin: a light face set by SetBkCol, dark text).
#pragma once

#include "platform/Brush.h"
#include "platform/ComboBox.h"

class CTradeComboboxEx : public CComboBox {
public:
    CTradeComboboxEx();
    // 1: the white skin's look; any other value the black one's.
    void SetSkin(int skin);
    // The face colour of the white look.
    void SetBkCol(COLORREF colour);
    int GetSkin() const { return m_nSkin; }
    COLORREF GetFaceColor() const { return m_nSkin == 1 ? m_clrWhiteBack : kBlackBack; }
    // The list's text colour; disabled, the control greys it.
    COLORREF GetTextColor() const { return m_nSkin == 1 ? RGB(0x20, 0x20, 0x20) : RGB(0xE6, 0xE6, 0xE6); }

    HBRUSH ReflectCtlColor(CDC* dc, UINT ctlColor) override;

private:
    static constexpr COLORREF kBlackBack = RGB(0x2B, 0x2A, 0x2A);
    void Repaint();
    int m_nSkin = 0;
    COLORREF m_clrWhiteBack = RGB(0xDE, 0xDE, 0xDE);
    CBrush m_brush;
};
