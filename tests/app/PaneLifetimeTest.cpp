// Panes replaced or closed by their own windows' input: the page's only chart turned into the
// market-depth board, then every area of a depth tile double-clicked with the mouse, Enter on the
// board's quote grid, and the pane's close button. A pane whose handler asked for the change
// stays alive (hidden, off the page) until that handler has returned, and is gone after it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "controls/TradeVirtualWnd.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/DataTestUtil.h"
#include "data/DataTradeBridge.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "grid/GridCtrl.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "views/DeepReportWnd.h"
#include "views/ReportPane.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

namespace {

class PaneLifetimeTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        RegisterSkinImages();
        CDorvane::GetInstance()->SetBaseDir(dir_.path().string());
        CDorvane::GetInstance()->OpenDb(u"panes");
        CConfig::GetInstance()->m_bDemo = true;
        CLangPublic::GetInstance()->SetLang(LANG_ENG);
        savedServices_ = GetTradeServices();
        InstallDataTradeServices();
        TradeServices ts = GetTradeServices();
        ts.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(ts);
        LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", 0x080301, 3, "现货白银", "Spot Silver")});
        for (const char* id : {"101", "102"}) {
            const KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 2);
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);
        }
        std::vector<PushedQuote> quotes = {MakeQuote(PackId("101"), 0x080301, 2350.25f, 1772445600),
                                           MakeQuote(PackId("102"), 0x080301, 28.125f, 1772445600)};
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + quotes.size() * sizeof(PushedQuote));
        MarketListPage head{0x080301, 0, 1, 0, static_cast<std::uint16_t>(quotes.size())};
        std::memcpy(buf.data(), &head, sizeof head);
        std::memcpy(buf.data() + sizeof head, quotes.data(), quotes.size() * sizeof(PushedQuote));
        CData::GetInstance()->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
        CData::GetInstance()->GetMarketData().FlushChanges();
        // A trade area asks for the order window: recorded, so no window opens.
        CTradeCell::GetHooks().openOrder = [this](std::int32_t id, int) { orders_.push_back(id); };
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->MoveWindow(0, 0, 1280, 800);
        frame_->ShowWindow(SW_SHOW);
        platform::PumpPending();
    }
    void TearDown() override {
        CTradeCell::GetHooks() = CTradeCell::Hooks{};
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
        CTradeData::GetInstance()->ClearProducts();
        SetTradeServices(savedServices_);
        DataFixture::TearDown();
    }
    CMainView& view() { return frame_->m_wndView; }
    std::vector<IBusinessWnd*> Panes(int kind) {
        std::vector<IBusinessWnd*> out;
        CMainView::FindBusinessWnds(view().GetRoot(), kind, out);
        return out;
    }
    // A new page whose one pane is a chart, then Chart > Market Depth: the chart becomes the
    // depth board, and the page holds no chart any more.
    CReportPane* OnlyChartBecomesTheDepthBoard() {
        view().SendMessage(WM_COMMAND, 33204, 0);
        platform::PumpPending();
        IBusinessWnd* empty = view().GetActivePane();
        if (!empty) return nullptr;
        view().PostMessage(WM_BUSINESSWND_CMD, BWC_SHOW_KLINE, reinterpret_cast<LPARAM>(empty->GetSafeHwnd()));
        platform::PumpPending();
        if (Panes(BUSINESS_KLINE_VIEW).size() != 1) return nullptr;
        view().SendMessage(WM_COMMAND, 33230, 0);
        platform::PumpPending();
        if (!Panes(BUSINESS_KLINE_VIEW).empty()) return nullptr;
        auto* board = dynamic_cast<CReportPane*>(view().GetRoot());
        // The market's tab (the board may open on the watch-list), its tiles shown.
        if (board && board->GetBoard() && board->GetBoard()->GetCurTabIndex() != 0) {
            board->GetBoard()->OnShowPage(0);
            view().SendMessage(WM_COMMAND, 33230, 0);
            platform::PumpPending();
        }
        return board;
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
    TradeServices savedServices_;
    std::vector<std::int32_t> orders_;
};

}  // namespace

TEST_F(PaneLifetimeTest, DoubleClickingEveryAreaOfADepthTileOnTheOnlyPaneNeverUsesAFreedWindow) {
    using namespace platform::testinput;
    struct Area {
        const char* name;
        CRect TileRects::*rect;
        bool opensChart;  // else a trade area: the board stays
    } areas[] = {
        {"title", &TileRects::title, true},         {"last line", &TileRects::pricePart, true},
        {"time", &TileRects::timePart, true},       {"lots label", &TileRects::lotsLabel, true},
        {"low figure", &TileRects::low, true},      {"high figure", &TileRects::high, true},
        {"spread", &TileRects::spread, true},       {"sell price", &TileRects::sellPrice, false},
        {"sell label", &TileRects::sellLabel, false}, {"buy price", &TileRects::buyPrice, false},
        {"buy label", &TileRects::buyLabel, false},
    };
    for (const Area& area : areas) {
        SCOPED_TRACE(area.name);
        CReportPane* board = OnlyChartBecomesTheDepthBoard();
        ASSERT_TRUE(board && board->GetBoard());
        CDeepReportWnd* depth = board->GetBoard()->GetDepthReport();
        ASSERT_TRUE(depth);
        ASSERT_TRUE(depth->IsWindowVisible());
        ASSERT_FALSE(depth->ActiveTiles().empty());
        CTradeCell* tile = depth->ActiveTiles()[0];
        const std::int32_t product = tile->Current().productId;
        ASSERT_NE(product, 0);
        const HWND host = depth->Host().GetSafeHwnd();
        const HWND boardWnd = board->GetSafeHwnd();
        const CPoint local = (tile->Rects().*area.rect).CenterPoint();
        const POINT at = tile->LocalToHost(local.x, local.y);
        orders_.clear();
        SendMouse(host, Mouse::Move, Button::None, at);
        SendDoubleClick(host, at);
        platform::PumpPending();
        if (area.opensChart) {
            const auto charts = Panes(BUSINESS_KLINE_VIEW);
            ASSERT_EQ(charts.size(), 1u) << "the tile's chart takes the board's place";
            EXPECT_EQ(view().GetRoot(), charts[0]);
            EXPECT_EQ(view().GetLayoutManager().GetKLineProduct(charts[0]), product);
            EXPECT_EQ(view().GetActivePane(), charts[0]);
            EXPECT_FALSE(::IsWindow(boardWnd)) << "the board is deleted once the double click was handled";
            EXPECT_FALSE(::IsWindow(host));
        } else {
            // A tradable tile asks for the order window; the test's product is not tradable.
            EXPECT_EQ(orders_.size(), tile->ButtonsOn() ? 1u : 0u);
            EXPECT_EQ(view().GetRoot(), board);
            EXPECT_TRUE(::IsWindow(boardWnd));
        }
        EXPECT_FALSE(view().GetLayoutManager().HasRetired());
    }
}

// Enter on the quote grid of the page's only pane opens the selected product's chart in that pane.
TEST_F(PaneLifetimeTest, EnterOnTheOnlyBoardReplacesItFromItsOwnKeyHandler) {
    using namespace platform::testinput;
    CReportPane* board = OnlyChartBecomesTheDepthBoard();
    ASSERT_TRUE(board && board->GetBoard());
    view().SendMessage(WM_COMMAND, 33229, 0);
    platform::PumpPending();
    CReportView* grid = board->GetBoard();
    CGridCtrl* g = grid->GetGridManager().GetGrid();
    ASSERT_TRUE(g && g->GetRowCount() > 1);
    g->SelectRow(1);
    const HWND boardWnd = board->GetSafeHwnd();
    grid->SetFocus();
    TypeKey(grid->GetSafeHwnd(), VK_RETURN);
    platform::PumpPending();
    const auto charts = Panes(BUSINESS_KLINE_VIEW);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(view().GetRoot(), charts[0]);
    EXPECT_FALSE(::IsWindow(boardWnd));
}

// A pane one of whose windows is inside a handler when the page drops it survives that handler,
// hidden and off the page, and goes after it; an idle pane goes at once.
TEST_F(PaneLifetimeTest, APaneLeavesOnlyAfterTheHandlerItIsInReturns) {
    view().SendMessage(WM_COMMAND, 33204, 0);
    platform::PumpPending();
    ASSERT_TRUE(view().SplitPane(view().GetActivePane(), SPLIT_FIRST_TOP));
    platform::PumpPending();
    std::vector<IBusinessWnd*> panes = Panes(BUSINESS_PLAIN);
    ASSERT_EQ(panes.size(), 2u);
    IBusinessWnd* closing = panes[0];
    const HWND closingWnd = closing->GetSafeHwnd();
    // A window inside the pane whose handler closes the pane, as a board's key or a tile's
    // double click replaces theirs.
    struct Inner : CWnd {
        std::function<void()> onPing;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_USER + 77 && onPing) {
                onPing();
                return 1;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } inner;
    ASSERT_TRUE(inner.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), closing, 1));
    const HWND innerWnd = inner.GetSafeHwnd();
    bool alive = false, hidden = false, off = false;
    inner.onPing = [&] {
        view().ClosePane(closing);
        alive = ::IsWindow(closingWnd) && ::IsWindow(innerWnd);
        hidden = alive && !::IsWindowVisible(closingWnd);
        off = !view().IsOnPage(closing);
    };
    EXPECT_EQ(::SendMessage(innerWnd, WM_USER + 77, 0, 0), 1);
    EXPECT_TRUE(alive) << "deleted while its handler ran";
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(off);
    EXPECT_EQ(Panes(BUSINESS_PLAIN).size(), 1u);
    platform::PumpPending();
    EXPECT_FALSE(::IsWindow(closingWnd)) << "gone once the handler returned";
    EXPECT_FALSE(::IsWindow(innerWnd));
    EXPECT_FALSE(view().GetLayoutManager().HasRetired());

    ASSERT_TRUE(view().SplitPane(Panes(BUSINESS_PLAIN)[0], SPLIT_FIRST_TOP));
    IBusinessWnd* idle = Panes(BUSINESS_PLAIN)[0];
    const HWND idleWnd = idle->GetSafeHwnd();
    view().ClosePane(idle);
    EXPECT_FALSE(::IsWindow(idleWnd)) << "an idle pane goes at once";
    EXPECT_FALSE(view().GetLayoutManager().HasRetired());
}
