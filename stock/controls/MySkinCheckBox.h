// Check box painted as a box image beside its text on a plain background.
#pragma once

#include "controls/SkinCheckBox.h"

class CMySkinCheckBox : public CSkinCheckBox {
public:
    void OnPaint() override;
    // The skin's box pictures (two 14 x 14 states on magenta: 636 on the white skin, 635 on the
    // black one) and the text in colour kind 114; repaints.
    void ApplySkin(bool white);
    // Box pictures from another bitmap of two 14 x 14 states on magenta.
    void SetBoxPictures(UINT bitmap);
};
