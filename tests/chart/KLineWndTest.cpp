// The K-line chart on a real screen: layout and scales, what it paints in both skins, indicator
// lines against the formula engine, moving through the bars at the data's ends, a product
// without bars, live updates repainting only a strip, and its saved state.
#include "ChartTestUtil.h"

#include <set>

#include "chart/KLineChartState.h"
#include "controls/ChartFormat.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "platform/Dc.h"

namespace charttest {
namespace {

class KLineWndTest : public ChartFixture {
protected:
    static constexpr const char16_t* kSubIndicators[4] = {u"MACD", u"KDJ", u"RSI", u"VOL"};
    // Five panes: MA over the bars, then MACD, KDJ, RSI and VOL.
    void SetFivePanesOfIndicators() {
        wnd->SetPaneCount(5);
        for (int p = 1; p <= 4; ++p) {
            wnd->m_nActivePane = p;
            wnd->SetIndicator(kSubIndicators[p - 1]);
        }
        wnd->SetIndicator(u"MA");
    }
    // A pushed update of the bar at `lastIdx`: its close moves to `towards` of its range.
    void PushClose(int lastIdx, float towards) {
        const KLineBar last = wnd->Bar(lastIdx);
        std::vector<std::uint8_t> buf(sizeof(PushedKLine) + sizeof(KLineWireBar));
        PushedKLine h{id, 5, 0, 1};
        KLineWireBar b{static_cast<std::uint32_t>(last.time), last.open, last.high, last.low,
                       last.low + (last.high - last.low) * towards, last.volume, last.amount};
        std::memcpy(buf.data(), &h, sizeof h);
        std::memcpy(buf.data() + sizeof h, &b, sizeof b);
        CData::GetInstance()->GetKLineData().SaveKLine(id, 5, reinterpret_cast<const PushedKLine*>(buf.data()));
        wnd->UpdateData(id, FALSE);
    }
    // 400 bars in those five panes, painted.
    void ShowFivePanesOfIndicators() {
        StoreBars(id, 400);
        MakeChart(1000, 700);
        Show(id);
        SetFivePanesOfIndicators();
        wnd->UpdateData(id, FALSE);
        Paint();
    }
};

TEST_F(KLineWndTest, PanesShareTheHeightAsWeighed) {
    MakeChart(800, 600);
    // Defaults: the main pane and one sub-pane (MACD).
    ASSERT_EQ(wnd->GetPaneCount(), 2);
    EXPECT_EQ(wnd->m_vecSubSet[0]->name, CString(u"MACD"));
    // 600 - 16 - 1 = 583; main = 583 * 3.0 / 3.8 = 460; the sub-pane gets 583 - 460 - 15 = 108.
    EXPECT_EQ(wnd->m_vecPane[0]->height, 460);
    EXPECT_EQ(wnd->m_vecPane[1]->height, 108);
    EXPECT_EQ(wnd->m_vecPane[1]->splitterY, 475);
    EXPECT_EQ(wnd->GetPaneRectTop(1), 476);
    EXPECT_EQ(wnd->m_nTimeAxisY, 461);
    // w = 5, g = 2: (800 - 60 - 1 + 2) / 7 = 105 slots.
    EXPECT_EQ(wnd->GetVisibleCapacity(), 105);
    // Five panes never go below 34 pixels each, even in a small window.
    wnd->SetPaneCount(5);
    wnd->OnSize(300, 200);
    for (int p = 0; p < 5; ++p) EXPECT_GE(wnd->m_vecPane[static_cast<std::size_t>(p)]->height, 34) << p;
}

// The lowest bar at the chart's left edge: its price label shows whole inside the chart (a
// right-aligned label there used to run out of the window and read "0").
TEST_F(KLineWndTest, ExtremeLabelAtTheLeftEdgeShowsWhole) {
    StoreBars(id, 10);  // the first bar is the lowest
    for (int skin : {0, 1}) {
        SetSkin(skin);
        MakeChart(600, 400);
        Show(id);
        ASSERT_EQ(wnd->IndexToX(wnd->FirstVisible()), wnd->GetChartLeft());
        std::vector<RECT> rects;
        wnd->CollectExtremeLabelRects(rects);
        ASSERT_EQ(rects.size(), 4u);
        const RECT low = rects[2];  // the low label's text
        EXPECT_GE(low.left, wnd->GetChartLeft() - 1) << skin;
        EXPECT_GT(low.right - low.left, 30) << "seven characters";
        const platform::WindowImage img = Picture();
        EXPECT_GT(img.CountColour(low, CColorManager::GetInstance()->GetColor(51)), 20) << "the label's text, skin " << skin;
    }
}

TEST_F(KLineWndTest, ScaleRoundsOutwardsAndGridFollowsTheHeight) {
    StoreBars(id, 300);
    MakeChart(800, 600);
    Show(id);
    ASSERT_GT(wnd->VisibleCount(), 0);
    const KLinePane& main = *wnd->m_vecPane[0];
    EXPECT_LE(main.min, wnd->m_Series.lowPrice + 1e-3);
    EXPECT_GE(main.max, wnd->m_Series.highPrice - 1e-3);
    EXPECT_EQ(main.gridLines, (460 - 31) / 30 + 1);
    // Prices map into the plot and back.
    const float mid = static_cast<float>((main.min + main.max) / 2);
    const double y = wnd->AxisToY(mid, 0);
    EXPECT_GT(y, wnd->GetPaneTop(0));
    EXPECT_LT(y, wnd->GetPlotBottom(0));
    EXPECT_NEAR(wnd->YToPrice(y, 0), mid, 0.01);
    // Flipped axis: the same value lies mirrored.
    wnd->SetCoordinateReverse(TRUE);
    EXPECT_NEAR(wnd->AxisToY(static_cast<float>(main.max), 0), wnd->GetPlotBottom(0) - 1, 0.5);
}

// The chart a person sees: MACD, KDJ, RSI and VOL panes under candles with MA, the crosshair on
// and the information box open; in both skins.
TEST_F(KLineWndTest, RendersCandlesIndicatorPanesCrosshairAndInfoBox) {
    StoreBars(id, 400);
    for (int skin : {0, 1}) {
        SetSkin(skin);
        CKLineWnd::ClearLastChartState();
        MakeChart(1000, 700);
        Show(id);
        SetFivePanesOfIndicators();
        ASSERT_EQ(wnd->GetOverlayIndicatorNames().size(), 1u);
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(wnd->m_vecSubSet[static_cast<std::size_t>(p - 1)]->name, CString(kSubIndicators[p - 1]));
            EXPECT_GT(wnd->m_vecSubSet[static_cast<std::size_t>(p - 1)]->lineCount, 0) << p;
        }
        // Crosshair over a bar in the middle of the main pane.
        wnd->OnMouseEnter();
        const int bar = wnd->FirstVisible() + wnd->VisibleCount() / 2;
        const int x = wnd->IndexToX(bar) + wnd->m_nBarWidth / 2;
        const int y = (wnd->GetPaneTop(0) + wnd->GetPlotBottom(0)) / 2;
        wnd->OnMouseMove(x, y);
        wnd->OnLButtonDblClk(x, y);
        ASSERT_TRUE(wnd->m_bCross);
        wnd->UpdateInfoBox();
        EXPECT_GE(wnd->m_listInfoRows.size(), 15u);
        Keep(skin == 0 ? "kline_black" : "kline_white");
        const platform::WindowImage img = Picture();
        ASSERT_FALSE(img.Empty());
        const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
        // Rising and falling candles in the main pane.
        const RECT plot{0, wnd->GetPaneTop(0), wnd->GetChartRight(), wnd->GetPlotBottom(0)};
        EXPECT_GT(img.CountColour(plot, CColorManager::GetInstance()->GetColor(172)), 200) << skin;
        EXPECT_GT(img.CountColour(plot, CColorManager::GetInstance()->GetColor(173)), 200) << skin;
        // Every sub-pane shows something besides the background.
        for (int p = 1; p <= 4; ++p) {
            const RECT r{0, wnd->GetPaneTop(p), wnd->GetChartRight(), wnd->GetPlotBottom(p)};
            const int area = (r.right - r.left) * (r.bottom - r.top);
            EXPECT_LT(img.CountColour(r, bg), area * 97 / 100) << "pane " << p << " skin " << skin;
        }
        // The crosshair's vertical line runs through the sub-panes in its colour.
        const COLORREF cross = CColorManager::GetInstance()->GetColor(58);
        int hits = 0;
        for (int yy = wnd->GetPaneTop(2); yy < wnd->GetPlotBottom(2); ++yy) hits += img.Pixel(x, yy) == cross;
        EXPECT_GT(hits, 10);
        wnd.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// A sub-pane whose indicator names no reference lines (VOL) is scaled with labels at its
// bottom, middle and top; a formula record whose empty slots read as 0 gave it one label at 0
// drawn seven times over, and MACD's one line at 0 seven times as well.
TEST_F(KLineWndTest, AnIndicatorWithoutReferenceLinesIsLabelledAtItsScale) {
    StoreBars(id, 400);
    MakeChart(1000, 700);
    Show(id);
    SetFivePanesOfIndicators();
    ASSERT_EQ(wnd->m_vecSubSet[3]->name, CString(u"VOL"));
    const platform::WindowImage img = Picture();
    const KLinePane& vol = *wnd->m_vecPane[4];
    ASSERT_GT(vol.max, vol.min + 10);
    const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
    // Ink in the axis column (inside its borders) within a few rows of a value's place.
    const auto inkNear = [&](double value) {
        const int y = static_cast<int>(wnd->AxisToY(static_cast<float>(value), 4));
        int ink = 0;
        for (int yy = y - 4; yy <= y + 4; ++yy)
            for (int x = wnd->GetAxisLeft() + 2; x < width - 1; ++x) ink += img.Pixel(x, yy) != bg;
        return ink;
    };
    EXPECT_GT(inkNear((vol.min + vol.max) / 2), 10);
    EXPECT_GT(inkNear(vol.max), 10);
    // Between the labels the column is bare.
    EXPECT_EQ(inkNear(vol.min + (vol.max - vol.min) / 4), 0);
    EXPECT_EQ(inkNear(vol.min + (vol.max - vol.min) * 3 / 4), 0);
}

// The time axis's tall grid lines (laid out before the background and drawn with it, band by
// band) stand at the period's boundaries in the skin's grid colour, through every pane, and move
// with a change of skin, zoom and period.
TEST_F(KLineWndTest, TimeAxisGridLinesFollowSkinZoomAndPeriod) {
    StoreBars(id, 400, 7, 5);
    StoreBars(id, 400, 7, 15);
    ShowFivePanesOfIndicators();
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const platform::WindowImage img = Picture();
        const COLORREF grid = CColorManager::GetInstance()->GetColor(49);
        // The boundaries the axis marks: a month (day bars) or a month (week bars) changes.
        std::set<int> lines;
        TimeParts prev;
        SplitUserTime(wnd->Bar(wnd->FirstVisible()).time, &prev);
        for (int i = wnd->FirstVisible() + 1; i < wnd->FirstVisible() + wnd->VisibleCount(); ++i) {
            TimeParts cur;
            SplitUserTime(wnd->Bar(i).time, &cur);
            const int xc = wnd->IndexToX(i) + wnd->m_nBarWidth / 2;
            // Away from the start label and the right edge, where a label may not fit.
            if (cur.month != prev.month && xc > wnd->GetChartLeft() + 80 && xc + 40 < wnd->GetChartRight()) lines.insert(xc);
            prev = cur;
        }
        ASSERT_GE(lines.size(), 3u);
        auto gridRows = [&](int x) {
            int n = 0;
            for (int y = wnd->GetPaneTop(1); y < wnd->GetPlotBottom(4); ++y) n += img.Pixel(x, y) == grid;
            return n;
        };
        const int rows = wnd->GetPlotBottom(4) - wnd->GetPaneTop(1);
        for (int x : lines) EXPECT_GT(gridRows(x), rows / 2) << "a line at " << x;
        // Midway between two boundaries no tall line runs.
        const int mid = (*lines.begin() + *std::next(lines.begin())) / 2;
        EXPECT_LT(gridRows(mid), rows / 4) << "none at " << mid;
    };
    check("black skin, day bars");
    SetSkin(1);
    check("white skin");
    wnd->ZoomIn();
    check("zoomed in");
    wnd->SetPeriod(15, FALSE);
    wnd->UpdateData(id, FALSE);
    check("week bars");
}

// A pane's scale maps a run of values at once as it maps each: the same rows, to the pixel, at
// the tolerance's edges, on a flipped and a flat scale, and values that are not finite are told.
TEST(KLineAxisScale, RunMappingIsEachValueMapped) {
    std::vector<double> v;
    for (int i = -40; i <= 40; ++i) v.push_back(i * 0.37 + 0.001 * (i % 7));
    // Rows that land a hair short of or past whole pixels, either side of zero.
    for (double e : {0.0, 0.0003, 0.0006, 0.0007, 0.005, 0.02, 0.5, 0.995}) {
        v.push_back(10 + e);
        v.push_back(10 - e);
        v.push_back(-10 + e);
        v.push_back(-10 - e);
    }
    v.push_back(1e30);  // beyond a float
    // 14.95 rows a unit: 0.0003 to 0.0007 off a whole value is within or past the tolerance.
    CKLineWnd::AxisScale scales[5];
    scales[0] = {399, 100, 300, -10.0, 20.0, false, true};
    scales[1] = {399, 100, 300, -10.0, 20.0, true, true};
    scales[2] = {10, -289, 300, -10.0, 20.0, false, true};  // rows above the image's top
    scales[3] = {399, 100, 301, -17.0, 34.0, false, true};
    scales[4] = {399, 100, 300, 5.0, 0.0, false, true};  // flat
    for (const CKLineWnd::AxisScale& s : scales) {
        std::vector<int> out(v.size(), -7);
        EXPECT_TRUE(s.ToIntYs(v.data(), static_cast<int>(v.size()), out.data()));
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            EXPECT_EQ(out[i], ToIntWithTolerance(s.ToY(static_cast<float>(v[i])))) << v[i] << " flipped " << s.flipped;
    }
    const double gaps[3] = {std::nan(""), INFINITY, 3.0};
    std::vector<int> out(3);
    EXPECT_FALSE(scales[0].ToIntYs(gaps, 3, out.data()));
    EXPECT_EQ(out[2], ToIntWithTolerance(scales[0].ToY(3.0f)));
    EXPECT_FALSE(CKLineWnd::AxisScale{}.ToIntYs(gaps, 3, out.data()));
    EXPECT_EQ(out[2], 0);
}

// The values the panes show are the formula engine's: each plain line passes through the pixel of
// its own value at every bar.
TEST_F(KLineWndTest, IndicatorLinesSitOnTheEngineValues) {
    StoreBars(id, 300);
    MakeChart(1000, 700);
    CConfig::GetInstance()->m_aOptions[14] = 0;  // plain GDI lines
    Show(id);
    wnd->SetPaneCount(2);
    wnd->m_nActivePane = 1;
    wnd->SetIndicator(u"RSI");
    ZhiBiaoLineSet* set = wnd->m_vecSubSet[0].get();
    ASSERT_GT(set->lineCount, 0);
    // A fresh computation over the same bars agrees.
    ZhiBiaoLineSet fresh;
    const int first = wnd->FirstVisible();
    ASSERT_TRUE(CData::GetInstance()->GetKLineData().ComputeFormular(u"RSI", wnd->m_Series.bars.data(), 5, first,
                                                                     first + wnd->VisibleCount(),
                                                                     wnd->m_Series.firstFilledIndex, &fresh));
    const ZhiBiaoLine& a = set->lines[0];
    const ZhiBiaoLine& b = fresh.lines[0];
    ASSERT_EQ(a.line.first, b.line.first);
    for (int i = a.line.first; i <= a.line.last; ++i) EXPECT_DOUBLE_EQ(a.line.line[i], b.line.line[i]) << i;
    const platform::WindowImage img = Picture();
    int checked = 0, onLine = 0;
    for (int i = std::max(a.line.first, first); i < first + wnd->VisibleCount(); i += 7) {
        const int x = wnd->IndexToX(i) + wnd->m_nBarWidth / 2;
        const int y = ToIntWithTolerance(wnd->AxisToY(static_cast<float>(a.line.line[i]), 1));
        ++checked;
        onLine += img.Pixel(x, y) == static_cast<COLORREF>(a.color);
    }
    ASSERT_GT(checked, 10);
    EXPECT_GE(onLine, checked * 9 / 10);
    // The reference levels of the built-in table set the pane's axis: RSI spans 0 to 100.
    EXPECT_LE(wnd->m_vecPane[1]->min, 0.0);
    EXPECT_GE(wnd->m_vecPane[1]->max, 100.0);
    EXPECT_EQ(wnd->GetPaneDigits(1, TRUE), 0);
    EXPECT_EQ(wnd->GetPaneDigits(1, FALSE), 2);
}

TEST_F(KLineWndTest, ZoomAndScrollStopAtTheDataEnds) {
    StoreBars(id, 150);
    MakeChart(800, 600);
    Show(id);
    ASSERT_TRUE(wnd->m_Series.endsAtNewest);
    const int newest = wnd->Bar(wnd->FirstVisible() + wnd->VisibleCount() - 1).time;
    // Forward at the newest page changes nothing.
    wnd->PageForward();
    wnd->MoveForward();
    EXPECT_EQ(wnd->Bar(wnd->FirstVisible() + wnd->VisibleCount() - 1).time, newest);
    // Backward until the oldest bar: every page stays full of real bars.
    for (int k = 0; k < 10; ++k) {
        wnd->PageBackward();
        ASSERT_GT(wnd->VisibleCount(), 0) << k;
        for (int i = wnd->FirstVisible(); i < wnd->FirstVisible() + wnd->VisibleCount(); ++i)
            ASSERT_GE(static_cast<std::uint32_t>(wnd->Bar(i).time), kDay0) << k;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(wnd->Bar(wnd->FirstVisible()).time), kDay0);
    EXPECT_FALSE(wnd->m_Series.endsAtNewest);
    Paint();
    // Forward again until the newest bar: the chart follows it once more.
    for (int k = 0; k < 10 && !wnd->m_Series.endsAtNewest; ++k) wnd->PageForward();
    EXPECT_TRUE(wnd->m_Series.endsAtNewest);
    EXPECT_EQ(wnd->Bar(wnd->FirstVisible() + wnd->VisibleCount() - 1).time, newest);
    EXPECT_EQ(wnd->m_nAnchorTime, 0);
    // Zoom to both ends of the bar width.
    for (int k = 0; k < 40; ++k) wnd->ZoomIn();
    EXPECT_LE(wnd->m_nBarWidth, 65);
    EXPECT_GE(wnd->GetVisibleCapacity(), 10);
    Paint();
    for (int k = 0; k < 40; ++k) wnd->ZoomOut();
    EXPECT_EQ(wnd->m_nBarWidth, 1);
    EXPECT_EQ(wnd->m_nBarGap, 0);
    Paint();
    // Keys and wheel take the same paths.
    wnd->OnMouseWheel(120);
    EXPECT_EQ(wnd->m_nBarWidth, 3);
    wnd->OnKeyDown(VK_DOWN);
    EXPECT_EQ(wnd->m_nBarWidth, 1);
    wnd->OnKeyDown(VK_LEFT);  // crosshair on at the last bar
    EXPECT_TRUE(wnd->m_bCross);
    for (int k = 0; k < 300; ++k) wnd->OnKeyDown(VK_LEFT);
    EXPECT_EQ(static_cast<std::uint32_t>(wnd->Bar(wnd->FirstVisible()).time), kDay0);
    Paint();
}

TEST_F(KLineWndTest, ProductWithoutBarsAndEmptyWindowPaintNothingWrong) {
    MakeChart(800, 600);
    Paint();  // no product at all
    Show(emptyId);
    EXPECT_EQ(wnd->VisibleCount(), -1);
    wnd->OnMouseEnter();
    wnd->OnMouseMove(100, 100);
    wnd->OnLButtonDblClk(100, 100);
    wnd->ZoomIn();
    wnd->PageBackward();
    wnd->OnKeyDown(VK_LEFT);
    wnd->SetPaneCount(5);
    wnd->SetIndicator(u"KDJ");
    wnd->UpdateData(emptyId, FALSE);
    const platform::WindowImage img = Picture();
    const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
    const RECT plot{0, wnd->GetPaneTop(0), wnd->GetChartRight(), wnd->GetPlotBottom(0)};
    EXPECT_EQ(img.CountColour(plot, bg), (plot.right - plot.left) * (plot.bottom - plot.top));
    // The bars arrive: the next notice shows them.
    StoreBars(emptyId, 50);
    wnd->UpdateData(emptyId, FALSE);
    EXPECT_EQ(wnd->VisibleCount(), 50);
    // One bar only: scales, zoom and paint cope with a zero price range.
    StoreBars(id, 1);
    wnd->SetProduct(id, FALSE);
    Paint();
    wnd->ZoomIn();
    wnd->OnKeyDown(VK_RIGHT);
    Paint();
}

// A login again: the bars go, the window changes height meanwhile (the trade panel comes back
// under the chart) and the bars return. Each indicator pane's title row is drawn on its pane, not
// where the pane was before.
TEST_F(KLineWndTest, TitleRowsFollowTheirPanesWhileTheBarsAreGone) {
    StoreBars(id, 200);
    MakeChart(1000, 900);
    Show(id);
    wnd->UpdateData(id, FALSE);
    Paint();
    const auto titleTop = [&] {
        const auto& buttons = wnd->m_vecPane[1]->titleButtons;
        return buttons.empty() ? -1 : static_cast<int>(buttons[0].rect.top);
    };
    ASSERT_EQ(titleTop(), wnd->GetPaneRectTop(1));
    const int tallTop = wnd->GetPaneRectTop(1);

    CKLineData& data = CData::GetInstance()->GetKLineData();
    data.ClearData();
    data.Init();
    wnd->UpdateData(id, FALSE);
    ASSERT_FALSE(wnd->HasBars());
    wnd->OnSize(1000, 700);
    ASSERT_NE(wnd->GetPaneRectTop(1), tallTop);

    StoreBars(id, 200);
    wnd->UpdateData(id, FALSE);
    ASSERT_TRUE(wnd->HasBars());
    const platform::WindowImage img = Picture();
    const int top = wnd->GetPaneRectTop(1);
    EXPECT_EQ(titleTop(), top);
    // The title's text is there: its row holds more than the pane's ground.
    const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
    const RECT row{wnd->GetChartLeft(), top, wnd->GetChartLeft() + 90, top + 13};
    EXPECT_LT(img.CountColour(row, bg), (row.right - row.left) * (row.bottom - row.top) * 9 / 10);
}

TEST_F(KLineWndTest, IndicatorParametersAtTheirLimitsStayInTheirPane) {
    StoreBars(id, 120);
    MakeChart(800, 600);
    Show(id);
    CFormularContent* macd = CData::GetInstance()->GetKLineData().FindFormular(u"MACD");
    ASSERT_NE(macd, nullptr);
    const auto saved = macd->currentValues;
    const auto savedFlag = macd->data.useCurrentValues;
    macd->data.useCurrentValues = 1;
    // The main pane looks the same whatever the sub-pane's parameters: nothing spills over.
    std::vector<std::uint32_t> mains;
    const RECT main{0, 0, wnd->GetChartRight(), wnd->GetPaneRectBottom(0)};
    for (float v : {2.0f, 200.0f, 0.0f, -5.0f, 1e9f}) {
        for (int k = 0; k < 3; ++k) macd->currentValues[static_cast<std::size_t>(k)] = v;
        wnd->m_nActivePane = 1;
        wnd->SetIndicator(u"MACD");
        wnd->RecalcAllIndicators();
        wnd->CalcScales(1);
        EXPECT_TRUE(std::isfinite(wnd->m_vecPane[1]->min) && std::isfinite(wnd->m_vecPane[1]->max)) << v;
        const platform::WindowImage img = Picture();
        std::vector<std::uint32_t> px;
        for (int y = main.top; y < main.bottom; y += 3)
            for (int x = main.left; x < main.right; x += 3) px.push_back(img.Pixel(x, y));
        if (mains.empty())
            mains = px;
        else
            EXPECT_EQ(px, mains) << v;
    }
    macd->currentValues = saved;
    macd->data.useCurrentValues = savedFlag;
}

TEST_F(KLineWndTest, LiveQuoteOnTheLastBarRepaintsOnlyAStrip) {
    StoreBars(id, 300);
    MakeChart(1000, 700);
    Show(id);
    wnd->UpdateData(id, FALSE);  // the first notice after the first bars recomputes and redraws all
    Paint();
    ASSERT_EQ(screen->GetLowestDirtyLayer(), -1) << "painted";
    // The newest bar moves a little: only its strip is dirty on the bar layer.
    const int lastIdx = wnd->FirstVisible() + wnd->VisibleCount() - 1;
    const KLineBar last = wnd->Bar(lastIdx);
    std::vector<std::uint8_t> buf(sizeof(PushedKLine) + sizeof(KLineWireBar));
    PushedKLine h{id, 5, 0, 1};
    KLineWireBar b{static_cast<std::uint32_t>(last.time), last.open, last.high, last.low,
                   (last.high + last.low) / 2, last.volume, last.amount};
    std::memcpy(buf.data(), &h, sizeof h);
    std::memcpy(buf.data() + sizeof h, &b, sizeof b);
    CData::GetInstance()->GetKLineData().SaveKLine(id, 5, reinterpret_cast<const PushedKLine*>(buf.data()));
    wnd->UpdateData(id, FALSE);
    const RECT farLeft{5, wnd->GetPaneTop(0) + 5, 200, wnd->GetPlotBottom(0) - 5};
    EXPECT_FALSE(screen->IsLayerRectDirty(0, farLeft));
    const int xLast = wnd->IndexToX(lastIdx);
    const RECT lastBar{xLast, wnd->GetPaneTop(0), xLast + wnd->m_nBarWidth, wnd->GetPlotBottom(0)};
    EXPECT_TRUE(screen->IsLayerRectDirty(0, lastBar));
}

// The strip a live quote repaints (bars, lines, volume bars, grid, axes and labels drawn only
// where they meet the dirty area) leaves the picture a repaint of everything gives.
TEST_F(KLineWndTest, LiveQuoteStripRepaintMatchesAFullRepaint) {
    ShowFivePanesOfIndicators();
    const int lastIdx = wnd->FirstVisible() + wnd->VisibleCount() - 1;
    // Closes inside the bar's range keep every scale, so the update stays a strip.
    for (const float towards : {0.25f, 0.75f}) {
        PushClose(lastIdx, towards);
        const RECT farLeft{5, wnd->GetPaneTop(0) + 5, 200, wnd->GetPlotBottom(0) - 5};
        ASSERT_FALSE(screen->IsLayerRectDirty(0, farLeft)) << "a strip, not the whole chart";
        screen->UpdateWindow();
        platform::PumpPending();
        platform::WindowImage strip;
        platform::RenderWindow(host->GetSafeHwnd(), strip);
        const platform::WindowImage whole = Picture();
        ASSERT_EQ(strip.pixels.size(), whole.pixels.size());
        int differ = 0, firstX = -1, firstY = -1;
        for (std::size_t i = 0; i < whole.pixels.size(); ++i)
            if (strip.pixels[i] != whole.pixels[i] && differ++ == 0) {
                firstX = static_cast<int>(i) % whole.width;
                firstY = static_cast<int>(i) / whole.width;
            }
        EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY << " for close at " << towards;
    }
}

// The upper layers are drawn straight onto the window over the bars' layer. What the window keeps
// after repaints of only what changed (a live quote, the crosshair on and moving, a repaint of
// one upper layer alone) is what a repaint of everything gives.
TEST_F(KLineWndTest, WindowAfterPartialRepaintsMatchesAFullRepaint) {
    ShowFivePanesOfIndicators();
    const auto render = [&] {
        platform::WindowImage img;
        platform::RenderWindow(screen->GetSafeHwnd(), img);
        return img;
    };
    const auto expectKeptAsWhole = [&](const char* step) {
        screen->UpdateWindow();
        platform::PumpPending();
        ASSERT_EQ(screen->GetLowestDirtyLayer(), -1) << step;
        // The image as the paints left it, read without painting.
        platform::WindowImage kept;
        ASSERT_TRUE(platform::KeptWindowImage(screen->GetSafeHwnd(), kept));
        Paint();
        const platform::WindowImage whole = render();
        ASSERT_EQ(kept.pixels.size(), whole.pixels.size()) << step;
        int differ = 0, firstX = -1, firstY = -1;
        for (std::size_t i = 0; i < whole.pixels.size(); ++i)
            if (kept.pixels[i] != whole.pixels[i] && differ++ == 0) {
                firstX = static_cast<int>(i) % whole.width;
                firstY = static_cast<int>(i) / whole.width;
            }
        EXPECT_EQ(differ, 0) << step << ": first at " << firstX << "," << firstY;
    };
    const int lastIdx = wnd->FirstVisible() + wnd->VisibleCount() - 1;
    const auto quote = [&](float towards) { PushClose(lastIdx, towards); };
    quote(0.25f);
    expectKeptAsWhole("live quote");
    wnd->OnMouseEnter();
    const int x = wnd->IndexToX(wnd->FirstVisible() + wnd->VisibleCount() / 2) + wnd->m_nBarWidth / 2;
    const int y = (wnd->GetPaneTop(0) + wnd->GetPlotBottom(0)) / 2;
    wnd->OnMouseMove(x, y);
    wnd->OnLButtonDblClk(x, y);
    ASSERT_TRUE(wnd->m_bCross);
    expectKeptAsWhole("crosshair on");
    for (int k = 1; k <= 3; ++k) {
        wnd->OnMouseMove(x + 41 * k, y + 17 * k);
        screen->UpdateWindow();
        platform::PumpPending();
    }
    expectKeptAsWhole("crosshair moved three times");
    quote(0.75f);
    expectKeptAsWhole("live quote under the crosshair");
    for (int layer : {1, 2}) {
        screen->InvalidateLayers(layer, RECT{100, 100, 600, 400});
        expectKeptAsWhole(layer == 1 ? "middle layer alone" : "top layer alone");
    }
}

TEST_F(KLineWndTest, StateStringRoundTripsAndDamagedOnesChangeNothing) {
    StoreBars(id, 100);
    MakeChart(800, 600);
    Show(id);
    wnd->SetPeriod(5, FALSE);
    wnd->ZoomIn();
    wnd->SetIndicator(u"BOLL");
    const int size = wnd->GetChartStateSize(true);
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(size));
    wnd->WriteChartState(blob.data());
    std::vector<ChartStateRecord> recs;
    ASSERT_TRUE(ParseChartState(blob.data(), size, recs, nullptr));
    EXPECT_EQ(recs.size(), 1u + 5u + 1u + 4u);
    // A second chart takes the look from the string.
    CKLineWnd other;
    screen->AddWnd(&other, nullptr, FALSE, RECT{0, 0, 800, 600});
    other.LoadChartState(blob.data(), size);
    EXPECT_EQ(other.m_nBarWidth, 7);
    EXPECT_EQ(other.m_nPeriod, 5);
    // Damaged: refused with the look kept.
    other.m_nBarWidth = 3;
    std::vector<std::uint8_t> cut(blob.begin(), blob.begin() + size - 3);
    other.LoadChartState(cut.data(), static_cast<int>(cut.size()));
    EXPECT_EQ(other.m_nBarWidth, 3);
    blob[8] = 77;  // unknown type
    other.LoadChartState(blob.data(), size);
    EXPECT_EQ(other.m_nBarWidth, 3);
}

}  // namespace
}  // namespace charttest
