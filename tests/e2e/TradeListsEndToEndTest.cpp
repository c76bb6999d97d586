// The trade side against the demo broker: an open position's floating profit follows the feed's
// quotes, and a second login whose list versions did not move reads the symbol and trade-time
// lists from the settings database instead of asking the gateway for them.
#include "DemoBrokerFixture.h"

#include "outside/dorvane/Dorvane.h"

namespace {

class TradeListsAgainstBroker : public DemoTradeFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartBroker(23)); }
    void TearDown() override {
        StopBroker();
        CDorvane::ReleaseInstance();
        platform::SetAppDirOverride(CString());
    }
    // Waits for a trading login's lists to be complete and its windows shown.
    CGoldTraderDlg* WaitForLists() {
        CGoldTraderDlg* d = CGoldTrade::GetInstance()->GetTraderDlg();
        if (!d) return nullptr;
        if (!platform::PumpUntil([&] { return d->SymbolsLoaded() && d->MainWindowShown(); }, kEventWaitMs)) return nullptr;
        return d;
    }
};

// A broker slow to answer (every answer waits) serves the lists a record a page: the whole of them
// takes several times the wait for a page, yet the pages keep coming. The first login completes on
// its one connection instead of starting over each time the whole took longer than the wait (a
// login that never ended, its lists asked anew each round).
class SlowListsAgainstBroker : public TradeListsAgainstBroker {
protected:
    void SetUp() override {
        pageSize = 1;
        ASSERT_NO_FATAL_FAILURE(StartBroker(23));
        CGoldTraderDlg::s_listsTimeoutMs = 1500;
    }
    void TearDown() override {
        CGoldTraderDlg::s_listsTimeoutMs = CGoldTraderDlg::kListsTimeoutMs;
        TradeListsAgainstBroker::TearDown();
    }
};

TEST_F(SlowListsAgainstBroker, AFirstLoginWhoseListsPageSlowlyCompletesOnItsFirstConnection) {
    gateway->SetDelay(100);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(login->Start());
    dlg = WaitForLists();
    ASSERT_TRUE(dlg) << "logins " << gateway->LoginsSeen();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(gateway->LoginsSeen(), 1) << "the login started over";
    EXPECT_GT(took, static_cast<long long>(CGoldTraderDlg::s_listsTimeoutMs)) << "the lists came faster than the wait: nothing shown";
    EXPECT_GE(gateway->RequestsSeen(zpconnect::REQ_GROUP_SYMBOL_LIST), static_cast<int>(sim::GatewayServer::Symbols().size()));
}

TEST_F(TradeListsAgainstBroker, ProfitFollowsQuotesAndASecondLoginReadsTheListsFromTheCache) {
    // An open position of the demo account, bought at the broker's price now.
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    const KVZ3_DATA_SYMBOL symbol = sim::GatewayServer::Symbols().front();
    const std::string code = platform::Utf16ToUtf8(symbol.DipName.view());
    double bid = 0, ask = 0;
    ASSERT_TRUE(gateway->Quote(code, gateway->Now(), bid, ask));
    _st_Data2_Pos pos;
    pos.id = gateway->Book().NextPositionId();
    pos.AccountID = account.accountId;
    pos.Direction = 1;
    pos.Lots = 1;
    pos.Symbol = symbol.DipName;
    pos.OpenPrice = ask;
    pos.OpenTime = gateway->Now();
    ASSERT_TRUE(gateway->Book().SavePosition(pos));

    ASSERT_TRUE(login->Start());
    dlg = WaitForLists();
    ASSERT_TRUE(dlg);
    CTradeData* store = CTradeData::GetInstance();
    // The trade times page on after the windows are shown.
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->TradeTimeListComplete(); }, kEventWaitMs));
    const int symbolAsks = gateway->RequestsSeen(zpconnect::REQ_GROUP_SYMBOL_LIST);
    const int timeAsks = gateway->RequestsSeen(zpconnect::REQ_GROUP_TRADETIME_LIST);
    EXPECT_GE(symbolAsks, 1);
    EXPECT_GE(timeAsks, 1);

    // The position's row is priced from the feed and moves with it.
    CString key;
    key.Format(u"%d", static_cast<int>(pos.id));
    auto priced = [&] {
        const KVZ3_CHICANG_INDENT* row = store->FindPositionRow(key);
        return row && row->Product && row->Product->quoted;
    };
    ASSERT_TRUE(platform::PumpUntil(priced, kEventWaitMs));
    const double first = store->FindPositionRow(key)->Profit;
    ASSERT_TRUE(platform::PumpUntil([&] { return store->FindPositionRow(key)->Profit != first; }, kEventWaitMs))
        << "profit stayed at " << first;
    const KVZ3_CHICANG_INDENT* row = store->FindPositionRow(key);
    EXPECT_NEAR(dlg->GetFloatingProfitTotal(), row->Total, 0.011);
    EXPECT_GT(dlg->GetUsedMarginTotal(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "UserData" / "tradeinfo.db"));

    // Log in again: the versions did not move, so neither list is asked.
    CString name, password, reason;
    ASSERT_TRUE(CDemoAutoLogin::ReadDemoAccount(CDemoAutoLogin::DemoAccountPath(), name, password, reason)) << reason.str().size();
    CGoldTrade::GetInstance()->Release();
    CGoldTrade::GetInstance()->Start(login->GetSafeHwnd(), 0, name, password, nullptr, 1);
    dlg = WaitForLists();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(gateway->LoginsSeen(), 2);
    EXPECT_EQ(gateway->RequestsSeen(zpconnect::REQ_GROUP_SYMBOL_LIST), symbolAsks);
    EXPECT_EQ(gateway->RequestsSeen(zpconnect::REQ_GROUP_TRADETIME_LIST), timeAsks);
    EXPECT_EQ(CInterfaceLockSymbol::GetInstance()->GetCount(), sim::GatewayServer::Symbols().size());
    EXPECT_TRUE(platform::PumpUntil(priced, kEventWaitMs));
}

}  // namespace
