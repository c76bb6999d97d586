// The hidden window that owns the trading side: it holds the gateway session, turns the session
// client's callbacks into window messages, connects, logs in, keeps alive and reconnects both
// channels, and dispatches the acknowledgement commands into the trade store.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "controls/XInfoTip.h"
#include "outside/control/GoldTradeWnd.h"
#include "Gold/GoldTrader/PushNotice.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/GoldTrader/TradeSessionLink.h"
#include "outside/zpconnect/ItemAccout.h"
#include "outside/zpconnect/ItemUser.h"
#include "outside/zpconnect/ZpRecords.h"
#include "platform/CString.h"
#include "platform/Wnd.h"

class CTradeData;
class CInterfaceSymbol;
class CInterfaceLockSymbol;
class CLoginDlg;
class ITradeWindows;
class CTradeEventItem;
class IPingrove;
class IRealDemoCenter;
struct RealDemoAnswer;
struct RealDemoWebReply;
namespace kvz3 {
class CAckCmd;
}

// Window messages of the session window.
constexpr UINT WM_TRADE_RECONNECT_NOW = WM_USER + 398;
// Sent by the program just before its main window shows after a login: the trade pane comes back
// as the user left it (docked or floating; nothing when closed).
constexpr UINT WM_TRADE_PANE_SHOW = WM_USER + 799;
constexpr UINT WM_TRADE_NOTICE = WM_USER + 399;
constexpr UINT WM_TRADE_SHOW = WM_USER + 400;
constexpr UINT WM_TRADE_CONNECT = WM_USER + 401;
constexpr UINT WM_TRADE_KEEPALIVE = WM_USER + 402;
constexpr UINT WM_TRADE_CONNECT_RESULT = WM_USER + 404;
constexpr UINT WM_TRADE_DISCONNECT = WM_USER + 405;
constexpr UINT WM_TRADE_LOGIN_RESULT = WM_USER + 406;
constexpr UINT WM_TRADE_KICKOUT = WM_USER + 407;
constexpr UINT WM_MSGSVR_CONNECT_RESULT = WM_USER + 441;
constexpr UINT WM_MSGSVR_DISCONNECT = WM_USER + 442;
constexpr UINT WM_MSGSVR_LOGIN_RESULT = WM_USER + 443;
constexpr UINT WM_TRADE_CMD = WM_USER + 455;
constexpr UINT WM_TRADE_PUSH_MSG = WM_USER + 456;
constexpr UINT WM_TRADE_SPEEDTEST_RESULT = WM_USER + 222;   // lParam: the tested kind, 0 trading
// Sent in-process: the order window for a product; lParam the product's trade code (narrow
// text, valid for the send).
constexpr UINT WM_TRADE_OPEN_ORDER = WM_USER + 111;
// Posted by a notice pop-up that closes (wParam its window); WM_CLOSE may carry one as well.
constexpr UINT WM_TRADE_PUSH_CLOSE = WM_USER + 500;
// Queued messages of a channel lie in these ranges and are dropped when the channel closes.
constexpr UINT kChannel0MsgFirst = WM_USER + 403;
constexpr UINT kChannel0MsgLast = WM_USER + 439;
constexpr UINT kChannel1MsgFirst = WM_USER + 440;
constexpr UINT kChannel1MsgLast = WM_USER + 453;

// Timers of the session window.
enum GoldTraderTimer : UINT_PTR {
    TIMER_SERVER_CLOCK = 100,
    TIMER_SERVER_TIME = 101,
    TIMER_TRADE_TIME_MS = 103,
    TIMER_CONNECT_RETRY = 200,
    TIMER_MSG_LOGIN_TIMEOUT = 201,
    TIMER_CONNECT_COUNTDOWN = 203,
    TIMER_KEEPALIVE = 204,
    TIMER_KEEPALIVE_MSG = 205,
    TIMER_RECONNECT = 206,
    TIMER_MSG_LOGIN_WAIT = 301,
    TIMER_OWNER_SHOWN = 401,
    TIMER_FIRST_POSITIONS = 501,
    TIMER_LISTS_TIMEOUT = 502,     // a login's lists must keep coming: a minute without a page starts over
    TIMER_DEALS_TIMEOUT = 503,     // the day's deals asked after the login: unanswered, the panel says so
    TIMER_SPEED_TEST = 104,        // measures the trading servers while logged in
};

enum ChannelState : int { CS_IDLE = 0, CS_CONNECTING = 1, CS_CONNECTED = 2, CS_LOGGEDIN = 3 };

// The login-user answer of the trading login, copied on the client's thread.
struct TradeLoginUserRecord {
    std::uint32_t userId = 0;
    std::uint8_t result = 0;       // 0 success
    CString name;
    CString text;
    CItemUser user;
    CItemAccout account;
};

// The login information that completes a trading login.
struct TradeLoginInfo {
    std::uint32_t id = 0;
    std::uint8_t result = 0;       // 0 success
    CString comment;
    CString token;                 // at most 32 characters are kept
    TradeUserInfo user;
    KVZ3_ACCOUNT_INFO account;
    std::uint32_t groupId = 0;
    std::uint32_t companyId = 0;
    CString number;
};

struct TradeListVersion {
    std::uint16_t symbolListId = 0;
    std::uint64_t symbolListVersion = 0;
    std::uint16_t tradeTimeListId = 0;
    std::uint64_t tradeTimeListVersion = 0;
};

// What the session does with the windows that are not part of it (order dialogs, trade pane,
// trade windows, the re-login dialog, the program's after-login step). The program installs its
// own; a session without windows (tests, benchmarks) installs the hooks below.
class IGoldTraderHooks {
public:
    virtual ~IGoldTraderHooks() = default;
    // The order, close and stop-loss windows end (reset, kick-out, account switch).
    virtual void EndTradeWindows() = 0;
    // The trade panel's lists and figures empty (the session's lists are requested again).
    virtual void ClearTradeViews() = 0;
    virtual void AfterLogin() = 0;
    virtual void ShowReLoginDialog(const CString& reason) = 0;
    // The trade panel closes (the account was disabled or forced out).
    virtual void CloseTradePane() = 0;
    virtual void RestartTradeLink() = 0;
    // The gateway settled the day: today's deals and profit start over.
    virtual void OnSettlement() = 0;
    // The prices of traded products (0: all) are wanted from the quote store.
    virtual void UpdateTradeQuotes(std::int32_t productId) = 0;
    // The market-data hub starts over with the trading symbols now known.
    virtual void InitDataHub() = 0;
    // The notice pop-up of the web pages shows a pushed notice under the caption; while the
    // message centre's page is shown, pushed notices are not.
    virtual bool IsMessageCentreVisible() = 0;
    virtual void ShowPushNotice(const PushNotice& notice, const CString& caption) = 0;
    // A caption item of the status panel was clicked (11 to 16; the close box hides the panel).
    virtual void OnPanelItemClicked(int item) = 0;
    // The notice pop-up of this window closed: it goes for good.
    virtual void ClosePushNotice(HWND popup) = 0;
    // Mini mode on or off: the trade windows float above the others (or no longer), the main
    // window and the mini window swap places.
    virtual void SwitchMiniMode(bool on) = 0;
    // Account switch: the trade-event lists start empty, the account centre learns the new login,
    // the program's login window and the trade facade get the new account and environment, and
    // the login window starts the trade-server link again (RestartTradeLink). The first display
    // of the trade windows after the new login runs OnAccountSwitched instead of AfterLogin.
    virtual void ClearTradeEventTexts() = 0;
    virtual void SetProgramLogin(const CString& account, const CString& password) = 0;
    virtual void OnEnvironmentChanged(const CString& env) = 0;
    // Before anything of the switch: what the user keeps of the leaving account goes to its own
    // database and folder while they are still the account's.
    virtual void LeaveAccount() = 0;
    virtual void OnAccountSwitched() = 0;
    // A message box for the user (empty caption: the program's own); without one the answer is
    // Cancel (or No).
    virtual int ShowMessage(const CString& text, UINT type, const CString& caption) = 0;
    // The session window's waiting dialog while the account centre works.
    virtual void ShowWaiting(bool show) = 0;
    // A position row was added (action 1), removed (0) or changed (2): the positions grid and
    // the chart's trade lines follow.
    virtual void OnPositionRow(const KVZ3_CHICANG_INDENT& row, int action) = 0;
    // A usage-statistics event (category, action, value; no label).
    virtual void SendUsageEvent(const char* category, const char* action, const char* value) = 0;
    // A product's prices reached its entry: the trade windows show them.
    virtual void PushTradeQuote(const TradeProductEntry& entry) = 0;
    // One product's row of the profit summary (empty code: all of them).
    virtual void UpdateProductSummary(const std::string& code) = 0;
    // The login's positions are handed to the panel: a list left without a row folds the summary.
    virtual void PositionsHandedOver() = 0;
    // The account figures (floating profit, used margin) changed.
    virtual void RefreshAccountFigures() = 0;
    // The host a channel connects to, as the service-domain manager has it: the trading
    // channel's (0) through its trade-domain pair, the message channel's (1) with the live
    // service domain put in.
    virtual CString ServiceHost(const CString& host, int channel) = 0;
};

// The hooks of a session without a trade panel (tests, benchmarks): the panel's calls go nowhere
// and a question is answered Cancel.
class CNoTradePanelHooks : public IGoldTraderHooks {
public:
    void AfterLogin() override {}
    void ShowReLoginDialog(const CString&) override {}
    void RestartTradeLink() override {}
    void UpdateTradeQuotes(std::int32_t) override {}
    void InitDataHub() override {}
    bool IsMessageCentreVisible() override { return false; }
    void ShowPushNotice(const PushNotice&, const CString&) override {}
    void OnPanelItemClicked(int) override {}
    void ClearTradeEventTexts() override {}
    void SetProgramLogin(const CString&, const CString&) override {}
    void OnEnvironmentChanged(const CString&) override {}
    void LeaveAccount() override {}
    void OnAccountSwitched() override {}
    int ShowMessage(const CString&, UINT, const CString&) override { return IDCANCEL; }
    void ShowWaiting(bool) override {}
    void SendUsageEvent(const char*, const char*, const char*) override {}
    void EndTradeWindows() override {}
    void ClearTradeViews() override {}
    void CloseTradePane() override {}
    void OnSettlement() override {}
    void OnPositionRow(const KVZ3_CHICANG_INDENT&, int) override {}
    void PushTradeQuote(const TradeProductEntry&) override {}
    void UpdateProductSummary(const std::string&) override {}
    void PositionsHandedOver() override {}
    void RefreshAccountFigures() override {}
    void ClosePushNotice(HWND) override {}
    void SwitchMiniMode(bool) override {}
    CString ServiceHost(const CString& host, int) override { return host; }
};

class CGoldTraderDlg : public CWnd {
public:
    static constexpr int kChannels = 2;
    static constexpr std::int64_t kKeepAliveLimitMs = 60000;
    static constexpr UINT kKeepAliveEveryMs = 23000;
    static constexpr UINT kListsTimeoutMs = 60000;
    // The wait for the next page of a login's lists (tests shorten it).
    static inline UINT s_listsTimeoutMs = kListsTimeoutMs;
    // The wait for each page of the day's deals, asked once the main window is up (tests shorten it).
    static constexpr UINT kDealsTimeoutMs = 60000;
    static inline UINT s_dealsTimeoutMs = kDealsTimeoutMs;
    static constexpr UINT kDealsNotLoadedText = 47620;
    // How often a keep-alive is sent, and how long a channel may stay silent before it counts as
    // lost (tests shorten both).
    static inline UINT s_keepAliveEveryMs = kKeepAliveEveryMs;
    static inline std::int64_t s_keepAliveLimitMs = kKeepAliveLimitMs;

    // The process-wide controller (set by the trade-module start).
    static CGoldTraderDlg* GetInstance();
    static void SetInstance(CGoldTraderDlg* dlg);
    // The trade time in milliseconds, refreshed by timer 103.
    static std::int64_t GetTradeTimeMs();

    // The trade windows the session drives; tests hand their own store and symbol map (null means
    // the process-wide ones).
    explicit CGoldTraderDlg(ITradeWindows& windows, CTradeData* store = nullptr, CInterfaceSymbol* symbols = nullptr);
    ~CGoldTraderDlg() override;

    BOOL CreateHidden(CWnd* owner);
    void SetSessionLink(std::unique_ptr<ITradeSessionLink> link);
    ITradeSessionLink* GetSession() const { return m_session.get(); }
    void SetHooks(IGoldTraderHooks* hooks);
    void SetLoginForm(CLoginDlg* form) { m_pLoginForm = form; }
    void SetEnvironmentText(const CString& env) { m_strEnv = env; }
    CString GetEnvironmentText() const { return m_strEnv; }
    // The server file holding "ZPGAMESVR", "ZPMARKETSVR" and "SetWeb".
    void SetServerFile(const CString& path) { m_strServerFile = path; }
    CString GetServerFile() const { return m_strServerFile; }
    // Steady milliseconds (tests move it on).
    std::function<std::int64_t()> m_nowMs;
    std::function<int()> m_random;

    // ---- Handler operations: the session client's threads; each only posts ----
    void OnConnected(int channel);
    void OnConnectFailed(int channel);
    void OnDisconnected(int channel);
    void OnPacketError(int code);
    void OnLoginResult(int channel, int result);
    void OnKeepAlive(int channel);
    void OnCmdArrived();
    void OnLoginUser(int flag, const TradeLoginUserRecord& record);
    void OnPushMessage(int kind, const std::string& json);

    // ---- Set-up ----
    void InitSession();
    void LoadServerList();
    int PickStartServer(int count);

    // ---- Message handlers (user-interface thread) ----
    LRESULT OnStartConnect(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnect(WPARAM wParam, LPARAM lParam);
    LRESULT OnDisconnect(WPARAM wParam, LPARAM lParam);
    LRESULT OnLogin(WPARAM wParam, LPARAM lParam);
    LRESULT OnKickOut(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeepAliveAnswer(WPARAM wParam, LPARAM lParam);
    LRESULT OnReconnectNow(WPARAM wParam, LPARAM lParam);
    LRESULT OnKVZ3Cmd(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Session steps ----
    void CloseChannel(int channel);
    void LogoutAll();
    void CloseSession();
    void Reset();
    void EndTradeWindows();
    void ClearTradeViews();
    void ConnectMessageChannel();
    void ShowMainWindow();
    // A page of the login's lists came: the wait for the next one starts again.
    void NoteListProgress();

    // ---- Acknowledgement handling, by what a command carries ----
    void DispatchCmd(kvz3::CAckCmd* cmd);
    void OnLoginInfoCmd(const TradeLoginInfo& info);
    void OnLoginInfo(int unused, unsigned result, const TradeLoginInfo* info);
    void OnServerTimeCmd(std::int64_t seconds);
    void OnGroupGet(const KVZ3_GROUP_INFO& group);
    void OnGroupUpdate(const KVZ3_GROUP_INFO& group);
    void OnAccountCmd(const KVZ3_ACCOUNT_INFO& account, bool get);
    void OnAccountList(const std::list<KVZ3_ACCOUNT_INFO>& accounts);
    void OnForceLogout(std::uint32_t userId, std::uint32_t reason);
    void OnSymbolCmd(const KVZ3_DATA_SYMBOL& symbol, bool update);
    void OnSymbolDeleteCmd(std::uint32_t symbolId);
    void OnListVersion(const TradeListVersion& version);
    // One page of the group's symbol list; `received` counts the records of the list so far.
    void OnSymbolListPage(const std::list<KVZ3_DATA_SYMBOL>& symbols, bool finished, std::uint32_t offset,
                          std::uint32_t total, std::uint32_t received);
    void OnTradeTimeListPage(const std::list<KVZ3_TRADETIME_INFO>& times, bool finished, std::uint32_t offset,
                             std::uint32_t total, std::uint32_t received);
    void OnOrderListPage(const std::list<KVZ3_DATA_ORDER>* orders, bool finished, std::uint32_t offset);
    void OnPositionListPage(const std::list<_st_Data2_Pos>* positions, bool finished, std::uint32_t offset);
    void OnDealTodayPage(const std::list<KVZ3_DATA_DEAL>* deals, std::int64_t time, bool finished,
                         std::uint32_t offset, std::uint32_t total);
    void OnDealCmd(const KVZ3_DATA_DEAL& deal, std::uint32_t seq, bool add);
    void OnPositionCmd(const _st_Data2_Pos& pos, std::uint32_t seq, bool add);
    void OnTradeTimeCmd(const KVZ3_TRADETIME_INFO& t, int kind);
    void OnTradeTimeDelete(std::uint32_t id);
    void OnHolidayCmd(const KVZ3_HOLIDAY_INFO& h, int kind);
    // Failed list requests and login answers end the login; the rest goes to the order windows.
    void OnSimpleResponse(const KVZ3_SIMRESPONSE& response);

    // ---- Trading symbols ----
    void AddOrUpdateTradingSymbol(KVZ3_DATA_SYMBOL& symbol, int notify);
    void RemoveTradingSymbol(std::uint32_t symbolId);
    void StoreSymbolPage(std::list<KVZ3_DATA_SYMBOL>& symbols, int finished);

    // ---- Positions and floating profit ----
    void OnPositionOpened(const _st_Data2_Pos& pos);
    void OnPositionUpdated(const _st_Data2_Pos& pos, std::uint32_t seq);
    void OnPositionClosed(const _st_Data2_Pos& pos);
    void OnPositionChanged(const _st_Data2_Pos& pos);
    // Used margin of a row, written to it.
    double CalcRowMargin(KVZ3_CHICANG_INDENT& row) const;
    // Floating profit and total of a row at its product's prices, written to it; the total.
    double RecalcRowProfit(KVZ3_CHICANG_INDENT& row) const;
    // Reprices the rows of a quoted product and rebuilds its profit summary; the sum of the
    // row totals. With addToTotal the account totals take the changes.
    double RecalcProductRows(TradeProductEntry* entry, double* margin, bool withMargin, bool addToTotal);
    // Reprices a product and every product whose profit converts to USD through its quote.
    void RecalcLinkedProducts(TradeProductEntry* entry, std::int32_t usdValue);
    // Both account totals worked out again from the rows.
    void RecomputeTotals();
    double GetFloatingProfitTotal() const;
    double GetUsedMarginTotal() const;

    // ---- Quote-driven updates and the trade-list cache ----
    LRESULT OnDataUpdate(WPARAM wParam, LPARAM lParam);
    void UpdateTradeQuotes(std::int32_t productId);
    void FirstReqTick();
    void RefreshProductFigures();
    void UpdateProductSummary(const std::string& code);
    void SaveSymbolList();
    void SaveTradeTimeList();
    // Reads the cached list of a kind (0 symbols, 1 trade times) of this group when it was saved
    // under this list id and version and checks out; false otherwise (the reason is logged).
    bool LoadCachedList(int kind, std::uint16_t listId, std::uint64_t version, std::vector<std::uint8_t>& raw);

    // ---- State read by the other trade windows and the tests ----
    int GetChannelState(int c) const { return m_state[c]; }
    int GetServerIndex(int c) const { return m_index[c]; }
    int GetServerCount(int c) const { return m_count[c]; }
    int GetFailCount(int c) const { return m_fail[c]; }
    int GetReconnectFlag() const { return m_bReconnect; }
    void SetReconnectFlag(int v) { m_bReconnect = v; }
    int GetKickedOut() const { return m_bKickedOut; }
    int GetKickReason() const { return m_nKickReason; }
    int GetTradeCountdown() const { return m_nTradeCountdown; }
    int GetMessageCountdown() const { return m_nMsgCountdown; }
    int GetDisplayState() const { return m_nDisplayState; }
    std::uint32_t GetAccountId() const { return m_uAccountId; }
    std::uint32_t GetGroupId() const { return m_uGroupId; }
    std::uint32_t GetLoginUserId() const { return m_uLoginUserId; }
    bool IsTimerRunning(UINT_PTR id) const { return m_timers.count(id) != 0; }
    bool IsReconnectButtonShown() const { return m_bReconnectShown; }
    int GetReconnectButtonText() const { return m_nReconnectText; }
    bool SymbolsLoaded() const { return m_bSymbolsLoaded != 0; }
    bool OrdersLoaded() const { return m_bOrdersLoaded != 0; }
    bool PositionsLoaded() const { return m_bPositionsLoaded != 0; }
    bool DealsLoaded() const { return m_bDealsLoaded != 0; }
    // The day's deals were refused or not answered in time while the session stayed up: what the
    // trade panel says of it (empty otherwise), and asking them once more.
    CString GetDealsNotice() const;
    void RetryDeals();
    bool MainWindowShown() const { return m_bMainShown != 0; }
    // While a session that was logged in is being brought back after its link dropped (until its
    // lists are in again): what the status line says of the reconnection; empty otherwise.
    CString GetLinkNotice() const;
    bool SymbolListComplete() const { return m_uSymbolListComplete != 0; }
    bool TradeTimeListComplete() const { return m_uTradeTimeListComplete != 0; }
    std::int64_t GetLastKeepAlive(int c) const { return m_lastKeepAlive[c]; }
    void SetBackupList(bool usable, bool inUse) {
        m_bBackupUsable = usable;
        m_bBackupInUse = inUse;
    }
    bool IsBackupInUse() const { return m_bBackupInUse; }
    // Quote-side product ids of the trading symbols of this login.
    std::vector<std::int32_t> GetTradedProductIds() const { return {m_tradedProducts.begin(), m_tradedProducts.end()}; }

    // ---- Trade windows, orders and results ----
    // The windows the order handling drives.
    void SetTradeWindows(ITradeWindows& windows);
    ITradeWindows* GetTradeWindows() const { return m_windows; }
    // The process-wide client sequence number of trading requests: starts at 256 and is
    // incremented before each use.
    static std::uint32_t NextClientSeq();
    // Acknowledgement handlers of orders and deals.
    void OnOrderAdded(const KVZ3_DATA_ORDER& order);
    void OnOrderUpdated(const KVZ3_DATA_ORDER& order);
    void OnOrderCancelled(std::uint32_t orderId, const KVZ3_DATA_ORDER& order, int flag);
    void OnDealAdded(const KVZ3_DATA_DEAL& deal, std::uint32_t seq, int pushed);
    void RouteDealToTradeEvents(const KVZ3_DATA_DEAL& deal);
    void OnOrderSystem(unsigned id, unsigned result, const CString& comment);
    // The order, close and stop results of a simple response.
    void RouteSimpleResponse(const KVZ3_SIMRESPONSE& response);
    void AddEventLine(const CTradeEventItem& item);
    // Openers and the one-click order; refusals are posted as notices.
    int CheckQuoteConnection();
    void OpenOrderWindow(std::int32_t productId, const CString& code, int direction, int orderKind);
    void OpenDealWindow(std::int32_t productId, std::uint32_t id, int lineKind, double price);
    void OpenDealWindowById(std::int32_t productId, std::uint32_t id, int lineKind);
    // quickClose: a position closes at once when the close mode says so (the panel's price cell).
    void CancelOrderOrClose(std::int32_t productId, std::uint32_t id, int lineKind, bool quickClose = false, double price = 0);
    // The panel's deviation switch: set, a close without confirmation sends the deviation shown;
    // clear, it sends 0.
    void SetDeviationDefault(bool on) { m_bDeviationDefault = on; }
    // After a trade request timed out nobody knows the account's state: the trading link is
    // dropped and made again, which loads every list anew (also while the link is up).
    void ReloadAllIndent();
    // Counts the session's resets (reconnect, kick-out, account switch): a trade window opened
    // under an earlier count holds ids of a session that is gone.
    std::uint32_t SessionGeneration() const { return m_nSessionGen; }
    bool IsDeviationDefault() const { return m_bDeviationDefault; }
    // The batch close of a product's positions on one side, guarded as a single close is.
    void OpenBatchClose(const std::string& code, bool buyPositions);
    bool FlashOrder(std::int32_t productId, int direction, int range, double lots);
    void OpenWebPage(int code);
    void OpenServiceUrl();
    void ShowTradePane();
    // The swap history (the Trade menu's "Rate History"), centred and on top when hidden.
    void ShowSwapHistory();
    void RefreshWebPages();
    // Requests from outside by WM_COPYDATA's kind: 3 the not-logged-in notice, 4 the trade pane,
    // 5 the swap history; any other kind does nothing.
    LRESULT OnCopyDataRequest(ULONG_PTR kind);
    static CString GetTradeForbidText(int reason);
    static CString GetCloseForbidText(int flag, int status);
    // Trade summary log ("output.txt", on only while "openoutput.txt" is in the program folder).
    bool IsTradeLogOn();
    void ClearTradeLog();
    void WriteTradeLog(const CString& text, bool withPrefix);
    void WriteTradeSummary();
    void SetTradeSummary(const CString& text) { m_strTradeSummary = text; }
    CString GetTradeSummary() const { return m_strTradeSummary; }
    // ---- Server push notices ----
    LRESULT OnPushNotice(WPARAM kind, LPARAM text);

    // ---- Trading-server speed test ----
    static constexpr UINT kSpeedTestFirstMs = 20000;     // after a trading login
    static constexpr UINT kSpeedTestEveryMs = 600000;
    // Takes the speed test (null: the library's own), tells it where to report and which
    // environment to test. The window owns it from now on.
    void InitSpeedTest(IPingrove* tester = nullptr);
    void ReleaseSpeedTest();
    IPingrove* GetSpeedTester() const { return m_pPingrove; }
    void SetSpeedTestEnvironment(int demo);
    // Timer 104: a test of the trading servers while quotes and the trade server are up.
    void StartSpeedTest();
    LRESULT OnSpeedTestResult(WPARAM wParam, LPARAM lParam);

    // ---- Status panel ----
    // Hot-item numbers of the caption items.
    enum PanelItem : int { PANEL_NONE = -1, PANEL_CLOSE = 0, PANEL_POSITIONS = 11, PANEL_NEWS = 12, PANEL_REPORTS = 13,
                           PANEL_ACCOUNT = 14, PANEL_MINI = 15, PANEL_WINDOW_MODE = 16 };
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    // Places the caption items, the trade window and the reconnect button for a client size.
    void LayoutPanel(int cx, int cy);
    void PaintPanel(CDC* dc);
    // What the status line under the caption says for the trading channel's state.
    CString GetStatusLineText() const;
    CRect GetItemRect(int item) const;
    int ItemAt(CPoint point) const;
    int GetHotItem() const { return m_nHotItem; }
    bool IsItemPressed() const { return m_bItemPressed; }
    int GetPanelRepaints() const { return m_nPanelRepaints; }
    // The trade module's language code (1 English) and mini mode decide the items' texts and places.
    void SetTradeLanguage(int code);
    int GetTradeLanguage() const { return m_nTradeLang; }
    void SetMiniMode(bool mini);
    // Enters (true) or leaves mini mode; entering is refused while a message box waits for an
    // answer (the user is told). False when refused.
    bool SwitchMiniMode(bool on);
    // The order window for a product by its trade code: a notice while the trading channel is
    // not logged in; a trade window that is sending comes to the front instead.
    LRESULT OnOpenOrderRequest(const char* tradeCode);
    // The session window closes on request (WM_COPYDATA kind 0, WM_CLOSE): the trade windows
    // end, the gateway channels close, the lists empty and the window hides.
    void CloseOnRequest();
    bool IsMiniMode() const { return m_bMiniMode; }
    void SetWindowMode(bool on);
    bool GetWindowMode() const { return m_bWindowMode; }
    CRect GetTradeWndRect() const { return m_rcTradeWnd; }
    // The control library's trade window in that rectangle: one small window per traded
    // product; a click asks this window for an order window (WM_TRADE_OPEN_ORDER).
    CGoldTradeWnd& TradeWnd() { return m_tradeWnd; }
    // The balloon tip the session window keeps from start-up (nothing in the program shows it).
    CXInfoTip& InfoTip() { return m_infoTip; }
    // The window-mode caption button: full (501 x 164) or compact (501 x 90).
    void ToggleWindowMode();
    CRect GetReconnectButtonRect() const { return m_rcReconnect; }

    // ---- Account switch ----
    // Moves the running program to another account of the same person (real 1, demo 0) and
    // marks the switch. This is the call the login window and the binding dialogs use.
    void SwitchLoginEx(int real, const CString& account, const CString& password);
    // Environment 0 real, 1 demo: ends the session, shuts market data down, installs the new
    // environment and credentials, reopens the settings database and restarts the trade link.
    void DoSwitchLogin(int env, const CString& account, const CString& password);
    // The lists of the new account have arrived.
    void OnAccountSwitched();
    int GetAccountSwitchFlag() const { return m_bAccountSwitch; }
    void SetAccountSwitchFlag(int v) { m_bAccountSwitch = v; }

    // ---- Real and demo account switching ----
    // The account centre (not owned; null: nothing to switch with).
    void SetRealDemoCenter(IRealDemoCenter* center) { m_pRealDemo = center; }
    IRealDemoCenter* GetRealDemoCenter() const { return m_pRealDemo; }
    // The toolbar's real/demo switch, the demo user's move to a real account and the request for
    // a real account.
    void SwitchRealDemo();
    void SwitchDemoToReal();
    void RegisterRealAccount();
    void QueryBindAccount(const CString& phone, const CString& password, int type, HWND wnd);
    // Answers of the account centre; each takes over its record.
    void HandlerLoginConfigCenterResult(std::unique_ptr<RealDemoWebReply> reply, UINT message, int kind);
    void HandlerSwitchDemo2Real(std::unique_ptr<RealDemoAnswer> answer);
    void HandlerSwitchReal2Demo(std::unique_ptr<RealDemoAnswer> answer);
    void HandlerNewDemo(std::unique_ptr<RealDemoAnswer> answer);
    void HandlerBindCustomer(std::unique_ptr<RealDemoAnswer> answer);
    void HandlerNoRealAccount(const CString& phone, const CString& uuid, int asked);
    // The messages of the account centre and the binding dialogs; false for any other message.
    bool HandleRealDemoMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The mobile number of the login information (empty when the user has none).
    CString GetLoginPhone() const;
    bool IsWaitingShown() const { return m_bWaitingShown; }

private:
    struct ServerEntry {
        CString host;
        std::uint16_t port = 0;
        int type = 0;
    };
    static const char16_t* SectionOf(int channel);
    int ReadCount(int channel) const;
    ServerEntry ReadServer(int channel, int index) const;
    TradeProxy LoadProxy() const;
    // Connects channel c to its current index (state Connecting); an empty entry fails the attempt.
    void ConnectCurrent(int channel);
    void OnTradeListExhausted();
    void StartRetryCountdown(int seconds, int buttonText);
    int RandomCountdown();
    void ShowDisplayState();
    void StartTimer(UINT_PTR id, UINT ms);
    void StopTimer(UINT_PTR id);
    void ShowReconnectButton(int textId);
    void HideReconnectButton();
    void RemoveChannelMessages(int channel);
    void Post(UINT msg, WPARAM w, LPARAM l);
    void ListComplete(int which);
    // Asks a page of the day's deals and waits for it at most s_dealsTimeoutMs.
    void AskDeals(std::uint32_t offset);
    void HandOverOrders();
    void HandOverPositions();
    void HandOverDeals();
    void ResetListState();
    std::int64_t Now() const { return m_nowMs(); }
    void SaveList(int kind, const std::vector<std::uint8_t>* raw, std::uint32_t total, std::uint32_t count);
    KVZ3_CHICANG_INDENT MakeRow(const _st_Data2_Pos& pos) const;
    void PriceEntry(TradeProductEntry* entry, const TradeQuote& quote);
    void AddRowToProductInfo(const KVZ3_CHICANG_INDENT& row);
    void RemoveRowFromProductInfo(const KVZ3_CHICANG_INDENT& row);
    void ApplyRowChangeToProductInfo(const KVZ3_CHICANG_INDENT& now, const KVZ3_CHICANG_INDENT& old);
    // Rows whose profit converts to USD through another product's quote, by that product; lets a
    // quote skip the search for linked rows when no row depends on it.
    void CountConversion(const KVZ3_CHICANG_INDENT& row, int delta);
    void RecountConversions();
    std::map<std::int32_t, int> m_conversionRows;

    CTradeData* m_store;
    CInterfaceSymbol* m_symbols;
    std::unique_ptr<ITradeSessionLink> m_session;
    IGoldTraderHooks* m_hooks;
    CLoginDlg* m_pLoginForm = nullptr;
    CWnd* m_pOwner = nullptr;

    int m_state[kChannels] = {CS_IDLE, CS_IDLE};
    int m_index[kChannels] = {1, 1};
    int m_count[kChannels] = {1, 1};
    int m_fail[kChannels] = {0, 0};
    std::int64_t m_lastKeepAlive[kChannels] = {0, 0};
    int m_bReconnect = 0;
    int m_bKickedOut = 0;
    int m_nKickReason = 0;
    int m_nTradeCountdown = 0;
    int m_nMsgCountdown = 30;
    int m_nDisplayState = 0;
    bool m_bBackupUsable = false;
    bool m_bBackupInUse = false;
    bool m_bReconnectShown = false;
    int m_nReconnectText = 0;
    std::set<UINT_PTR> m_timers;

    CString m_strEnv = u"Demo";
    CString m_strServerFile;
    CString m_strToken;
    std::string m_strCertFile;
    std::uint32_t m_uAccountId = 0;
    std::uint32_t m_uGroupId = 0;
    std::uint32_t m_uLoginUserId = 0;
    std::uint32_t m_uCompanyId = 0;

    // List loading of one login.
    std::uint8_t m_bOrdersLoaded = 0;
    std::uint8_t m_bPositionsLoaded = 0;
    std::uint8_t m_bDealsLoaded = 0;
    std::uint8_t m_bSymbolsLoaded = 0;
    std::uint8_t m_bOrdersHanded = 0;
    std::uint8_t m_bPositionsHanded = 0;
    std::uint8_t m_bDealsHanded = 0;
    std::uint8_t m_bMainShown = 0;
    bool m_bLinkLost = false;  // the logged-in session's link dropped; cleared once its lists are back
    std::uint8_t m_bListFailed = 0;
    std::uint8_t m_bDealsFailed = 0;
    TradeListVersion m_listVersion;
    std::uint32_t m_uVersionsReceived = 0;
    std::uint32_t m_uSymbolListComplete = 0;
    std::uint32_t m_uTradeTimeListComplete = 0;
    std::uint32_t m_uSymbolNextOffset = 0;
    std::uint32_t m_uTradeTimeNextOffset = 0;
    std::set<std::int32_t> m_tradedProducts;
    bool m_bMsgLoginSent = false;

    // Order handling.
    ITradeWindows* m_windows;
    bool OpenCheck(std::int32_t productId, const char* logName, bool logRefusal);
    void PostNotice(const CString& text);
    std::int32_t ProductIdOfSymbol(const CString& symbol) const;
    int m_nTradeLogSwitch = 0;     // -1 off, 1 on, other: not yet tested
    int m_nTradeLogWriter = 0;     // 1000 on, -1000 off, other: not yet settled
    CString m_strTradeSummary;
    IPingrove* m_pPingrove = nullptr;

    // Status panel.
    struct PanelResources;
    struct PanelDeleter {
        void operator()(PanelResources* p) const;
    };
    void CreatePanelResources();
    void UpdateReconnectButton();
    void RepaintPanel();
    std::unique_ptr<PanelResources, PanelDeleter> m_pPanel;
    CRect m_rcItems[7];            // close box, then items 11 to 16
    int m_nHotItem = PANEL_NONE;
    bool m_bItemPressed = false;
    bool m_bWindowMode = true;
    bool m_bMiniMode = false;
    bool m_bDeviationDefault = true;
    std::uint32_t m_nSessionGen = 0;
    int m_nTradeLang = 2;
    int m_nPanelRepaints = 0;
    CRect m_rcTradeWnd;
    CXInfoTip m_infoTip;
    CGoldTradeWnd m_tradeWnd;
    // Every traded product gets its trade window (after the lists are in).
    void RefillTradeWnd();
    CRect m_rcReconnect;
    int m_bAccountSwitch = 0;
    IRealDemoCenter* m_pRealDemo = nullptr;
    bool m_bWaitingShown = false;
    void ShowWaiting(bool show);
    void StartWebLogin(int flag, UINT message, int kind);
    void EndSessionForNewLogin();
    CString AnswerErrorText(const RealDemoAnswer& answer) const;
    void ConfirmPassword(int textId, const CString& shown, const CString& realAccount, const CString& demoAccount,
                         int bindReal = 0, int code = 0);
};
