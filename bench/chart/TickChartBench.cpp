// The tick chart at 1920x1080 with 10,000 ticks on the page (the step zoomed out to 1/8 pixel),
// MACD and VOL panes under the price line:
//  - a full repaint of every layer, against drawing the same price line, indicator lines and
//    volume bars straight onto one image with the same device context calls, in the same run;
//  - a new tick appended to the store while the page follows the newest tick: the reload and the
//    repaint of what the chart invalidates (the page moves by one tick, so all of it).
// The ratios full / direct and new tick / full are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/ChartHelpers.h"
#include "chart/TickWnd.h"
#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "formula/FormulaHost.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"
#include "platform/Pen.h"
#include "platform/Rgn.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTicks = 10000;
constexpr std::uint32_t kKey = 0x080301;
constexpr std::uint32_t kStart = 1772409600;

std::int32_t PackId(const char* s) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && s[i]; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

class Host : public IFormulaHost {
public:
    CString GetUserName() override { return u"nobody-has-this-name"; }
    void ShowMessage(const CString&) override {}
};

unsigned g_seed = 12345;
float g_price = 1800;

void StoreTicks(std::int32_t id, int from, int n) {
    std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
    PushedTicks h{id, n, {}};
    std::memcpy(buf.data(), &h, sizeof h);
    for (int i = 0; i < n; ++i) {
        g_seed = g_seed * 1103515245u + 12345u;
        g_price = std::max(10.0f, g_price + (static_cast<float>((g_seed >> 8) & 0xFFFF) / 65535.0f - 0.5f));
        TickRecord t{kStart + static_cast<std::uint32_t>(from + i) * 3, g_price, static_cast<float>(1 + (g_seed >> 16) % 9), {},
                     static_cast<std::uint32_t>(from + i)};
        std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
    }
    CData::GetInstance()->GetDetailData().SaveTicks(id, reinterpret_cast<const PushedTicks*>(buf.data()));
}

void LoadDict(std::int32_t id) {
    DictItem d{};
    d.productId = id;
    d.marketKey = kKey;
    d.decimals = 2;
    d.pip = 1;
    d.companyType = 1;
    const std::u16string code = u"XAUUSD";
    std::memcpy(d.code, code.data(), code.size() * 2);
    std::vector<std::uint8_t> dict(4 + sizeof(DictItem));
    const std::uint32_t n = 1;
    std::memcpy(dict.data(), &n, 4);
    std::memcpy(dict.data() + 4, &d, sizeof d);
    CData::GetInstance()->GetDict().OnDict(reinterpret_cast<const DictPayload*>(dict.data()));
}

struct Fixture {
    std::int32_t id = PackId("101");
    int next = kTicks;
    CVirtualScreen screen;
    CTickWnd chart;
    CDC target;
    CBitmap targetBitmap;
    CDC direct;
    CBitmap directBitmap;

    Fixture() {
        LoadDict(id);
        StoreTicks(id, 0, kTicks);
        screen.CreateEx(0, u"BenchScreen", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        screen.SendMessage(WM_SIZE, 0, MAKELPARAM(kWidth, kHeight));
        for (int n : {0, 1, 2}) screen.AddLayer(n);
        screen.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        chart.SetActive(TRUE);
        chart.SetProduct(id, FALSE);
        for (int k = 0; k < 3; ++k) chart.ZoomOut();
        chart.SetPaneCount(3);
        chart.m_nActiveSub = 2;
        chart.SetIndicator(u"VOL");
        for (CDC* dc : {&target, &direct}) dc->CreateCompatibleDC(nullptr);
        targetBitmap.CreateCompatibleBitmap(&target, kWidth, kHeight);
        target.SelectObject(&targetBitmap);
        directBitmap.CreateCompatibleBitmap(&direct, kWidth, kHeight);
        direct.SelectObject(&directBitmap);
        PaintAll();
    }
    void Paint(const RECT& invalid) {
        CRgn clip;
        clip.CreateRectRgnIndirect(&invalid);
        target.SelectClipRgn(&clip);
        screen.PaintOn(&target);
        target.SelectClipRgn(nullptr);
    }
    void PaintAll() {
        const RECT all{0, 0, kWidth, kHeight};
        chart.Redraw();
        screen.InvalidateLayers(0, all);
        Paint(all);
    }
    // The same picture's expensive part drawn straight: background, the price polyline, the
    // indicator polylines and the volume bars over the same ticks and scales.
    void DrawDirect() {
        direct.FillSolidRect(0, 0, kWidth, kHeight, RGB(26, 26, 26));
        const int f = chart.First(), n = chart.Count();
        auto X = [&](int i) { return ToIntWithTolerance(chart.IndexToX(i)); };
        auto Y = [&](double v, int pane) { return ToIntWithTolerance(chart.PriceToY(static_cast<float>(v), pane)); };
        std::vector<POINT> pts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = POINT{X(f + i), Y(chart.Tick(f + i).price, 0)};
        CPen price(PS_SOLID, 1, RGB(255, 255, 255)), bars(PS_SOLID, 1, 0x00C0C0);
        direct.SelectObject(&price);
        direct.Polyline(pts.data(), n);
        direct.SelectObject(&bars);
        const int y0 = Y(0, 2);
        for (int i = f; i < f + n; ++i) {
            direct.MoveTo(X(i), Y(chart.Tick(i).volume, 2));
            direct.LineTo(X(i), y0);
        }
        for (int p = 1; p <= 2; ++p) {
            ZhiBiaoLineSet* set = chart.m_subSets[static_cast<std::size_t>(p - 1)].get();
            for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
                const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(k)];
                pts.clear();
                for (int i = std::max(0, l.line.first); i <= std::min(l.line.last, n - 1); ++i)
                    pts.push_back(POINT{X(f + i), Y(l.line.line[i], p)});
                CPen pen(PS_SOLID, 1, static_cast<COLORREF>(l.color));
                direct.SelectObject(&pen);
                if (pts.size() > 1) direct.Polyline(pts.data(), static_cast<int>(pts.size()));
                direct.SelectObject(&price);
            }
        }
    }
    // A new tick reaches the store and the view relays the notice to the chart.
    void NewTick() {
        StoreTicks(id, next++, 1);
        chart.UpdateData(id, 0);
    }
};

Fixture* g_fixture = nullptr;
double g_full = 0, g_direct = 0, g_tick = 0;

void BM_TickFullRepaint(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) f.PaintAll();
    state.counters["ticks"] = f.chart.Count();
}
BENCHMARK(BM_TickFullRepaint)->Unit(benchmark::kMillisecond);

void BM_TickDirectDrawBaseline(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) f.DrawDirect();
}
BENCHMARK(BM_TickDirectDrawBaseline)->Unit(benchmark::kMillisecond);

void BM_TickNewTickAppended(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        f.NewTick();
        f.Paint(f.screen.GetDirtyBox());
    }
    state.counters["ticks"] = f.chart.Count();
}
BENCHMARK(BM_TickNewTickAppended)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double ms = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("BM_TickFullRepaint") == 0) g_full = ms;
            if (r.benchmark_name().find("BM_TickDirectDrawBaseline") == 0) g_direct = ms;
            if (r.benchmark_name().find("BM_TickNewTickAppended") == 0) g_tick = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    platform::GuiSession gui(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    static Host host;
    SetFormulaHost(&host);
    CData::GetInstance()->GetKLineData().InitFormulars();
    {
        Fixture fixture;
        g_fixture = &fixture;
        Reporter reporter;
        ::benchmark::RunSpecifiedBenchmarks(&reporter);
        g_fixture = nullptr;
        fixture.screen.DestroyWindow();
    }
    if (g_full > 0 && g_direct > 0) std::printf("tick chart full repaint / direct draw: %.2f (goal <= 2)\n", g_full / g_direct);
    if (g_full > 0 && g_tick > 0) std::printf("new tick (reload + repaint) / full repaint: %.2f\n", g_tick / g_full);
    platform::PumpPending();
    ::benchmark::Shutdown();
    return 0;
}
