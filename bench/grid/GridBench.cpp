// The grid's update and repaint against a plain loop that formats and draws the same visible
// cells straight onto an image (the floor), and sorting a numeric column.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "grid/GridCtrl.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"

namespace {

constexpr int kCols = 20;
constexpr int kVisibleRows = 40;
constexpr int kRowHeight = 20;
constexpr int kColWidth = 60;
// Far more rows than the 40 on show, so most updates touch cells that are not drawn. Both fixtures
// need at least this many rows.
constexpr int kChangedRows = 500;
constexpr int kWidth = kCols * kColWidth;
// One row more than the visible data rows, for the heading: 41 * 20 = 820.
constexpr int kHeight = (kVisibleRows + 1) * kRowHeight;

// Row 4 at tick 3 gives 1000 + 1 + 0.03, shown as 1001.03.
CString Price(int row, int tick) {
    CString s;
    s.Format(u"%.2f", 1000.0 + row * 0.25 + tick * 0.01);
    return s;
}

// A host window with a grid of `rows` data rows showing 40 of them.
struct BoardFixture {
    std::unique_ptr<CWnd> host = std::make_unique<CWnd>();
    std::unique_ptr<CGridCtrl> grid = std::make_unique<CGridCtrl>();
    CDC dc;
    CBitmap bmp;

    explicit BoardFixture(int rows) {
        host->CreateEx(0, u"BenchHost", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        grid->Create(CRect(0, 0, kWidth, kHeight), host.get(), 1);
        // Drawing stays off while the cells are filled and comes back on before the scroll bars
        // are worked out from the final sizes.
        grid->m_bAllowDraw = FALSE;
        grid->SetColumnCount(kCols);
        // Row 0 is the fixed heading, so data rows run from 1 to rows and the filling loop
        // includes rows itself.
        grid->SetRowCount(rows + 1);
        grid->SetFixedRowCount(1);
        for (int c = 0; c < kCols; ++c) grid->SetColumnWidth(c, kColWidth);
        for (int r = 0; r <= rows; ++r) {
            grid->SetRowHeight(r, kRowHeight);
            for (int c = 0; c < kCols; ++c) grid->SetItemText(r, c, Price(r, c).GetString());
        }
        grid->m_bAllowDraw = TRUE;
        grid->ResetScrollBars();
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        dc.SelectObject(&bmp);
    }
    ~BoardFixture() {
        // The grid is a child of the host window, so it goes first, while its parent still exists.
        grid.reset();
        host->DestroyWindow();
    }
};

// The floor: the same visible cells formatted and drawn with no grid in between.
struct Floor {
    // Row by row in one flat array: row 2, column 3 is at 2 * 20 + 3 = 43.
    std::vector<double> prices;
    CDC dc;
    CBitmap bmp;
    explicit Floor(int rows) : prices(static_cast<std::size_t>(rows) * kCols) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        dc.SelectObject(&bmp);
    }
    void Run(int tick) {
        // Changes column 3 of 500 rows, the same amount of updating as the grid benchmark does.
        for (int i = 0; i < kChangedRows; ++i) prices[static_cast<std::size_t>(i) * kCols + 3] = 1000.0 + i + tick * 0.01;
        dc.FillSolidRect(0, 0, kWidth, kHeight, 0xFFFFFF);
        for (int r = 0; r < kVisibleRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                // Shifted down one row to leave the heading's place, and one pixel short at the
                // right and bottom: the first cell is (0, 20) to (59, 39).
                CRect rc(c * kColWidth, (r + 1) * kRowHeight, (c + 1) * kColWidth - 1, (r + 2) * kRowHeight - 1);
                dc.FillSolidRect(&rc, 0xFFFFFF);
                CString s;
                s.Format(u"%.2f", prices[static_cast<std::size_t>(r) * kCols + c]);
                dc.DrawText(s, &rc, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
    }
};

// Mean seconds per pass of BM_Floor, which is registered first so that the grid benchmark finds it
// set. It stays 0 if the floor was filtered out, and no ratio is then reported.
double g_floorSeconds = 0.0;

void BM_Floor(benchmark::State& state) {
    Floor f(1000);
    int tick = 0;
    // Timed by hand as well, because the mean must be handed to another benchmark.
    const auto t0 = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    for (auto _ : state) {
        f.Run(++tick);
        ++n;
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    if (n > 0) g_floorSeconds = d.count() / static_cast<double>(n);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);

void BM_GridUpdateAndRepaint(benchmark::State& state) {
    // Filled before the clock starts, so building the grid does not count towards the ratio.
    BoardFixture b(static_cast<int>(state.range(0)));
    int tick = 0;
    const auto t0 = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    for (auto _ : state) {
        ++tick;
        for (int r = 1; r <= kChangedRows; ++r) b.grid->SetItemText(r, 3, Price(r, tick).GetString());
        b.grid->OnDraw(&b.dc);
        ++n;
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    // With a floor of 0.5 ms, a mean of 0.9 ms gives 1.8.
    if (n > 0 && g_floorSeconds > 0) state.counters["ratio_vs_floor"] = d.count() / static_cast<double>(n) / g_floorSeconds;
}
// The same 40 visible rows over 1,000 and 10,000 rows: the repaint must not grow with the rows.
BENCHMARK(BM_GridUpdateAndRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GridSortNumeric(benchmark::State& state) {
    CGridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(10001);
    grid.SetFixedRowCount(1);
    // Compares by value; as text, "100.000" would come before "20.000".
    grid.SetColumnCompareKind(1, GVCMP_REAL);
    unsigned seed = 7;
    bool ascending = true;
    for (auto _ : state) {
        state.PauseTiming();
        // New values go in before every sort, untimed, so no pass starts from an already sorted
        // column. The seed carries over, which makes each filling different.
        for (int r = 1; r <= 10000; ++r) {
            seed = seed * 1103515245u + 12345u;
            CString s;
            // Values run from 0 to 999.99: a remainder of 12345 becomes "123.450".
            s.Format(u"%.3f", static_cast<double>((seed >> 8) % 100000) / 100.0);
            grid.SetItemText(r, 1, s.GetString());
        }
        state.ResumeTiming();
        grid.SortItems(1, ascending);
        // Alternates the direction so that both orders are measured.
        ascending = !ascending;
    }
}
BENCHMARK(BM_GridSortNumeric)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes before the benchmarks because they create windows and draw, and outlives the final
    // message pump.
    platform::GuiSession gui(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::PumpPending();
    return 0;
}
