// The probe's "--mini-refusals FILE" mode. See ProbeMiniRefusals.h.
#include "ProbeMiniRefusals.h"
#include "ProbeFacts.h"

#include <cstdio>
#include <string>

#include "Gold/GoldTrader/DlgOdd.h"
#include "MainFrm.h"
#include "TitlBar.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgMiniMode.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_minirefusals {
namespace {

// Drives mini mode from a polling timer and records how the order window's refusal behaves there.
// RefusalsTick moves g_stage forward as each awaited window shows: it opens mini mode, clicks a
// price, and presses OK with the deviation emptied. The refusal itself is examined by OnRefusal, a
// show hook on CDlgMessage, which hands control back to the tick through g_refused. The price and
// refusal stages run twice, with g_side choosing sell and then buy. Facts gather in g_facts until
// Finish writes them out and posts the exit command.
std::string g_file;
std::string g_facts;
std::string g_disclaimer;  // noted before the run starts
enum Stage { kWaitMini, kMiniAsked, kPrice, kRefused, kDone };
Stage g_stage = kWaitMini;
int g_side = 0;  // 0 the sell price, 1 the buy price
// Ticks spent in the present stage. Each stage change sets it back to 0, so the give-up limit
// applies per stage and not to the whole run.
int g_waited = 0;
bool g_refused = false;
constexpr int kTimerMs = 200;
// 180000 ms / 200 ms = 900 ticks.
constexpr int kGiveUp = 3 * 60 * 1000 / kTimerMs;

void Note(const std::string& key, const std::string& value) {
    g_facts += key + "=" + value + "\n";
    // The progress file is rewritten whole each time, so a run that is cut short still leaves the
    // facts noted up to then.
    if (FILE* f = std::fopen((g_file + ".progress").c_str(), "w")) {
        std::fputs(g_facts.c_str(), f);
        std::fclose(f);
    }
}

std::string Kind(HWND h) {
    switch (platform::testinput::WindowKindOf(h)) {
    case platform::testinput::WindowKind::Normal: return "normal";
    case platform::testinput::WindowKind::Dialog: return "dialog";
    case platform::testinput::WindowKind::Tool: return "tool";
    default: return "other";
    }
}

// Tells windows apart by handle: "none" is a null handle, "other" a window that is none of the
// three known ones.
std::string Name(HWND h) {
    if (!h) return "none";
    CTradeWindowHost* host = CTradeWindowHost::Current();
    if (host && host->OrderDlg() && h == host->OrderDlg()->GetSafeHwnd()) return "order";
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance(); mini && h == mini->GetSafeHwnd()) return "mini";
    if (CWnd* main = AfxGetMainWnd(); main && h == main->GetSafeHwnd()) return "main";
    return "other";
}

// The kind, the window it is kept above and its taskbar listing, under `prefix`.
std::string WindowSystemFacts(const std::string& prefix, HWND h) {
    return prefix + ".kind=" + Kind(h) + "\n" + prefix + ".above=" + Name(platform::testinput::TransientParentOf(h)) + "\n" + prefix +
           ".taskbar=" + (platform::testinput::ListedOnTaskbar(h) ? "1" : "0") + "\n";
}

void ClickCentre(CWnd& w) {
    using namespace platform::testinput;
    CRect rc;
    w.GetClientRect(&rc);
    SendMouse(w.GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
    SendUserClick(w.GetSafeHwnd(), rc.CenterPoint());
}

void Finish(CMainFrame* frame) {
    // The hook goes first, so a message box shown while the program leaves adds nothing after the
    // report is written.
    CDlgMessage::SetShowHook(nullptr);
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (frame) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

std::string Side() { return g_side == 0 ? "sell" : "buy"; }

// Looked at once it stands on the screen, inside its modal loop.
void OnRefusal(CDlgMessage& box) {
    // Posted rather than done at once, so it runs from the message loop after the hook has
    // returned. The box is captured by reference and must still exist when the task runs.
    platform::PostToUiThread([&box] {
        CTradeWindowHost* host = CTradeWindowHost::Current();
        CDlgOdd* order = host ? host->OrderDlg() : nullptr;
        CWnd* main = AfxGetMainWnd();
        const HWND self = box.GetSafeHwnd();
        const std::string p = Side() + ".";
        Note(p + "text", platform::Utf16ToUtf8(box.m_strText.view()));
        Note(p + "owner", Name(::GetWindow(self, GW_OWNER)));
        Note(p + "above", Name(platform::testinput::TransientParentOf(self)));
        Note(p + "orderheld", order && !order->IsWindowEnabled() ? "1" : "0");
        Note(p + "mainheld", main && !main->IsWindowEnabled() ? "1" : "0");
        // The click goes to the order window's Cancel while the refusal is still open. The pump
        // lets it take effect before "orderstays" is read.
        if (order) {
            ClickCentre(order->m_btnCancel);
            platform::PumpPending();
        }
        Note(p + "orderstays", order && order->IsWindowVisible() ? "1" : "0");
        // Return typed next goes where the keyboard is: the refusal still has it and answers.
        platform::PumpPending();
        Note(p + "returntyped", platform::testinput::TypeKeyIntoFocusedWindow(VK_RETURN) ? "1" : "0");
        platform::PumpPending();
        // A modal loop that no longer continues means that Return closed the refusal.
        const bool answered = !box.ContinueModal();
        Note(p + "returnanswers", answered ? "1" : "0");
        CString deviation;
        if (order) order->m_editPrice.GetWindowText(deviation);
        // With no order window the deviation string stays empty as well, so the window is tested
        // first and the fact becomes 0.
        Note(p + "orderkept", order && order->IsWindowVisible() && deviation.IsEmpty() ? "1" : "0");
        // A refusal left open would keep its modal loop running and the next price could not be
        // tried.
        if (!answered) ClickCentre(box.m_btnFirst);
        // Set last, because kRefused cancels the order window as soon as it sees this, which would
        // spoil facts still being taken.
        g_refused = true;
    });
}

void RefusalsTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    // Tested before the frame, so the timer is ended even when the main window has already gone.
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    // Ticks before the main window has shown are not counted, so a slow login uses up none of the
    // limit.
    if (!frame || !app->m_bMainWndShown) return;
    if (++g_waited > kGiveUp) {
        // The value is the stage number followed by the side: "3buy" is kRefused during the buy
        // round.
        Note("stuck", std::to_string(static_cast<int>(g_stage)) + Side());
        Finish(frame);
        return;
    }
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    const bool miniShown = mini && mini->GetSafeHwnd() && mini->IsWindowVisible();
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgOdd* order = host ? host->OrderDlg() : nullptr;
    switch (g_stage) {
    case kWaitMini: {
        // The account's products are in and the page has settled.
        if (!frame->IsWindowVisible() || !host || g_waited < 10) return;
        const CRect box = frame->m_wndTitleBar.BoxRect(CTitlBar::BOX_MINI);
        using namespace platform::testinput;
        SendMouse(frame->m_wndTitleBar.GetSafeHwnd(), Mouse::Move, Button::None, box.CenterPoint());
        SendClick(frame->m_wndTitleBar.GetSafeHwnd(), box.CenterPoint());
        g_stage = kMiniAsked;
        g_waited = 0;
        return;
    }
    case kMiniAsked: {
        // Row 1 is read below and clicked later, so the grid must hold at least two rows.
        if (!miniShown || frame->IsWindowVisible() || mini->Grid().GetRowCount() < 2) return;
        // Added without Note, so the disclaimer's facts reach the progress file with the next Note
        // call.
        g_facts += g_disclaimer;
        g_facts += WindowSystemFacts("mini", mini->GetSafeHwnd());
        Note("mini.product", platform::Utf16ToUtf8(mini->Grid().GetItemText(1, 0).view()));
        g_stage = kPrice;
        g_waited = 0;
        return;
    }
    case kPrice: {
        // A click on the first product's sell (or buy) price opens the order window.
        if (order && order->IsWindowVisible()) {
            Note(Side() + ".orderopened", "1");
            order->m_editPrice.SetWindowText(u"");
            // Cleared before OK is clicked, so that the sell round's flag cannot pass for the buy
            // round's refusal.
            g_refused = false;
            ClickCentre(order->m_btnOk);
            g_stage = kRefused;
            g_waited = 0;
            return;
        }
        // The count is already 1 on the stage's first tick, so the click comes at once and again
        // at ticks 26, 51 and so on, about every five seconds.
        if (g_waited % 25 != 1) return;  // asked again now and then: the quote may come late
        CRect cell;
        if (!mini->Grid().GetCellRect(1, g_side == 0 ? 1 : 2, &cell)) return;
        using namespace platform::testinput;
        SendMouse(mini->Grid().GetSafeHwnd(), Mouse::Move, Button::None, cell.CenterPoint());
        SendClick(mini->Grid().GetSafeHwnd(), cell.CenterPoint());
        return;
    }
    case kRefused: {
        if (!g_refused) return;
        Note(Side() + ".orderlive", order && order->IsWindowEnabled() ? "1" : "0");
        // The order window has to be closed before the buy round, since kPrice takes a visible one
        // as opened by its own click.
        if (order && order->IsWindowVisible()) ClickCentre(order->m_btnCancel);
        if (g_side == 0) {
            g_side = 1;
            g_stage = kPrice;
            g_waited = 0;
            return;
        }
        // Back to the main window before leaving.
        mini->SendMessage(WM_MINI_BACK, 0, 0);
        Finish(frame);
        return;
    }
    case kDone: return;
    }
}

}  // namespace
}  // namespace probe_minirefusals

void StartMiniRefusalsProbe(const std::string& report) {
    namespace p = probe_minirefusals;
    p::g_file = report;
    CDlgMessage::SetShowHook(&p::OnRefusal);
    ::SetTimer(nullptr, 0, p::kTimerMs, &p::RefusalsTick);
}

void NoteDisclaimerShown(CDlgLoginSM& disclaimer) {
    namespace p = probe_minirefusals;
    // Does nothing unless this mode was started, and keeps only the first disclaimer's facts.
    if (p::g_file.empty() || !p::g_disclaimer.empty()) return;
    p::g_disclaimer = p::WindowSystemFacts("disclaimer", disclaimer.GetSafeHwnd());
}
