// The terminal's start-up login end to end: the demo broker's market feed and trading gateway on
// free loopback ports, the program objects (market-data clients, trade facade, session window, demo
// start-up login) run headless: the trading login loads the symbols, quotes of the traded
// products are stored, and their change notices reach a registered window.
#include <gtest/gtest.h>

#include "EventWait.h"
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "DemoAutoLogin.h"
#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "TempDir.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/WndTestUtil.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

class StartUpLogin : public DemoBrokerFixture {};

TEST_F(StartUpLogin, TradingLoginBringsQuotesOfTheTradedProducts) {
    // The broker writes the demo login as the run command has it do.
    ASSERT_TRUE(gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")));
    ASSERT_TRUE(login->Start());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    const std::size_t products = sim::Products().size();
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->SymbolsLoaded() && dlg->MainWindowShown(); }, kEventWaitMs))
        << "state " << dlg->GetChannelState(0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(CState::GetInstance()->m_nTradeNetState.load(), 2);
    EXPECT_EQ(CInterfaceLockSymbol::GetInstance()->GetCount(), sim::GatewayServer::Symbols().size());

    CMarketData& market = CData::GetInstance()->GetMarketData();
    const std::vector<std::int32_t> traded = dlg->GetTradedProductIds();
    ASSERT_FALSE(traded.empty());
    auto allQuoted = [&] {
        for (std::int32_t id : traded)
            if (!market.HasQuote(id)) return false;
        return true;
    };
    ASSERT_TRUE(platform::PumpUntil([&] { return allQuoted() && ProductNotices() > 0; }, kEventWaitMs))
        << market.GetQuoteCount() << " quotes for " << traded.size() << " traded products of " << products;
    EXPECT_TRUE(platform::PumpUntil([&] { return login->QuotesLogged(); }, kEventWaitMs));
    EXPECT_EQ(gateway->LoginsSeen(), 1);
}

TEST_F(StartUpLogin, WithoutTheAccountFileOnlyMarketDataStarts) {
    ASSERT_TRUE(login->Start());
    EXPECT_EQ(CGoldTrade::GetInstance()->GetTraderDlg(), nullptr);
    platform::PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(gateway->LoginsSeen(), 0);
    // The market data still runs; with no trading symbol no quote is kept.
    EXPECT_TRUE(platform::PumpUntil([] { return CState::GetInstance()->m_nMarketState.load() == 3; }, kEventWaitMs));
    EXPECT_EQ(CData::GetInstance()->GetMarketData().GetQuoteCount(), 0u);
}

}  // namespace
