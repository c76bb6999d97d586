// The probe's "--stored-cookies FILE": once the demo account's trade lists show after the login,
// F3 is pressed on the main window as a user does; once the statement page has loaded (or the
// window says it could not), the person switches to the real account through the title bar's
// account menu. Before the report and before the switch the cookie file is given a cookie for the
// broker's web host again, named for the step ("stale=before-the-report", "stale=before-the-switch"),
// as cookies an earlier start or account left. Once the real account's lists are in, FILE gets "report" (the page's address
// without its query, or "failed"), "before" and "after" (the account logged in before and after
// the switch), and the program leaves through its Exit command.
#include "ProbeStoredCookies.h"
#include "ProbeAccountMenu.h"
#include "ProbeFacts.h"

#include <cstdio>
#include <fstream>

#include "GoldTrade.h"
#include "MainFrm.h"
#include "TopLogoWnd.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "core/HttpRequest.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/web/WebBrowser.h"
#include "web/DlgReportHtml.h"
#include "web/ReportHtmlView.h"

namespace {

std::string g_cookiesProbeFile;
std::string g_cookiesProbeFacts;

std::string CookiesProbeU8(const CString& s) { return platform::Utf16ToUtf8(s.GetString()); }

void CookiesProbePlant(const std::string& value) {
    std::ofstream out(HttpCookieFile(), std::ios::binary | std::ios::trunc);
    out << "# Netscape HTTP Cookie File\n\n";
    for (const char* host : {"127.0.0.1", "localhost"}) out << host << "\tFALSE\t/\tFALSE\t4102444800\tstale\t" << value << "\n";
}

bool CookiesProbeListsIn(std::uint32_t notAccount) {
    CGoldTraderDlg* t = CGoldTraderDlg::GetInstance();
    return t && t->GetChannelState(0) == CS_LOGGEDIN && t->MainWindowShown() && t->PositionsLoaded() && t->OrdersLoaded() &&
           t->GetAccountSwitchFlag() == 0 && t->GetAccountId() != 0 && t->GetAccountId() != notAccount;
}

void StoredCookiesTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0;
    static std::uint32_t before = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    if (!host || !trader) return;
    switch (stage) {
    case 0:
        if (!CookiesProbeListsIn(0)) return;
        before = trader->GetAccountId();
        g_cookiesProbeFacts += "before=" + CookiesProbeU8(CTradeData::GetInstance()->GetLoginAccount()) + "\n";
        CookiesProbePlant("before-the-report");
        frame->SetForegroundWindow();
        platform::testinput::TypeKey(frame->m_wndView.GetSafeHwnd(), VK_F1 + 2);
        ++stage;
        return;
    case 1: {
        CDlgReportHtml* report = host->FindReportDlg(0);
        CWebBrowser* view = report ? report->GetView() : nullptr;
        if (!view || !view->GetSafeHwnd() || view->IsLoading()) return;
        const std::string url = CookiesProbeU8(view->GetUrl());
        const bool failed = view->ShowsLoadFailure();
        if (!failed && url.find("/report/") == std::string::npos) return;
        g_cookiesProbeFacts += "report=" + (failed ? std::string("failed") : url.substr(0, url.find('?'))) + "\n";
        CookiesProbePlant("before-the-switch");
        ChooseFromAccountMenu(*frame, 7222);  // the real account
        ++stage;
        return;
    }
    case 2:
        if (!CookiesProbeListsIn(before)) return;
        g_cookiesProbeFacts += "after=" + CookiesProbeU8(CTradeData::GetInstance()->GetLoginAccount()) + "\n";
        ::KillTimer(nullptr, timer);
        WriteFacts(g_cookiesProbeFile, g_cookiesProbeFacts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        return;
    default:
        return;
    }
}

}  // namespace

void StartStoredCookies(const std::string& report) {
    g_cookiesProbeFile = report;
    ::SetTimer(nullptr, 0, 200, &StoredCookiesTick);
}
