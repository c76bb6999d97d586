// The real-time event lines of the trade panel: what happened to the user's trading during the
// session (deals, new, changed and cancelled pending orders, changed stops, refused requests) as
// one-line texts, kept in the interface language and in traditional Chinese. One process-wide
// instance; every new line is also sent to the registered windows.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "outside/zpconnect/ZpRecords.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

class CTradeData;

// The trade-event line message; wParam points to a copy of the item, valid during the send.
constexpr UINT WM_TRADE_EVENT_LINE = WM_USER + 3201;

// Event kinds.
enum TradeEventKind : std::uint8_t {
    TEK_MARKET_OPEN = 1,
    TEK_MARKET_CLOSE = 2,
    TEK_PART_CLOSE = 3,
    TEK_STOP_CHANGE = 8,
    TEK_CLOSED_BY_SL = 9,
    TEK_CLOSED_BY_TP = 10,
    TEK_SYSTEM_CLOSE = 15,
    TEK_ORDER = 16,
    TEK_ORDER_FILLED = 17,
    TEK_ORDER_MODIFY = 18,
    TEK_CANCEL_FAILED = 19,
};

class CTradeEventItem {
public:
    std::int64_t m_nTime = 0;      // seconds
    std::uint8_t m_byKind = 0;
    CString m_strTitle;
    CString m_strLine;
    CString m_strTitleCht;
    CString m_strLineCht;
    std::string m_strCode;         // product code, empty for refusals
    // The same item made again in the language now in use (after a language switch), at its
    // own time; empty for an item that cannot be.
    std::function<CTradeEventItem()> m_remake;
};

class CTradeEventText {
public:
    // Lines kept for the session: a busy trading day's deals, orders and refusals several times
    // over; past it the oldest go.
    static constexpr std::size_t kMaxItems = 2000;

    static CTradeEventText* GetInstance();

    // The store whose products, positions and clock the lines use (null: the process-wide one).
    void SetStore(CTradeData* store) { m_pStore = store; }
    CTradeData* GetStore() const;

    // A deal the broker pushed is told whenever it was made; one of the lists is told only when it
    // was made after the login's first server second (the lists bring the day's earlier deals).
    void AddDealInfo(const KVZ3_DATA_DEAL* deal, bool pushed = false);
    void AddOrderInfo(const KVZ3_DATA_ORDER* order);
    void UpdateOrderInfo(const KVZ3_DATA_ORDER* old, const KVZ3_DATA_ORDER* now);
    void RemoveOrderInfo(const KVZ3_DATA_ORDER* order, int reason, BOOL bySystem);
    void UpdatePosInfo(const KVZ3_CHICANG_INDENT& row, const _st_Data2_Pos& update, BOOL byUser);
    void RemovePosStopInfo(const KVZ3_CHICANG_INDENT& row, const _st_Data2_Pos& update);
    void AddFailInfo(const KVZ3_SIMRESPONSE& response, int requestKind);
    // What the lists of a new login show of an order whose answer a lost link took, said as its
    // answer would have been: the position it opened, the pending order it placed, or that the
    // broker did not carry it out (at the given time).
    void AddReloadedFill(const _st_Data2_Pos& pos);
    void AddReloadedOrder(const KVZ3_DATA_ORDER& order);
    void AddNotCarriedOut(const KVZ3_DATA_ORDER& sent, std::int64_t time);

    std::list<CTradeEventItem> GetInfoList() const { return m_items; }
    std::size_t GetCount() const { return m_items.size(); }
    void Clear();

    void AddWnd(HWND wnd);
    void RemoveWnd(HWND wnd);

    // A line starts with its product's name in the form it was written in (any of `names`); the
    // line with `target` there instead. Lines starting otherwise stay as they are.
    static CString RenameProduct(const CString& line, const std::vector<CString>& names, const CString& target);
    // The item's line in the interface language, naming its product as the name display says.
    CString ShownLine(const CTradeEventItem& item, bool traditional) const;

    // Price with the product's digits, and a lots text "1.00手".
    CString FormatPrice(const std::string& code, double price) const;
    static CString FormatLots(double lots);
    // The traditional-Chinese form of a line or a title by the fixed replacements.
    static CString ToTraditionalLine(const CString& line);
    static CString ToTraditionalTitle(const CString& title);

private:
    CTradeEventText() = default;
    // Makes the item (nothing when `make` gives none), keeps and sends it; the item can be made
    // again in another language.
    void AddMade(std::function<bool(CTradeEventItem&)> make);
    // The product's own names in each form and the traditional-Chinese line and title.
    void Complete(CTradeEventItem& item) const;
    void Add(CTradeEventItem item);
    void AddDealLine(const KVZ3_DATA_DEAL& deal);
    void AddOrderLine(const KVZ3_DATA_ORDER& order);
    int Digits(const std::string& code) const;
    // A stop of an order: its price, its distance in points, or "None".
    CString StopText(const std::string& code, double price, bool points, std::uint16_t distance) const;

    CTradeData* m_pStore = nullptr;
    std::list<CTradeEventItem> m_items;
    std::list<CTradeEventItem> m_items2;  // emptied with the first, never filled
    std::vector<HWND> m_wnds;
};
