// The full-page tick list at 1920x1080 over a day of 100,000 ticks (a stock-like product, so
// every cell has its time, price with arrow, and volume):
//  - a full repaint of the page, against drawing the same cells straight onto one image with the
//    same device context calls, in the same run;
//  - a new tick appended: the store takes it, the list reloads its page and the screen repaints
//    what the list invalidated.
// The ratios full / direct and new tick / full are printed at the end.
#include <benchmark/benchmark.h>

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

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTicks = 100000;
constexpr std::uint32_t kKey = 0x010301;
constexpr std::uint32_t kT0 = 1704103200;

std::int32_t PackId(const char* s) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && s[i]; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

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
    DictItem d{};
    d.productId = id;
    d.marketKey = kKey;
    d.decimals = 2;
    d.pip = 1;
    d.companyType = 1;
    const std::u16string code = u"600000";
    std::memcpy(d.code, code.data(), code.size() * 2);
    std::vector<std::uint8_t> dict(4 + sizeof(DictItem));
    const std::uint32_t n = 1;
    std::memcpy(dict.data(), &n, 4);
    std::memcpy(dict.data() + 4, &d, sizeof d);
    CData::GetInstance()->GetDict().OnDict(reinterpret_cast<const DictPayload*>(dict.data()));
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
    CVirtualScreen screen;
    CFullFenBiWnd list;
    CDC target;
    CBitmap targetBitmap;
    CDC direct;
    CBitmap directBitmap;
    fenbi::Pictures pictures;
    int next = kTicks;

    Fixture() {
        LoadData(id);
        screen.CreateEx(0, u"BenchScreen", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        screen.SendMessage(WM_SIZE, 0, MAKELPARAM(kWidth, kHeight));
        screen.AddLayer(0);
        screen.AddWnd(&list, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        list.SetActive(TRUE);
        list.SetProduct(id);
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
        screen.InvalidateWnd(0, &list);
        Paint(all);
    }
    // The same cells drawn straight: background, grid, and per tick its time, coloured price,
    // arrow and volume, with the same formatting and fonts.
    void DrawDirect() {
        using namespace chartpaint;
        direct.FillSolidRect(0, 0, kWidth, kHeight, Kind(82));
        direct.SetBkMode(TRANSPARENT);
        const FenBiColumns& c = list.Columns();
        const int pitch = list.Pitch(), rows = list.RowsPerBlock(), digits = list.m_nDigits;
        const TickList& t = list.m_ticks;
        for (int k = 0; k < t.shownCount; ++k) {
            const int i = t.firstShownIndex + t.shownCount - 1 - k;
            const TickRecord& r = t.records[static_cast<std::size_t>(i)];
            const TickRecord* prev = i > t.firstShownIndex ? &t.records[static_cast<std::size_t>(i - 1)] : nullptr;
            const int x = (k / rows) * pitch, y = 60 + (k % rows) * 20;
            {
                FontScope font(&direct, 2);
                Text(&direct, fenbi::TimeText(r.time), RECT{x + c.timeX, y, x + c.timeX + c.timeW, y + 20}, Colour(5));
            }
            FontScope font(&direct, 3);
            const RECT price{x + c.priceX, y, x + c.priceX + c.priceW - 15, y + 20};
            Text(&direct, FormatFloatPrice(digits, r.price, false), price, fenbi::PriceColour(id, r.price, prev), DT_RIGHT);
            if (prev && PriceDiffPoints(digits, r.price, prev->price) != 0)
                DrawImageStretch(&direct, r.price > prev->price ? pictures.Up() : pictures.Down(), price.right + 2, y + 3,
                                 price.right + 9, y + 16);
            Text(&direct, fenbi::VolumeText(r, 1), RECT{x + c.volumeX, y, x + c.volumeX + c.volumeW, y + 20}, Colour(6),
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
double g_full = 0, g_direct = 0, g_tick = 0;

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
        f.Paint(f.screen.GetDirtyBox());
    }
}
BENCHMARK(BM_NewTickAppended)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double ms = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("BM_FullRepaint") == 0) g_full = ms;
            if (r.benchmark_name().find("BM_DirectDrawBaseline") == 0) g_direct = ms;
            if (r.benchmark_name().find("BM_NewTickAppended") == 0) g_tick = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    platform::GuiSession gui(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    RegisterSkinImages();
    {
        Fixture fixture;
        g_fixture = &fixture;
        Reporter reporter;
        ::benchmark::RunSpecifiedBenchmarks(&reporter);
        g_fixture = nullptr;
        fixture.screen.DestroyWindow();
    }
    if (g_full > 0 && g_direct > 0) std::printf("tick list full repaint / direct draw: %.2f (goal <= 2)\n", g_full / g_direct);
    if (g_full > 0 && g_tick > 0) std::printf("new tick / full repaint: %.2f\n", g_tick / g_full);
    platform::PumpPending();
    ::benchmark::Shutdown();
    return 0;
}
