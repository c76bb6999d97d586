// The one object through which the terminal talks to the market-data client: it receives every
// reply and push on the client's threads and hands them to the stores, and it forwards the
// requests of the stores and views to the history and market interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "data/SubscriptionRegistry.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/CString.h"

class CDataInterface : public IKDataCallBack, public tessfeed::IKQuoteRunCallBack {
public:
    static CDataInterface* GetInstance();

    CDataInterface() = default;
    ~CDataInterface() override;

    // Pushed quotes handed to the stores since the start (the soak run's rate).
    std::uint64_t QuotesHandled() const { return m_quotesHandled.load(std::memory_order_relaxed); }

    // ---- Callbacks (client threads) ----
    int OnNotifyMarket(const PushedQuote* q) override;
    // Consecutive pushes as the client read them: stored as OnNotifyMarket would, one by one.
    int OnNotifyMarketRun(PushedQuote* quotes, std::size_t count) override;
    int OnMarket(const MarketListPage* page, int notify) override;
    int OnKLine(const PushedKLine* rec) override;
    int OnPriPriceFeed(const ResultRecord* rec) override;
    int OnTick(const PushedTicks* rec) override;
    int OnFinance(const FinancePayload* rec) override;
    int OnDict(const DictPayload* rec) override;
    int OnUptrend(const PushedUptrend* rec) override;
    int OnServerTime(std::uint32_t seconds) override;
    int OnServerState(const ServerStateRecord* rec) override;
    int OnBourseInfo(const BourseInfoPayload* rec) override;
    int OnBuySell(const BuySellPayload* rec) override;
    int OnSnapShotMarket(const PushedQuote* q) override;
    int OnLoginState(const LoginStateRecord* rec) override;
    int OnSpreadInfo(const SpreadInfoPayload* rec) override;
    int OnNotifyMarketState(const MarketStateRecord* rec) override;
    int OnNotifySnapshotNum(int number) override;
    int OnPastDictNotify(const PastDictPayload* rec) override;
    int OnNominalPriceNotify(const SpecialPriceRecord* rec) override;
    int OnFairPriceNotify(const SpecialPriceRecord* rec) override;
    int OnJiesuanPriceNotify(const SpecialPriceRecord* rec) override;
    int OnDataSrcState(int connected) override;
    int OnNetFlow(const NetFlowRecord* rec) override;
    int OnPackageNum(int number) override;
    int OnBourseTime(const BourseTimeRecord* rec) override;

    // ---- Requests ----
    int Login(const CString& userName, bool history);
    int ReqZiXuan(std::int32_t reqId, const std::vector<ZiXuanItem>& items);
    int ReqMarket(const ReqMarketRecord& rec);
    int ReqUptrend(const ReqUptrendRecord& rec);
    int ReqKLine(const ReqKLineRecord& rec);
    int ReqTick(const ReqTickRecord& rec);
    int ReqCancel(const ReqCancelRecord& rec);
    int ClearHistoryData(const ClearDataRecord& rec);
    int InformExit();
    bool HasHistory() const;
    bool HasMarket() const;
    // The process-wide request id: taken and incremented for every request (starts at 1).
    static std::int32_t NextRequestId();

    // ---- Subscriptions ----
    void AddSubscription(std::int32_t id);
    void RemoveSubscription(std::int32_t id, bool related);
    int ReplaceSubscription(std::int32_t oldId, std::int32_t newId, bool related);
    int SendSubscription(bool onlyIfChanged);
    SubscriptionRegistry& GetRegistry() { return m_registry; }

    // ---- Start, restart and stop of the client ----
    // Start (user-interface thread): stops the clients running, if any, then creates and
    // initialises both interfaces.
    void Start(const std::vector<std::uint8_t>& serverBlock);
    // Later starts: a worker thread stops the old clients, waits a second and starts new ones.
    void Restart(const std::vector<std::uint8_t>& serverBlock);
    void RestartKDataInterfaces(const std::vector<std::uint8_t>& serverBlock, int pauseMs = 1000);
    // The server block of a tessfeed.ini: section "stocksvr", keys "count", "IP<n>" and "port<n>";
    // every server serves both the market and the history interface. Empty when none is usable.
    static std::vector<std::uint8_t> BuildServerBlockFromIni(const CString& iniPath, int clientType = 0);
    // Start with the servers of the environment's tessfeed.ini; false when it names none.
    bool StartFromConfig();
    // Stops and frees both clients; no callback follows once it returns.
    void Stop();
    // Installs ready-made interfaces (tests and the benchmark).
    void SetInterfaces(IKDataInterface* history, IKDataInterface* market);
    // The market server the running market client was started on: the first market server of
    // its block (the one it connects to first); empty while no client runs.
    CString MarketServer() const;

    std::atomic<bool> m_bHistoryLoggedIn{false};
    std::atomic<bool> m_bMarketLoggedIn{false};
    // Market logins sent since the start: a reconnection shows as a new count even when the link
    // was down for less time than anyone looked.
    std::atomic<int> m_nMarketLogins{0};

private:
    std::atomic<std::uint64_t> m_quotesHandled{0};
    template <class F>
    int WithHistory(F f) const;
    template <class F>
    int WithMarket(F f) const;
    void TakeInterfaces(IKDataInterface*& history, IKDataInterface*& market);
    void StartClients(const std::vector<std::uint8_t>& serverBlock);

    SubscriptionRegistry m_registry;
    // Guards the two pointers: a request holds it for its call, a restart swaps under it and
    // stops the old clients after releasing it.
    mutable std::mutex m_ifLock;
    IKDataInterface* m_history = nullptr;
    IKDataInterface* m_market = nullptr;
    CString m_strMarketServer;  // under m_ifLock
    std::mutex m_restartLock;
    std::thread m_restart;
};
