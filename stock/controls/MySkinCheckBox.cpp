/*
 * Paints the check box off screen: face, caption, then one of two pictures from m_imageList.
 * ApplySkin picks the text colour and the picture strip, and SetBoxPictures rebuilds the list and
 * repaints, which is why the colours are set before it is called.
 */
#include "controls/MySkinCheckBox.h"

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "platform/Bitmap.h"
#include "platform/PaintDc.h"

void CMySkinCheckBox::ApplySkin(bool white) {
    // Colour kinds count from 2 in the colour manager's set.
    m_crText = m_crCheckText = CColorManager::GetInstance()->GetColor(114 - 2);
    SetBoxPictures(white ? 636 : 635);
}

void CMySkinCheckBox::SetBoxPictures(UINT bitmap) {
    // The old list goes first; if the bitmap fails to load, the list stays empty.
    m_imageList.DeleteImageList();
    CBitmap boxes;
    if (boxes.LoadBitmap(bitmap)) {
        m_imageList.Create(14, 14, ILC_COLOR24 | ILC_MASK, 2, 0);
        m_imageList.Add(&boxes, RGB(255, 0, 255));
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CMySkinCheckBox::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after paintDc, so it is destroyed first and copies its bitmap while the paint DC is
    // still open.
    CMemDCLy dc(&paintDc, rc);
    dc.SetBkMode(TRANSPARENT);
    FillFace(dc, rc, m_crBack, m_crBack);
    CRect text = rc;
    CPoint box;
    if (m_bBoxLeft) {
        text.left = rc.left + 19;
        // Centres the 14-pixel box: a height of 20 gives (20 - 18) / 2 + 2 = 3.
        box = CPoint(rc.left + 2, (rc.Height() - 18) / 2 + 2);
    } else {
        // The 14 x 14 box whole inside the control's right edge.
        text.right = rc.right - 17;
        box = CPoint(rc.right - 14, rc.top + (rc.Height() - 14) / 2);
    }
    CString caption;
    GetWindowText(caption);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetTextColor(m_crCheckText);
    dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);
    if (old) dc.SelectObject(old);
    m_imageList.Draw(&dc, m_bChecked ? 1 : 0, box, ILD_TRANSPARENT);
}
