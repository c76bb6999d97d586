// The trade windows as the program has them so far: the message dialogs are the program's own
// once the main window is up; the order dialogs, the close and stop-loss windows and the trade
// pane join in as they are built (until then their requests are logged).
#pragma once

#include <memory>

#include "Gold/GoldTrader/TradeWindows.h"

class CDlgOdd;
class CWnd;
class CDlgIndent;
class CDlgAccount;

class CTradeWindowHost : public ITradeWindows {
public:
    CTradeWindowHost();
    ~CTradeWindowHost() override;

    // ---- Order window ----
    bool IsOrderDlgVisible() const override;
    std::uint32_t OrderDlgWaitedId() const override;
    bool OrderDlgShows(std::uint32_t id) const override;
    void SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) override;
    void ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) override;
    void ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) override;
    void ShowNewOrder(const OrderWindowParam& param) override;
    void ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) override;
    bool IsTradeDlgOpen() const override;
    void ActivateTradeDlg() override;
    // The order window, made on first use; null before.
    CDlgOdd* OrderDlg() const { return m_orderDlg.get(); }
    // The main frame's "new order": the first tradable product, bought at the market.
    static void OpenNewOrder();

    // ---- Trade panel ----
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& order) override;
    void UpdateGuaDanRow(const KVZ3_DATA_ORDER& order) override;
    void RemoveGuaDanList(const KVZ3_DATA_ORDER& order) override;
    void UpdateDealList(const KVZ3_DATA_DEAL& deal) override;
    void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal) override;
    void AddRealInfoRow(const CTradeEventItem& item) override;
    CString GetPaneCellText(int grid, int row, int col) const override;
    void ShowTradePane() override;
    // The panel, made on first use as a hidden child of `parent` (null: a window of its own); it
    // fills itself from the trade store, so rows that came before it are not lost.
    CDlgIndent* EnsurePanel(CWnd* parent);
    CDlgIndent* Panel() const { return m_panel.get(); }
    // The session's reset ends the order, close and stop-loss windows; a disabled or forced-out
    // account closes the panel.
    void EndTradeWindows();
    void CloseTradePane();
    // The account summary window (commands 33721 and 33732), made on first use.
    void ShowAccountSummary(CWnd* over);
    CDlgAccount* AccountSummary() const { return m_account.get(); }

    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override;
    // The K-line charts that show the product take the change of the item's lines.
    void UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) override;
    // The service domains' web index in the desktop's browser, when there is one.
    void OpenServiceUrl() override;

private:
    CDlgOdd* EnsureOrderDlg();
    std::unique_ptr<CDlgOdd> m_orderDlg;
    std::unique_ptr<CDlgIndent> m_panel;
    std::unique_ptr<CDlgAccount> m_account;
};
