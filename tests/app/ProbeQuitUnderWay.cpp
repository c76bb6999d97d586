// The probe's "--quit-under-way FILE [--quit-by-menu]": once the trade lists show after the login,
// F3 is pressed on the main window as a user does; once the report window shows while web requests
// are still under way (the broker's replies have not come), FILE gets "report=1" and "requests=N"
// (the web workers then running). With "--quit-by-menu" the program then leaves through System >
// Quit (its Exit command); otherwise it runs on until the test ends it.
#include "ProbeQuitUnderWay.h"

#include <cstdio>

#include "GoldTrade.h"
#include "MainFrm.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "web/DlgReportHtml.h"
#include "platform/TestInput.h"
#include "platform/WorkerThread.h"
#include "platform/Wnd.h"

namespace {

std::string g_quitUnderWayFacts;
bool g_quitUnderWayByMenu = false;

void QuitUnderWayTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static bool pressed = false;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CTradeWindowHost* host = CTradeWindowHost::Current();
    if (!host || !CGoldTrade::GetInstance()->GetTraderDlg()) return;
    if (!pressed) {
        frame->SetForegroundWindow();
        platform::testinput::TypeKey(frame->m_wndView.GetSafeHwnd(), VK_F1 + 2);
        pressed = true;
        return;
    }
    CDlgReportHtml* report = host->FindReportDlg(0);
    const int requests = platform::RunningWorkerThreads();
    if (!report || !report->GetSafeHwnd() || !report->IsWindowVisible() || requests == 0) return;
    ::KillTimer(nullptr, timer);
    if (FILE* f = std::fopen((g_quitUnderWayFacts + ".part").c_str(), "w")) {
        std::fprintf(f, "report=1\nrequests=%d\n", requests);
        std::fclose(f);
        std::rename((g_quitUnderWayFacts + ".part").c_str(), g_quitUnderWayFacts.c_str());
    }
    if (g_quitUnderWayByMenu) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

}  // namespace

void StartQuitUnderWay(const std::string& report, bool byMenu) {
    g_quitUnderWayFacts = report;
    g_quitUnderWayByMenu = byMenu;
    ::SetTimer(nullptr, 0, 200, &QuitUnderWayTick);
}
