#include "dlg/LoginHost.h"

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/State.h"
#include "platform/MessageQueue.h"
#include "platform/WinApp.h"

namespace {

// Returns a reference to the pointer so that Set can assign through it while Get reads it. The
// host is not owned: nothing here deletes it.
ILoginHost*& LoginHostInstalled() {
    static ILoginHost* host = nullptr;
    return host;
}

void LoginHostAbsent(const char* what) {
    GENERAL_LOG(std::string("[login] not available: ") + what);
    WriteLog(LOG_LEVEL_EVENT, u"login: %S not available", what);
}

}  // namespace

// The host that answers while none is installed: the login window alone, before the program's
// start-up or after its end. It starts nothing and says so in the logs.
class AbsentLoginHost final : public ILoginHost {
public:
    void StartTrade(HWND, const CString&, const CString&, int) override { LoginHostAbsent("trade module"); }
    void PrepareTradeSession(bool) override {}
    void RestartTradeLogin() override { LoginHostAbsent("trade login restart"); }
    void ChangeTradeLanguage() override {}
    void OnTradeConnectState(int) override {}
    void OnDictionaryComplete() override {}
    // No servers: the login window reports that no market server answered.
    void TestQuoteServers(int, HWND loginWnd) override {
        LoginHostAbsent("market-server speed test");
        // The list is emptied before the reply is posted, so a window that calls GetTestedServers
        // on receiving it finds no servers from an earlier test.
        m_tested.clear();
        if (loginWnd) ::PostMessage(loginWnd, WM_LOGIN_SERVER_REPLY, 2, 0);
    }
    void TestTradeServersForLogin(int, HWND) override { LoginHostAbsent("trade-server speed test"); }
    void ApplySkin() override {}
    void ApplyTheme() override {}
    bool HasLoginInfo() const override { return false; }
    void LoadPages() override {}
    void LeaveAccountData() override { LoginHostAbsent("account data kept before another account's database"); }
    void SyncTimeZone() override {}
    int InitOtherInformation() override {
        LoginHostAbsent("second initialisation");
        // Anything but 1 tells the caller that the main window was not shown.
        return 0;
    }
};

ILoginHost* ILoginHost::Get() {
    static AbsentLoginHost fallback;
    ILoginHost* h = LoginHostInstalled();
    return h ? h : &fallback;
}

void ILoginHost::Set(ILoginHost* host) { LoginHostInstalled() = host; }

// ---- Trade module

void ILoginHost::ResetTrade() {
    if (CGoldTraderDlg* dlg = CGoldTraderDlg::GetInstance()) dlg->Reset();
}

bool ILoginHost::HasTradeWindow() const { return CGoldTraderDlg::GetInstance() != nullptr; }

// ---- Main frame

CWnd* ILoginHost::GetMainFrame() const { return AfxGetMainWnd(); }

bool ILoginHost::IsMainFrameVisible() const {
    CWnd* frame = GetMainFrame();
    return frame && frame->GetSafeHwnd() && frame->IsWindowVisible();
}

std::vector<TestedServer> ILoginHost::GetTestedServers() const { return m_tested; }

void ILoginHost::SetBlockHost(int type, const CString& host) {
    // Types 1 and 2 map to slots 0 and 1; any other type is ignored, which keeps the index inside
    // the two-element array.
    if (type == 1 || type == 2) m_blockHosts[type - 1] = host;
}

// The login flag, its account key and the block hosts survive this reset. Tested servers do not,
// so a caller that still needs them must copy them first.
void ILoginHost::ResetData() {
    WriteLog(LOG_LEVEL_DETAIL, u"ResetData()");
    ResetTrade();
    CState::GetInstance()->ClearData();
    CData::GetInstance()->ClearData();
    CDataInterface::GetInstance()->InformExit();
    m_tested.clear();
}

void ILoginHost::SetFirstStartDialogOpen(bool open) { m_bFirstStartOpen = open; }

bool ILoginHost::IsFirstStartDialogOpen() const { return m_bFirstStartOpen; }

void ILoginHost::PostNetBreak(int textId) {
    CWnd* frame = GetMainFrame();
    if (frame && frame->GetSafeHwnd()) frame->PostMessage(WM_LOGIN_NET_BREAK, static_cast<WPARAM>(textId), 0);
    else LoginHostAbsent("main frame for a failed re-login");
}

void ILoginHost::ExitApplication() {
    CWnd* frame = GetMainFrame();
    if (frame && frame->GetSafeHwnd()) {
        // The frame's Exit command: closing without the question and without going back to the
        // login window a started login would otherwise return to.
        constexpr UINT kAppExit = 57665;
        frame->PostMessage(WM_COMMAND, kAppExit, 0);
        return;
    }
    // With no frame to close, the quit message ends the calling thread's message loop directly.
    PostQuitMessage(0);
}

// ---- Application

namespace {
// The prefix keeps equal numbers apart: account 123 gives "D:123" in demo and "R:123" otherwise.
CString LoginAccountKey() {
    const CConfig* config = CConfig::GetInstance();
    return CString(config->m_bDemo ? u"D:" : u"R:") + config->GetAccount();
}
}  // namespace

// Takes the key from CConfig at this moment, so the account and environment must already be set
// there.
void ILoginHost::SetLoggedIn() {
    m_bLoggedIn = true;
    m_strLoggedInAccount = LoginAccountKey();
}

// The key is rebuilt on each call. After CConfig switches to another account this turns false,
// while IsLoggedIn stays true.
bool ILoginHost::IsLoggedInAccount() const { return m_bLoggedIn && m_strLoggedInAccount == LoginAccountKey(); }

bool ILoginHost::IsLoggedIn() const { return m_bLoggedIn; }
