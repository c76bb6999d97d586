// One paint's worth of cell and label texts drawn through a DC, with the laid-out text kept
// between paints and shaped afresh each time: what keeping the layout saves per text.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/GuiSession.h"
#include "platform/qt/TextLayoutCache.h"

namespace {

const char16_t* const kTexts[] = {
    u"XAUUSD", u"Buy", u"1.00", u"2031.52", u"2032.10", u"-58.00", u"持仓", u"挂单", u"Số dư",
    u"Balance", u"10,250.00", u"Equity", u"10,192.00", u"Margin level", u"1,250.45%",
};

// An 800x60 picture with a 13-pixel font selected, drawing text without a background.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    CFont font;
    CBitmap* oldBmp = nullptr;
    CFont* oldFont = nullptr;
    explicit Canvas(const char16_t* face) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(800, 60, 1, 32, nullptr);
        oldBmp = dc.SelectObject(&bmp);
        font.CreateFont(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        oldFont = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
    }
    ~Canvas() {
        dc.SelectObject(oldFont);
        dc.SelectObject(oldBmp);
    }
};

void Paint(benchmark::State& state, bool cached) {
    platform::gdi::TextLayoutCache::SetEnabled(cached);
    {
        Canvas c(u"宋体");
        for (auto _ : state) {
            int x = 0;
            for (const char16_t* t : kTexts) {
                CRect cell(x, 10, x + 52, 30);
                c.dc.DrawText(t, -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
                x += 52;
            }
        }
        state.counters["texts"] = static_cast<double>(std::size(kTexts));
    }
    platform::gdi::TextLayoutCache::SetEnabled(true);
}

void BM_PaintTextsKept(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintTextsKept)->Unit(benchmark::kMicrosecond);

void BM_PaintTextsShapedAfresh(benchmark::State& state) { Paint(state, false); }
BENCHMARK(BM_PaintTextsShapedAfresh)->Unit(benchmark::kMicrosecond);

// A board's changing figures over a long session: each paint draws the next ones, each figure
// twice (its picture is made at the second). The counters give what the cache holds at the end.
void BM_PaintPassingFigures(benchmark::State& state) {
    Canvas c(u"Tahoma");
    int next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 15; ++k, ++next) {
            const CString figure(std::to_string(1900.0 + next * 0.07).substr(0, 7).c_str());
            for (int twice = 0; twice < 2; ++twice) {
                CRect cell(k * 52, 10, k * 52 + 52, 30);
                c.dc.FillSolidRect(&cell, RGB(0, 0, 0));
                c.dc.DrawText(figure, -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
            }
        }
    }
    if (auto* cache = platform::gdi::TextLayoutCache::For(platform::gdi::TextFont{QFont(), 1, 0})) {
        state.counters["entries"] = static_cast<double>(cache->Size());
        state.counters["layout_kb"] = static_cast<double>(cache->Bytes()) / 1024.0;
    }
}
BENCHMARK(BM_PaintPassingFigures)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    platform::GuiSession gui(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
