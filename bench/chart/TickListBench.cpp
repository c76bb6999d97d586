// The full-page tick list at 1920x1080 over a day of 100,000 ticks (a stock-like product, so
// every cell has its time, price with arrow, and volume):
//  - a full repaint of the page, against drawing the same cells straight onto one image with the
//    same device context calls, in the same run;
//  - a new tick appended: the store takes it, the list reads its page again, moves the cells'
//    picture down a row and the screen repaints what the list invalidated (the first cell of
//    each block).
// The ratios full / direct and new tick / full are printed at the end.
#include <benchmark/benchmark.h>

#include "ChartBench.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "chart/ChartHelpers.h"
#include "chart/FullFenBiWnd.h"
#include "controls/ImageHelpers.h"
#include "controls/SkinImages.h"
#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"
#include "platform/Rgn.h"

namespace {

using chartbench::kHeight;
using chartbench::kWidth;
using chartbench::PackId;

constexpr int kTicks = 100000;
constexpr std::uint32_t kKey = 0x010301;
constexpr std::uint32_t kT0 = 1704103200;

TickRecord MakeTick(int i) {
    unsigned s = static_cast<unsigned>(i) * 2654435761u;
    const float price = 1800.0f + static_cast<float>(s % 4000) / 100.0f;
    return TickRecord{kT0 + static_cast<std::uint32_t>(i / 4), price, static_cast<float>(1 + (s >> 12) % 90000),
                      {static_cast<std::uint8_t>(i % 2 ? 'B' : 'S'), 0, 0, 0}, static_cast<std::uint32_t>(i)};
}

void SaveTicks(std::int32_t id, int first, int count) {
    std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(count) * sizeof(TickRecord));
    PushedTicks h{id, count, {}};
    std::memcpy(buf.data(), &h, sizeof h);
    for (int i = 0; i < count; ++i) {
        const TickRecord t = MakeTick(first + i);
        std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
    }
    CData::GetInstance()->GetDetailData().SaveTicks(id, reinterpret_cast<const PushedTicks*>(buf.data()));
}

void LoadData(std::int32_t id) {
    chartbench::LoadDict(id, kKey, u"600000");
    SaveTicks(id, 0, kTicks);
    PushedQuote q{};
    q.price = q.open = q.high = q.low = q.sell = 1810;
    q.buy = 1810.5f;
    q.prevClose = 1800;
    q.time = kT0 + kTicks / 4;
    q.marketKey[0] = kKey & 0xFF;
    q.marketKey[1] = (kKey >> 8) & 0xFF;
    q.marketKey[2] = (kKey >> 16) & 0xFF;
    q.productId = id;
    CData::GetInstance()->GetMarketData().SaveOneMarket(id, q, QUOTE_SINGLE);
}

struct Fixture {
    std::int32_t id = PackId("600");
    chartbench::Canvas canvas;
    CFullFenBiWnd list;
    fenbi::Pictures pictures;
    int next = kTicks;

    Fixture() {
        LoadData(id);
        // The layers of the views that show the list (the tick view, the K-line view).
        canvas.Open(&list, {0, 1, 2});
        list.SetActive(TRUE);
        list.SetProduct(id);
        PaintAll();
    }
    void PaintAll() {
        const RECT all{0, 0, kWidth, kHeight};
        canvas.screen.InvalidateWnd(0, &list);
        canvas.Paint(all);
    }
    // The same cells drawn straight: background, grid, and per tick its time, coloured price,
    // arrow and volume, with the same formatting and fonts.
    void DrawDirect() {
        CDC& dc = canvas.direct;
        using namespace chartpaint;
        dc.FillSolidRect(0, 0, kWidth, kHeight, Kind(82));
        dc.SetBkMode(TRANSPARENT);
        const FenBiColumns& c = list.Columns();
        const int pitch = list.Pitch(), rows = list.RowsPerBlock(), digits = list.m_nDigits;
        const TickList& t = list.m_ticks;
        for (int k = 0; k < t.shownCount; ++k) {
            const int i = t.firstShownIndex + t.shownCount - 1 - k;
            const TickRecord& r = t.records[static_cast<std::size_t>(i)];
            const TickRecord* prev = i > t.firstShownIndex ? &t.records[static_cast<std::size_t>(i - 1)] : nullptr;
            const int x = (k / rows) * pitch, y = 60 + (k % rows) * 20;
            {
                FontScope font(&dc, 2);
                Text(&dc, fenbi::TimeText(r.time), RECT{x + c.timeX, y, x + c.timeX + c.timeW, y + 20}, Colour(5));
            }
            FontScope font(&dc, 3);
            const RECT price{x + c.priceX, y, x + c.priceX + c.priceW - 15, y + 20};
            Text(&dc, FormatFloatPrice(digits, r.price, false), price, fenbi::PriceColour(id, r.price, prev), DT_RIGHT);
            if (prev && PriceDiffPoints(digits, r.price, prev->price) != 0)
                DrawImageStretch(&dc, r.price > prev->price ? pictures.Up() : pictures.Down(), price.right + 2, y + 3,
                                 price.right + 9, y + 16);
            Text(&dc, fenbi::VolumeText(r, 1), RECT{x + c.volumeX, y, x + c.volumeX + c.volumeW, y + 20}, Colour(6),
                 DT_RIGHT);
        }
    }
    // A new tick arrives: the store takes it and the list's notice reloads the newest page.
    void NewTick() {
        SaveTicks(id, next++, 1);
        list.UpdateData(id, 0);
    }
};

Fixture* g_fixture = nullptr;

void BM_FullRepaint(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) f.PaintAll();
    state.counters["cells"] = f.list.ShownCount();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_DirectDrawBaseline(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) f.DrawDirect();
}
BENCHMARK(BM_DirectDrawBaseline)->Unit(benchmark::kMillisecond);

void BM_NewTickAppended(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        f.NewTick();
        // Only what the list invalidated is recomposed; the paint clip is the dirty area, as the
        // window's update region.
        f.canvas.PaintDirtyRegion();
    }
}
BENCHMARK(BM_NewTickAppended)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return chartbench::RunChartBench(argc, argv, g_fixture, [] { RegisterSkinImages(); },
                                     [](const chartbench::TimesReporter& r) {
                                         const double full = r.Time("BM_FullRepaint"), direct = r.Time("BM_DirectDrawBaseline"),
                                                      tick = r.Time("BM_NewTickAppended");
                                         if (full > 0 && direct > 0)
                                             std::printf("tick list full repaint / direct draw: %.2f (goal <= 2)\n", full / direct);
                                         if (full > 0 && tick > 0) std::printf("new tick / full repaint: %.2f (goal <= 0.25)\n", tick / full);
                                         const double fullCpu = r.MedianCpu("BM_FullRepaint"), tickCpu = r.MedianCpu("BM_NewTickAppended");
                                         if (fullCpu > 0 && tickCpu > 0)
                                             std::printf("processor time: full %.2f ms, new tick / full %.2f\n", fullCpu, tickCpu / fullCpu);
                                     });
}
