// What the session tells the trade panel: position rows, repriced products, the per-product
// summary, the account figures, the end of a session and the day's settlement.
#include "GoldTrade.h"
#include "MainFrm.h"
#include "MainView.h"
#include "Gold/GoldTrader/DlgAccount.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/TradeData.h"
#include "TradeSessionHooks.h"
#include "TradeWindowHost.h"
#include "dlg/DlgMiniMode.h"

CTradeWindowHost* CTradeSessionHooks::WindowHost() const {
    return m_host ? m_host : &CGoldTrade::GetInstance()->GetWindowHost();
}

void CTradeSessionHooks::OnPositionRow(const KVZ3_CHICANG_INDENT& row, int action) {
    CDlgIndent* panel = WindowHost()->Panel();
    if (!panel) return;
    if (action == 1) panel->InsertChiCangList(row);
    else if (action == 0) panel->RemoveChiCangList(row.Key);
    else panel->UpdateChiCangList(row);
}

void CTradeSessionHooks::PushTradeQuote(const TradeProductEntry& entry) {
    if (CDlgIndent* panel = WindowHost()->Panel()) panel->UpdateChiCangQuote(entry);
}

void CTradeSessionHooks::UpdateProductSummary(const std::string& code) {
    if (CDlgIndent* panel = WindowHost()->Panel()) panel->UpdateProductSummary(code);
}

void CTradeSessionHooks::PositionsHandedOver() {
    if (CDlgIndent* panel = WindowHost()->Panel(); panel && panel->GetSafeHwnd()) panel->UpdateEmptyState();
}

void CTradeSessionHooks::RefreshAccountFigures() {
    if (CDlgIndent* panel = WindowHost()->Panel()) panel->RefreshAccountRow();
    if (CDlgAccount* summary = WindowHost()->AccountSummary(); summary && summary->IsWindowVisible())
        summary->UpdateAccountInfo();
    // The mini window stands in for the panel and moves with the same prices.
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance(); mini && mini->GetSafeHwnd()) mini->RefreshAccountInfo();
}

void CTradeSessionHooks::ClearTradeViews() {
    if (CDlgIndent* panel = WindowHost()->Panel()) panel->ClearPanel();
    if (CDlgAccount* summary = WindowHost()->AccountSummary(); summary && summary->GetSafeHwnd()) summary->UpdateAccountInfo();
    // The session empties the store after this call: the charts drop their lines once it has.
    RefreshChartTradeLines();
}

void CTradeSessionHooks::RefreshChartTradeLines() {
    if (g_pMainView && g_pMainView->GetSafeHwnd()) g_pMainView->PostMessage(WM_MAINVIEW_TRADELINES, 0, 0);
}

void CTradeSessionHooks::EndTradeWindows() {
    WindowHost()->EndTradeWindows();
    // The frame holds no trading login until the next login information arrives.
    if (CMainFrame* frame = GetMainFrame()) frame->m_bLoginInfo = 0;
}

void CTradeSessionHooks::CloseTradePane() { WindowHost()->CloseTradePane(); }

void CTradeSessionHooks::OnSettlement() {
    // A new trading day: yesterday's deals leave the store too, so no later rebuild of the
    // panel brings them back.
    CTradeData::GetInstance()->ClearDeals();
    if (CDlgIndent* panel = WindowHost()->Panel()) {
        panel->ClearTradeLists();
        panel->RefreshAccountRow();
    }
}
