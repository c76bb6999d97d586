#include "outside/control/TradeComboboxEx.h"

#include "platform/Dc.h"

CTradeComboboxEx::CTradeComboboxEx() { m_brush.CreateSolidBrush(GetFaceColor()); }

void CTradeComboboxEx::SetSkin(int skin) {
    m_nSkin = skin == 1 ? 1 : 0;
    Repaint();
}

void CTradeComboboxEx::SetBkCol(COLORREF colour) {
    m_clrWhiteBack = colour;
    Repaint();
}

void CTradeComboboxEx::Repaint() {
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(GetFaceColor());
    if (GetSafeHwnd()) Invalidate();
}

HBRUSH CTradeComboboxEx::ReflectCtlColor(CDC* dc, UINT) {
    if (dc) {
        // A disabled list reads grey, so it does not look as if it would open.
        dc->SetTextColor(GetSafeHwnd() && !IsWindowEnabled() ? kDisabledText : GetTextColor());
        dc->SetBkColor(GetFaceColor());
    }
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}
