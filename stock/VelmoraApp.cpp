#include "VelmoraApp.h"

#include <algorithm>
#include <string>

#include "AboutDlg.h"
#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "VelmoraLoginHost.h"
#include "VelmoraLoginWebServices.h"
#include "HotKeys.h"
#include "MainFrm.h"
#include "PrinterSetup.h"
#include "ProgramFormulaHost.h"
#include "StockDoc.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "controls/BaseSkinDialog.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgMessage.h"
#include "dlg/LoginWndHolder.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "DamagedFileNotices.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "views/KLineView.h"
#include "views/ReportView.h"
#include "core/StockPublic.h"
#include "core/SystemIntegration.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "core/WebProtocolCommandLineInfo.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/State.h"
#include "grid/GridPublic.h"
#include "outside/dorvane/Dorvane.h"
#include "dlg/DlgMiniMode.h"
#include "outside/pingrove/Pingrove.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/CrashHandler.h"
#include "platform/DebugOutput.h"
#include "platform/DesktopIntegration.h"
#include "platform/DisplayLoss.h"
#include "platform/Edit.h"
#include "platform/FileReplace.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ProcessClock.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"
#include "platform/WorkerThread.h"
#include "web/BehaviorStats.h"
#include "TradeWindowHost.h"
#include "web/WebNoticeMgr.h"
#include "web/DomainUpdateMgr.h"

namespace {

// Used when the client file names no class of its own.
constexpr const char16_t* kDefaultMainWndClass = u"B11A6AC2-8CCD-49ad-A021-CD18669B7685";

// Function-local: the application object is constructed before this file's globals would be.
CString& MainWndClassName() {
    static CString name;
    return name;
}

std::vector<CString>* IndicatorLists() {
    static std::vector<CString> lists[2];
    return lists;
}

// Warm-up bounds: the first dialogs and their libraries are touched before the login window shows.
constexpr DWORD kWarmUpMs = 500;
constexpr int kWarmUpMessages = 5;

// At a quit: how long the web requests under way may still take (a quick reply is not cut off),
// and how long an abandoned worker may take to end (at once, unless the system holds it).
constexpr int kQuitRequestGraceMs = 1000;
constexpr int kWorkerEndMs = 10000;

}  // namespace

BEGIN_MESSAGE_MAP(CVelmoraApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CVelmoraApp::OnAppAbout)
ON_COMMAND(ID_FILE_PRINT_SETUP, &CVelmoraApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CVelmoraApp::CVelmoraApp() { MainWndClassName() = kDefaultMainWndClass; }

CVelmoraApp::~CVelmoraApp() = default;

CVelmoraApp* GetVelmoraApp() { return dynamic_cast<CVelmoraApp*>(AfxGetApp()); }

const CString& GetMainWndClassName() { return MainWndClassName(); }

const std::vector<CString>& GetIndicatorList(int index) { return IndicatorLists()[index == 1 ? 1 : 0]; }

namespace {
CString LibraryLine(const char16_t* prefix, const char* text) {
    CString line(prefix);
    line += CString(platform::Utf8ToUtf16(text ? text : "").c_str());
    return line;
}
// The feed client's errors are its refusals of bad data: each kind (the line up to its first
// colon) once a minute, whatever the level set. The gateway client's errors repeat with every
// attempt to connect: they follow the level.
void FeedLibraryLine(int level, const char* text) {
    const std::string line = text ? text : "";
    if (level <= LOG_LEVEL_WARNING) {
        const std::string kind = "feed library: " + line.substr(0, std::min<std::size_t>(line.find(':'), 60));
        WriteLogLimited(level, kind.c_str(), LibraryLine(u"[feed] ", text));
    } else {
        WriteLogLine(level, LibraryLine(u"[feed] ", text));
    }
}
void GatewayLibraryLine(int level, const char* text) { WriteLogLine(level, LibraryLine(u"[gateway] ", text)); }
// The debugger output says what the program does; the toolkit's and the web engine's messages
// are warnings, and those repeat (each window, each page): each kind once a minute, with a count.
void DebugOutputLine(const char* text) {
    const std::string line = text ? text : "";
    if (line.rfind("toolkit ", 0) == 0) {
        WriteLogLimited(LOG_LEVEL_WARNING, line.substr(0, 60).c_str(), LibraryLine(u"[toolkit] ", text + 8));
        return;
    }
    WriteLogLine(LOG_LEVEL_EVENT, LibraryLine(u"[debug] ", text));
}
}  // namespace

// The feed and trading-gateway client libraries' own lines, the debugger output and the toolkit's
// messages go to the trace log instead of standard error, which nobody reads on a desktop.
void CVelmoraApp::RouteClientLibraryLogs(bool on) {
    platform::SetDebugOutputSink(on ? &DebugOutputLine : nullptr);
    tessfeed::SetLogSink(on ? &FeedLibraryLine : nullptr);
    zpconnect::SetLogSink(on ? &GatewayLibraryLine : nullptr);
    if (on)
        CDorvane::SetLogSink([](const std::string& line) { WriteLogLine(LOG_LEVEL_WARNING, LibraryLine(u"[settings] ", line.c_str())); });
    else
        CDorvane::SetLogSink(nullptr);
}

BOOL CVelmoraApp::InitInstance() {
    // 1-2. Common controls, GDI+ and the rich-edit control are Qt's and exist with the Qt
    // application. The program file's name and folder.
    const auto& args = platform::CommandLineArgs();
    CString exePath = args.empty() ? CString() : args.front();
    const int slash = exePath.ReverseFind(u'/');
    m_strExeName = slash >= 0 ? exePath.Mid(slash + 1) : CString(u"KVZ3");
    if (m_strExeName.IsEmpty()) m_strExeName = u"KVZ3";
    m_strAppDir = GetAppDir();
    // The client file's window class name. Read here rather than in the constructor: the static
    // object is built before the other libraries' statics are, and before the folder is settled.
    const CString wndClass = CClientConfig::GetText(TEXT_WNDCLASS_NAME);
    if (!wndClass.IsEmpty()) MainWndClassName() = wndClass;

    // 3. General log.
    ConfigureGeneralLog(m_strAppDir + u"config/log.conf");
    GENERAL_LOG("[app] ********* InitInstance... ***********");

    // The formula library follows the logged-in user and asks through the program's dialogs.
    CProgramFormulaHost::Install();

    // 4. One instance per user: a second start hands "bring to front" to the first and ends.
    if (!CheckSingleInstance()) return FALSE;

    // 5. URL protocol: "zpkvz3:" links start this program.
    const CString programPath = platform::ProgramPath();
    if (RegisterUrlProtocol(programPath) == 0) {
        GENERAL_LOG(CString(u"[app] register web protocol ERROR!") + programPath);
    }

    // 6-7. System switches and run at logon.
    GENERAL_LOG("[app] check syssettingini");
    CConfig::GetInstance()->CheckSysSettings();
    GENERAL_LOG("[app] check autorunconfig");
    ApplyAutoRunSetting();

    // 8. Server speed test.
    m_pPingrove = GetPingroveInterface();
    if (m_pPingrove) m_pPingrove->Init();

    // 9. Configuration reads.
    CConfig::GetInstance()->LoadAtStartUp();

    // 10. The day's trace log.
    SetLogFileName(MakeLogFileName(CurrentLogTime()));
    SetLogLevel(LOG_LEVEL_EVENT);
    WriteLog(LOG_LEVEL_EVENT, u"It is starting...");
    // Where the start-up time goes: the loader and static initialisers before the entry, then
    // the Qt application and the configuration reads before this line.
    WriteLog(LOG_LEVEL_EVENT, u"start-up: entered %lld ms and logging %lld ms after the process started",
             static_cast<long long>(platform::MainEnteredMs()),
             static_cast<long long>(platform::MillisecondsSinceProcessStart()));
    RouteClientLibraryLogs(true);
    platform::SetDisplayLostHandler([this](const char* how) { KeepForLostDisplay(how); });
    CDamagedFileNotices::Install();
    // What a write cut off by the program's end (a crash, a power cut) left beside the user's
    // files goes; the files themselves are whole.
    if (const int removed = platform::ClearInterruptedWrites(m_strAppDir + u"UserData/"))
        WriteLog(LOG_LEVEL_EVENT, u"start-up: %d unfinished copies of interrupted writes removed from UserData", removed);

    // 11. Service domains: the manager (and its hidden window) with the default live domain; the
    // domain cycles run every five minutes.
    CDomainUpdateMgr::GetInstance()->LoadDefaultDomain();
    CDomainUpdateMgr::GetInstance()->ArmDomainTimer();

    // 12. The debug-help library of the Windows build has no counterpart here.

    // 13. System version.
    int major = 0, minor = 0;
    platform::GetSystemVersion(&major, &minor);
    WriteLog(LOG_LEVEL_EVENT, u"os ver:%d.%d", major, minor);
    GENERAL_LOG(CString(u"[app] system: ") + platform::GetSystemVersionText());

    // 14. Crash reports.
    const CString zpsvr = m_strAppDir + u"config/zpsvr.ini";
    CString version;
    version.Format(u"version：%d.%d.%d", GetPrivateProfileIntW(u"Version", u"Major", 1, zpsvr),
                   GetPrivateProfileIntW(u"Version", u"Minor", 1, zpsvr),
                   GetPrivateProfileIntW(u"Version", u"ThirdVer", 1, zpsvr));
    GENERAL_LOG(CString(u"[app] ") + version);
    InstallCrashHandler(version);

    // 15. Shared resources, language, text tables, market-data gate, skin colours.
    GetGridPublic()->LoadResources();
    CLangPublic::GetInstance()->LoadLang();
    CConfig::GetInstance()->ApplyLanguageToDisplayMode(CLangPublic::GetInstance()->GetLang());
    CStockPublic::GetInstance()->LoadAll();
    CData::GetInstance()->Init();
    CState::GetInstance()->m_bRunning = 1;
    WriteLog(LOG_LEVEL_EVENT, u"6...");
    CColorManager::GetInstance();
    WriteLog(LOG_LEVEL_EVENT, u"7...");

    // 16. Default indicator lists.
    static const char16_t* const kIndicators[] = {u"VOL", u"MACD", u"KD",  u"KDJ",   u"OBV",  u"RSI", u"W&R",
                                                   u"LW&R", u"PSY", u"ASI", u"ROC", u"B3612", u"BIAS"};
    for (int i = 0; i < 2; ++i) IndicatorLists()[i].assign(std::begin(kIndicators), std::end(kIndicators));

    // 17-18. OLE has no counterpart; the document template belongs to the main frame, whose
    // document is made here.
    m_pDocument = std::make_unique<CStockDoc>();
    WriteLog(LOG_LEVEL_EVENT, u"7.5...");

    // 19. Command line: a registration link from the web page, otherwise the framework's plain
    // parse ("/restart" after a crash is ignored by both).
    m_nCmdShow = SW_HIDE;
    CWebProtocolCommandLineInfo rgsInfo;
    ParseCommandLine(rgsInfo);
    WriteLog(LOG_LEVEL_EVENT, u"7.7...");
    if (rgsInfo.m_bRgsLogin) {
        GENERAL_LOG("[app] command line rgs-login");
        WriteLog(LOG_LEVEL_EVENT, u"7.8...");
    } else {
        GENERAL_LOG("[app] command line normal");
        WriteLog(LOG_LEVEL_EVENT, u"7.9...");
        CCommandLineInfo cmdInfo;
        ParseCommandLine(cmdInfo);
        WriteLog(LOG_LEVEL_EVENT, u"7.91...");
    }
    // The shell command makes the main frame and its view, hidden.
    m_pFrame = std::make_unique<CMainFrame>();
    if (!m_pFrame->LoadFrame()) {
        GENERAL_LOG("[app] main frame could not be created");
        MessageBoxW(nullptr, u"Failed to create the main window.", u"KVZ3", MB_OK);
        m_pFrame.reset();
        return FALSE;
    }
    m_pMainWnd = m_pFrame.get();

    // 20. The main frame stays hidden until the login has finished.
    GENERAL_LOG("[app] ProcessShellCommand finish");
    if (m_pMainWnd) m_pMainWnd->ShowWindow(SW_HIDE);
    WriteLog(LOG_LEVEL_EVENT, u"8...");
    GENERAL_LOG("[app] m_pMainWnd sw_hide");

    // 21-23. Warm-up, then the login window, then the warm-up windows go.
    auto warmEdit = std::make_unique<CEdit>();
    auto warmMessage = std::make_unique<CDlgMessage>(nullptr);
    auto warmAbout = std::make_unique<CAboutDlg>();
    WarmUp(warmEdit.get(), warmMessage.get(), warmAbout.get());
    GENERAL_LOG("[app] delay load library finished");
    WriteLog(LOG_LEVEL_EVENT, u"after delay load library...");
    ShowLoginWindow(rgsInfo);
    for (CWnd* w : {static_cast<CWnd*>(warmEdit.get()), static_cast<CWnd*>(warmMessage.get()),
                    static_cast<CWnd*>(warmAbout.get())})
        if (w->GetSafeHwnd()) w->DestroyWindow();
    warmEdit.reset();
    warmMessage.reset();
    warmAbout.reset();

    // 24. The registration login goes to the login window (language, account type, login name,
    // password); without one it is dropped here, so the password is held no longer.
    rgsInfo.m_strPwd.Empty();

    // 25. Started.
    WriteLog(LOG_LEVEL_EVENT, u"initinstance 16...");
    m_bInitDone = 1;
    CBehaviorStats::GetInstance()->SendEvent("Main", "Start", "1", "");
    WriteLog(LOG_LEVEL_EVENT, u"initinstance 16.1..");
    return TRUE;
}

bool CVelmoraApp::CheckSingleInstance() {
    m_pSingleInstance = std::make_unique<platform::SingleInstance>(m_strExeName);
    if (m_pSingleInstance->HandOver(WM_ACTIVE_SHOW, ACTIVE_SHOW_REQUEST, 0)) {
        GENERAL_LOG("[app] Find Process count=2, post active-show cmd");
        m_pSingleInstance.reset();
        return false;
    }
    StartSingleInstanceServer();
    return true;
}

void CVelmoraApp::StartSingleInstanceServer() {
    const bool ok = m_pSingleInstance->Listen([this](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_ACTIVE_SHOW && wParam == ACTIVE_SHOW_REQUEST) OnActiveShowRequest();
    });
    if (!ok) {
        // Without the socket a second start cannot find this one; the program still runs.
        GENERAL_LOG(CString(u"[app] single-instance socket failed: ") + m_pSingleInstance->SocketPath());
        m_pSingleInstance.reset();
    }
}

void CVelmoraApp::OnActiveShowRequest() {
    // The main frame decides whether to come to the front (only once its user has logged in).
    GENERAL_LOG("[app] active-show request from a second start");
    HWND main = FindWindowW(GetMainWndClassName(), nullptr);
    if (main) ::PostMessage(main, WM_ACTIVE_SHOW, ACTIVE_SHOW_REQUEST, 0);
}

void CVelmoraApp::InstallCrashHandler(const CString& version) {
    // Reports stay on this computer, in log/crash/ of the program folder; nothing is uploaded, and
    // no screenshot or registry content is taken.
    const TraceLogTime day = CurrentLogTime();
    CString marketLog;
    marketLog.Format(u"%d%02d%02d_market.log", day.year, day.month, day.day);
    platform::CrashHandlerConfig config;
    // Read before the saved language is applied (the title of language 0).
    config.appName = CClientConfig::GetText(TEXT_MAIN_TITLE);
    if (config.appName.IsEmpty()) config.appName = m_strExeName;
    config.appVersion = version;
    config.reportFolder = m_strAppDir + u"log/crash/";
    config.attachments.push_back({GetLogFilePath(), CString(u"日志文件1")});
    config.attachments.push_back({m_strAppDir + u"datadown_log/" + marketLog, CString(u"日志文件2")});
    config.restartProgram = platform::ProgramPath();
    config.restartArgs = {CString(u"/restart")};
    config.restartTimeoutSeconds = 1;
    CString error, noReports;
    m_bCrashHandlerInstalled = platform::CrashHandler::Install(config, &error, &noReports);
    // A user who cannot write the program folder can do nothing about it: logged, never asked at
    // every start.
    if (!noReports.IsEmpty()) GENERAL_LOG(CString(u"[app] crash reports are not kept: ") + noReports);
    if (!m_bCrashHandlerInstalled) {
        // The start goes on without crash reports.
        GENERAL_LOG(CString(u"[app] crInstall error: ") + error);
        MessageBoxW(nullptr, error.Left(256), u"crInstall error", MB_OK);
        return;
    }
    WriteLog(LOG_LEVEL_EVENT, u"use dump out");
}

void CVelmoraApp::WarmUp(CEdit* edit, CDlgMessage* message, CAboutDlg* about) {
    // The first use of these windows (and what they load) happens before the login window shows.
    if (edit && message && about) {
        if (message->Create(700, nullptr)) {
            const RECT r{0, 0, 10, 10};
            edit->Create(0x50B01004, r, message, 1000);
        }
        about->Create(100, nullptr);
    }
    // Bounded: at most 500 ms or five dispatched messages, and over once the queue stays empty
    // through one short pump (the windows' first messages are handled): the login window does
    // not wait out the bound on an idle queue.
    const DWORD start = GetTickCount();
    if (start + kWarmUpMs < start) return;  // the tick count would wrap around
    int dispatched = 0;
    while (GetTickCount() - start <= kWarmUpMs) {
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            platform::PumpUntil([] { return false; }, 10);
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        WriteLog(LOG_LEVEL_EVENT, u"dealy dll:msg=0x%x...", msg.message);
        if (PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (++dispatched == kWarmUpMessages) {
            WriteLog(LOG_LEVEL_EVENT, u"initinstance 9 i=%d...", dispatched);
            break;
        }
    }
}

void CVelmoraApp::OnAppAbout() { ShowAboutDialog(); }

void CVelmoraApp::OnFilePrintSetup() {
    // The main view's logo window joins in once the main view exists.
    ::OnFilePrintSetup(nullptr, nullptr);
}

void CVelmoraApp::OnTerminateRequest() {
    // As the Exit command: no question, no tray; the page, the stores and the settings are kept.
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd); frame && frame->GetSafeHwnd()) {
        WriteLog(LOG_LEVEL_EVENT, u"A termination request closes the main window.");
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        return;
    }
    CWinApp::OnTerminateRequest();
}

BOOL CVelmoraApp::PreTranslateMessage(MSG* pMsg) {
    // The hot keys act once the main frame has registered itself as their host.
    if (IHotKeyHost* host = GetHotKeyHost(); host && TranslateHotKey(pMsg, *host)) return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

void CVelmoraApp::KeepPageOfLeavingAccount() {
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame || !frame->m_wndView.GetSafeHwnd() || !m_bPageOpened) return;
    frame->m_wndView.SaveLatestPage();
    frame->m_wndView.SavePageList();
    frame->m_wndView.LeavePageList();
    // Until the new account's page opens, the charts show no line of the account left.
    frame->m_wndView.ForgetDrawnLines();
    m_bPageOpened = false;
    m_bPageLeft = true;
}

void CVelmoraApp::OpenPageOfNewAccount() {
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame || !frame->m_wndView.GetSafeHwnd()) return;
    CMainView& view = frame->m_wndView;
    // The charts of the account left go with its page: none of their products or periods starts a
    // chart of the new account.
    CKLineView::ForgetLastClosed(true);
    view.LoadPageList();
    view.ReloadLangMainMenu();
    view.OpenStartPage();
    CKLineView::ForgetLastClosed(false);
    m_bPageOpened = true;
    m_bPageLeft = false;
    m_strPageAccount = CConfig::GetInstance()->GetAccount();
    GENERAL_LOG("[app] the new account's start page is open");
}

int CVelmoraApp::InitOtherInformation() {
    GENERAL_LOG("[app] InitOtherInformation");
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame || !frame->GetSafeHwnd()) return 0;
    // Without a market-data connection (connected 1 or logged in 3) the user logs in again. A feed
    // session that closes and connects again is never reported as anything else.
    const int market = CState::GetInstance()->m_nMarketState.load();
    if (!CState::IsUp(market)) {
        frame->ShowReLoginDlg(CString());
        return 0;
    }
    m_bMainWndShown = 1;
    CConfig::GetInstance()->SetMainWndShown(true);
    if (CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance(); trader && trader->GetSafeHwnd())
        trader->SendMessage(WM_TRADE_PANE_SHOW, 0, 0);
    // In mini mode (a reconnect, a new login or a switch of account there) the mini window comes
    // back and the main window stays hidden behind it.
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    const bool miniMode = trader && trader->IsMiniMode() && mini && mini->GetSafeHwnd();
    frame->ShowAfterLogin(!miniMode);
    if (miniMode) mini->ShowWindow(SW_SHOW);
    // The user's start page; a board that is the active pane shows its block. A login again of
    // the same account (after a break) keeps the page the user left, its charts' periods and its
    // boards' tabs included, and has its data read again.
    const CString account = CConfig::GetInstance()->GetAccount();
    if (m_bPageOpened && account == m_strPageAccount && frame->m_wndView.GetRoot()) {
        GENERAL_LOG("[app] the same account logged in again: the page is kept");
        frame->m_wndView.ReloadPageData();
    } else {
        frame->m_wndView.OpenStartPage();
    }
    m_bPageOpened = true;
    m_bPageLeft = false;
    m_strPageAccount = account;
    int kind = 0;
    // An active board shows its block: the tab it shows, not the first tab, which would undo
    // the tab a restored or kept page has (the message may also come after its tabs were rebuilt).
    if (CWnd* active = frame->GetActiveBusinessWnd(&kind); active && kind == BUSINESS_QUOTE_BOARD)
        active->PostMessage(WM_SHOW_PAGE, kShowCurrentTab, 0);
    frame->UpdateWindow();
    frame->m_wndView.RefreshMenuBar();
    frame->CreateKeyWizard();
    if (miniMode) mini->SetForegroundWindow();
    else frame->SetForegroundWindow();
    // Everyone who shows trade or market data refreshes once the user is in.
    CData* data = CData::GetInstance();
    data->GetBuySellData().Notify(36, 0);
    data->GetMarketData().Notify(DU_BOURSE_CLEARED, 0);
    return 1;
}

void CVelmoraApp::ShowLoginWindow(const CWebProtocolCommandLineInfo& rgs) {
    m_pLoginHost = std::make_unique<CVelmoraLoginHost>();
    if (!m_pLoginHost->Install()) GENERAL_LOG("[app] login host window could not be made");
    m_pLoginWeb = std::make_unique<CVelmoraLoginWebServices>();
    m_pLoginWeb->Install();
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgLogin* login = holder ? holder->GetLoginDlg() : nullptr;
    if (!login || !login->GetSafeHwnd()) {
        GENERAL_LOG("[app] login window could not be made");
        WriteLog(LOG_LEVEL_EVENT, u"initinstance 10 fail...");
        return;
    }
    // A test of the market servers the frame runs after the login (a lost data source) hands its
    // servers to this window, which starts the market-data client on them. The login's own tests
    // are the login host's, which drives the window's steps itself.
    CMainFrame::SetLoginWindow(login->GetSafeHwnd(), nullptr);
    login->ResetShowState();
    login->ShowWindow(SW_SHOW);
    if (rgs.m_bRgsLogin) {
        login->SetRegisterLoginInfo(rgs.m_strLang, rgs.m_strAccountType, rgs.m_strLoginName, rgs.m_strPwd);
        return;
    }
    // With the demo broker's account file (written by kvz3-sim) the window logs in by itself.
    CString name, password, reason;
    if (CDemoAutoLogin::ReadDemoAccount(CDemoAutoLogin::DemoAccountPath(), name, password, reason)) {
        GENERAL_LOG(CString(u"[app] demo login started for ") + name);
        WriteLog(LOG_LEVEL_EVENT, u"demo login started for %s", name.GetString());
        login->LoginWith(name, password, TRUE);
        for (int i = 0; i < password.GetLength(); ++i) password.SetAt(i, u'\0');
    } else {
        GENERAL_LOG(CString(u"[app] demo login skipped: ") + reason);
        WriteLog(LOG_LEVEL_EVENT, u"demo login skipped: %s", reason.GetString());
    }
}

void CVelmoraApp::KeepForLostDisplay(const char* how) {
    // Told in both logs whatever the trace level: it is why the program ended.
    const CString line = CString(u"The display went away (") + CString(platform::Utf8ToUtf16(how ? how : "").c_str()) +
                         u"): what a quit keeps is saved and the program ends without its windows.";
    WriteLogLine(LOG_LEVEL_EVENT, line);
    GENERAL_LOG(CString(u"[app] ") + line);
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd); frame && frame->GetSafeHwnd()) frame->KeepWithoutDisplay();
    // The requests under way (an upload of My Board among them) have the moment a quit gives them.
    platform::WaitForWorkerThreads(kQuitRequestGraceMs);
    // A start after this one finds no running instance to hand over to.
    m_pSingleInstance.reset();
    WriteLog(LOG_LEVEL_EVENT, u"The program ends for the lost display.");
    FlushGeneralLog();
}

int CVelmoraApp::ExitInstance() {
    GENERAL_LOG("[app] ExitInstance start.");
    // From here the exit itself keeps what is kept.
    platform::SetDisplayLostHandler(nullptr);
    if (m_bInitDone) CBehaviorStats::GetInstance()->SendEvent("Main", "Quit", "", "");
    // A quit does not wait for the web services: the requests under way (that event among them)
    // have a moment to end, then they are abandoned, and every web worker has ended before the
    // services it logs to go.
    platform::WaitForWorkerThreads(kQuitRequestGraceMs);
    SetHttpAbort(true);  // from here on a request also fails at once
    if (!platform::WaitForWorkerThreads(kWorkerEndMs))
        WriteLog(LOG_LEVEL_WARNING, u"ExitInstance: %d web workers still running", platform::RunningWorkerThreads());
    // The market-data clients stop first: after this no callback reaches the stores. The hub,
    // the state and the data interface object itself live to the end of the process.
    // The trading session goes first (it logs out), then the market-data clients stop: after
    // this no callback reaches the stores.
    CMainFrame::SetLoginWindow(nullptr, nullptr);
    CLoginWndHolder::DestroyInstance();
    CGoldTrade::GetInstance()->Release();
    // The web windows (notices, message centre, pop-ups) go before the main window.
    if (CTradeWindowHost* host = CTradeWindowHost::Current()) host->DestroyWebWindows();
    CWebNoticeMgr::Release();
    // The mini window has no owner to take it along: it goes here, while the window system's
    // state it lives in is still there (a global's destructor would run after that state is gone).
    CDlgMiniMode::Destroy();
    m_pLoginHost.reset();
    m_pLoginWeb.reset();
    if (m_pFrame) {
        if (m_pFrame->GetSafeHwnd()) m_pFrame->DestroyWindow();
        m_pFrame.reset();
    }
    m_pMainWnd = nullptr;
    CState::GetInstance()->m_bRunning = 0;
    CDataInterface::GetInstance()->Stop();
    if (m_pPingrove) {
        m_pPingrove->Finish();
        ReleasePingroveInterface(m_pPingrove);
        m_pPingrove = nullptr;
    }
    // A worker started meanwhile ends before the process does: the TLS library's state goes with
    // the process's exit handlers.
    if (!platform::WaitForWorkerThreads(kWorkerEndMs))
        WriteLog(LOG_LEVEL_WARNING, u"ExitInstance: %d web workers still running", platform::RunningWorkerThreads());
    // In the order of the release list: the configuration objects and the language switch, the
    // settings database, then the skinned dialogs' shared resources; the keyboard wizard and the
    // speed test come with their subsystems. The crash handler goes last.
    CDomainUpdateMgr::ReleaseInstance();
    ReleaseConfiguration();
    CDorvane::ReleaseInstance();
    IBaseSkinDialog::ReleaseSharedResources();
    GetGridPublic()->ReleaseResources();
    m_pDocument.reset();
    if (m_pSingleInstance) m_pSingleInstance.reset();
    if (m_bCrashHandlerInstalled) {
        platform::CrashHandler::Uninstall();
        m_bCrashHandlerInstalled = false;
    }
    CProgramFormulaHost::Uninstall();
    CDamagedFileNotices::Uninstall();
    RouteClientLibraryLogs(false);
    GENERAL_LOG("[app] ExitInstance end.");
    FlushGeneralLog();
    return CWinApp::ExitInstance();
}
