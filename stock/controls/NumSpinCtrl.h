// A spin button over a range of doubles: its integer positions 0 .. step count map onto
// minimum .. maximum, and each arrow click adds one step to the value in the buddy edit.
#pragma once

#include "platform/SpinButtonCtrl.h"

class CNumSpinCtrl : public CSpinButtonCtrl {
public:
    double m_dMin = 0.0;
    double m_dMax = 100.0;
    double m_dStep = 1.0;
    int m_nStepCount = 100;

    void UpdateRange();
    void SetPos(double value);
    double GetBuddyValue() const;
    // One arrow click: value + step x delta, clamped to the range (wrapping with UDS_WRAP).
    void StepValue(int delta);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
