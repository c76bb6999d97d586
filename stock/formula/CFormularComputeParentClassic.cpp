// The classic words 8030-8046: moving averages, window statistics, extremes, reference, cross
// and the parabolic stop.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CFormularComputeParent.h"
#include "FormulaKeywords.h"
#include "FormulaMath.h"

using namespace formula;

namespace {

bool HasRange(const ARRAY_BE& a) { return a.first >= 0 && a.first <= a.last; }

// First-value rule: the whole part at the argument's first valid bar.
int FirstWhole(const ARRAY_BE& n) { return Whole(n.line[n.first]); }

// Largest-value rule.
int LargestWhole(const ARRAY_BE& n) {
    if (n.first < 0) return -1;
    int m = INT_MIN;
    for (int i = n.first; i <= n.last; ++i) m = std::max(m, Whole(n.line[i]));
    if (m != Whole(n.line[n.first])) m = std::max(m, 1);
    return m;
}

int ClampFirst(std::int64_t v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

// True when the per-bar window is nv at every bar of b..e.
bool ConstantWindow(const double* w, int b, int e, int nv) {
    for (int i = b; i <= e; ++i)
        if (std::max(1, Whole(w[i])) != nv) return false;
    return true;
}

// Window extremes with one window length throughout: a monotonic queue of candidate bars, one
// pass. dominated(kept, v) tells when a newer value v makes an older candidate useless.
template <class Dominated>
void SlidingExtreme(const double* x, int bx, int b, int e, int nv, double* o, Dominated dominated) {
    std::vector<int> queue(static_cast<std::size_t>(e - bx + 1));
    std::size_t head = 0, tail = 0;
    for (int i = bx; i <= e; ++i) {
        while (tail > head && dominated(x[queue[tail - 1]], x[i])) --tail;
        queue[tail++] = i;
        if (queue[head] <= i - nv) ++head;
        if (i >= b) o[i] = x[queue[head]];
    }
}

// o[b..e] = the sum of the nv values up to each bar, added in the same order as one bar at a
// time (from 0, oldest first) so the sums are the same to the bit, but many bars side by side.
void WindowSums(const double* x, int b, int e, int nv, double* o) {
    const std::size_t n = static_cast<std::size_t>(e - b + 1);
    double* __restrict out = o + b;
    std::fill(out, out + n, 0.0);
    for (int k = 0; k < nv; ++k) {
        const double* __restrict in = x + (b - nv + 1 + k);
        for (std::size_t i = 0; i < n; ++i) out[i] += in[i];
    }
}

// Per-bar window, never reaching before the data's first bar.
inline int Window(double nv, int i, int bx) { return std::min(std::max(1, Whole(nv)), i - bx + 1); }

}  // namespace

int CFormularComputeParent::RunClassic(int id) {
    const int argc = (id == FN_SMA || id == FN_SAR || id == FN_SARTURN) ? 3 : 2;
    ARRAY_BE A[3];
    for (int k = 0; k < argc; ++k) TakeOperand(A[k]);
    ARRAY_BE res;
    res.line = AcquireBuffer();
    int status = 0;
    switch (id) {
        case FN_SMA: status = ClassicSma(A[0], A[1], A[2], res); break;
        case FN_SAR:
        case FN_SARTURN: status = ClassicSar(id, A[0], A[1], A[2], res); break;
        case FN_CROSS: status = ClassicCross(A[0], A[1], res); break;
        case FN_MA:
        case FN_SUM:
        case FN_HHV:
        case FN_LLV:
        case FN_REF:
        case FN_EMA:
        case FN_COUNT: status = ClassicWindow(id, A[0], A[1], res); break;
        default: status = ClassicStats(id, A[0], A[1], res); break;
    }
    for (auto& a : A) ReleaseScratch(a);
    if (status != 0 && status != 999) {
        ReleaseScratch(res);
        return status;  // the word's own code: nothing is pushed
    }
    PushWork(std::move(res));
    return status;
}

int CFormularComputeParent::ClassicWindow(int id, ARRAY_BE& X, ARRAY_BE& N, ARRAY_BE& res) {
    const int n = m_barCount;
    res.first = 0;
    res.last = -1;
    if (!HasRange(X) || !HasRange(N)) return id == FN_SUM ? 0 : 999;
    const bool largest = id == FN_MA || id == FN_SUM || id == FN_HHV || id == FN_LLV || id == FN_REF;
    // A window chosen by its largest value over all bars extends only while it is one value at
    // every bar (a new bar with a longer one would change the older results): a kept run checks
    // it over all bars, an extending run over the new ones, and then takes that value.
    if (m_keepBuffers && largest)
        for (int i = std::max(N.first, m_from); i <= N.last; ++i)
            if (Whole(N.line[i]) != Whole(N.line[N.first])) {
                (m_from > 0 ? m_extendFailed : m_windowsVary) = true;
                break;
            }
    const int nv = !largest ? FirstWhole(N) : m_from > 0 ? Whole(N.line[N.first]) : LargestWhole(N);
    int minN = 1;
    if (id == FN_SUM || id == FN_HHV || id == FN_LLV || id == FN_COUNT) minN = 0;
    if (nv < minN) return id - 8000;
    const int bx = X.first;
    std::int64_t f = bx;
    if (id == FN_REF)
        f = static_cast<std::int64_t>(bx) + nv;
    else if (id == FN_MA || id == FN_EMA || ((id == FN_SUM || id == FN_COUNT) && nv > 0))
        f = static_cast<std::int64_t>(bx) + nv - 1;
    int l = X.last;
    // Words that read the window at every bar only run where the window itself is valid.
    const bool perBar = id == FN_MA || id == FN_REF || id == FN_EMA || ((id == FN_SUM || id == FN_HHV || id == FN_LLV) && nv > 0);
    if (perBar) {
        f = std::max<std::int64_t>(f, N.first);
        l = std::min(l, N.last);
    }
    res.first = ClampFirst(f);
    res.last = l;
    if (res.last < res.first || res.first < 0 || res.last > n - 1) {
        if (id == FN_SUM) return 0;
        return 999;
    }
    const double* x = X.line;
    const double* w = N.line;
    double* o = res.line;
    const int b = res.first, e = res.last;
    // An extending run computes from s on, carrying running values from the bar before; its
    // windows are one value at every bar, so those of the new bars tell.
    const int s = StartAt(b);
    switch (id) {
        case FN_MA:
            if (ConstantWindow(w, s, e, nv) && b - nv + 1 >= bx) {
                WindowSums(x, s, e, nv, o);
                for (int i = s; i <= e; ++i) o[i] /= nv;
                break;
            }
            for (int i = s; i <= e; ++i) {
                const int win = Window(w[i], i, bx);
                double s = 0;
                for (int j = i - win + 1; j <= i; ++j) s += x[j];
                o[i] = s / win;
            }
            break;
        case FN_SUM:
            if (nv == 0) {
                double sum = 0;
                if (s > b) {
                    sum = o[s - 1];
                } else {
                    for (int i = bx; i < b; ++i) sum += x[i];
                }
                for (int i = s; i <= e; ++i) {
                    sum += x[i];
                    o[i] = sum;
                }
            } else if (ConstantWindow(w, s, e, nv) && b - nv + 1 >= bx) {
                WindowSums(x, s, e, nv, o);
            } else {
                for (int i = s; i <= e; ++i) {
                    const int win = Window(w[i], i, bx);
                    double s = 0;
                    for (int j = i - win + 1; j <= i; ++j) s += x[j];
                    o[i] = s;
                }
            }
            break;
        case FN_HHV:
        case FN_LLV: {
            const bool hi = id == FN_HHV;
            if (nv == 0) {
                double m = s > b ? o[s - 1] : x[bx];
                for (int i = s > b ? s : bx; i <= e; ++i) {
                    m = hi ? std::max(m, x[i]) : std::min(m, x[i]);
                    if (i >= b) o[i] = m;
                }
            } else if (ConstantWindow(w, s, e, nv)) {
                // The extremes of a window depend on its bars alone: an extending run starts
                // the queue at the first window it computes.
                const int from = s > b ? std::max(bx, s - nv + 1) : bx;
                if (hi)
                    SlidingExtreme(x, from, s, e, nv, o, [](double kept, double v) { return kept <= v; });
                else
                    SlidingExtreme(x, from, s, e, nv, o, [](double kept, double v) { return kept >= v; });
            } else {
                for (int i = s; i <= e; ++i) {
                    const int win = Window(w[i], i, bx);
                    double m = x[i - win + 1];
                    for (int j = i - win + 2; j <= i; ++j) m = hi ? std::max(m, x[j]) : std::min(m, x[j]);
                    o[i] = m;
                }
            }
            break;
        }
        case FN_REF:
            for (int i = s; i <= e; ++i) {
                const int win = std::max(1, Whole(w[i]));
                o[i] = x[std::max(bx, i - win)];
            }
            break;
        case FN_EMA: {
            double r = s > b ? o[s - 1] : x[b];
            if (s == b) o[b] = r;
            for (int i = std::max(s, b + 1); i <= e; ++i) {
                const int L = std::max(1, Whole(w[i] + 1));
                r = r + 2 * (x[i] - r) / L;
                o[i] = r;
            }
            break;
        }
        case FN_COUNT:
            if (nv == 0) {
                // The whole range: the bar's position plus one, whatever X holds.
                for (int i = s; i <= e; ++i) o[i] = i + 1;
            } else {
                for (int i = s; i <= e; ++i) {
                    int c = 0;
                    for (int j = i - nv + 1; j <= i; ++j) c += IsTrue(x[j]) ? 1 : 0;
                    o[i] = c;
                }
            }
            break;
        default: break;
    }
    return 0;
}

int CFormularComputeParent::ClassicStats(int id, ARRAY_BE& X, ARRAY_BE& N, ARRAY_BE& res) {
    res.first = 0;
    res.last = -1;
    if (!HasRange(X) || !HasRange(N)) return 999;
    const int nv = FirstWhole(N);
    const int minN = (id == FN_STD || id == FN_VAR) ? 2 : 1;
    if (nv < minN) return id - 8000;
    const std::int64_t f = static_cast<std::int64_t>(X.first) + nv - 1;
    res.first = ClampFirst(f);
    res.last = X.last;
    if (res.last < res.first || res.first < 0 || res.last > m_barCount - 1) return 999;
    const double* x = X.line;
    double* o = res.line;
    const double dn = nv;
    for (int i = res.first; i <= res.last; ++i) {
        const int j0 = i - nv + 1;
        double s1 = 0, s2 = 0;
        for (int j = j0; j <= i; ++j) {
            s1 += x[j];
            s2 += x[j] * x[j];
        }
        double v = 0;
        switch (id) {
            case FN_AVEDEV:
            case FN_DEVSQ: {
                const double mean = s1 / dn;
                double acc = 0;
                for (int j = j0; j <= i; ++j) acc += id == FN_AVEDEV ? std::fabs(x[j] - mean) : (x[j] - mean) * (x[j] - mean);
                v = id == FN_AVEDEV ? acc / dn : acc;
                break;
            }
            case FN_STD: v = std::sqrt(std::fabs(dn * s2 - s1 * s1) / dn / (dn - 1)); break;
            // Rounding can make the population sum slightly negative: it counts as 0.
            case FN_STDP: v = std::sqrt(std::max(0.0, dn * s2 - s1 * s1) / dn / dn); break;
            case FN_VAR: v = (dn * s2 - s1 * s1) / dn / (dn - 1); break;
            case FN_VARP: v = (dn * s2 - s1 * s1) / dn / dn; break;
            default: break;
        }
        o[i] = v;
    }
    return 0;
}

int CFormularComputeParent::ClassicSma(ARRAY_BE& X, ARRAY_BE& N, ARRAY_BE& M, ARRAY_BE& res) {
    res.first = 0;
    res.last = -1;
    if (!HasRange(X) || !HasRange(N) || !HasRange(M)) return 999;
    const int nv = FirstWhole(N);
    const int mv = FirstWhole(M);
    if (nv < 1 || mv < 1 || mv >= nv) return FN_SMA - 8000;
    res.first = ClampFirst(static_cast<std::int64_t>(X.first) + nv - 1);
    res.last = X.last;
    if (res.last < res.first || res.first < 0 || res.last > m_barCount - 1) return 999;
    const double* x = X.line;
    double* o = res.line;
    const int b = res.first, s = StartAt(b);
    double r = 0;
    if (s > b) {
        r = o[s - 1];  // an extending run carries on from the bar before
    } else {
        for (int j = b - nv + 1; j <= b; ++j) r += x[j];
        r /= nv;
        o[b] = r;
    }
    const double keep = nv - mv, dn = nv, dm = mv;
    for (int i = std::max(s, b + 1); i <= res.last; ++i) {
        r = (r * keep + x[i] * dm) / dn;
        o[i] = r;
    }
    return 0;
}

int CFormularComputeParent::ClassicCross(ARRAY_BE& A, ARRAY_BE& B, ARRAY_BE& res) {
    res.first = std::max(A.first, B.first) + 1;
    res.last = std::min(A.last, B.last);
    if (res.last < res.first || res.first < 0 || res.last > m_barCount - 1) return 999;
    const double* a = A.line;
    const double* b = B.line;
    for (int i = StartAt(res.first); i <= res.last; ++i) res.line[i] = (b[i - 1] > a[i - 1] && a[i] > b[i]) ? 1 : 0;
    return 0;
}

int CFormularComputeParent::ClassicSar(int id, ARRAY_BE& N, ARRAY_BE& S, ARRAY_BE& M, ARRAY_BE& res) {
    res.first = 0;
    res.last = -1;
    if (!HasRange(N) || !HasRange(S) || !HasRange(M)) return 999;
    const int code = id - 8000;
    const int nv = FirstWhole(N);
    const double step = S.line[S.first] / 100.0;
    const double limit = M.line[M.first] / 100.0;
    if (nv < 1) return code;
    if (id == FN_SAR) {
        if (!(step >= 0.001 && step <= 0.05 && limit >= 0.01 && limit <= 0.8)) return code;
    } else if (!(step >= 0.01 && step <= 0.05 && limit >= 0.1 && limit <= 0.8)) {
        return code;
    }
    res.first = ClampFirst(static_cast<std::int64_t>(N.first) + nv - 1);
    res.last = N.last;
    if (res.last < res.first || res.first < 0 || res.last > m_barCount - 1 || !m_bars) return 999;
    const KLineBar* k = m_bars;
    const int f = res.first;
    auto lowest = [&](int i) {
        double v = k[i - nv + 1].low;
        for (int j = i - nv + 2; j <= i; ++j) v = std::min<double>(v, k[j].low);
        return v;
    };
    auto highest = [&](int i) {
        double v = k[i - nv + 1].high;
        for (int j = i - nv + 2; j <= i; ++j) v = std::max<double>(v, k[j].high);
        return v;
    };
    int state = k[f].close > k[f - nv + 1].close ? 2 : 3;
    double acc = 0, r = 0, extreme = 0;
    const bool turn = id == FN_SARTURN;
    for (int i = f; i <= res.last; ++i) {
        const double prev = r;
        switch (state) {
            case 2:
                r = lowest(i);
                acc = 0;
                extreme = highest(i);
                state = 0;
                break;
            case 3:
                r = highest(i);
                acc = 0;
                extreme = lowest(i);
                state = 1;
                break;
            case 0:
                if (!turn || k[i].high > extreme) acc += step;
                if (turn) extreme = std::max<double>(extreme, k[i].high);
                acc = std::min(acc, limit);
                r = k[i].high > k[i - 1].high ? prev + acc * (k[i - 1].high - prev) : prev;
                if (prev >= k[i].close) state = 3;
                break;
            default:
                if (!turn || k[i].low < extreme) acc += step;
                if (turn) extreme = std::min<double>(extreme, k[i].low);
                acc = std::min(acc, limit);
                r = k[i].low < k[i - 1].low ? prev + acc * (k[i - 1].low - prev) : prev;
                if (k[i].close >= prev) state = 2;
                break;
        }
        res.line[i] = r;
    }
    return 0;
}
