/*
 * Builds synthetic price bars and formula records, and runs a formula over the bars in one call.
 * Closes, given or drawn from a seeded generator, become bars, while source text and parameters
 * become a record. Eval joins both in a request spanning the whole series and returns the status
 * with the computer. Output lines are then read through that Result, so its computer must be
 * non-null first.
 */
#include "FormulaTestUtil.h"

#include <cmath>
#include <limits>

namespace formula_test {

std::vector<KLineBar> MakeBars(const std::vector<double>& closes, std::int32_t startTime, int step) {
    std::vector<KLineBar> bars(closes.size());
    for (std::size_t i = 0; i < closes.size(); ++i) {
        KLineBar& b = bars[i];
        b.time = startTime + static_cast<std::int32_t>(i) * step;
        b.close = static_cast<float>(closes[i]);
        b.open = static_cast<float>(i == 0 ? closes[i] : closes[i - 1]);
        b.high = std::max(b.open, b.close) + 1.0f;
        b.low = std::min(b.open, b.close) - 1.0f;
        // Repeats every seven bars: 100 to 160, then 100 again at i = 7.
        b.volume = static_cast<float>(100 + 10 * (i % 7));
        b.amount = b.volume * b.close;
    }
    return bars;
}

std::vector<KLineBar> WalkBars(int count, unsigned seed) {
    std::vector<double> closes;
    unsigned s = seed;
    double p = 100;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps, so a given seed yields the same series on each run.
        s = s * 1103515245u + 12345u;
        // Scales 16 bits of the state to -1..1: 0 gives -1, 0xFFFF gives +1.
        const double step = (static_cast<double>((s >> 8) & 0xFFFF) / 65535.0 - 0.5) * 2.0;
        // The floor keeps closes at 1 or above.
        p = std::max(1.0, p + step);
        closes.push_back(p);
    }
    auto bars = MakeBars(closes);
    // Continues the same sequence, widening each bar by 0 to 0.99 on either side, so high and low
    // still enclose open and close.
    for (int i = 0; i < count; ++i) {
        s = s * 1103515245u + 12345u;
        bars[static_cast<std::size_t>(i)].high += static_cast<float>((s >> 10) % 100) / 100.0f;
        s = s * 1103515245u + 12345u;
        bars[static_cast<std::size_t>(i)].low -= static_cast<float>((s >> 10) % 100) / 100.0f;
    }
    return bars;
}

std::unique_ptr<CFormularContent> MakeFormula(const std::u16string& source,
                                              const std::vector<std::pair<std::u16string, float>>& params) {
    auto f = std::make_unique<CFormularContent>();
    f->name = CString(u"T");  // not a literal assignment: GCC 12 warns falsely of overlap
    f->source = CString(source);
    f->data.paramCount = static_cast<std::uint8_t>(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        f->paramNames[i] = CString(params[i].first);
        f->data.paramDefault[i] = params[i].second;
    }
    return f;
}

Result Eval(const std::u16string& source, const std::vector<KLineBar>& bars, int period,
           const std::vector<std::pair<std::u16string, float>>& params) {
    const std::unique_ptr<CFormularContent> formula = MakeFormula(source, params);
    CFormularContent& rec = *formula;
    FormulaComputeRequest req;
    req.lastIndex = static_cast<int>(bars.size()) - 1;
    req.firstIndex = 0;
    req.bars = bars.data();
    req.formula = &rec;
    req.name = rec.name;
    req.period = period;
    CFormularCompute* c = nullptr;
    Result r;
    r.status = CreateFormularCompute(&c, &req);
    // Result takes ownership; if c is still null, computer stays empty.
    r.computer.reset(c);
    return r;
}

std::vector<double> Result::Line(int k) const {
    const ARRAY_BE& a = computer->GetOutput(k);
    const int n = computer->GetBarCount();
    std::vector<double> v(static_cast<std::size_t>(n), std::numeric_limits<double>::quiet_NaN());
    // Positions outside first..last stay NaN: with first = 2, v[0] and v[1] are NaN.
    if (a.line && a.first >= 0 && a.first <= a.last)
        for (int i = a.first; i <= a.last && i < n; ++i) v[static_cast<std::size_t>(i)] = a.line[i];
    return v;
}

int Result::First(int k) const { return computer->GetOutput(k).first; }
int Result::Last(int k) const { return computer->GetOutput(k).last; }

}  // namespace formula_test
