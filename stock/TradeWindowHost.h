// The trade windows as the program has them so far: the message dialogs are the program's own
// once the main window is up; the order dialogs, the close and stop-loss windows and the trade
// pane join in as they are built (until then their requests are logged).
#pragma once

#include <memory>

#include "Gold/GoldTrader/TradeWindows.h"

class CDlgOdd;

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

    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override;
    // The K-line charts that show the product take the change of the item's lines.
    void UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) override;
    // The service domains' web index in the desktop's browser, when there is one.
    void OpenServiceUrl() override;

private:
    CDlgOdd* EnsureOrderDlg();
    std::unique_ptr<CDlgOdd> m_orderDlg;
};
