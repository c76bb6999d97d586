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
        // The list's own text colour, disabled or not: a disabled control greys what it is given
        // (halfway to its face), and a grey given as well would fade the text into the face.
        dc->SetTextColor(GetTextColor());
        dc->SetBkColor(GetFaceColor());
    }
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}
