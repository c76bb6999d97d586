/*
 * Draws an image button with an optional caption and reports clicks to its handler by control ID.
 * The mouse handlers keep the pressed and hover flags and invalidate layer 0, and the next Draw
 * picks the picture for the resulting state.
 */
#include "chart/PriceButton.h"

#include "chart/ChartHelpers.h"
#include "controls/VirtualScreen.h"
#include "platform/Cursor.h"
#include "platform/Dc.h"

using namespace chartpaint;

void CPriceButton::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    m_bPressed = m_bHover = 0;
}

void CPriceButton::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

void CPriceButton::Invalidate() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

BOOL CPriceButton::OnSetCursor(int, int) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CPriceButton::OnMouseEnter() {
    m_bHover = 1;
    Invalidate();
}

void CPriceButton::OnMouseLeave() {
    m_bHover = 0;
    Invalidate();
}

void CPriceButton::OnLButtonDown(int, int) {
    m_bPressed = 1;
    Invalidate();
}

void CPriceButton::OnLButtonUp(int, int) {
    // The flag is cleared before the handler runs, so the handler already finds the button
    // released.
    m_bPressed = 0;
    Invalidate();
    // A release after the pointer left the button is no click.
    if (m_bHover && m_pHandler) m_pHandler->OnPriceButtonClick(m_nCtrlId);
}

void CPriceButton::Draw(int layer, CDC* dc) {
    if (layer != 0 || !dc) return;
    if (m_bitmap.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        // The bitmap holds the states stacked vertically, each m_nHeight rows high: slice 2 of a
        // 20-pixel button starts at row 40. Magenta pixels are left out.
        dc->TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, StateSlice() * m_nHeight, m_nWidth, m_nHeight,
                           RGB(0xFF, 0x00, 0xFF));
        // A bitmap can be selected into one device context at a time, so it is released before
        // `mem` goes away.
        if (old) mem.SelectObject(old);
    }
    if (m_strText.IsEmpty()) return;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // The 54-pixel button takes a long price in a smaller face rather than cutting its ends.
    FontScope font(dc, m_nFontEntry, m_strText, m_nWidth - 4);
    Text(dc, m_strText, RECT{0, 0, m_nWidth, m_nHeight}, Colour(m_nColourEntry), DT_CENTER);
    dc->SetBkMode(oldMode);
}
