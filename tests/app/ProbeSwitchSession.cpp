// The probe's "--switch-session FILE" mode. See ProbeSwitchSession.h.
#include "ProbeSwitchSession.h"
#include "ProbeAccountMenu.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <list>
#include <string>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "core/Config.h"
#include "data/Data.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgNetTip.h"
#include "dlg/LoginWndHolder.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_switchsession {
namespace {

using probe::U8;
using probe::Frame;
using probe::LoginWindow;

// Takes the program through a demo login, a switch to the real account, a forced end and a new
// login, from a 100 ms timer. SwitchSessionTick waits in each stage for the session and windows to
// be ready, notes what they show and starts the next step; ReadEnded, posted to the UI thread,
// reads the login window and clicks its button. Note gathers the facts and rewrites the progress
// file, and Finish writes them all, sets kDone and posts the exit command.
std::string g_file;
std::string g_facts;
enum Stage { kDemo, kReal, kEnded, kReading, kAgain, kDone };
Stage g_stage = kDemo;
int g_waited = 0;
// The id held before the switch; kReal is not ready until the session has a different one.
std::uint32_t g_demoId = 0;
// Set once and never cleared, so a tip that has gone again before the facts are noted still
// counts.
bool g_tipDuringSwitch = false;
constexpr int kTimerMs = 100;
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;
// How long a board that stays empty is waited for before it is noted as it stands.
constexpr int kBoardWait = 30 * 1000 / kTimerMs;

void Note(const std::string& text) {
    g_facts += text;
    WriteFacts(g_file + ".progress", g_facts);
}

// Joins the ids in list order, so 101 and 102 would read "101,102". An empty result means no
// products yet, which the stages wait on for a while.
std::string Board() {
    std::list<std::int32_t> items;
    CData::GetInstance()->GetZiXuan().GetBlockItems(CTextRes::GetInstance()->LoadStringW(13764, 0), items);
    std::string out;
    for (std::int32_t id : items) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// The account's lists are in and the main window shows them.
bool Ready(std::uint32_t notAccount) {
    CVelmoraApp* app = GetVelmoraApp();
    CMainFrame* frame = Frame();
    const CGoldTraderDlg* t = CGoldTraderDlg::GetInstance();
    // Passing 0 accepts whichever account is logged in, as an id of 0 is refused anyway; passing
    // the demo id holds out for another account. Callers use the frame and trader unchecked once
    // this returns true.
    return frame && app->m_bMainWndShown && frame->IsWindowVisible() && t && t->GetChannelState(0) == CS_LOGGEDIN &&
           t->MainWindowShown() && t->PositionsLoaded() && t->GetAccountSwitchFlag() == 0 && t->GetAccountId() != 0 &&
           t->GetAccountId() != notAccount;
}

std::string LoginBox(CDlgLogin* login) {
    CString text;
    if (login && login->m_comboAccount.GetSafeHwnd()) login->m_comboAccount.GetWindowText(text);
    return U8(text);
}

void Finish() {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

void ReadEnded() {
    CDlgLogin* login = LoginWindow();
    Note("relogin.tip=" + (login ? U8(login->GetTipText()) : std::string()) + "\nrelogin.box=" + LoginBox(login) +
         "\nrelogin.demo=" + std::to_string(login ? login->GetDemoChoice() : -1) + "\n");
    // With no window to log in from, the run ends here with the facts so far, in which the tip and
    // box are empty and the demo choice is -1.
    if (!login) {
        Finish();
        return;
    }
    CRect rc;
    login->m_btnLogin.GetClientRect(&rc);
    using namespace platform::testinput;
    SendMouse(login->m_btnLogin.GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
    SendClick(login->m_btnLogin.GetSafeHwnd(), rc.CenterPoint());
    g_stage = kAgain;
    g_waited = 0;
}

void SwitchSessionTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    // Counted from the last reset, so a stage gets 1800 ticks of its own, except that kReading
    // goes on with the count of kEnded.
    if (++g_waited > kGiveUp) {
        Note("stuck=" + std::to_string(static_cast<int>(g_stage)) + "\n");
        Finish();
        return;
    }
    CMainFrame* frame = Frame();
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    CDlgLogin* login = LoginWindow();
    switch (g_stage) {
    case kDemo:
        // An empty board holds the stage only for its first 300 ticks, counted from the start of
        // the stage and not from when the lists came. If the lists take 40 seconds, an empty board
        // is noted at once.
        if (!Ready(0) || (Board().empty() && g_waited < kBoardWait)) return;
        g_demoId = trader->GetAccountId();
        Note("demo.account=" + U8(CConfig::GetInstance()->GetAccount()) + "\ndemo.board=" + Board() + "\n");
        // Stage and count are set before the menu is used, so a tick that comes while the choice
        // is being handled already belongs to kReal and looks for the network tip.
        g_stage = kReal;
        g_waited = 0;
        Note("demo.menu=" + ChooseFromAccountMenu(*frame, 7222) + "\n");
        return;
    case kReal:
        // The network tip, looked at all through the switch (once shown it stays a while).
        if (CLoginWndHolder* holder = CLoginWndHolder::GetInstance()) {
            CDlgNetTip* tip = holder->PeekNetTip();
            if (tip && tip->GetSafeHwnd() && tip->IsWindowVisible()) g_tipDuringSwitch = true;
        }
        // Looked at after the tip, so the tick that completes the switch still counts a tip
        // showing at that moment.
        if (!Ready(g_demoId) || (Board().empty() && g_waited < kBoardWait)) return;
        Note("real.account=" + U8(CConfig::GetInstance()->GetAccount()) + "\nreal.board=" + Board() + "\nreal.loginbox=" +
             LoginBox(login) + "\nreal.logindemo=" + std::to_string(login ? login->GetDemoChoice() : -1) +
             "\nswitch.tip=" + (g_tipDuringSwitch ? "1" : "0") + "\n");
        // Written after the real account's facts are noted, so whoever waits for this file finds
        // them in it, and ends the session only when they have been read.
        WriteFacts(g_file + ".up", g_facts);
        g_stage = kEnded;
        g_waited = 0;
        return;
    case kEnded:
        if (!login || !login->IsWindowVisible() || login->IsLoginRunning() || login->GetTipText().IsEmpty()) return;
        // Left at once, before ReadEnded has run, so later ticks cannot post it again and click
        // the login button twice.
        g_stage = kReading;
        platform::PostToUiThread(&ReadEnded);
        return;
    case kAgain:
        // The demo id is not excluded here: either account may come back, and "again.account"
        // tells which one did.
        if (!Ready(0) || (Board().empty() && g_waited < kBoardWait)) return;
        Note("again.account=" + U8(CConfig::GetInstance()->GetAccount()) + "\nagain.board=" + Board() + "\n");
        Finish();
        return;
    case kReading:
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_switchsession

void StartSwitchSessionProbe(const std::string& report) {
    probe_switchsession::g_file = report;
    // Set before the timer starts; the first-start settings are answered with a cancel and no
    // dialog, so the first login can go through unattended.
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    ::SetTimer(nullptr, 0, probe_switchsession::kTimerMs, &probe_switchsession::SwitchSessionTick);
}
