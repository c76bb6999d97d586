#include "controls/RadioEx.h"

#include "controls/MemDCLy.h"
#include "platform/Brush.h"
#include "platform/PaintDc.h"
#include "platform/Rgn.h"

namespace {
// One half of a two-image strip, stretched into the rectangle with magenta left out.
void DrawHalf(CDC& dc, CBitmap* strip, bool lower, const CRect& to) {
    BITMAP bm{};
    if (!strip || !strip->GetSafeHandle() || !strip->GetBitmap(&bm)) return;
    CDC src;
    src.CreateCompatibleDC(&dc);
    CBitmap* old = src.SelectObject(strip);
    const int half = bm.bmHeight / 2;
    dc.TransparentBlt(to.left, to.top, to.Width(), to.Height(), &src, 0, lower ? half : 0, bm.bmWidth, half, 0xFF00FF);
    src.SelectObject(old);
}
}  // namespace

BOOL CRadioEx::OnEraseBkgnd(CDC*) { return TRUE; }

void CRadioEx::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, m_crBack);
    if (m_pBackImage) {
        DrawHalf(dc, m_pBackImage, m_bChecked != 0, rc);
    } else {
        CRgn rgn;
        rgn.CreateRoundRectRgn(0, 0, rc.Width(), rc.Height(), 2, 2);
        CBrush b(m_crBack);
        dc.FillRgn(&rgn, &b);
    }
    const int top = rc.top + (rc.Height() - 12) / 2;
    if (m_pMarkImage) {
        DrawHalf(dc, m_pMarkImage, m_bChecked != 0, CRect(rc.left + 12, top, rc.left + 24, top + 12));
    } else if (m_bChecked) {
        const int centre = rc.top + rc.Height() / 2;
        dc.Ellipse(rc.left + 6, centre - 6, rc.left + 18, centre + 6);
    }
    dc.SetBkMode(TRANSPARENT);
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    dc.SetTextColor(m_crText);
    CString text;
    GetWindowText(text);
    dc.DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}
