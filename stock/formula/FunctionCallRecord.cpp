// The extended words 8400-8465: reference and event counting, conditions, regression,
// mathematics, tower line, self-referencing sum, volume-weighted price, turning points, drawing
// words and the price distribution.
#include "FunctionCallRecord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FormulaHost.h"
#include "FormulaKeywords.h"
#include "FormulaMath.h"

using namespace formula;

namespace {

// Shorthand over one call: the arguments are read through A, V and b, while r and o refer to the
// caller's result, so a word writes its answer in place. V checks no bounds, so a word must start
// at the first valid bar of the arguments it reads.
struct Ctx {
    FunctionCallRecord& rec;
    int n;
    int present;
    int B;  // largest first valid bar over the present arguments
    ARRAY_BE& r;
    double* o;

    const ARRAY_BE& A(int k) const { return rec.args[static_cast<std::size_t>(k)]; }
    double V(int k, int i) const { return rec.args[static_cast<std::size_t>(k)].line[i]; }
    int b(int k) const { return rec.args[static_cast<std::size_t>(k)].first; }
    // For arguments that hold one setting for the whole call, such as a window or a threshold:
    // only the value at the first valid bar counts, even if the series changes later.
    double First(int k) const { return V(k, b(k)); }
    int FirstWhole(int k) const { return Whole(First(k)); }
    int MaxFirst(std::initializer_list<int> ks) const {
        int m = INT_MIN;
        for (int k : ks) m = std::max(m, b(k));
        return m;
    }
    void Nothing() {
        // Computes nothing: the range stays over all bars; the values are defined as 0.
        r.first = 0;
        std::fill(o, o + n, 0.0);
    }
};

// The value is kept in single precision, so PeakWords compares neighbouring turns as floats.
struct ValueFoot {
    int bar;
    float value;
};

double Price(const KLineBar& k, int which) {
    switch (which) {
        case 0: return k.open;
        case 1: return k.high;
        case 2: return k.low;
        default: return k.close;
    }
}

// Turning points of series x (first valid bar bx) with threshold pct percent. A zero value
// confirms nothing (the tests divide by it).
std::vector<ValueFoot> BuildTurningPoints(const double* x, int bx, int n, double pct) {
    // H and L are the extremes since the last confirmed turn. A high is confirmed once a later
    // value lies more than pct percent below it, measured against that later value: with 10
    // percent and a high of 110, the value 100 gives exactly 0.1 and confirms nothing, while 99
    // gives 0.111 and does. The turn is entered at the bar of the extreme, not at the bar that
    // confirmed it. If the first bar is itself the first extreme it stands in the list twice.
    std::vector<ValueFoot> list;
    const double p = pct / 100.0;
    list.push_back({bx, static_cast<float>(x[bx])});
    double H = x[bx], L = x[bx];
    int hb = bx, lb = bx;
    int dir = 0;  // 0 none, 1 up, -1 down
    if (x[bx] != 0) {
        for (int i = bx + 1; i < n; ++i) {
            const double v = x[i];
            if (v != 0) {
                if ((H - v) / v > p && H > v && dir != -1) {
                    list.push_back({hb, static_cast<float>(H)});
                    dir = -1;
                    // Both extremes restart at the current value, so the test for a low right
                    // below cannot succeed on the same bar, and dir makes highs and lows
                    // alternate.
                    H = L = v;
                    hb = lb = i;
                }
                if ((v - L) / v > p && v > L && dir != 1) {
                    list.push_back({lb, static_cast<float>(L)});
                    dir = 1;
                    H = L = v;
                    hb = lb = i;
                }
            }
            if (v > H) {
                H = v;
                hb = i;
            }
            if (v < L) {
                L = v;
                lb = i;
            }
        }
    }
    // The last bar closes the list as an unconfirmed end, so that the last real turn has a
    // successor to be compared with.
    if (list.back().bar < n - 1) list.push_back({n - 1, static_cast<float>(x[n - 1])});
    return list;
}

// Gives each bar the M-th latest peak or trough before it, as its value or as the distance in
// bars. With peaks at bars 5 and 12 and the last bar at 20, M = 1 gives bars 6 to 12 the first
// peak and bars 13 to 20 the second; M = 2 starts at bar 13 with the first peak, at a distance of
// 8.
void PeakWords(Ctx& c, const double* x, int bx, bool peak, bool bars) {
    const auto list = BuildTurningPoints(x, bx, c.n, c.First(1));
    const int M = c.FirstWhole(2);
    if (list.empty() || M < 1) return c.Nothing();
    std::vector<ValueFoot> S;
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
        // A turn is a peak when the next entry is lower and a trough when it is higher. The strict
        // comparison also passes over the first of two equal entries for the starting bar.
        const bool sel = peak ? list[k].value > list[k + 1].value : list[k].value < list[k + 1].value;
        if (sel) S.push_back(list[k]);
    }
    if (S.empty()) return c.Nothing();
    // The last bar is added as an end mark for the loop below, not as a peak or trough. It counts
    // in the size test: one peak with M = 2 gets past it, but the range then starts at n and the
    // dispatcher answers 800.
    if (list.back().bar > S.back().bar) S.push_back(list.back());
    if (static_cast<int>(S.size()) < M) return c.Nothing();
    std::fill(c.o, c.o + c.n, 0.0);
    for (int k = M - 1; k + 1 < static_cast<int>(S.size()); ++k) {
        const ValueFoot& src = S[static_cast<std::size_t>(k - M + 1)];
        for (int i = S[static_cast<std::size_t>(k)].bar + 1; i <= S[static_cast<std::size_t>(k) + 1].bar; ++i)
            c.o[i] = bars ? static_cast<double>(i - src.bar) : static_cast<double>(src.value);
    }
    c.r.first = S[static_cast<std::size_t>(M) - 1].bar + 1;
}

// The chosen price of each bar from the series' first valid bar (0 open, 1 high, 2 low, 3 close).
void ReplaceWithPriceField(Ctx& c, std::vector<double>& out) {
    const ARRAY_BE& k = c.A(0);
    out.assign(static_cast<std::size_t>(c.n), 0.0);
    const int which = std::clamp(Whole(k.line[k.first]), 0, 3);
    // Without price bars the zeros stay. A flat series has neither peak nor trough, so PeakWords
    // ends in Nothing.
    if (!c.rec.bars) return;
    for (int i = k.first; i < c.n; ++i) out[static_cast<std::size_t>(i)] = Price(c.rec.bars[i], which);
}

int ValidateDateTimeArguments(const Ctx& c) {
    const int month = Whole(c.First(0) + 0.5);
    const int t = c.FirstWhole(1);
    if (month < 198001 || month > 203701) return -1;
    // The second argument is read as DDHHMM: 151030 is day 15, hour 10, minute 30.
    if (t < 0 || t / 10000 > 31 || (t / 100) % 100 > 24 || t % 100 >= 60) return -1;
    return 0;
}

// Writes only the bars strictly between a and b; the callers set the ends. From 10 at bar 2 to 18
// at bar 6, bars 3, 4 and 5 get 12, 14 and 16. Neighbouring or equal bars write nothing, so b - a
// is never 0 in the division.
void LineFill(double* o, int a, double va, int b, double vb) {
    for (int i = a + 1; i < b; ++i) o[i] = Single(va + (i - a) * (vb - va) / (b - a));
}

// Draws straight lines between alternating highs and lows. pb and pv are the last fixed turn, hb
// and lb the candidates for the next one; when a candidate is confirmed, the stretch from pb to it
// is filled and the direction flips. The bars behind the last fixed turn are filled at the end.
// The last bar of the series takes no part, so the line ends at n - 2.
void Zig(Ctx& c) {
    const int n = c.n;
    const int s = std::max(c.b(0), c.b(1));
    c.r.first = s;
    if (s >= n - 1 || !c.rec.bars) {
        c.r.first = n;
        return;
    }
    double last = c.rec.bars[s].close;  // a selector outside 0..3 at the first bar: the close
    // The selector is read anew for each bar, and one outside 0 to 3 repeats the price of the bar
    // before. The function therefore carries state and must be called once per bar in rising
    // order.
    auto price = [&](int i) {
        const int k = Whole(c.V(0, i));
        if (k >= 0 && k <= 3) last = Price(c.rec.bars[i], k);
        return Single(last);
    };
    double* o = c.o;
    double H = price(s), L = H, pv = H;
    int hb = s, lb = s, pb = s;
    bool up = true;
    o[s] = H;
    for (int j = s + 1; j <= n - 2; ++j) {
        const double v = price(j);
        if (up) {
            if (v > H) {
                H = L = v;
                hb = lb = j;
            } else if (v < L) {
                L = v;
                lb = j;
                // The drop is measured against the high, and reaching the threshold is enough:
                // with 5 percent and a high of 100, a price of 95 gives -5 and confirms it. The
                // threshold is the one of the current bar. The test on H keeps the division from
                // 0.
                if (H != 0 && (v - H) / H * 100 <= -c.V(1, j)) {
                    o[hb] = H;
                    LineFill(o, pb, pv, hb, H);
                    pb = hb;
                    pv = H;
                    up = false;
                }
            }
        } else {
            if (v < L) {
                H = L = v;
                hb = lb = j;
            } else if (v > H) {
                H = v;
                hb = j;
                if (L != 0 && (v - L) / L * 100 >= c.V(1, j)) {
                    o[lb] = L;
                    LineFill(o, pb, pv, lb, L);
                    pb = lb;
                    pv = L;
                    up = true;
                }
            }
        }
    }
    // The price function ran last for bar n - 2, so this is the price there.
    const double lastPrice = Single(last);
    int eb = pb;
    double ev = pv;
    if (pb < n - 1) {
        // The open candidate of the current direction becomes a provisional turn: the line runs
        // from the last fixed turn to it, and from there to the price at n - 2. Later bars can
        // still move this part.
        eb = up ? hb : lb;
        ev = up ? H : L;
        o[eb] = ev;
        LineFill(o, pb, pv, eb, ev);
    }
    o[n - 2] = lastPrice;
    if (eb < n - 2) LineFill(o, eb, ev, n - 2, lastPrice);
}

void CollectPoints(Ctx& c, int cond, int value, int from) {
    for (int i = from; i < c.n; ++i)
        if (c.V(cond, i) > 0) c.r.points.push_back({i, c.V(value, i)});
}

// The result of these words lies in the box, not in the line, which stays 0. The box spans the
// lowest low to the highest high of all bars, and the bars of a window ending at or before the
// reference bar are added to it. An early return after SetRange leaves the box with its range but
// without additions.
void Distribution(Ctx& c, int number) {
    const int n = c.n;
    const int R = c.rec.referenceBar;
    c.r.kind = FORMULA_DRAW_DISTRIBUTION;
    const KLineBar* bars = c.rec.bars;
    std::fill(c.o, c.o + n, 0.0);
    if (!bars) return;
    float lo = bars[0].low, hi = bars[0].high;
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, bars[i].low);
        hi = std::max(hi, bars[i].high);
    }
    c.r.box.SetRange(lo, hi);
    auto spreadBar = [&](double value, int i) { c.r.box.Add(static_cast<float>(value), bars[i].low, bars[i].high); };
    if (number == EX_DEPLOYSUM) {
        const int s0 = std::max(c.b(0), c.b(1));
        const int k = Whole(c.V(1, s0));
        // The sum is made in 64 bits because the window comes from the formula and may be huge;
        // the clamp then brings it back into an int.
        const std::int64_t s = static_cast<std::int64_t>(s0) + k;
        c.r.first = static_cast<int>(std::clamp<std::int64_t>(s, INT_MIN, INT_MAX));
        if (k < 0 || R < s || R >= n) return;
        // The window is the k bars up to and including the reference bar: with s0 = 2, k = 3 and R
        // = 10 it is bars 8, 9 and 10. A k of 0 takes everything from s on.
        const int from = k == 0 ? static_cast<int>(s) : R - k + 1;
        for (int i = std::max(from, 0); i <= R; ++i) spreadBar(c.V(0, i), i);
    } else if (number == EX_DEPLOYREF) {
        const int s0 = c.MaxFirst({0, 1, 2, 3});
        const int k = Whole(c.V(3, s0));
        const std::int64_t s = static_cast<std::int64_t>(s0) + k;
        c.r.first = static_cast<int>(std::clamp<std::int64_t>(s, INT_MIN, INT_MAX));
        if (k < 0 || R < s || R >= n) return;
        // One single bar, k before the reference bar, gives the value, the low and the high. Since
        // R is at least s0 + k, j is never before the arguments' first valid bar.
        const int j = R - k;
        c.r.box.Add(static_cast<float>(c.V(0, j)), static_cast<float>(c.V(1, j)), static_cast<float>(c.V(2, j)));
    } else {
        const int k = Whole(c.V(1, c.B));
        if (k < 0) return c.Nothing();
        const std::int64_t s = static_cast<std::int64_t>(c.B) + k;
        if (s >= n) {
            c.r.first = n;
            return;
        }
        c.r.first = static_cast<int>(s);
        // The fourth argument moves the end of the window back from the reference bar. With B = 0,
        // k = 5, R = 20 and an offset of 2, s is 5, q is 18 and the window starts at bar 14. That
        // first bar is added with the third argument's value at s, bars 15 to 18 with their own
        // values of the first argument.
        const std::int64_t q = R - static_cast<std::int64_t>(Whole(c.V(3, static_cast<int>(s))));
        if (q < s || q >= n) return;
        const int startBar = k == 0 ? static_cast<int>(s) : static_cast<int>(q) - k + 1;
        if (startBar < 0) return;
        spreadBar(c.V(2, static_cast<int>(s)), startBar);
        for (int i = startBar + 1; i <= q; ++i) spreadBar(c.V(0, i), i);
    }
}

}  // namespace

// Answers 0 when the result holds a usable range and 800 when it does not. The arguments are
// checked and their common range worked out first; then the word's case sets r.first and writes
// the line, and the common end sets r.last. A case reports that it has no result by a first bar of
// n or -1, which the last test turns into 800. Values outside first to last may be unwritten and
// must not be read.
int DispatchExtendedFunction(FunctionCallRecord& rec, int number) {
    const int n = rec.barCount;
    if (n <= 0) return 800;
    if (number < 0 || number >= EX_COUNT) {
        // "sin2" and anything past the table compute nothing: a range over all bars holding 0.
        rec.result.first = 0;
        rec.result.last = n - 1;
        if (rec.result.line) std::fill(rec.result.line, rec.result.line + n, 0.0);
        return 0;
    }
    int want = 1;
    LookupArgCount(FN_EXTENDED + number, want);
    // Counts the arguments from the front up to the first one without a line, so an argument
    // behind a gap is not used.
    int present = 0;
    while (present < want && present < FunctionCallRecord::kMaxArgs && rec.args[static_cast<std::size_t>(present)].line) ++present;
    int B = 0, minLast = n - 1;
    for (int k = 0; k < present; ++k) {
        ARRAY_BE& a = rec.args[static_cast<std::size_t>(k)];
        if (a.first < 0 || a.last < a.first) return 800;
        B = std::max(B, a.first);
        minLast = std::min(minLast, a.last);
        // These words read arguments up to the last bar: past an argument's own range its
        // values are undefined, so they read 0 there.
        if (a.last < n - 1) std::fill(a.line + std::max(a.last + 1, 0), a.line + n, 0.0);
    }
    // EX_PARTLINE takes a varying number of pairs after its series, so it may come with fewer
    // arguments than the table names.
    const bool needsAll = number != EX_PARTLINE;
    if ((needsAll && present < want) || present < 1) return 800;

    ARRAY_BE& r = rec.result;
    r.first = 0;
    r.kind = FORMULA_DRAW_LINE;
    Ctx c{rec, n, present, B, r, r.line};
    double* o = r.line;

    switch (number) {
        case EX_BEELINE:
        case EX_RADIAL:
        case EX_WIREBAR: {
            const int a = ValidateDateTimeArguments(c);
            const int cc = Whole(a + c.First(3));
            const double y1 = c.First(2);
            const double y2 = Single(c.First(4));
            int s = std::max(c.b(2), c.b(4));
            if (number == EX_WIREBAR) s = std::max(s, a);
            r.first = s;
            // The straight line passes through y1 at bar a and y2 at bar cc and goes on to the
            // last bar. With a = 0, cc = 4, y1 = 10 and y2 = 18, bar 8 gets 26. Equal bars give a
            // level line instead of a division by 0.
            for (int i = s; i < n; ++i) o[i] = cc == a ? y2 : y2 + (y2 - y1) * (i - cc) / static_cast<double>(cc - a);
            break;
        }
        case EX_BACKSET: {
            const int s = std::max(c.b(0), c.b(1));
            r.first = s;
            for (int i = s; i < n; ++i) o[i] = IsTrue(c.V(0, i)) ? 1 : 0;
            for (int i = s; i < n; ++i) {
                if (!IsTrue(c.V(0, i))) continue;
                const double nv = c.V(1, i);
                // The bar itself counts as the first of the nv bars: a true condition at bar 10
                // with 3 marks bars 8, 9 and 10. The marking never goes before s.
                for (int m = 1; nv > m && i - m >= s; ++m) o[i - m] = 1;
            }
            r.backset = 1;
            break;
        }
        case EX_BACKSET2: {
            int L = 0;
            for (int i = c.b(1); i < n; ++i) L = std::max(L, Whole(c.V(1, i)));
            // Starting L bars late keeps i - k from going below 0, as no bar reaches back further
            // than L. With both arguments valid from bar 0 and L = 2, the first bar is 3.
            const std::int64_t s = static_cast<std::int64_t>(std::max(c.b(0), c.b(1))) + 1 + L;
            if (s >= n) {
                r.first = n;
                break;
            }
            r.first = static_cast<int>(s);
            std::fill(o, o + n, 0.0);
            for (int i = r.first; i < n; ++i) {
                const int k = std::clamp(Whole(c.V(1, i)), 0, L);
                // Where two stretches overlap, the later bar wins because it is written last.
                for (int j = i - k; j <= i; ++j) o[j] = c.V(0, i);
            }
            break;
        }
        case EX_REFLAST:
        case EX_REFBEGIN: {
            const int k = std::clamp(Whole(c.First(1)), 0, n - 1);
            // Counts from the end or the start of the whole series, not from the first valid bar:
            // with 100 bars and k = 3, EX_REFLAST reads bar 96 and EX_REFBEGIN bar 3. A position
            // before the argument's first valid bar moves up to it.
            int j = number == EX_REFLAST ? n - 1 - k : k;
            j = std::max(j, c.b(0));
            r.first = c.b(0);
            std::fill(o + r.first, o + n, c.V(0, j));
            break;
        }
        case EX_VALUEDAY: {
            const int s = c.MaxFirst({0, 1, 2});
            r.first = s;
            const bool dateOnly = (rec.period >= 5 && rec.period <= 8) || rec.period == 15;
            const double d = c.First(0), t = c.First(1);
            // The value of the last bar stands if no bar matches.
            double value = Single(c.V(2, n - 1));
            for (int i = s; i < n && rec.bars; ++i) {
                const FormulaTimeParts tp = SplitBarTime(rec.bars[i].time);
                const double date = tp.year * 10000.0 + tp.month * 100 + tp.day;
                const double hhmm = tp.hour * 100 + tp.minute;
                bool match;
                // A date of eight digits goes with a time as HHMM. In the other form 202403 and
                // 151030 are joined to the date 20240315 and the time 1030.
                if (d >= 19700101)
                    match = date >= d && (dateOnly || hhmm >= t);
                else  // YYYYMM and DDHHMM: the day counts as a whole day, the time as HHMM
                    match = date >= d * 100 + Whole(t) / 10000 && (dateOnly || hhmm >= Whole(t) % 10000);
                if (match) {
                    value = Single(c.V(2, i));
                    break;
                }
            }
            std::fill(o + s, o + n, value);
            break;
        }
        case EX_BARSCOUNT:
        case EX_BARSLAST:
        case EX_BARSSINCE: {
            int k = -1;
            for (int i = c.b(0); i < n; ++i)
                if (IsTrue(c.V(0, i))) {
                    k = i;
                    break;
                }
            // With no true bar at all, EX_BARSSINCE counts from the first valid bar, while the
            // other two have no result.
            if (k < 0) {
                if (number == EX_BARSSINCE) {
                    r.first = c.b(0);
                    for (int i = r.first; i < n; ++i) o[i] = i - r.first;
                } else {
                    r.first = n;
                }
                break;
            }
            r.first = k;
            int lastTrue = k;
            for (int i = k; i < n; ++i) {
                if (IsTrue(c.V(0, i))) lastTrue = i;
                // With true bars at 3 and 6 only, bar 8 gets 6 from EX_BARSCOUNT, 2 from
                // EX_BARSLAST and 5 from EX_BARSSINCE.
                o[i] = number == EX_BARSCOUNT ? i - k + 1 : number == EX_BARSLAST ? i - lastTrue : i - k;
            }
            break;
        }
        case EX_DMA: {
            const int s = std::max(c.b(0), c.b(1)) + 1;
            r.first = s;
            if (s >= n) break;
            double v = c.V(0, s);
            o[s] = v;
            for (int i = s + 1; i < n; ++i) {
                // The weight is read per bar and capped at 1, so the new value can at most replace
                // the old one. With a weight of 0.2, an average of 10 and a value of 20 the result
                // is 12.
                const double a = std::min(Single(c.V(1, i)), 1.0);
                v = (1 - a) * v + a * c.V(0, i);
                o[i] = v;
            }
            break;
        }
        case EX_HHVBARS:
        case EX_LLVBARS: {
            const bool hi = number == EX_HHVBARS;
            const int N = c.FirstWhole(1);
            const int bx = c.b(0);
            if (N < 0) {
                c.Nothing();
                break;
            }
            // A window of 0 means all bars since the first valid one, so a running extreme is
            // enough.
            if (N == 0) {
                r.first = bx;
                float m = static_cast<float>(c.V(0, bx));
                int p = bx;
                for (int i = bx; i < n; ++i) {
                    const double x = c.V(0, i);
                    if (hi ? x > m : x < m) {
                        m = static_cast<float>(x);
                        p = i;
                    }
                    o[i] = i - p;
                }
            } else {
                const std::int64_t f = static_cast<std::int64_t>(bx) + N - 1;
                if (f >= n) {
                    r.first = n;
                    break;
                }
                r.first = static_cast<int>(f);
                for (int i = r.first; i < n; ++i) {
                    // The search starts with the current bar and replaces it only by a strictly
                    // better value. For the high over 3 bars, 5, 9, 9 gives 0, while 9, 9, 5 gives
                    // 2, the older of the two equal highs.
                    double m = c.V(0, i);
                    int p = i;
                    for (int j = i - N + 1; j <= i; ++j) {
                        const double x = c.V(0, j);
                        if (hi ? x > m : x < m) {
                            m = x;
                            p = j;
                        }
                    }
                    o[i] = i - p;
                }
            }
            break;
        }
        case EX_PEAK2:
        case EX_PEAKBARS2:
        case EX_TROUGH2:
        case EX_TROUGHBARS2: {
            const bool peak = number == EX_PEAK2 || number == EX_PEAKBARS2;
            const bool bars = number == EX_PEAKBARS2 || number == EX_TROUGHBARS2;
            PeakWords(c, c.A(0).line, c.b(0), peak, bars);
            break;
        }
        case EX_PEAK:
        case EX_PEAKBARS:
        case EX_TROUGH:
        case EX_TROUGHBARS: {
            std::vector<double> prices;
            // Here the first argument only selects a price field; the words ending in 2 above use
            // it as the series itself.
            ReplaceWithPriceField(c, prices);
            const bool peak = number == EX_PEAK || number == EX_PEAKBARS;
            const bool bars = number == EX_PEAKBARS || number == EX_TROUGHBARS;
            PeakWords(c, prices.data(), c.b(0), peak, bars);
            break;
        }
        case EX_ZIG:
            Zig(c);
            break;
        case EX_FORCAST:
        case EX_SLOPE: {
            const int s = std::max(c.b(0), c.b(1));
            // n stands for "not started yet". The first full window sets the start, and from then
            // on a window that is too long is cut to the bars there are.
            r.first = n;
            for (int i = s; i < n; ++i) {
                double nv = c.V(1, i);
                if (nv > i - s + 1) {
                    if (r.first == n) continue;  // not yet a full window
                    nv = i - s + 1;             // a longer window later on: use what there is
                }
                // The negated test also sends NaN to a window of one bar.
                if (!(nv >= 1)) nv = 1;  // a window of 0 or less: a single bar (slope 0)
                if (r.first == n) r.first = i;
                double sx = 0, sy = 0;
                int cnt = 0;
                for (int k = 0; k < nv; ++k) {
                    sx += i - k;
                    sy += c.V(0, i - k);
                    ++cnt;
                }
                const double mx = sx / nv, my = sy / nv;
                double num = 0, den = 0;
                for (int k = 0; k < cnt; ++k) {
                    const double dx = (i - k) - mx;
                    num += (c.V(0, i - k) - my) * dx;
                    den += dx * dx;
                }
                const double slope = den != 0 ? num / den : 0.0;
                // A least-squares line through the window, read at bar i itself, not beyond it.
                // Values 2, 4, 6 at bars 5, 6, 7 have the means 6 and 4, a slope of 4 / 2 = 2, and
                // EX_FORCAST gives 4 - 12 + 14 = 6.
                o[i] = number == EX_SLOPE ? slope : my - slope * mx + i * slope;
            }
            break;
        }
        case EX_UPWARD:
        case EX_DOWNWARD: {
            const int s = std::max(c.b(0), c.b(1));
            r.first = s;
            int a = s;
            o[s] = 0;
            for (int i = s + 1; i < n; ++i) {
                const double x = c.V(0, i), p = c.V(0, i - 1);
                // Equal neighbours do not break the run. NaN is tested by itself because its
                // comparisons are false and would let the run go on.
                const bool against = std::isnan(x) || std::isnan(p) || (number == EX_UPWARD ? x < p : x > p);
                if (against) {
                    a = i;
                    o[i] = 0;
                } else {
                    o[i] = (i - a >= c.V(1, i)) ? 1 : 0;
                }
            }
            break;
        }
        case EX_SLOWUPCROSS:
        case EX_SLOWDOWNCROSS:
        case EX_LONGCROSS: {
            const int s = c.MaxFirst({0, 1, 2});
            r.first = s;
            // The count of bars is the last argument of EX_LONGCROSS but the first of the two slow
            // words, so the indexes are sorted out here.
            const int ni = number == EX_LONGCROSS ? 2 : 0;
            const int ai = number == EX_LONGCROSS ? 0 : 1;
            const int bi = number == EX_LONGCROSS ? 1 : 2;
            int a = s - 1;
            for (int i = s; i < n; ++i) {
                const double A = c.V(ai, i), Bv = c.V(bi, i);
                const bool at = number == EX_SLOWDOWNCROSS ? Bv >= A : A >= Bv;
                if (at) {
                    // a is the last bar at which the crossing side was level or beyond, so i - a -
                    // 1 is the number of bars spent on the other side. Last level at bar 10 and
                    // again at bar 14 gives 3. Starting a at s - 1 makes that number 0 at the
                    // first bar.
                    o[i] = (i - a - 1 >= c.V(ni, i)) ? 1 : 0;
                    a = i;
                } else {
                    o[i] = 0;
                }
            }
            break;
        }
        case EX_SELFADD: {
            const int s = c.MaxFirst({0, 1, 2});
            r.first = s;
            double p = 100;
            int from = s;
            // A switch value of 2 at the first bar makes that bar exactly 100 and starts the
            // calculation one bar later.
            if (c.V(2, s) == 2) {
                o[s] = 100;
                from = s + 1;
            }
            for (int i = from; i < n; ++i) {
                // Each result feeds the next: from 100, the arguments 1 and 0.5 give 51. A switch
                // of 0 or less carries the previous result on.
                const double v = c.V(2, i) > 0 ? c.V(0, i) + c.V(1, i) * p : p;
                o[i] = v;
                p = v;
            }
            break;
        }
        case EX_SIN:
        case EX_COS:
        case EX_TAN:
        case EX_ATAN:
        case EX_ASIN:
        case EX_ACOS:
        case EX_INTPART:
        case EX_CEILING:
        case EX_FLOOR: {
            r.first = c.b(0);
            for (int i = r.first; i < n; ++i) {
                const double x = c.V(0, i);
                double v = 0;
                switch (number) {
                    case EX_SIN: v = std::sin(x); break;
                    case EX_COS: v = std::cos(x); break;
                    case EX_TAN: v = std::tan(x); break;
                    case EX_ATAN: v = std::atan(x); break;
                    // The value is narrowed to float and held within -1 to 1, so a ratio that
                    // rounding has pushed slightly over 1 does not become NaN.
                    case EX_ASIN: v = Single(std::asin(std::clamp(static_cast<double>(static_cast<float>(x)), -1.0, 1.0))); break;
                    case EX_ACOS: v = Single(std::acos(std::clamp(static_cast<double>(static_cast<float>(x)), -1.0, 1.0))); break;
                    case EX_INTPART: v = std::trunc(x); break;
                    case EX_CEILING: v = std::ceil(x); break;
                    default: v = std::floor(x); break;
                }
                o[i] = v;
            }
            break;
        }
        case EX_RGB: {
            const int s = c.MaxFirst({0, 1, 2});
            r.first = s;
            for (int i = s; i < n; ++i)
                o[i] = static_cast<double>((Whole(c.V(2, i)) & 0xFF) * 65536 + (Whole(c.V(1, i)) & 0xFF) * 256 + (Whole(c.V(0, i)) & 0xFF));
            break;
        }
        case EX_BETWEEN:
        case EX_RANGE: {
            const int s = c.MaxFirst({0, 1, 2});
            r.first = s;
            for (int i = s; i < n; ++i) {
                const double a = c.V(0, i), b = c.V(1, i), cc = c.V(2, i);
                // Both limits belong to the range. EX_BETWEEN takes them in either order, EX_RANGE
                // only as low then high: 5 with the limits 8 and 3 gives 1 and 0.
                const bool in = (b <= a && a <= cc) || (number == EX_BETWEEN && cc <= a && a <= b);
                o[i] = in ? 1 : 0;
            }
            break;
        }
        case EX_FILTER: {
            const int s = std::max(c.b(0), c.b(1));
            r.first = s;
            int i = s;
            while (i < n) {
                const double x = c.V(0, i);
                o[i] = x;
                if (!IsTrue(x)) {
                    ++i;
                    continue;
                }
                const double nv = c.V(1, i);
                if (nv >= 1) {
                    // After a true value the next nv bars are set to 0 without being looked at: a
                    // hit at bar 10 with 3 blanks bars 11 to 13, and the test resumes at 14. The
                    // limit of n - 1 - i keeps the writes inside the line. A count of 0 blanks all
                    // the rest.
                    const std::int64_t m = std::min<std::int64_t>(Whole64(std::floor(nv)), n - 1 - i);
                    for (std::int64_t k = 1; k <= m; ++k) o[i + k] = 0;
                    i = static_cast<int>(i + m + 1);
                } else if (nv == 0) {
                    std::fill(o + i + 1, o + n, 0.0);
                    break;
                } else {
                    ++i;
                }
            }
            break;
        }
        case EX_TOWERVALUE: {
            const int s = std::max(c.b(0) + 1, 0);
            if (s >= n || !rec.bars) {
                r.first = -1;
                break;
            }
            const int k = Whole(c.V(0, s));
            if (k < 1 || k > 4) {
                r.first = -1;
                break;
            }
            r.first = s;
            // The bar before s serves as the first block, its close as H and its open as L. The
            // order of the two holds the direction: H at or above L is a rising block, H below L a
            // falling one. That is why s lies one bar after the argument's start.
            float H = rec.bars[s - 1].close, L = rec.bars[s - 1].open;
            for (int i = s; i < n; ++i) {
                const float cl = rec.bars[i].close;
                float out[4];
                float nh, nl;
                // Each bar continues the block or turns it, and out[3] tells which: 1 rising, 2
                // falling, 3 a turn. With H = 12 and L = 10 a close of 9 gives 12, 9, 10, 3 and
                // leaves H = 9 and L = 12, so the next bar meets a falling block. The argument
                // picks which of the four becomes the result.
                if (H >= L) {
                    if (cl >= H) { out[0] = cl; out[1] = H; out[2] = cl; out[3] = 1; nh = cl; nl = H; }
                    else if (cl >= L) { out[0] = cl; out[1] = H; out[2] = cl; out[3] = 1; nh = H; nl = cl; }
                    else { out[0] = H; out[1] = cl; out[2] = L; out[3] = 3; nh = cl; nl = H; }
                } else {
                    if (cl <= H) { out[0] = H; out[1] = cl; out[2] = cl; out[3] = 2; nh = cl; nl = H; }
                    else if (cl <= L) { out[0] = cl; out[1] = H; out[2] = H; out[3] = 2; nh = H; nl = cl; }
                    else { out[0] = cl; out[1] = H; out[2] = L; out[3] = 3; nh = cl; nl = H; }
                }
                H = nh;
                L = nl;
                o[i] = out[k - 1];
            }
            break;
        }
        case EX_VALUEAVERAGE: {
            const int s = c.MaxFirst({0, 1, 2});
            r.first = s;
            double total = 0;
            for (int j = s; j < n; ++j) total += c.V(1, j);
            total *= c.V(2, s);
            std::vector<std::pair<double, double>> pv;
            pv.reserve(static_cast<std::size_t>(n - s));
            for (int j = s; j < n; ++j) pv.emplace_back(c.V(0, j), c.V(1, j));
            // Running through the bars from the cheapest up, the answer is the price at which the
            // summed second argument reaches the wanted share of its total. Prices 10, 11, 12 with
            // 100, 200, 100 and a share of 0.5 need 200, which is reached at 11. A share that is
            // not reached ends in Nothing.
            std::stable_sort(pv.begin(), pv.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            double run = 0;
            bool found = false;
            double price = 0;
            for (const auto& [p, v] : pv) {
                run += v;
                if (run >= total) {
                    price = p;
                    found = true;
                    break;
                }
            }
            if (!found) {
                c.Nothing();
                break;
            }
            std::fill(o + s, o + n, price);
            break;
        }
        case EX_DRAWICON:
        case EX_DRAWTEXT:
        case EX_POLYLINE: {
            // EX_POLYLINE has no third argument, so its start must not depend on one.
            const int s = number == EX_POLYLINE ? std::max(c.b(0), c.b(1)) : c.MaxFirst({0, 1, 2});
            r.first = s;
            for (int i = s; i < n; ++i) o[i] = c.V(1, i);
            CollectPoints(c, 0, 1, s);
            if (number == EX_DRAWICON) {
                r.kind = FORMULA_DRAW_ICON;
                r.text.Format(u"%d", Whole(c.V(2, s)));
            } else if (number == EX_DRAWTEXT) {
                r.kind = FORMULA_DRAW_TEXT;
                r.text = c.A(2).text;
            } else {
                r.kind = FORMULA_DRAW_POLYLINE;
            }
            break;
        }
        case EX_DRAWLINE: {
            const int s = c.MaxFirst({0, 1, 2, 3, 4});
            r.first = s;
            r.kind = FORMULA_DRAW_DRAWLINE;
            r.text.Format(u"%d", Whole(c.V(4, s)));
            bool waiting = false;
            for (int i = s; i < n; ++i) {
                o[i] = std::max(c.V(1, i), c.V(3, i));
                // Points come in pairs, a start and then an end. Once a start is set, further
                // starts are ignored until an end arrives, which can be the next bar at the
                // earliest: starts at bars 3 and 5 and an end at 8 give the points 3 and 8.
                if (!waiting) {
                    if (c.V(0, i) > 0) {
                        r.points.push_back({i, c.V(1, i)});
                        waiting = true;
                    }
                } else if (c.V(2, i) > 0) {
                    r.points.push_back({i, c.V(3, i)});
                    waiting = false;
                }
            }
            break;
        }
        case EX_STICKLINE: {
            const int s = B;
            r.first = s;
            r.kind = FORMULA_DRAW_STICKLINE;
            r.floatPerBar.assign(static_cast<std::size_t>(n), 0.0f);
            for (int i = s; i < n; ++i) {
                o[i] = c.V(2, i);
                r.floatPerBar[static_cast<std::size_t>(i)] = static_cast<float>(c.V(3, i));
            }
            // The points hold one end of each stick at the bars where the condition is met, while
            // the line holds the other end for all bars from s on.
            CollectPoints(c, 0, 1, s);
            const int e = Whole(c.V(4, s)) % 10;
            r.hollow = e != 0 ? 1 : 0;
            r.text.Format(u"%.2f %d", c.V(3, s), e);
            break;
        }
        case EX_PARTLINE: {
            // A last argument without a partner is ignored: four arguments make one pair.
            const int pairs = (present - 1) / 2;
            int s = INT_MIN;
            for (int k = 0; k < 1 + 2 * pairs; ++k) s = std::max(s, c.b(k));
            // Each segment reaches back to bar i - 1, which must be valid too.
            s += 1;
            r.first = s;
            r.kind = FORMULA_DRAW_PARTLINE;
            r.intPerBar.assign(static_cast<std::size_t>(n), 0);
            for (int i = s; i < n; ++i) {
                o[i] = c.V(0, i);
                for (int p = 0; p < pairs; ++p) {
                    // The first pair whose condition is true decides the bar, so the order of the
                    // pairs is their priority.
                    if (!IsTrue(c.V(1 + 2 * p, i))) continue;
                    r.points.push_back({i - 1, c.V(0, i - 1)});
                    r.points.push_back({i, c.V(0, i)});
                    r.intPerBar[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(static_cast<std::uint32_t>(Whole64(c.V(2 + 2 * p, i))));
                    break;
                }
            }
            break;
        }
        case EX_POLYLINEVALUE:
        case EX_POLYLINETIME: {
            const int N = Whole(c.V(2, B));
            if (N < 1) {
                c.Nothing();
                break;
            }
            std::vector<int> conds;
            double carried = 0;
            double counter = 0;
            int nth = -1;
            for (int i = B; i < n; ++i) {
                counter += 1;
                const bool cond = c.V(0, i) > 0;
                if (cond) conds.push_back(i);
                const bool counted = cond && static_cast<int>(conds.size()) >= N;
                if (counted && nth < 0) nth = i;
                if (number == EX_POLYLINEVALUE) {
                    if (counted) {
                        // The old value is written before the new one is taken up, so a bar's
                        // value shows from the next bar on. This is why the range starts at nth +
                        // 1.
                        o[i] = carried;
                        carried = c.V(1, i);
                    } else {
                        o[i] = carried;
                    }
                } else {
                    o[i] = counter;
                    // The counter restarts at the distance to the N-th latest true bar. With N = 2
                    // and true bars at 4 and 9 it becomes 5 at bar 9, and bar 10 shows 6.
                    if (counted) counter = i - conds[conds.size() - static_cast<std::size_t>(N)];
                }
            }
            if (nth < 0) {
                c.Nothing();
                break;
            }
            r.first = nth + 1;
            if (r.first >= n) r.first = n;
            break;
        }
        case EX_DEPLOYREF:
        case EX_DEPLOYSUM:
        case EX_DEPLOYWIN:
            Distribution(c, number);
            break;
        default:
            // Words without a computation.
            c.Nothing();
            break;
    }

    r.last = number == EX_ZIG ? n - 2 : n - 1;
    // Arguments that end early were filled with 0 above; cutting at the earliest end keeps results
    // made from those zeros out of the range.
    r.last = std::min(r.last, minLast);
    if (r.first < 0 || r.first > r.last) return 800;
    return 0;
}
