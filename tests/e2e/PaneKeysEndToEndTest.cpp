// Keys typed into the panes of the main window against the demo broker, as a person types them:
// into whatever has the keyboard, through the application's hot keys. F5 switches every chart and
// opens the board's product, keys reach the active chart from outside it once, the frame's keys
// work from the tick view, Escape in a view's boxes keeps the pane, the board takes Tab, Enter and
// F5, and the keyboard wizard's product keeps each chart's type and the active pane.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "DemoBrokerFixture.h"
#include "DLGKeyAngel.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "chart/FullFenBiWnd.h"
#include "chart/TradeWndEx.h"
#include "controls/SkinImages.h"
#include "controls/TradeVirtualWnd.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "grid/GridCtrl.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "sim/common/ProductTable.h"
#include "views/DeepReportWnd.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "views/ReportPane.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

namespace {

using namespace platform::testinput;

class QuietTradeWindows : public CTradeWindowHost {
public:
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

class PaneKeys : public DemoTradeFixture {
protected:
    void SetUp() override {
        kvz3test::MakeProgramFolder(dir.path());
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(29));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CConfig::GetInstance()->LoadHotKeys();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1280, 800);
        frame->ShowWindow(SW_SHOW);
        // Keys pass the application's pre-translation (its hot keys) as in the running program.
        platform::SetAppPreTranslate([this](MSG* m) { return app.PreTranslateMessage(m); });
        platform::PumpPending();
        CMainView& view = frame->m_wndView;
        view.InitDefaultPage();
        ASSERT_TRUE(WaitForGoldSymbol());
        chart = dynamic_cast<CKLineView*>(view.FindFirstPane(BUSINESS_KLINE_VIEW));
        tick = dynamic_cast<CFenbiView*>(view.FindFirstPane(BUSINESS_TICK_VIEW));
        pane = dynamic_cast<CReportPane*>(view.FindFirstPane(BUSINESS_QUOTE_BOARD));
        ASSERT_TRUE(chart && tick && pane && pane->GetBoard());
        frame->SetForegroundWindow();
        ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == frame->GetSafeHwnd(); }, kEventWaitMs));
    }
    void TearDown() override {
        platform::SetAppPreTranslate(nullptr);
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        platform::PumpPending();
        StopBroker();
    }
    // A click as the mouse makes it (the window takes the keyboard when it takes it on a click).
    static void ClickAt(CWnd& w, CPoint at) {
        SendUserClick(w.GetSafeHwnd(), at);
        platform::PumpPending();
    }
    static void ClickMiddle(CWnd& w) {
        CRect rc;
        w.GetClientRect(&rc);
        ClickAt(w, rc.CenterPoint());
    }
    // A key pressed as the keyboard presses it: into the window that has the keyboard.
    static void Press(UINT vk, DWORD mods = 0) {
        const HWND focus = ::GetFocus();
        ASSERT_NE(focus, nullptr) << "no window has the keyboard";
        TypeKey(focus, vk, nullptr, mods);
        platform::PumpPending();
    }
    CReportView& Board() { return *pane->GetBoard(); }
    // A click on a data row of the board's grid, which selects it and takes the keyboard.
    void ClickBoardRow(int row) {
        CGridCtrl& grid = *Board().GetGridManager().GetGrid();
        CRect cell;
        ASSERT_TRUE(grid.GetCellRect(row, 0, &cell));
        ClickAt(grid, cell.CenterPoint());
        ASSERT_EQ(::GetFocus(), grid.GetSafeHwnd());
        ASSERT_EQ(grid.GetFocusCell().row, row);
    }
    bool FocusIn(CWnd& w) const {
        for (HWND h = ::GetFocus(); h; h = ::GetParent(h))
            if (h == w.GetSafeHwnd()) return true;
        return false;
    }

    QuietTradeWindows windows;
    CVelmoraApp app;
    std::unique_ptr<CMainFrame> frame;
    CKLineView* chart = nullptr;
    CFenbiView* tick = nullptr;
    CReportPane* pane = nullptr;
};

// F5 ("Chart Switch") on the chart goes round its three charts; Enter does the same. Keys the
// program hands to the active chart reach it when the keyboard is elsewhere in the window (the
// docked trade panel): Page Down steps its product.
TEST_F(PaneKeys, F5SwitchesEveryChartAndKeysReachTheActiveChartFromOutside) {
    ClickMiddle(chart->GetScreen());
    ASSERT_TRUE(FocusIn(*chart));
    ASSERT_EQ(IBusinessWnd::GetActivePane(), chart);
    ASSERT_EQ(chart->GetChartType(), CT_KLINE);
    for (int expected : {CT_INTRADAY, CT_TICK, CT_KLINE}) {
        Press(VK_F1 + 4);
        EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetChartType() == expected; }, kEventWaitMs))
            << "F5 on chart type " << chart->GetChartType();
    }
    Press(VK_RETURN);
    EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetChartType() == CT_INTRADAY; }, kEventWaitMs)) << "Enter";
    Press(VK_RETURN);
    Press(VK_RETURN);
    ASSERT_TRUE(platform::PumpUntil([&] { return chart->GetChartType() == CT_KLINE; }, kEventWaitMs));

    // The keyboard in the docked trade panel, the chart still the active pane.
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(panel && panel->IsWindowVisible());
    CWnd* positions = panel->GetGrid(CDlgIndent::ID_CHICANG);
    ASSERT_TRUE(positions && positions->IsWindowVisible());
    ClickMiddle(*positions);
    ASSERT_TRUE(FocusIn(*panel)) << "the panel has the keyboard";
    ASSERT_FALSE(FocusIn(*chart));
    ASSERT_EQ(IBusinessWnd::GetActivePane(), chart);
    const std::int32_t before = chart->GetProduct();
    Press(VK_NEXT);
    EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetProduct() != before; }, kEventWaitMs))
        << "Page Down stepped the active chart's product";
    const std::int32_t next = chart->GetProduct();
    Press(VK_PRIOR);
    EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetProduct() == before; }, kEventWaitMs)) << "and Page Up back";
    EXPECT_NE(next, before);
}

// With the tick view's list focused the frame's own keys work (F6 moves to the next pane), and a
// key reaches the full tick list once: Page Down shows the page right before the one shown.
TEST_F(PaneKeys, TheFramesKeysWorkFromTheTickViewAndPageDownMovesOnePage) {
    ClickMiddle(tick->GetScreen());
    ASSERT_TRUE(FocusIn(*tick));
    ASSERT_EQ(IBusinessWnd::GetActivePane(), tick);
    Press(VK_F1 + 5);
    EXPECT_TRUE(platform::PumpUntil([&] { return IBusinessWnd::GetActivePane() != tick; }, kEventWaitMs))
        << "F6 moved to the next pane";

    tick->ShowList(CFenbiView::kFullList);
    platform::PumpPending();
    CFullFenBiWnd& full = tick->GetFullList();
    ClickMiddle(tick->GetScreen());
    ASSERT_EQ(IBusinessWnd::GetActivePane(), tick);
    ASSERT_TRUE(FocusIn(*tick));
    ASSERT_TRUE(platform::PumpUntil([&] { return full.ShownCount() >= full.PageSize() && full.PageSize() > 0; }, kEventWaitMs))
        << "a whole page of ticks";
    const auto shown = [&] {
        std::set<std::uint32_t> s;
        for (int k = 0; k < full.PageSize(); ++k)
            if (const TickRecord* t = full.TickInCell(k)) s.insert(t->index);
        return s;
    };
    // Once down and up again: the store holds the page before the newest one.
    const std::set<std::uint32_t> newest = shown();
    Press(VK_NEXT);
    ASSERT_TRUE(platform::PumpUntil([&] { return full.ShownCount() > 0 && shown() != newest; }, kEventWaitMs));
    Press(VK_PRIOR);
    // Back at the newest page, which a tick that came meanwhile has moved on.
    ASSERT_TRUE(platform::PumpUntil([&] { const auto s = shown(); return !s.empty() && *s.rbegin() >= *newest.rbegin(); }, kEventWaitMs));
    const std::set<std::uint32_t> top = shown();
    const std::uint32_t oldest = *top.begin();
    Press(VK_NEXT);
    ASSERT_TRUE(platform::PumpUntil([&] { return full.ShownCount() > 0 && shown() != top; }, kEventWaitMs));
    const std::set<std::uint32_t> before = shown();
    EXPECT_EQ(full.m_nAnchorId, static_cast<int>(oldest)) << "the page before the one shown, not two pages on";
    EXPECT_LT(*before.rbegin(), oldest);
}

// Escape in a box of a view stays with the view: the pane is not given away to a quote board. In
// the tick view's trade strip, in its full tick list's volume filter, and in that of a K-line view
// showing the full tick list, whose Escape takes it back to its chart.
TEST_F(PaneKeys, EscapeInAViewsBoxesKeepsThePane) {
    CMainView& view = frame->m_wndView;
    const auto escapeIn = [&](CWnd& box, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(box.GetSafeHwnd());
        box.EnableWindow(TRUE);
        ClickMiddle(box);
        ASSERT_EQ(::GetFocus(), box.GetSafeHwnd());
        Press(VK_ESCAPE);
        EXPECT_EQ(view.FindFirstPane(BUSINESS_TICK_VIEW), tick) << "the tick view stays";
        EXPECT_EQ(view.FindFirstPane(BUSINESS_KLINE_VIEW), chart) << "the chart stays";
        EXPECT_TRUE(tick->IsWindowVisible());
        EXPECT_TRUE(chart->IsWindowVisible());
    };
    escapeIn(tick->GetTradeStrip().LotsEdit(), "the strip's lots");
    escapeIn(tick->GetTradeStrip().RangeEdit(), "the strip's range");
    for (bool low : {true, false}) {
        tick->ShowList(CFenbiView::kFullList);
        platform::PumpPending();
        CFullFenBiWnd& full = tick->GetFullList();
        escapeIn(low ? full.m_editFrom : full.m_editTo, low ? "the tick view's volume filter, low" : "high");
        EXPECT_EQ(tick->GetListState(), CFenbiView::kTickList) << "Escape leaves the full list";
        platform::PumpPending();
    }
    for (bool low : {true, false}) {
        chart->SwitchChartType(CT_TICK_LIST);
        platform::PumpPending();
        CFullFenBiWnd& full = chart->GetFullTickList();
        escapeIn(low ? full.m_editFrom : full.m_editTo, low ? "the chart's volume filter, low" : "high");
        EXPECT_NE(chart->GetChartType(), CT_TICK_LIST) << "Escape goes back to the chart";
    }
}

// The board takes its keys as the active pane: Tab moves to the next block tab, Enter and F5 open
// the selected product's K-line chart, and in the depth report Enter opens the selected tile's.
TEST_F(PaneKeys, TheBoardTakesTabEnterAndF5) {
    CReportView& board = Board();
    CGridCtrl& grid = *board.GetGridManager().GetGrid();
    ASSERT_TRUE(platform::PumpUntil([&] { return grid.GetRowCount() > 3; }, kEventWaitMs));
    chart->SwitchChartType(CT_INTRADAY);
    platform::PumpPending();
    ASSERT_NO_FATAL_FAILURE(ClickBoardRow(1));
    ASSERT_EQ(IBusinessWnd::GetActivePane(), pane);
    const int tabs = static_cast<int>(board.GetTabStrip()->GetPageList().size());
    ASSERT_GE(tabs, 2);
    const int first = board.GetCurTabIndex();
    // The board lets one Tab through every 300 ms from its making on.
    ASSERT_TRUE(platform::PumpUntil([&] { return GetTickCount64() - board.LastTabTick() > 299; }, kEventWaitMs));
    Press(VK_TAB);
    EXPECT_TRUE(platform::PumpUntil([&] { return board.GetCurTabIndex() == (first + 1) % tabs; }, kEventWaitMs))
        << "Tab moved to the next block";

    // The next block's rows are made first and filled when the market server's list comes.
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return grid.GetRowCount() > 2 && !grid.GetItemText(1, 0).IsEmpty() && !grid.GetItemText(2, 0).IsEmpty(); },
        kEventWaitMs));
    for (const auto& [row, vk] : {std::pair{1, static_cast<UINT>(VK_RETURN)}, std::pair{2, static_cast<UINT>(VK_F1 + 4)}}) {
        SCOPED_TRACE(vk == VK_RETURN ? "Enter" : "F5");
        ASSERT_NO_FATAL_FAILURE(ClickBoardRow(row));
        const std::int32_t product = board.GetCurBlock();
        ASSERT_NE(product, 0);
        chart->SwitchChartType(CT_INTRADAY);
        ASSERT_NO_FATAL_FAILURE(ClickBoardRow(row));
        Press(vk);
        EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetProduct() == product && chart->GetChartType() == CT_KLINE; },
                                        kEventWaitMs));
        EXPECT_EQ(IBusinessWnd::GetActivePane(), chart);
    }

    // The depth report: a tile clicked, then Enter.
    board.ShowBlock(false);
    platform::PumpPending();
    CDeepReportWnd* depth = board.GetDepthReport();
    ASSERT_TRUE(depth && depth->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil([&] { return depth->ActiveTiles().size() >= 2 && depth->ActiveTiles()[1]->Current().productId; },
                                    kEventWaitMs));
    CTradeCell& tile = *depth->ActiveTiles()[1];
    const CRect title = tile.Rects().title;
    const POINT at = tile.LocalToHost(title.left + 4, title.CenterPoint().y);
    CWnd* host = &depth->Host();
    SendMouse(host->GetSafeHwnd(), Mouse::Move, Button::None, at);
    ClickAt(*host, at);
    const std::int32_t product = tile.Current().productId;
    ASSERT_EQ(board.GetCurBlock(), product) << "the clicked tile is the selected one";
    ASSERT_EQ(IBusinessWnd::GetActivePane(), pane);
    chart->SwitchChartType(CT_TICK);
    SendMouse(host->GetSafeHwnd(), Mouse::Move, Button::None, at);
    ClickAt(*host, at);
    ASSERT_NE(chart->GetProduct() == product && chart->GetChartType() == CT_KLINE, true);
    Press(VK_RETURN);
    EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetProduct() == product && chart->GetChartType() == CT_KLINE; },
                                    kEventWaitMs));
    board.ShowBlock(true);
    platform::PumpPending();
}

// A click on the Bid header sorts the board as the market server lists the block by bid: the
// board asks the server for that list and shows its rows in the server's order, and the tab's depth
// tiles come in the same order. (The server sorted nothing, and the board's rows came in its order
// of codes after a board-side sort.)
TEST_F(PaneKeys, AHeaderClickShowsTheBlockAsTheMarketServerSortsIt) {
    CReportView& board = Board();
    CGridCtrl& grid = *board.GetGridManager().GetGrid();
    constexpr std::uint32_t forex = 0x080302;
    const int tabs = static_cast<int>(board.GetTabStrip()->GetPageList().size());
    for (int i = 0; i < tabs && board.GetCurTab().key != static_cast<int>(forex); ++i) board.OnShowPage(i, true);
    ASSERT_EQ(board.GetCurTab().key, static_cast<int>(forex));
    ASSERT_TRUE(platform::PumpUntil([&] { return grid.GetRowCount() >= 7; }, kEventWaitMs));
    auto rows = [&] {
        std::vector<std::int32_t> ids;
        for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r) ids.push_back(static_cast<std::int32_t>(grid.GetItemData(r, 0)));
        return ids;
    };
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            const std::vector<std::int32_t> ids = rows();
            return std::none_of(ids.begin(), ids.end(), [](std::int32_t id) { return id <= 0; });
        },
        kEventWaitMs))
        << "every row shows its product";
    // The broker's clock stands still, so the prices the server sorts are the ones the store holds.
    clockHeld->store(feed->Now());
    CMarketData& md = CData::GetInstance()->GetMarketData();
    const std::vector<std::int32_t> shown = rows();
    // The products shown, by price, lowest first (the feed's bid is its price).
    auto byBid = [&] {
        std::vector<std::pair<float, std::int32_t>> v;
        for (std::int32_t id : shown) {
            QuoteRecord q;
            v.emplace_back(md.GetOneMarket(id, &q, nullptr, false) ? q.quote.price : 0.0f, id);
        }
        std::sort(v.begin(), v.end());
        std::vector<std::int32_t> ids;
        for (const auto& [price, id] : v) ids.push_back(id);
        return ids;
    };
    auto names = [](const std::vector<std::int32_t>& ids) {
        std::string s;
        for (std::int32_t id : ids) s += (sim::FindProduct(id) ? sim::FindProduct(id)->code : "?") + std::string(" ");
        return s;
    };
    const int bid = board.GetGridManager().FindColumn(2);
    ASSERT_GE(bid, 0);
    CRect head;
    ASSERT_TRUE(grid.GetCellRect(0, bid, &head));
    ClickAt(grid, head.CenterPoint());
    EXPECT_TRUE(platform::PumpUntil([&] { return rows() == byBid(); }, kEventWaitMs))
        << "the rows by bid, lowest first: " << names(rows()) << "for " << names(byBid());
    // The list the server sent for the request: sorted by bid, in the rows' order.
    auto page = std::make_unique<QuoteRecordPage>();
    md.GetBourseMarkets(forex, 2, 1, 0, QuoteRecordPage::kSize, page.get(), nullptr, false);
    std::vector<std::int32_t> listed;
    for (int i = 0; i < page->count; ++i)
        if (std::count(shown.begin(), shown.end(), page->records[i].productId)) listed.push_back(page->records[i].productId);
    EXPECT_EQ(listed, rows()) << "the market server was asked for the list by bid";

    // The market depth of the tab: its tiles in the same order.
    board.ShowBlock(false);
    CDeepReportWnd* depth = board.GetDepthReport();
    ASSERT_TRUE(depth);
    auto tiles = [&] {
        std::vector<std::int32_t> ids;
        for (const CTradeCell* t : depth->ActiveTiles()) ids.push_back(t->Current().productId);
        return ids;
    };
    EXPECT_TRUE(platform::PumpUntil([&] { return tiles() == byBid(); }, kEventWaitMs))
        << "the tiles by bid, lowest first: " << names(tiles()) << "for " << names(byBid());
    board.ShowBlock(true);
    clockHeld->store(0);
    platform::PumpPending();
}

// The wheel over the board's grid moves the selected row by one and then scrolls the grid as the
// wheel scrolls it anywhere.
TEST_F(PaneKeys, TheWheelOverTheBoardMovesTheRowAndScrollsTheGrid) {
    CReportView& board = Board();
    CGridCtrl& grid = *board.GetGridManager().GetGrid();
    // The forex block, in a window low enough that its rows do not all fit.
    frame->MoveWindow(0, 0, 1280, 460);
    const int tabs = static_cast<int>(board.GetTabStrip()->GetPageList().size());
    for (int i = 0; i < tabs && board.GetCurTab().key != 0x080302; ++i) board.OnShowPage(i, true);
    ASSERT_EQ(board.GetCurTab().key, 0x080302);
    ASSERT_TRUE(platform::PumpUntil([&] { return grid.GetRowCount() >= 7; }, kEventWaitMs));
    platform::PumpPending();
    const CCellRange visible = grid.GetVisibleNonFixedCellRange();
    ASSERT_LT(visible.maxRow, grid.GetRowCount() - 1) << "rows out of sight below";
    ASSERT_NO_FATAL_FAILURE(ClickBoardRow(1));
    ASSERT_EQ(grid.GetTopleftNonFixedCell().row, 1);
    CRect rc;
    grid.GetClientRect(&rc);
    SendWheel(grid.GetSafeHwnd(), -120, rc.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(grid.GetFocusCell().row, 2) << "the next row";
    EXPECT_TRUE(platform::PumpUntil([&] { return grid.GetTopleftNonFixedCell(TRUE).row > 1; }, kEventWaitMs))
        << "the grid scrolled";
}

// A product typed into the keyboard wizard while the board is the active pane: the chart shows it
// as the chart it is (an intraday chart stays one) and the board stays the active pane.
TEST_F(PaneKeys, TheWizardsProductKeepsTheChartTypeAndTheActivePane) {
    frame->CreateKeyWizard();
    ClickMiddle(chart->GetScreen());
    Press(VK_RETURN);  // the intraday chart
    ASSERT_TRUE(platform::PumpUntil([&] { return chart->GetChartType() == CT_INTRADAY; }, kEventWaitMs));
    CGridCtrl& grid = *Board().GetGridManager().GetGrid();
    ASSERT_TRUE(platform::PumpUntil([&] { return grid.GetRowCount() > 1; }, kEventWaitMs));
    ASSERT_NO_FATAL_FAILURE(ClickBoardRow(1));
    ASSERT_EQ(IBusinessWnd::GetActivePane(), pane);
    const std::int32_t platinum = sim::PackProductId(sim::FindProductByCode("XPTUSD")->source);
    ASSERT_NE(chart->GetProduct(), platinum);
    for (const char16_t c : std::u16string_view(u"XPT")) {
        const char16_t one[2] = {c, 0};
        TypeKey(::GetFocus(), c, one, kShift);
        platform::PumpPending();
    }
    TypeKey(frame->GetKeyAngel()->Wizard().Edit().GetSafeHwnd(), VK_RETURN);
    ASSERT_TRUE(platform::PumpUntil([&] { return chart->GetProduct() == platinum; }, kEventWaitMs)) << "the chart shows it";
    EXPECT_EQ(chart->GetChartType(), CT_INTRADAY) << "the intraday chart stays one";
    EXPECT_EQ(IBusinessWnd::GetActivePane(), pane) << "the board stays the active pane";
}

}  // namespace
