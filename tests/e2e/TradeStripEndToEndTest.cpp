// The tick view's trade strip against the demo broker: logged in by the demo start-up login, the
// strip shows the product's live prices, and a click on its buy or sell button in the one-click
// modes opens a position of the lots in its lots edit; in confirmation mode the click opens the
// order window instead.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <chrono>
#include <filesystem>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/NoTradeWindows.h"
#include "TempDir.h"
#include "TradeStripHooks.h"
#include "chart/PriceWnd.h"
#include "chart/TradeWndEx.h"
#include "controls/SkinImages.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"

namespace {

// The trade windows as a recorder of the order windows asked for.
class Windows : public CNoTradeWindows {
public:
    std::vector<OrderWindowParam> orders;
    void ShowNewOrder(const OrderWindowParam& param) override { orders.push_back(param); }
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void RefreshWebPages() override {}
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

class Page : public CWnd {
public:
    explicit Page(int w = 300, int h = 600) {
        CreateEx(0, u"KvzStripPage", u"page", WS_POPUP, CRect(0, 0, w, h), nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~Page() override { DestroyWindow(); }
};

class TradeStripAgainstBroker : public DemoTradeFixture {
protected:
    void SetUp() override {
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(11));
        InstallTradeStripActions();
        savedMode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
        savedNoShow = CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain;
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        ASSERT_TRUE(platform::PumpUntil([&] { return CTradeData::GetInstance()->FindProduct(ProductIdToKey(gold)) != nullptr; }, kEventWaitMs));
        ASSERT_TRUE(WaitPastFirstServerTime());
    }
    void TearDown() override {
        chart.reset();
        view.reset();
        page.reset();
        CPriceWnd::Actions() = PriceLadderActions{};
        CTradeData::GetInstance()->m_TradeSetting.TradeMode = savedMode;
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = savedNoShow;
        CTradeWndEx::Actions() = TradeStripActions{};
        StopBroker();
    }
    CTradeWndEx& Strip() { return view->GetTradeStrip(); }
    // A click as the screen delivers it: the pointer comes in, the button goes down and up.
    static void Click(CPriceButtonEx& b) {
        b.OnMouseEnter();
        b.OnLButtonDown(5, 5);
        b.OnLButtonUp(5, 5);
    }

    Windows windows;
    std::unique_ptr<Page> page;
    std::unique_ptr<CFenbiView> view;
    std::unique_ptr<CKLineView> chart;
    int savedMode = 0;
    int savedNoShow = 0;
};

TEST_F(TradeStripAgainstBroker, OneClickButtonsOpenPositionsOfTheLotsInTheEdit) {
    CTradeData* store = CTradeData::GetInstance();
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;  // the disclaimer was accepted before
    store->m_TradeSetting.TradeMode = TRADE_MODE_CONFIRM;
    page = std::make_unique<Page>();
    view = std::make_unique<CFenbiView>();
    ASSERT_TRUE(view->CreatePane(page.get(), 102, u"KvzFenbiView"));
    view->MoveWindow(CRect(0, 0, 300, 600));
    view->SetProduct(gold);
    // Live prices reach the buttons.
    ASSERT_TRUE(platform::PumpUntil([&] { return !Strip().BuyButton().m_strText.IsEmpty(); }, kEventWaitMs));
    EXPECT_FALSE(Strip().LotsEdit().IsWindowEnabled()) << "confirmation mode greys the volume";

    // The toggle steps confirmation -> double click -> single click.
    Click(Strip().ModeToggle());
    EXPECT_EQ(store->m_TradeSetting.TradeMode, TRADE_MODE_DOUBLE);
    Click(Strip().ModeToggle());
    EXPECT_EQ(store->m_TradeSetting.TradeMode, TRADE_MODE_SINGLE);
    EXPECT_TRUE(Strip().LotsEdit().IsWindowEnabled());

    Strip().LotsEdit().SetWindowText(u"0.30");
    Click(Strip().BuyButton());
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    store->CopyPositions(positions);
    EXPECT_EQ(positions.begin()->second.Direction, 1) << "bought";
    EXPECT_DOUBLE_EQ(positions.begin()->second.Lots, 0.3);

    // Double-click mode: a single click sends nothing, the double click one sell order.
    Click(Strip().ModeToggle());  // back to confirmation
    Click(Strip().ModeToggle());  // double click
    ASSERT_EQ(store->m_TradeSetting.TradeMode, TRADE_MODE_DOUBLE);
    Strip().LotsEdit().SetWindowText(u"0.10");
    CPriceButtonEx& sell = Strip().SellButton();
    sell.OnMouseEnter();
    sell.OnLButtonDown(5, 5);
    sell.OnLButtonUp(5, 5);
    sell.OnLButtonDblClk(5, 5);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 2; }, kEventWaitMs));
    platform::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(store->GetPositionCount(), 2u) << "one order for the double click";
    store->CopyPositions(positions);
    int sells = 0;
    for (const auto& [id, p] : positions) sells += p.Direction == 2 && p.Lots == 0.1;
    EXPECT_EQ(sells, 1);
}

// The chart's price ladder, fed by the broker's quotes, opens the order window through the trade
// windows for the side of the price clicked.
TEST_F(TradeStripAgainstBroker, ChartPriceLadderOpensTheOrderWindowForTheSideClicked) {
    page = std::make_unique<Page>(1000, 600);
    chart = std::make_unique<CKLineView>();
    ASSERT_TRUE(chart->CreatePane(page.get(), 103, u"KvzKLineView"));
    chart->MoveWindow(CRect(0, 0, 1000, 600));
    chart->LoadProduct(gold, 0, CT_KLINE, 0);
    ASSERT_TRUE(chart->IsQuoteColumnShown());
    CPriceWnd& ladder = chart->GetPriceWnd();
    ASSERT_TRUE(platform::PumpUntil([&] { return !ladder.SellButton(0).m_strText.IsEmpty(); }, kEventWaitMs));
    EXPECT_NE(ladder.SellButton(0).m_strText, CString(u"---"));
    auto click = [](CPriceButton& b) {
        b.OnMouseEnter();
        b.OnLButtonDown(5, 5);
        b.OnLButtonUp(5, 5);
        b.OnMouseLeave();
    };
    click(ladder.SellButton(0));
    click(ladder.BuyButton(0));
    ASSERT_EQ(windows.orders.size(), 2u);
    EXPECT_EQ(windows.orders[0].productId, gold);
    EXPECT_EQ(windows.orders[0].direction, 2) << "sell";
    EXPECT_EQ(windows.orders[1].productId, gold);
    EXPECT_EQ(windows.orders[1].direction, 1) << "buy";
}

}  // namespace
