// The trade panel against the demo broker: after every step (log in, buy, place and cancel a
// pending order, close, a dropped and regained gateway, the day's settlement, an account switch)
// each list shows exactly what the gateway holds for the account, no row twice and none missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

class TradePanelAgainstBroker : public DemoTradeFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBroker(17));
        panel = CGoldTrade::GetInstance()->GetWindowHost().EnsurePanel(nullptr);
        ASSERT_TRUE(panel);
        panel->ClearPanel();  // the program-wide panel outlives each test's session
        panel->ShowWindow(SW_SHOW);
    }
    void TearDown() override { StopBroker(); }
    CGoldTraderDlg* LogIn() {
        if (!login->Start()) return nullptr;
        CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
        if (!dlg) return nullptr;
        if (!platform::PumpUntil([&] { return Ready(dlg); }, 20000)) return nullptr;
        // Deals in the login's first server second count as loaded with the lists: trade after it.
        CTradeData* store = CTradeData::GetInstance();
        if (!platform::PumpUntil([&] { return gateway->Now() > store->m_nFirstServerTime; }, 3000)) return nullptr;
        return dlg;
    }
    bool Ready(CGoldTraderDlg* dlg) const {
        return dlg->GetChannelState(0) == CS_LOGGEDIN && dlg->MainWindowShown() && dlg->PositionsLoaded() &&
               dlg->OrdersLoaded() && CData::GetInstance()->GetMarketData().HasQuote(gold);
    }
    std::uint32_t AccountId() const { return CTradeData::GetInstance()->m_Account.AccID; }

    // Ids in a column of a panel list, each once; a doubled id is reported.
    std::multiset<std::string> Column(UINT grid, int col) const {
        std::multiset<std::string> ids;
        for (int r = 1; r <= panel->GetDataRowCount(grid); ++r) ids.insert(U8(panel->GetCellText(grid, r, col)));
        return ids;
    }
    std::multiset<std::string> BrokerPositions() const {
        std::multiset<std::string> ids;
        for (const _st_Data2_Pos& p : gateway->Book().Positions(AccountId())) ids.insert(std::to_string(p.id));
        return ids;
    }
    std::multiset<std::string> BrokerOrders() const {
        std::multiset<std::string> ids;
        for (const KVZ3_DATA_ORDER& o : gateway->Book().Orders(AccountId()))
            if ((o.Type == 2 || o.Type == 4) && (o.Status == 1 || o.Status == 3)) ids.insert(std::to_string(o.id));
        return ids;
    }
    // Waits until the positions and pending-orders lists show the broker's book.
    ::testing::AssertionResult ShowsTheBook(const char* step) {
        const bool same = platform::PumpUntil(
            [&] {
                return Column(CDlgIndent::ID_CHICANG, 11) == BrokerPositions() &&
                       Column(CDlgIndent::ID_GUADAN, 9) == BrokerOrders();
            },
            15000);
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << step << ": positions " << ::testing::PrintToString(Column(CDlgIndent::ID_CHICANG, 11))
                                             << " vs " << ::testing::PrintToString(BrokerPositions()) << ", orders "
                                             << ::testing::PrintToString(Column(CDlgIndent::ID_GUADAN, 9)) << " vs "
                                             << ::testing::PrintToString(BrokerOrders());
    }
    std::uint32_t PlacePending(CGoldTraderDlg* dlg, double factor) {
        CTradeData* store = CTradeData::GetInstance();
        TradeQuote q;
        if (!tradesvc::GetQuote(gold, q)) return 0;
        const std::size_t before = store->GetOrderCount();
        KVZ3_DATA_ORDER o;
        o.UserID = store->m_LoginInfo.UserID;
        o.Direction = 1;
        o.Type = 2;
        o.Status = 1;
        o.Symbol = u"XAUUSD";
        o.Lots = 0.2;
        o.Price = std::round(q.sell * factor);
        o.Seq = CGoldTraderDlg::NextClientSeq();
        store->AddRequest(o.Seq, TRADE_REQ_PEND);
        dlg->GetSession()->PendOrder(0, o);
        if (!platform::PumpUntil([&] { return store->GetOrderCount() == before + 1; }, 10000)) return 0;
        std::uint32_t newest = 0;
        for (const auto& [id, order] : store->m_orders) newest = std::max(newest, id);
        return newest;
    }
    void Close(CGoldTraderDlg* dlg, std::uint32_t posId, double lots) {
        KVZ3_DATA_ORDER o;
        o.UserID = CTradeData::GetInstance()->m_LoginInfo.UserID;
        o.Type = 8;
        o.Status = 1;
        o.PositionID = posId;
        o.Symbol = u"XAUUSD";
        o.Lots = lots;
        o.Seq = CGoldTraderDlg::NextClientSeq();
        CTradeData::GetInstance()->AddRequest(o.Seq, TRADE_REQ_CLOSE);
        dlg->GetSession()->PendOrder(0, o);
    }

    CDlgIndent* panel = nullptr;
};

TEST_F(TradePanelAgainstBroker, EveryListFollowsTheGatewayThroughTradesADropAndASettlement) {
    // A position and a pending order the account already holds at login.
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    double bid = 0, ask = 0;
    ASSERT_TRUE(gateway->Quote("XAUUSD", gateway->Now(), bid, ask));
    _st_Data2_Pos held;
    held.id = gateway->Book().NextPositionId();
    held.AccountID = account.accountId;
    held.Direction = 2;
    held.Lots = 0.5;
    held.Symbol = u"XAUUSD";
    held.OpenPrice = bid;
    held.OpenTime = gateway->Now();
    ASSERT_TRUE(gateway->Book().SavePosition(held));

    CGoldTraderDlg* dlg = LogIn();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(ShowsTheBook("login"));
    CTradeData* store = CTradeData::GetInstance();
    // The held position is priced from the feed and the account row shows the balance.
    const int heldRow = panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(std::to_string(held.id)));
    ASSERT_GT(heldRow, 0);
    EXPECT_TRUE(platform::PumpUntil([&] { return !panel->GetCellText(CDlgIndent::ID_CHICANG, heldRow, 4).IsEmpty(); }, 10000));
    CString balance;
    balance.Format(u"%.2f", store->m_Account.Balance);
    EXPECT_TRUE(platform::PumpUntil([&] { return panel->GetAccountValue(1) == balance; }, 10000))
        << U8(panel->GetAccountValue(1)) << " vs " << U8(balance);

    // Buy at the market: a new row, a deal, no profit row yet.
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 2; }, 10000));
    ASSERT_TRUE(ShowsTheBook("buy"));
    ASSERT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 2);
    EXPECT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 1; }, 10000));
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN), 0);
    EXPECT_GE(panel->GetDataRowCount(CDlgIndent::ID_REALINFO), 1);

    // A pending order far under the market stands; cancelled, it goes.
    const std::uint32_t orderId = PlacePending(dlg, 0.5);
    ASSERT_NE(orderId, 0u);
    ASSERT_TRUE(ShowsTheBook("pending order"));
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    store->AddRequest(seq, TRADE_REQ_CANCEL);
    dlg->GetSession()->CancelOrder(orderId, store->m_LoginInfo.UserID, seq, store->GetOrderOwner());
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetOrderCount() == 0; }, 10000));
    ASSERT_TRUE(ShowsTheBook("cancel"));

    // A second pending order stays through the drop.
    ASSERT_NE(PlacePending(dlg, 0.6), 0u);
    ASSERT_TRUE(ShowsTheBook("second pending order"));

    // Close the held position: its row goes, a closing deal and a profit row come.
    Close(dlg, held.id, held.Lots);
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 1; }, 10000));
    ASSERT_TRUE(ShowsTheBook("close"));
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 2 && panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN) == 1; },
        10000));
    EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 9)), std::to_string(held.id));
    const std::multiset<std::string> deals = Column(CDlgIndent::ID_TODAYDEAL, 0);

    // The gateway drops every connection; the session logs in again and asks for the lists anew.
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > logins && Ready(dlg); }, 40000))
        << "state " << dlg->GetChannelState(0);
    ASSERT_TRUE(ShowsTheBook("after the drop"));
    EXPECT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == deals; }, 10000))
        << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0));
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN), 1);

    // The day's settlement: deals and profit start over, positions and orders stay.
    gateway->NotifySettlement(1, false, gateway->Now());
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 0; }, 10000));
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN), 0);
    EXPECT_TRUE(ShowsTheBook("settlement"));
}

TEST_F(TradePanelAgainstBroker, AnAccountSwitchEmptiesThePanelAndFillsItWithTheOtherAccount) {
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    double bid = 0, ask = 0;
    ASSERT_TRUE(gateway->Quote("XAUUSD", gateway->Now(), bid, ask));
    _st_Data2_Pos theirs;
    theirs.id = gateway->Book().NextPositionId();
    theirs.AccountID = second.accountId;
    theirs.Direction = 1;
    theirs.Lots = 1;
    theirs.Symbol = u"XAUUSD";
    theirs.OpenPrice = ask;
    theirs.OpenTime = gateway->Now();
    ASSERT_TRUE(gateway->Book().SavePosition(theirs));

    CGoldTraderDlg* dlg = LogIn();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 1; }, 10000));
    ASSERT_TRUE(ShowsTheBook("first account"));
    ASSERT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 1);
    const std::string mine = U8(panel->GetCellText(CDlgIndent::ID_CHICANG, 1, 11));

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == second.accountId && Ready(dlg); }, 30000));
    ASSERT_TRUE(ShowsTheBook("second account"));
    EXPECT_EQ(Column(CDlgIndent::ID_CHICANG, 11), (std::multiset<std::string>{std::to_string(theirs.id)}));
    EXPECT_EQ(panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(mine)), -1);
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL), 0) << "the first account's deal is gone";
    EXPECT_TRUE(platform::PumpUntil([&] { return panel->GetAccountValue(1) == CString(u"25000.00"); }, 10000))
        << U8(panel->GetAccountValue(1));
}

}  // namespace
