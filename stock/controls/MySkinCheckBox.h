// Check box painted as a box image beside its text on a plain background.
#pragma once

#include "controls/SkinCheckBox.h"

class CMySkinCheckBox : public CSkinCheckBox {
public:
    void OnPaint() override;
};
