/*
 * Keeps check and lock as two bits of m_nState and paints the radio button from them. The setters
 * change the bits and repaint without telling the owner; only a press calls Notify. Nothing here
 * clears other radios of a group, so the owner does that with SetCheck. OnPaint picks the mark
 * from the state's picture, or else from the mark strip.
 */
#include "controls/MySkinRadioButton.h"

#include "controls/ImageHelpers.h"
#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"

CMySkinRadioButton::~CMySkinRadioButton() {
    // Only the bitmaps held by value are freed; m_pImages and m_pMarkStrip belong to the owner.
    for (auto& b : m_bitmaps)
        if (b.GetSafeHandle()) b.DeleteObject();
}

void CMySkinRadioButton::SetCheck(int check) {
    const int want = check ? 1 : 0;
    if ((m_nState & 1) == want) return;
    // The lock bit is carried over, so a locked radio can still be checked by the program: state 2
    // becomes 3.
    m_nState = (m_nState & 2) | want;
    Invalidate(FALSE);
}

void CMySkinRadioButton::SetState(int state) {
    if (m_nState == (state & 3)) return;
    m_nState = state & 3;
    Invalidate(FALSE);
}

void CMySkinRadioButton::SetLock(BOOL lock) {
    m_nState = (m_nState & 1) | (lock ? 2 : 0);
    Invalidate(FALSE);
}

void CMySkinRadioButton::OnLButtonDown(UINT flags, CPoint point) {
    if (m_nState & 2) return;  // locked: the press is ignored completely
    CRect rc;
    GetClientRect(&rc);
    if (rc.PtInRect(point)) {
        if (!(m_nState & 1)) {
            m_nState |= 1;
            Invalidate(FALSE);
        }
        // Sent also when the radio was checked already, so an owner must expect repeated messages
        // for the same choice.
        Notify();
    }
    CSkinButton::OnLButtonDown(flags, point);
}

// The press has told the owner already; the release only ends the press, so one click gives one
// message.
void CMySkinRadioButton::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed) {
        EndPress(point);
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}

void CMySkinRadioButton::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    // Destroyed before paintDc, being declared after it, so the copy happens while painting is
    // still open.
    CMemDCLy dc(&paintDc, rc);
    dc.SetBkMode(TRANSPARENT);
    FillFace(dc, rc, m_crRadioBack, m_crRadioBack);
    CRect text = rc;
    if (m_bLeftAlign) {
        text.left = 14;
        dc.FillSolidRect(rc.left, rc.top + (rc.Height() - 12) / 2, 12, 12, 0xFFFFFF);
    } else {
        text.left = rc.left + 15;
        text.right = rc.right - 12;
    }
    CString caption;
    GetWindowText(caption);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    const bool checked = (m_nState & 1) != 0;
    if (checked && !caption.IsEmpty()) {
        const CSize size = dc.GetTextExtent(caption);
        // The band reaches 3 pixels past the caption on both sides: a 40-pixel text gets a band 46
        // wide.
        dc.FillSolidRect(text.left - 3, text.top, size.cx + 6, text.Height(), m_crHighlight);
    }
    dc.SetTextColor(checked ? m_crDisabledText : m_crText);
    dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);
    if (old) dc.SelectObject(old);
    if (Gdiplus::Image* img = m_pImages[static_cast<std::size_t>(m_nState & 3)]) {
        DrawImage(&dc, img, 0, (rc.Height() - 12) / 2);
    } else if (BITMAP bm{}; m_pMarkStrip && m_pMarkStrip->GetSafeHandle() && m_pMarkStrip->GetBitmap(&bm)) {
        CDC src;
        src.CreateCompatibleDC(&dc);
        CBitmap* oldBitmap = src.SelectObject(m_pMarkStrip);
        // The strip holds two marks, one above the other: at a height of 24, the clear one starts
        // at row 0 and the chosen one at row 12.
        const int half = bm.bmHeight / 2;
        dc.TransparentBlt(0, (rc.Height() - 12) / 2, 12, 12, &src, 0, checked ? half : 0, bm.bmWidth, half, 0xFF00FF);
        src.SelectObject(oldBitmap);
    }
}
