// Connection, login and reconnection of the gateway channels, and the session timers.
#include "platform/SystemInfo.h"
#include "GoldTestUtil.h"
#include "core/Config.h"
#include "core/ProxySetting.h"

namespace {

TEST_F(SessionTest, FailingServersAreTriedInTurnThenTheSessionResets) {
    random = 1;  // the start server is 2 of 3
    WriteServers(3, "");
    dlg->OnStartConnect(0, 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_CONNECTING);
    dlg->OnConnect(0, 1);
    dlg->OnConnect(0, 1);
    const std::vector<std::string> connects = [&] {
        std::vector<std::string> v;
        for (const auto& c : link->calls)
            if (c.rfind("Connect", 0) == 0) v.push_back(c);
        return v;
    }();
    EXPECT_EQ(connects, (std::vector<std::string>{"Connect 0 10.0.0.2:7002", "Connect 0 10.0.0.3:7003", "Connect 0 10.0.0.1:7001"}));
    Notices();
    dlg->OnConnect(0, 1);  // third failure: the list is used up, no login had completed
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_CONNECT_COUNTDOWN));
    bool failureShown = false;
    for (const Notice& n : Notices())
        if (n.kind == TLN_STATUS_FAILURE && n.text == LANG_TEXT(7016)) failureShown = true;
    EXPECT_TRUE(failureShown);
}

// Every connect reads the proxy of the network settings from the server file again: its kind,
// address, port, user and deciphered password; a kind or port out of range is not passed on.
TEST_F(SessionTest, EachConnectTakesTheProxyOfTheServerFile) {
    struct Case {
        const char* what;
        int type;
        const char16_t* port;
        int sentType;
        std::uint16_t sentPort;
    } cases[] = {
        {"SOCKS4", 1, u"1080", 1, 1080},
        {"SOCKS5", 2, u"65535", 2, 65535},
        {"no proxy", 0, u"8080", 0, 8080},
        {"unknown kind", 7, u"1080", 0, 1080},
        {"port past 65535", 2, u"99999", 2, 0},
    };
    for (const Case& c : cases) {
        WriteServers(1, "");
        ProxySetting().SaveTo(dir.File("zpsvrdemo.ini"), 1, c.type, u"proxy.lan", c.port, u"bob", u"p@ss w");
        dlg->OnStartConnect(0, 0);
        const TradeProxy& p = link->lastProxy;
        EXPECT_EQ(p.type, c.sentType) << c.what;
        EXPECT_EQ(p.port, c.sentPort) << c.what;
        EXPECT_EQ(p.host, CString(u"proxy.lan")) << c.what;
        EXPECT_EQ(p.user, CString(u"bob")) << c.what;
        EXPECT_EQ(p.password, CString(u"p@ss w")) << c.what;
        dlg->OnConnect(0, 1);
        dlg->OnStartConnect(1, 0);
    }
}

TEST_F(SessionTest, ExhaustedListAfterAnEarlierLoginCountsDownThenTriesTheBackupOnce) {
    dlg->SetReconnectFlag(1);
    random = 3;  // countdown 3 % 8 + 5 = 8
    dlg->OnStartConnect(0, 0);
    for (int i = 0; i < 3; ++i) dlg->OnConnect(0, 1);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_CONNECT_COUNTDOWN));
    EXPECT_EQ(dlg->GetTradeCountdown(), 8);
    EXPECT_TRUE(dlg->IsReconnectButtonShown());
    EXPECT_EQ(dlg->GetReconnectButtonText(), 8260);

    // With a usable backup list the first exhaustion restarts the link from it instead.
    dlg->SetBackupList(true, false);
    for (int i = 0; i < 8; ++i) dlg->OnTimer(TIMER_CONNECT_COUNTDOWN);  // reaches 0: connects again
    EXPECT_EQ(dlg->GetChannelState(0), CS_CONNECTING);
    for (int i = 0; i < 3; ++i) dlg->OnConnect(0, 1);
    EXPECT_EQ(hooks.restartLink, 1);
    EXPECT_TRUE(dlg->IsBackupInUse());
}

TEST_F(SessionTest, EmptyEntriesAndAnEmptyListNeitherHangNorDivide) {
    WriteServers(0, "");
    dlg->OnStartConnect(0, 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_EQ(link->Count("Connect"), 0);

    // An entry of 0.0.0.0 and port 0 is skipped like a failed server (the window posts the
    // failure to itself, so a real window is needed here).
    std::ofstream(dir.Utf8("zpsvrdemo.ini")) << "[ZPGAMESVR]\ncount=2\nhost1=0.0.0.0\nport1=0\nhost2=10.0.0.2\nport2=7002\n";
    dlg->LoadServerList();
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    random = 0;
    dlg->LoadServerList();
    dlg->OnStartConnect(0, 0);
    platform::PumpPending();
    EXPECT_EQ(link->Count("Connect 0 10.0.0.2:7002"), 1);
    EXPECT_EQ(dlg->GetChannelState(0), CS_CONNECTING);
}

TEST_F(SessionTest, LoginSendsTheCredentialsAndWaitsForTheLoginInformation) {
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_CONNECTED);
    EXPECT_EQ(link->Count("Login2 81234567"), 1);
    EXPECT_EQ(link->lastPassword, "secret");
    // The machine's adapter address goes with the login, in the gateway's form.
    EXPECT_EQ(link->lastMac, platform::Utf16ToUtf8(platform::GetMacAddress().view()));
    if (!link->lastMac.empty()) {
        ASSERT_EQ(link->lastMac.size(), 17u) << link->lastMac;
        for (std::size_t i = 2; i < 17; i += 3) EXPECT_EQ(link->lastMac[i], '-') << link->lastMac;
        EXPECT_NE(link->lastMac, "00-00-00-00-00-00");
    }
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_CONNECT_RETRY));
    auto rec = std::make_unique<TradeLoginUserRecord>();
    rec->userId = 9;
    dlg->OnLogin(0, reinterpret_cast<LPARAM>(rec.release()));
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_CONNECT_RETRY));
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_KEEPALIVE));
    EXPECT_EQ(link->Count("InitLoginInfo"), 1);
}

TEST_F(SessionTest, RefusedLoginShowsTheResultAndOffersTheButton) {
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    Notices();
    // A bare result on the trading channel arrives as a record too.
    dlg->OnLoginResult(0, 1);
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_TRUE(dlg->IsReconnectButtonShown());
    EXPECT_EQ(dlg->GetReconnectButtonText(), 8264);
    bool shown = false;
    for (const Notice& n : Notices())
        if (n.kind == TLN_STATUS_FAILURE && n.text == LANG_TEXT(8009) + u"(1)") shown = true;
    EXPECT_TRUE(shown);
}

// What the session's status line says (the network tip's trade line reads it) speaks the language
// chosen after it was said: a refused login, a link that failed, the countdown to the next try.
TEST_F(SessionTest, TheStatusLineSpeaksALanguageChosenAfterIt) {
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    dlg->OnLoginResult(0, 1);
    platform::PumpPending();
    ASSERT_EQ(dlg->GetChannelState(0), CS_IDLE);
    const int before = CTextRes::GetInstance()->GetLangType();
    const auto said = [&](int lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        return dlg->GetStatusLineText();
    };
    // Each line is read before the text it is compared with: the order in which a
    // comparison's two sides run is the compiler's choice.
    const auto saysInItsLanguage = [&](int lang, int textId, const CString& tail) {
        const CString line = said(lang);
        EXPECT_EQ(line, CTextRes::GetInstance()->LoadStringW(textId, 1) + tail) << "language " << lang;
    };
    saysInItsLanguage(0, 8009, u"(1)");
    saysInItsLanguage(2, 8009, u"(1)");
    const CString inChinese = said(2);
    EXPECT_NE(inChinese, said(0));
    ShowLoginStatus(0, TLS_TRANSFER_FAILED, 0);
    saysInItsLanguage(3, 7016, u"");
    ShowLoginStatus(0, TLS_COUNTDOWN, 0);
    for (int i = 0; i < 14; ++i) form->OnTimer(CLoginDlg::kCountdownTimer);
    CString zero;
    zero.Format(CTextRes::GetInstance()->LoadStringW(8791, 1), 0);
    const CString inEnglish = said(3);
    EXPECT_NE(said(0), inEnglish);
    EXPECT_EQ(said(3), zero);
    CTextRes::GetInstance()->SetLangType(before);
}

TEST_F(SessionTest, ClosingAChannelDropsItsQueuedResults) {
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    dlg->OnStartConnect(0, 0);
    dlg->OnConnected(0);         // queued, not handled yet
    dlg->OnLoginUser(0, TradeLoginUserRecord{});
    dlg->LogoutAll();            // closing removes both
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_EQ(link->Count("Login2"), 0);
}

TEST_F(SessionTest, LoginTimeOutWalksTheServersThenStops) {
    random = 2;  // start at server 3: the next is 1
    WriteServers(3, "");
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    dlg->OnTimer(TIMER_CONNECT_RETRY);
    EXPECT_EQ(dlg->GetServerIndex(0), 1);
    EXPECT_EQ(link->calls.back(), "Connect 0 10.0.0.1:7001");
    dlg->OnConnect(0, 0);
    dlg->OnTimer(TIMER_CONNECT_RETRY);
    dlg->OnConnect(0, 0);
    Notices();
    dlg->OnTimer(TIMER_CONNECT_RETRY);  // fourth: the whole list timed out
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    bool timeout = false;
    for (const Notice& n : Notices()) timeout = timeout || (n.kind == TLN_STATUS_FAILURE && n.text == LANG_TEXT(8815));
    EXPECT_TRUE(timeout);
}

TEST_F(SessionTest, KeepAliveLossIsDetectedAfterSixtySeconds) {
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    ConnectAndLogin(7);
    platform::PumpPending();
    link->calls.clear();
    now += 59999;
    dlg->OnTimer(TIMER_KEEPALIVE);
    EXPECT_EQ(link->Count("KeepLive 7"), 1);
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);

    dlg->OnKeepAliveAnswer(0, 0);  // an answer starts the 60 s again
    now += 59999;
    dlg->OnTimer(TIMER_KEEPALIVE);
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);

    now += 1;
    dlg->OnTimer(TIMER_KEEPALIVE);
    platform::PumpPending();  // the loss is handled as a disconnect: countdown to reconnect
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_CONNECT_COUNTDOWN));
    EXPECT_EQ(link->Count("LogOut2"), 1);
}

TEST_F(SessionTest, ForcedLogOutTextsByReason) {
    const struct {
        std::uint32_t reason;
        int text;
        int kickReason;
    } cases[] = {{0, 11945, 0}, {1, 9470, 2}, {2, 9470, 2}, {3, 13054, 2}, {7, 11945, 2}};
    for (const auto& c : cases) {
        hooks.reLogin.clear();
        ConnectAndLogin();
        dlg->OnForceLogout(7, c.reason);
        ASSERT_EQ(hooks.reLogin.size(), 1u);
        EXPECT_EQ(hooks.reLogin[0], LANG_TEXT(c.text)) << c.reason;
        EXPECT_EQ(dlg->GetKickedOut(), 1);
        EXPECT_EQ(dlg->GetKickReason(), c.kickReason);
        EXPECT_EQ(dlg->GetReconnectFlag(), 0);
        EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    }
}

TEST_F(SessionTest, MessageChannelFailureLeavesTheTradingChannelAlone) {
    WriteServers(1, "[ZPMARKETSVR]\ncount=1\nhost1=10.0.1.1\nport=7100\n");
    ConnectAndLogin();
    dlg->ConnectMessageChannel();
    EXPECT_EQ(dlg->GetChannelState(1), CS_CONNECTING);
    dlg->OnConnect(1, 1);
    EXPECT_EQ(dlg->GetChannelState(1), CS_IDLE);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_RECONNECT));
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    // An answer on the message channel starts its 30 s again.
    dlg->OnTimer(TIMER_RECONNECT);
    EXPECT_EQ(dlg->GetMessageCountdown(), 29);
    dlg->OnKeepAliveAnswer(1, 0);
    EXPECT_EQ(dlg->GetMessageCountdown(), 30);
}

// The trade-login form's status relay.
TEST_F(SessionTest, StatusRelayActsOnlyForTheTradingChannelWhereItShould) {
    Notices();
    for (int status : {2, 4, 5, 7, 9})
        for (int channel : {1, -1}) ShowLoginStatus(channel, status, 0);
    EXPECT_TRUE(Notices().empty());
    ShowLoginStatus(0, 2, 0);
    ShowLoginStatus(1, 0, 0);
    const auto n = Notices();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].text, LANG_TEXT(7012));
    EXPECT_EQ(n[1].text, CString());

    form->ShowConnectState(2);
    const auto s = Notices();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, TLN_SESSION_COMPLETE);
    EXPECT_EQ(s[1].kind, TLN_CONNECT_STATE);
    EXPECT_EQ(s[1].value, 2);
}

TEST_F(SessionTest, CountdownTextNeverGoesBelowZero) {
    ShowLoginStatus(0, TLS_COUNTDOWN, 0);
    EXPECT_EQ(form->GetCountdownInterval(), 500u);
    for (int i = 0; i < 14; ++i) form->OnTimer(CLoginDlg::kCountdownTimer);
    EXPECT_EQ(form->GetCountdown(), 0);
    CString zero;
    zero.Format(LANG_TEXT(8791), 0);
    EXPECT_EQ(form->GetStatusText(), zero);
}

}  // namespace

namespace {

TEST_F(SessionTest, MessageLoginWaitsForTheWebSessionAndTimesOutOnlyOnceSent) {
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    WriteServers(1, "[ZPMARKETSVR]\ncount=1\nhost1=10.0.1.1\nport1=7100\n");
    CConfig::GetInstance()->SetWebValues(CString(), CString(), 0);
    ConnectAndLogin();
    dlg->ConnectMessageChannel();
    EXPECT_EQ(link->calls.back(), "Connect 1 10.0.1.1:7100");
    dlg->OnConnect(1, 0);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_MSG_LOGIN_WAIT));
    dlg->OnTimer(TIMER_MSG_LOGIN_WAIT);
    dlg->OnTimer(TIMER_MSG_LOGIN_TIMEOUT);  // nothing was sent: nothing to time out
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(1), CS_CONNECTED);
    EXPECT_EQ(link->Count("LoginMsgSvr"), 0);

    CConfig::GetInstance()->SetWebValues(u"sid", u"tok", 5);
    dlg->OnTimer(TIMER_MSG_LOGIN_WAIT);
    EXPECT_EQ(link->Count("LoginMsgSvr"), 1);
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_MSG_LOGIN_WAIT));
    dlg->OnTimer(TIMER_MSG_LOGIN_TIMEOUT);  // sent and never answered: the channel starts over
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(1), CS_IDLE);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_RECONNECT));
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    CConfig::GetInstance()->SetWebValues(CString(), CString(), 0);
}

}  // namespace
