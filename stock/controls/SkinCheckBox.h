// Skinned check box: the push button with a checked flag that a completed click flips before the
// owner is told.
#pragma once

#include "controls/SkinButton.h"
#include "platform/ImageList.h"

class CSkinCheckBox : public CSkinButton {
public:
    int m_bChecked = 0;
    int m_bBoxLeft = 0;
    // Image 0 unchecked, image 1 checked.
    CImageList m_imageList;
    COLORREF m_crBack = 0x525152;
    COLORREF m_crCheckText = 0xD6D6D6;

    BOOL GetCheck() const { return m_bChecked; }
    void SetCheck(BOOL check) {
        m_bChecked = check ? 1 : 0;
        Invalidate(FALSE);
    }

    void OnLButtonUp(UINT flags, CPoint point) override;
};
