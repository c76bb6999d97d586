// The result set of one computed indicator: at most 64 lines, each a value array with its draw
// attributes and its own minimum and maximum, and the overall range for the chart's scale.
#pragma once

#include <array>
#include <vector>

#include "formula/ARRAY_BE.h"
#include "platform/CString.h"

struct ZhiBiaoLine {
    ARRAY_BE line;               // line.line points into values; line.text is the output name
    std::vector<double> values;  // the value buffer; its size is the allocated length
    int drawStyle = 0;
    int lineWidth = 1;
    int color = -1;              // -1: the formula gives none
    double minValue = 0;
    double maxValue = 0;

    int GetAllocated() const { return static_cast<int>(values.size()); }
    // Makes the buffer hold at least n values, keeping line.line on it.
    void Reserve(int n);
};

struct ZhiBiaoLineSet {
    static constexpr int kMaxLines = 64;

    CString name;
    int valid = 0;
    double minValue = 0;
    double maxValue = 0;
    int lineCount = -1;  // -1: not computed
    std::array<ZhiBiaoLine, kMaxLines> lines;

    // Forgets the results but keeps the buffers for the next computation.
    void Clear();
    // Releases the buffers too.
    void Free();
};
