// Base of every notifying store: a list of window handles, each told of a change by a posted
// WM_DATA_UPDATE (wParam the kind, lParam a value). Windows never get data in the message; they
// read the store again on the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// wParam: the kind of change; lParam: a value.
constexpr UINT WM_DATA_UPDATE = WM_USER + 1;

// Kinds of the data bus posted by the market data layer. The trade kinds (36, 37, 0x98..0xAE) are
// declared with the trade store.
enum DataUpdateKind : int {
    DU_PRODUCT = 1,
    DU_MARKET_LIST = 2,
    DU_SNAPSHOT = 5,
    DU_KLINE = 6,
    DU_KLINE_TICK = 7,
    DU_UPTREND = 8,
    DU_UPTREND_TICK = 9,
    DU_DETAIL = 10,
    DU_DETAIL_TICK = 11,
    DU_BUYSELL = 12,
    DU_ZIXUAN_ITEMS = 13,
    DU_ZIXUAN_MOVE = 14,
    DU_ZIXUAN_BLOCKS = 15,
    DU_CONFIG = 16,
    DU_CONFIG_LIST = 17,
    DU_NET_STATE = 18,
    DU_NET_FLOW = 19,
    DU_PACKAGE_NUM = 20,
    DU_TRADE_NET_STATE = 21,
    DU_LOGIN_STATE = 22,
    DU_LANGUAGE = 23,
    DU_INDICATORS = 24,
    DMP_DICT = 25,
    DMP_DICT2 = 26,
    DMP_DICT3 = 27,
    DU_BOURSE_CLEARED = 29,
    DU_ALL_QUOTES = 30,
    DU_DATASRC_LOST = 33,
    DU_KLINE_REQUEST = 34,
    DU_VIEW_REFRESH = 38,
    DU_NET_STATE_DONE = 39,
    DU_DETAIL_RESET = 40,
    DU_MARKET_LIST_DONE = 41,
    DU_WEB_REPLY_REFUSED = 43,  // a web service's reply was refused; lParam: the text id telling the user
    // A later attempt of a web service that was told unreadable: LOWORD(lParam) the text id of its
    // outcome (0: it was answered readably), HIWORD(lParam) the service's unreadable-reply text id.
    DU_WEB_REPLY_OUTCOME = 44,
    DU_USER_HABIT = 181,
};

// The record a DU_KLINE_REQUEST carries; each receiving window gets its own copy and frees it
// (platform::TakePayload<KLineRequestNote>).
struct KLineRequestNote {
    std::int32_t productId;
    std::int32_t pos;
    std::int32_t direction;  // 1 forward, -1 backward
};

class CDataBase {
public:
    // Where posts go; tests and the benchmark replace it. Default: PostMessage.
    using PostFn = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
    static void SetPostHook(PostFn fn);

    CDataBase() = default;
    CDataBase(const CDataBase&) = delete;
    CDataBase& operator=(const CDataBase&) = delete;
    virtual ~CDataBase() = default;

    virtual bool Init() { return true; }
    virtual void ClearData() {}
    // The names the configuration objects give the same two steps.
    virtual bool Load() { return Init(); }
    virtual void Release() { ClearData(); }

    // Appends a window (null is ignored); a window registered twice is told twice.
    void AddWnd(HWND hWnd);
    // Removes every registration of the window (a window that goes away before the store does).
    void RemoveWnd(HWND hWnd);
    // Posts WM_DATA_UPDATE to every registered window, first registered first. Failed posts (a
    // window that is gone) are ignored.
    void Notify(int kind, LPARAM lParam) const {
        if (m_wndCount.load(std::memory_order_acquire) != 0) NotifyWindows(kind, lParam);
    }
    // One heap record per registered window, posted so that an undelivered record is freed.
    void NotifyKLineRequest(const KLineRequestNote& note) const;
    std::vector<HWND> GetWnds() const;
    std::size_t GetWndCount() const;

private:
    void NotifyWindows(int kind, LPARAM lParam) const;
    // Registrations run on the user-interface thread while client threads walk the list, so the
    // list has a lock of its own and posts are made from a copy.
    mutable std::mutex m_wndLock;
    std::vector<HWND> m_vecWnds;
    // The list's size, read without the lock: the feed thread notifies on every quote, mostly
    // with nobody registered.
    std::atomic<std::size_t> m_wndCount{0};
};
