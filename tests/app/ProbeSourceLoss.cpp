// The probe's "--source-loss FILE" mode. See ProbeSourceLoss.h.
#include "ProbeSourceLoss.h"
#include "ProbeFacts.h"
#include "ProbeReach.h"

#include <string>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "data/Data.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "dlg/DlgLogin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_sourceloss {
namespace {

using probe::Frame;

// Follows the market feed through a loss of its source and back, from a 100 ms timer.
// SourceLossTick takes the connection state afresh on each tick and moves g_stage from kUp through
// kLost to kBack; the quote time stored at the loss is what later quotes are measured against.
// Finish writes the result, sets kDone and posts the exit command, and the next tick removes the
// timer.
std::string g_file;
enum Stage { kUp, kLost, kBack, kDone };
Stage g_stage = kUp;
int g_waited = 0;
std::uint32_t g_lostAt = 0;  // gold's quote time when the loss was told

// The time of gold's latest quote (0 when none is held).
std::uint32_t GoldQuoteTime() {
    QuoteRecord gold{};
    // The key holds the text low byte first: 0x31 is '1' and 0x30 is '0'. A failed lookup gives 0,
    // which can never pass the test for newer quotes in kBack.
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(0x313031, &gold, nullptr, false)) return 0;  // "101"
    return gold.quote.time;
}
constexpr int kTimerMs = 100;
constexpr int kGiveUp = 90 * 1000 / kTimerMs;

void Finish(const std::string& facts) {
    WriteFacts(g_file, facts);
    g_stage = kDone;
    if (CMainFrame* frame = Frame()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

void SourceLossTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    CVelmoraApp* app = GetVelmoraApp();
    CMainFrame* frame = Frame();
    const CState* state = CState::GetInstance();
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    // Read once per tick, so the stage's conditions and the facts written from it speak of the
    // same state.
    const int market = state->m_nMarketState.load();
    const bool source = state->m_bDataSrcConnected.load() != 0;
    const auto facts = [&](bool back) {
        return std::string("lost=1\nback=") + (back ? "1" : "0") + "\nlamp=" +
               (frame && frame->m_wndStatusBar.IsConnected() ? "1" : "0") + "\nmarket=" + std::to_string(market) + "\n";
    };
    switch (g_stage) {
    case kUp:
        if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible() || !trader || !trader->MainWindowShown() ||
            !trader->PositionsLoaded() || market != 3 || !source)
            return;
        WriteFacts(g_file + ".up", "up=1\n");
        g_stage = kLost;
        g_waited = 0;
        return;
    case kLost:
        if (source) {
            // The loss is brought about from outside, so it gets three times the usual wait: 2700
            // ticks, or 270 seconds.
            if (++g_waited > 3 * kGiveUp) Finish("stuck=1\n");
            return;
        }
        // Taken on the first tick that sees the loss. With 1000 stored here, a quote of 1002 is
        // still too old and 1003 counts as new; with no quote held, the mark is 0.
        g_lostAt = GoldQuoteTime();
        g_stage = kBack;
        g_waited = 0;
        return;
    case kBack:
        // Quotes again, seconds newer than the last the lost source gave: a link with a source.
        if (source && market == 3 && GoldQuoteTime() > g_lostAt + 2) {
            Finish(facts(true));
            return;
        }
        // Counted only after the test for success, so a source that returns on the last tick still
        // gives "back=1".
        if (++g_waited > kGiveUp) Finish(facts(false));
        return;
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_sourceloss

void StartSourceLossProbe(const std::string& report) {
    probe_sourceloss::g_file = report;
    // Answers the first-start settings at once without opening a dialog, so the login does not
    // wait for a person.
    CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
    ::SetTimer(nullptr, 0, probe_sourceloss::kTimerMs, &probe_sourceloss::SourceLossTick);
}
