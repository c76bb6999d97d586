// The intraday chart on a real screen: its points, running average and scales against the
// intraday store, the symmetric price range, what it paints in both skins, days with no, one or
// gap-filled minutes, the crosshair keys, the day stepping and its saved state.
#include "ChartTestUtil.h"

#include <limits>

#include "chart/ChartHelpers.h"
#include "chart/FenShiWnd.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"

namespace charttest {
namespace {

constexpr std::uint32_t kFenShiWndMonday = 1772409600;  // 2026-03-02 00:00 UTC
constexpr std::uint32_t kFenShiWndTuesday = kFenShiWndMonday + 86400;  // the trading day from Monday 18:00 UTC

class FenShiWndTest : public ChartFixture {
protected:
    std::unique_ptr<CFenShiWnd> fs;

    void TearDown() override {
        fs.reset();
        ResetClocks();
        ChartFixture::TearDown();
    }
    void SetUp() override {
        ChartFixture::SetUp();
        CFenShiWnd::ClearLastState();
        TradeRoundTheClock(id);
    }
    void StoreDay(std::int32_t pid, std::uint32_t dayStart, int n, float prevClose, int gap = 0, unsigned seed = 3) {
        StoreIntradayDay(pid, dayStart, n, prevClose, gap, seed);
    }
    void MakeFenShi(int w = 1000, int h = 700) {
        width = w;
        height = h;
        host = std::make_unique<ChartHost>(w, h);
        screen = std::make_unique<CVirtualScreen>();
        ASSERT_TRUE(screen->CreateScreen(host.get(), CRect(0, 0, w, h), 100));
        for (int l : {0, 1, 2}) screen->AddLayer(l);
        fs = std::make_unique<CFenShiWnd>();
        screen->AddWnd(fs.get(), nullptr, TRUE, RECT{0, 0, w, h});
    }
    void ShowFenShi(std::int32_t pid) {
        fs->SetActive(TRUE);
        fs->SetProduct(pid, FALSE);
    }
    platform::WindowImage FenShiPicture() {
        screen->InvalidateWnd(0, fs.get());
        screen->InvalidateWnd(2, fs.get());
        screen->UpdateWindow();
        platform::PumpPending();
        platform::WindowImage img;
        platform::RenderWindow(host->GetSafeHwnd(), img);
        return img;
    }
    void KeepFenShi(const std::string& name) {
        FenShiPicture();
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/chart";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(host->GetSafeHwnd(), folder + "/" + name + ".png");
    }
};

TEST(ChartHelpersTest, RoundingDistancesAndXor) {
    struct {
        double v;
        int expect;
    } ints[] = {{2.98, 2}, {2.995, 3}, {-2.995, -3}, {-2.5, -2}, {7.0, 7}};
    for (const auto& c : ints) EXPECT_EQ(ToIntWithTolerance(c.v), c.expect) << c.v;

    struct {
        double v;
        int digits, mode;
        float expect;
    } rounds[] = {{1.2345, 2, 0, 1.23f}, {1.2345, 2, 1, 1.24f}, {1.2345, 2, -1, 1.23f},
                  {-1.2345, 2, -1, -1.24f}, {1.2301, 2, 1, 1.23f}, {1812.349, 2, 1, 1812.35f}};
    for (const auto& c : rounds)
        EXPECT_FLOAT_EQ(RoundToDigits(c.v, c.digits, c.mode), c.expect) << c.v << " " << c.mode;

    EXPECT_NEAR(PointToSegmentDistance(5, 5, 0, 0, 10, 0), 5.0, 1e-9);
    EXPECT_NEAR(PointToSegmentDistance(5, 5, 10, 0, 20, 0), std::sqrt(50.0), 1e-9);
    EXPECT_NEAR(PointToSegmentDistance(5, 5, 3, 4, 3, 4), std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(PointToSegmentDistance(0, 3, 0, 5, 0, 9), 2.0, 1e-9);
    EXPECT_NEAR(PointToSegmentDistance(1, 7, 0, 5, 0, 9), 1.0, 1e-9);
    EXPECT_EQ(XorColor(0xFFFFFFFF, RGB(86, 52, 18)), static_cast<COLORREF>(RGB(169, 203, 237)));
}

// The half-span about the previous close rounds up to whole units of the last decimal and then to
// a multiple of 5; a flat day has no span and lies on the plot bottom.
TEST_F(FenShiWndTest, MainRangeIsSymmetricAboutThePreviousClose) {
    MakeFenShi(800, 600);
    fs->m_nDigits = 2;
    fs->m_fPreClose = 1800.0f;
    fs->m_fHigh = 1812.34f;
    fs->m_fLow = 1795.0f;
    fs->ComputePaneRange(0);
    EXPECT_NEAR(fs->m_panes[0]->scaleMin, 1787.65, 1e-3);
    EXPECT_NEAR(fs->m_panes[0]->scaleMax, 1812.35, 1e-3);
    fs->m_fHigh = fs->m_fLow = 1800.0f;
    fs->ComputePaneRange(0);
    EXPECT_EQ(ToIntWithTolerance(fs->PriceToY(1800.0f, 0)), fs->GetPlotBottom(0));
    // Pane geometry: one pane takes the height less the time strip; its plot leaves 13 above, 6 below.
    EXPECT_EQ(fs->m_panes[0]->height, 600 - 16);
    EXPECT_EQ(fs->GetPaneTop(0), 13);
    EXPECT_EQ(fs->GetPlotBottom(0), 584 - 6);
    int pane = -1, area = -1;
    EXPECT_TRUE(fs->HitTest(10, 100, &pane, &area));
    EXPECT_EQ(area, 0);
    EXPECT_TRUE(fs->HitTest(300, 5, &pane, &area));
    EXPECT_EQ(area, 1);
    EXPECT_TRUE(fs->HitTest(300, 300, &pane, &area));
    EXPECT_EQ(area, 2);
    EXPECT_FALSE(fs->HitTest(65, 300, &pane, &area)) << "the gap next to the axis";
    EXPECT_FALSE(fs->HitTest(300, 590, &pane, &area)) << "the time strip";
}

// Every point of the chart is the store's minute; the average is the running mean of the prices;
// the price line passes through each minute's pixel.
TEST_F(FenShiWndTest, PointsFollowTheStoreMinuteByMinute) {
    SetMarketServerTime(kFenShiWndTuesday + 3600);  // after the session of the day
    StoreDay(id, kFenShiWndTuesday, 300, 2000.0f);
    MakeFenShi(1000, 700);
    ShowFenShi(id);
    ASSERT_EQ(fs->m_nDayCount, 1);
    auto day = std::make_unique<UptrendDay>();
    ASSERT_TRUE(CData::GetInstance()->GetUptrendData().GetDayUptrend(id, kFenShiWndTuesday, *day));
    ASSERT_EQ(static_cast<int>(fs->m_points.size()), day->count);
    double sum = 0;
    for (int i = 0; i < day->count; ++i) {
        const MinutePoint& p = fs->Point(i);
        EXPECT_EQ(p.time, day->points[i].time) << i;
        EXPECT_FLOAT_EQ(p.price, day->points[i].price) << i;
        EXPECT_FLOAT_EQ(p.volume, day->points[i].volume) << i;
        sum += p.price;
        EXPECT_NEAR(p.average, sum / (i + 1), 1e-3) << i;
    }
    // The x scale spans the whole session plus one position.
    int minutes = 1;
    for (const auto& s : fs->m_sessions) minutes += s.Minutes();
    EXPECT_NEAR(fs->m_fXScale, (1000.0 - 2 * 65 - 2) / minutes, 1e-9);
    // An x a hair short of a point counts as that point; anything else is truncated.
    EXPECT_EQ(fs->XToIndex(9.995 * fs->m_fXScale + 66), 10);
    EXPECT_EQ(fs->XToIndex(9.98 * fs->m_fXScale + 66), 9);
    // The range covers every price and is symmetric.
    const FenShiPane& main = *fs->m_panes[0];
    EXPECT_NEAR(main.scaleMax - fs->m_fPreClose, fs->m_fPreClose - main.scaleMin, 1e-3);
    for (int i = 0; i < day->count; ++i) {
        EXPECT_GE(day->points[i].price, main.scaleMin - 1e-3);
        EXPECT_LE(day->points[i].price, main.scaleMax + 1e-3);
    }
    const platform::WindowImage img = FenShiPicture();
    const COLORREF line = CColorManager::GetInstance()->GetColor(81);
    int checked = 0, on = 0;
    for (int i = 0; i < day->count; i += 11) {
        const int x = fs->IndexToX(i), y = ToIntWithTolerance(fs->PriceToY(fs->Point(i).price, 0));
        ++checked;
        bool hit = false;
        for (int dy = -1; dy <= 1; ++dy) hit |= img.Pixel(x, y + dy) == line;
        on += hit;
    }
    EXPECT_GE(on, checked * 9 / 10);
}

// No data, a day with only its previous close and a day with a gap: drawn sensibly.
TEST_F(FenShiWndTest, EmptySingleAndGapFilledDays) {
    MakeFenShi(800, 500);
    ShowFenShi(emptyId);
    EXPECT_EQ(fs->m_nDayCount, -1);
    fs->UpdateInfoBox();
    EXPECT_TRUE(fs->m_infoRows.empty());
    fs->OnMouseWheel(120);
    fs->OnKeyDown(VK_LEFT);
    EXPECT_FALSE(fs->m_bCross) << "no points: the keys do nothing";
    {
        const platform::WindowImage img = FenShiPicture();
        const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
        const RECT plot{70, 20, 700, 400};
        EXPECT_EQ(img.CountColour(plot, bg), (plot.right - plot.left) * (plot.bottom - plot.top));
    }

    // One minute only.
    SetMarketServerTime(kFenShiWndTuesday - 6 * 3600 + 90);
    StoreDay(id, kFenShiWndTuesday, 1, 2000.0f);
    ShowFenShi(id);
    ASSERT_EQ(fs->m_nDayCount, 1);
    ASSERT_GE(fs->m_points.size(), 1u);
    EXPECT_LE(fs->m_points.size(), 3u);
    FenShiPicture();

    // A gap of 30 minutes is filled with the last price and no volume.
    ResetClocks();
    CData::GetInstance()->GetUptrendData().ClearData();
    SetMarketServerTime(kFenShiWndTuesday + 3600);
    StoreDay(id, kFenShiWndTuesday, 100, 2000.0f, 30);
    fs->SetProduct(id, FALSE);
    ASSERT_GT(fs->m_points.size(), 130u);
    const MinutePoint& before = fs->Point(50);
    for (int m = 51; m <= 80; ++m) {
        EXPECT_FLOAT_EQ(fs->Point(m).price, before.price) << m;
        EXPECT_FLOAT_EQ(fs->Point(m).volume, 0.0f) << m;
    }
    KeepFenShi("fenshi_gap");
}

// A day of a product whose session crosses midnight: the time strip labels run from the start
// hour past 24:00, and the x scale holds the whole session.
TEST_F(FenShiWndTest, SessionCrossingMidnightKeepsItsLength) {
    SetMarketServerTime(kFenShiWndTuesday + 3600);
    StoreDay(id, kFenShiWndTuesday, 400, 2000.0f);
    MakeFenShi(1000, 600);
    ShowFenShi(id);
    ASSERT_FALSE(fs->m_sessions.empty());
    for (const auto& s : fs->m_sessions) {
        EXPECT_GT(s.endHour * 60 + s.endMinute, s.startHour * 60 + s.startMinute);
        EXPECT_LE(s.Minutes(), 24 * 60);
    }
    // The session opens at 18:00 UTC and ends the next day: its end hour is stored past 24.
    EXPECT_GT(fs->m_sessions.back().endHour, 23);
    // A display time zone change while open only moves the labels.
    const int pts = static_cast<int>(fs->m_points.size());
    SetUserTimeZone(9);
    fs->UpdateData(id, 0);
    EXPECT_EQ(static_cast<int>(fs->m_points.size()), pts);
    FenShiPicture();
    SetUserTimeZone(8);
}

// The chart a person sees: VOL and MACD panes under the price and average lines, an MA overlay,
// the crosshair with its tags and the information box; in both skins.
TEST_F(FenShiWndTest, RendersPanesOverlayCrosshairAndInfoBoxInBothSkins) {
    SetMarketServerTime(kFenShiWndTuesday + 3600);
    StoreDay(id, kFenShiWndTuesday, 600, 2000.0f);
    for (int skin : {0, 1}) {
        SetSkin(skin);
        CFenShiWnd::ClearLastState();
        MakeFenShi(1000, 700);
        ShowFenShi(id);
        fs->SetPaneCount(3);
        fs->m_nActiveSub = 1;
        fs->SetIndicator(u"VOL");
        fs->m_nActiveSub = 2;
        fs->SetIndicator(u"MACD");
        fs->SetIndicator(u"MA");
        ASSERT_EQ(fs->m_overlays.size(), 1u);
        EXPECT_GT(fs->m_subSets[1]->lineCount, 0);
        EXPECT_EQ(fs->GetPaneDigits(1), 0) << "volume panes show whole numbers";
        const int x = fs->IndexToX(300);
        const int y = (fs->GetPaneTop(0) + fs->GetPlotBottom(0)) / 2;
        fs->OnMouseEnter();
        fs->OnMouseMove(x, y);
        fs->OnLButtonDblClk(x, y);
        ASSERT_TRUE(fs->m_bCross);
        fs->UpdateInfoBox();
        EXPECT_EQ(fs->m_infoRows.size(), 10u) << "FX products have no volume rows";
        KeepFenShi(skin == 0 ? "fenshi_black" : "fenshi_white");
        const platform::WindowImage img = FenShiPicture();
        const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
        EXPECT_EQ(img.Pixel(5, 5), bg);
        // Red labels below the previous close, green above, on the left axis.
        const RECT axis{0, fs->GetPaneTop(0), 62, fs->GetPlotBottom(0)};
        EXPECT_GT(img.CountColour(axis, CColorManager::GetInstance()->GetColor(172)), 20) << skin;
        EXPECT_GT(img.CountColour(axis, CColorManager::GetInstance()->GetColor(173)), 20) << skin;
        // Volume bars in the VOL pane, the crosshair's vertical line through the panes.
        const RECT vol{70, fs->GetPaneTop(1), 930, fs->GetPlotBottom(1)};
        EXPECT_GT(img.CountColour(vol, 0x00C0C0), 100);
        const COLORREF cross = CColorManager::GetInstance()->GetColor(58);
        int hits = 0;
        for (int yy = fs->GetPaneTop(2); yy < fs->GetPlotBottom(2); ++yy) hits += img.Pixel(x, yy) == cross;
        EXPECT_GT(hits, 10);
        // The information box stands at the left place with a row per entry.
        const COLORREF box = CColorManager::GetInstance()->GetColor(55);
        EXPECT_GT(img.CountColour(RECT{66, 1, 66 + 65, 100}, box), 500) << skin;
        fs.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// A box line (STICKLINE) is drawn and hit as its boxes: each at its point between its two values,
// as wide as given, filled or hollow; a click beside, above or between boxes hits nothing.
TEST_F(FenShiWndTest, BoxLinesAreDrawnAndHitAsTheirBoxes) {
    SetMarketServerTime(kFenShiWndTuesday + 3600);
    StoreDay(id, kFenShiWndTuesday, 600, 2000.0f);
    MakeFenShi(1000, 700);
    ShowFenShi(id);
    const int n = static_cast<int>(fs->m_points.size());
    ASSERT_GT(n, 300);
    auto set = std::make_unique<ZhiBiaoLineSet>();
    set->name = u"BOXES";
    set->lineCount = 2;
    // Line 0: a filled box at minute 100; line 1: a hollow one at minute 200; both 9 wide.
    const COLORREF filled = RGB(250, 10, 200), hollow = RGB(10, 240, 250);
    for (int k = 0; k < 2; ++k) {
        ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(k)];
        l.Reserve(n);
        std::fill(l.values.begin(), l.values.end(), std::numeric_limits<double>::quiet_NaN());
        l.line.first = 0;
        l.line.last = n - 1;
        l.line.kind = FORMULA_DRAW_STICKLINE;
        l.line.hollow = k;
        l.color = static_cast<int>(k == 0 ? filled : hollow);
        l.line.floatPerBar.assign(static_cast<std::size_t>(n), 1.0f);
        const int i = k == 0 ? 100 : 200;
        l.values[static_cast<std::size_t>(i)] = 1999.0;
        l.line.points.push_back(LooseValue{i, 2001.0});
        l.line.floatPerBar[static_cast<std::size_t>(i)] = 9.0f;
    }
    const int top = ToIntWithTolerance(fs->PriceToY(2001.0f, 0)), bottom = ToIntWithTolerance(fs->PriceToY(1999.0f, 0));
    ASSERT_GT(bottom - top, 10);
    const int mid = (top + bottom) / 2;
    const int x1 = fs->IndexToX(100), x2 = fs->IndexToX(200), between = (x1 + x2) / 2;
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case& c : {Case{x1, mid, true}, Case{x1 + 3, top + 1, true}, Case{x2 - 4, bottom, true}, Case{x1 + 12, mid, false},
                          Case{x1, top - 8, false}, Case{between, mid, false}, Case{x1 - 5, mid, false}, Case{x1 + 5, mid, false}}) {
        EXPECT_EQ(fs->HitTestIndicator(set.get(), 0, c.x, c.y), c.hit) << c.x << "," << c.y;
    }

    // On the chart as an overlay: the filled box covers its 9 x (bottom - top + 1) pixels and
    // nothing beside it; the hollow one is a frame round a box of the chart's own colours.
    fs->m_overlays.push_back(std::move(set));
    const platform::WindowImage img = FenShiPicture();
    const int h = bottom - top + 1;
    EXPECT_EQ(img.CountColour(RECT{x1 - 4, top, x1 + 5, bottom + 1}, filled), 9 * h);
    EXPECT_EQ(img.CountColour(RECT{x1 - 20, top - 20, x1 + 21, bottom + 21}, filled), 9 * h) << "nothing beside the box";
    EXPECT_EQ(img.CountColour(RECT{x2 - 4, top, x2 + 5, bottom + 1}, hollow), 2 * 9 + 2 * (h - 2));
    EXPECT_EQ(img.CountColour(RECT{x2 - 3, top + 1, x2 + 4, bottom}, hollow), 0) << "a hollow box is not filled";
}

// After a language switch the information box names the product in the new language at once.
TEST_F(FenShiWndTest, InfoBoxNamesTheProductInTheNewLanguage) {
    SetMarketServerTime(kFenShiWndTuesday + 3600);
    StoreDay(id, kFenShiWndTuesday, 200, 2000.0f);
    MakeFenShi(1000, 600);
    ShowFenShi(id);
    fs->OnKeyDown(VK_LEFT);
    ASSERT_GE(fs->m_infoRows.size(), 2u);
    EXPECT_EQ(std::next(fs->m_infoRows.begin())->text, CString(u"现货黄金"));
    for (const auto& [lang, name] : {std::pair{2, u"Spot Gold"}, std::pair{3, u"Spot Gold"}, std::pair{0, u"现货黄金"}}) {
        CTextRes::GetInstance()->SetLangType(lang);
        CData::GetInstance()->GetDict().OnLanguageChanged(lang);
        fs->OnLanguageChange();
        ASSERT_GE(fs->m_infoRows.size(), 2u);
        EXPECT_EQ(std::next(fs->m_infoRows.begin())->text, CString(name)) << lang;
    }
}

// Left and Right step the crosshair minute by minute; Esc turns it off; the wheel and the Up and
// Down keys change the number of days shown between one and six.
TEST_F(FenShiWndTest, KeysMoveTheCrosshairAndChangeTheDays) {
    SetMarketServerTime(kFenShiWndTuesday + 5 * 86400 + 3600);
    for (int d = 0; d < 4; ++d) StoreDay(id, kFenShiWndTuesday + d * 86400u, 200, 2000.0f + d, 0, 5 + d);
    MakeFenShi(1000, 600);
    ShowFenShi(id);
    ASSERT_EQ(fs->m_nDayCount, 1);
    const int n = static_cast<int>(fs->m_points.size());
    fs->OnKeyDown(VK_LEFT);
    EXPECT_TRUE(fs->m_bCross);
    EXPECT_EQ(fs->XToIndex(fs->m_fCrossX), n - 1) << "Left turns the crosshair on at the last minute";
    fs->OnKeyDown(VK_RIGHT);
    EXPECT_EQ(fs->XToIndex(fs->m_fCrossX), n - 1) << "Right at the last minute does nothing";
    fs->OnKeyDown(VK_LEFT);
    EXPECT_EQ(fs->XToIndex(fs->m_fCrossX), n - 2);
    EXPECT_FALSE(fs->m_infoRows.empty());
    fs->OnKeyDown(VK_ESCAPE);
    EXPECT_FALSE(fs->m_bCross);
    fs->OnKeyDown(VK_RIGHT);
    EXPECT_EQ(fs->XToIndex(fs->m_fCrossX), 0) << "Right turns it on at the first minute";

    fs->OnMouseWheel(-120);
    EXPECT_EQ(fs->m_nDayCount, 2);
    fs->OnKeyDown(VK_DOWN);
    fs->OnKeyDown(VK_DOWN);
    fs->OnKeyDown(VK_DOWN);
    EXPECT_EQ(fs->m_nDayCount, 4) << "only four days are stored";
    fs->OnMouseWheel(-120);
    EXPECT_EQ(fs->m_nDayCount, 4) << "the next step starts from the loaded count";
    // With several days the running mean does not restart at a day boundary.
    double sum = 0;
    for (std::size_t i = 0; i < fs->m_points.size(); ++i) {
        sum += fs->m_points[i]->price;
        ASSERT_NEAR(fs->m_points[i]->average, sum / static_cast<double>(i + 1), 1e-3) << i;
    }
    FenShiPicture();
    fs->OnKeyDown(VK_UP);
    EXPECT_EQ(fs->m_nDayCount, 3);
    fs->SetDays(1);
    fs->OnMouseWheel(120);
    EXPECT_EQ(fs->m_nDayCount, 1) << "one day: wheel up does nothing";
}

// The saved state keeps overlays, the crosshair and the multi-overlay flag; its pane records
// do not change the layout; a damaged record ends the reading without losing what came before.
TEST_F(FenShiWndTest, ChartStateRoundTripAndDamage) {
    SetMarketServerTime(kFenShiWndTuesday + 3600);
    StoreDay(id, kFenShiWndTuesday, 200, 2000.0f);
    MakeFenShi(800, 600);
    ShowFenShi(id);
    fs->SetMultiOverlay(TRUE);
    fs->SetIndicator(u"MA");
    fs->SetIndicator(u"BOLL");
    fs->SetIndicator(u"MA");  // already shown: nothing
    fs->m_bCross = 1;
    fs->SetPaneCount(3);
    const int size = fs->GetChartStateSize(true);
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(size));
    fs->WriteChartState(blob.data());
    EXPECT_EQ(size, 160 + (2 * 2 + 18) + (2 * 4 + 18) +
                        2 * (fs->m_subSets[0]->name.GetLength() + fs->m_subSets[1]->name.GetLength() + 44));

    CFenShiWnd::ClearLastState();
    auto other = std::make_unique<CFenShiWnd>();
    screen->AddWnd(other.get(), nullptr, FALSE, RECT{0, 0, 800, 600});
    other->LoadChartState(blob.data(), size);
    ASSERT_EQ(other->m_overlays.size(), 2u);
    EXPECT_EQ(other->m_overlays.front()->name, CString(u"MA"));
    EXPECT_EQ(other->m_overlays.back()->name, CString(u"BOLL"));
    EXPECT_TRUE(other->m_bCross);
    EXPECT_TRUE(other->m_bMultiOverlay);
    EXPECT_EQ(other->GetPaneCount(), 1) << "the pane records do not set the layout";
    // The next window starts from the latest state.
    EXPECT_FALSE(CFenShiWnd::GetLastState().empty());

    // A record whose length runs past the end: the overlays before it stay.
    std::vector<std::uint8_t> cut(blob.begin(), blob.begin() + 160 + 22 + 6);
    auto third = std::make_unique<CFenShiWnd>();
    screen->AddWnd(third.get(), nullptr, FALSE, RECT{0, 0, 800, 600});
    third->LoadChartState(cut.data(), static_cast<int>(cut.size()));
    ASSERT_EQ(third->m_overlays.size(), 1u);
    EXPECT_EQ(third->m_overlays.front()->name, CString(u"MA"));
    std::uint32_t zero = 0;
    std::memcpy(cut.data(), &zero, 4);  // a record length of 0 at the start
    auto fourth = std::make_unique<CFenShiWnd>();
    screen->AddWnd(fourth.get(), nullptr, FALSE, RECT{0, 0, 800, 600});
    fourth->LoadChartState(cut.data(), static_cast<int>(cut.size()));
    EXPECT_TRUE(fourth->m_overlays.empty());
    EXPECT_EQ(fourth->GetPaneCount(), 1);
    other.reset();
    third.reset();
    fourth.reset();
}

}  // namespace
}  // namespace charttest
