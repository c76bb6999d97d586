// The trade windows the session window drives: the order dialog, the one-click status dialog, the
// close dialog, the stop-loss dialog, the trade pane, the chart trade lines and the message
// dialogs. The session only talks to them through this interface; the program's windows
// (`CTradeWindowHost`) implement every member.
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
    PANE_GRID_ORDERS = 4,
};

// Chart trade-line kinds and actions.
// The whole-item kinds of the chart's trade lines (TLK_POSITION_ALL, TLK_ORDER_ALL).
enum TradeLineGroup : int { TRADE_LINE_POSITION = 3, TRADE_LINE_ORDER = 7 };
enum TradeLineAction : int { TRADE_LINE_REMOVE = 0, TRADE_LINE_ADD = 1, TRADE_LINE_UPDATE = 2 };

class ITradeWindows {
public:
    virtual ~ITradeWindows() = default;

    // ---- Order dialog (market, pending and modify orders) ----
    virtual bool IsOrderDlgVisible() const = 0;
    // The order id the dialog waits for; 0 when none.
    virtual std::uint32_t OrderDlgWaitedId() const = 0;
    // True when the dialog shows this order (by order id or second id).
    virtual bool OrderDlgShows(std::uint32_t id) const = 0;
    virtual void SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) = 0;
    virtual void ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) = 0;
    virtual void ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) = 0;
    virtual void ShowNewOrder(const OrderWindowParam& param) = 0;
    virtual void ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) = 0;

    // ---- One-click status dialog ----
    // Shows the sending state; false refuses the order (nothing is sent).
    virtual bool ShowFlashSending(const KVZ3_DATA_ORDER& order) = 0;
    virtual std::uint32_t FlashDlgWaitedId() const = 0;
    virtual bool FlashDlgShows(std::uint32_t id) const = 0;
    virtual void SetFlashDlgOrder(const KVZ3_DATA_ORDER& order) = 0;
    virtual void ShowFlashResult(const KVZ3_DATA_ORDER* order, int result) = 0;

    // ---- Close dialog ----
    virtual bool IsCloseDlgVisible() const = 0;
    virtual std::uint32_t CloseDlgWaitedId() const = 0;
    virtual bool CloseDlgShows(std::uint32_t orderId) const = 0;
    virtual bool CloseDlgShowsPosition(std::uint32_t positionId) const = 0;
    // The position the dialog closes; false when it holds none.
    virtual bool GetCloseDlgPosition(_st_Data2_Pos& pos) const = 0;
    virtual void SetCloseDlgOrder(const KVZ3_DATA_ORDER& order) = 0;
    virtual void SetCloseDlgDeal(const KVZ3_DATA_DEAL& deal) = 0;
    // seq: the request answered (0 when not known); a batch close matches its positions by it.
    virtual void ShowCloseResult(const KVZ3_DATA_DEAL* deal, int result, std::uint32_t seq) = 0;
    // quickClose lets the close-without-confirmation modes send at once; price stands in for the
    // close price until a quote arrives.
    virtual void ShowClosePosition(const _st_Data2_Pos& pos, bool quickClose = false, double price = 0) = 0;
    // The batch close of the positions of a product (any of its codes) on one side.
    virtual void ShowBatchClose(const CString& code, bool buyPositions) = 0;

    // ---- Stop-loss and take-profit dialog ----
    virtual bool IsStopDlgVisible() const = 0;
    virtual void ShowStopResult(const _st_Data2_Pos* pos, int result) = 0;
    // lineKind: 1 stop-loss line, 2 take-profit line, -1 opened without a price.
    virtual void ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int lineKind) = 0;

    // ---- The three trade dialogs together ----
    // True while the order, stop-loss or close dialog is sending.
    virtual bool IsTradeDlgOpen() const = 0;
    virtual void ActivateTradeDlg() = 0;
    virtual void CloseModalDialogs() = 0;
    // The lists of a new login of the same account are loaded: a window whose answer a lost
    // link took says what they show of its request.
    virtual void TradeListsReloaded() = 0;

    // ---- Trade pane (the trade panel's lists; no default: a session always names its panel) ----
    virtual void UpdateGuaDanList(const KVZ3_DATA_ORDER& order) = 0;
    virtual void UpdateGuaDanRow(const KVZ3_DATA_ORDER& order) = 0;
    virtual void RemoveGuaDanList(const KVZ3_DATA_ORDER& order) = 0;
    virtual void UpdateDealList(const KVZ3_DATA_DEAL& deal) = 0;
    virtual void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal) = 0;
    virtual void AddRealInfoRow(const CTradeEventItem& item) = 0;
    // Text of a cell of one of the pane's grids; empty when the row or the grid is missing.
    virtual CString GetPaneCellText(int grid, int row, int col) const = 0;

    // ---- Chart trade lines ----
    // Every K-line chart showing the product redraws the item's lines (kind 3 a position, 7 an
    // order; action 0 removed, 1 added, 2 updated).
    virtual void UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) = 0;

    // ---- Message dialogs ----
    // The program's message dialog (systemBox: the system's), modal; returns the button pressed.
    virtual int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) = 0;

    // ---- Account web pages ----
    virtual void OpenWebPage(int code) = 0;
    virtual void OpenServiceUrl() = 0;
    // Shows the trade panel (docked, or where the user left it).
    virtual void ShowTradePane() = 0;
    // Shows the trade panel on one of its tabs (0 positions, 1 pending orders).
    virtual void ShowTradePanePage(int tab) = 0;
    // The swap history, centred and brought to the top when hidden.
    virtual void ShowSwapHistory() = 0;
    virtual void RefreshWebPages() = 0;
    // The display time zone changed: the trade windows draw their times again and a shown report
    // page is asked again.
    virtual void FollowDisplayTimeZone() = 0;
};
