#include "dlg/LoginHost.h"

#include <algorithm>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/State.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/WinApp.h"

namespace {

ILoginHost*& LoginHostInstalled() {
    static ILoginHost* host = nullptr;
    return host;
}

void LoginHostAbsent(const char* what) {
    GENERAL_LOG(std::string("[login] not available: ") + what);
    WriteLog(LOG_LEVEL_EVENT, u"login: %S not available", what);
}

}  // namespace

ILoginHost* ILoginHost::Get() {
    static ILoginHost fallback;
    ILoginHost* h = LoginHostInstalled();
    return h ? h : &fallback;
}

void ILoginHost::Set(ILoginHost* host) { LoginHostInstalled() = host; }

// ---- Trade module: only the program's host can start it.

void ILoginHost::StartTrade(HWND, const CString&, const CString&, int) { LoginHostAbsent("trade module"); }

void ILoginHost::PrepareTradeSession(bool) {}

void ILoginHost::ResetTrade() {
    if (CGoldTraderDlg* dlg = CGoldTraderDlg::GetInstance()) dlg->Reset();
}

void ILoginHost::RestartTradeLogin() { LoginHostAbsent("trade login restart"); }

bool ILoginHost::HasTradeWindow() const { return CGoldTraderDlg::GetInstance() != nullptr; }

void ILoginHost::ChangeTradeLanguage() {}

void ILoginHost::OnTradeConnectState(int) {}

void ILoginHost::OnDictionaryComplete() {}

// ---- Main frame

CWnd* ILoginHost::GetMainFrame() const { return AfxGetMainWnd(); }

bool ILoginHost::IsMainFrameVisible() const {
    CWnd* frame = GetMainFrame();
    return frame && frame->GetSafeHwnd() && frame->IsWindowVisible();
}

void ILoginHost::TestQuoteServers(int, HWND loginWnd) {
    // Without the speed test the servers of the environment's tessfeed.ini are taken in their
    // configured order; each serves the market feed and the history.
    m_tested.clear();
    const CString ini = CConfig::GetInstance()->GetTessfeedIni();
    const int count = std::min(platform::ProfileInt(ini, u"stocksvr", u"count", 0), 32);
    for (int i = 1; i <= count; ++i) {
        CString key;
        key.Format(u"IP%d", i);
        const CString host = platform::ProfileString(ini, u"stocksvr", key);
        key.Format(u"port%d", i);
        const int port = platform::ProfileInt(ini, u"stocksvr", key, 0);
        if (host.IsEmpty() || port <= 0 || port > 65535) continue;
        m_tested.push_back({1, host, port});
        m_tested.push_back({2, host, port});
    }
    GENERAL_LOG("[login] market servers in configured order (no speed test): " + std::to_string(m_tested.size() / 2));
    if (loginWnd) ::PostMessage(loginWnd, WM_LOGIN_SERVER_REPLY, 2, 0);
}

void ILoginHost::TestTradeServersForLogin(int, HWND) { LoginHostAbsent("trade-server speed test"); }

std::vector<TestedServer> ILoginHost::GetTestedServers() const { return m_tested; }

void ILoginHost::SetBlockHost(int type, const CString& host) {
    if (type == 1 || type == 2) m_blockHosts[type - 1] = host;
}

void ILoginHost::ResetData() {
    WriteLog(LOG_LEVEL_DETAIL, u"ResetData()");
    ResetTrade();
    CState::GetInstance()->ClearData();
    CData::GetInstance()->ClearData();
    CDataInterface::GetInstance()->InformExit();
    m_tested.clear();
}

void ILoginHost::ApplySkin() {}

void ILoginHost::ApplyTheme() {}

bool ILoginHost::HasLoginInfo() const { return false; }

void ILoginHost::SetFirstStartDialogOpen(bool open) { m_bFirstStartOpen = open; }

bool ILoginHost::IsFirstStartDialogOpen() const { return m_bFirstStartOpen; }

void ILoginHost::LoadPages() {}

void ILoginHost::SyncTimeZone() {}

void ILoginHost::PostNetBreak(int textId) {
    CWnd* frame = GetMainFrame();
    if (frame && frame->GetSafeHwnd()) frame->PostMessage(WM_LOGIN_NET_BREAK, static_cast<WPARAM>(textId), 0);
    else LoginHostAbsent("main frame for a failed re-login");
}

void ILoginHost::ExitApplication() {
    CWnd* frame = GetMainFrame();
    if (frame && frame->GetSafeHwnd()) {
        frame->PostMessage(WM_CLOSE);
        return;
    }
    PostQuitMessage(0);
}

// ---- Application

int ILoginHost::InitOtherInformation() {
    LoginHostAbsent("second initialisation");
    return 0;
}

void ILoginHost::SetLoggedIn() { m_bLoggedIn = true; }

bool ILoginHost::IsLoggedIn() const { return m_bLoggedIn; }
