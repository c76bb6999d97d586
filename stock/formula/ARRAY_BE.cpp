/*
 * Implements the price buckets of a distribution and the copying and clearing of a series' draw
 * data. Add relies on BucketOf to turn prices into valid bucket indexes. CopyFrom writes values
 * into the destination's own buffer and never takes over the source's pointer.
 */
#include "ARRAY_BE.h"

#include <algorithm>
#include <cmath>

// The limits may come in either order, and earlier bucket contents are discarded.
void ARRAY_Right_Box::SetRange(float lo, float hi) {
    low = std::min(lo, hi);
    high = std::max(lo, hi);
    buckets.assign(kBuckets, 0.0f);
}

int ARRAY_Right_Box::BucketOf(float price) const {
    if (!(high > low)) return 0;
    // In a range of 10 to 20, price 12.5 gives 25. Price 20 gives 100, which is moved to 99 below.
    const double pos = (static_cast<double>(price) - low) / (static_cast<double>(high) - low) * kBuckets;
    if (!(pos >= 0)) return 0;  // also NaN
    if (pos >= kBuckets) return kBuckets - 1;
    return static_cast<int>(pos);
}

void ARRAY_Right_Box::Add(float value, float price1, float price2) {
    if (buckets.empty()) buckets.assign(kBuckets, 0.0f);
    const int a = BucketOf(price1);
    const int b = BucketOf(price2);
    if (b < a) {
        buckets[static_cast<std::size_t>(a)] += value;
        return;
    }
    // With the range 10 to 20, a value of 6 from 12 to 12.25 covers buckets 20 to 22 and adds 2 to
    // each.
    const float share = value / static_cast<float>(b - a + 1);
    for (int k = a; k <= b; ++k) buckets[static_cast<std::size_t>(k)] += share;
}

void ARRAY_BE::CopyFrom(const ARRAY_BE& src) {
    // Copying onto itself would clear the per-bar tables before reading them.
    if (&src == this) return;
    first = src.first;
    last = src.last;
    kind = src.kind;
    text = src.text;
    if (line && src.line && first >= 0 && first <= last)
        std::copy(src.line + first, src.line + last + 1, line + first);
    if (kind >= 1)
        points = src.points;
    else
        points.clear();
    if (kind == FORMULA_DRAW_STICKLINE) {
        floatPerBar.clear();
        // With last = 9 at most 10 entries are taken, fewer if the source's table is shorter.
        if (last >= 0) floatPerBar.assign(src.floatPerBar.begin(), src.floatPerBar.begin() + std::min<std::size_t>(src.floatPerBar.size(), static_cast<std::size_t>(last) + 1));
    }
    if (kind == FORMULA_DRAW_PARTLINE) {
        intPerBar.clear();
        if (last >= 0) intPerBar.assign(src.intPerBar.begin(), src.intPerBar.begin() + std::min<std::size_t>(src.intPerBar.size(), static_cast<std::size_t>(last) + 1));
    }
    if (kind == FORMULA_DRAW_DISTRIBUTION) box = src.box;
    hollow = src.hollow;
    backset = src.backset;
}

// The value buffer and its valid range stay as they are.
void ARRAY_BE::ResetDrawData() {
    kind = FORMULA_DRAW_LINE;
    text.Empty();
    points.clear();
    floatPerBar.clear();
    intPerBar.clear();
    box = ARRAY_Right_Box();
    hollow = 0;
    backset = 0;
}
