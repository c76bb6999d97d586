// The probe's "--login-window FILE" mode. See ProbeLoginWindow.h.
#include "ProbeLoginWindow.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "MainFrm.h"
#include "TitlBar.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/LoginWndHolder.h"
#include "platform/TestInput.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_loginwindow {
namespace {

using probe::LoginWindow;

std::string g_file;
std::string g_facts;
// The number of the stage is what "stuck=" reports: 2 means that the mini window never came up on
// the screen.
enum Stage { kLogin, kMain, kMini, kReLogin, kDone };
Stage g_stage = kLogin;
// Ticks spent in the present stage, set back to 0 at each step up to kReLogin. Besides the time
// limit it also measures the pause in kMain.
int g_waited = 0;
constexpr int kTimerMs = 100;
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;

void Note(const std::string& text) {
    g_facts += text;
    if (FILE* f = std::fopen((g_file + ".progress").c_str(), "w")) {
        std::fputs(g_facts.c_str(), f);
        std::fclose(f);
    }
}

// The window's facts once the X server shows it; false while it does not yet.
bool NoteOnScreen(const std::string& prefix, HWND h) {
    const platform::testinput::XWindowFacts x = platform::testinput::XWindowFactsOf(h);
    // Leaves before anything is noted, so the caller can try again on the next tick without
    // writing the same facts twice.
    if (!x.read || !x.viewable) return false;
    // The prefix is 20 characters long: "_NET_WM_WINDOW_TYPE_DIALOG" becomes "DIALOG" and, after
    // the next step, "dialog". A window without a type gives "none", and a type without the prefix
    // is kept whole in lower case.
    std::string kind = x.type.rfind("_NET_WM_WINDOW_TYPE_", 0) == 0 ? x.type.substr(20) : x.type.empty() ? "NONE" : x.type;
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CWnd* main = AfxGetMainWnd();
    // "other" also covers a transient window at a time when there is no main window to compare
    // with.
    const std::string above = !x.transient ? "none" : main && x.transientFor == main->GetSafeHwnd() ? "main" : "other";
    // The state says that the taskbar leaves the window out, so the fact is turned round:
    // taskbar=1 when the state is absent.
    const bool skip = std::find(x.states.begin(), x.states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != x.states.end();
    Note(prefix + ".kind=" + kind + "\n" + prefix + ".above=" + above + "\n" + prefix + ".taskbar=" + (skip ? "0" : "1") + "\n" + prefix +
         ".icon=" + std::to_string(x.iconWidth) + "x" + std::to_string(x.iconHeight) + "\n" + prefix +
         ".iconcolours=" + std::to_string(x.iconColours) + "\n");
    return true;
}

// The report is written even when there is no frame yet; in that case no exit command is posted.
void Finish(CMainFrame* frame) {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (frame) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

void LoginWindowTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (++g_waited > kGiveUp) {
        Note("stuck=" + std::to_string(static_cast<int>(g_stage)) + "\n");
        Finish(frame);
        return;
    }
    // Looked up anew on each tick, so no stage uses a pointer kept from an earlier one.
    CDlgLogin* login = LoginWindow();
    switch (g_stage) {
    case kLogin:
        // Read in one go with the login's state: the login cannot end inside this tick.
        if (!login || !login->GetSafeHwnd() || !login->IsWindowVisible() || !login->IsLoginRunning()) return;
        if (!NoteOnScreen("login", login->GetSafeHwnd())) return;
        Note(std::string("login.running=") + (login->IsLoginRunning() ? "1" : "0") + "\n");
        g_stage = kMain;
        g_waited = 0;
        return;
    // The count was set to 0 when the login's facts were noted, so the click comes at the tenth
    // tick after that at the earliest, about one second at 100 ms a tick.
    case kMain: {
        // The account's products are in and the page has settled.
        if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible() || !CTradeWindowHost::Current() || g_waited < 10) return;
        const CRect box = frame->m_wndTitleBar.BoxRect(CTitlBar::BOX_MINI);
        using namespace platform::testinput;
        SendMouse(frame->m_wndTitleBar.GetSafeHwnd(), Mouse::Move, Button::None, box.CenterPoint());
        SendClick(frame->m_wndTitleBar.GetSafeHwnd(), box.CenterPoint());
        g_stage = kMini;
        g_waited = 0;
        return;
    }
    case kMini: {
        CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
        // NoteOnScreen stands last in the chain, so it is asked only about a visible window, and
        // its false keeps the stage waiting for the X server.
        if (!mini || !mini->GetSafeHwnd() || !mini->IsWindowVisible() || !NoteOnScreen("mini", mini->GetSafeHwnd())) return;
        // As a break after the login asks it.
        frame->ShowReLoginDlg(u"");
        g_stage = kReLogin;
        g_waited = 0;
        return;
    }
    case kReLogin:
        // Unlike the first stage, this one does not ask for a running login: the window only has
        // to be on the screen.
        if (!login || !login->IsWindowVisible() || !NoteOnScreen("relogin", login->GetSafeHwnd())) return;
        Finish(frame);
        return;
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_loginwindow

// Called before the message loop delivers the first tick. The time limit of the first stage counts
// from here, so it includes the program's own start.
void StartLoginWindowProbe(const std::string& report) {
    probe_loginwindow::g_file = report;
    // The first-start settings are left as they are.
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    ::SetTimer(nullptr, 0, probe_loginwindow::kTimerMs, &probe_loginwindow::LoginWindowTick);
}
