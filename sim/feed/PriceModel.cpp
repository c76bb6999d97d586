/*
 * Prices are computed, not stored: Price sums ten layers of seeded noise into a logarithmic offset
 * from the product's base price, and the bars are built from it. Bars picks the intervals, Bar
 * fills one of them, and Extremes finds exact highs and lows by visiting each second. The
 * per-minute cache in Extremes is the only state that changes, and it has its own mutex, so the
 * const methods can be called from several threads. Results depend on the order of the arithmetic
 * and on the constants, so changing either rewrites the whole history for a given seed.
 */
#include "sim/feed/PriceModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace sim {

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Keeps the top 53 bits, as many as a double holds exactly, and maps them to -1 up to but not
// including 1.
double Unit(std::uint64_t h) { return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

// Octave lengths in seconds; amplitudes grow with the square root of the length, as a random walk.
// History begins on 2000-01-03.
constexpr std::int64_t kHistoryStart = 946857600;

// The position in this list is the octave number that seeds the noise, so inserting or reordering
// lengths changes the prices. With the factor in Price, the 86400 octave swings by up to 0.6 of
// the daily volatility and the 21600 one by up to 0.3.
constexpr double kLengths[] = {15, 60, 600, 3600, 21600, 86400, 604800, 2592000, 15552000, 63072000};

}  // namespace

// Blends the random values of the two whole numbers around x. Neighbouring cells share the value
// at their border, so the curve has no jumps there.
double PriceModel::Noise(std::uint64_t product, int octave, double x) const {
    double fl = std::floor(x);
    auto i = static_cast<std::int64_t>(fl);
    double f = x - fl;
    // Eases the blend so that the slope is zero at both ends: 0.25 becomes 0.15625, while 0.5
    // stays 0.5.
    f = f * f * (3 - 2 * f);
    std::uint64_t base = Mix(seed_ ^ Mix(product * 1315423911ULL + static_cast<std::uint64_t>(octave) * 2654435761ULL));
    double a = Unit(Mix(base ^ static_cast<std::uint64_t>(i)));
    double b = Unit(Mix(base ^ static_cast<std::uint64_t>(i + 1)));
    return a + (b - a) * f;
}

double PriceModel::Price(const SimProduct& p, std::int64_t t) const {
    auto id = static_cast<std::uint64_t>(PackProductId(p.source));
    double sum = 0;
    for (int o = 0; o < static_cast<int>(std::size(kLengths)); ++o)
        sum += Noise(id, o, static_cast<double>(t) / kLengths[o]) * p.dailyVolatility * std::sqrt(kLengths[o] / 86400.0) * 0.6;
    // The clamp keeps the price between about 0.22 and 4.48 times the base, and the exponential
    // keeps it positive before rounding.
    double price = p.basePrice * std::exp(std::clamp(sum, -1.5, 1.5));
    double scale = std::pow(10.0, p.decimals);
    return std::round(price * scale) / scale;
}

double PriceModel::Volume(const SimProduct& p, std::int64_t t) const {
    auto h = Mix(seed_ ^ Mix(static_cast<std::uint64_t>(PackProductId(p.source)) * 31 + static_cast<std::uint64_t>(t)));
    return static_cast<double>(1 + h % 9);
}

// Scans the ragged ends second by second and takes the whole minutes from the cache. For [130,
// 400) the ends are 130 to 179 and 360 to 399, and minutes 3, 4 and 5 come from the tables.
std::pair<double, double> PriceModel::Extremes(const SimProduct& p, std::int64_t start, std::int64_t end) const {
    double hi = Price(p, start), lo = hi;
    auto seconds = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t t = from; t < to; ++t) {
            const double v = Price(p, t);
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
    };
    // Plain division rounds toward zero; this rounds down, so -1 / 60 gives minute -1 and not 0.
    auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    const std::int64_t firstMinute = floorDiv(start + 59, 60), endMinute = floorDiv(end, 60);
    // No whole minute inside: [70, 110) gives 2 and 1. Going on would scan seconds outside the
    // range.
    if (firstMinute >= endMinute) {
        seconds(start, end);
        return {hi, lo};
    }
    seconds(start, firstMinute * 60);
    seconds(endMinute * 60, end);
    const std::int32_t id = PackProductId(p.source);
    std::lock_guard<std::mutex> lock(cacheMu_);
    for (std::int64_t m = firstMinute; m < endMinute;) {
        const std::int64_t day = floorDiv(m, 1440);
        // The key has only product id and day, so a product must keep its base price, volatility
        // and decimals for the life of the model.
        MinuteTable& table = minutes_[{id, day}];
        if (table.high.empty()) {
            table.high.assign(1440, std::numeric_limits<float>::quiet_NaN());
            table.low.assign(1440, std::numeric_limits<float>::quiet_NaN());
        }
        table.used = ++useCount_;
        const std::int64_t last = std::min(endMinute, (day + 1) * 1440);
        // This loop also advances the outer one, which then continues at the next day's table.
        for (; m < last; ++m) {
            const auto slot = static_cast<std::size_t>(m - day * 1440);
            if (std::isnan(table.high[slot])) {
                double mh = Price(p, m * 60), ml = mh;
                for (std::int64_t t = m * 60 + 1; t < m * 60 + 60; ++t) {
                    const double v = Price(p, t);
                    mh = std::max(mh, v);
                    ml = std::min(ml, v);
                }
                // Prices carry at most 5 decimals: a float keeps the rounded value exactly enough
                // for the float fields they are served in.
                table.high[slot] = static_cast<float>(mh);
                table.low[slot] = static_cast<float>(ml);
            }
            hi = std::max(hi, static_cast<double>(table.high[slot]));
            lo = std::min(lo, static_cast<double>(table.low[slot]));
        }
    }
    constexpr std::size_t kMaxTables = 512;
    // Trimming waits until the loop is over, so a long range may pass the bound for a while, but
    // no table is dropped while in use.
    while (minutes_.size() > kMaxTables) {
        auto oldest = minutes_.begin();
        for (auto it = minutes_.begin(); it != minutes_.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        minutes_.erase(oldest);
    }
    return {hi, lo};
}

KLineWireBar PriceModel::Bar(const SimProduct& p, std::int64_t start, std::int64_t end, bool exact) const {
    KLineWireBar b{};
    std::int64_t span = end - start;
    // The end is exclusive, so the close is the price one second before it.
    double o = Price(p, start), hi = o, lo = o, c = Price(p, end - 1);
    if (exact) {
        std::tie(hi, lo) = Extremes(p, start, end);
    } else {
        // A one-minute bar samples seconds 15, 30 and 45 besides its open and close; a full day
        // samples every 15 minutes.
        std::int64_t step = span <= 300 ? 15 : span <= 3600 ? 60 : 900;
        for (std::int64_t t = start + step; t < end; t += step) {
            const double v = Price(p, t);
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
        hi = std::max(hi, c);
        lo = std::min(lo, c);
    }
    b.open = static_cast<float>(o);
    b.high = static_cast<float>(hi);
    b.low = static_cast<float>(lo);
    b.close = static_cast<float>(c);
    // One second's draw stands for each minute of the bar: a draw of 5 over 300 seconds gives 25.
    // A running bar's volume thus grows with its span.
    b.volume = static_cast<float>(Volume(p, start) * static_cast<double>(span) / 60.0);
    b.amount = static_cast<float>(b.volume * (hi + lo) / 2);
    return b;
}

bool PriceModel::IsWeekendDay(std::int64_t dayStart) {
    int weekday = static_cast<int>(((dayStart / 86400) + 4) % 7);  // 1970-01-01 was a Thursday
    return weekday == 0 || weekday == 6;
}

std::vector<KLineWireBar> PriceModel::Bars(const SimProduct& p, int period, std::int64_t start, int count,
                                           std::int64_t now) const {
    std::vector<KLineWireBar> out;
    if (count == 0) return out;
    int n = std::min(std::abs(count), 20000);
    // A day begins six hours before its label, hence the 21600. Older bars use sampling, which
    // keeps long histories cheap.
    const std::int64_t exactFrom = TradingDayStart(now) - 21600 - kExactSpan;
    if (period == 5) {
        std::int64_t day = TradingDayStart(start);
        std::int64_t newest = TradingDayStart(now);
        if (count > 0) {
            for (std::int64_t d = std::max<std::int64_t>(day, kHistoryStart); d <= newest && static_cast<int>(out.size()) < n; d += 86400) {
                if (IsWeekendDay(d)) continue;
                // Ending at now + 1 makes the running day close at the current second's price.
                KLineWireBar b = Bar(p, d - 21600, std::min(d + 64800, now + 1), d - 21600 >= exactFrom);
                b.time = static_cast<std::uint32_t>(d);
                out.push_back(b);
            }
        } else {
            for (std::int64_t d = std::min(day, newest); d >= kHistoryStart && static_cast<int>(out.size()) < n; d -= 86400) {
                if (IsWeekendDay(d)) continue;
                KLineWireBar b = Bar(p, d - 21600, std::min(d + 64800, now + 1), d - 21600 >= exactFrom);
                b.time = static_cast<std::uint32_t>(d);
                out.push_back(b);
            }
            std::reverse(out.begin(), out.end());
        }
        return out;
    }
    std::int64_t len = period == 35 ? 60 : period == 1 ? 300 : period == 4 ? 3600 : 0;
    if (len == 0) return out;
    // Label of the bar holding a time: the end of its interval.
    std::int64_t newestEnd = (now / len + 1) * len;
    // A start on a border belongs to the bar beginning there: with 300-second bars, 600 gives
    // label 900. Passing a label back as start therefore reaches the following bar.
    std::int64_t endAt = (start / len + 1) * len;
    if (count > 0) {
        for (std::int64_t e = endAt; e <= newestEnd && static_cast<int>(out.size()) < n; e += len) {
            KLineWireBar b = Bar(p, e - len, std::min(e, now + 1), e - len >= exactFrom);
            b.time = static_cast<std::uint32_t>(e);
            out.push_back(b);
        }
    } else {
        // A start in the future is pulled back to the running bar. Collecting from the newest
        // makes the count keep the bars nearest to start; the reversal restores time order.
        for (std::int64_t e = std::min(endAt, newestEnd); e > len && static_cast<int>(out.size()) < n; e -= len) {
            KLineWireBar b = Bar(p, e - len, std::min(e, now + 1), e - len >= exactFrom);
            b.time = static_cast<std::uint32_t>(e);
            out.push_back(b);
        }
        std::reverse(out.begin(), out.end());
    }
    return out;
}

}  // namespace sim
