// The probe's "--session-end FILE" mode. See ProbeSessionEnd.h.
#include "ProbeSessionEnd.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <string>

#include "GoldTrade.h"
#include "MainFrm.h"
#include "VelmoraApp.h"
#include "ZPStatusBar.h"
#include "core/Config.h"
#include "dlg/DlgDefaultSettingFirst.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/LoginWndHolder.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_sessionend {
namespace {

using probe::U8;
using probe::Frame;
using probe::LoginWindow;

// Walks one run of the program through its stages from a 100 ms timer: SessionEndTick looks at the
// windows and the trade session, and moves g_stage on when what the stage waits for has come.
// Results gather in g_facts; Note adds to them and rewrites the progress file, while Finish writes
// the final file, sets kDone and posts the exit command, so that the next tick removes the timer.
// The mode flags have to be set while kUp still waits, since that stage picks its condition by
// them.
std::string g_file;
std::string g_facts;
bool g_holdDisclaimer = false;
bool g_holdFirstStart = false;
bool g_firstStartOpen = false;
bool g_tradeFirst = false;
bool g_bought = false;
// Passed through in this order, but kAgain and kAgreed only when the disclaimer is held without
// the first-start settings. A stuck run reports the number, so one that hangs in kAgain gives
// "stuck=3".
enum Stage { kUp, kEnded, kReading, kAgain, kAgreed, kDone };
Stage g_stage = kUp;
// Ticks since the last reset, not since the start. The step into kReading does not reset it, so
// kEnded and kReading share one allowance of 3 * 60 * 1000 / 100 = 1800 ticks.
int g_waited = 0;
constexpr int kTimerMs = 100;
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;

void Note(const std::string& text) {
    g_facts += text;
    WriteFacts(g_file + ".progress", g_facts);
}

CDlgLoginSM* Disclaimer() {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    return holder && holder->HasLoginSMDlg() ? holder->GetLoginSMDlg() : nullptr;
}

bool DisclaimerShown() {
    CDlgLoginSM* sm = Disclaimer();
    return sm && sm->GetSafeHwnd() && sm->IsWindowVisible();
}

bool FrameShown() {
    CVelmoraApp* app = GetVelmoraApp();
    CMainFrame* frame = Frame();
    return frame && app->m_bMainWndShown && frame->IsWindowVisible();
}

// The pointer is moved onto the button before the click, both at the centre of its client area, so
// the button gets its input as from a mouse rather than as a ready-made command.
void Click(CWnd& button) {
    CRect rc;
    button.GetClientRect(&rc);
    using namespace platform::testinput;
    SendMouse(button.GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
    SendClick(button.GetSafeHwnd(), rc.CenterPoint());
}

// A missing bar reads "(no bar)", which keeps it apart in the facts from a bar whose notice is
// empty.
std::string StatusNotice() { return g_pZPStatusBar ? U8(g_pZPStatusBar->GetNoticeText()) : std::string("(no bar)"); }

// With "--trade-first": gold's 0.1 lot bought at once, until the status bar tells of it.
bool TradeNoticeShown() {
    if (!g_tradeFirst) return true;
    // Runs again on later ticks: while AddTrade returns false the order is tried anew, and once it
    // returns true g_bought prevents a second purchase. The notice is first looked at on the tick
    // after that.
    if (!g_bought) {
        // Spot gold: its key "101" packed low byte first.
        g_bought = CGoldTrade::GetInstance()->AddTrade(0x313031, 0, 10, 0.1);
        return false;
    }
    return !StatusNotice().empty();
}

void Finish() {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// The login window as the ended session left it, once what it was told before has been handled.
void ReadEnded() {
    CDlgLogin* login = LoginWindow();
    CMainFrame* frame = Frame();
    Note("lang=" + std::to_string(CTextRes::GetInstance()->GetLangType()) + "\nnotice=" + StatusNotice() +
         "\ntip=" + (login ? U8(login->GetTipText()) : "") +
         "\nframe=" + (frame && frame->IsWindowVisible() ? "1" : "0") + "\ndisclaimer=" + (DisclaimerShown() ? "1" : "0") + "\n");
    // The first-start mode sets g_holdDisclaimer too, so it is ruled out by its own flag here;
    // only the plain disclaimer mode goes on to a second login.
    if (!g_holdDisclaimer || g_holdFirstStart || !login) {
        Finish();
        return;
    }
    // The same account logs in again at the window.
    Click(login->m_btnLogin);
    g_stage = kAgain;
    g_waited = 0;
}

void SessionEndTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    if (++g_waited > kGiveUp) {
        Note("stuck=" + std::to_string(static_cast<int>(g_stage)) + "\n");
        Finish();
        return;
    }
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    CDlgLogin* login = LoginWindow();
    // False without a trader, so the conditions below can use the pointer once this holds.
    const bool lists = trader && trader->GetChannelState(0) == CS_LOGGEDIN && trader->PositionsLoaded();
    switch (g_stage) {
    case kUp:
        // The first-start flag is asked first because g_holdDisclaimer is also set in that mode.
        // The disclaimer mode insists that the main window is still hidden, the plain mode that it
        // shows.
        if (g_holdFirstStart ? !(lists && g_firstStartOpen)
            : g_holdDisclaimer ? !(lists && DisclaimerShown() && !FrameShown())
                               : !(lists && FrameShown() && trader->MainWindowShown()))
            return;
        if (!TradeNoticeShown()) return;
        WriteFacts(g_file + ".up", "account=" + U8(CConfig::GetInstance()->GetAccount()) + "\nnotice=" + StatusNotice() + "\n");
        g_stage = kEnded;
        g_waited = 0;
        return;
    case kEnded:
        // The tip has to be there as well as the idle window, as it is one of the facts ReadEnded
        // takes.
        if (!login || !login->IsWindowVisible() || login->IsLoginRunning() || login->GetTipText().IsEmpty()) return;
        // Set before posting: ticks that come before ReadEnded runs find nothing to do in
        // kReading, so it is posted once.
        g_stage = kReading;
        platform::PostToUiThread(&ReadEnded);
        return;
    case kAgain: {
        if (login && login->IsWindowVisible()) return;
        const bool disclaimer = DisclaimerShown();
        // The login window may be gone before its successor shows; wait for either one, so that
        // the two facts are not both 0.
        if (!disclaimer && !FrameShown()) return;
        Note(std::string("again.disclaimer=") + (disclaimer ? "1" : "0") + "\nagain.frame=" + (FrameShown() ? "1" : "0") + "\n");
        // Without a disclaimer there is nothing to click, and kAgreed passes as soon as the main
        // window shows.
        if (disclaimer) Click(Disclaimer()->m_btnAgree);
        g_stage = kAgreed;
        g_waited = 0;
        return;
    }
    case kAgreed:
        if (!FrameShown() || DisclaimerShown()) return;
        Note("agreed.frame=1\n");
        Finish();
        return;
    case kReading:
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_sessionend

void StartSessionEndProbe(const std::string& report, bool holdDisclaimer, bool holdFirstStart) {
    probe_sessionend::g_file = report;
    probe_sessionend::g_holdDisclaimer = holdDisclaimer || holdFirstStart;
    probe_sessionend::g_holdFirstStart = holdFirstStart;
    if (holdFirstStart) {
        // The first-start settings stay open, unanswered, until something ends them.
        CDlgLogin::s_firstStartDialog = [] {
            probe_sessionend::g_firstStartOpen = true;
            // Shown as on a screen (the dialog passes itself by where there is none).
            CDlgDefaultSettingFirst dlg;
            // Naming the base class in the call skips the dialog's own DoModal. The call returns
            // only when the dialog ends, so g_firstStartOpen is true for as long as it is up.
            const int result = static_cast<int>(dlg.CDlgDefaultSetting::DoModal());
            probe_sessionend::g_firstStartOpen = false;
            probe_sessionend::Note("firststart.result=" + std::to_string(result) + "\n");
            return result;
        };
    } else {
        // The first-start settings are left as they are.
        CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    }
    ::SetTimer(nullptr, 0, probe_sessionend::kTimerMs, &probe_sessionend::SessionEndTick);
}

// Can be called before or after StartSessionEndProbe, which leaves this flag alone, but has to
// come before kUp is passed.
void SessionEndProbeTradesFirst() { probe_sessionend::g_tradeFirst = true; }

// Stays true through the second login, where kAgain clicks the agree button itself.
bool SessionEndProbeHoldsDisclaimer() {
    return probe_sessionend::g_holdDisclaimer && probe_sessionend::g_stage != probe_sessionend::kDone;
}
