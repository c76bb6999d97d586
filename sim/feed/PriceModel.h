// Deterministic prices of the demo broker: for a given seed, every product's price is a fixed
// function of time (a sum of seeded random-walk octaves), so history of any length, ticks,
// intraday minutes and live quotes agree with each other and come out the same on every run.
#pragma once

#include "outside/tessfeed/TessFeed.h"
#include "sim/common/ProductTable.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace sim {

class PriceModel {
public:
    explicit PriceModel(std::uint64_t seed) : seed_(seed) {}

    double Price(const SimProduct& p, std::int64_t t) const;
    // Volume traded in the second at t (small whole numbers).
    double Volume(const SimProduct& p, std::int64_t t) const;
    // The bar covering [start, end): open, high, low, close, volume, amount. With exact, high and
    // low are the extremes of the price of every second in it (the prices quotes serve); without,
    // of a sample of them (cheap, for long histories).
    KLineWireBar Bar(const SimProduct& p, std::int64_t start, std::int64_t end, bool exact = true) const;
    // Highest and lowest price of every second in [start, end) (end > start).
    std::pair<double, double> Extremes(const SimProduct& p, std::int64_t start, std::int64_t end) const;
    // Bars that start this long before the current trading day, or later, have exact extremes:
    // the days the intraday chart and the minute history reach.
    static constexpr std::int64_t kExactSpan = 14 * 86400;

    // Server bars of a kept period (35 one minute, 1 five minutes, 4 sixty minutes, 5 day), in time
    // order. Minute and hour bars are labelled with the end of their interval, day bars with 00:00
    // UTC of their trading day (which runs from 18:00 UTC of the day before); days that fall on a
    // Saturday or Sunday have no bar. count < 0 reads backward from start, > 0 forward.
    std::vector<KLineWireBar> Bars(const SimProduct& p, int period, std::int64_t start, int count,
                                   std::int64_t now) const;

    static std::int64_t TradingDayStart(std::int64_t t) { return ((t + 21600) / 86400) * 86400; }
    static bool IsWeekendDay(std::int64_t dayStart);

private:
    double Noise(std::uint64_t product, int octave, double x) const;
    std::uint64_t seed_;

    // Extremes of whole minutes, computed once: one table of a day's 1440 minutes per product and
    // day (minutes counted from the epoch), the oldest tables dropped past a bound.
    struct MinuteTable {
        std::vector<float> high, low;  // NaN until computed
        std::uint64_t used = 0;
    };
    mutable std::mutex cacheMu_;
    mutable std::map<std::pair<std::int32_t, std::int64_t>, MinuteTable> minutes_;
    mutable std::uint64_t useCount_ = 0;
};

// Tick index of a time: one tick every 5 seconds counted from 2020-01-01.
constexpr std::int64_t kTickEpoch = 1577836800;
constexpr int kTickStep = 5;

}  // namespace sim
