// Picture check box: state 1 of its strip when checked, 0 when not, 3 when disabled.
#pragma once

#include "controls/PngButtonEx.h"

class CPngCheckBox : public CPngButtonEx {
public:
    int m_bChecked = 0;
    // Top of a 23-pixel caption band; -1 (or outside the control) centres the caption.
    int m_nCaptionTop = -1;

    void OnPaint() override;

protected:
    void OnClickCompleted() override;
};
