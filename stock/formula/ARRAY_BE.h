// The value array of the formula engine: one double per bar with its valid range [first, last]
// and the draw data of the drawing words.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/CString.h"

// What a result series draws; the chart painters read it.
enum E_FORMULA_DRAW_KIND {
    FORMULA_DRAW_LINE = 0,
    FORMULA_DRAW_DRAWLINE = 1,
    FORMULA_DRAW_POLYLINE = 2,
    FORMULA_DRAW_STICKLINE = 3,
    FORMULA_DRAW_ICON = 4,
    FORMULA_DRAW_TEXT = 5,
    FORMULA_DRAW_DISTRIBUTION = 6,
    FORMULA_DRAW_PARTLINE = 7,
};

// A point of the drawing words: bar index and value.
struct LooseValue {
    std::int32_t bar = 0;
    double value = 0;
};

// Price-distribution box of the distribution words: a fixed number of buckets over a price range.
// A price outside the range falls into the nearest end bucket, so no index ever leaves the box.
struct ARRAY_Right_Box {
    static constexpr int kBuckets = 100;
    float low = 0;
    float high = 0;
    std::vector<float> buckets;  // empty until the first value is added

    void SetRange(float lo, float hi);
    int BucketOf(float price) const;
    // Spreads value evenly from price1's bucket to price2's bucket; price1's bucket alone takes it
    // when price2's bucket lies below.
    void Add(float value, float price1, float price2);
    bool IsEmpty() const { return buckets.empty(); }
};

class ARRAY_BE {
public:
    ARRAY_BE() = default;
    virtual ~ARRAY_BE() = default;
    ARRAY_BE(const ARRAY_BE&) = delete;
    ARRAY_BE& operator=(const ARRAY_BE&) = delete;
    ARRAY_BE(ARRAY_BE&&) = default;
    ARRAY_BE& operator=(ARRAY_BE&&) = default;

    double* line = nullptr;  // not owned
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::vector<float> floatPerBar;      // stickline widths (kind 3)
    std::vector<std::int32_t> intPerBar;  // partline colours (kind 7)
    std::int32_t kind = FORMULA_DRAW_LINE;
    CString text;
    ARRAY_Right_Box box;
    std::vector<LooseValue> points;
    std::int32_t hollow = 0;
    std::int32_t backset = 0;

    bool IsValid(int barCount) const { return first >= 0 && first <= last && last <= barCount - 1; }
    // Copies range, kind, text, values (when both have buffers and the range is sane) and the draw
    // data. The destination's buffer must hold last + 1 values.
    void CopyFrom(const ARRAY_BE& src);
    // Back to a plain series: kind 0, no text, no points, no per-bar tables, flags clear.
    void ResetDrawData();
};
