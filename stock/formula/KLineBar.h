// One stored bar as the K-line store keeps it. The formula engine reads it; the market-data layer
// owns the arrays. The layout is fixed (36 bytes) because other records embed it.
#pragma once

#include <cstdint>

struct KLineBar {
    std::int32_t time = 0;  // seconds, UTC
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float amount = 0;
    std::uint32_t field8 = 0;  // raw bits; the formula word "activebuyvol" reads them as a float
    std::uint32_t field9 = 0;  // low half "advance", high half "decline"
};
static_assert(sizeof(KLineBar) == 36, "KLineBar is a fixed 36-byte record");
