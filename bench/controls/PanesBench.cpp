// A chart-sized host screen (1920x1080, layers 0 to 2, four panes): repainting after one small
// pane on the top layer changed, against recomposing every layer after a change on layer 0.
// The window's paint DC is stood in for by a memory DC clipped to the invalid area, as a paint is.
#include <benchmark/benchmark.h>

#include <memory>

#include "controls/VirtualScreen.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A price chart: a background and a few hundred candles, on layer 0.
class ChartPane : public CVirtualWnd {
public:
    explicit ChartPane(COLORREF bg) : m_bg(bg) {}
    // A pane learns its size only through Create and OnSize, because Draw receives just a layer
    // and a DC; both store it for Draw to use.
    void Create(CVirtualScreen* screen, int w, int h) override {
        m_w = w;
        m_h = h;
    }
    void OnSize(int w, int h) override {
        m_w = w;
        m_h = h;
    }
    void Draw(int layer, CDC* dc) override {
        // The pane draws on one layer and leaves the others untouched, so a call for another layer
        // must return before any drawing.
        if (layer != 0) return;
        dc->FillSolidRect(0, 0, m_w, m_h, m_bg);
        CPen grid(PS_SOLID, 1, RGB(60, 60, 60));
        CPen* old = dc->SelectObject(&grid);
        for (int y = 0; y < m_h; y += 40) {
            dc->MoveTo(0, y);
            dc->LineTo(m_w, y);
        }
        // The pen is a local object, so it must be out of the DC before it is destroyed. The
        // candle wicks below are therefore drawn with the DC's earlier pen, not the grey one.
        dc->SelectObject(old);
        // Each candle takes 6 pixels, so a width of 1920 gives 320 candles.
        const int candles = m_w / 6;
        for (int i = 0; i < candles; ++i) {
            // The offset runs from -100 to 99: candle 1 gives 37 - 100 = -63. At a height of 280
            // mid stays between 40 and 239, so the wicks reach from 10 to 269 and remain inside
            // the pane.
            const int mid = m_h / 2 + ((i * 37) % 200) - 100;
            const int x = i * 6;
            dc->FillSolidRect(x + 1, mid - 20, 4, 40, (i & 1) ? RGB(220, 40, 40) : RGB(40, 200, 40));
            dc->MoveTo(x + 3, mid - 30);
            dc->LineTo(x + 3, mid + 30);
        }
    }

private:
    COLORREF m_bg;
    int m_w = 0;
    int m_h = 0;
};

// The drawing-tool layer: a trend line over the whole chart, on layer 1.
class OverlayPane : public CVirtualWnd {
public:
    void Create(CVirtualScreen* screen, int w, int h) override {
        m_w = w;
        m_h = h;
    }
    void Draw(int layer, CDC* dc) override {
        if (layer != 1) return;
        CPen pen(PS_SOLID, 2, RGB(240, 240, 0));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(0, m_h - 1);
        dc->LineTo(m_w - 1, 0);
        dc->SelectObject(old);
    }

private:
    int m_w = 0;
    int m_h = 0;
};

// The latest-price tag on the top layer; it changes on every tick.
class PriceTagPane : public CVirtualWnd {
public:
    // Raised before each repaint so that the text differs; tick 5 shows 1900.05.
    int tick = 0;
    void Draw(int layer, CDC* dc) override {
        if (layer != 2) return;
        // This size is fixed and has to match the 160x32 rectangle the fixture gives the pane.
        dc->FillSolidRect(0, 0, 160, 32, RGB(30, 30, 120));
        CString text;
        text.Format(u"%.2f", 1900.0 + tick * 0.01);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->TextOut(8, 8, text);
    }
};

struct Fixture {
    CVirtualScreen screen;
    ChartPane price{RGB(10, 10, 10)};
    ChartPane volume{RGB(20, 20, 20)};
    OverlayPane overlay;
    PriceTagPane tag;
    CDC target;
    CBitmap targetBitmap;

    Fixture() {
        screen.CreateEx(0, u"BenchScreen", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        // SendMessage returns only once the size has been handled, so the screen has it before any
        // layer or pane is added.
        screen.SendMessage(WM_SIZE, 0, MAKELPARAM(kWidth, kHeight));
        for (int n : {0, 1, 2}) screen.AddLayer(n);
        screen.AddWnd(&tag, nullptr, TRUE, CRect(1740, 400, 1900, 432));
        screen.AddWnd(&overlay, nullptr, TRUE, CRect(0, 0, kWidth, 800));
        screen.AddWnd(&price, nullptr, TRUE, CRect(0, 0, kWidth, 800));
        screen.AddWnd(&volume, nullptr, TRUE, CRect(0, 800, kWidth, kHeight));
        target.CreateCompatibleDC(nullptr);
        targetBitmap.CreateCompatibleBitmap(&target, kWidth, kHeight);
        target.SelectObject(&targetBitmap);
        // One full paint here keeps the first composition out of the measured loops.
        Paint(CRect(0, 0, kWidth, kHeight));
    }
    void Paint(const RECT& invalid) {
        CRgn clip;
        clip.CreateRectRgnIndirect(&invalid);
        // The DC keeps its own copy of the region, so the local one may go away on return.
        target.SelectClipRgn(&clip);
        screen.PaintOn(&target);
        target.SelectClipRgn(nullptr);
    }
};

// Set by main for the length of the run only; the benchmarks use it without a null check.
Fixture* g_fixture = nullptr;

void BM_TopLayerPaneChanged(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        ++f.tag.tick;
        f.screen.InvalidateWnd(2, &f.tag);
        // The paint covers the tag's visible part, at most 160x32 = 5,120 pixels against 2,073,600
        // for the full screen.
        f.Paint(f.screen.GetWndVisibleRect(&f.tag));
    }
}
BENCHMARK(BM_TopLayerPaneChanged)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintOfAllLayers(benchmark::State& state) {
    Fixture& f = *g_fixture;
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        // The tag changes here too, so both benchmarks format a new price and differ in the area
        // and layers redrawn.
        ++f.tag.tick;
        f.screen.InvalidateLayers(0, all);
        f.Paint(all);
    }
}
BENCHMARK(BM_FullRepaintOfAllLayers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    platform::GuiSession gui(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    {
        Fixture fixture;
        g_fixture = &fixture;
        ::benchmark::RunSpecifiedBenchmarks();
        g_fixture = nullptr;
        // The window goes while the panes still exist; the members' destructors would take the
        // panes, declared later, before the screen.
        fixture.screen.DestroyWindow();
    }
    // Handles messages still queued after the window is gone, while the GUI session is alive.
    platform::PumpPending();
    ::benchmark::Shutdown();
    return 0;
}
