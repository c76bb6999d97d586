// Texts of chart values, and the built-in indicator table the chart panes look names up in.
#pragma once

#include "platform/CString.h"

// kind -1: a price with `decimals` decimals ("---" for the no-value sentinel); -2 and -3: the
// volume forms of the data layer; 0 or more: that many decimals, with K and M above a thousand
// and a million.
CString FormatChartNumber(int kind, float value, int decimals);

// One row of the built-in indicator table: the decimals of an indicator pane's scale labels and
// of its values, and its horizontal reference lines. Decimals -1 stand for the product's own
// price decimals; the value decimals are also the number format handed to FormatChartNumber.
struct IndicatorInfo {
    const char16_t* name;
    int axisDecimals;
    int valueDecimals;
    int refCount;
    const float* refValues;  // refCount values, or null
};
constexpr int kIndicatorInfoCount = 51;
// The table, built before any window exists and never changed.
const IndicatorInfo* GetIndicatorTable();
// The first row whose name equals `name` exactly (letter case counts), or null.
const IndicatorInfo* FindIndicatorInfo(const CString& name);
