#include "MiniModeHost.h"

#include "GoldTrade.h"
#include "MainFrm.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "dlg/DlgMiniMode.h"
#include "platform/WinApp.h"

void InstallMiniModeHooks() {
    CDlgMiniMode::Hooks& h = CDlgMiniMode::GetHooks();
    h.closeMain = [] {
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->PostMessage(WM_CLOSE, 0, 0);
    };
    h.showTradePane = [] {
        if (CGoldTraderDlg* t = CGoldTraderDlg::GetInstance()) t->ShowTradePane();
        // Before a session the pane is there with empty lists.
        else CGoldTrade::GetInstance()->GetWindowHost().ShowTradePane();
    };
    h.demoToReal = [] {
        if (CGoldTraderDlg* t = CGoldTraderDlg::GetInstance()) t->SwitchDemoToReal();
    };
    h.deposit = [] {
        // The deposit page of the account centre, as the frame's web menu opens it.
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->PostMessage(WM_COMMAND, 33712, 0);
    };
    h.switchMode = [](bool mini) {
        if (CGoldTraderDlg* t = CGoldTraderDlg::GetInstance()) t->SetMiniMode(mini);
        // The trade windows stay reachable above the mini window while the frame is hidden.
        if (CTradeWindowHost* host = CTradeWindowHost::Current()) host->SetTradeWindowsTopmost(mini);
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            main->PostMessage(WM_MINIMODE_SWITCH, mini ? 0 : 1, 0);
    };
    h.openOrder = [](std::int32_t id, int direction) { CGoldTrade::GetInstance()->OpenOrderWindow(id, direction, 0); };
}

void EnterMiniMode() {
    if (CGoldTraderDlg* t = CGoldTraderDlg::GetInstance(); t && t->GetSafeHwnd()) t->SwitchMiniMode(true);
    else ShowMiniMode(true);
}
