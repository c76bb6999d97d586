// MACD(12,26,9), KDJ(9,3,3), RSI(6,12,24) and BOLL(20,2) over 100,000 bars: compiled and
// computed by the formula engine from the built-in library, against plain loops computing the
// same values in the same run. The ratio engine / loops is printed per indicator at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/CFormularCompute.h"
#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"
#include "formula/IndicatorLoops.h"
#include "platform/AppDir.h"

namespace {

constexpr int kBars = 100000;

// The bars are built once, on the first call, from a fixed seed, so the engine and the loops work
// on identical data in every run.
const std::vector<KLineBar>& Bars() {
    static const std::vector<KLineBar> bars = [] {
        std::vector<KLineBar> b(kBars);
        unsigned s = 12345;
        double p = 1800;
        for (int i = 0; i < kBars; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed type
            // would overflow with undefined behaviour.
            s = s * 1103515245u + 12345u;
            // Sixteen bits scaled to a step between -2 and 2: 0 gives -2 and 65535 gives 2.
            const double step = (static_cast<double>((s >> 8) & 0xFFFF) / 65535.0 - 0.5) * 4.0;
            KLineBar& k = b[static_cast<std::size_t>(i)];
            k.time = 1000000000 + i * 60;
            // p still holds the previous close, so each bar opens where the last one ended, the
            // first at 1800.
            k.open = static_cast<float>(p);
            // The floor of 10 keeps prices positive: the low below subtracts at most 1.98.
            p = std::max(10.0, p + step);
            k.close = static_cast<float>(p);
            // Adds 0 to 1.98 above the larger of open and close, so the high is never below
            // either.
            k.high = std::max(k.open, k.close) + static_cast<float>((s >> 4) % 100) / 50.0f;
            k.low = std::min(k.open, k.close) - static_cast<float>((s >> 12) % 100) / 50.0f;
            k.volume = static_cast<float>(100 + (s >> 16) % 1000);
            k.amount = k.volume * k.close;
        }
        return b;
    }();
    return bars;
}

// The shipped library beside the program.
std::vector<std::unique_ptr<CFormularContent>>& Library() {
    static std::vector<std::unique_ptr<CFormularContent>> records = [] {
        std::vector<std::unique_ptr<CFormularContent>> out;
        // The relative path is appended directly, so the application directory has to end with a
        // separator.
        const std::string path = platform::Utf16ToUtf8(GetAppDir().view()) + "DATA/Formular/formular.dat";
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A failed read is only reported here; a formula that is then absent makes Engine skip its
        // benchmark with an error.
        if (!ReadFormularLibrary(bytes.data(), bytes.size(), out)) std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return out;
    }();
    return records;
}

// Returns a pointer still owned by the static library, or null when no record has that name. It
// stays valid because the list is not changed after loading.
CFormularContent* Formula(const char16_t* name) {
    for (auto& r : Library())
        if (r->name == name) return r.get();
    return nullptr;
}

// Looks up the formula and builds the bars before the loop; each pass then makes a new request and
// a new compute object, so compilation is timed along with computation.
void Engine(benchmark::State& state, const char16_t* name) {
    CFormularContent* f = Formula(name);
    if (!f) {
        state.SkipWithError("formula missing from the library");
        return;
    }
    const auto& bars = Bars();
    for (auto _ : state) {
        FormulaComputeRequest req;
        // An index, not a count: 99,999 for 100,000 bars.
        req.lastIndex = kBars - 1;
        req.bars = bars.data();
        req.formula = f;
        req.name = f->name;
        req.period = 35;
        CFormularCompute* c = nullptr;
        const int status = CreateFormularCompute(&c, &req);
        // Takes ownership of the object handed back through c, so each pass frees its own result.
        std::unique_ptr<CFormularCompute> owned(c);
        if (status != 0) state.SkipWithError("the formula did not compute");
        benchmark::DoNotOptimize(c->GetOutput(0).line);
    }
    // Items are bars, in the loop benchmarks as well, so the rates can be compared.
    state.SetItemsProcessed(state.iterations() * kBars);
}

// The part after BM_Engine_ must match the BM_Loop_ name and the list in RatioReporter::Finalize,
// or no ratio is printed.
void BM_Engine_MACD(benchmark::State& s) { Engine(s, u"MACD"); }
void BM_Engine_KDJ(benchmark::State& s) { Engine(s, u"KDJ"); }
void BM_Engine_RSI(benchmark::State& s) { Engine(s, u"RSI"); }
void BM_Engine_BOLL(benchmark::State& s) { Engine(s, u"BOLL"); }

void BM_Loop_MACD(benchmark::State& state) {
    for (auto _ : state) {
        auto r = indicator_loops::ComputeMacd(Bars());
        benchmark::DoNotOptimize(r.macd.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_Loop_KDJ(benchmark::State& state) {
    for (auto _ : state) {
        auto r = indicator_loops::ComputeKdj(Bars());
        benchmark::DoNotOptimize(r.j.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_Loop_RSI(benchmark::State& state) {
    for (auto _ : state) {
        // All three periods belong to one pass, to match the single engine formula that covers
        // them.
        for (int n : {6, 12, 24}) {
            auto r = indicator_loops::ComputeRsi(Bars(), n);
            benchmark::DoNotOptimize(r.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_Loop_BOLL(benchmark::State& state) {
    for (auto _ : state) {
        auto r = indicator_loops::ComputeBoll(Bars());
        benchmark::DoNotOptimize(r.ub.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

BENCHMARK(BM_Engine_MACD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop_MACD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_KDJ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop_KDJ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_RSI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop_RSI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_BOLL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop_BOLL)->Unit(benchmark::kMillisecond);

// Prints engine time / loop time per indicator after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores each successful run under its full name, a later run of the same name replacing the
    // earlier, then passes the runs on so that the usual table still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : {"MACD", "KDJ", "RSI", "BOLL"}) {
            // A ratio needs both halves of the pair; a filter or an error can leave one out. Both
            // are registered in milliseconds, so the units cancel: 6 against 2 prints 3.00.
            const auto e = m_times.find(std::string("BM_Engine_") + name);
            const auto l = m_times.find(std::string("BM_Loop_") + name);
            if (e != m_times.end() && l != m_times.end() && l->second > 0)
                std::printf("ratio %-5s engine/loops = %.2f\n", name, e->second / l->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
