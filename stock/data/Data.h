// The hub of the market data: owns every market store, keeps the bourse and trading-time tables
// that the client sends, and answers the trading-session questions of the charts and the trade
// side.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "core/MyCriticalSection.h"
#include "data/BuySellData.h"
#include "data/DataBase.h"
#include "data/DetailData.h"
#include "data/Dict.h"
#include "data/FenLei.h"
#include "data/KLineData.h"
#include "data/MarketClock.h"
#include "data/MarketData.h"
#include "data/UptrendData.h"
#include "data/ZiXuan.h"
#include "outside/tessfeed/TessFeed.h"

class CData : public CDataBase {
public:
    static CData* GetInstance();

    CData();
    ~CData() override;

    bool Init() override;
    void ClearData() override;

    CDict& GetDict() { return m_dict; }
    CMarketData& GetMarketData() { return m_market; }
    CUptrendData& GetUptrendData() { return m_uptrend; }
    CKLineData& GetKLineData() { return m_kline; }
    CDetailData& GetDetailData() { return m_detail; }
    CBuySellData& GetBuySellData() { return m_buySell; }
    CZiXuan& GetZiXuan() { return m_zixuan; }
    CFenLei& GetFenLei() { return m_fenlei; }

    // Tells the quote store's windows to reload and drops the ticks of that product class.
    void ClearBourseData(int kind);
    void NotifyAllQuotes();
    void OnNetFlow(const NetFlowRecord* rec);
    void SaveBourseInfo(const BourseInfoPayload* payload);
    void SaveBourseTime(const BourseTimeRecord* rec);
    void ClearTradeTimes();
    bool GetBourseRecord(std::int32_t key, std::array<std::uint8_t, 20>& out) const;

    // Row numbers (1 based) of the page last built for a market group.
    std::map<std::int32_t, int> FindMarketGroup(std::uint32_t group) const;
    void SetMarketGroupRow(std::uint32_t group, std::int32_t id, int row);

    bool GetBourseSessionTime(std::int32_t id, int& sh, int& sm, int* eh = nullptr, int* em = nullptr) const;
    // Changes whenever a trading-time record is stored or the table is cleared.
    unsigned GetTradeTimesVersion() const { return m_tradeTimesVersion.load(std::memory_order_acquire); }
    // The same at a market time the caller already read.
    bool GetBourseSessionTimeAt(std::int32_t id, std::int64_t now, int& sh, int& sm, int* eh = nullptr,
                                int* em = nullptr) const;
    bool GetTradeSession(std::int64_t t, std::int32_t id, TradeSession* out) const;
    bool GetTradeSessionAt(std::int32_t id, TradeSession* out, std::int64_t t) const;
    bool GetDefaultTradeSession(std::int32_t id, TradeSession* out) const;
    void UpdateDaylightSaving();
    void GetDaylightSavingBounds(std::int64_t& start, std::int64_t& end) const;

    // The first quote requests after the first dictionary delivery.
    void RequestFirstQuotes();

    std::atomic<int> m_nSnapshotNum{0};
    std::atomic<int> m_nNetFlowTotal{0};
    std::atomic<int> m_nNetFlowCurrent{0};
    std::atomic<int> m_nPackageNum{0};

private:
    void CachedDstDates(std::int64_t now, std::int64_t& start, std::int64_t& end) const;

    CDict m_dict;
    CMarketData m_market;
    CUptrendData m_uptrend;
    CKLineData m_kline;
    CDetailData m_detail;
    CBuySellData m_buySell;
    CZiXuan m_zixuan;
    CFenLei m_fenlei;
    mutable CMyCriticalSection m_lock;  // bourse map and DST bounds
    std::map<std::int32_t, std::array<std::uint8_t, 20>> m_bourses;
    mutable CMyCriticalSection m_groupLock;  // market groups and trading times
    std::map<std::uint32_t, std::map<std::int32_t, int>> m_groups;
    std::unordered_map<std::int32_t, BourseTimeRecord> m_tradeTimes;
    std::atomic<unsigned> m_tradeTimesVersion{0};
    std::int64_t m_dstStart = 0;
    std::int64_t m_dstEnd = 0;
};
