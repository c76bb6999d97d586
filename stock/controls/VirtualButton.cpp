/*
 * Draws a button on layer 0, picture first and caption on top, and turns mouse events into a state
 * change, a handler call and a repaint request. The mouse methods set the flags and invalidate the
 * pane; Draw later picks the picture from them.
 */
#include "controls/VirtualButton.h"

#include "controls/VirtualScreen.h"
#include "core/Config.h"
#include "platform/Cursor.h"
#include "platform/GdiPlus.h"

void CVirtualButton::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    m_bPressed = m_bHover = m_bSelected = 0;
}

void CVirtualButton::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

void CVirtualButton::Draw(int layer, CDC* dc) {
    if (layer != 0) return;
    if (m_pImage) {
        // The frames are stacked downwards and the last one shows the pressed or selected state:
        // height 20 with 4 frames starts at 60.
        const int srcY = (m_bPressed || m_bSelected) ? m_nHeight * (m_nFrames - 1) : 0;
        Gdiplus::Graphics g(dc);
        g.DrawImage(m_pImage, Gdiplus::Rect(0, 0, m_nWidth, m_nHeight), 0, srcY, m_nWidth, m_nHeight, Gdiplus::UnitPixel);
    } else if (m_bitmap.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        const int srcY = m_bSelected ? m_nHeight : 0;
        // Magenta pixels of the bitmap are left transparent.
        dc->TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, srcY, m_nWidth, m_nHeight, RGB(0xFF, 0x00, 0xFF));
        if (old) mem.SelectObject(old);
    }
    if (!m_strText.IsEmpty()) {
        CConfig* config = CConfig::GetInstance();
        CFont font;
        if (m_nFontIndex >= 0 && m_nFontIndex < kFontCount) font.CreateFontIndirect(&config->m_aFonts[m_nFontIndex]);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        CFont* oldFont = font.GetSafeHandle() ? dc->SelectObject(&font) : nullptr;
        if (m_nColorIndex >= 0 && m_nColorIndex < kSchemeColours) dc->SetTextColor(config->SchemeColour(m_nColorIndex));
        CRect rc(0, 0, m_nWidth, m_nHeight);
        dc->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The local font must be out of the DC before it is destroyed at the end of this block.
        if (oldFont) dc->SelectObject(oldFont);
        dc->SetBkMode(oldMode);
    }
}

BOOL CVirtualButton::OnSetCursor(int, int) {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CVirtualButton::OnMouseEnter() {
    m_bHover = 1;
    if (m_pScreen) {
        m_pScreen->SetTipText(m_strTip);
        m_pScreen->InvalidateWnd(0, this, nullptr);
    }
}

void CVirtualButton::OnMouseLeave() {
    m_bHover = 0;
    if (m_pScreen) {
        m_pScreen->SetTipText(CString());
        m_pScreen->InvalidateWnd(0, this, nullptr);
    }
}

void CVirtualButton::OnLButtonDown(int, int) {
    m_bPressed = 1;
    // The members are used again after this call, so the handler must not delete the button.
    if (m_pHandler) m_pHandler->OnButtonClick(m_nID);
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this, nullptr);
}

void CVirtualButton::OnLButtonUp(int, int) {
    m_bPressed = 0;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this, nullptr);
}
