// The login's state machine: the states, the login timers, the market-data notifications and the
// trade module's reports.
#include <algorithm>

#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/State.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWebServices.h"
#include "lang/TextRes.h"
#include "platform/DebugOutput.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageQueue.h"
#include "platform/ProcessClock.h"

namespace {

// OnTypeStates indexes this table directly with the state value, so the texts must stand in the
// order of the states. A state added in the middle needs its text at the same place, or every
// later state is logged under the wrong name.
const char* const kStateNames[] = {"startlinksvr",     "failConTradeSvr", "successConTradeSvr", "connectingTradeSvr",
                                   "loginTradeFail",   "loginOverTime",   "failConHQSvr",
                                   "initHQInfo, settimer download DICT",   "linkHQSvrOverTime",
                                   "loadDictOverTime", "tradeSvrBreak",   "HQSvrBreak",
                                   "gameTestSvr",      "gameTestFail"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timers

void CDlgLogin::StartTimer(UINT_PTR id, UINT ms) {
    // The list of armed timers is kept apart from the window's own timers, so IsTimerArmed can
    // answer even when there is no window to set a timer on. Starting an armed timer again adds no
    // second entry; SetTimer with the same id just starts its interval anew.
    if (std::find(m_timers.begin(), m_timers.end(), id) == m_timers.end()) m_timers.push_back(id);
    if (GetSafeHwnd()) SetTimer(id, ms);
}

// Stopping a timer that is not armed is harmless: nothing is erased, and KillTimer on an unknown
// id merely fails. The states rely on this, as several stop their own timer and then stop it again
// through ResetLoginData.
void CDlgLogin::StopTimer(UINT_PTR id) {
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), id), m_timers.end());
    if (GetSafeHwnd()) KillTimer(id);
}

bool CDlgLogin::IsTimerArmed(UINT_PTR id) const {
    return std::find(m_timers.begin(), m_timers.end(), id) != m_timers.end();
}

// TIMER_LOGIN_RETRY is not in this list, so a retry that has been requested still comes after
// ResetLoginData has run.
void CDlgLogin::KillLoginTimers() {
    for (UINT_PTR id : {TIMER_LOGIN_FADE, TIMER_LOGIN_DICT, TIMER_LOGIN_OVERTIME, TIMER_LOGIN_MARKET}) StopTimer(id);
}

void CDlgLogin::ResetLoginData() {
    // The login window's share of the main frame's reset, then the frame's own.
    KillLoginTimers();
    m_bLoginRunning = 0;
    // With the flag cleared, a trade session that completes after a failure waits for a new
    // dictionary instead of finishing on the old one's arrival.
    m_bDictArrived = false;
    ILoginHost::Get()->ResetData();
}

void CDlgLogin::OnTimer(UINT_PTR id) {
    switch (id) {
    case TIMER_LOGIN_FADE:
        // The alpha rises by 4 per tick while it is below 251, so the largest value cast to BYTE
        // is 254. From 248 it goes to 252, and the next tick takes the other branch, which sets
        // 255 exactly and ends the timer.
        if (m_nFadeAlpha < 251) {
            m_nFadeAlpha += 4;
            SetLayeredWindowAttributes(GetSafeHwnd(), RGB(255, 0, 255), static_cast<BYTE>(m_nFadeAlpha),
                                       LWA_COLORKEY | LWA_ALPHA);
        } else {
            SetLayeredWindowAttributes(GetSafeHwnd(), RGB(255, 0, 255), 255, LWA_COLORKEY | LWA_ALPHA);
            StopTimer(TIMER_LOGIN_FADE);
        }
        return;
    case TIMER_LOGIN_DICT:
        // The dictionary must arrive within a minute of the market server's connection, whether
        // or not the quote-server test had to be repeated.
        StopTimer(TIMER_LOGIN_DICT);
        OnTypeStates(loadDictOverTime, 0);
        return;
    case TIMER_LOGIN_OVERTIME: OnTypeStates(loginOverTime, 0); return;
    case TIMER_LOGIN_MARKET:
        // The timeout counts only while the user is still looking at the login window. In any
        // other case the timer keeps running and the test is made again at its next tick.
        if (IsWindowVisible() && !ILoginHost::Get()->IsMainFrameVisible()) {
            StopTimer(TIMER_LOGIN_MARKET);
            OnTypeStates(linkHQSvrOverTime, 0);
        }
        return;
    case TIMER_LOGIN_RETRY:
        // Stopped before the attempt, so one request gives one retry; a further one needs another
        // OnRetryRequest.
        StopTimer(TIMER_LOGIN_RETRY);
        OnRetryTimer();
        return;
    case TIMER_DOMAIN_CYCLE: return;  // the domain cycle runs on the service-domain manager's window
    default: CDialog::OnTimer(id); return;
    }
}

LRESULT CDlgLogin::OnRetryRequest(WPARAM, LPARAM) {
    // A second request during the delay restarts the same timer, so requests in quick succession
    // lead to one attempt.
    StartTimer(TIMER_LOGIN_RETRY, kRetryDelayMs);
    return 1;
}

void CDlgLogin::OnRetryTimer() {
    // The count is compared before it is raised, so a count equal to kMaxRetries still starts an
    // attempt; the next tick after that gives up and reports the break to the host.
    if (m_nRetryCount > kMaxRetries) {
        CState::GetInstance()->m_bLoginProgress = 0;
        ILoginHost::Get()->PostNetBreak(kNetBreakRetriesExhausted);
        return;
    }
    OnTypeStates(startlinksvr, 0);
    ++m_nRetryCount;
}

// ---------------------------------------------------------------------------------------------
// The states

int CDlgLogin::OnTypeStates(E_TYPE_STATES state, int) {
    // This check is what keeps the index into kStateNames within the table; an unknown state is
    // dropped with the same result as a handled one.
    if (state < startlinksvr || state > gameTestFail) return 1;
    GENERAL_LOG(std::string("[login] states=") + kStateNames[state]);
    ILoginHost* host = ILoginHost::Get();
    ILoginWebServices* web = ILoginWebServices::Get();
    auto tip = [this](UINT id) { SetTipText(LANG_TEXT(id), 1); };
    switch (state) {
    case startlinksvr: {
        if (m_nTradeServerCount <= 0) {
            // No trade server configured: say so instead of leaving the click without an answer.
            WriteLog(LOG_LEVEL_EVENT, u"login: no trade server configured");
            tip(23528);
            ShowLoginProgress(FALSE);
            return 1;
        }
        // A start position equal to the server count still goes on; one beyond it ends here
        // without touching the tip or the progress display.
        if (m_nTradeStart > m_nTradeServerCount) return 1;
        CConfig* config = CConfig::GetInstance();
        web->StartPortfolioDownload(config->m_bDemo ? 1 : 0, CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1));
        web->RequestLoginApiToken();
        SetTipText(LANG_TEXT(23508), 0);
        ShowLoginProgress(TRUE);
        CString mobile, account, password;
        int real = 1, byPhone = 0;
        web->GetLoginInfo(mobile, account, password, real, byPhone);
        CString line;
        line.Format(u"[login]: OnTypeStates StartLinkSrv GoldTrade1::start acc=%s,phone=%s,bloginbyphone=%d",
                    account.GetString(), mobile.GetString(), byPhone);
        WriteLog(LOG_LEVEL_EVENT, u"%s", line.GetString());
        CTradeData* store = CTradeData::GetInstance();
        // The flags and the dictionary mark are cleared before StartTrade and TestQuoteServers, so
        // that nothing reported by the new attempt can be wiped by its own preparation.
        store->m_byLoginFlags[0] = 0;
        store->m_byLoginFlags[1] = 0;
        m_bDictArrived = false;
        host->StartTrade(GetSafeHwnd(), account, password, 1);
        // This has to follow StartTrade, which is given the password. Setting characters to zero
        // leaves the string's length as it is, so the loop reaches the last one.
        for (int i = 0; i < password.GetLength(); ++i) password.SetAt(i, u'\0');
        // The quote servers are tested without waiting for the trade login, so the dictionary and
        // the trade session may complete in either order; OnDataUpdate and OnTradeReport both
        // allow for that.
        host->TestQuoteServers(0, GetSafeHwnd());
        break;
    }
    case failConTradeSvr:
        tip(23528);
        ShowLoginProgress(FALSE);
        OutputDebugStringW(u"DlgLogin: OnTypeStates LinkTradeSrv Fails\n");
        ResetLoginData();
        break;
    case successConTradeSvr: OutputDebugStringW(u"DlgLogin: OnTypeStates LinkTradeSrv Success\n"); break;
    case connectingTradeSvr: OutputDebugStringW(u"DlgLogin: OnTypeStates StartLinkHQSrv\n"); break;
    case loginTradeFail: OutputDebugStringW(u"DlgLogin: OnTypeStates LoginTradeSrv fails\n"); break;
    case loginOverTime:
        OutputDebugStringW(u"DlgLogin: OnTypeStates LoginSrv timeout\n");
        ShowLoginProgress(FALSE);
        StopTimer(TIMER_LOGIN_OVERTIME);
        tip(8815);
        ResetLoginData();
        break;
    case failConHQSvr:
        OutputDebugStringW(u"DlgLogin: OnTypeStates LinkHQSrv fails\n");
        ShowLoginProgress(FALSE);
        StopTimer(TIMER_LOGIN_MARKET);
        tip(23520);
        WriteLog(LOG_LEVEL_DETAIL, u"ERR: connect market server.");
        ResetLoginData();
        break;
    // One watchdog replaces the other: the connection has been made, so the market timeout ends
    // and the dictionary's begins. Entering this state again restarts the dictionary's time.
    case initHQInfo:
        OutputDebugStringW(u"DlgLogin: OnTypeStates LinkHQSrv success\n");
        WriteLog(LOG_LEVEL_EVENT, u"Success connect market server, start get init information...");
        StopTimer(TIMER_LOGIN_MARKET);
        StartTimer(TIMER_LOGIN_DICT, kDictTimeoutMs);
        break;
    case linkHQSvrOverTime:
        OutputDebugStringW(u"DlgLogin: OnTypeStates LinkHQSrv timeout\n");
        ShowLoginProgress(FALSE);
        StopTimer(TIMER_LOGIN_MARKET);
        ResetLoginData();
        tip(8224);
        WriteLog(LOG_LEVEL_EVENT, u"ERR: connect market server timeout.");
        break;
    case loadDictOverTime:
        OutputDebugStringW(u"DlgLogin: OnTypeStates download Dict timeout\n");
        ShowLoginProgress(FALSE);
        StopTimer(TIMER_LOGIN_DICT);
        tip(24512);
        WriteLog(LOG_LEVEL_EVENT, u"ERR: load dictionary timeout.");
        ResetLoginData();
        break;
    case tradeSvrBreak:
        OutputDebugStringW(u"DlgLogin: OnTypeStates TradeSrv disconnect\n");
        ShowLoginProgress(FALSE);
        tip(23532);
        WriteLog(LOG_LEVEL_EVENT, u"ERR: break connection to trade server.");
        ResetLoginData();
        break;
    case HQSvrBreak:
        OutputDebugStringW(u"DlgLogin: OnTypeStates HQSrv disconnect\n");
        ShowLoginProgress(FALSE);
        tip(23924);
        WriteLog(LOG_LEVEL_EVENT, u"ERR: break connection to market server.");
        ResetLoginData();
        break;
    // A second trade start within a running login. Unlike startlinksvr it passes 0 as StartTrade's
    // last argument, and it leaves m_bDictArrived and the quote servers alone, so a dictionary
    // already received still counts.
    case gameTestSvr: {
        OutputDebugStringW(u"DlgLogin: OnTypeStates StartTestTradeSrv\n");
        SetTipText(CString(), 1);
        ShowLoginProgress(TRUE);
        CString mobile, account, password;
        int real = 1, byPhone = 0;
        web->GetLoginInfo(mobile, account, password, real, byPhone);
        CString line;
        line.Format(u"[login]: OnTypeStates StartLinkSrv GoldTrade2::start acc=%s,phone=%s,bloginbyphone=%d",
                    account.GetString(), mobile.GetString(), byPhone);
        WriteLog(LOG_LEVEL_EVENT, u"%s", line.GetString());
        host->StartTrade(GetSafeHwnd(), account, password, 0);
        for (int i = 0; i < password.GetLength(); ++i) password.SetAt(i, u'\0');
        break;
    }
    // Shows the same text as failConTradeSvr but does not call ResetLoginData, so the timers and
    // the login data stay as they are.
    case gameTestFail:
        OutputDebugStringW(u"DlgLogin: OnTypeStates StartTradeSrv fails\n");
        tip(23528);
        ShowLoginProgress(FALSE);
        break;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Market-data notifications

LRESULT CDlgLogin::OnDataUpdate(WPARAM wParam, LPARAM lParam) {
    const int kind = static_cast<int>(wParam);
    CState* state = CState::GetInstance();
    switch (kind) {
    case DU_NET_STATE: {
        // A hidden login window takes no part in market connection changes; without this test a
        // later disconnection would run the failure state and reset the data.
        if (!GetSafeHwnd() || !IsWindowVisible()) return 0;
        const int market = state->m_nMarketState.load();
        if (market == 4) OnTypeStates(failConHQSvr, 0);
        else if (market == 1) OnTypeStates(initHQInfo, 0);
        return 1;
    }
    case DU_LOGIN_STATE: {
        const int code = static_cast<int>(lParam);
        // Just these two codes are treated as a failed market login; other codes are acknowledged
        // and change nothing.
        if (code != -4147 && code != -4116) return 1;
        WriteLog(LOG_LEVEL_DETAIL, u"ERR: login market server.");
        CString text;
        // The number is shown in hexadecimal with its sign put in front by hand, because %x would
        // print a negative value as a large unsigned one. Code -4147 gives the text followed by
        // "-1033)".
        if (code < 0) text.Format(u"%s-%x)", LANG_TEXT(26204).GetString(), static_cast<unsigned>(-code));
        else text.Format(u"%s%x)", LANG_TEXT(26204).GetString(), static_cast<unsigned>(code));
        SetTipText(text, 1);
        ShowLoginProgress(FALSE);
        ResetLoginData();
        return 1;
    }
    case DU_LANGUAGE:
        SetTipText(CString(), 0);
        ReloadTexts();
        return 1;
    case DMP_DICT3:
        StopTimer(TIMER_LOGIN_MARKET);
        CData::GetInstance()->Init();
        GENERAL_LOG("[login] DataUpdate: DMP_DICT3");
        // Set before CompleteLogin and left set, so that a trade session completing later finds it
        // and calls CompleteLogin again.
        m_bDictArrived = true;
        ILoginHost::Get()->OnDictionaryComplete();
        CompleteLogin();
        return 1;
    case DU_NET_STATE_DONE: {
        const int market = state->m_nMarketState.load();
        CDataInterface* di = CDataInterface::GetInstance();
        // State 3 sends the subscription in any case, state 1 only when some product is
        // registered; with an empty registry there is nothing to ask for.
        if (market == 3 || (market == 1 && !di->GetRegistry().GetActiveIds().empty())) di->SendSubscription(false);
        return 1;
    }
    default: return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Reports of the trade module

LRESULT CDlgLogin::OnTradeReport(WPARAM wParam, LPARAM lParam) {
    CState* state = CState::GetInstance();
    switch (static_cast<int>(wParam)) {
    // The text is not displayed, but its payload is still taken from lParam, as in the failure
    // case below.
    case TLN_STATUS_TEXT: platform::TakePayload<CString>(lParam); break;
    case TLN_STATUS_FAILURE: {
        auto text = platform::TakePayload<CString>(lParam);
        ShowLoginProgress(FALSE);
        SetTipText(text ? *text : CString(), 0);
        if (text && !text->IsEmpty()) WriteLog(LOG_LEVEL_EVENT, u"trade login: %s", text->GetString());
        break;
    }
    case TLN_SESSION_COMPLETE:
        // A session that completes after a lost trade connection is a reconnect, not a login: the
        // mark is used up and neither the timer nor the completion runs. The next completion is
        // handled as a login again.
        if (m_nTradeReconnect) {
            m_nTradeReconnect = 0;
            break;
        }
        if (lParam == 1) {
            WriteLog(LOG_LEVEL_EVENT, u"Start test market server....");
            // The market timeout is counted from the end of the trade login, so a slow trade
            // server does not use up the market server's time.
            StartTimer(TIMER_LOGIN_MARKET, kMarketTimeoutMs);
            WriteLog(LOG_LEVEL_EVENT, u"trade login complete, %lld ms after the process started",
                     static_cast<long long>(platform::MillisecondsSinceProcessStart()));
            // The dictionary may have come first: the completion waited for this.
            if (m_bDictArrived) CompleteLogin();
        } else {
            ShowLoginProgress(FALSE);
            ResetLoginData();
            if (m_comboAccount.GetSafeHwnd()) m_comboAccount.Invalidate();
            if (m_editPassword.GetSafeHwnd()) m_editPassword.Invalidate();
        }
        break;
    case TLN_CONNECT_STATE:
        // Only a state of 0 marks a reconnect, which the next TLN_SESSION_COMPLETE consumes. All
        // values are passed on to the shared state and the host.
        if (lParam == 0) {
            WriteLog(LOG_LEVEL_EVENT, u"Set trade server reconnect state!!!");
            m_nTradeReconnect = 1;
        }
        state->SetTradeNetState(static_cast<int>(lParam));
        ILoginHost::Get()->OnTradeConnectState(static_cast<int>(lParam));
        break;
    default: break;
    }
    return 0;
}
