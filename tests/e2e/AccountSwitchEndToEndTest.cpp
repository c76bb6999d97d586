// An account switch on the running program against the demo broker: the first demo account logs
// in, the session moves to a second account of the broker, and market data and the trading login
// start again with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "DemoAutoLogin.h"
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

class SwitchOnBroker : public ::testing::Test {
protected:
    void SetUp() override {
        tessfeed::SetLogSink([](int, const char*) {});
        zpconnect::SetLogSink([](int, const char*) {});
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 11;
        feed = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", feed->Port()));
        gateway = std::make_unique<sim::GatewayServer>(sim::GatewayOptions{});  // accounts in memory
        ASSERT_TRUE(gateway->Start());
        ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", gateway->Port()));
        CData::GetInstance()->ClearData();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CData::GetInstance()->Init();
        CState::GetInstance()->m_bRunning = 1;
        ASSERT_TRUE(wnd.CreatePopup());
        wnd.Watch({WM_DATA_UPDATE});
        CData::GetInstance()->GetMarketData().AddWnd(wnd.GetSafeHwnd());
    }
    void TearDown() override {
        login.reset();
        CDataInterface::GetInstance()->Stop();
        CData::GetInstance()->GetMarketData().RemoveWnd(wnd.GetSafeHwnd());
        wnd.DestroyWindow();
        gateway->Stop();
        feed->Stop();
        SettleQueue();
        tessfeed::SetLogSink(nullptr);
        zpconnect::SetLogSink(nullptr);
    }
    int ProductNotices() const {
        int n = 0;
        for (const Seen& s : wnd.seen) n += s.msg == WM_DATA_UPDATE && s.w == static_cast<WPARAM>(DU_PRODUCT);
        return n;
    }

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    RecordingWnd wnd;
    std::unique_ptr<CDemoAutoLogin> login = std::make_unique<CDemoAutoLogin>();
};

TEST_F(SwitchOnBroker, AccountSwitchLogsInAgainWithTheOtherAccount) {
    ASSERT_TRUE(gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")));
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    ASSERT_TRUE(login->Start());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->MainWindowShown(); }, 20000)) << dlg->GetChannelState(0);
    ASSERT_EQ(gateway->LoginsSeen(), 1);

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 1);
    EXPECT_EQ(CConfig::GetInstance()->GetAccount(), CString(u"demo2"));
    EXPECT_EQ(CGoldTrade::GetInstance()->GetEnvironmentText(), CString(u"Demo"));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown(); }, 20000))
        << "state " << dlg->GetChannelState(0) << " logins " << gateway->LoginsSeen();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(dlg->GetAccountId(), second.accountId);
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 0);
    // Market data came back with the new login: quotes of the traded products arrive again.
    EXPECT_TRUE(platform::PumpUntil([&] { return login->QuotesLogged(); }, 20000));
}

}  // namespace
