/*
 * Paints a button in one of three looks chosen from the hover and press flags of the base class,
 * then centres its word-wrapped caption on the face. SetBackground keeps a pointer to the strip
 * and its measured size, and OnPaint reads both at each paint, so the strip must live as long as
 * the button can be painted. With no usable strip the face is a flat frame and fill, with the icon
 * on top.
 */
#include "controls/ButtonEx.h"

#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"

CButtonEx::CButtonEx() {
    m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

// The window goes while this class is still whole, so messages sent during its destruction still
// reach these overrides and members.
CButtonEx::~CButtonEx() { DestroyWindow(); }

BOOL CButtonEx::Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg) {
    return CreateButton(text, rect, parent, id, notifyMsg);
}

void CButtonEx::SetBackground(CBitmap* strip, int leftCap, int rightCap) {
    m_pBackStrip = strip;
    m_nLeftCap = leftCap;
    m_nRightCap = rightCap;
    BITMAP bm{};
    if (strip && strip->GetSafeHandle() && strip->GetBitmap(&bm)) {
        m_nStripWidth = bm.bmWidth;
        m_nStripHeight = bm.bmHeight;
    }
}

BOOL CButtonEx::SetTooltipText(LPCWSTR text) {
    // The tip needs the button's window, so Create must come first. Later calls only change the
    // text of the tip made by the first.
    if (!m_hWnd) return FALSE;
    if (m_tooltip.GetSafeHwnd()) {
        m_tooltip.UpdateTipText(text ? text : u"", this);
        return TRUE;
    }
    m_tooltip.Create(this);
    m_tooltip.AddTool(this, text ? text : u"");
    m_tooltip.SetMaxTipWidth(200);
    m_tooltip.Activate(TRUE);
    return TRUE;
}

void CButtonEx::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    const bool enabled = IsWindowEnabled() != FALSE;
    COLORREF fill = 0x3C3C3C;
    COLORREF pen = 0x9F9F9F;
    int slice = 0;
    // A disabled button stays on slice 0, so over a strip only the caption colour tells it apart.
    if (!enabled) {
        fill = 0xF7F3F7;
        pen = 0xCECBCE;
    } else if (m_bHover && m_bPressed) {
        fill = 0x282828;
        slice = 2;
    } else if (m_bHover || m_bPressed) {
        fill = 0x5A5A5A;
        slice = 1;
    }
    // Fewer than 3 rows would give slices of no height. A strip 66 high has slices of 22, the
    // pressed one starting at row 44.
    if (m_pBackStrip && m_pBackStrip->GetSafeHandle() && m_nStripHeight >= 3) {
        const int h = m_nStripHeight / 3;
        const int sy = slice * h;
        CDC src;
        src.CreateCompatibleDC(&dc);
        CBitmap* old = src.SelectObject(m_pBackStrip);
        dc.BitBlt(0, 0, m_nLeftCap, rc.Height(), &src, 0, sy, SRCCOPY);
        // The single column just right of the left cap is stretched over the middle: with a width
        // of 100 and caps of 5 it fills 90 pixels.
        dc.StretchBlt(m_nLeftCap, 0, rc.Width() - m_nLeftCap - m_nRightCap, rc.Height(), &src, m_nLeftCap, sy, 1, h,
                      SRCCOPY);
        dc.BitBlt(rc.right - m_nRightCap, 0, m_nRightCap, rc.Height(), &src, m_nStripWidth - m_nRightCap, sy, SRCCOPY);
        src.SelectObject(old);
    } else {
        FillFace(dc, rc, pen, fill);
        if (m_bShowIcon && m_hIcon) DrawFaceIcon(dc, rc, CBitmap::FromHandle(m_hIcon));
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(enabled ? m_crText : m_crDisabledText);
        CFont* old = dc.SelectObject(m_pFont ? m_pFont : &m_font);
        CRect area = rc;
        if (m_bLeftAlign) area.left += 10;
        // Measure the wrapped caption, then centre the block in the button.
        CRect calc = area;
        dc.DrawText(text, &calc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        // DT_VCENTER works on single lines only, so the block is centred by hand: a 40 x 12 text
        // in an 80 x 30 area starts at 20, 9.
        CRect block(area.left + (area.Width() - calc.Width()) / 2, area.top + (area.Height() - calc.Height()) / 2, 0, 0);
        block.right = block.left + calc.Width();
        block.bottom = block.top + calc.Height();
        dc.DrawText(text, &block, DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        dc.SelectObject(old);
    }
}
