// Texts of chart values, and the built-in indicator table the chart panes look names up in.
#pragma once

#include "platform/CString.h"

// kind -1: a price with `decimals` decimals ("---" for the no-value sentinel); -2 and -3: the
// volume forms of the data layer; 0 or more: that many decimals, with K and M above a thousand
// and a million.
CString FormatChartNumber(int kind, float value, int decimals);

// One row of the built-in indicator table: the name and its display settings.
struct IndicatorInfo {
    CString name;
    unsigned char lineCount = 0;
    unsigned char mainChart = 0;  // drawn over the price chart
    unsigned char defaultParams[2] = {};
};
constexpr int kIndicatorInfoCount = 51;
const IndicatorInfo* GetIndicatorTable();
// The row whose name equals `name` exactly (letter case counts), or null.
const IndicatorInfo* FindIndicatorInfo(const CString& name);
