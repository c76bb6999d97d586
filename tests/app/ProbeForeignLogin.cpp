// The probe's "--foreign-login FILE" mode. See ProbeForeignLogin.h.
#include "ProbeForeignLogin.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <string>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "core/Config.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginWndHolder.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_foreignlogin {
namespace {

using probe::U8;
using probe::Frame;
using probe::LoginWindow;

std::string g_file;
std::string g_facts;
// The stages run in this order, one step at a time. Their numbers reach the report: a run that
// gives up while waiting for the session to end writes "stuck=1", so a new stage put in between
// shifts the later numbers.
enum Stage { kUp, kEnded, kTyping, kForeign, kDone };
Stage g_stage = kUp;
int g_waited = 0;
// The tip left by the ended session. The kForeign stage compares against it, so that this old text
// is not taken for the outcome of the second login.
CString g_endedTip;
constexpr int kTimerMs = 100;
// 180000 ms / 100 ms = 1800 ticks. The count restarts when a stage is reached, except at kTyping,
// which goes on with the count of kEnded.
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;
constexpr char16_t kOtherAccount[] = u"86000001";  // the broker's real account

// Rewrites the whole text so far, so a run that is cut short still leaves its facts in
// FILE.progress; FILE itself appears only in Finish.
void Note(const std::string& text) {
    g_facts += text;
    WriteFacts(g_file + ".progress", g_facts);
}

void Click(CWnd& button) {
    CRect rc;
    button.GetClientRect(&rc);
    using namespace platform::testinput;
    SendMouse(button.GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
    SendClick(button.GetSafeHwnd(), rc.CenterPoint());
}

// The stage becomes kDone before any window is closed, so a tick that comes during the closing
// does no more work. Without a usable login window the exit command goes to the main frame, if
// there is one.
void Finish(bool quitFromLogin) {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    CDlgLogin* login = LoginWindow();
    if (quitFromLogin && login && login->m_btnClose.GetSafeHwnd() && login->m_btnClose.IsWindowVisible()) {
        Click(login->m_btnClose);
        return;
    }
    if (quitFromLogin && login) {
        login->OnCancel();
        return;
    }
    if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// The other account, with a password that is not its own, at the login window the ended session
// brought back.
void LogInAsAnother() {
    CDlgLogin* login = LoginWindow();
    if (!login) {
        Finish(false);
        return;
    }
    // Read before the click, because the new login may replace the tip.
    g_endedTip = login->GetTipText();
    Note("ended.tip=" + U8(g_endedTip) + "\n");
    login->m_comboAccount.SetWindowText(kOtherAccount);
    login->m_editPassword.SetWindowText(u"not-its-password");
    Click(login->m_btnLogin);
    g_stage = kForeign;
    g_waited = 0;
}

void ForeignLoginTick(HWND, UINT, UINT_PTR timer, DWORD) {
    // Finish does not know the timer's id, so the timer is stopped here, on the first tick after
    // it.
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    if (++g_waited > kGiveUp) {
        Note("stuck=" + std::to_string(static_cast<int>(g_stage)) + "\n");
        Finish(false);
        return;
    }
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    CDlgLogin* login = LoginWindow();
    CVelmoraApp* app = GetVelmoraApp();
    CMainFrame* frame = Frame();
    switch (g_stage) {
    case kUp:
        if (!(trader && trader->GetChannelState(0) == CS_LOGGEDIN && trader->PositionsLoaded() && trader->MainWindowShown() &&
              frame && app->m_bMainWndShown && frame->IsWindowVisible()))
            return;
        WriteFacts(g_file + ".up", "account=" + U8(CConfig::GetInstance()->GetAccount()) + "\n");
        g_stage = kEnded;
        g_waited = 0;
        return;
    case kEnded:
        if (!login || !login->IsWindowVisible() || login->IsLoginRunning() || login->GetTipText().IsEmpty()) return;
        // Set before the posting, so that later ticks do not queue a second login while this one
        // waits its turn.
        g_stage = kTyping;
        platform::PostToUiThread(&LogInAsAnother);
        return;
    case kForeign: {
        // The login went to the other account's settings and has ended with its own tip.
        if (!login || login->IsLoginRunning() || login->GetTipText().IsEmpty() || login->GetTipText() == g_endedTip) return;
        Note("foreign.tip=" + U8(login->GetTipText()) + "\nforeign.db=" + U8(CDorvane::GetInstance()->TargetAccount()) +
             "\nforeign.frame=" + (frame && frame->IsWindowVisible() ? "1" : "0") + "\n");
        Finish(true);
        return;
    }
    case kTyping:
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_foreignlogin

void StartForeignLoginProbe(const std::string& report) {
    probe_foreignlogin::g_file = report;
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    ::SetTimer(nullptr, 0, probe_foreignlogin::kTimerMs, &probe_foreignlogin::ForeignLoginTick);
}
