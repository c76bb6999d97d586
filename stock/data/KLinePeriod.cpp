/*
 * Answers, for a period code and a count n, how long a bar is, which bar a time belongs to, which
 * base series the bars come from and which key the series has. Each function that takes a code
 * passes it through MapPeriod first, so the 3-minute, 2-hour and 4-hour codes share the branches
 * of the n-minute and n-hour ones. Nothing is kept between calls.
 */
#include "data/KLinePeriod.h"

void MapPeriod(int& period, int& n) {
    if (period == KP_3MIN) {
        period = KP_NMINUTES;
        n = 3;
    } else if (period == KP_2HOURS) {
        period = KP_NHOURS;
        n = 2;
    } else if (period == KP_4HOURS) {
        period = KP_NHOURS;
        n = 4;
    }
}

std::uint32_t GetBarSeconds(int n, int period, std::uint32_t span) {
    MapPeriod(period, n);
    // A zero or negative count gives a length of 0, which the two alignment functions below take
    // as "leave the time alone".
    const std::uint32_t un = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    switch (period) {
    case KP_5MIN: return 300;
    case KP_15MIN: return 900;
    case KP_30MIN: return 1800;
    case KP_60MIN: return 3600;
    case KP_DAY: return 86400;
    case KP_WEEK: return 604800;
    case KP_MONTH: return 2592000;
    case KP_YEAR: return 31536000;
    case KP_NDAYS: return un * 86400;
    case KP_NMINUTES: return un * 60;
    case KP_NHOURS: return un * 3600;
    case KP_1MIN: return 60;
    default: return span;
    }
}

namespace {
// The bar length of the periods whose bars start on whole multiples of it; 0 for the others.
// Rounding up leaves the hour and n-day bars as they are.
std::uint32_t AlignStep(int n, int period, bool up) {
    MapPeriod(period, n);
    switch (period) {
    case KP_60MIN:
    case KP_NDAYS:
        if (up) return 0;
        [[fallthrough]];
    case KP_5MIN:
    case KP_15MIN:
    case KP_30MIN:
    case KP_NMINUTES:
    case KP_NHOURS: return GetBarSeconds(n, period, 0);
    default: return 0;
    }
}
}  // namespace

std::uint32_t AlignBarTime(std::uint32_t t, int n, int period) {
    const std::uint32_t step = AlignStep(n, period, false);
    // With 5-minute bars, 1000 / 300 * 300 gives 900.
    return step ? t / step * step : t;
}

std::uint32_t CeilBarTime(std::uint32_t t, int n, int period) {
    const std::uint32_t step = AlignStep(n, period, true);
    if (!step || t % step == 0) return t;
    // With 5-minute bars, 1000 becomes (3 + 1) * 300 = 1200; a time already on a boundary has
    // returned above.
    return (t / step + 1) * step;
}

int GetBasePeriod(int period) {
    int n = 0;
    MapPeriod(period, n);
    switch (period) {
    case KP_5MIN:
    case KP_15MIN:
    case KP_30MIN: return KP_5MIN;
    case KP_60MIN:
    case KP_NHOURS: return KP_60MIN;
    case KP_DAY:
    case KP_WEEK:
    case KP_MONTH:
    case KP_YEAR:
    case KP_NDAYS: return KP_DAY;
    case KP_NMINUTES:
    case KP_1MIN: return KP_1MIN;
    default: return period;
    }
}

int GetBaseBarsPerBar(int n, int period) {
    MapPeriod(period, n);
    switch (period) {
    case KP_15MIN: return 3;
    case KP_30MIN: return 6;
    case KP_WEEK: return 5;
    // Counted in daily bars: 22 a month and 12 * 22 = 264 a year.
    case KP_MONTH: return 22;
    case KP_YEAR: return 264;
    case KP_NDAYS:
    case KP_NMINUTES:
    case KP_NHOURS: return n > 0 ? n : 1;
    default: return 1;
    }
}

bool IsBuiltPeriod(int period) {
    int n = 0;
    MapPeriod(period, n);
    return GetBasePeriod(period) != period;
}

std::uint32_t SeriesKey(int period, int n) {
    MapPeriod(period, n);
    if (!IsBuiltPeriod(period)) return static_cast<std::uint32_t>(period);
    // Two hours gives (2 << 16) | 17, the same key as KP_NHOURS with n = 2. For a fixed built
    // period such as KP_15MIN the caller's n goes into the key unchanged, so callers must agree on
    // it.
    return (static_cast<std::uint32_t>(n) << 16) | static_cast<std::uint32_t>(period);
}
