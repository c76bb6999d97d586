// Orders end to end: the demo broker's market feed and trading gateway on free loopback ports, the
// program objects logged in by the demo start-up login, and the trade windows replaced by a
// recorder. A one-click order is filled and its acknowledgements reach the one-click dialog, the
// trade pane and the event lines; a pending order is placed and cancelled from its chart line; a
// refused order comes back as its result text.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/NoTradeWindows.h"
#include "TempDir.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

// The trade windows as a recorder; the cancel confirmation is answered OK.
class Windows : public CNoTradeWindows {
public:
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void RefreshWebPages() override {}
    std::vector<std::string> calls;
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    void SetFlashDlgOrder(const KVZ3_DATA_ORDER& o) override { calls.push_back("SetFlashDlgOrder " + std::to_string(o.id)); }
    void ShowFlashResult(const KVZ3_DATA_ORDER*, int r) override { calls.push_back("ShowFlashResult " + std::to_string(r)); }
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& o) override { calls.push_back("UpdateGuaDanList " + std::to_string(o.id)); }
    void RemoveGuaDanList(const KVZ3_DATA_ORDER& o) override { calls.push_back("RemoveGuaDanList " + std::to_string(o.id)); }
    void UpdateDealList(const KVZ3_DATA_DEAL& d) override { calls.push_back("UpdateDealList " + std::to_string(d.PositionID)); }
    void UpdateTradeLines(std::int32_t pid, std::uint32_t id, int kind, int action) override {
        calls.push_back("UpdateTradeLines " + std::to_string(pid) + " " + std::to_string(id) + " " + std::to_string(kind) +
                        " " + std::to_string(action));
    }
    void AddRealInfoRow(const CTradeEventItem& item) override { rows.push_back(item); }
    int ShowMessage(const CString& text, const CString&, UINT, bool) override {
        messages.push_back(platform::Utf16ToUtf8(text.view()));
        return IDOK;
    }
    std::vector<CTradeEventItem> rows;
    std::vector<std::string> messages;
};

class TradeOrders : public DemoTradeFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBroker(11));
        // The lines are checked in simplified Chinese.
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows, 0));
        ASSERT_TRUE(WaitPastFirstServerTime());
    }
    void TearDown() override { StopBroker(); }
    bool HasRow(std::uint8_t kind, const std::string& part) const {
        for (const CTradeEventItem& i : windows.rows)
            if (i.m_byKind == kind && U8(i.m_strLine).find(part) != std::string::npos) return true;
        return false;
    }

    Windows windows;
};

TEST_F(TradeOrders, OneClickOrderIsFilledAndItsAcknowledgementsRouted) {
    CTradeData* store = CTradeData::GetInstance();
    const double balance = store->m_Account.Balance;
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    EXPECT_EQ(store->GetRequestCount(), 1u);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1 && windows.Count("UpdateDealList") == 1; }, kEventWaitMs))
        << ::testing::PrintToString(windows.calls);
    const _st_Data2_Pos pos = NewestPosition();
    EXPECT_EQ(pos.Direction, 1);
    EXPECT_DOUBLE_EQ(pos.Lots, 0.1);
    // The one-click dialog got its order, the request is answered and the event line is there.
    EXPECT_EQ(windows.Count("SetFlashDlgOrder"), 1);
    EXPECT_EQ(store->GetRequestCount(), 0u);
    EXPECT_EQ(windows.Count("UpdateDealList " + std::to_string(pos.id)), 1);
    EXPECT_TRUE(HasRow(TEK_MARKET_OPEN, "现货黄金 #" + std::to_string(pos.id) + " 市价开仓 买入 0.10手 @"))
        << (windows.rows.empty() ? std::string("no rows") : U8(windows.rows.back().m_strLine));
    // The pushed deal carries the balance after it (no fee: unchanged by an opening).
    EXPECT_DOUBLE_EQ(store->m_Account.Balance, balance);
    EXPECT_GT(balance, 0);
}

// A buy the moment the login is done (the end of an account switch): the broker's clock held in
// the login's first second, the fill is of that second and is told all the same.
class TradeOrdersAtLogin : public TradeOrders {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBroker(11));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows, 0));
    }
};

TEST_F(TradeOrdersAtLogin, AFillInTheLoginsFirstSecondIsTold) {
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_NE(store->m_nFirstServerTime, 0);
    clockHeld->store(store->m_nFirstServerTime);
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1 && windows.Count("UpdateDealList") == 1; }, kEventWaitMs))
        << ::testing::PrintToString(windows.calls);
    const _st_Data2_Pos pos = NewestPosition();
    EXPECT_EQ(pos.OpenTime, store->m_nFirstServerTime);
    EXPECT_TRUE(HasRow(TEK_MARKET_OPEN, "现货黄金 #" + std::to_string(pos.id) + " 市价开仓 买入 0.10手 @"))
        << (windows.rows.empty() ? std::string("no rows") : U8(windows.rows.back().m_strLine));
}

TEST_F(TradeOrders, PendingOrderPlacedAndCancelledFromItsChartLine) {
    CTradeData* store = CTradeData::GetInstance();
    TradeQuote q;
    ASSERT_TRUE(GoldQuote(gold, q));
    // A buy limit far under the market stands in the book; the test plays the order dialog.
    const KVZ3_DATA_ORDER o = SendLimitOrder(0.2, std::round(q.sell * 0.5));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetOrderCount() == 1; }, kEventWaitMs));
    const std::uint32_t id = store->m_orders.begin()->first;
    EXPECT_EQ(windows.Count("UpdateGuaDanList " + std::to_string(id)), 1);
    EXPECT_EQ(windows.Count("UpdateTradeLines " + std::to_string(gold) + " " + std::to_string(id) + " 7 1"), 1);
    EXPECT_FALSE(store->FindRequest(o.Seq));
    EXPECT_TRUE(HasRow(TEK_ORDER, "现货黄金 #" + std::to_string(id) + " 新增挂单 买入 0.20手 @"));

    dlg->CancelOrderOrClose(gold, id, 4);
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(windows.messages[0], "您确定要取消该笔挂单吗?");
    EXPECT_EQ(store->GetRequestCount(), 1u);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetOrderCount() == 0; }, kEventWaitMs));
    EXPECT_EQ(windows.Count("RemoveGuaDanList " + std::to_string(id)), 1);
    EXPECT_EQ(windows.Count("UpdateTradeLines " + std::to_string(gold) + " " + std::to_string(id) + " 7 0"), 1);
    EXPECT_TRUE(HasRow(TEK_ORDER, "现货黄金 #" + std::to_string(id) + " 手动取消"));
    EXPECT_EQ(store->GetRequestCount(), 0u);
}

TEST_F(TradeOrders, PendingOrderThatTriggersBecomesAPositionWithoutACancelLine) {
    CTradeData* store = CTradeData::GetInstance();
    TradeQuote q;
    ASSERT_TRUE(GoldQuote(gold, q));
    // A buy limit above the market is hit at once by the broker's trigger check.
    SendLimitOrder(0.1, std::round(q.buy * 1.5));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1 && windows.Count("UpdateDealList") == 1; }, kEventWaitMs))
        << ::testing::PrintToString(windows.calls);
    EXPECT_EQ(store->GetOrderCount(), 0u);
    EXPECT_EQ(windows.Count("RemoveGuaDanList"), 1);
    const std::uint32_t posId = NewestPosition().id;
    EXPECT_TRUE(HasRow(TEK_ORDER_FILLED, "现货黄金 #" + std::to_string(posId) + " 挂单开仓(#"));
    // One order line (the new order), and no cancellation line for the fill.
    int orderLines = 0;
    for (const CTradeEventItem& i : windows.rows) orderLines += i.m_byKind == TEK_ORDER;
    EXPECT_EQ(orderLines, 1);
}

TEST_F(TradeOrders, RefusedOrderComesBackAsItsResultText) {
    CTradeData* store = CTradeData::GetInstance();
    // Above the symbol's maximum: the gateway refuses with result 64.
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 1, 0, 500));
    ASSERT_TRUE(platform::PumpUntil([&] { return windows.Count("ShowFlashResult") == 1; }, kEventWaitMs));
    EXPECT_EQ(windows.calls.back(), "ShowFlashResult 64");
    EXPECT_EQ(store->GetRequestCount(), 0u);
    EXPECT_EQ(store->GetPositionCount(), 0u);
    ASSERT_FALSE(windows.rows.empty());
    EXPECT_EQ(windows.rows.back().m_byKind, TEK_MARKET_OPEN);
    EXPECT_EQ(U8(windows.rows.back().m_strLine), "闪电下单失败！ Order size is above the maximum bound.(64)");
}

}  // namespace
