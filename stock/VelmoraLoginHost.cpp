/*
 * Connects the login window with the rest of the program: the trade module, the main frame, the
 * application object and the quote-server and trade-server speed tests. Install creates a hidden
 * window and registers the object as the login host, and Uninstall undoes both. Speed tests and
 * trade logins answer later by messages to that window, where WindowProc passes them on to the
 * result handlers or to m_hooks. A timer on the same window pushes out stored quotes while the
 * main frame has no window yet. Many calls come before that frame exists, so they check for it
 * first and then do nothing or fall back.
 */
#include "VelmoraLoginHost.h"

#include <algorithm>

#include "MainView.h"

#include "GoldTrade.h"
#include "MainFrm.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginWndHolder.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "VelmoraApp.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "dlg/LoginWebServices.h"
#include "core/LangPublic.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/FirstQuoteClock.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "outside/pingrove/Pingrove.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"

namespace {
// Null without an application object or before its speed test is set up; both test starters then
// go on with the configured servers.
IPingrove* SpeedTest() {
    CVelmoraApp* app = GetVelmoraApp();
    return app ? app->GetPingrove() : nullptr;
}
}  // namespace

CVelmoraLoginHost::CVelmoraLoginHost() = default;

// Uninstall checks each thing before undoing it, so running it again here after an explicit call
// does no harm.
CVelmoraLoginHost::~CVelmoraLoginHost() { Uninstall(); }

// Creates the window only when there is none, so a second call reuses it. If creation fails,
// nothing has been registered yet and the caller gets false.
bool CVelmoraLoginHost::Install() {
    if (!GetSafeHwnd() && !CreateEx(0, u"KvzLoginHost", u"", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0)) return false;
    ILoginHost::Set(this);
    m_hooks.SetRestartHandler([this](const CString& account, const CString& pass) { RestartAfterSwitch(account, pass); });
    // A break after the login brings the login window back with the frame's message.
    CMainFrame::SetReLoginHandler([](const CString& message) {
        // The holder or its login window may be gone; the message is then dropped.
        CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
        if (CDlgLogin* login = holder ? holder->GetLoginDlg() : nullptr) login->ShowForReLogin(message);
    });
    return true;
}

// The global host and the re-login handler are cleared only while this object is still the
// registered host, so a host set later keeps its own. The timer is stopped before the window is
// destroyed, because KillTimer needs the handle.
void CVelmoraLoginHost::Uninstall() {
    if (ILoginHost::Get() == this) {
        ILoginHost::Set(nullptr);
        CMainFrame::SetReLoginHandler(nullptr);
    }
    StopQuoteFlush();
    if (GetSafeHwnd()) DestroyWindow();
}

// The hooks are set and the requests noted for an earlier session forgotten before Start, so the
// new session begins with neither missing hooks nor old entries.
void CVelmoraLoginHost::StartTrade(HWND notify, const CString& account, const CString& password, int connect) {
    CGoldTrade* trade = CGoldTrade::GetInstance();
    trade->SetHooks(&m_hooks);
    m_hooks.ForgetRequests();
    trade->Start(notify, 0, account, password, GetMainFrame(), connect);
}

void CVelmoraLoginHost::PrepareTradeSession(bool demo) {
    CGoldTrade* trade = CGoldTrade::GetInstance();
    trade->SetEnvironmentText(demo ? u"Demo" : u"Real");
    // A session window of an earlier login follows the environment of this one.
    if (CGoldTraderDlg* dlg = trade->GetTraderDlg()) dlg->SetServerFile(CConfig::GetInstance()->GetEnvServerIni());
    trade->InitSession();
}

CWnd* CVelmoraLoginHost::GetMainFrame() const { return ::GetMainFrame(); }

// With a frame window the frame's reset takes the place of the base class's, so the tested servers
// are cleared here; without one the base class does the reset.
void CVelmoraLoginHost::ResetData() {
    if (CMainFrame* frame = ::GetMainFrame(); frame && frame->GetSafeHwnd()) {
        frame->ResetData();
        m_tested.clear();
        return;
    }
    ILoginHost::ResetData();
}

void CVelmoraLoginHost::ApplyTheme() {
    if (CMainFrame* frame = ::GetMainFrame(); frame && frame->GetSafeHwnd()) frame->ApplyTheme();
}

// The state is kept twice, in the base class and in the frame's field. Only a field is written, so
// the frame needs no window yet.
void CVelmoraLoginHost::SetFirstStartDialogOpen(bool open) {
    ILoginHost::SetFirstStartDialogOpen(open);
    if (CMainFrame* frame = ::GetMainFrame()) frame->m_bFirstStartDialog = open ? 1 : 0;
}

bool CVelmoraLoginHost::IsFirstStartDialogOpen() const { return ILoginHost::IsFirstStartDialogOpen(); }

void CVelmoraLoginHost::ResetTrade() { CGoldTrade::GetInstance()->Reset(); }

// Reset and loading the list run at once, while the connect is posted and so is handled only after
// this call has returned to the message loop.
void CVelmoraLoginHost::RestartTradeLogin() {
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    if (!dlg) return;
    dlg->Reset();
    dlg->LoadServerList();
    ::PostMessage(dlg->GetSafeHwnd(), WM_TRADE_CONNECT, 0, 0);
}

// State 0 drops the noted requests and state 2 asks for the missing quotes. OnDictionaryComplete
// asks too, so it does not matter which of the two events comes first.
void CVelmoraLoginHost::OnTradeConnectState(int state) {
    if (state == 0) m_hooks.ForgetRequests();
    if (state == 2) m_hooks.RequestMissingQuotes();
}

void CVelmoraLoginHost::OnDictionaryComplete() {
    m_hooks.RequestMissingQuotes();
    StartQuoteFlush();
}

int CVelmoraLoginHost::InitOtherInformation() {
    CVelmoraApp* app = GetVelmoraApp();
    return app ? app->InitOtherInformation() : 0;
}

void CVelmoraLoginHost::SetLoggedIn() {
    ILoginHost::SetLoggedIn();
    if (CVelmoraApp* app = GetVelmoraApp()) app->m_bLoginDone = 1;
}

void CVelmoraLoginHost::LoadPages() {
    if (!g_pMainView || !g_pMainView->GetSafeHwnd()) return;
    g_pMainView->LoadPageList();
    g_pMainView->ReloadLangMainMenu();
}

// The order matters: the page has to be kept while the settings are still those of the account
// being left.
void CVelmoraLoginHost::LeaveAccountData() {
    if (CVelmoraApp* app = GetVelmoraApp()) app->KeepPageOfLeavingAccount();
    CConfig::GetInstance()->LeaveAccountSettings();
}

// Only starts the test. The result arrives as WM_QUOTETEST_RESULT, and OnSpeedTestResult then
// posts WM_LOGIN_SERVER_REPLY to the window remembered here. If the test cannot start, the
// configured servers are used and the same reply is posted, so the login window goes on either
// way.
void CVelmoraLoginHost::TestQuoteServers(int param, HWND loginWnd) {
    IPingrove* test = SpeedTest();
    if (!test || !GetSafeHwnd()) {
        UseConfiguredQuoteServers(loginWnd);
        return;
    }
    m_hLogin = loginWnd;
    m_tested.clear();
    test->Reset();
    test->SetParam(param);
    const int demo = CConfig::GetInstance()->m_bDemo ? 1 : 0;
    test->SetEnvironment(demo);
    test->SetUser(CString());
    test->SetNotify(GetSafeHwnd(), WM_QUOTETEST_RESULT);
    std::list<TestServerResult> none;
    // A first argument of 1 starts a test and leaves the list unused; OnSpeedTestResult passes 0
    // to collect the results.
    if (!test->Test(1, PINGROVE_QUOTE, none)) {
        GENERAL_LOG("[app] quote-server speed test could not start; configured order used");
        UseConfiguredQuoteServers(loginWnd);
    }
}

// Without the speed test the servers of the environment's tessfeed.ini are taken in their
// configured order; each serves the market feed and the history.
void CVelmoraLoginHost::UseConfiguredQuoteServers(HWND loginWnd) {
    m_tested.clear();
    const CString ini = CConfig::GetInstance()->GetTessfeedIni();
    // At most 32 entries are read; a missing, zero or negative count leaves the list empty.
    const int count = std::min(platform::ProfileInt(ini, u"stocksvr", u"count", 0), 32);
    for (int i = 1; i <= count; ++i) {
        CString key;
        key.Format(u"IP%d", i);
        const CString host = platform::ProfileString(ini, u"stocksvr", key);
        key.Format(u"port%d", i);
        const int port = platform::ProfileInt(ini, u"stocksvr", key, 0);
        // An unusable entry is skipped and the numbering goes on. With a count of 3 and no IP2,
        // servers 1 and 3 give four entries, and the log below reports 4 / 2 = 2.
        if (host.IsEmpty() || port <= 0 || port > 65535) continue;
        m_tested.push_back({1, host, port});
        m_tested.push_back({2, host, port});
    }
    GENERAL_LOG("[login] market servers in configured order (no speed test): " + std::to_string(m_tested.size() / 2));
    // Posted even when no server was found, so the login window is not left waiting.
    if (loginWnd) ::PostMessage(loginWnd, WM_LOGIN_SERVER_REPLY, 2, 0);
}

// Works like the quote test and uses the same result message, told apart by the kind in lParam.
// The login window is remembered in its own field, so the two tests do not overwrite each other's
// target.
void CVelmoraLoginHost::TestTradeServersForLogin(int param, HWND loginWnd) {
    m_hTradeTestLogin = loginWnd;
    IPingrove* test = SpeedTest();
    if (test && GetSafeHwnd()) {
        test->SetParam(param);
        test->SetOption(1);
        test->SetEnvironment(CConfig::GetInstance()->m_bDemo ? 1 : 0);
        // The account's own trade-server file counts when the server list wrote one.
        test->SetUser(CConfig::GetInstance()->m_nConnFlags[2] ? CConfig::GetInstance()->GetAccount() : CString());
        test->SetNotify(GetSafeHwnd(), WM_QUOTETEST_RESULT);
        std::list<TestServerResult> none;
        if (test->Test(1, PINGROVE_TRADE, none)) return;
    }
    GENERAL_LOG("[app] trade-server speed test could not start; configured order used");
    // Null means that no test ran, which is not the same as an empty result list.
    OnTradeServersTested(nullptr);
}

// Three outcomes: null results keep the configured host and go on to connect; results without a
// connected server report gameTestFail and stop; otherwise the first connected server in list
// order is taken. With connected values 0, 1, 1 that is the second entry.
void CVelmoraLoginHost::OnTradeServersTested(const std::list<TestServerResult>* results) {
    CConfig* config = CConfig::GetInstance();
    const TestServerResult* best = nullptr;
    if (results)
        for (const TestServerResult& r : *results)
            if (r.connected == 1) {
                best = &r;
                break;
            }
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    if (trader) trader->SetBackupList(config->m_nConnFlags[0] != 0, config->m_nConnFlags[1] != 0);
    // Null when the handle gives no window or one of another class; the state calls below are then
    // left out.
    auto* login = dynamic_cast<CDlgLogin*>(CWnd::FromHandle(m_hTradeTestLogin));
    if (results && !best) {
        if (login) login->OnTypeStates(gameTestFail, 0);
        return;
    }
    if (best) {
        config->m_strServerHost = best->host;
        config->m_wTradePort = static_cast<WORD>(best->port);
    }
    if (trader) trader->LoadServerList();
    WriteLog(LOG_LEVEL_EVENT, u"Test speed over, begin connect server!");
    if (login) login->OnTypeStates(startlinksvr, 0);
}

void CVelmoraLoginHost::ChangeTradeLanguage() { CGoldTrade::GetInstance()->FollowLanguage(CLangPublic::GetInstance()->GetLang()); }

void CVelmoraLoginHost::ApplySkin() {
    if (CMainFrame* frame = ::GetMainFrame(); frame && frame->GetSafeHwnd()) frame->SetColourScheme(CConfig::GetInstance()->m_nSkin);
}

void CVelmoraLoginHost::SyncTimeZone() {
    if (CMainFrame* frame = ::GetMainFrame(); frame && frame->m_wndStatusBar.GetSafeHwnd()) frame->m_wndStatusBar.SyncTimeZone();
}

bool CVelmoraLoginHost::HasLoginInfo() const {
    const CMainFrame* frame = ::GetMainFrame();
    return frame && frame->m_bLoginInfo != 0;
}

// Collects the finished test's results by kind; kinds other than trade and quote are ignored.
void CVelmoraLoginHost::OnSpeedTestResult(int kind) {
    IPingrove* test = SpeedTest();
    if (!test) return;
    if (kind == PINGROVE_TRADE) {
        std::list<TestServerResult> results;
        test->Test(0, PINGROVE_TRADE, results);
        WriteLog(LOG_LEVEL_REQUEST, u"OnPingrove lParam(%d) size(%d).", kind, static_cast<int>(results.size()));
        OnTradeServersTested(&results);
        return;
    }
    if (kind != PINGROVE_QUOTE) return;
    std::list<TestServerResult> results;
    test->Test(0, PINGROVE_QUOTE, results);
    WriteLog(LOG_LEVEL_REQUEST, u"OnPingrove lParam(%d) size(%d).", kind, static_cast<int>(results.size()));
    m_tested.clear();
    std::vector<TestedServer> aside;
    for (const TestServerResult& r : results) {
        if (r.connected == 1) {
            m_tested.push_back({1, r.host, r.port});
        } else {
            WriteLog(LOG_LEVEL_EVENT, u"ERR: DataSource ip(%s) port(%d).", r.host.GetString(), r.port);
            aside.push_back({1, r.host, r.port});
        }
    }
    // Servers that failed count only when none connected. If A and C connect and B fails, the list
    // is A, C; if all three fail, it is A, B, C, so the login still has something to try.
    if (m_tested.empty()) m_tested = aside;
    if (m_hLogin) ::PostMessage(m_hLogin, WM_LOGIN_SERVER_REPLY, 2, 0);
}

void CVelmoraLoginHost::RestartAfterSwitch(const CString& account, const CString& password) {
    // The new account's portfolio and web token, as every login fetches them; My Board would be
    // built from the account left and its edits sent under that account's session.
    if (ILoginWebServices* web = ILoginWebServices::Get()) {
        web->StartPortfolioDownload(CConfig::GetInstance()->m_bDemo ? 1 : 0, CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1));
        web->RequestLoginApiToken();
    }
    // A failed market start is only logged; the trade login below still goes ahead.
    if (!CDataInterface::GetInstance()->StartFromConfig())
        WriteLog(LOG_LEVEL_EVENT, u"market data: no market server configured");
    // This window is passed as the one to notify, and its WindowProc hands WM_TRADE_LOGIN_NOTIFY
    // to m_hooks.
    StartTrade(GetSafeHwnd(), account, password, 1);
    WriteLog(LOG_LEVEL_EVENT, u"login again for %s", account.GetString());
}

LRESULT CVelmoraLoginHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TRADE_LOGIN_NOTIFY) {
        m_hooks.OnTradeLoginNotify(wParam, lParam);
        return 0;
    }
    if (message == WM_QUOTETEST_RESULT) {
        OnSpeedTestResult(static_cast<int>(lParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CVelmoraLoginHost::StartQuoteFlush() {
    // Repeated calls keep the one running timer. Without a window the flag stays false, so a later
    // call can still start it.
    if (m_bFlushing || !GetSafeHwnd()) return;
    m_bFlushing = true;
    SetTimer(kFlushTimer, kFlushMs);
}

void CVelmoraLoginHost::StopQuoteFlush() {
    if (!m_bFlushing) return;
    m_bFlushing = false;
    if (GetSafeHwnd()) KillTimer(kFlushTimer);
}

// Once the frame has a window, all that is left here is the single log entry about the first
// quotes.
void CVelmoraLoginHost::Flush() {
    CMarketData& market = CData::GetInstance()->GetMarketData();
    // The frame's own timer flushes once there is a frame.
    CMainFrame* frame = ::GetMainFrame();
    if (!frame || !frame->GetSafeHwnd()) market.FlushChanges();
    if (m_bQuotesLogged) return;
    const std::size_t count = market.GetQuoteCount();
    // The flag stays unset while there are no quotes, so the next tick looks again.
    if (count == 0) return;
    m_bQuotesLogged = true;
    // The flush runs twice a second: the store's own time of its first quote is the start-up figure.
    const long long first = static_cast<long long>(FirstStoredQuoteMs());
    GENERAL_LOG("[app] quotes received: " + std::to_string(count) + " products, the first " + std::to_string(first) +
                " ms after the process started");
    WriteLog(LOG_LEVEL_EVENT, u"quotes received: %d products, the first %lld ms after the process started",
             static_cast<int>(count), first);
}

void CVelmoraLoginHost::OnTimer(UINT_PTR id) {
    if (id == kFlushTimer) {
        Flush();
        return;
    }
    CWnd::OnTimer(id);
}
