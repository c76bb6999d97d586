// The probe's "--display-loss STAGE FILE" mode. See ProbeDisplayLoss.h.
#include "ProbeDisplayLoss.h"
#include "ProbeFacts.h"

#include <string>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "dlg/DlgLogin.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"
#include "views/KLineView.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_displayloss {
namespace {

std::string g_file;
int g_stage = 1;
bool g_stepped = false;
std::string g_periodBefore;
int g_waited = 0;
constexpr int kTimerMs = 200;
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;
// The next period of the chart (its menu's command).
constexpr UINT kNextPeriod = 33479;

std::string Caption(CKLineView& chart) {
    CString caption;
    chart.GetTitleWnd().m_btnPeriod.GetWindowText(caption);
    return platform::Utf16ToUtf8(caption.view());
}

void DisplayLossTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (++g_waited > kGiveUp) {
        ::KillTimer(nullptr, timer);
        WriteFacts(g_file, "stuck=1\n");
        return;
    }
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    auto* chart = dynamic_cast<CKLineView*>(frame->m_wndView.GetLayoutManager().GetPrimary());
    if (!chart || chart->GetKLineWnd().VisibleCount() <= 1) return;
    if (g_stage == 1 && !g_stepped) {
        g_periodBefore = Caption(*chart);
        chart->PostMessage(WM_COMMAND, kNextPeriod, 0);
        g_stepped = true;
        return;
    }
    if (g_stage == 1 && Caption(*chart) == g_periodBefore) return;
    ::KillTimer(nullptr, timer);
    WriteFacts(g_file, "period=" + Caption(*chart) + "\nbefore=" + g_periodBefore + "\n");
    if (g_stage != 1) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

}  // namespace
}  // namespace probe_displayloss

void StartDisplayLossProbe(int stage, const std::string& report) {
    probe_displayloss::g_stage = stage;
    probe_displayloss::g_file = report;
    // On a screen the first-start settings would wait for an answer: they are left as they are.
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    ::SetTimer(nullptr, 0, probe_displayloss::kTimerMs, &probe_displayloss::DisplayLossTick);
}
