#include "controls/PngCheckBox.h"

#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"

// The flag flips when the click completes, just before the owner is told, so what is shown and
// what the owner knows always agree.
void CPngCheckBox::OnClickCompleted() {
    CPngButtonEx::OnClickCompleted();
    m_bChecked = !m_bChecked;
}

void CPngCheckBox::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, m_crBack);
    const int state = !IsWindowEnabled() ? PIC_DISABLED : m_bChecked ? PIC_PRESSED : PIC_NORMAL;
    m_image.DrawPng(&dc, rc, state);
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(m_pFont ? m_pFont : &m_font);
    dc.SetTextColor(m_crText);
    CRect tr = rc;
    if (m_nCaptionTop >= 0 && m_nCaptionTop < rc.Height())
        tr = CRect(1, m_nCaptionTop, rc.right - 1, m_nCaptionTop + 23);
    dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(old);
}
