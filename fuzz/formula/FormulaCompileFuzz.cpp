// Feeds arbitrary formula text (UTF-8) to the compiler in syntax-check mode with token records,
// then compiles and computes it over a small series with two parameters, and reads every line.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/CFormularCompute.h"
#include "formula/CFormularContent.h"

namespace {

// Takes one text through two paths. The first only parses it, with token records on, and reads the
// error position and record count. The second wraps it in a formula record, has
// CreateFormularCompute compile and compute it over the fixed bars, and fetches the output lines
// one by one. Results are added to this volatile so that reading them cannot be optimised away.
volatile double g_sink;

// Built on the first call and kept for the whole process, so the pointer placed in the request
// stays valid and equal inputs see equal bars.
const std::vector<KLineBar>& Bars() {
    static const std::vector<KLineBar> bars = [] {
        std::vector<KLineBar> b(48);
        double p = 10;
        for (std::size_t i = 0; i < b.size(); ++i) {
            KLineBar& k = b[i];
            k.time = 1704067200 + static_cast<std::int32_t>(i) * 3600;
            k.open = static_cast<float>(p);
            // Falls on multiples of 5, stays flat on other multiples of 7 and rises otherwise: bar
            // 0 goes from 10 to 8.5, bar 1 to 9.25. Bar 35 is a multiple of both and falls.
            p += (i % 5 == 0) ? -1.5 : (i % 7 == 0 ? 0.0 : 0.75);
            // Set after the step, so bar 20 closes at 0. Bar 21 is a flat one and both opens and
            // closes at 0, with a low of -0.5.
            if (i == 20) p = 0;  // a zero price: the division and turning-point guards
            k.close = static_cast<float>(p);
            k.high = std::max(k.open, k.close) + 0.5f;
            k.low = std::min(k.open, k.close) - 0.5f;
            k.volume = static_cast<float>(100 + i % 9);
            k.amount = k.volume * k.close;
            // The product is cut to 32 bits, which scatters the values: bar 2 gets 1013904226.
            k.field8 = static_cast<std::uint32_t>(i * 2654435761u);
            k.field9 = static_cast<std::uint32_t>(i * 40503u);
        }
        return b;
    }();
    return bars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Limits the time one input can take.
    if (size > 4096) return 0;
    CString text(std::string(reinterpret_cast<const char*>(data), size));
    text.MakeLower();
    {
        KLineBar bar{};
        bar.field8 = 0xFFFFFFFFu;
        CString copy = text;
        CFormularComputeParent check(0, 0, &bar, copy);
        check.SetTokenRecordSwitch(true);
        check.AddPara(u"n", 5);
        check.ParseFormular();
        g_sink = check.GetErrorPosition() + check.GetTokenRecordCount();
    }
    CFormularContent record;
    record.name = u"F";
    record.source = text;
    record.data.paramCount = 2;
    record.paramNames[0] = u"N";
    record.paramNames[1] = u"M";
    record.data.paramDefault[0] = 5;
    record.data.paramDefault[1] = 2;
    const auto& bars = Bars();
    FormulaComputeRequest req;
    req.lastIndex = static_cast<int>(bars.size()) - 1;
    req.bars = bars.data();
    req.formula = &record;
    req.name = record.name;
    req.period = 5;
    CFormularCompute* c = nullptr;
    const int status = CreateFormularCompute(&c, &req);
    // Takes ownership before the status is tested, so an object handed back with a failure is
    // freed too.
    std::unique_ptr<CFormularCompute> owned(c);
    if (status != 0 || !c) return 0;
    std::vector<double> buf(bars.size());
    // Has no upper bound of its own; the first nonzero result from GetOutputLine ends it.
    for (int k = 0;; ++k) {
        ARRAY_BE out;
        // The lines share one buffer, so each is summed before the next is fetched.
        out.line = buf.data();
        CString name;
        if (c->GetOutputLine(k, out, name) != 0) break;
        // Checks the range against the 48 slots before any is read; a negative first or a first
        // beyond last skips the line.
        if (out.first >= 0 && out.first <= out.last && out.last < static_cast<int>(buf.size()))
            for (int i = out.first; i <= out.last; ++i) g_sink = g_sink + buf[static_cast<std::size_t>(i)];
        for (const LooseValue& p : out.points) g_sink = g_sink + p.value + p.bar;
    }
    return 0;
}
