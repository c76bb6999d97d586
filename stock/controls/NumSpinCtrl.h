// A spin button over a range of doubles: its integer positions 0 .. step count map onto
// minimum .. maximum, and each arrow click adds one step to the value in the buddy edit, which
// holds the value as text (the control keeps no value of its own).
#pragma once

#include "platform/CString.h"
#include "platform/SpinButtonCtrl.h"

class CNumSpinCtrl : public CSpinButtonCtrl {
public:
    CNumSpinCtrl();

    double m_dMin = 0.0;
    double m_dMax = 100.0;
    double m_dStep = 1.0;  // the change per step
    int m_nStepCount = 100;
    int m_nDecimalPlaces = -1;  // -1: "%g"
    CString m_strFormat;        // when set, the buddy's format
    int m_bTrimTrailingZeros = 1;
    char16_t m_cDecimalPoint = u'.';
    double m_dZeroBase = 0.0;  // a step from a buddy showing 0 starts here (when not 0)

    void UpdateRange();
    // Writes value into the buddy and moves the position to it.
    void SetPos(double value);
    // The buddy's value; 0 without a buddy.
    double GetPos() const;
    double GetBuddyValue() const { return GetPos(); }
    void SetValueForBuddy(double value);
    CString FormatValue(double value) const;
    // One arrow click of iDelta steps: the new value, kept in the range (wrapping with UDS_WRAP).
    void StepValue(int iDelta);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    int PositionOf(double value) const;
};
