/*
 * Gathers, as key=value text, the lots shown in the trade strip and the order window beside those
 * held in the trade data store. The strip and store are read first, before the menu command runs,
 * so they show the state before the order window opens. That window is then reached through its
 * host, read and hidden.
 */
#include "LotsOfferedProbe.h"

#include <cstdio>

#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "MainFrm.h"
#include "TradeWindowHost.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "views/FenbiView.h"
#include "views/TreeNode.h"

namespace {

constexpr UINT kOrderWindowCommand = 50900;

std::string Text(CWnd& box) {
    // A box without a window reads "none", as does a missing order window below.
    if (!box.GetSafeHwnd()) return "none";
    CString text;
    box.GetWindowText(text);
    return platform::Utf16ToUtf8(text.view());
}

std::string Lots(double lots) {
    char buffer[32];
    // Two fixed decimals keep the text comparable: 0.1 gives 0.10.
    std::snprintf(buffer, sizeof buffer, "%.2f", lots);
    return buffer;
}

}  // namespace

std::string NoteLotsOffered(CMainFrame& frame, const std::string& prefix) {
    auto* tick = dynamic_cast<CFenbiView*>(frame.m_wndView.FindFirstPane(BUSINESS_TICK_VIEW));
    // Returning here, also for a hidden lots box, leaves the order window unopened.
    if (!tick || tick->GetTradeStrip().GetProduct() == 0 || !tick->GetTradeStrip().LotsEdit().IsWindowVisible()) return {};
    CTradeWndEx& strip = tick->GetTradeStrip();
    std::string facts = prefix + "strip=" + Text(strip.LotsEdit()) + "\n";
    facts += prefix + "stripproduct=" + std::to_string(strip.GetProduct()) + "\n";
    CTradeData* store = CTradeData::GetInstance();
    const TradeProductEntry* entry = store->FindProductById(strip.GetProduct());
    facts += prefix + "oneclick=" + (entry ? Lots(entry->defaultLots) : std::string("none")) + "\n";
    facts += prefix + "fixed=" + std::to_string(store->m_TradeSetting.IsConstVol ? 1 : 0) + "/" + Lots(store->m_TradeSetting.ConstVol) + "\n";
    frame.SendMessage(WM_COMMAND, kOrderWindowCommand, 0);
    platform::PumpPending();
    // Looked up after the command and the pump, as handling them may create the host or dialog.
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgOdd* order = host ? host->OrderDlg() : nullptr;
    facts += prefix + "order=" + (order ? Text(order->m_editVolume) : std::string("none")) + "\n";
    facts += prefix + "orderproduct=" + (order ? std::to_string(order->SubscribedProduct()) : std::string("none")) + "\n";
    if (order) order->HideWindow();
    return facts;
}
