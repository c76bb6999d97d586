// Mini mode against the demo broker: after a login the compact window shows the account's
// balance from the gateway and hands the screen back to the main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "MiniModeHost.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "TempDir.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "dlg/DlgMiniMode.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

class MiniModeAgainstBroker : public ::testing::Test {
protected:
    void SetUp() override {
        tessfeed::SetLogSink([](int, const char*) {});
        zpconnect::SetLogSink([](int, const char*) {});
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 29;
        feed = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", feed->Port()));
        gateway = std::make_unique<sim::GatewayServer>(sim::GatewayOptions{});
        ASSERT_TRUE(gateway->Start());
        ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", gateway->Port()));
        ASSERT_TRUE(gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")));
        CData::GetInstance()->ClearData();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CData::GetInstance()->Init();
        CState::GetInstance()->m_bRunning = 1;
    }
    void TearDown() override {
        CDlgMiniMode::Destroy();
        login.reset();
        CDataInterface::GetInstance()->Stop();
        gateway->Stop();
        feed->Stop();
        platform::PumpUntil([] { return false; }, 200);
        CDorvane::ReleaseInstance();
        platform::SetAppDirOverride(CString());
        tessfeed::SetLogSink(nullptr);
        zpconnect::SetLogSink(nullptr);
    }

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    std::unique_ptr<CDemoAutoLogin> login = std::make_unique<CDemoAutoLogin>();
};

TEST_F(MiniModeAgainstBroker, ShowsTheAccountAndLiveWatchListThenHandsBack) {
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    ASSERT_TRUE(login->Start());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->SymbolsLoaded() && dlg->MainWindowShown(); }, 20000));
    const KVZ3_DATA_SYMBOL symbol = sim::GatewayServer::Symbols().front();
    const std::int32_t id = ProductKeyToId(platform::Utf16ToUtf8(symbol.Source.view()));
    const CString block = CTextRes::GetInstance()->LoadStringW(11985, 1);
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (!zx.BlockExists(block)) zx.AddBlock(CZiXuan::DefaultBlockName());
    const std::int32_t silver = ProductKeyToId("102");
    // The product's quote has come from the feed.
    ASSERT_TRUE(platform::PumpUntil([&] {
        QuoteRecord q;
        return CData::GetInstance()->GetMarketData().GetOneMarket(id, &q, nullptr, false) && q.quote.sell > 0;
    }, 20000));
    ASSERT_TRUE(platform::PumpUntil([&] { return CState::GetInstance()->m_nTradeNetState > 1; }, 20000));

    const int savedLang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(2);
    InstallMiniModeHooks();
    ShowMiniMode(true);
    EXPECT_TRUE(dlg->IsMiniMode()) << "the trade module knows the mode";
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsWindowVisible());
    CString balance;
    balance.Format(u"%.2f", RoundPrice(2, account.balance));
    ASSERT_TRUE(platform::PumpUntil([&] {
        mini->RefreshAccountInfo();
        return mini->AccountValue(1) == balance;
    }, 20000)) << "balance shown: " << platform::Utf16ToUtf8(mini->AccountValue(1).view());
    // A watch-list of gold and silver (once the login has built its own): the quote list names
    // its products and shows the spread, ask less bid, in pips.
    ASSERT_EQ(zx.SetBlockItems(CZiXuan::DefaultBlockName(), {id, silver}), 0);
    mini->RefreshCustomProductList();
    CtrlDll::CGridCtrl2& grid = mini->Grid();
    ASSERT_TRUE(platform::PumpUntil([&] {
        return grid.GetRowCount() == 3 && grid.GetItemText(1, 3) == u"40.0" && grid.GetItemText(2, 3) == u"30.0";
    }, 20000)) << grid.GetRowCount() << " rows, spreads " << platform::Utf16ToUtf8(grid.GetItemText(1, 3).view()) << " "
               << (grid.GetRowCount() > 2 ? platform::Utf16ToUtf8(grid.GetItemText(2, 3).view()) : std::string());
    EXPECT_EQ(platform::Utf16ToUtf8(grid.GetItemText(1, 0).view()), "Spot Gold");
    EXPECT_EQ(platform::Utf16ToUtf8(grid.GetItemText(2, 0).view()), "Spot Silver");
    const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(art ? art : "artefacts") + "/minimode";
    std::filesystem::create_directories(folder);
    platform::RenderWindowToPng(mini->GetSafeHwnd(), folder + "/mini_en.png");
    mini->SendMessage(WM_MINI_BACK, 0, 0);
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_FALSE(IsMiniModeShown());
    EXPECT_FALSE(dlg->IsMiniMode());
    CTextRes::GetInstance()->SetLangType(savedLang);
}

}  // namespace
