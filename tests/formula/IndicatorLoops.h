// Plain loops computing the standard indicators the way the formula engine defines them (EMA
// seeded with the value at its first full window, SMA seeded with the window mean, sample
// standard deviation, the engine's division rule). Tests compare the built-in library with
// them; the benchmark uses them as its baseline.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "formula/KLineBar.h"

namespace indicator_loops {

// Builds MACD, KDJ, RSI and Bollinger bands from a vector of bars with direct loops. Result
// vectors have one entry per bar, and leading entries without enough data hold NaN. Ema and Sma
// are the shared smoothers: both are told the index where their input becomes valid, so a chained
// average starts only once the one before it has values. A NaN let into their running value would
// stay in it to the end.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The engine's division: 0 for a tiny numerator, the previous result for a tiny divisor.
struct Divider {
    // State carried from call to call: use one Divider per series and feed it in bar order.
    double prev = 0;
    double operator()(double a, double b) {
        // The numerator is tested first. 3/4 gives 0.75, then 5/0 repeats 0.75, then 0/0 gives 0,
        // and that 0 is what a following 5/0 repeats.
        const double v = std::fabs(a) < 1e-7 ? 0.0 : (std::fabs(b) < 1e-7 ? prev : a / b);
        prev = v;
        return v;
    }
};

// EMA over x from bar `first` (where x starts being valid).
inline void Ema(const std::vector<double>& x, int first, int n, std::vector<double>& out) {
    out.assign(x.size(), kNone);
    // Last bar of the first full window: first 0 and n 12 give 11.
    const int b = first + n - 1;
    if (b >= static_cast<int>(x.size())) return;
    double r = x[static_cast<std::size_t>(b)];
    out[static_cast<std::size_t>(b)] = r;
    for (std::size_t i = static_cast<std::size_t>(b) + 1; i < x.size(); ++i) {
        // With n = 3, r = 10 and x = 14 this gives 10 + 2 * 4 / 4 = 12.
        r += 2 * (x[i] - r) / (n + 1);
        out[i] = r;
    }
}

inline void Sma(const std::vector<double>& x, int first, int n, int m, std::vector<double>& out) {
    out.assign(x.size(), kNone);
    const int b = first + n - 1;
    if (b >= static_cast<int>(x.size())) return;
    double r = 0;
    for (int j = b - n + 1; j <= b; ++j) r += x[static_cast<std::size_t>(j)];
    r /= n;
    out[static_cast<std::size_t>(b)] = r;
    for (std::size_t i = static_cast<std::size_t>(b) + 1; i < x.size(); ++i) {
        // The new value weighs m of n: with n = 3, m = 1, r = 10 and x = 16 the result is (20 +
        // 16) / 3 = 12.
        r = (r * (n - m) + x[i] * m) / n;
        out[i] = r;
    }
}

inline std::vector<double> Close(const std::vector<KLineBar>& bars) {
    std::vector<double> c(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) c[i] = bars[i].close;
    return c;
}

struct Macd {
    std::vector<double> dif, dea, macd;
};

inline Macd ComputeMacd(const std::vector<KLineBar>& bars, int s = 12, int l = 26, int m = 9) {
    const auto c = Close(bars);
    std::vector<double> es, el;
    Ema(c, 0, s, es);
    Ema(c, 0, l, el);
    Macd r;
    r.dif.assign(c.size(), kNone);
    // The longer average decides where dif begins, bar 25 for 12 and 26; dea and macd then begin
    // at 25 + 9 - 1 = 33.
    const int f = std::max(s, l) - 1;
    for (std::size_t i = static_cast<std::size_t>(f); i < c.size(); ++i) r.dif[i] = es[i] - el[i];
    Ema(r.dif, f, m, r.dea);
    r.macd.assign(c.size(), kNone);
    for (std::size_t i = static_cast<std::size_t>(f + m - 1); i < c.size(); ++i) r.macd[i] = (r.dif[i] - r.dea[i]) * 2;
    return r;
}

struct Kdj {
    std::vector<double> k, d, j;
};

inline Kdj ComputeKdj(const std::vector<KLineBar>& bars, int n = 9, int m1 = 3, int m2 = 3) {
    const std::size_t size = bars.size();
    std::vector<double> rsv(size);
    Divider div;
    for (std::size_t i = 0; i < size; ++i) {
        // The window is cut short at the start: with n = 9, bar 3 looks back to bar 0 and bar 10
        // to bar 2. Comparing before subtracting keeps the unsigned index from wrapping.
        const std::size_t from = i + 1 >= static_cast<std::size_t>(n) ? i + 1 - static_cast<std::size_t>(n) : 0;
        double hi = bars[from].high, lo = bars[from].low;
        for (std::size_t j = from + 1; j <= i; ++j) {
            hi = std::max<double>(hi, bars[j].high);
            lo = std::min<double>(lo, bars[j].low);
        }
        rsv[i] = div(bars[i].close - lo, hi - lo) * 100;
    }
    Kdj r;
    Sma(rsv, 0, m1, 1, r.k);
    // k is valid from m1 - 1, so d and j start at m1 + m2 - 2, bar 4 by default.
    Sma(r.k, m1 - 1, m2, 1, r.d);
    r.j.assign(size, kNone);
    for (std::size_t i = static_cast<std::size_t>(m1 + m2 - 2); i < size; ++i) r.j[i] = 3 * r.k[i] - 2 * r.d[i];
    return r;
}

inline std::vector<double> ComputeRsi(const std::vector<KLineBar>& bars, int n) {
    const auto c = Close(bars);
    std::vector<double> up(c.size(), 0), all(c.size(), 0);
    for (std::size_t i = 1; i < c.size(); ++i) {
        up[i] = std::max(c[i] - c[i - 1], 0.0);
        all[i] = std::fabs(c[i] - c[i - 1]);
    }
    std::vector<double> su, sa;
    // Bar 0 has no previous close, so averaging starts at bar 1 and the first value falls on bar
    // n.
    Sma(up, 1, n, 1, su);
    Sma(all, 1, n, 1, sa);
    std::vector<double> out(c.size(), kNone);
    Divider div;
    for (std::size_t i = static_cast<std::size_t>(n); i < c.size(); ++i) out[i] = div(su[i], sa[i]) * 100;
    return out;
}

struct Boll {
    std::vector<double> mid, ub, lb;
};

inline Boll ComputeBoll(const std::vector<KLineBar>& bars, int n = 20, double p = 2) {
    const auto c = Close(bars);
    Boll r;
    r.mid.assign(c.size(), kNone);
    r.ub.assign(c.size(), kNone);
    r.lb.assign(c.size(), kNone);
    for (std::size_t i = static_cast<std::size_t>(n - 1); i < c.size(); ++i) {
        double s1 = 0, s2 = 0;
        for (std::size_t j = i + 1 - static_cast<std::size_t>(n); j <= i; ++j) {
            s1 += c[j];
            s2 += c[j] * c[j];
        }
        const double mean = s1 / n;
        // Closes 1, 2, 3 give s1 = 6, s2 = 14 and sqrt((42 - 36) / 3 / 2) = 1. The fabs keeps a
        // rounding error in a flat window from reaching sqrt as a negative; n must be above 1.
        const double sd = std::sqrt(std::fabs(n * s2 - s1 * s1) / n / (n - 1));
        r.mid[i] = mean;
        r.ub[i] = mean + p * sd;
        r.lb[i] = mean - p * sd;
    }
    return r;
}

}  // namespace indicator_loops
