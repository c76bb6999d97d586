// The K-line chart at 1920x1080 with the narrowest bars (as many day bars as fit, 1,859), MA on the
// bars and four indicator panes (MACD, KDJ, RSI, VOL):
//  - a full repaint of every layer, against drawing the same candles and polylines straight onto
//    one image with the same device context calls, in the same run;
//  - a live quote changing the newest bar: the repaint of what the chart invalidates.
// The ratios full / direct and live / full are printed at the end.
#include <benchmark/benchmark.h>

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

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBars = 3000;
constexpr std::uint32_t kKey = 0x080301;
constexpr std::uint32_t kDay0 = 946684800;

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

void LoadData(std::int32_t id) {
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
    CVirtualScreen screen;
    CKLineWnd chart;
    CDC target;
    CBitmap targetBitmap;
    CDC direct;
    CBitmap directBitmap;

    Fixture() {
        LoadData(id);
        screen.CreateEx(0, u"BenchScreen", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        screen.SendMessage(WM_SIZE, 0, MAKELPARAM(kWidth, kHeight));
        for (int n : {0, 1, 2}) screen.AddLayer(n);
        screen.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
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
    // The same picture's expensive part drawn straight: background, candles with wicks, and one
    // polyline per indicator line over the same bars and scales.
    void DrawDirect() {
        direct.FillSolidRect(0, 0, kWidth, kHeight, RGB(26, 26, 26));
        CPen rise(PS_SOLID, 1, RGB(67, 180, 49)), fall(PS_SOLID, 1, RGB(215, 50, 50));
        const int f = chart.FirstVisible(), n = chart.VisibleCount(), w = chart.m_nBarWidth;
        auto Y = [&](double v, int pane) { return static_cast<int>(chart.AxisToY(static_cast<float>(v), pane)); };
        for (int i = f; i < f + n; ++i) {
            const KLineBar& b = chart.Bar(i);
            const int x = chart.IndexToX(i), xc = x + w / 2;
            direct.SelectObject(b.close >= b.open ? &rise : &fall);
            direct.FillSolidRect(x, Y(std::max(b.open, b.close), 0), w, std::max(1, Y(std::min(b.open, b.close), 0) - Y(std::max(b.open, b.close), 0)),
                                 b.close >= b.open ? RGB(67, 180, 49) : RGB(215, 50, 50));
            direct.MoveTo(xc, Y(b.high, 0));
            direct.LineTo(xc, Y(b.low, 0));
        }
        std::vector<POINT> pts;
        auto lines = [&](ZhiBiaoLineSet* set, int pane) {
            for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
                const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(k)];
                pts.clear();
                for (int i = std::max(f, l.line.first); i <= std::min(l.line.last, f + n - 1); ++i)
                    pts.push_back(POINT{chart.IndexToX(i) + w / 2, Y(l.line.line[i], pane)});
                CPen pen(PS_SOLID, 1, static_cast<COLORREF>(l.color));
                direct.SelectObject(&pen);
                if (pts.size() > 1) direct.Polyline(pts.data(), static_cast<int>(pts.size()));
                direct.SelectObject(&rise);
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
double g_full = 0, g_direct = 0, g_live = 0;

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
        // Only what the chart invalidated is recomposed; the paint clip is the dirty area's box.
        f.Paint(f.screen.GetDirtyBox());
    }
}
BENCHMARK(BM_LiveQuoteOnLastBar)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double ms = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("BM_FullRepaint") == 0) g_full = ms;
            if (r.benchmark_name().find("BM_DirectDrawBaseline") == 0) g_direct = ms;
            if (r.benchmark_name().find("BM_LiveQuoteOnLastBar") == 0) g_live = ms;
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
    if (g_full > 0 && g_direct > 0)
        std::printf("full repaint / direct draw: %.2f (goal <= 2); full repaint %.2f ms (goal < 8)\n", g_full / g_direct, g_full);
    if (g_full > 0 && g_live > 0) std::printf("live quote / full repaint: %.3f (goal <= 0.2)\n", g_live / g_full);
    platform::PumpPending();
    ::benchmark::Shutdown();
    return 0;
}
