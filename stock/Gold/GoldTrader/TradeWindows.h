// The trade windows the session window drives: the order dialog, the one-click status dialog, the
// close dialog, the stop-loss dialog, the trade pane, the chart trade lines and the message
// dialogs. The session only talks to them through this interface; the windows implement it as
// they are built. Every default does nothing visible and writes what was asked to the trace log,
// so a request for a window that does not exist yet is never lost silently.
#pragma once

#include <cstdint>

#include "outside/zpconnect/ZpRecords.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

class CTradeEventItem;

// What opens the order dialog for a new order.
struct OrderWindowParam {
    CString code;                  // trade-side product code
    std::int32_t productId = 0;
    int orderKind = 0;
    int direction = 0;             // 1 buy, 2 sell, 0 none
};

// The trade pane's grids whose cells the trade summary log reads.
enum TradePaneGrid : int {
    PANE_GRID_POSITIONS = 0,
    PANE_GRID_DEALS = 1,
    PANE_GRID_PROFIT = 2,
    PANE_GRID_EVENTS = 3,
};

// Chart trade-line kinds and actions.
// The whole-item kinds of the chart's trade lines (TLK_POSITION_ALL, TLK_ORDER_ALL).
enum TradeLineGroup : int { TRADE_LINE_POSITION = 3, TRADE_LINE_ORDER = 7 };
enum TradeLineAction : int { TRADE_LINE_REMOVE = 0, TRADE_LINE_ADD = 1, TRADE_LINE_UPDATE = 2 };

class ITradeWindows {
public:
    virtual ~ITradeWindows() = default;

    // ---- Order dialog (market, pending and modify orders) ----
    virtual bool IsOrderDlgVisible() const { return false; }
    // The order id the dialog waits for; 0 when none.
    virtual std::uint32_t OrderDlgWaitedId() const { return 0; }
    // True when the dialog shows this order (by order id or second id).
    virtual bool OrderDlgShows(std::uint32_t /*id*/) const { return false; }
    virtual void SetOrderDlgOrder(const KVZ3_DATA_ORDER& order);
    virtual void ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result);
    virtual void ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify);
    virtual void ShowNewOrder(const OrderWindowParam& param);
    virtual void ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind);

    // ---- One-click status dialog ----
    // Shows the sending state; false refuses the order (nothing is sent).
    virtual bool ShowFlashSending(const KVZ3_DATA_ORDER& order);
    virtual std::uint32_t FlashDlgWaitedId() const { return 0; }
    virtual bool FlashDlgShows(std::uint32_t /*id*/) const { return false; }
    virtual void SetFlashDlgOrder(const KVZ3_DATA_ORDER& order);
    virtual void ShowFlashResult(const KVZ3_DATA_ORDER* order, int result);

    // ---- Close dialog ----
    virtual bool IsCloseDlgVisible() const { return false; }
    virtual std::uint32_t CloseDlgWaitedId() const { return 0; }
    virtual bool CloseDlgShows(std::uint32_t /*orderId*/) const { return false; }
    virtual bool CloseDlgShowsPosition(std::uint32_t /*positionId*/) const { return false; }
    // The position the dialog closes; false when it holds none.
    virtual bool GetCloseDlgPosition(_st_Data2_Pos& /*pos*/) const { return false; }
    virtual void SetCloseDlgOrder(const KVZ3_DATA_ORDER& order);
    virtual void SetCloseDlgDeal(const KVZ3_DATA_DEAL& deal);
    virtual void ShowCloseResult(const KVZ3_DATA_DEAL* deal, int result);
    virtual void ShowClosePosition(const _st_Data2_Pos& pos);

    // ---- Stop-loss and take-profit dialog ----
    virtual bool IsStopDlgVisible() const { return false; }
    virtual void ShowStopResult(const _st_Data2_Pos* pos, int result);
    // lineKind: 1 stop-loss line, 2 take-profit line, -1 opened without a price.
    virtual void ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int lineKind);

    // ---- The three trade dialogs together ----
    // True while the order, stop-loss or close dialog is open.
    virtual bool IsTradeDlgOpen() const { return false; }
    virtual void ActivateTradeDlg() {}
    virtual void CloseModalDialogs() {}

    // ---- Trade pane ----
    virtual void UpdateGuaDanList(const KVZ3_DATA_ORDER& order);
    virtual void UpdateGuaDanRow(const KVZ3_DATA_ORDER& order);
    virtual void RemoveGuaDanList(const KVZ3_DATA_ORDER& order);
    virtual void UpdateDealList(const KVZ3_DATA_DEAL& deal);
    virtual void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal);
    virtual void AddRealInfoRow(const CTradeEventItem& item);
    // Text of a cell of one of the pane's grids; empty when the row or the grid is missing.
    virtual CString GetPaneCellText(int /*grid*/, int /*row*/, int /*col*/) const { return CString(); }

    // ---- Chart trade lines ----
    // Every K-line chart showing the product redraws the item's lines (kind 3 a position, 7 an
    // order; action 0 removed, 1 added, 2 updated).
    virtual void UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) = 0;

    // ---- Message dialogs ----
    // The program's message dialog (systemBox: the system's), modal; returns the button pressed.
    // Without a window it answers IDCANCEL, so nothing that needs a confirmation goes out.
    virtual int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox);

    // ---- Account web pages ----
    virtual void OpenWebPage(int code);
    virtual void OpenServiceUrl();
    virtual void ShowTradePane();
    virtual void RefreshWebPages();
};
