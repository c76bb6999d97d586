// The K-line view as a page pane: its commands reach the chart, data notices load the bars, and
// its pane record carries product and chart state to another view; a damaged state is refused.
#include "chart/ChartTestUtil.h"

#include <algorithm>
#include <functional>

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/KLineChartState.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "data/MarketClock.h"
#include "platform/Menu.h"
#include "views/IndicatorMenu.h"
#include "views/KLineView.h"

namespace charttest {
namespace {

class KLineViewTest : public ChartFixture {
protected:
    std::unique_ptr<ChartHost> page;
    std::vector<std::unique_ptr<CKLineView>> views;

    void TearDown() override {
        views.clear();
        page.reset();
        ChartFixture::TearDown();
    }
    CKLineView* MakeView() {
        if (!page) page = std::make_unique<ChartHost>(1000, 700);
        auto v = std::make_unique<CKLineView>();
        v->SetChartNumber(1);
        EXPECT_TRUE(v->CreatePane(page.get(), 100, u"KvzKLineView"));
        v->MoveWindow(CRect(0, 0, 1000, 700));
        views.push_back(std::move(v));
        return views.back().get();
    }
};

TEST_F(KLineViewTest, CommandsSetIndicatorsPeriodsPanesAndStyles) {
    StoreBars(id, 200);
    StoreBars(id, 120, 9, 6);  // week bars
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    CKLineWnd& k = v->GetKLineWnd();
    ASSERT_GT(k.VisibleCount(), 0);
    EXPECT_EQ(CKLineView::IndicatorCommandName(33258), CString(u"KDJ"));
    EXPECT_EQ(CKLineView::IndicatorCommandName(33441), CString(u"BDDTQ"));
    EXPECT_TRUE(CKLineView::IndicatorCommandName(33265).IsEmpty());
    EXPECT_TRUE(v->RunCommand(33326));  // main + 2
    EXPECT_EQ(k.GetPaneCount(), 3);
    k.m_nActivePane = 2;
    EXPECT_TRUE(v->RunCommand(33258));
    EXPECT_EQ(k.m_vecSubSet[1]->name, CString(u"KDJ"));
    EXPECT_TRUE(v->RunCommand(33250));  // MA goes on the bars
    EXPECT_EQ(k.GetOverlayIndicatorNames(), std::vector<CString>{u"MA"});
    EXPECT_TRUE(v->RunCommand(33473));
    EXPECT_EQ(k.m_nKlineType, 2);
    EXPECT_TRUE(v->RunCommand(32897));  // weekly
    EXPECT_EQ(k.m_nPeriod, 6);
    EXPECT_GT(k.VisibleCount(), 0);
    EXPECT_FALSE(v->RunCommand(12345));
}

// The drawing-tool commands choose the K-line chart's tool, the palette appears on its command,
// and the managers' messages reach the palette and the managers.
TEST_F(KLineViewTest, DrawingToolCommandsPaletteAndColour) {
    StoreBars(id, 200);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    struct Case {
        UINT command;
        int tool;
    } cases[] = {{699, DLT_STRAIGHT}, {700, DLT_SEGMENT}, {711, DLT_FIBONACCI}, {718, DLT_TEXT},
                 {725, DLT_DOWN_LEFT_ARROW}, {726, DLT_ERASER}, {731, DLT_RESERVED13}, {698, DLT_POINTER}, {697, DLT_NONE}};
    for (const Case& c : cases) {
        EXPECT_TRUE(v->RunCommand(c.command));
        EXPECT_EQ(CurDrawLineType[DCK_KLINE], c.tool) << c.command;
    }
    EXPECT_TRUE(v->RunCommand(719));
    EXPECT_EQ(CalendarShown, 1);
    EXPECT_TRUE(v->RunCommand(729));  // delete all also switches the calendar off
    EXPECT_EQ(CalendarShown, 0);
    ASSERT_EQ(v->GetDrawPalette(), nullptr);
    EXPECT_TRUE(v->RunCommand(33442));
    ASSERT_NE(v->GetDrawPalette(), nullptr);
    EXPECT_TRUE(v->GetDrawPalette()->IsWindowVisible());
    v->GetDrawPalette()->m_nSelGroup = 0;
    v->GetDrawPalette()->m_nSelIndex = 1;
    ::SendMessage(v->GetSafeHwnd(), WM_DRAWTOOL_END, 700, 0);
    EXPECT_EQ(v->GetDrawPalette()->m_nSelIndex, -1);
    ::SendMessage(v->GetSafeHwnd(), WM_DRAWTOOL_COLOR, 0, RGB(10, 20, 30));
    for (int p = 0; p < 5; ++p) EXPECT_EQ(v->GetDrawLines(p).m_crLine, RGB(10, 20, 30));
    CurDrawLineType[DCK_KLINE] = DLT_NONE;
}

TEST_F(KLineViewTest, DataNoticesLoadTheBarsOfTheViewsProduct) {
    CKLineView* v = MakeView();
    v->MoveWindow(CRect(0, 0, 1300, 700));  // room for all 80 bars beside the quote column
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    EXPECT_EQ(v->GetKLineWnd().VisibleCount(), -1);
    StoreBars(id, 80);
    v->SendMessage(WM_DATA_UPDATE, DU_KLINE, id);
    EXPECT_EQ(v->GetKLineWnd().VisibleCount(), 80);
}

// A configuration change reaches an open view: the strip and information-bar flags as the
// settings hold them, a title bar the user hid stays hidden with no empty band in its place (the
// next toggle shows it), and a skin change recolours the splitter bars of the intraday and tick
// charts' sub-panes, hidden ones included.
TEST_F(KLineViewTest, ConfigChangeTakesTheFlagsAndTheSkinIntoOpenViews) {
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    ASSERT_TRUE(v->RunCommand(33351));  // title bar off
    ASSERT_FALSE(v->IsTitleOn());
    const int topWithoutTitle = v->GetScreen().GetWndRect(&v->GetKLineWnd()).top;
    CConfig* config = CConfig::GetInstance();
    const int strip = config->m_aOptions[20];
    config->m_aOptions[20] = 0;
    v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
    EXPECT_FALSE(v->IsStripOn());
    EXPECT_FALSE(v->IsTitleOn()) << "the hidden title bar stays hidden";
    EXPECT_FALSE(v->GetScreen().IsWndShown(&v->GetTitleWnd()));
    EXPECT_LE(v->GetScreen().GetWndRect(&v->GetKLineWnd()).top, topWithoutTitle) << "no band where the title bar was";
    ASSERT_TRUE(v->RunCommand(33351));
    EXPECT_TRUE(v->IsTitleOn()) << "one toggle shows it again";
    EXPECT_TRUE(v->GetScreen().IsWndShown(&v->GetTitleWnd()));
    v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
    EXPECT_TRUE(v->IsTitleOn());
    config->m_aOptions[20] = 1;
    v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
    EXPECT_TRUE(v->IsStripOn());
    config->m_aOptions[20] = strip;
    // The information bar (the quote column beside the charts) follows its flag: without it the
    // chart starts at the view's left edge.
    const int infoBar = config->m_aOptions[1];
    for (int on : {0, 1, 0}) {
        config->m_aOptions[1] = on;
        v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        EXPECT_EQ(v->IsInfoBarOn() != 0, on != 0) << on;
        EXPECT_EQ(v->IsQuoteColumnShown(), on != 0) << on;
        EXPECT_EQ(v->GetScreen().GetWndRect(&v->GetKLineWnd()).left > 0, on != 0) << on;
    }
    config->m_aOptions[1] = infoBar;

    for (int skin : {1, 0}) {
        SetSkin(skin);
        v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        const COLORREF want = skin == 1 ? 0x1A1A1A : 0xFFFFFF;
        for (CPaneChartWnd* chart : {static_cast<CPaneChartWnd*>(&v->GetFenShiWnd()), static_cast<CPaneChartWnd*>(&v->GetTickWnd())})
            for (auto& pane : chart->m_panes)
                if (pane->splitter) {
                    EXPECT_EQ(pane->splitter->m_color, want) << "skin " << skin;
                }
    }
}

// The pane count: chosen on the K-line chart it becomes the saved default of all three charts of
// the chart number, on the intraday chart of the intraday and tick charts, on the tick chart of
// the tick chart alone. The tick chart's own menu (5690) offers the counts and the choice lands.
TEST_F(KLineViewTest, PaneCountsSetTheHabitsOfTheChartAndTheOnesAfterIt) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    ASSERT_TRUE(v->RunCommand(33326));  // three panes on the K-line chart
    EXPECT_EQ(v->GetKLineWnd().GetPaneCount(), 3);
    EXPECT_EQ(habit->GetKLineViewCount(1), 3);
    EXPECT_EQ(habit->GetFenShiViewCount(1), 3);
    EXPECT_EQ(habit->GetTickViewCount(1), 3);
    ASSERT_TRUE(v->RunCommand(33232));
    ASSERT_TRUE(v->RunCommand(33325));  // two on the intraday chart
    EXPECT_EQ(habit->GetKLineViewCount(1), 3);
    EXPECT_EQ(habit->GetFenShiViewCount(1), 2);
    EXPECT_EQ(habit->GetTickViewCount(1), 2);
    ASSERT_TRUE(v->RunCommand(33231));
    ASSERT_EQ(v->GetChartType(), CT_TICK);
    // The tick chart's menu: its pane-count item chosen as a person would.
    std::vector<UINT> ids;
    platform::SetPopupMenuHook([&](HMENU m) {
        std::function<void(HMENU)> walk = [&](HMENU h) {
            for (int i = 0; i < GetMenuItemCount(h); ++i) {
                if (HMENU sub = GetSubMenu(h, i)) walk(sub);
                else ids.push_back(GetMenuItemID(h, i));
            }
        };
        walk(m);
        return 33324u;
    });
    v->ShowContextMenu(100, 100);
    platform::SetPopupMenuHook(nullptr);
    platform::PumpPending();
    for (UINT want : {33324u, 33325u, 33326u, 33327u, 33328u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), want), ids.end()) << "the tick menu offers " << want;
    EXPECT_EQ(v->GetTickWnd().GetPaneCount(), 1);
    EXPECT_EQ(habit->GetTickViewCount(1), 1);
    EXPECT_EQ(habit->GetFenShiViewCount(1), 2);
    EXPECT_EQ(habit->GetKLineViewCount(1), 3);
    ASSERT_TRUE(v->RunCommand(33324 + 0));
    ASSERT_TRUE(v->RunCommand(33233));
    ASSERT_TRUE(v->RunCommand(33325));  // back to the usual two
}

// The charted product withdrawn from trading: the view steps on to the next tradable product.
TEST_F(KLineViewTest, ProductWithdrawnFromTradingStepsTheChartOn) {
    CTradeData* store = CTradeData::GetInstance();
    KVZ3_DATA_SYMBOL gold = MakeSymbol(901, "101", 2), silver = MakeSymbol(902, "102", 3);
    gold.Name = gold.DipName = u"XAUUSD";
    silver.Name = silver.DipName = u"XAGUSD";
    for (const KVZ3_DATA_SYMBOL& s : {gold, silver}) {
        CInterfaceSymbol::GetInstance()->AddSymbol(s);
        store->AddOrUpdateProduct(s);
    }
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    ASSERT_EQ(v->GetProduct(), id);
    v->SendMessage(WM_DATA_UPDATE, DU_TRADE_PRODUCT, PackId("102"));
    EXPECT_EQ(v->GetProduct(), id) << "another product's withdrawal leaves the chart";
    ASSERT_EQ(store->RemoveTradingSymbol(901), id);
    v->SendMessage(WM_DATA_UPDATE, DU_TRADE_PRODUCT, id);
    EXPECT_EQ(v->GetProduct(), PackId("102"));
    store->ClearProducts();
}

TEST_F(KLineViewTest, PaneRecordCarriesProductAndChartStateAndRefusesDamage) {
    StoreBars(id, 200);
    CKLineView* a = MakeView();
    a->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    a->GetKLineWnd().ZoomIn();
    a->GetKLineWnd().ZoomIn();
    std::unique_ptr<PaneRecord, void (*)(PaneRecord*)> rec(a->SavePaneRecord(), [](PaneRecord* r) { FreePaneRecord(r); });
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->viewKind, BUSINESS_KLINE_VIEW);
    const int fs = a->GetFenShiWnd().GetChartStateSize(true) + a->GetTickWnd().GetChartStateSize(true);
    EXPECT_EQ(rec->totalSize, 136 + a->GetKLineWnd().GetChartStateSize(true) + fs);
    EXPECT_EQ(a->SerialSize(), 137 + a->GetKLineWnd().GetChartStateSize(true) + fs);
    CKLineView* b = MakeView();
    b->RestorePaneRecord(rec.get());
    EXPECT_EQ(b->GetProduct(), id);
    EXPECT_EQ(b->GetKLineWnd().m_nBarWidth, 9);
    // The state inside the record is damaged: refused, the view keeps its chart's look.
    auto* bytes = reinterpret_cast<std::uint8_t*>(rec.get());
    const std::int32_t bad = 9;
    std::memcpy(bytes + 128 + 8, &bad, 4);  // first record's type
    CKLineView* c = MakeView();
    c->GetKLineWnd().m_nBarWidth = 3;
    c->RestorePaneRecord(rec.get());
    EXPECT_EQ(c->GetKLineWnd().m_nBarWidth, 3);
    EXPECT_EQ(c->GetProduct(), id);
    // A state size that runs past the record is refused too.
    const std::int32_t huge = 1 << 20;
    std::memcpy(bytes + 124, &huge, 4);
    c->RestorePaneRecord(rec.get());
    EXPECT_EQ(c->GetKLineWnd().m_nBarWidth, 3);
}

// The intraday chart is chart type 1 of the view: reached by its command, by Enter from the
// K-line chart and back with Esc; its pane-count and day commands reach it, data notices of the
// intraday store reload it, and its state travels in the pane record.
TEST_F(KLineViewTest, IntradayChartIsReachedByCommandsKeysAndRecords) {
    const std::uint32_t tuesday = 1772409600 + 86400;
    BourseTimeRecord r{};
    r.productId = id;
    r.summerStart = r.summerEnd = r.winterStart = r.winterEnd = 18 * 60;
    CData::GetInstance()->SaveBourseTime(&r);
    SetMarketServerTime(tuesday + 3600);
    auto storeDay = [&](std::uint32_t day) {
        std::vector<std::uint8_t> buf(sizeof(PushedUptrend) + 120 * sizeof(UptrendWirePoint));
        PushedUptrend h{id, day, 2000.0f, {}, {}, {}, 120};
        std::memcpy(buf.data(), &h, sizeof h);
        for (std::uint32_t i = 0; i < 120; ++i) {
            UptrendWirePoint p{day - 6 * 3600 + (i + 1) * 60, 2000.0f + static_cast<float>(i % 7), 2000.0f, 3};
            std::memcpy(buf.data() + sizeof h + i * sizeof p, &p, sizeof p);
        }
        CData::GetInstance()->GetUptrendData().SaveUptrend(id, day, reinterpret_cast<const PushedUptrend*>(buf.data()));
    };
    storeDay(tuesday - 86400);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    CFenShiWnd& f = v->GetFenShiWnd();
    EXPECT_EQ(f.m_nDayCount, -1) << "hidden: nothing loaded";
    EXPECT_TRUE(v->RunCommand(33232));
    EXPECT_EQ(v->GetChartType(), CT_INTRADAY);
    EXPECT_TRUE(f.m_bActive);
    EXPECT_FALSE(v->GetKLineWnd().m_bActive);
    ASSERT_EQ(f.m_nDayCount, 1);
    // A new day arrives in the store: the notice reloads the chart.
    storeDay(tuesday);
    v->SendMessage(WM_DATA_UPDATE, DU_UPTREND, id);
    EXPECT_EQ(f.m_days->days[0].dayStart, tuesday);
    EXPECT_TRUE(v->RunCommand(33340));  // two days
    EXPECT_EQ(f.m_nDayCount, 2);
    const int klinePanes = v->GetKLineWnd().GetPaneCount();
    EXPECT_TRUE(v->RunCommand(klinePanes == 3 ? 33327 : 33326));  // main + 2 or 3 on the intraday chart
    EXPECT_EQ(f.GetPaneCount(), klinePanes == 3 ? 4 : 3);
    EXPECT_EQ(v->GetKLineWnd().GetPaneCount(), klinePanes) << "the K-line chart keeps its panes";
    EXPECT_TRUE(v->RunCommand(33250));  // MA on the K-line chart, not on the intraday chart
    EXPECT_TRUE(f.m_overlays.empty());
    f.SetIndicator(u"MA");
    EXPECT_TRUE(v->RunCommand(33443));
    EXPECT_TRUE(f.m_bCross);
    // Esc: first the crosshair, then back to the K-line chart; Enter cycles forward again.
    f.OnKeyDown(VK_ESCAPE);
    EXPECT_FALSE(f.m_bCross);
    f.OnKeyDown(VK_ESCAPE);
    EXPECT_EQ(v->GetChartType(), CT_KLINE);
    v->GetKLineWnd().OnKeyDown(VK_RETURN);
    EXPECT_EQ(v->GetChartType(), CT_INTRADAY);

    std::unique_ptr<PaneRecord, void (*)(PaneRecord*)> rec(v->SavePaneRecord(), [](PaneRecord* p) { FreePaneRecord(p); });
    CFenShiWnd::ClearLastState();
    CKLineView* w = MakeView();
    w->RestorePaneRecord(rec.get());
    EXPECT_EQ(w->GetChartType(), CT_INTRADAY);
    ASSERT_EQ(w->GetFenShiWnd().m_overlays.size(), 1u);
    EXPECT_EQ(w->GetFenShiWnd().m_overlays.front()->name, CString(u"MA"));
    ResetClocks();
}

// The tick chart is chart type 2: reached by its command and by cycling forward from the intraday
// chart; the title-bar paging and zoom commands reach it; tick notices reload it.
TEST_F(KLineViewTest, TickChartIsReachedByCommandsAndCycling) {
    auto store = [&](int from, int to) {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(to - from) * sizeof(TickRecord));
        PushedTicks h{id, to - from, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = from; i < to; ++i) {
            TickRecord t{1772445600u + static_cast<std::uint32_t>(i) * 5, 2000.0f + static_cast<float>(i % 13), 1, {},
                         static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i - from) * sizeof t, &t, sizeof t);
        }
        CData::GetInstance()->GetDetailData().SaveTicks(id, reinterpret_cast<const PushedTicks*>(buf.data()));
    };
    store(0, 3000);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    CTickWnd& t = v->GetTickWnd();
    EXPECT_EQ(t.Count(), -1) << "hidden: nothing loaded";
    EXPECT_TRUE(v->RunCommand(33231));
    EXPECT_EQ(v->GetChartType(), CT_TICK);
    ASSERT_GT(t.Count(), 0);
    EXPECT_TRUE(t.FollowsNewest());
    EXPECT_TRUE(v->RunCommand(9516));  // one page older
    EXPECT_FALSE(t.FollowsNewest());
    EXPECT_TRUE(v->RunCommand(9515));
    EXPECT_TRUE(t.FollowsNewest());
    EXPECT_TRUE(v->RunCommand(9518));
    EXPECT_DOUBLE_EQ(t.m_fStepWidth, 2.0);
    store(3000, 3001);
    v->SendMessage(WM_DATA_UPDATE, DU_DETAIL, id);
    EXPECT_EQ(t.Tick(t.First() + t.Count() - 1).index, 3000u);
    // Forward: tick chart -> K-line chart -> intraday chart -> tick chart.
    t.OnKeyDown(VK_RETURN);
    EXPECT_EQ(v->GetChartType(), CT_KLINE);
    v->GetKLineWnd().OnKeyDown(VK_RETURN);
    EXPECT_EQ(v->GetChartType(), CT_INTRADAY);
    v->GetFenShiWnd().OnKeyDown(VK_RETURN);
    EXPECT_EQ(v->GetChartType(), CT_TICK);
    std::unique_ptr<PaneRecord, void (*)(PaneRecord*)> rec(v->SavePaneRecord(), [](PaneRecord* p) { FreePaneRecord(p); });
    CKLineView* w = MakeView();
    w->RestorePaneRecord(rec.get());
    EXPECT_EQ(w->GetChartType(), CT_TICK);
    EXPECT_DOUBLE_EQ(w->GetTickWnd().m_fStepWidth, 2.0);
}

// The indicator menus list the store's formulas under fixed id blocks; the view finds the chosen
// formula again by the item's text. The intraday chart offers only its short list and user formulas.
TEST_F(KLineViewTest, IndicatorMenusPutTheChosenFormulaOnTheChart) {
    StoreBars(id, 200);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    CKLineWnd& k = v->GetKLineWnd();
    // The id of a formula's item in a menu, 0 when it is not listed.
    auto idOf = [](HMENU menu, const CString& name) -> UINT {
        std::vector<HMENU> stack{menu};
        while (!stack.empty()) {
            HMENU m = stack.back();
            stack.pop_back();
            for (int i = 0; i < GetMenuItemCount(m); ++i) {
                if (HMENU sub = GetSubMenu(m, i)) {
                    stack.push_back(sub);
                    continue;
                }
                const UINT item = GetMenuItemID(m, i);
                if (item && indicatormenu::NameOfItem(m, item) == name) return item;
            }
        }
        return 0;
    };
    auto lists = [](int chartType) {
        HMENU m = CreatePopupMenu();
        indicatormenu::AppendChartLists(m, chartType);
        return m;
    };

    HMENU kline = lists(CT_KLINE);
    ASSERT_EQ(GetMenuItemCount(kline), 4);  // main, sub-chart, favourites, user formulas
    const UINT ma = idOf(GetSubMenu(kline, 0), u"MA");
    const UINT kdj = idOf(GetSubMenu(kline, 1), u"KDJ");
    EXPECT_GE(ma, indicatormenu::kMainFirst);
    EXPECT_LT(ma, indicatormenu::kFavouriteMainFirst);
    EXPECT_GE(kdj, indicatormenu::kGroupFirst);
    EXPECT_LT(kdj, indicatormenu::kCustomFirst);
    EXPECT_EQ(idOf(GetSubMenu(kline, 0), u"KDJ"), 0u) << "a sub-chart formula is not a main-chart item";
    // A name with "&" shows it (doubled in the item, not a mnemonic) and is found again as written.
    const UINT wr = idOf(GetSubMenu(kline, 1), u"W&R");
    ASSERT_NE(wr, 0u);
    char16_t shown[256] = {};
    GetMenuStringW(kline, wr, shown, 255, MF_BYCOMMAND);
    EXPECT_EQ(CString(shown).Left(5), CString(u"W&&R "));
    // The built-in library has no user formulas: their pop-up is there, greyed.
    EXPECT_EQ(GetMenuState(kline, 3, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    DestroyMenu(kline);

    ASSERT_TRUE(v->RunCommand(33326));
    k.m_nActivePane = 2;
    EXPECT_TRUE(v->RunCommand(kdj));
    EXPECT_EQ(k.m_vecSubSet[1]->name, CString(u"KDJ"));
    EXPECT_TRUE(v->RunCommand(wr));
    EXPECT_EQ(k.m_vecSubSet[1]->name, CString(u"W&R"));
    EXPECT_TRUE(v->RunCommand(ma));
    EXPECT_EQ(k.GetOverlayIndicatorNames(), std::vector<CString>{u"MA"});
    EXPECT_TRUE(v->RunCommand(indicatormenu::kCustomFirst + 7)) << "an id no item has changes nothing";

    // Intraday: KD is offered, BOLL (a system formula off its list) is neither listed nor applied.
    ASSERT_TRUE(v->RunCommand(33232));
    ASSERT_EQ(v->GetChartType(), CT_INTRADAY);
    HMENU intraday = lists(CT_INTRADAY);
    EXPECT_EQ(idOf(intraday, u"BOLL"), 0u);
    const UINT kd = idOf(intraday, u"KD");
    ASSERT_NE(kd, 0u);
    DestroyMenu(intraday);
    EXPECT_TRUE(v->RunCommand(kd));
    EXPECT_EQ(v->GetActiveIndicatorName(CT_INTRADAY), CString(u"KD"));
    EXPECT_FALSE(v->ApplyIndicatorByName(u"BOLL"));
    EXPECT_EQ(v->GetActiveIndicatorName(CT_INTRADAY), CString(u"KD"));
    // The keyboard wizard's way: the same rule by name.
    EXPECT_TRUE(v->ApplyIndicatorByName(u"MACD"));
    EXPECT_EQ(v->GetActiveIndicatorName(CT_INTRADAY), CString(u"MACD"));
}

// Commands that reach beyond the chart: the watch-list, the order window, the chart mode, the bars
// the view shows.
TEST_F(KLineViewTest, ViewCommandsReachTheWatchListOrderWindowChartModeAndBars) {
    StoreBars(id, 200);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    int ordered = 0, modes = 0;
    CKLineView::GetHooks().openOrder = [&](int product) { ordered = product; };
    CKLineView::GetHooks().applyChartMode = [&] { ++modes; };

    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString myBoard = CTextRes::GetInstance()->LoadStringW(13764, 1);
    if (!zx.BlockExists(myBoard)) zx.AddBlock(myBoard);
    EXPECT_TRUE(v->RunCommand(33688));
    EXPECT_TRUE(zx.IsInBlock(myBoard, id));
    EXPECT_TRUE(v->RunCommand(8000));
    EXPECT_EQ(ordered, id);
    EXPECT_TRUE(v->RunCommand(8008));
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nChartMode, 2);
    EXPECT_EQ(modes, 1);
    CUserUsageHabit::GetInstance()->SetChartMode(0);

    int* opt = CConfig::GetInstance()->m_aOptions;
    const int strip = v->IsStripOn(), info = v->IsInfoBarOn(), title = v->IsTitleOn();
    EXPECT_TRUE(v->RunCommand(50232));
    EXPECT_EQ(v->IsStripOn(), !strip);
    EXPECT_EQ(opt[20], v->IsStripOn());
    EXPECT_EQ(v->GetScreen().IsWndShown(&v->GetSwitchWnd()) ? 1 : 0, v->IsStripOn());
    EXPECT_TRUE(v->RunCommand(33350));
    EXPECT_EQ(opt[1], !info);
    EXPECT_TRUE(v->RunCommand(33351));
    EXPECT_EQ(v->IsTitleOn(), !title);
    EXPECT_EQ(v->GetScreen().IsWndShown(&v->GetTitleWnd()) ? 1 : 0, v->IsTitleOn());
    const int opt20 = opt[20];
    EXPECT_TRUE(v->RunCommand(33351)) << "the title bar is not remembered";
    EXPECT_EQ(opt[20], opt20);
    v->RunCommand(50232);
    v->RunCommand(33350);
    CKLineView::GetHooks() = CKLineView::Hooks{};
}

// The period cycle skips periods switched off and wraps at both ends; an unknown period starts
// the search at the second (forward) or second-to-last (back) entry.
TEST_F(KLineViewTest, PeriodCycleStepsOverSwitchedOffPeriodsAndWraps) {
    StoreBars(id, 200);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    std::vector<PeriodItem>& cycle = CConfig::GetInstance()->Periods();
    const std::vector<PeriodItem> saved = cycle;
    cycle = {{35, 1, u"1m"}, {1, 0, u"5m"}, {2, 1, u"15m"}, {5, 1, u"day"}};
    struct Case {
        int from;
        UINT command;
        int to;
    } cases[] = {
        {5, 33479, 35}, {35, 32971, 5}, {35, 33479, 2}, {2, 32971, 35}, {6, 33479, 2}, {6, 32971, 2},
    };
    for (const Case& c : cases) {
        v->GetKLineWnd().m_nPeriod = c.from;
        EXPECT_TRUE(v->RunCommand(c.command));
        EXPECT_EQ(v->GetKLineWnd().m_nPeriod, c.to) << c.from << " " << c.command;
    }
    cycle.clear();
    v->GetKLineWnd().m_nPeriod = 5;
    EXPECT_TRUE(v->RunCommand(33479));
    EXPECT_EQ(v->GetKLineWnd().m_nPeriod, 5) << "an empty cycle changes nothing";
    cycle = saved;
}

// Home/End step the active pane's formula through the sub-chart formulas in name order; the
// intraday chart keeps to its own list and wraps round it.
TEST_F(KLineViewTest, SubChartFormulaSteppingFollowsNameOrderAndTheChartsList) {
    StoreBars(id, 200);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    CKLineWnd& k = v->GetKLineWnd();
    ASSERT_TRUE(v->RunCommand(33325));
    k.m_nActivePane = 1;
    k.SetIndicator(u"KDJ");
    ASSERT_EQ(k.GetActivePaneIndicatorName(), CString(u"KDJ"));
    EXPECT_TRUE(v->RunCommand(32976));
    const CString next = k.GetActivePaneIndicatorName();
    EXPECT_GT(next, CString(u"KDJ"));
    EXPECT_EQ(CData::GetInstance()->GetKLineData().FindFormular(next)->data.onMainChart, 0);
    EXPECT_TRUE(v->RunCommand(32975));
    EXPECT_EQ(k.GetActivePaneIndicatorName(), CString(u"KDJ"));

    ASSERT_TRUE(v->RunCommand(33232));
    struct Case {
        const char16_t* from;
        UINT command;
        const char16_t* to;
    } cases[] = {{u"KD", 32976, u"KDJ"}, {u"KD", 32975, u"BIAS"}, {u"W&R", 32976, u"ASI"}, {u"ASI", 32975, u"W&R"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(v->ApplyIndicatorByName(c.from));
        EXPECT_TRUE(v->RunCommand(c.command));
        EXPECT_EQ(v->GetActiveIndicatorName(CT_INTRADAY), CString(c.to)) << CStringA(CString(c.from)).GetString();
    }
}

}  // namespace
}  // namespace charttest
