// The login states, timers, market-data notices and trade-module reports, against a recording
// host: what the window shows and what it asks of the program for each.
#include "Gold/GoldTrader/LoginDlg.h"
#include "LoginTestUtil.h"
#include "data/DataBase.h"

namespace {

// The tests feed the login window its events directly, as states, timer calls, market notices and
// trade reports, and then compare the tip, the progress, the armed timers and the host's recorded
// calls. Running supplies a window in the middle of a login whose tip is a marker text, so an
// event that must change nothing is easy to recognise. The market state and the login flags live
// in the CState and CTradeData singletons and are set before the event that makes the window read
// them. A login completes only when the dictionary and the trade side have both arrived while the
// market server is connected.
class LoginStates : public LoginFixture {
protected:
    CDlgLogin& Running() {
        CDlgLogin& dlg = Make();
        // The first number is how many trade servers there are and the second the index to start
        // with, so a start from here has servers to use.
        dlg.SetTradeServerRange(2, 1);
        dlg.ShowLoginProgress(TRUE);
        dlg.SetTipText(u"busy", 0);
        return dlg;
    }
};

TEST_F(LoginStates, FailureStatesShowTheirTextHideProgressAndReset) {
    struct Case {
        E_TYPE_STATES state;
        UINT text;
        bool reset;
    };
    // Every failure here ends the login, but gameTestFail leaves the host unreset although it
    // shows the same text, 23528, as failConTradeSvr. The text alone therefore does not tell
    // whether a reset took place.
    const Case cases[] = {{failConTradeSvr, 23528, true},  {loginOverTime, 8815, true},  {failConHQSvr, 23520, true},
                          {linkHQSvrOverTime, 8224, true}, {loadDictOverTime, 24512, true},
                          {tradeSvrBreak, 23532, true},    {HQSvrBreak, 23924, true},   {gameTestFail, 23528, false}};
    CDlgLogin& dlg = Running();
    for (const Case& c : cases) {
        // The row before ended the login, so the progress is switched on again. The host's resets
        // add up over the rows, which is why the difference is compared.
        dlg.ShowLoginProgress(TRUE);
        const int resetsBefore = host.resets;
        EXPECT_EQ(dlg.OnTypeStates(c.state, 0), 1);
        EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(c.text)) << c.state;
        EXPECT_EQ(dlg.GetTipKind(), 1) << c.state;
        EXPECT_FALSE(dlg.IsLoginRunning()) << c.state;
        EXPECT_TRUE(dlg.m_btnLogin.IsWindowEnabled()) << c.state;
        EXPECT_TRUE(dlg.m_comboAccount.IsWindowEnabled()) << c.state;
        EXPECT_EQ(host.resets - resetsBefore, c.reset ? 1 : 0) << c.state;
    }
}

TEST_F(LoginStates, InformationStatesAndUnknownStatesChangeNothing) {
    CDlgLogin& dlg = Running();
    // The information states 2, 3 and 4 and the unknown values -1, 14 and 99 are treated alike.
    // OnTypeStates returns 1 for them just as for the failures, so its result does not say whether
    // anything was done.
    for (int s : {2, 3, 4, -1, 14, 99}) {
        EXPECT_EQ(dlg.OnTypeStates(static_cast<E_TYPE_STATES>(s), 0), 1);
        EXPECT_EQ(dlg.GetTipText(), u"busy") << s;
        EXPECT_TRUE(dlg.IsLoginRunning()) << s;
    }
    EXPECT_EQ(host.resets, 0);
}

TEST_F(LoginStates, StartStateStartsTradeAndQuoteTestWithinTheServerRange) {
    CDlgLogin& dlg = Make();
    web.SetLoginInfo(CString(), u"86001234", u"secret", 1, 0);
    // The flag is set as if an earlier login had left it. Starting must clear it, otherwise the
    // old trade completion would count for the new login.
    CTradeData::GetInstance()->m_byLoginFlags[1] = 1;
    dlg.SetTradeServerRange(2, 3);  // start index beyond the list: nothing at all
    dlg.OnTypeStates(startlinksvr, 0);
    EXPECT_TRUE(host.starts.empty());
    EXPECT_EQ(host.quoteTests, 0);
    EXPECT_TRUE(dlg.GetTipText().IsEmpty());
    EXPECT_FALSE(dlg.IsLoginRunning());

    // With two servers, start index 2 is the last that works; index 3 above did nothing at all.
    // The account and password of the start are those stored through web.SetLoginInfo.
    dlg.SetTradeServerRange(2, 2);
    dlg.OnTypeStates(startlinksvr, 0);
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].account, u"86001234");
    EXPECT_EQ(host.starts[0].password, u"secret");
    EXPECT_EQ(host.starts[0].connect, 1);
    EXPECT_EQ(host.quoteTests, 1);
    EXPECT_EQ(host.testParam, 0);
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(23508));
    EXPECT_EQ(dlg.GetTipKind(), 0);
    EXPECT_TRUE(dlg.IsLoginRunning());
    EXPECT_FALSE(dlg.m_btnLogin.IsWindowEnabled());
    EXPECT_EQ(CTradeData::GetInstance()->m_byLoginFlags[1], 0);
}

TEST_F(LoginStates, StartStateWithoutTradeServersSaysSo) {
    CDlgLogin& dlg = Make();
    // No servers at all is a failure with its own text, unlike a start index beyond the list,
    // which leaves the window silent.
    dlg.SetTradeServerRange(0, 1);
    dlg.ShowLoginProgress(TRUE);
    dlg.OnTypeStates(startlinksvr, 0);
    EXPECT_TRUE(host.starts.empty());
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(23528));
    EXPECT_FALSE(dlg.IsLoginRunning());
}

TEST_F(LoginStates, MarketLoginErrorsOfTwoCodesOnly) {
    CDlgLogin& dlg = Running();
    // The codes are compared exactly and with their sign: 4147 is ignored while -4147 ends the
    // login.
    for (int code : {-1, 0, 4147, -4000}) {
        dlg.OnDataUpdate(DU_LOGIN_STATE, code);
        EXPECT_EQ(dlg.GetTipText(), u"busy") << code;
    }
    EXPECT_EQ(host.resets, 0);
    dlg.OnDataUpdate(DU_LOGIN_STATE, -4147);
    // The tip shows a number other than the one received: -4147 is shown as -1033 and -4116 as
    // -1014. The loaded text supplies everything before the number.
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(26204) + u"-1033)");
    EXPECT_FALSE(dlg.IsLoginRunning());
    dlg.OnDataUpdate(DU_LOGIN_STATE, -4116);
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(26204) + u"-1014)");
    EXPECT_EQ(host.resets, 2);
}

TEST_F(LoginStates, MarketNetStateDrivesTheWindowOnlyWhileItIsShown) {
    CDlgLogin& dlg = Running();
    CState* state = CState::GetInstance();
    // The notice carries 0 each time, so the window has to take the state from CState. State 1
    // arms the dictionary timer, state 4 ends the login.
    state->m_nMarketState = 1;
    dlg.ShowWindow(SW_HIDE);
    EXPECT_EQ(dlg.OnDataUpdate(DU_NET_STATE, 0), 0);
    EXPECT_FALSE(dlg.IsTimerArmed(TIMER_LOGIN_DICT));
    dlg.ShowWindow(SW_SHOW);
    dlg.OnDataUpdate(DU_NET_STATE, 0);
    EXPECT_TRUE(dlg.IsTimerArmed(TIMER_LOGIN_DICT));
    state->m_nMarketState = 4;
    dlg.OnDataUpdate(DU_NET_STATE, 0);
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(23520));
    EXPECT_EQ(host.resets, 1);
    // The reset stops the dictionary's time-out with the other login timers.
    EXPECT_FALSE(dlg.IsTimerArmed(TIMER_LOGIN_DICT));
}

TEST_F(LoginStates, DictionaryTimeOutEndsTheLoginEvenAfterTheFirstQuoteTest) {
    CDlgLogin& dlg = Running();
    ASSERT_EQ(dlg.GetMarketRetryFlag(), 0);
    dlg.OnTypeStates(initHQInfo, 0);
    // The timer's handler is called directly, so the test does not wait for the real time-out.
    dlg.OnTimer(TIMER_LOGIN_DICT);
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(24512));
    EXPECT_FALSE(dlg.IsLoginRunning());
}

TEST_F(LoginStates, RetriesRestartElevenTimesThenTheFrameHearsOfIt) {
    CDlgLogin& dlg = Make();
    dlg.SetTradeServerRange(1, 1);
    dlg.OnRetryRequest(0, 0);
    EXPECT_TRUE(dlg.IsTimerArmed(TIMER_LOGIN_RETRY));
    // Eleven timer calls each start a login again. The twelfth starts nothing and reports 33730 to
    // the frame instead.
    for (int i = 0; i < 11; ++i) dlg.OnRetryTimer();
    EXPECT_EQ(host.starts.size(), 11u);
    EXPECT_TRUE(host.netBreaks.empty());
    dlg.OnRetryTimer();
    EXPECT_EQ(host.starts.size(), 11u);
    ASSERT_EQ(host.netBreaks.size(), 1u);
    EXPECT_EQ(host.netBreaks[0], 33730);
    // A login by the user counts its own retries.
    WriteTradeServers("demo", 1);
    dlg.ShowLoginProgress(FALSE);
    dlg.LoginWith(u"demo", u"pw", TRUE);
    platform::PumpPending();
    EXPECT_EQ(dlg.GetRetryCount(), 0);
}

TEST_F(LoginStates, TradeReports) {
    CDlgLogin& dlg = Running();
    // 0: text only; 1: a failure whose text becomes the tip.
    platform::PostString(dlg.GetSafeHwnd(), WM_LOGIN_TRADE_REPORT, TLN_STATUS_TEXT, u"connecting");
    platform::PumpPending();
    EXPECT_EQ(dlg.GetTipText(), u"busy");
    platform::PostString(dlg.GetSafeHwnd(), WM_LOGIN_TRADE_REPORT, TLN_STATUS_FAILURE, u"Invalid password");
    platform::PumpPending();
    EXPECT_EQ(dlg.GetTipText(), u"Invalid password");
    EXPECT_FALSE(dlg.IsLoginRunning());
    // 3 with 0: the trade connection is down; the next completion report only clears that.
    dlg.OnTradeReport(TLN_CONNECT_STATE, 0);
    EXPECT_EQ(CState::GetInstance()->m_nTradeNetState.load(), 0);
    EXPECT_EQ(dlg.GetTradeReconnectFlag(), 1);
    // The first completion after a broken connection is used up by clearing the reconnect flag.
    // Only the second arms the market timer, so a reconnect is not mistaken for a new login.
    dlg.OnTradeReport(TLN_SESSION_COMPLETE, 1);
    EXPECT_EQ(dlg.GetTradeReconnectFlag(), 0);
    EXPECT_FALSE(dlg.IsTimerArmed(TIMER_LOGIN_MARKET));
    dlg.OnTradeReport(TLN_SESSION_COMPLETE, 1);
    EXPECT_TRUE(dlg.IsTimerArmed(TIMER_LOGIN_MARKET));
    dlg.OnTradeReport(TLN_CONNECT_STATE, 2);
    EXPECT_EQ(CState::GetInstance()->m_nTradeNetState.load(), 2);
}

TEST_F(LoginStates, CompletionNeedsAConnectedMarketServer) {
    CDlgLogin& dlg = Make();
    // The trade side is marked ready, so the market state is the one thing that can hold the
    // completion back. States 0, 2 and 4 do; 3 is the one used for success below.
    CTradeData::GetInstance()->m_byLoginFlags[1] = 1;
    for (int market : {0, 2, 4}) {
        CState::GetInstance()->m_nMarketState = market;
        dlg.OnDataUpdate(DMP_DICT3, 0);
        EXPECT_TRUE(dlg.IsWindowVisible()) << market;
        EXPECT_EQ(host.secondInits, 0);
        EXPECT_FALSE(host.IsLoggedIn());
    }
}

TEST_F(LoginStates, CompletionWaitsForBothSidesInEitherOrder) {
    CState* state = CState::GetInstance();
    for (bool dictFirst : {true, false}) {
        SCOPED_TRACE(dictFirst ? "dictionary first" : "trade side first");
        // Assigning a fresh value into the same object clears the counts and the logged-in mark of
        // the first pass.
        host = RecordingHost();
        CDlgLogin& dlg = Make();
        // The disclaimer is not due for this account.
        CConfig::GetInstance()->SetLoginInfo(u"demo", CString(), 0);
        // The habits belong to the logged-in account, so they are written after SetLoginInfo.
        CUserUsageHabit::GetInstance()->UpdateMzsmLastTime();
        CUserUsageHabit::GetInstance()->SetMzsmNoShowAgain(true);
        CUserUsageHabit::GetInstance()->WriteString(u"DefaultMode", u"LastTime", u"1");
        dlg.ShowLoginProgress(TRUE);
        state->m_nMarketState = 3;
        CTradeData* store = CTradeData::GetInstance();
        // Flag 1 says that the trade side is ready. Flag 0 is set by the completion itself and is
        // checked at the end.
        store->m_byLoginFlags[1] = 0;
        if (dictFirst) {
            dlg.OnDataUpdate(DMP_DICT3, 0);
            EXPECT_TRUE(dlg.IsWindowVisible());
            EXPECT_EQ(host.secondInits, 0);
            store->m_byLoginFlags[1] = 1;
            dlg.OnTradeReport(TLN_SESSION_COMPLETE, 1);
        } else {
            store->m_byLoginFlags[1] = 1;
            dlg.OnTradeReport(TLN_SESSION_COMPLETE, 1);
            EXPECT_TRUE(dlg.IsWindowVisible());
            dlg.OnDataUpdate(DMP_DICT3, 0);
        }
        EXPECT_FALSE(dlg.IsWindowVisible());
        EXPECT_FALSE(dlg.IsLoginRunning());
        EXPECT_EQ(host.secondInits, 1);
        EXPECT_TRUE(host.IsLoggedIn());
        EXPECT_EQ(store->m_byLoginFlags[0], 1);
        EXPECT_FALSE(dlg.IsTimerArmed(TIMER_LOGIN_MARKET));
        login->DestroyWindow();
        login.reset();
    }
}

}  // namespace
