// The tick chart at 1920x1080 with 10,000 ticks on the page (the step zoomed out to 1/8 pixel),
// MACD and VOL panes under the price line:
//  - a full repaint of every layer, against drawing the same price line, indicator lines and
//    volume bars straight onto one image with the same device context calls, in the same run;
//  - a new tick appended to the store while the page follows the newest tick: the chart reads the
//    page again, appends the tick and the screen repaints what the chart invalidated (the strip
//    right of the old newest tick, the quote marks and the title rows);
//  - at one pixel a tick, where the ticks fill the page, a full repaint and a new tick that moves
//    the page on by one tick.
// The ratios full / direct and new tick / full are printed at the end.
#include <benchmark/benchmark.h>

#include "ChartBench.h"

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

using chartbench::kHeight;
using chartbench::kWidth;
using chartbench::PackId;

constexpr int kTicks = 10000;
constexpr std::uint32_t kKey = 0x080301;
constexpr std::uint32_t kStart = 1772409600;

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

struct Fixture {
    std::int32_t id = PackId("101");
    int next = kTicks;
    chartbench::Canvas canvas;
    CTickWnd chart;

    Fixture() {
        chartbench::LoadDict(id, kKey, u"XAUUSD");
        StoreTicks(id, 0, kTicks);
        canvas.Open(&chart, {0, 1, 2});
        chart.SetActive(TRUE);
        chart.SetProduct(id, FALSE);
        for (int k = 0; k < 3; ++k) chart.ZoomOut();
        chart.SetPaneCount(3);
        chart.m_nActiveSub = 2;
        chart.SetIndicator(u"VOL");
        PaintAll();
    }
    void PaintAll() {
        const RECT all{0, 0, kWidth, kHeight};
        chart.Redraw();
        canvas.screen.InvalidateLayers(0, all);
        canvas.Paint(all);
    }
    // The same picture's expensive part drawn straight: background, the price polyline, the
    // indicator polylines and the volume bars over the same ticks and scales.
    void DrawDirect() {
        CDC& dc = canvas.direct;
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(26, 26, 26));
        const int f = chart.First(), n = chart.Count();
        auto X = [&](int i) { return ToIntWithTolerance(chart.IndexToX(i)); };
        auto Y = [&](double v, int pane) { return ToIntWithTolerance(chart.PriceToY(static_cast<float>(v), pane)); };
        std::vector<POINT> pts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = POINT{X(f + i), Y(chart.Tick(f + i).price, 0)};
        CPen price(PS_SOLID, 1, RGB(255, 255, 255)), bars(PS_SOLID, 1, 0x00C0C0);
        dc.SelectObject(&price);
        dc.Polyline(pts.data(), n);
        dc.SelectObject(&bars);
        const int y0 = Y(0, 2);
        for (int i = f; i < f + n; ++i) {
            dc.MoveTo(X(i), Y(chart.Tick(i).volume, 2));
            dc.LineTo(X(i), y0);
        }
        for (int p = 1; p <= 2; ++p) {
            ZhiBiaoLineSet* set = chart.m_subSets[static_cast<std::size_t>(p - 1)].get();
            for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
                const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(k)];
                pts.clear();
                for (int i = std::max(0, l.line.first); i <= std::min(l.line.last, n - 1); ++i)
                    pts.push_back(POINT{X(f + i), Y(l.line.line[i], p)});
                CPen pen(PS_SOLID, 1, static_cast<COLORREF>(l.color));
                dc.SelectObject(&pen);
                if (pts.size() > 1) dc.Polyline(pts.data(), static_cast<int>(pts.size()));
                dc.SelectObject(&price);
            }
        }
    }
    // Back to the first 10,000 ticks: appended ticks would fill the page at last (at 1/8 pixel a
    // tick it holds some 14,000), and from then on every tick moves the page and repaints it all,
    // which is another case than the one measured. How many ticks a run appends depends on the
    // machine's speed.
    void Restart() {
        CData::GetInstance()->GetDetailData().ClearProduct(id);
        StoreTicks(id, 0, kTicks);
        next = kTicks;
        chart.SetProduct(id, TRUE);
        PaintAll();
    }
    // A new tick reaches the store and the view relays the notice to the chart.
    void NewTick() {
        StoreTicks(id, next++, 1);
        chart.UpdateData(id, 0);
    }
};

Fixture* g_fixture = nullptr;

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
    constexpr int kRoom = 2000;  // well inside the page
    f.Restart();
    for (auto _ : state) {
        if (f.next - kTicks >= kRoom) {
            state.PauseTiming();
            f.Restart();
            state.ResumeTiming();
        }
        f.NewTick();
        // Only what the chart invalidated is recomposed; the paint clip is the dirty area, as the
        // window's update region.
        f.canvas.PaintDirtyRegion();
    }
    state.counters["ticks"] = f.chart.Count();
}
BENCHMARK(BM_TickNewTickAppended)->Unit(benchmark::kMillisecond);

// The same at one pixel a tick, where the 10,000 ticks fill the page: each new tick moves the page
// on by one tick (the picture scrolls a step and the new strip is drawn).
void AtOnePixelATick(Fixture& f) {
    while (f.chart.m_fStepWidth < 1) f.chart.ZoomIn();
    f.PaintAll();
}

void BM_TickFullRepaintFullPage(benchmark::State& state) {
    Fixture& f = *g_fixture;
    AtOnePixelATick(f);
    for (auto _ : state) f.PaintAll();
    state.counters["ticks"] = f.chart.Count();
}
BENCHMARK(BM_TickFullRepaintFullPage)->Unit(benchmark::kMillisecond);

void BM_TickNewTickMovesPage(benchmark::State& state) {
    Fixture& f = *g_fixture;
    AtOnePixelATick(f);
    for (auto _ : state) {
        f.NewTick();
        f.canvas.PaintDirtyRegion();
    }
    state.counters["ticks"] = f.chart.Count();
}
BENCHMARK(BM_TickNewTickMovesPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return chartbench::RunChartBench(argc, argv, g_fixture, chartbench::LoadFormulaLibrary,
                                     [](const chartbench::TimesReporter& r) {
                                         const double full = r.Time("BM_TickFullRepaint"),
                                                      direct = r.Time("BM_TickDirectDrawBaseline"),
                                                      tick = r.Time("BM_TickNewTickAppended");
                                         if (full > 0 && direct > 0)
                                             std::printf("tick chart full repaint / direct draw: %.2f (goal <= 2)\n", full / direct);
                                         if (full > 0 && tick > 0)
                                             std::printf("new tick / full repaint: %.2f (goal <= 0.25)\n", tick / full);
                                         const double fullCpu = r.MedianCpu("BM_TickFullRepaint"),
                                                      tickCpu = r.MedianCpu("BM_TickNewTickAppended");
                                         if (fullCpu > 0 && tickCpu > 0)
                                             std::printf("processor time: full %.2f ms, new tick / full %.2f\n", fullCpu, tickCpu / fullCpu);
                                         const double pageCpu = r.MedianCpu("BM_TickFullRepaintFullPage"),
                                                      moveCpu = r.MedianCpu("BM_TickNewTickMovesPage");
                                         if (pageCpu > 0 && moveCpu > 0)
                                             std::printf("full page at a pixel a tick, processor time: full %.2f ms, new tick moving the page / full %.2f\n",
                                                         pageCpu, moveCpu / pageCpu);
                                     });
}
