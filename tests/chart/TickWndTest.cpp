// The tick chart on a real screen: paging through the tick store by anchor, zoom, drag and keys,
// a new tick shifting only a following page, its price range, what it paints in both skins, an
// empty and a single-tick store, and its saved state.
#include "ChartTestUtil.h"

#include "chart/ChartHelpers.h"
#include "chart/TickWnd.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace charttest {
namespace {

constexpr std::uint32_t kStart = 1772409600 + 10 * 3600;  // 2026-03-02 10:00 UTC

class TickWndTest : public ChartFixture {
protected:
    std::unique_ptr<CTickWnd> tw;

    void SetUp() override {
        ChartFixture::SetUp();
        CTickWnd::ClearLastState();
    }
    void TearDown() override {
        tw.reset();
        // The layout and smoothing options are process-wide.
        int* options = CConfig::GetInstance()->m_aOptions;
        options[8] = options[12] = 1;
        options[14] = 0;
        ChartFixture::TearDown();
    }
    void StoreTicks(std::int32_t pid, int from, int to, unsigned seed = 11) { StoreTickWalk(pid, from, to, kStart, seed); }
    // Ticks at the given times with sequence numbers from `from` on, prices walking by the cent.
    void StoreTimes(std::int32_t pid, int from, const std::vector<std::uint32_t>& times) {
        const int n = static_cast<int>(times.size());
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{pid, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{times[static_cast<std::size_t>(i)], 2000.0f + static_cast<float>(i % 7) / 100.0f, 1, {},
                         static_cast<std::uint32_t>(from + i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(pid, reinterpret_cast<const PushedTicks*>(buf.data())));
    }
    void MakeTick(int w = 600, int h = 500) {
        width = w;
        height = h;
        host = std::make_unique<ChartHost>(w, h);
        screen = std::make_unique<CVirtualScreen>();
        ASSERT_TRUE(screen->CreateScreen(host.get(), CRect(0, 0, w, h), 100));
        for (int l : {0, 1, 2}) screen->AddLayer(l);
        tw = std::make_unique<CTickWnd>();
        screen->AddWnd(tw.get(), nullptr, TRUE, RECT{0, 0, w, h});
        tw->SetActive(TRUE);
    }
    int LastShown() const { return static_cast<int>(tw->Tick(tw->First() + tw->Count() - 1).index); }
    int FirstShown() const { return static_cast<int>(tw->Tick(tw->First()).index); }
    platform::WindowImage TickPicture() {
        screen->InvalidateWnd(0, tw.get());
        screen->InvalidateWnd(2, tw.get());
        screen->UpdateWindow();
        platform::PumpPending();
        platform::WindowImage img;
        platform::RenderWindow(host->GetSafeHwnd(), img);
        return img;
    }
    void KeepTick(const std::string& name) {
        TickPicture();
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/chart";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(host->GetSafeHwnd(), folder + "/" + name + ".png");
    }
};

// A page holds capacity minus the right margin; paging back ends the page before the first shown
// tick, paging forward again returns to following the newest; the oldest page stops paging back.
TEST_F(TickWndTest, PagesThroughTheStoreByAnchor) {
    StoreTicks(id, 0, 1200);
    MakeTick(600, 500);
    tw->SetProduct(id, FALSE);
    const int g = tw->GetCapacity() - tw->m_nRightMargin;
    EXPECT_EQ(tw->GetCapacity(), 600 - 66);
    ASSERT_EQ(tw->Count(), g);
    EXPECT_EQ(LastShown(), 1199);
    EXPECT_TRUE(tw->FollowsNewest());
    const int first = FirstShown();
    tw->MoveBackward();
    EXPECT_EQ(LastShown(), first - 1) << "the page ends just before the old first tick";
    EXPECT_FALSE(tw->FollowsNewest());
    const int second = FirstShown();
    tw->MoveBackward();
    EXPECT_EQ(FirstShown(), 0) << "a short oldest page is filled from the oldest tick on";
    EXPECT_EQ(tw->Count(), g);
    EXPECT_EQ(tw->m_nAnchorId, second) << "the anchor stays that of the backward request";
    EXPECT_TRUE(tw->m_bExcludeAnchor);
    EXPECT_FALSE(tw->m_bForward);
    tw->MoveBackward();
    EXPECT_EQ(tw->m_nAnchorId, 0);
    tw->MoveBackward();  // the oldest tick anchors the page: nothing moves
    EXPECT_EQ(tw->m_nAnchorId, 0);
    EXPECT_EQ(FirstShown(), 0);
    tw->MoveForward();
    EXPECT_EQ(FirstShown(), g) << "the next page starts after the old last tick";
    tw->MoveForward();
    EXPECT_TRUE(tw->FollowsNewest());
    EXPECT_EQ(LastShown(), 1199);
    tw->MoveForward();  // following the newest: nothing to do
    EXPECT_EQ(LastShown(), 1199);

    // A new tick moves a following page on by one tick; an anchored page stays put.
    tw->UpdateData(id, 0);  // the first notice computes the sub-panes once
    const int firstBefore = FirstShown();
    StoreTicks(id, 1200, 1201);
    tw->UpdateData(id, 0);
    EXPECT_EQ(LastShown(), 1200);
    EXPECT_EQ(FirstShown(), firstBefore + 1);
    EXPECT_EQ(tw->Count(), g);
    StoreTicks(id, 1201, 1204);  // three at once: three ticks on
    tw->UpdateData(id, 0);
    EXPECT_EQ(LastShown(), 1203);
    EXPECT_EQ(FirstShown(), firstBefore + 4);
    EXPECT_EQ(tw->Count(), g);
    tw->MoveBackward();
    const int before = LastShown();
    StoreTicks(id, 1204, 1205);
    tw->UpdateData(id, 0);
    EXPECT_EQ(LastShown(), before);
}

// While the page follows the newest tick, a new tick moves the page on by one tick: the drawn
// picture moves left by a step and only what that does not bring into place is drawn again (the
// new strip, the quote marks, the left edge, the time labels that change, the titles and the
// crosshair). What the window keeps after repaints of only those parts - over a run of ticks, a
// tick outside the price range, a louder volume, a zoom, a scroll that widened the margin and a
// page not yet full - is pixel for pixel what a repaint of everything gives, in both skins.
TEST_F(TickWndTest, NewTicksRepaintOnlyWhatTheyChangeAndMatchAFullRepaint) {
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        SetSkin(skin);
        CTickWnd::ClearLastState();
        CData::GetInstance()->GetDetailData().ClearData();
        StoreTicks(id, 0, 814);
        MakeTick(900, 600);
        tw->SetProduct(id, FALSE);
        tw->SetPaneCount(3);
        tw->m_nActiveSub = 2;
        tw->SetIndicator(u"VOL");
        tw->UpdateData(id, 0);  // the first notice computes the sub-panes once
        const int cap = tw->GetCapacity();
        ASSERT_EQ(tw->Count(), cap - 20);
        SymbolInfo info;
        ASSERT_TRUE(CData::GetInstance()->GetDict().GetSymbolInfo(id, &info));
        int seq = 814;
        // One tick and the quote that comes with it.
        auto push = [&](float price, float volume) {
            std::vector<std::uint8_t> buf(sizeof(PushedTicks) + sizeof(TickRecord));
            PushedTicks h{id, 1, {}};
            const TickRecord t{kStart + static_cast<std::uint32_t>(seq) * 5, price, volume, {}, static_cast<std::uint32_t>(seq)};
            std::memcpy(buf.data(), &h, sizeof h);
            std::memcpy(buf.data() + sizeof h, &t, sizeof t);
            ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(id, reinterpret_cast<const PushedTicks*>(buf.data())));
            CData::GetInstance()->GetMarketData().SaveOneMarket(id, MakeQuote(id, info.Key(), price, t.time), QUOTE_SINGLE);
            ++seq;
            tw->UpdateData(id, 0);
        };
        auto mid = [&] { return (tw->m_fHigh + tw->m_fLow) / 2; };
        const auto expectKeptAsWhole = [&](const std::string& step) {
            screen->UpdateWindow();
            platform::PumpPending();
            ASSERT_EQ(screen->GetLowestDirtyLayer(), -1) << step;
            platform::WindowImage kept;
            ASSERT_TRUE(platform::KeptWindowImage(screen->GetSafeHwnd(), kept));
            const platform::WindowImage whole = TickPicture();
            ASSERT_EQ(kept.pixels.size(), whole.pixels.size()) << step;
            int differ = 0, firstX = -1, firstY = -1;
            for (std::size_t i = 0; i < whole.pixels.size(); ++i)
                if (kept.pixels[i] != whole.pixels[i] && differ++ == 0) {
                    firstX = static_cast<int>(i) % whole.width;
                    firstY = static_cast<int>(i) / whole.width;
                }
            EXPECT_EQ(differ, 0) << step << ": first at " << firstX << "," << firstY;
        };
        // Each shown indicator's lines are those a computation afresh over the page gives, to the
        // bit, however the chart came to them (new ticks computed alone or the page again).
        const auto expectSetsAsAfresh = [&](const std::string& step) {
            std::vector<KLineBar> bars;
            for (int i = tw->First(); i < tw->First() + tw->Count(); ++i) {
                const TickRecord& t = tw->Tick(i);
                KLineBar b;
                b.time = static_cast<std::int32_t>(t.time);
                b.open = b.high = b.low = b.close = t.price;
                b.volume = t.volume;
                b.amount = t.volume * t.price;
                bars.push_back(b);
            }
            int checked = 0;
            for (int p = 1; p <= 4; ++p) {
                const ZhiBiaoLineSet* set = tw->m_subSets[static_cast<std::size_t>(p - 1)].get();
                if (!tw->m_panes[static_cast<std::size_t>(p)]->visible || !set || set->name.IsEmpty()) continue;
                ZhiBiaoLineSet fresh;
                ASSERT_TRUE(CData::GetInstance()->GetKLineData().ComputeFormular(set->name, bars.data(), 35, 0,
                                                                                 static_cast<int>(bars.size()), 0, &fresh))
                    << step;
                ASSERT_EQ(set->lineCount, fresh.lineCount) << step;
                for (int li = 0; li < fresh.lineCount; ++li) {
                    const ZhiBiaoLine& a = set->lines[static_cast<std::size_t>(li)];
                    const ZhiBiaoLine& b = fresh.lines[static_cast<std::size_t>(li)];
                    ASSERT_EQ(a.line.first, b.line.first) << step;
                    ASSERT_EQ(a.line.last, b.line.last) << step;
                    EXPECT_EQ(a.minValue, b.minValue) << step;
                    EXPECT_EQ(a.maxValue, b.maxValue) << step;
                    for (int i = a.line.first; i <= a.line.last; ++i)
                        ASSERT_EQ(std::memcmp(&a.line.line[i], &b.line.line[i], sizeof(double)), 0)
                            << step << " " << platform::Utf16ToUtf8(set->name.view()) << " line " << li << " tick " << i;
                }
                ++checked;
            }
            EXPECT_EQ(checked, 2) << step;
        };
        // The crosshair and its box over the page.
        const int cx = ToIntWithTolerance(tw->IndexToX(tw->First() + tw->Count() / 2));
        const int cy = (tw->GetPaneTop(0) + tw->GetPaneBottom(0)) / 2;
        tw->OnMouseEnter();
        tw->OnMouseMove(cx, cy);
        tw->OnLButtonDblClk(cx, cy);
        ASSERT_TRUE(tw->m_bCross);
        expectKeptAsWhole("start");
        // The middle of the volume pane: moved with the page, not drawn again but for the grid
        // columns of time labels that change.
        const RECT middle{200, tw->GetPaneTop(2) + 3, 500, tw->GetPaneBottom(2)};
        auto dirtyColumns = [&] {
            int n = 0;
            for (int x = middle.left; x < middle.right; ++x) n += screen->IsLayerRectDirty(0, RECT{x, middle.top, x + 1, middle.bottom}) ? 1 : 0;
            return n;
        };
        const int first = FirstShown(), g = cap - 20;
        // Where the time labels form anew along the page (their minutes move past the first
        // label's room) the chart is drawn whole; on the other ticks the picture moves.
        int moved = 0;
        for (int k = 0; k < 20; ++k) {
            push(mid() + static_cast<float>(k % 5 - 2) / 100.0f, 4);
            ASSERT_EQ(FirstShown(), first + k + 1) << "the page moves on by one tick";
            ASSERT_EQ(tw->Count(), g);
            if (dirtyColumns() <= (middle.right - middle.left) / 10) ++moved;
            expectKeptAsWhole("tick " + std::to_string(k));
            expectSetsAsAfresh("tick " + std::to_string(k));
        }
        EXPECT_GE(moved, 15);
        // A quote alone moves the current price's line and tag.
        CData::GetInstance()->GetMarketData().SaveOneMarket(id, MakeQuote(id, info.Key(), mid() + 0.05f, kStart + seq * 5), QUOTE_SINGLE);
        tw->UpdateData(id, 0);
        EXPECT_EQ(tw->Count(), g);
        EXPECT_EQ(FirstShown(), first + 20);
        EXPECT_EQ(dirtyColumns(), 0);
        expectKeptAsWhole("quote alone");
        push(tw->m_fHigh + 3, 4);
        EXPECT_EQ(tw->Count(), g);
        EXPECT_EQ(LastShown(), seq - 1);
        EXPECT_TRUE(screen->IsLayerRectDirty(0, RECT{200, tw->GetPaneTop(0) + 3, 500, tw->GetPaneBottom(0)}))
            << "a price above the range moves the main pane's scale";
        expectKeptAsWhole("price above the range");
        push(mid(), 40);
        EXPECT_EQ(dirtyColumns(), middle.right - middle.left) << "a louder volume moves the volume pane's scale";
        expectKeptAsWhole("louder volume");
        tw->ZoomIn();
        expectKeptAsWhole("zoomed in");
        for (int k = 0; k < 3; ++k) push(mid(), 4);
        expectKeptAsWhole("ticks after the zoom");
        // Dragging the time strip to the left widens the margin; the next tick brings the page to it.
        const int y = tw->m_nTimeAxisY + 5;
        tw->OnLButtonDown(400, y);
        tw->OnMouseMove(340, y);
        tw->OnLButtonUp(340, y);
        expectKeptAsWhole("scrolled");
        for (int k = 0; k < 3; ++k) push(mid(), 4);
        EXPECT_EQ(tw->Count(), tw->GetCapacity() - tw->m_nRightMargin);
        EXPECT_EQ(LastShown(), seq - 1);
        expectKeptAsWhole("ticks after the scroll");
        // Zoomed out past what the store holds: the page is not full and new ticks join it.
        tw->ZoomOut();
        tw->ZoomOut();
        const int shown = tw->Count(), firstNow = FirstShown();
        ASSERT_LT(shown, tw->GetCapacity() - tw->m_nRightMargin);
        for (int k = 0; k < 5; ++k) {
            push(mid() + static_cast<float>(k % 3) / 100.0f, static_cast<float>(1 + k));
            EXPECT_EQ(tw->Count(), shown + 1 + k);
            EXPECT_EQ(FirstShown(), firstNow);
            expectSetsAsAfresh("tick on a page not yet full " + std::to_string(k));
        }
        expectKeptAsWhole("ticks on a page not yet full");
        tw->MoveBackward();
        push(mid(), 4);
        EXPECT_FALSE(tw->FollowsNewest());
        expectKeptAsWhole("tick while paged back");
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// Zoom doubles or halves the step and keeps the newest tick at the right; the main range is a
// multiple of three units of the last decimal; the keys step the crosshair across pages.
TEST_F(TickWndTest, ZoomRangeAndCrosshairKeys) {
    StoreTicks(id, 0, 3000);
    MakeTick(800, 500);
    tw->SetProduct(id, FALSE);
    tw->ZoomIn();
    EXPECT_DOUBLE_EQ(tw->m_fStepWidth, 2.0);
    EXPECT_EQ(LastShown(), 2999);
    EXPECT_TRUE(tw->FollowsNewest());
    tw->OnMouseWheel(-120);
    tw->OnMouseWheel(-120);
    EXPECT_DOUBLE_EQ(tw->m_fStepWidth, 0.5);
    EXPECT_EQ(LastShown(), 2999);
    const FenShiPane& main = *tw->m_panes[0];
    const double units = (main.scaleMax - main.scaleMin) * std::pow(10.0, tw->m_nDigits);
    EXPECT_NEAR(std::fmod(std::round(units), 3.0), 0.0, 1e-9);
    EXPECT_LE(main.scaleMin, tw->m_fLow + 1e-4);
    EXPECT_GE(main.scaleMax, tw->m_fHigh - 1e-4);
    // Zoom stops where the page would get too small.
    for (int i = 0; i < 20; ++i) tw->ZoomIn();
    EXPECT_GE(tw->GetCapacity() - tw->m_nRightMargin, 16);
    EXPECT_LT(tw->GetCapacity() - tw->m_nRightMargin, 31);

    tw->OnKeyDown(VK_RIGHT);
    EXPECT_TRUE(tw->m_bCross);
    EXPECT_EQ(tw->XToIndex(tw->m_fCrossX), tw->First()) << "Right turns the crosshair on at the first tick";
    tw->OnKeyDown(VK_LEFT);
    EXPECT_LT(LastShown(), 2999) << "Left at the first tick pages one tick back";
    EXPECT_FALSE(tw->m_infoRows.empty());
    tw->OnKeyDown(VK_ESCAPE);
    EXPECT_FALSE(tw->m_bCross);
}

// No ticks, a single tick, and a blob that restores the step and crosshair but not the panes.
TEST_F(TickWndTest, EmptySingleTickAndState) {
    MakeTick(600, 400);
    tw->SetProduct(emptyId, FALSE);
    EXPECT_EQ(tw->Count(), -1);
    tw->MoveBackward();
    tw->ZoomIn();
    tw->OnKeyDown(VK_LEFT);
    EXPECT_FALSE(tw->m_bCross);
    TickPicture();
    StoreTicks(id, 0, 1);
    tw->SetProduct(id, FALSE);
    ASSERT_EQ(tw->Count(), 1);
    TickPicture();

    tw->m_bCross = 1;
    tw->m_fStepWidth = 4.0;
    tw->SetPaneCount(3);
    const int size = tw->GetChartStateSize(true);
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(size));
    tw->WriteChartState(blob.data());
    auto other = std::make_unique<CTickWnd>();
    screen->AddWnd(other.get(), nullptr, FALSE, RECT{0, 0, 600, 400});
    other->LoadChartState(blob.data(), size);
    EXPECT_TRUE(other->m_bCross);
    EXPECT_DOUBLE_EQ(other->m_fStepWidth, 4.0);
    EXPECT_EQ(other->GetPaneCount(), 2) << "main pane and MACD whatever the blob says";
    EXPECT_EQ(other->m_subSets[0]->name, CString(u"MACD"));
    // A damaged step width keeps the default.
    const double bad = 1e300;
    std::memcpy(blob.data() + 12 + 8, &bad, 8);
    other->LoadChartState(blob.data(), size);
    EXPECT_DOUBLE_EQ(other->m_fStepWidth, 1.0);
    other.reset();
}

// A box line (STICKLINE) on the tick chart is hit inside its box, between its two values and as
// wide as given, and not beside or above it.
TEST_F(TickWndTest, BoxLinesAreHitInsideTheirBoxes) {
    StoreTicks(id, 0, 2000);
    MakeTick(900, 600);
    tw->SetProduct(id, FALSE);
    ASSERT_GT(tw->Count(), 20);
    const int n = tw->Count(), at = n / 2;
    const double price = tw->Tick(tw->First() + at).price;
    ZhiBiaoLineSet set;
    set.name = u"BOXES";
    set.lineCount = 1;
    ZhiBiaoLine& l = set.lines[0];
    l.Reserve(n);
    std::fill(l.values.begin(), l.values.end(), std::numeric_limits<double>::quiet_NaN());
    l.line.first = 0;
    l.line.last = n - 1;
    l.line.kind = FORMULA_DRAW_STICKLINE;
    l.line.floatPerBar.assign(static_cast<std::size_t>(n), 7.0f);
    l.values[static_cast<std::size_t>(at)] = price;
    l.line.points.push_back(LooseValue{at, price + 0.5});
    const int x = ToIntWithTolerance(tw->IndexToX(tw->First() + at));
    const int top = ToIntWithTolerance(tw->PriceToY(static_cast<float>(price + 0.5), 0));
    const int bottom = ToIntWithTolerance(tw->PriceToY(static_cast<float>(price), 0));
    ASSERT_GT(bottom - top, 4);
    const int mid = (top + bottom) / 2;
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case& c : {Case{x, mid, true}, Case{x - 3, top, true}, Case{x + 3, bottom, true}, Case{x - 4, mid, false},
                          Case{x + 4, mid, false}, Case{x, top - 3, false}, Case{x, bottom + 3, false}})
        EXPECT_EQ(tw->HitTestIndicator(&set, 0, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(TickWndTest, RendersPriceLineSubPanesAndCrosshairInBothSkins) {
    StoreTicks(id, 0, 2000);
    struct Look {
        int skin, lang, axis;
        const char* png;
    };
    for (const Look& look : {Look{0, 0, 65, "tick_black"}, Look{1, 0, 65, "tick_white"}, Look{0, 3, 80, "tick_black_vi"},
                             Look{1, 2, 65, "tick_white_en"}}) {
        const int skin = look.skin;
        SetSkin(skin);
        CTextRes::GetInstance()->SetLangType(look.lang);
        CTickWnd::ClearLastState();
        MakeTick(900, 600);
        tw->OnLanguageChange();
        EXPECT_EQ(tw->m_nAxisWidth, look.axis);
        tw->SetProduct(id, FALSE);
        tw->SetPaneCount(3);
        tw->m_nActiveSub = 2;
        tw->SetIndicator(u"VOL");
        const int x = ToIntWithTolerance(tw->IndexToX(tw->First() + tw->Count() / 2));
        const int y = (tw->GetPaneTop(0) + tw->GetPaneBottom(0)) / 2;
        tw->OnMouseEnter();
        tw->OnMouseMove(x, y);
        tw->OnLButtonDblClk(x, y);
        ASSERT_TRUE(tw->m_bCross);
        tw->UpdateInfoBox();
        ASSERT_EQ(tw->m_infoRows.size(), 10u);
        EXPECT_EQ(tw->m_infoRows.front().text, CTextRes::GetInstance()->LoadStringW(20908, 1));
        KeepTick(look.png);
        const platform::WindowImage img = TickPicture();
        const COLORREF line = CColorManager::GetInstance()->GetColor(81);
        const RECT plot{0, tw->GetPaneTop(0), tw->GetChartRight(), tw->GetPaneBottom(0)};
        EXPECT_GT(img.CountColour(plot, line), 300) << skin;
        // The lowest grid row of the main pane shows wherever no tick line crosses it.
        const int gy = tw->GetPaneBottom(0);
        EXPECT_GT(img.CountColour(RECT{0, gy, tw->GetChartRight(), gy + 1}, chartpaint::Colour(2)), tw->GetChartRight() / 2)
            << skin;
        const RECT vol{0, tw->GetPaneTop(2), tw->GetChartRight(), tw->GetPaneBottom(2)};
        EXPECT_GT(img.CountColour(vol, 0x00C0C0), 100) << skin;
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
    CTextRes::GetInstance()->SetLangType(0);
}

// The time strip labels a tick whose minute differs from the one before when it stands a digit's
// width clear of the previous label: the first with the date; across midnight and a weekend the short form; a
// label past the right edge is kept out; a time-zone change moves every label at the next paint.
TEST_F(TickWndTest, TimeLabelsAcrossMidnightWeekendEdgeAndTimeZone) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> times;
        int width;
        int zone;
        std::vector<std::tuple<int, std::u16string, bool>> labels;
    };
    constexpr std::uint32_t mar2 = 1772409600;                  // 2026-03-02 00:00 UTC, a Monday
    constexpr std::uint32_t fri = 1772755200 + 23 * 3600 + 59 * 60;  // 2026-03-06 23:59 UTC
    constexpr std::uint32_t mon = 1772755200 + 3 * 86400;       // 2026-03-09 00:00 UTC
    auto every = [](std::uint32_t start, int n, int step) {
        std::vector<std::uint32_t> v;
        for (int i = 0; i < n; ++i) v.push_back(start + static_cast<std::uint32_t>(i * step));
        return v;
    };
    std::vector<std::uint32_t> weekend{fri + 30, fri + 35};
    for (std::uint32_t t : every(mon + 5, 20, 5)) weekend.push_back(t);
    // Minutes change at ticks 8 and 15 (x 64 and 120 at 8 pixels a tick).
    std::vector<std::uint32_t> edge = every(mar2 + 10 * 3600, 8, 1);
    for (std::uint32_t t : every(mar2 + 10 * 3600 + 60, 7, 1)) edge.push_back(t);
    edge.push_back(mar2 + 10 * 3600 + 120);
    const std::vector<Case> cases = {
        {"midnight", every(mar2 + 86400 - 60, 30, 5), 600, 0,
         {{0, u"3/2-23:59", true}, {96, u"00:00", true}, {192, u"00:01", true}}},
        {"weekend", weekend, 600, 0, {{0, u"3/6-23:59", true}, {104, u"00:01", true}}},
        {"right edge", edge, 200, 0, {{0, u"3/2-10:00", true}, {64, u"10:01", true}, {120, u"10:02", false}}},
        {"zone +8", every(mar2 + 86400 - 60, 30, 5), 600, 8,
         {{0, u"3/3-07:59", true}, {96, u"08:00", true}, {192, u"08:01", true}}},
    };
    const int savedZone = CurrentUserTimeZone();
    int seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUserTimeZone(c.zone);
        CData::GetInstance()->GetDetailData().ClearData();
        StoreTimes(id, seq, c.times);
        seq += static_cast<int>(c.times.size());
        MakeTick(c.width, 400);
        tw->m_fStepWidth = 8;
        tw->m_nRightMargin = 0;
        tw->SetProduct(id, FALSE);
        ASSERT_EQ(tw->Count(), static_cast<int>(c.times.size()));
        const auto got = tw->TimeLabels([](const CString& t) { return 6 * t.GetLength(); });
        ASSERT_EQ(got.size(), c.labels.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, std::get<0>(c.labels[i])) << i;
            EXPECT_EQ(std::u16string(got[i].text.GetString()), std::get<1>(c.labels[i])) << i;
            EXPECT_EQ(got[i].drawn, std::get<2>(c.labels[i])) << i;
        }
        TickPicture();  // painting the labels of every case
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
    SetUserTimeZone(savedZone);
}

// With a tick every minute the strip could label every few pixels: in the painted picture the
// ink of one label and the next stay apart by a clear gap (they once ran into "20:5020:56"), in
// both skins.
TEST_F(TickWndTest, TimeLabelsStandClearOfEachOtherInThePicture) {
    std::vector<std::uint32_t> times;
    for (int i = 0; i < 400; ++i) times.push_back(kStart + 60u * static_cast<std::uint32_t>(i));
    StoreTimes(id, 0, times);
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        SetSkin(skin);
        MakeTick(900, 400);
        tw->m_fStepWidth = 2;
        tw->m_nRightMargin = 0;
        tw->SetProduct(id, FALSE);
        ASSERT_GT(tw->Count(), 300);
        const platform::WindowImage img = TickPicture();
        const COLORREF ink = chartpaint::Colour(3);
        const int top = tw->m_nTimeAxisY + 1, bottom = tw->m_nTimeAxisY + 15;
        auto inked = [&](int x) { return img.CountColour(RECT{x, top, x + 1, bottom}, ink) > 0; };
        std::vector<int> starts;
        CDC* dc = screen->GetWndDC(0, tw.get());
        ASSERT_NE(dc, nullptr);
        {
            chartpaint::FontScope font(dc, 1);
            for (const auto& l : tw->TimeLabels([dc](const CString& t) { return dc->GetTextExtent(t).cx; }))
                if (l.drawn) starts.push_back(l.x);
        }
        screen->ReleaseWndDC(0, dc);
        ASSERT_GE(starts.size(), 8u);
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            int last = -1, next = -1;
            for (int x = starts[i]; x < starts[i + 1]; ++x)
                if (inked(x)) last = x;
            for (int x = starts[i + 1]; x < starts[i + 1] + 20 && next < 0; ++x)
                if (inked(x)) next = x;
            ASSERT_GE(last, 0) << i;
            ASSERT_GE(next, 0) << i;
            EXPECT_GE(next - last - 1, 4) << "labels " << i << " and " << i + 1 << " run together";
        }
        if (skin == 0) KeepTick("tick_time_labels");
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// Dragging the time strip: right pages older ticks in (a whole page when the drag passes the
// page), left widens the margin while following the newest tick (at most capacity - 2) and
// pages newer ticks in while anchored; with a margin the margin takes the movement first.
TEST_F(TickWndTest, DraggingTheTimeStripPagesAndWidensTheMargin) {
    StoreTicks(id, 0, 2000);
    struct Case {
        const char* what;
        int margin;
        bool anchored;
        int dx;
        int wantLast;    // -1: not checked
        int wantFirstShift;  // change of the first shown tick, checked when wantLast is -1
        int wantMargin;
    };
    const int cap = 600 - 66;
    const std::vector<Case> cases = {
        {"right by 10", 0, false, 10, 1989, 0, 0},
        {"right past the page", 0, false, 2000, 1999 - cap, 0, 0},
        {"left while following", 20, false, -10, 1999, 0, 30},
        {"left far while following", 20, false, -1000, 1999, 0, cap - 2},
        {"left while anchored", 0, true, -10, -1, 10, 0},
        {"right into the margin", 20, false, 5, 1999, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTick(600, 500);
        tw->m_nRightMargin = c.margin;
        tw->SetProduct(id, FALSE);
        if (c.anchored) tw->MoveBackward();
        const int first = FirstShown();
        const int y = tw->m_nTimeAxisY + 5;
        tw->OnLButtonDown(300, y);
        ASSERT_TRUE(tw->m_bDragAxis);
        tw->OnMouseMove(300 + c.dx, y);
        tw->OnLButtonUp(300 + c.dx, y);
        EXPECT_FALSE(tw->m_bDragAxis);
        if (c.wantLast >= 0)
            EXPECT_EQ(LastShown(), c.wantLast);
        else
            EXPECT_EQ(FirstShown() - first, c.wantFirstShift);
        EXPECT_EQ(tw->m_nRightMargin, c.wantMargin);
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// The view's "move to last" switch: a margin of 20 empty slots or none, back to the newest ticks
// when scrolled back, and no margin when the ticks would not fill the rest of the page.
TEST_F(TickWndTest, RightMarginFollowsTheNewestTick) {
    struct Case {
        const char* what;
        int ticks;
        int margin;
        bool scrolledBack;
        int set;
        int wantMargin;
        int wantCountLess;  // capacity - count
    };
    const std::vector<Case> cases = {
        {"20 to none", 2000, 20, false, 0, 0, 0},
        {"none to 20", 2000, 0, false, 20, 20, 20},
        {"none to 20 while scrolled back", 2000, 0, true, 20, 0, 0},
        {"too few ticks for the margin", 100, 0, false, 20, 0, 534 - 100},
        {"20 to 10", 2000, 20, false, 10, 10, 10},
    };
    int seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CData::GetInstance()->GetDetailData().ClearData();
        StoreTicks(id, seq, seq + c.ticks);
        MakeTick(600, 500);
        tw->m_nRightMargin = c.margin;
        tw->SetProduct(id, FALSE);
        if (c.scrolledBack) tw->MoveBackward();
        tw->SetRightMargin(c.set);
        EXPECT_EQ(tw->m_nRightMargin, c.wantMargin);
        EXPECT_TRUE(tw->FollowsNewest());
        EXPECT_EQ(LastShown(), seq + c.ticks - 1);
        EXPECT_EQ(tw->GetCapacity() - tw->Count(), c.wantCountLess);
        seq += c.ticks;
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// Products of the stock-like and futures-like kinds show the volume rows in the information box.
TEST_F(TickWndTest, InfoRowsFollowTheMarketKind) {
    LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
              MakeDictItem("103", "AU2606", 0x010301, 2, "沪金", "Gold Futures"),
              MakeDictItem("104", "CL2606", 0x020301, 2, "原油", "Crude Oil")});
    const std::vector<std::pair<std::int32_t, std::size_t>> cases = {
        {id, 10u}, {PackId("103"), 14u}, {PackId("104"), 14u}};
    for (const auto& [pid, rows] : cases) {
        SCOPED_TRACE(pid);
        StoreTicks(pid, 0, 300);
        MakeTick(600, 500);
        tw->SetProduct(pid, FALSE);
        tw->OnKeyDown(VK_LEFT);  // the crosshair on the last tick
        ASSERT_TRUE(tw->m_bCross);
        EXPECT_EQ(tw->m_infoRows.size(), rows);
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// After a language switch the information box names the product in the new language at once.
TEST_F(TickWndTest, InfoBoxNamesTheProductInTheNewLanguage) {
    StoreTicks(id, 0, 300);
    MakeTick(600, 500);
    tw->SetProduct(id, FALSE);
    tw->OnKeyDown(VK_LEFT);
    ASSERT_GE(tw->m_infoRows.size(), 2u);
    EXPECT_EQ(std::next(tw->m_infoRows.begin())->text, CString(u"现货黄金"));
    for (const auto& [lang, name] : {std::pair{2, u"Spot Gold"}, std::pair{3, u"Spot Gold"}, std::pair{0, u"现货黄金"}}) {
        // As the program switches: the language, the dictionary's names, then the windows.
        CTextRes::GetInstance()->SetLangType(lang);
        CData::GetInstance()->GetDict().OnLanguageChanged(lang);
        tw->OnLanguageChange();
        ASSERT_GE(tw->m_infoRows.size(), 2u);
        EXPECT_EQ(std::next(tw->m_infoRows.begin())->text, CString(name)) << lang;
    }
}

// The four arrangements of the price axis and the current price's label: where the plot, the
// axis and the price tag stand, how many ticks fit beside them, and what the hit test calls axis.
TEST_F(TickWndTest, AxisAtEitherSideWithOrWithoutThePriceLabelRoom) {
    StoreTicks(id, 0, 2000);
    struct Layout {
        int axisRight, label;
        int chartLeft, chartRight, axisLeft, axisRight_;
        bool reserved;
        int tagLeft, tagRight;  // the column the current price's tag stands in (-1: label width)
    };
    constexpr int W = 900, A = 65;
    const Layout layouts[] = {
        {1, 1, 0, W - A - 1, W - A, W, false, W - A, W},
        {1, 0, 0, W - A - 1, W - A, W, false, 0, A + 10},
        {0, 1, A + 1, W, 0, A, true, W - 1 - 100, W},
        {0, 0, A + 1, W, 0, A, false, 0, A},
    };
    int* options = CConfig::GetInstance()->m_aOptions;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << "axis right " << l.axisRight << ", label " << l.label);
        options[12] = l.axisRight;
        options[8] = l.label;
        MakeTick(W, 600);
        tw->SetProduct(id, FALSE);
        ASSERT_TRUE(tw->HasTicks());
        const float last = tw->Tick(tw->First() + tw->Count() - 1).price;
        SymbolInfo info;
        ASSERT_TRUE(CData::GetInstance()->GetDict().GetSymbolInfo(id, &info));
        CData::GetInstance()->GetMarketData().SaveOneMarket(id, MakeQuote(id, info.Key(), last, kStart + 2000 * 5), QUOTE_SINGLE);
        tw->UpdateData(id, 0);
        EXPECT_EQ(tw->GetChartLeft(), l.chartLeft);
        EXPECT_EQ(tw->GetChartRight(), l.chartRight);
        EXPECT_EQ(tw->GetAxisLeft(), l.axisLeft);
        EXPECT_EQ(tw->GetAxisRight(), l.axisRight_);
        EXPECT_GT(tw->m_nPriceLabelWidth, 20);
        const int room = l.reserved ? tw->m_nPriceLabelWidth : 0;
        EXPECT_EQ(tw->GetCapacity(), W - room - A - 1);
        EXPECT_EQ(tw->Count(), tw->GetCapacity() - tw->m_nRightMargin);
        // The first tick stands at the plot's left edge whichever side the axis is on.
        EXPECT_EQ(ToIntWithTolerance(tw->IndexToX(tw->First())), l.chartLeft);
        const int y = (tw->GetPaneTop(0) + tw->GetPaneBottom(0)) / 2;
        int pane = -1, area = -1;
        ASSERT_TRUE(tw->HitTest(l.axisLeft + 10, y, &pane, &area));
        EXPECT_EQ(area, 0);
        ASSERT_TRUE(tw->HitTest(l.chartLeft + 10, y, &pane, &area));
        EXPECT_EQ(area, 2);
        // The axis labels stand in the axis column; the price tag in its layout's column.
        const platform::WindowImage img = TickPicture();
        EXPECT_GT(img.CountColour(RECT{l.axisLeft, tw->GetPaneTop(0), l.axisRight_, tw->GetPaneBottom(0)}, chartpaint::Colour(3)), 20);
        const int py = ToIntWithTolerance(tw->PriceToY(last, 0));
        const int tagLeft = l.reserved ? W - tw->m_nPriceLabelWidth - 1 : l.tagLeft;
        EXPECT_GT(img.CountColour(RECT{tagLeft, py - 20, l.tagRight, py + 12}, chartpaint::Colour(20)), 30);
        if (!l.axisRight && l.label) {
            KeepTick("tick_axis_left_black");
            SetSkin(1);
            KeepTick("tick_axis_left_white");
            SetSkin(0);
        }
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
    options[12] = options[8] = 1;
}

// With curve smoothing on, the indicator curves are drawn anti-aliased: colours between the line
// and the background appear along them; with it off the curves keep their own colours only.
TEST_F(TickWndTest, CurveSmoothingBlendsTheIndicatorCurves) {
    StoreTicks(id, 0, 800);
    auto blended = [&](bool smooth) {
        CConfig::GetInstance()->m_aOptions[14] = smooth;
        MakeTick(700, 500);
        tw->SetProduct(id, FALSE);
        const ZhiBiaoLineSet& set = *tw->m_subSets[0];
        EXPECT_EQ(set.name, CString(u"MACD"));
        std::vector<COLORREF> known{chartpaint::Colour(0), chartpaint::Colour(2), chartpaint::Colour(8), chartpaint::Colour(9)};
        for (int i = 0; i < set.lineCount; ++i) known.push_back(static_cast<COLORREF>(set.lines[static_cast<std::size_t>(i)].color));
        const platform::WindowImage img = TickPicture();
        int n = 0;
        for (int y = tw->GetPaneTop(1) + 1; y < tw->GetPaneBottom(1); ++y)
            for (int x = tw->GetChartLeft(); x < tw->GetChartRight(); ++x)
                n += std::find(known.begin(), known.end(), img.Pixel(x, y)) == known.end();
        tw.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
        return n;
    };
    const int plain = blended(false), smooth = blended(true);
    CConfig::GetInstance()->m_aOptions[14] = 0;
    EXPECT_LT(plain, 5);
    EXPECT_GT(smooth, 100);
}

}  // namespace
}  // namespace charttest
