// The probe's "--report-switch FILE" mode. See ProbeReportSwitch.h.
#include "ProbeReportSwitch.h"
#include "ProbeAccountMenu.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <chrono>
#include <string>

#include "MainFrm.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "core/Config.h"
#include "dlg/DlgLogin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"
#include "web/DlgReportHtml.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_reportswitch {
namespace {

using probe::U8;
using probe::Frame;

// Switches accounts just after asking for the report window and logs what that window shows until
// it has caught up. ReportSwitchTick polls and calls Tick, which works through two stages: on the
// first account it presses F3 and picks from the account menu, then it samples the report on each
// tick. Samples that differ from the last are noted with their time since the key press. The run
// ends once the second account is ready and the visible report names it or shows a note.
std::string g_file;
std::string g_facts;
enum Stage { kDemo, kSwitching, kDone };
Stage g_stage = kDemo;
int g_waited = 0;
bool g_inTick = false;
std::uint32_t g_demoId = 0;
std::string g_last;
int g_changes = 0;
std::chrono::steady_clock::time_point g_pressed;
constexpr int kTimerMs = 100;
// 180000 ms / 100 ms = 1800 counted ticks for each stage.
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;

// Takes whole lines, so the caller supplies both the key and the closing line break.
void Note(const std::string& text) {
    g_facts += text;
    WriteFacts(g_file + ".progress", g_facts);
}

// The page's answer; the view is looked up each time, since a script's wait pumps messages and
// the window may let its view go meanwhile.
std::string Eval(CDlgReportHtml* report, const char16_t* script) {
    CReportHtmlView* view = report ? report->GetView() : nullptr;
    CString out;
    // An empty result can mean empty text, but also a missing view, a page still loading or a
    // script that failed.
    if (!view || !view->GetSafeHwnd() || view->IsLoading() || !view->EvaluateScript(script, &out, 5000)) return "";
    return U8(out);
}

void Finish() {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// Passing 0 accepts whichever account is logged in, while passing an id demands a different one. A
// frame that is not null implies an app, which is why app is used without a test of its own.
bool Ready(std::uint32_t notAccount) {
    CVelmoraApp* app = GetVelmoraApp();
    CMainFrame* frame = Frame();
    const CGoldTraderDlg* t = CGoldTraderDlg::GetInstance();
    return frame && app->m_bMainWndShown && frame->IsWindowVisible() && t && t->GetChannelState(0) == CS_LOGGEDIN &&
           t->MainWindowShown() && t->PositionsLoaded() && t->GetAccountSwitchFlag() == 0 && t->GetAccountId() != 0 &&
           t->GetAccountId() != notAccount;
}

void Tick() {
    CMainFrame* frame = Frame();
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    CTradeWindowHost* host = CTradeWindowHost::Current();
    switch (g_stage) {
    case kDemo:
        if (!Ready(0) || !host) return;
        // Kept so that the next stage can tell the new account from this one.
        g_demoId = trader->GetAccountId();
        Note("demo.account=" + U8(CConfig::GetInstance()->GetAccount()) + "\n");
        frame->SetForegroundWindow();
        platform::testinput::TypeKey(frame->m_wndView.GetSafeHwnd(), VK_F1 + 2);  // F3
        g_pressed = std::chrono::steady_clock::now();
        // Chosen in the same tick as F3, without waiting for the report to show, so the switch
        // overlaps the report's opening.
        Note("menu=" + ChooseFromAccountMenu(*frame, 7222) + "\n");
        g_stage = kSwitching;
        g_waited = 0;
        return;
    case kSwitching: {
        CDlgReportHtml* report = host ? host->FindReportDlg(0) : nullptr;
        const std::string account = Eval(report, u"(document.getElementById('account') || {}).innerText || ''");
        const std::string note = Eval(report, u"(document.querySelector('#busy #zp_note p') || {}).innerText || ''");
        const bool visible = report && report->GetSafeHwnd() && report->IsWindowVisible();
        const std::string now = std::string("vis=") + (visible ? "1" : "0") + " pend=" + (report && report->ShowPending() ? "1" : "0") +
                                " outage=" + std::to_string(report ? static_cast<int>(report->GetOutage()) : -1) + " acct=" + account +
                                " note=" + note + " trader=" + std::to_string(trader ? trader->GetAccountId() : 0);
        // Only changes are logged, numbered from t.1, so a state that lasts fifty ticks gives one
        // line with the milliseconds at which it was first seen.
        if (now != g_last) {
            g_last = now;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_pressed).count();
            Note("t." + std::to_string(++g_changes) + "=" + std::to_string(ms) + " " + now + "\n");
        }
        if (!Ready(g_demoId)) return;
        const std::string real = U8(CConfig::GetInstance()->GetAccount());
        // The account text only has to contain the new account: with "123" as the account,
        // "Account 123" ends the run, while the old account's text does not. A note in the busy
        // panel is enough by itself.
        if (!(visible && ((!account.empty() && account.find(real) != std::string::npos) || !note.empty()))) return;
        Note("real.account=" + real + "\nreport.account=" + account + "\nreport.visible=1\nreport.note=" + note + "\n");
        Finish();
        return;
    }
    case kDone: return;
    }
}

void ReportSwitchTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    // A script's answer pumps messages: this tick must not run inside itself.
    if (g_inTick) return;
    // Ticks turned away by the guard above are not counted, so time spent waiting for scripts can
    // stretch the limit beyond three minutes.
    if (++g_waited > kGiveUp) {
        Note("stuck=" + std::to_string(static_cast<int>(g_stage)) + "\n");
        Finish();
        return;
    }
    g_inTick = true;
    Tick();
    g_inTick = false;
}

}  // namespace
}  // namespace probe_reportswitch

void StartReportSwitchProbe(const std::string& report) {
    probe_reportswitch::g_file = report;
    // Answers the first-start dialog with IDCANCEL straight away, so the login does not wait there
    // for a person.
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    ::SetTimer(nullptr, 0, probe_reportswitch::kTimerMs, &probe_reportswitch::ReportSwitchTick);
}
