#include "controls/MySkinCheckBox.h"

#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"

void CMySkinCheckBox::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.SetBkMode(TRANSPARENT);
    FillFace(dc, rc, m_crBack, m_crBack);
    CRect text = rc;
    CPoint box;
    if (m_bBoxLeft) {
        text.left = rc.left + 19;
        box = CPoint(rc.left + 2, (rc.Height() - 18) / 2 + 2);
    } else {
        text.right = rc.right - 14;
        box = CPoint(rc.right - 12, rc.top + 2);
    }
    CString caption;
    GetWindowText(caption);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetTextColor(m_crCheckText);
    dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);
    if (old) dc.SelectObject(old);
    m_imageList.Draw(&dc, m_bChecked ? 1 : 0, box, ILD_TRANSPARENT);
}
