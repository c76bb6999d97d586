// The K-line chart at 1920x1080 with the narrowest bars (as many day bars as fit, 1,859), MA on the
// bars and four indicator panes (MACD, KDJ, RSI, VOL):
//  - a full repaint of every layer, against drawing the same candles and polylines straight onto
//    one image with the same device context calls, in the same run;
//  - a live quote changing the newest bar: the repaint of what the chart invalidates, alone and
//    with the data update and indicator recomputation that come before it.
// The ratios full / direct and live / full are printed at the end.
#include <benchmark/benchmark.h>

#include "ChartBench.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/KLineWnd.h"
#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "data/DataServices.h"
#include "formula/FormulaHost.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"
#include "platform/Pen.h"
#include "platform/Rgn.h"
#include "platform/Utf.h"

namespace {

using chartbench::kHeight;
using chartbench::kWidth;
using chartbench::PackId;

constexpr int kBars = 3000;
constexpr std::uint32_t kKey = 0x080301;
constexpr std::uint32_t kDay0 = 946684800;

void LoadData(std::int32_t id) {
    chartbench::LoadDict(id, kKey, u"XAUUSD");
    std::vector<std::uint8_t> buf(sizeof(PushedKLine) + kBars * sizeof(KLineWireBar));
    PushedKLine h{id, 5, 0, kBars};
    std::memcpy(buf.data(), &h, sizeof h);
    unsigned s = 12345;
    double p = 1800;
    for (int i = 0; i < kBars; ++i) {
        s = s * 1103515245u + 12345u;
        const double open = p;
        p = std::max(10.0, p + (static_cast<double>((s >> 8) & 0xFFFF) / 65535.0 - 0.5) * 20.0);
        KLineWireBar b{kDay0 + static_cast<std::uint32_t>(i) * 86400u, static_cast<float>(open),
                       static_cast<float>(std::max(open, p) + 3), static_cast<float>(std::min(open, p) - 3),
                       static_cast<float>(p), static_cast<float>(100 + (s >> 16) % 1000), 1000};
        std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof b, &b, sizeof b);
    }
    CData::GetInstance()->GetKLineData().SaveKLine(id, 5, reinterpret_cast<const PushedKLine*>(buf.data()));
}

struct Fixture {
    std::int32_t id = PackId("101");
    chartbench::Canvas canvas;
    CKLineWnd chart;

    Fixture() {
        LoadData(id);
        canvas.Open(&chart, {0, 1, 2});
        chart.m_nRightSpace = 0;
        chart.SetActive(TRUE);
        chart.SetProduct(id, FALSE);
        for (int k = 0; k < 3; ++k) chart.ZoomOut();
        chart.SetPaneCount(5);
        const char16_t* subs[4] = {u"MACD", u"KDJ", u"RSI", u"VOL"};
        for (int p = 1; p <= 4; ++p) {
            chart.m_nActivePane = p;
            chart.SetIndicator(subs[p - 1]);
        }
        chart.SetIndicator(u"MA");
        PaintAll();
    }
    void PaintAll() {
        const RECT all{0, 0, kWidth, kHeight};
        chart.Redraw();
        canvas.screen.InvalidateLayers(0, all);
        canvas.Paint(all);
    }
    // The same picture's expensive part drawn straight: background, candles with wicks, the volume
    // bars and MACD's colour sticks as rectangles, and one polyline per indicator line over the
    // same bars and scales.
    void DrawDirect() {
        CDC& dc = canvas.direct;
        constexpr COLORREF kRise = RGB(67, 180, 49), kFall = RGB(215, 50, 50);
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(26, 26, 26));
        CPen rise(PS_SOLID, 1, kRise), fall(PS_SOLID, 1, kFall);
        const int f = chart.FirstVisible(), n = chart.VisibleCount(), w = chart.m_nBarWidth;
        auto Y = [&](double v, int pane) { return static_cast<int>(chart.AxisToY(static_cast<float>(v), pane)); };
        for (int i = f; i < f + n; ++i) {
            const KLineBar& b = chart.Bar(i);
            const int x = chart.IndexToX(i), xc = x + w / 2;
            dc.SelectObject(b.close >= b.open ? &rise : &fall);
            dc.FillSolidRect(x, Y(std::max(b.open, b.close), 0), w, std::max(1, Y(std::min(b.open, b.close), 0) - Y(std::max(b.open, b.close), 0)),
                                 b.close >= b.open ? kRise : kFall);
            dc.MoveTo(xc, Y(b.high, 0));
            dc.LineTo(xc, Y(b.low, 0));
        }
        std::vector<POINT> pts;
        auto lines = [&](ZhiBiaoLineSet* set, int pane) {
            for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
                const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(k)];
                const int from = std::max(f, l.line.first), to = std::min(l.line.last, f + n - 1);
                if (l.drawStyle == 1) {  // volume bars: rising ones framed, falling ones filled
                    const int y0 = Y(0, pane);
                    for (int i = from; i <= to; ++i) {
                        const KLineBar& b = chart.Bar(i);
                        const int x = chart.IndexToX(i), y = Y(l.line.line[i], pane);
                        if (b.close < b.open) {
                            dc.FillSolidRect(x, y, w, y0 - y + 1, kFall);
                            continue;
                        }
                        dc.SelectObject(&rise);
                        const POINT frame[5] = {{x, y}, {x + w - 1, y}, {x + w - 1, y0}, {x, y0}, {x, y}};
                        dc.Polyline(frame, 5);
                    }
                    continue;
                }
                if (l.drawStyle == 6) {  // colour sticks from zero
                    const int y0 = Y(0, pane);
                    for (int i = from; i <= to; ++i) {
                        const int y = Y(l.line.line[i], pane);
                        dc.FillSolidRect(chart.IndexToX(i), std::min(y, y0), w, std::abs(y - y0) + 1, l.line.line[i] > 0 ? kRise : kFall);
                    }
                    continue;
                }
                pts.clear();
                for (int i = from; i <= to; ++i) pts.push_back(POINT{chart.IndexToX(i) + w / 2, Y(l.line.line[i], pane)});
                CPen pen(PS_SOLID, 1, static_cast<COLORREF>(l.color));
                dc.SelectObject(&pen);
                if (pts.size() > 1) dc.Polyline(pts.data(), static_cast<int>(pts.size()));
                dc.SelectObject(&rise);
            }
        };
        for (auto& s : chart.m_listOverlaySet) lines(s.get(), 0);
        for (int p = 1; p <= 4; ++p) lines(chart.m_vecSubSet[static_cast<std::size_t>(p - 1)].get(), p);
    }
    // A live quote moves the newest bar's close; the chart reloads and invalidates what changed.
    void LiveQuote(int tick) {
        const int last = chart.FirstVisible() + chart.VisibleCount() - 1;
        const KLineBar b = chart.Bar(last);
        std::vector<std::uint8_t> buf(sizeof(PushedKLine) + sizeof(KLineWireBar));
        PushedKLine h{id, 5, 0, 1};
        const float close = (b.high + b.low) / 2 + static_cast<float>(tick % 5) * 0.1f;
        KLineWireBar w{static_cast<std::uint32_t>(b.time), b.open, b.high, b.low, close, b.volume, b.amount};
        std::memcpy(buf.data(), &h, sizeof h);
        std::memcpy(buf.data() + sizeof h, &w, sizeof w);
        CData::GetInstance()->GetKLineData().SaveKLine(id, 5, reinterpret_cast<const PushedKLine*>(buf.data()));
        chart.UpdateData(id, FALSE);
    }
};

Fixture* g_fixture = nullptr;

void BM_FullRepaint(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) f.PaintAll();
    state.counters["bars"] = f.chart.VisibleCount();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_DirectDrawBaseline(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) f.DrawDirect();
}
BENCHMARK(BM_DirectDrawBaseline)->Unit(benchmark::kMillisecond);

void BM_LiveQuoteOnLastBar(benchmark::State& state) {
    Fixture& f = *g_fixture;
    int tick = 0;
    for (auto _ : state) {
        f.LiveQuote(++tick);
        // Only what the chart invalidated is recomposed; the paint clip is the dirty area, as the
        // window's update region.
        f.canvas.PaintDirtyRegion();
    }
}
BENCHMARK(BM_LiveQuoteOnLastBar)->Unit(benchmark::kMillisecond);

// The repaint a live quote causes, without the data update and indicator recomputation before it.
void BM_LiveQuoteRepaint(benchmark::State& state) {
    Fixture& f = *g_fixture;
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.LiveQuote(++tick);
        state.ResumeTiming();
        f.canvas.PaintDirtyRegion();
    }
}
BENCHMARK(BM_LiveQuoteRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The full repaint and its direct draw are measured in turns (see InterleavedArgs).
    std::vector<char*> args = chartbench::InterleavedArgs(argc, argv);
    return chartbench::RunChartBench(static_cast<int>(args.size()) - 1, args.data(), g_fixture, chartbench::LoadFormulaLibrary,
                                     [](const chartbench::TimesReporter& r) {
                                         const double full = r.Median("BM_FullRepaint"), direct = r.Median("BM_DirectDrawBaseline"),
                                                      live = r.Median("BM_LiveQuoteOnLastBar"),
                                                      repaint = r.Median("BM_LiveQuoteRepaint");
                                         if (full > 0 && direct > 0)
                                             std::printf("full repaint / direct draw: %.2f (goal <= 1.8); full repaint %.2f ms (goal < 8)\n",
                                                         full / direct, full);
                                         if (full > 0 && repaint > 0)
                                             std::printf("live quote repaint / full repaint: %.3f (goal <= 0.2)\n", repaint / full);
                                         if (full > 0 && live > 0)
                                             std::printf("live quote with its indicator recomputation / full repaint: %.3f\n", live / full);
                                         const double fullCpu = r.MedianCpu("BM_FullRepaint"), directCpu = r.MedianCpu("BM_DirectDrawBaseline"),
                                                      repaintCpu = r.MedianCpu("BM_LiveQuoteRepaint");
                                         if (fullCpu > 0 && directCpu > 0 && repaintCpu > 0)
                                             std::printf("processor time: full %.2f ms, full / direct %.2f, live quote repaint / full %.3f\n",
                                                         fullCpu, fullCpu / directCpu, repaintCpu / fullCpu);
                                     });
}
