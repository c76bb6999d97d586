/*
 * Fills the action tables of the trade strip and the price ladder with lambdas that forward to the
 * CGoldTrade singleton. They capture nothing and look it up at each call.
 */
#include "TradeStripHooks.h"

#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgTradeMZSM.h"
#include "chart/PriceWnd.h"
#include "chart/TradeWndEx.h"
#include "platform/WinApp.h"

void InstallTradeStripActions() {
    TradeStripActions& a = CTradeWndEx::Actions();
    a.openOrder = [](int productId, int side) { CGoldTrade::GetInstance()->OpenOrderWindow(productId, side, 0); };
    a.addTrade = [](int productId, int side, int range, double lots) {
        return CGoldTrade::GetInstance()->AddTrade(productId, side, range, lots);
    };
    // Runs modally over the main window; the strip gets DoModal's end code as its answer.
    a.disclaimer = [] {
        CDlgTradeMZSM dlg(AfxGetMainWnd());
        return static_cast<int>(dlg.DoModal());
    };
    // The K-line view's price ladder opens the same order window for the side clicked.
    CPriceWnd::Actions().openOrder = [](int productId, int side) {
        CGoldTrade::GetInstance()->OpenOrderWindow(productId, side, 0);
    };
}
