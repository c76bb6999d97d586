// The trade windows' numeric edit: a single-line edit that knows its range and decimals, steps its
// value within the range, and reads back what was typed as a number.
#pragma once

#include "platform/Edit.h"

class CTradeEdit2 : public CEdit {
public:
    void SetRange(double minimum, double maximum);
    void SetDecimals(int decimals);
    double GetMinimum() const { return m_dMin; }
    double GetMaximum() const { return m_dMax; }
    int GetDecimals() const { return m_nDecimals; }

    // The leading number of the text (0 for none), as the dialogs read it.
    double GetValue() const;
    // The value clamped to the range, written with the decimals.
    void SetValue(double value);
    // One step up or down, kept within the range; an empty or unreadable text starts from the
    // minimum.
    void AddValue(double step);
    void MinusValue(double step);
    // The value written with the edit's decimals.
    CString Format(double value) const;
    // A character that cannot be part of the number: refused visibly, and the edit holds.
    void OnTypingRefused() override;

private:
    // Only a number of the edit's decimals (signed when the range allows it) can be typed.
    void ApplyInputPattern();
    double m_dMin = 0.0;
    double m_dMax = 0.0;  // no upper bound while not above the minimum
    int m_nDecimals = 0;
};
