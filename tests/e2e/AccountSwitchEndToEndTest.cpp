// An account switch on the running program against the demo broker: the first demo account logs
// in, the session moves to a second account of the broker, and market data and the trading login
// start again with it.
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
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "platform/WndTestUtil.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

class SwitchOnBroker : public DemoBrokerFixture {};

TEST_F(SwitchOnBroker, AccountSwitchLogsInAgainWithTheOtherAccount) {
    ASSERT_TRUE(gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")));
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    ASSERT_TRUE(login->Start());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->MainWindowShown(); }, kEventWaitMs)) << dlg->GetChannelState(0);
    ASSERT_EQ(gateway->LoginsSeen(), 1);

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 1);
    EXPECT_EQ(CConfig::GetInstance()->GetAccount(), CString(u"demo2"));
    EXPECT_EQ(CGoldTrade::GetInstance()->GetEnvironmentText(), CString(u"Demo"));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown(); }, kEventWaitMs))
        << "state " << dlg->GetChannelState(0) << " logins " << gateway->LoginsSeen();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(dlg->GetAccountId(), second.accountId);
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 0);
    // Market data came back with the new login: quotes of the traded products arrive again.
    EXPECT_TRUE(platform::PumpUntil([&] { return login->QuotesLogged(); }, kEventWaitMs));
}

// The broker serves the real environment too: the person's real account, which opens with the
// demo password, logs in through the real environment's servers, and the switch back returns to
// the demo account.
TEST_F(SwitchOnBroker, TheRealAccountLogsInThroughTheRealEnvironmentAndBack) {
    const std::string ini = dir.Utf8("config/demo/demoaccount.ini");
    ASSERT_TRUE(gateway->EnsureDemoLogin(ini));
    const CString password = platform::ProfileString(CString(platform::Utf8ToUtf16(ini).c_str()), u"account", u"password");
    sim::GatewayAccount demo, real;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, demo));
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kRealLogin, real));
    ASSERT_TRUE(login->Start());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == demo.accountId && dlg->MainWindowShown(); }, kEventWaitMs));

    struct Step {
        int real;
        const char16_t* account;
        std::uint32_t id;
        bool demoFlag;
        const char16_t* env;
    } steps[] = {{1, u"86000001", real.accountId, false, u"Real"}, {0, u"demo", demo.accountId, true, u"Demo"}};
    int logins = gateway->LoginsSeen();
    for (const Step& s : steps) {
        dlg->SwitchLoginEx(s.real, s.account, password);
        EXPECT_EQ(CConfig::GetInstance()->m_bDemo, s.demoFlag);
        EXPECT_EQ(CGoldTrade::GetInstance()->GetEnvironmentText(), CString(s.env));
        ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == s.id && dlg->MainWindowShown(); }, kEventWaitMs))
            << platform::Utf16ToUtf8(std::u16string_view(s.account)) << " state " << dlg->GetChannelState(0);
        EXPECT_EQ(gateway->LoginsSeen(), ++logins);
        EXPECT_EQ(gateway->LastLogin().second, platform::Utf16ToUtf8(std::u16string_view(s.account)));
        EXPECT_TRUE(platform::PumpUntil([&] { return login->QuotesLogged(); }, kEventWaitMs));
    }
}

}  // namespace
