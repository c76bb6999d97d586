// The trade panel's side of the program's trade windows: the session's list calls reach the panel,
// the trade summary log reads its cells, and the pane manager shows and closes it.
#include <vector>

#include "views/PaneManager.h"
#include "Gold/GoldTrader/DlgAccount.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgIntrest.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "TradeWindowHost.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgMiniMode.h"
#include "platform/ShownMessageBoxes.h"
#include "platform/MessageQueue.h"
#include "web/DlgLiveRoom.h"
#include "web/DlgReportHtml.h"

CDlgIndent* CTradeWindowHost::EnsurePanel(CWnd* parent) {
    // A panel whose window went with an earlier main window is made anew.
    if (m_panel && !m_panel->GetSafeHwnd()) m_panel.reset();
    if (!m_panel) m_panel = std::make_unique<CDlgIndent>();
    if (!m_panel->GetSafeHwnd() && !m_panel->Create(parent)) return nullptr;
    return m_panel.get();
}

void CTradeWindowHost::UpdateGuaDanList(const KVZ3_DATA_ORDER& order) {
    if (m_panel) m_panel->UpdateGuaDanList(order);
}

void CTradeWindowHost::UpdateGuaDanRow(const KVZ3_DATA_ORDER& order) {
    if (m_panel) m_panel->UpdateGuaDanRow(order);
}

void CTradeWindowHost::RemoveGuaDanList(const KVZ3_DATA_ORDER& order) {
    if (m_panel) m_panel->RemoveGuaDanList(order);
}

void CTradeWindowHost::UpdateDealList(const KVZ3_DATA_DEAL& deal) {
    if (m_panel) m_panel->UpdateDealList(deal);
}

void CTradeWindowHost::UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal) {
    if (m_panel) m_panel->UpdateTodayWinDeal(deal);
}

void CTradeWindowHost::AddRealInfoRow(const CTradeEventItem& item) {
    if (m_panel) m_panel->AddRealInfoRow(item);
}

CString CTradeWindowHost::GetPaneCellText(int grid, int row, int col) const {
    if (!m_panel) return CString();
    switch (grid) {
    case PANE_GRID_POSITIONS: return m_panel->GetCellText(CDlgIndent::ID_CHICANG, row, col);
    case PANE_GRID_DEALS: return m_panel->GetCellText(CDlgIndent::ID_TODAYDEAL, row, col);
    case PANE_GRID_PROFIT: return m_panel->GetCellText(CDlgIndent::ID_TODAYWIN, row, col);
    case PANE_GRID_EVENTS: return m_panel->GetCellText(CDlgIndent::ID_REALINFO, row, col);
    case PANE_GRID_ORDERS: return m_panel->GetCellText(CDlgIndent::ID_GUADAN, row, col);
    default: return CString();
    }
}

void CTradeWindowHost::ShowTradePane() {
    if (!m_panel || !m_panel->GetSafeHwnd()) return;
    m_panel->SelectChiCangTab();
    // The pane manager docks it (or brings the floating window back); without one it just shows.
    // The dock is in the main window: while that is away (mini mode, the tray) the pane floats,
    // centred and above the windows the user has, where it is seen.
    if (HWND pm = CDlgIndentTop::GetPaneManager()) {
        const CWnd* dockTop = CWnd::FromHandle(pm)->GetTopLevelParent();
        const HWND root = dockTop ? dockTop->GetSafeHwnd() : nullptr;
        const bool dockSeen = root && ::IsWindowVisible(root) && !::IsIconic(root);
        const bool floated = m_panel->GetPaneState() == PANE_FLOATING;
        ::SendMessageW(pm, WM_SHOW_TRADE_PANE, floated || !dockSeen ? 1 : 2, reinterpret_cast<LPARAM>(m_panel->GetSafeHwnd()));
        if (!dockSeen) {
            const CWnd* top = m_panel->GetTopLevelParent();
            if (const HWND shown = top ? top->GetSafeHwnd() : nullptr; shown && shown != root) {
                if (!floated) CWnd::FromHandle(shown)->CenterWindow(nullptr);
                ::SetWindowPos(shown, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
                ::BringWindowToTop(shown);
            }
        }
    } else {
        m_panel->ShowWindow(SW_SHOW);
    }
}

void CTradeWindowHost::ShowTradePanePage(int tab) {
    // In mini mode the main window is hidden, and so is a panel docked in it: the panel comes up
    // floating, in the middle of the screen.
    if (IsMiniModeShown() && m_panel && m_panel->GetSafeHwnd() && !m_panel->IsWindowVisible()) {
        m_panel->SelectTab(tab);
        m_panel->CenterWindow(nullptr);
        m_panel->ShowWindow(SW_SHOW);
        if (HWND pm = CDlgIndentTop::GetPaneManager())
            ::PostMessageW(pm, WM_SHOW_TRADE_PANE, 1, reinterpret_cast<LPARAM>(m_panel->GetSafeHwnd()));
        m_panel->BringWindowToTop();
        return;
    }
    ShowTradePane();
    if (m_panel && m_panel->GetSafeHwnd()) m_panel->SelectTab(tab);
}

void CTradeWindowHost::EndTradeWindows() {
    // Questions of the ended session go unanswered; the trade windows hold its ids and figures.
    CloseModalDialogs();
    // An order still with the broker keeps its window, which says its outcome is unknown.
    if (m_flashDlg) m_flashDlg->EndSession();
    if (m_orderDlg) m_orderDlg->EndSession();
    if (m_closeDlg) m_closeDlg->EndSession();
    if (m_stopDlg) m_stopDlg->EndSession();
    // The swap history lists the ended session's account: opened again, it would show that
    // account's rows to the next one.
    if (m_swap) m_swap->EndSession();
    // The trade settings window shows the ended session's account: its OK would write that
    // account's choices into the next account's settings.
    std::vector<CWnd*> others{m_account.get(), m_swap.get(), m_liveRoom.get(), m_settingsDlg.get()};
    // The report windows let their pages go; a statement of the ended session still on its way
    // never shows. One the user had asked for comes again once a switch has logged the next
    // account in.
    for (auto& report : m_reportDlg)
        if (report && report->EndSession() && &report == &m_reportDlg[0]) m_bStatementAtEnd = true;
    for (CWnd* w : others)
        if (w && w->GetSafeHwnd()) w->ShowWindow(SW_HIDE);
    // The panel goes back into its dock with the session; the user's choice to float it stays
    // saved for the next login, and a closed panel stays closed.
    HWND pm = CDlgIndentTop::GetPaneManager();
    if (pm && m_panel && m_panel->GetSafeHwnd() && m_panel->GetPaneState() != PANE_CLOSED) {
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        const int floating = habit->ReadInt(u"IndentInfo", u"FloatPane", 0);
        const int closed = habit->ReadInt(u"IndentInfo", u"ClosePane", 0);
        ::SendMessageW(pm, WM_SHOW_TRADE_PANE, 2, reinterpret_cast<LPARAM>(m_panel->GetSafeHwnd()));
        habit->WriteInt(u"IndentInfo", u"FloatPane", floating);
        habit->WriteInt(u"IndentInfo", u"ClosePane", closed);
    }
}

void CTradeWindowHost::EndForLogin() {
    if (m_closeDlg) m_closeDlg->EndForLogin();
}

void CTradeWindowHost::TradeListsReloaded() {
    // A login, not a switch: the statement closed with the session before stays closed.
    m_bStatementAtEnd = false;
    if (m_orderDlg) m_orderDlg->TradeListsReloaded();
    if (m_closeDlg) m_closeDlg->TradeListsReloaded();
}

void CTradeWindowHost::OnAccountSwitched() {
    ChangeSkin();
    // The statement window open when the switch began: the new account's statement, or what
    // keeps it away.
    if (m_bStatementAtEnd) {
        m_bStatementAtEnd = false;
        OpenReportPage(0);
    }
    // The order window lists the new account's products when it is next opened.
    if (m_orderDlg && m_orderDlg->GetSafeHwnd()) m_orderDlg->m_comboProduct.ResetContent();
}

void CTradeWindowHost::CloseTradePane() {
    // The session ended it (a kick-out): not the user's close, which alone is kept.
    if (HWND pm = CDlgIndentTop::GetPaneManager()) CPaneManager::CloseForSessionEnd(pm);
    else if (m_panel && m_panel->GetSafeHwnd()) m_panel->ShowWindow(SW_HIDE);
}

void CTradeWindowHost::ShowAccountSummary(CWnd* over) {
    if (!m_account) m_account = std::make_unique<CDlgAccount>();
    m_account->ShowCentred(over);
}
