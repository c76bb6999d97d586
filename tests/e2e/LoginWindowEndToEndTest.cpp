// The login window against the demo broker on free loopback ports: a good login reaches the
// completion with both data sources and the trading session up; a wrong password ends with the
// gateway's text; an unreachable trade server is passed over for the next one, and a list of
// unreachable servers ends with a text.
#include <gtest/gtest.h>

#include "dlg/DlgTestServerSpeed.h"
#include "dlg/DlgMessage.h"
#include "controls/SkinImages.h"
#include "EventWait.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "TempDir.h"
#include "VelmoraLoginHost.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/LoginWndHolder.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"
#include "sim/web/WebServer.h"
#include "Gold/GoldTrader/TradeData.h"
#include "VelmoraLoginWebServices.h"
#include "BrokerWebServices.h"
#include "core/HttpRequest.h"
#include "core/SecuritySettings.h"
#include "platform/TestInput.h"
#include "platform/WorkerThread.h"
#include "web/DomainUpdateMgr.h"
#include "web/RealDemoLogic.h"
#include "app/FrameFixture.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "MainFrm.h"
#include "core/LangPublic.h"
#include "TopLogoWnd.h"
#include "VelmoraApp.h"

namespace {

// A loopback port nobody listens on.
int DeadPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class LoginWindowAgainstBroker : public ::testing::Test {
protected:
    void SetUp() override {
        tessfeed::SetLogSink([](int, const char*) {});
        zpconnect::SetLogSink([](int, const char*) {});
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        ResetConfig();
        CDorvane::GetInstance()->SetBaseDir(dir.path().string());
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 11;
        feed = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", feed->Port()));
        gateway = std::make_unique<sim::GatewayServer>(sim::GatewayOptions{});
        ASSERT_TRUE(gateway->Start());
        ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", gateway->Port()));
        ASSERT_TRUE(gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")));
        CString reason;
        ASSERT_TRUE(CDemoAutoLogin::ReadDemoAccount(CDemoAutoLogin::DemoAccountPath(), account, password, reason));
        CData::GetInstance()->ClearData();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CData::GetInstance()->Init();
        CState::GetInstance()->ClearData();
        CState::GetInstance()->m_bRunning = 1;
        CDlgLogin::ResetFirstStartShown();
        ASSERT_TRUE(host.Install());
        CLoginWndHolder::ResetForTests();
        login = CLoginWndHolder::GetInstance()->GetLoginDlg();
        ASSERT_TRUE(login && login->GetSafeHwnd());
        login->ResetShowState();
        login->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        CLoginWndHolder::ResetForTests();
        CGoldTrade::GetInstance()->Release();
        CDataInterface::GetInstance()->Stop();
        host.Uninstall();
        gateway->Stop();
        feed->Stop();
        platform::PumpPending();
        ResetConfig();
        platform::SetAppDirOverride(CString());
        tessfeed::SetLogSink(nullptr);
        zpconnect::SetLogSink(nullptr);
    }
    static void ResetConfig() {
        CConfig::ReleaseInstance();
        CClientConfig::ReleaseInstance();
        CUserUsageHabit::ReleaseInstance();
        CDorvane::ReleaseInstance();
    }
    // The trade servers of the demo environment: each host:port in order.
    void WriteTradeServers(const std::vector<int>& ports) {
        const CString links = CString((dir.path() / "config/zpsvrdemo.ini").string());
        const CString trade = CString((dir.path() / "config/demo/zpsvr.ini").string());
        CString v;
        v.Format(u"%d", static_cast<int>(ports.size()));
        platform::WriteProfileString(links, u"ZPGAMESVR", u"count", v);
        platform::WriteProfileString(trade, u"ZPTRADESVR", u"count", v);
        for (std::size_t i = 0; i < ports.size(); ++i) {
            CString k, p;
            p.Format(u"%d", ports[i]);
            k.Format(u"host%d", static_cast<int>(i + 1));
            platform::WriteProfileString(links, u"ZPGAMESVR", k, u"127.0.0.1");
            platform::WriteProfileString(trade, u"ZPTRADESVR", k, u"127.0.0.1");
            k.Format(u"port%d", static_cast<int>(i + 1));
            platform::WriteProfileString(links, u"ZPGAMESVR", k, p);
            k.Format(u"type%d", static_cast<int>(i + 1));
            platform::WriteProfileString(links, u"ZPGAMESVR", k, u"0");
        }
    }
    bool WaitForEnd(int ms = 20000) {
        return platform::PumpUntil([&] { return !login->IsLoginRunning() && !login->GetTipText().IsEmpty(); }, ms);
    }

    void ExpectTheAnimationPlaysDuringASlowLogin(bool newBackground);

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    CVelmoraLoginHost host;
    CDlgLogin* login = nullptr;
    CString account, password;
};

TEST_F(LoginWindowAgainstBroker, GoodLoginStartsBothDataSourcesAndTheTradingSession) {
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs)) << platform::Utf16ToUtf8(login->GetTipText().view());
    EXPECT_FALSE(login->IsWindowVisible());
    EXPECT_FALSE(login->IsLoginRunning());
    EXPECT_EQ(CState::GetInstance()->m_nMarketState.load(), 3);
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_TRUE(CConfig::GetInstance()->m_bDemo);
    EXPECT_EQ(gateway->LoginsSeen(), 1);
    EXPECT_TRUE(platform::PumpUntil([&] { return host.QuotesLogged(); }, kEventWaitMs));
    // The disclaimer is due for an account that never asked not to see it.
    EXPECT_TRUE(CLoginWndHolder::GetInstance()->GetLoginSMDlg()->IsWindowVisible());
    // The saved accounts know the login, without its password.
    const CString ini = CConfig::GetUserIniPath();
    EXPECT_EQ(platform::ProfileString(ini, u"account", u"name1"), account);
    EXPECT_TRUE(platform::ProfileString(ini, u"account", u"encrypt1").IsEmpty());
}

// After a login through the window, an account switch logs in again through the program's login
// host: the trade link restarts with the other account and its reports reach the connection state.
TEST_F(LoginWindowAgainstBroker, AccountSwitchAfterTheWindowsLoginLogsInWithTheOtherAccount) {
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs)) << platform::Utf16ToUtf8(login->GetTipText().view());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->MainWindowShown(); }, kEventWaitMs)) << dlg->GetChannelState(0);

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown(); }, kEventWaitMs))
        << "state " << dlg->GetChannelState(0) << " logins " << gateway->LoginsSeen();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(gateway->LoginsSeen(), 2);
    EXPECT_TRUE(platform::PumpUntil([&] { return CState::GetInstance()->m_nTradeNetState.load() == 2; }, kEventWaitMs))
        << CState::GetInstance()->m_nTradeNetState.load();
}

// The speed test's trade server, ticked and reconnected to, becomes the program's chosen trade
// server through the login window, and the trading session logs in to it again.
TEST_F(LoginWindowAgainstBroker, ASpeedTestedTradeServerIsReconnectedToForReal) {
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs)) << platform::Utf16ToUtf8(login->GetTipText().view());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->MainWindowShown(); }, kEventWaitMs));
    ASSERT_EQ(gateway->LoginsSeen(), 1);
    RegisterSkinImages();
    CDlgMessage::SetShowHook([](CDlgMessage& m) { m.EndDialog(IDOK); });
    int shown = 0;
    CDlgTestServerSpeed::SetShowHook([&](CDlgTestServerSpeed& speed) {
        ++shown;
        EXPECT_EQ(speed.m_grid[1].GetRowCount(), 2) << "the demo environment's trading server";
        EXPECT_TRUE(platform::PumpUntil([&] { return !speed.m_bTesting[0] && !speed.m_bTesting[1]; }, kEventWaitMs));
        if (speed.m_grid[1].GetRowCount() < 2) {
            speed.EndDialog(IDCANCEL);
            return;
        }
        speed.ClickRow(1, 1);
        speed.SendMessage(CDlgTestServerSpeed::kReconnectMsg, 0, 0);
    });
    {
        CDlgTestServerSpeed speed(nullptr);
        speed.DoModal();
    }
    CDlgTestServerSpeed::SetShowHook(nullptr);
    CDlgMessage::SetShowHook(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CConfig::GetInstance()->m_strServerHost, CString(u"127.0.0.1"));
    EXPECT_EQ(CConfig::GetInstance()->m_wTradePort, gateway->Port());
    EXPECT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() == 2 && dlg->GetChannelState(0) == CS_LOGGEDIN; }, kEventWaitMs))
        << "logins " << gateway->LoginsSeen() << " state " << dlg->GetChannelState(0);
}

TEST_F(LoginWindowAgainstBroker, WrongPasswordEndsWithTheGatewaysText) {
    login->LoginWith(account, u"wrong-password", TRUE);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(login->GetTipText(), GetRetCodeText(sim::GatewayServer::kLoginBadPassword));
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_TRUE(login->m_btnLogin.IsWindowEnabled());
    EXPECT_FALSE(host.IsLoggedIn());
    // The next attempt with the right password goes through.
    login->LoginWith(account, password, TRUE);
    EXPECT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs)) << platform::Utf16ToUtf8(login->GetTipText().view());
}

// Each refusal code shows its own text with the code; a code without a text of its own reads as a
// plain refusal with the code, never as another code's text or an empty line.
TEST_F(LoginWindowAgainstBroker, EachRefusalCodeShowsItsOwnTextOrAPlainRefusal) {
    const struct {
        int code;
        unsigned text;
    } cases[] = {{1, 8009}, {3, 9466}, {13, 7997}, {63, 9706}, {102, 9702}, {200, 47500}, {255, 47500}};
    // The login takes the program's language, as the started program has it.
    const int language = CLangPublic::GetInstance()->GetLang();
    CLangPublic::GetInstance()->SetLang(LANG_ENG);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(gateway->SetRefuseLogin(c.code));
        const int logins = gateway->LoginsSeen();
        login->LoginWith(account, password, TRUE);
        CString expected;
        expected.Format(u"%s(%d)", LANG_TEXT(c.text).GetString(), c.code);
        EXPECT_GT(LANG_TEXT(c.text).GetLength(), 0);
        EXPECT_TRUE(platform::PumpUntil(
            [&] { return gateway->LoginsSeen() > logins && !login->IsLoginRunning() && login->GetTipText() == expected; },
            kEventWaitMs))
            << platform::Utf16ToUtf8(login->GetTipText().view());
        EXPECT_FALSE(host.IsLoggedIn());
    }
    gateway->SetRefuseLogin(0);
    login->LoginWith(account, password, TRUE);
    EXPECT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs)) << platform::Utf16ToUtf8(login->GetTipText().view());
    CLangPublic::GetInstance()->SetLang(language);
}

TEST_F(LoginWindowAgainstBroker, UnreachableTradeServerIsPassedOverForTheNext) {
    WriteTradeServers({DeadPort(), gateway->Port()});
    CConfig::GetInstance()->m_strServerHost = u"127.0.0.1";  // the first listed server is tried first
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs)) << platform::Utf16ToUtf8(login->GetTipText().view());
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->GetServerIndex(0), 2);
    EXPECT_EQ(gateway->LoginsSeen(), 1);
}

TEST_F(LoginWindowAgainstBroker, NoReachableTradeServerEndsWithAText) {
    WriteTradeServers({DeadPort(), DeadPort()});
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(login->GetTipText(), LANG_TEXT(7016));
    EXPECT_TRUE(login->m_btnLogin.IsWindowEnabled());
    EXPECT_EQ(gateway->LoginsSeen(), 0);
}

// While the trading gateway is slow to answer, the login window plays its progress animation
// where the tip stands otherwise (classic background: linking.gif at (240, 260); new background:
// linking2.gif beside the login button, under it): the picture there changes from frame to frame
// while the login waits.
void LoginWindowAgainstBroker::ExpectTheAnimationPlaysDuringASlowLogin(bool newBackground) {
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (const char* gif : {"linking.gif", "linking2.gif"})
        std::filesystem::copy_file(bin / gif, dir.path() / gif, std::filesystem::copy_options::overwrite_existing);
    CLoginWndHolder::ResetForTests();
    CDlgLogin::s_newBackground = newBackground ? 1 : 0;
    login = CLoginWndHolder::GetInstance()->GetLoginDlg();
    CDlgLogin::s_newBackground = -1;
    ASSERT_TRUE(login && login->GetSafeHwnd());
    ASSERT_EQ(login->IsNewBackground(), newBackground);
    login->ResetShowState();
    login->ShowWindow(SW_SHOW);
    const CRect at = newBackground ? CRect(CPoint(login->GetRegion(14).left + 70, login->GetRegion(15).top + 6), CSize(16, 16))
                                   : CRect(CPoint(240, 260), CSize(16, 16));
    const auto picture = [&] {
        std::vector<std::uint32_t> px;
        platform::WindowImage img;
        if (!platform::RenderWindow(login->GetSafeHwnd(), img)) return px;
        for (int y = at.top; y < at.bottom; ++y)
            for (int x = at.left; x < at.right; ++x) px.push_back(img.Pixel(x, y));
        return px;
    };
    const std::vector<std::uint32_t> before = picture();
    gateway->SetDelay(600000);  // answers only when the broker stops
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(platform::PumpUntil([&] { return login->IsLoginRunning() != 0; }, kEventWaitMs));
    // Three pictures in turn, each unlike the one before: the frames go on changing.
    std::vector<std::vector<std::uint32_t>> seen{picture()};
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            if (std::vector<std::uint32_t> now = picture(); now != seen.back()) seen.push_back(std::move(now));
            return seen.size() >= 3 || !login->IsLoginRunning();
        },
        kEventWaitMs))
        << "the animation's rectangle changed " << seen.size() - 1 << " times";
    EXPECT_TRUE(login->IsLoginRunning()) << platform::Utf16ToUtf8(login->GetTipText().view());
    EXPECT_NE(seen.back(), before) << "the animation covers the background";
    EXPECT_EQ(gateway->LoginsSeen(), 0) << "the gateway has not answered";
}

TEST_F(LoginWindowAgainstBroker, ASlowLoginPlaysTheProgressAnimationOnTheClassicBackground) {
    ExpectTheAnimationPlaysDuringASlowLogin(false);
}

TEST_F(LoginWindowAgainstBroker, ASlowLoginPlaysTheProgressAnimationOnTheNewBackground) {
    ExpectTheAnimationPlaysDuringASlowLogin(true);
}

// The disclaimer that follows a good login is the last step before the main window: a user who
// disagrees is taken back to the login window (the trade session logged out, the main window kept
// hidden for the next attempt), and the next login, agreed to, shows the main window. There the
// session knows the window shows, and the restore button closes the session's waiting window.
TEST_F(LoginWindowAgainstBroker, DisagreeingGoesBackToTheLoginWindowAndTheNextLoginShowsTheMainWindow) {
    using namespace platform::testinput;
    kvz3test::OpenFrameStore(dir.path().string(), u"disagree");
    CLangPublic::GetInstance()->SetLang(LANG_CHS);  // chosen at the program's start, before the frame
    CVelmoraApp app;
    CMainFrame frame;  // made hidden at the start, as the program makes it
    ASSERT_TRUE(frame.LoadFrame());
    app.m_pMainWnd = &frame;
    const auto click = [](CWnd& button) {
        ASSERT_TRUE(button.GetSafeHwnd() && button.IsWindowVisible());
        CRect rc;
        button.GetClientRect(&rc);
        SendMouse(button.GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
        SendClick(button.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    CDlgLoginSM* disclaimer = CLoginWndHolder::GetInstance()->GetLoginSMDlg();
    ASSERT_TRUE(disclaimer);
    // Disagreeing by the button, and by Esc, which the disclaimer takes the same way.
    const struct {
        const char* way;
        std::function<void()> disagree;
    } ways[] = {
        {"the Disagree button", [&] { click(disclaimer->m_btnDisagree); }},
        {"Esc", [&] {
             TypeKey(disclaimer->GetSafeHwnd(), VK_ESCAPE);
             platform::PumpPending();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const int logins = gateway->LoginsSeen();
        login->LoginWith(account, password, TRUE);
        ASSERT_TRUE(platform::PumpUntil([&] { return disclaimer->IsWindowVisible(); }, kEventWaitMs))
            << platform::Utf16ToUtf8(login->GetTipText().view());
        EXPECT_EQ(gateway->LoginsSeen(), logins + 1);
        CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg();
        ASSERT_TRUE(trader && trader->GetSafeHwnd());
        ASSERT_EQ(trader->GetChannelState(0), CS_LOGGEDIN);
        EXPECT_FALSE(frame.IsWindowVisible());
        EXPECT_EQ(CState::GetInstance()->m_bMainWndShown.load(), 0);

        way.disagree();
        ASSERT_TRUE(IsWindow(frame.GetSafeHwnd())) << "the program goes on";
        EXPECT_FALSE(frame.IsWindowVisible());
        EXPECT_FALSE(disclaimer->IsWindowVisible());
        EXPECT_TRUE(login->IsWindowVisible()) << "back to the login window";
        EXPECT_FALSE(login->IsLoginRunning()) << "its progress stopped";
        EXPECT_TRUE(login->m_btnLogin.IsWindowEnabled());
        EXPECT_TRUE(login->GetTipText().IsEmpty()) << platform::Utf16ToUtf8(login->GetTipText().view());
        EXPECT_FALSE(trader->IsWindowVisible());
        EXPECT_NE(trader->GetChannelState(0), CS_LOGGEDIN) << "the trade session is logged out";
        EXPECT_EQ(CTradeData::GetInstance()->m_byLoginFlags[0], 0);
        const HWND focus = ::GetFocus();
        EXPECT_TRUE(focus == login->m_comboAccount.GetSafeHwnd() || ::IsChild(login->m_comboAccount.GetSafeHwnd(), focus))
            << "the account box has the keyboard";
        EXPECT_EQ(app.m_bMainWndShown, 0);
    }

    // The next login, agreed to, shows the main window.
    const int logins = gateway->LoginsSeen();
    login->LoginWith(account, password, TRUE);
    ASSERT_TRUE(platform::PumpUntil([&] { return disclaimer->IsWindowVisible(); }, kEventWaitMs))
        << platform::Utf16ToUtf8(login->GetTipText().view());
    EXPECT_EQ(gateway->LoginsSeen(), logins + 1);
    click(disclaimer->m_btnAgree);
    ASSERT_TRUE(platform::PumpUntil([&] { return frame.IsWindowVisible() && app.m_bMainWndShown; }, kEventWaitMs));
    EXPECT_FALSE(login->IsWindowVisible());
    EXPECT_EQ(CState::GetInstance()->m_bMainWndShown.load(), 1) << "the session knows the main window shows";

    // The title bar's restore button closes the session's waiting window; maximising leaves it.
    CPngButtonEx& size = frame.m_wndTitleBar.m_wndTopLogo.m_buttons[CTopLogoWnd::BTN_MAX];
    ASSERT_TRUE(frame.IsZoomed()) << "shown maximised";
    CDlgWaiting::ShowShared(true);
    CDlgWaiting* waiting = CDlgWaiting::Shared();
    ASSERT_TRUE(waiting && waiting->IsWindowVisible());
    click(size);
    EXPECT_FALSE(frame.IsZoomed());
    EXPECT_TRUE(platform::PumpUntil([&] { return !waiting->IsWindowVisible(); }, kEventWaitMs)) << "restoring closes it";
    CDlgWaiting::ShowShared(true);
    click(size);
    EXPECT_TRUE(frame.IsZoomed());
    EXPECT_TRUE(waiting->IsWindowVisible()) << "maximising leaves it";
    CDlgWaiting::ShowShared(false);
    frame.DestroyWindow();
    app.m_pMainWnd = nullptr;
}

// The login window with the broker's account centre as well: the demo account's person is known
// there by the mobile number the broker gave the demo account.
class MobileLoginAgainstBroker : public LoginWindowAgainstBroker {
protected:
    void SetUp() override {
        LoginWindowAgainstBroker::SetUp();
        if (HasFatalFailure()) return;
        StartBrokerWebServices(dir.path(), web);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sim::AddDemoCustomer(*web, dir.Utf8("config/demo/demoaccount.ini")));
        // As the program's start reads it (the shipped default, 86).
        CConfig::GetInstance()->LoadPhonePrefix();
        services.Install();
        // As the login window does at its opening with the services there: the service-domain
        // manager's window, which takes the web replies after the login.
        services.ArmDomainTimer();
    }
    void TearDown() override {
        platform::WaitForWorkerThreads(15000);
        platform::PumpPending();
        services.Uninstall();
        CRealDemoLogic::GetInstance()->onLoginByPhone = nullptr;
        CRealDemoLogic::GetInstance()->loginByPhone = 0;
        CDomainUpdateMgr::ReleaseInstance();
        web.reset();
        SetHttpTimeouts(0, 0, 0);
        CSecuritySettings::Instance().ResetToDefaults();
        LoginWindowAgainstBroker::TearDown();
    }
    std::unique_ptr<sim::WebServer> web;
    CVelmoraLoginWebServices services;
};

// The user types the demo account's mobile number and its password and clicks Login: the account
// centre names the demo account, and the trading login goes as a mobile login (type 3, the phone
// prefix and the number) that the gateway takes for that account.
TEST_F(MobileLoginAgainstBroker, TheMobileNumberLogsInToItsAccountAsAMobileLogin) {
    const CString mobile = platform::ProfileString(CString(dir.Utf8("config/demo/demoaccount.ini").c_str()), u"account", u"mobile");
    ASSERT_EQ(mobile, CString(u"13600000000")) << "the broker's default";
    using namespace platform::testinput;
    auto typeInto = [](CWnd& box, const CString& text) {
        box.SetWindowText(u"");
        SendUserClick(box.GetSafeHwnd(), POINT{10, 10});
        platform::PumpPending();
        TypeText(box.GetSafeHwnd(), text.GetString());
        platform::PumpPending();
    };
    typeInto(login->m_comboAccount, mobile);
    typeInto(login->m_editPassword, password);
    CString typed;
    login->m_comboAccount.GetWindowText(typed);
    ASSERT_EQ(typed, mobile);
    const HWND button = login->m_btnLogin.GetSafeHwnd();
    SendMouse(button, Mouse::Move, Button::None, {10, 10}, 0);
    SendMouse(button, Mouse::Press, Button::Left, {10, 10}, MK_LBUTTON);
    SendMouse(button, Mouse::Release, Button::Left, {10, 10}, 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs))
        << platform::Utf16ToUtf8(login->GetTipText().view()) << " centre asked " << web->Requests("/center/invokeApi/invoke")
        << " gateway logins " << gateway->LoginsSeen() << " last " << gateway->LastLogin().first << " "
        << gateway->LastLogin().second << " by phone " << CRealDemoLogic::GetInstance()->loginByPhone << " account "
        << platform::Utf16ToUtf8(CRealDemoLogic::GetInstance()->loginAccount.view());
    const auto [type, name] = gateway->LastLogin();
    EXPECT_EQ(type, 3) << "a mobile login";
    EXPECT_EQ(name, "86" + platform::Utf16ToUtf8(mobile.view())) << "the prefix and the number";
    sim::GatewayAccount demo;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, demo));
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == demo.accountId; }, kEventWaitMs));
    EXPECT_EQ(CTradeData::GetInstance()->m_strLoginAccount, CString(u"demo")) << "the store keeps the trading account";
}

// The person as the kvz3-sim program keeps it: the real account bound beside the demo one and the
// mobile number leading to it. The mobile login goes to the real account, in the real environment.
TEST_F(MobileLoginAgainstBroker, WithTheRealAccountBoundTheMobileNumberLogsInToTheRealAccount) {
    ASSERT_TRUE(sim::AddDemoCustomer(*web, dir.Utf8("config/demo/demoaccount.ini"), true));
    ASSERT_TRUE(gateway->Accounts().SetPhone(sim::GatewayServer::kRealLogin, "8613600000000"));
    using namespace platform::testinput;
    for (const auto& [box, text] : {std::pair<CWnd*, CString>{&login->m_comboAccount, CString(u"13600000000")},
                             std::pair<CWnd*, CString>{&login->m_editPassword, password}}) {
        box->SetWindowText(u"");
        SendUserClick(box->GetSafeHwnd(), POINT{10, 10});
        platform::PumpPending();
        TypeText(box->GetSafeHwnd(), text.GetString());
        platform::PumpPending();
    }
    const HWND button = login->m_btnLogin.GetSafeHwnd();
    SendMouse(button, Mouse::Move, Button::None, {10, 10}, 0);
    SendMouse(button, Mouse::Press, Button::Left, {10, 10}, MK_LBUTTON);
    SendMouse(button, Mouse::Release, Button::Left, {10, 10}, 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return host.IsLoggedIn(); }, kEventWaitMs))
        << platform::Utf16ToUtf8(login->GetTipText().view()) << " gateway logins " << gateway->LoginsSeen();
    EXPECT_EQ(gateway->LastLogin().first, 3) << "a mobile login";
    sim::GatewayAccount real;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kRealLogin, real));
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == real.accountId; }, kEventWaitMs));
    EXPECT_FALSE(CConfig::GetInstance()->m_bDemo) << "the real environment";
}

}  // namespace
