// The probe's "--switch-status FILE" mode. See ProbeSwitchStatus.h.
#include "ProbeSwitchStatus.h"
#include "ProbeAccountMenu.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <set>
#include <string>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "core/Config.h"
#include "dlg/DlgLogin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "lang/TextRes.h"
#include "platform/MessageWatch.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_switchstatus {
namespace {

using probe::U8;
using probe::Frame;

std::string g_file;
std::string g_facts;
int g_when = 0;  // 0 at once, 1 while the link is lost, 2 while it connects again
enum Stage { kReady, kWaitLost, kSwitching, kSettling, kDone };
Stage g_stage = kReady;
int g_switch = 0;  // 1, 2
int g_waited = 0;
std::uint32_t g_leftId = 0;
std::set<std::string> g_notices;
constexpr int kTimerMs = 100;
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;
constexpr int kLampWait = 5 * 1000 / kTimerMs;

// The account's lists are in and the main window shows them.
bool Ready(std::uint32_t notAccount) {
    CVelmoraApp* app = GetVelmoraApp();
    CMainFrame* frame = Frame();
    const CGoldTraderDlg* t = CGoldTraderDlg::GetInstance();
    return frame && app->m_bMainWndShown && frame->IsWindowVisible() && t && t->GetChannelState(0) == CS_LOGGEDIN &&
           t->MainWindowShown() && t->PositionsLoaded() && t->GetAccountSwitchFlag() == 0 && t->GetAccountId() != 0 &&
           t->GetAccountId() != notAccount;
}

void Note(const std::string& text) {
    g_facts += text;
    WriteFacts(g_file + ".progress", g_facts);
}

void Finish() {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

void Switch(CMainFrame& frame) {
    ++g_switch;
    g_leftId = CGoldTraderDlg::GetInstance()->GetAccountId();
    g_notices.clear();
    g_stage = kSwitching;
    g_waited = 0;
    Note("sw" + std::to_string(g_switch) + ".menu=" + ChooseFromAccountMenu(frame, g_switch == 1 ? 7222 : 7226) + "\n");
}

// After every message handled while a switch runs, from the switch itself on (the account centre
// answers the menu choice first; until then the session left is still the one shown): what the
// trade panel's title tells when it next follows the session (it does so twice a second).
void WatchTheSwitch(HWND, UINT, WPARAM, LPARAM) {
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    if (g_stage != kSwitching || !trader || trader->GetAccountSwitchFlag() == 0) return;
    const CString notice = trader->GetLinkNotice();
    if (!notice.IsEmpty()) g_notices.insert(U8(notice));
}

void SwitchStatusTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        platform::SetMessageWatch(nullptr);
        return;
    }
    if (++g_waited > kGiveUp) {
        Note("stuck=" + std::to_string(static_cast<int>(g_stage)) + "\n");
        Finish();
        return;
    }
    CMainFrame* frame = Frame();
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    const std::string notice = trader ? U8(trader->GetLinkNotice()) : std::string();
    const std::string sw = "sw" + std::to_string(g_switch + (g_stage == kReady || g_stage == kWaitLost ? 1 : 0));
    switch (g_stage) {
    case kReady:
        if (!Ready(g_leftId)) return;
        g_waited = 0;
        if (g_switch == 0) Note("lang=" + std::to_string(CTextRes::GetInstance()->GetLangType()) + "\n");
        if (g_when == 0) {
            Switch(*frame);
            return;
        }
        g_stage = kWaitLost;
        return;
    case kWaitLost:
        // The broker drops the link: the session counts down (Idle), then connects again.
        if (trader->GetReconnectFlag() == 0 || notice.empty()) return;
        if (g_when == 2 && trader->GetChannelState(0) == CS_IDLE) return;
        Note(sw + ".before=" + notice + "\n" + sw + ".state=" + std::to_string(trader->GetChannelState(0)) + "\n");
        Switch(*frame);
        return;
    case kSwitching:
        if (!Ready(g_leftId)) return;
        {
            std::string all;
            for (const std::string& n : g_notices) all += (all.empty() ? "" : "|") + n;
            Note(sw + ".notices=" + all + "\n" + sw + ".after=" + notice + "\n" + sw +
                 ".account=" + U8(CConfig::GetInstance()->GetAccount()) + "\n");
        }
        g_stage = kSettling;
        g_waited = 0;
        return;
    case kSettling: {
        const bool lamp = frame && frame->m_wndStatusBar.IsConnected();
        if (!lamp && g_waited < kLampWait) return;
        Note(sw + ".lamp=" + (lamp ? "1" : "0") + "\n");
        if (g_switch == 2) {
            Finish();
            return;
        }
        g_stage = kReady;
        g_waited = 0;
        return;
    }
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_switchstatus

void StartSwitchStatusProbe(const std::string& report, int when) {
    probe_switchstatus::g_file = report;
    probe_switchstatus::g_when = when;
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    platform::SetMessageWatch(&probe_switchstatus::WatchTheSwitch);
    ::SetTimer(nullptr, 0, probe_switchstatus::kTimerMs, &probe_switchstatus::SwitchStatusTick);
}
