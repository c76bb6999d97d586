/*
 * Paints a button and turns the mouse input it is given into click and double-click calls on a
 * handler. The mouse methods keep m_bPressed, m_bHover and m_bInsideRegion and ask for a repaint;
 * the next Draw reads the outcome through GetState to pick a row of the strip or a fill colour.
 * SetImage has to come before SetRegion, because the region is sized from the image. Coordinates
 * are relative to the button's own corner.
 */
#include "controls/VirtualSkinButton.h"

#include "platform/Dc.h"

namespace {
constexpr COLORREF kMagenta = RGB(0xFF, 0x00, 0xFF);
}

CVirtualSkinButton::CVirtualSkinButton() { m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体"); }

// Uses only the size of rect; the position comes from m_rect, which AddChild can fill. The button
// is not added to the parent's children here either.
BOOL CVirtualSkinButton::Create(const RECT& rect, CTradeVirtualWnd* host, CVirtualWndBase* parent, int id,
                                ISkinBtnEventHandler* handler) {
    CVirtualWndBase::Create(host, rect.right - rect.left, rect.bottom - rect.top, parent);
    m_pHandler = handler;
    m_nID = id;
    m_bPressed = m_bHover = 0;
    m_strText.Empty();
    Invalidate(FALSE);
    return TRUE;
}

void CVirtualSkinButton::SetImage(CBitmap* bitmap, int leftCap, int rightCap) {
    BITMAP bm{};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetBitmap(&bm)) return;
    m_pImage = bitmap;
    m_nImageWidth = bm.bmWidth;
    // Integer division: a strip 90 high gives 22 rows per state, and its last 2 rows are not
    // drawn.
    m_nStateHeight = bm.bmHeight / 4;
    m_nLeftCap = leftCap;
    m_nRightCap = rightCap;
}

// The region is one image state cut down to shape, so a null shape leaves the full rectangle.
// Before an image is set the size is 0 by 0, which makes the region empty and puts every point
// outside it. shape is only read and stays the caller's.
void CVirtualSkinButton::SetRegion(CRgn* shape) {
    m_region.DeleteObject();
    m_region.CreateRectRgn(0, 0, m_nImageWidth, m_nStateHeight);
    m_bUseRegion = 1;
    if (shape && shape->GetSafeHandle()) m_region.CombineRgn(&m_region, shape, RGN_AND);
}

int CVirtualSkinButton::GetState() const {
    if (!m_bEnabled) return 3;
    if (m_bHover && m_bPressed) return 2;
    if (m_bHover != m_bPressed) return 1;
    return 0;
}

void CVirtualSkinButton::Draw(CDC* dc) {
    const CRect r(0, 0, m_nWidth, m_nHeight);
    const int state = GetState();
    if (m_pImage && m_pImage->GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(m_pImage);
        // With 22 rows per state, state 2 starts at row 44.
        const int srcY = state * m_nStateHeight;
        if (m_nLeftCap || m_nRightCap) {
            dc->TransparentBlt(r.left, r.top, m_nLeftCap, r.Height(), &mem, 0, srcY, m_nLeftCap, m_nStateHeight, kMagenta);
            dc->TransparentBlt(r.right - m_nRightCap, r.top, m_nRightCap, r.Height(), &mem, m_nImageWidth - m_nRightCap, srcY,
                               m_nRightCap, m_nStateHeight, kMagenta);
            // The caps keep their width and a single column, the one just after the left cap, is
            // stretched between them: a button 100 wide with caps of 6 and 8 has a middle of 86.
            // SRCCOPY knows no transparent colour, so magenta in that column would show.
            const int middle = r.Width() - m_nLeftCap - m_nRightCap;
            if (middle > 0)
                dc->StretchBlt(r.left + m_nLeftCap, r.top, middle, r.Height(), &mem, m_nLeftCap, srcY, 1, m_nStateHeight, SRCCOPY);
        } else {
            dc->TransparentBlt(r.left, r.top, m_nImageWidth, m_nStateHeight, &mem, 0, srcY, m_nImageWidth, m_nStateHeight, kMagenta);
        }
        if (old) mem.SelectObject(old);
    } else {
        static const COLORREF fills[4] = {0x3C3C3C, 0x5A5A5A, 0x282828, 0xF7F3F7};
        CBrush brush(fills[state]);
        CPen pen(PS_SOLID, 1, m_bEnabled ? 0x9F9F9F : 0xCECBCE);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Rectangle(&r);
        // The brush and pen are locals, so they must leave the DC before their destructors delete
        // them.
        if (oldBrush) dc->SelectObject(oldBrush);
        if (oldPen) dc->SelectObject(oldPen);
        if (m_bShowIcon && m_icon.GetSafeHandle()) {
            BITMAP bm{};
            m_icon.GetBitmap(&bm);
            CDC mem;
            mem.CreateCompatibleDC(dc);
            CBitmap* old = mem.SelectObject(&m_icon);
            // Sits 5 pixels from the right edge and centred in height: an icon 10 high in a button
            // 24 high starts at 7.
            dc->TransparentBlt(r.right - 5 - bm.bmWidth, r.top + (r.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, &mem, 0, 0,
                               bm.bmWidth, bm.bmHeight, 0x3C3C3C);
            if (old) mem.SelectObject(old);
        }
    }
    if (!m_strText.IsEmpty()) {
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(m_bEnabled ? m_crText : m_crDisabledText);
        CFont* font = (m_pCustomFont && m_pCustomFont->GetSafeHandle()) ? m_pCustomFont : &m_font;
        CFont* oldFont = dc->SelectObject(font);
        CRect text = r;
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        if (m_bLeftAlign) text.left += 10;
        else format |= DT_CENTER;
        dc->DrawText(m_strText, &text, format);
        if (oldFont) dc->SelectObject(oldFont);
        dc->SetBkMode(oldMode);
    }
}

void CVirtualSkinButton::OnLButtonDown(int x, int y) {
    if (OutsideRegion(x, y) || !m_bEnabled) return;
    Activate();
    m_bPressed = 1;
    Invalidate(FALSE);
}

void CVirtualSkinButton::OnLButtonUp(int x, int y) {
    if (OutsideRegion(x, y) || !m_bPressed) return;
    m_bPressed = 0;
    // The handler must not delete the button, since Invalidate still uses it after the call.
    if (InRect(x, y) && m_pHandler && m_bEnabled) m_pHandler->OnSkinBtnClick(m_nID);
    Invalidate(FALSE);
}

// Leaves m_bPressed alone, so the release that follows a double click finds no press and sends no
// extra click.
void CVirtualSkinButton::OnLButtonDblClk(int x, int y) {
    if (OutsideRegion(x, y) || !m_bEnabled) return;
    if (InRect(x, y) && m_pHandler) m_pHandler->OnSkinBtnDblClick(m_nID);
}

void CVirtualSkinButton::OnMouseMove(int x, int y) {
    if (OutsideRegion(x, y)) {
        OnMouseLeave();
        return;
    }
    const int inside = m_bUseRegion ? 1 : 0;
    if (inside == m_bInsideRegion) return;
    m_bInsideRegion = inside;
    if (!m_bHover) {
        m_bHover = 1;
        Invalidate(FALSE);
    }
    if (!InRect(x, y)) {
        m_bHover = 0;
        Invalidate(FALSE);
    }
}

// OnMouseMove calls this for each move outside the shape; the m_bInsideRegion test lets only the
// first one repaint. Dropping the press as well means that a release after leaving the shape is no
// click.
void CVirtualSkinButton::OnMouseLeave() {
    if (!m_bInsideRegion) return;
    m_bInsideRegion = 0;
    m_bPressed = 0;
    m_bHover = 0;
    Invalidate(FALSE);
}
