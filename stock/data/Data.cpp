/*
 * Connects the market stores and answers session questions from the tables the client fills.
 * Incoming records are copied into maps under one of two locks: m_lock for bourse records and
 * daylight-saving bounds, m_groupLock for group rows and trading times. A session query prefers
 * the stored trading-time record, then falls back to fixed hours or the session table, choosing
 * summer or winter hours by the daylight-saving dates. Init must run before group rows can be
 * stored, as it creates the groups.
 */
#include "data/Data.h"

#include <climits>
#include <cstring>
#include <ctime>

#include "core/LangPublic.h"
#include "core/MyAutoLock.h"
#include "core/TraceLog.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/DataTradeBridge.h"
#include "data/PriceHelpers.h"

namespace {
constexpr std::uint32_t kMarketGroups[] = {0x80302, 0x80301, 0x80304, 0x80305, 0x80303, 0xFF};
constexpr std::int64_t kDefaultSessionCutover = 1310832000;  // 2011-07-16 16:00:00 UTC
}  // namespace

CData* CData::GetInstance() {
    // Created on the first call and never deleted, so it stays usable while other static objects
    // are being destroyed at exit.
    static CData* instance = new CData();
    return instance;
}

CData::CData() = default;
CData::~CData() = default;

bool CData::Init() {
    InstallDataTradeServices();
    CLangPublic::SetDictionaryHook([](int lang) { CData::GetInstance()->GetDict().OnLanguageChanged(lang); });
    GetUserTimeZone();
    m_kline.Init();
    m_zixuan.Init();
    CMyAutoLock l(m_groupLock);
    // Indexing creates an empty row map for each group. SetMarketGroupRow ignores groups it does
    // not find, so a new market group has to be added to kMarketGroups.
    for (std::uint32_t g : kMarketGroups) m_groups[g];
    return true;
}

void CData::ClearData() {
    m_zixuan.ClearData();
    m_fenlei.ClearData();
    m_detail.ClearData();
    m_kline.ClearData();
    m_uptrend.ClearData();
    m_market.ClearData();
    m_buySell.ClearData();
    m_dict.ClearData();
    // Taken only after the stores are cleared, so m_lock is not held during their calls. Group
    // rows and trading times are left in place; ClearTradeTimes drops the latter.
    CMyAutoLock l(m_lock);
    m_bourses.clear();
    m_dstStart = m_dstEnd = 0;
}

void CData::ClearBourseData(int kind) {
    m_market.Notify(DU_BOURSE_CLEARED, 0);
    m_detail.ClearBourseTicks(kind);
}

void CData::NotifyAllQuotes() { m_market.Notify(DU_ALL_QUOTES, -1); }

void CData::OnNetFlow(const NetFlowRecord* rec) {
    if (!rec) return;
    m_nNetFlowTotal = rec->total;
    m_nNetFlowCurrent = rec->current;
    // Comes after both stores, so a listener reads the new figures.
    Notify(DU_NET_FLOW, 0);
}

void CData::SaveBourseInfo(const BourseInfoPayload* payload) {
    if (!payload) return;
    // The records follow directly behind the payload header. A key that occurs twice ends with the
    // later record's data.
    const auto* recs = reinterpret_cast<const BourseRecord*>(payload + 1);
    CMyAutoLock l(m_lock);
    for (std::uint16_t i = 0; i < payload->count; ++i) {
        auto& slot = m_bourses[recs[i].key];
        std::memcpy(slot.data(), recs[i].data, 20);
    }
}

bool CData::GetBourseRecord(std::int32_t key, std::array<std::uint8_t, 20>& out) const {
    CMyAutoLock l(m_lock);
    auto it = m_bourses.find(key);
    if (it == m_bourses.end()) return false;
    out = it->second;
    return true;
}

void CData::SaveBourseTime(const BourseTimeRecord* rec) {
    if (!rec) return;
    // Written on the client's thread and read on the user-interface thread: under the lock.
    CMyAutoLock l(m_groupLock);
    m_tradeTimes[rec->productId] = *rec;
    // Raised after the table has changed and while the lock is still held; a reader that sees the
    // new number and then takes the lock finds the new record.
    m_tradeTimesVersion.fetch_add(1, std::memory_order_release);
}

void CData::ClearTradeTimes() {
    CMyAutoLock l(m_groupLock);
    m_tradeTimes.clear();
    m_tradeTimesVersion.fetch_add(1, std::memory_order_release);
}

std::map<std::int32_t, int> CData::FindMarketGroup(std::uint32_t group) const {
    CMyAutoLock l(m_groupLock);
    auto it = m_groups.find(group);
    // Returns a copy, so the caller can walk it without the lock; an unknown group gives an empty
    // map.
    return it == m_groups.end() ? std::map<std::int32_t, int>() : it->second;
}

void CData::SetMarketGroupRow(std::uint32_t group, std::int32_t id, int row) {
    CMyAutoLock l(m_groupLock);
    auto it = m_groups.find(group);
    if (it != m_groups.end()) it->second[id] = row;
}

void CData::CachedDstDates(std::int64_t now, std::int64_t& start, std::int64_t& end) const {
    // The year of a time is looked up once per hour; the dates once per year.
    thread_local std::int64_t cachedDay = INT64_MIN;
    thread_local int cachedYear = 0;
    const std::int64_t day = now / 3600;
    if (day != cachedDay) {
        const time_t tt = static_cast<time_t>(now);
        struct tm v{};
        localtime_r(&tt, &v);
        cachedYear = v.tm_year;
        cachedDay = day;
    }
    // Per thread, so no lock is needed. tm_year counts from 1900, so -1 matches no current year
    // and the first call fetches the dates.
    thread_local int datesYear = -1;
    thread_local std::int64_t datesStart = 0, datesEnd = 0;
    if (datesYear != cachedYear) {
        GetDaylightSavingDates(now, datesStart, datesEnd);
        datesYear = cachedYear;
    }
    start = datesStart;
    end = datesEnd;
}

bool CData::GetBourseSessionTime(std::int32_t id, int& sh, int& sm, int* eh, int* em) const {
    return GetBourseSessionTimeAt(id, GetMarketTime(), sh, sm, eh, em);
}

bool CData::GetBourseSessionTimeAt(std::int32_t id, std::int64_t now, int& sh, int& sm, int* eh, int* em) const {
    BourseTimeRecord rec;
    {
        // Held just long enough to copy the record; the date lookup below runs without it.
        CMyAutoLock l(m_groupLock);
        auto it = m_tradeTimes.find(id);
        if (it == m_tradeTimes.end()) return false;
        rec = it->second;
    }
    std::int64_t start = 0, end = 0;
    CachedDstDates(now, start, end);
    // The start moment already counts as summer, the end moment no longer does.
    const bool summer = now >= start && now < end;
    const int s = summer ? rec.summerStart : rec.winterStart;
    const int e = summer ? rec.summerEnd : rec.winterEnd;
    // Times are minutes from midnight and may run into the next day: 1320 gives 22:00, 1500 gives
    // 01:00.
    sh = (s / 60) % 24;
    sm = s % 60;
    if (eh) *eh = (e / 60) % 24;
    if (em) *em = e % 60;
    return true;
}

bool CData::GetTradeSession(std::int64_t t, std::int32_t id, TradeSession* out) const {
    if (!out) return false;
    out->spanCount = 1;
    std::uint32_t key = 0;
    int decimals = 2;
    const bool known = m_dict.GetKeyAndDecimals(id, key, decimals);
    // For an unknown product the caller's decimals stay untouched, even if a trading-time record
    // is found.
    if (known) out->decimals = decimals;
    TradeSpan& sp = out->spans[0];
    int sh = 0, sm = 0, eh = 0, em = 0;
    if (GetBourseSessionTime(id, sh, sm, &eh, &em)) {
        sp = {static_cast<std::uint8_t>(sm), static_cast<std::uint8_t>(sh), static_cast<std::uint8_t>(em),
              static_cast<std::uint8_t>(eh)};
        return true;
    }
    // With neither a trading-time record nor a dictionary entry there is nothing to derive a
    // session from.
    if (!known) return false;
    const std::int64_t cutover = datasvc::HistoryCutover();
    if (t != 0 && cutover != 0 && t < cutover) {
        // Spans are written start minute, start hour, end minute, end hour, so this one is 21:00
        // to 21:00.
        sp = {0, 21, 0, 21};
        return true;
    }
    std::int64_t start = 0, end = 0;
    CachedDstDates(t ? t : GetMarketTime(), start, end);
    // A t of 0 stands for no particular time: it takes the summer hours and weekday 0.
    const bool summer = t == 0 || (t >= start && t < end);
    const int weekday = t == 0 ? 0 : GetMarketWeekday(t) - 1;
    if (datasvc::SessionTable(m_dict.GetCode(id), weekday, summer, sh, sm, eh, em)) {
        sp = {static_cast<std::uint8_t>(sm), static_cast<std::uint8_t>(sh % 24), static_cast<std::uint8_t>(em),
              static_cast<std::uint8_t>(eh % 24)};
    } else {
        sp = {0, 3, 0, 3};
    }
    return true;
}

bool CData::GetTradeSessionAt(std::int32_t id, TradeSession* out, std::int64_t t) const {
    // A t of 0 skips the cutover test and goes through the full lookup.
    if (t != 0 && t < kDefaultSessionCutover) return GetDefaultTradeSession(id, out);
    return GetTradeSession(t, id, out);
}

bool CData::GetDefaultTradeSession(std::int32_t id, TradeSession* out) const {
    if (!out) return false;
    out->decimals = 2;
    out->spanCount = 1;
    int sh = 0, sm = 0;
    // Only the start is asked for and used for both ends. Without a record the hour and minute
    // stay 0.
    GetBourseSessionTime(id, sh, sm);
    out->spans[0] = {static_cast<std::uint8_t>(sm), static_cast<std::uint8_t>(sh), static_cast<std::uint8_t>(sm),
                     static_cast<std::uint8_t>(sh)};
    return true;
}

void CData::UpdateDaylightSaving() {
    // Shifts the server time back five hours (18000 seconds) before taking the year, so a server
    // clock reading 03:00 on 1 January still yields the previous year's dates.
    const std::int64_t base = static_cast<std::int64_t>(GetMarketServerTime()) - 18000;
    const time_t tt = static_cast<time_t>(base);
    struct tm v{};
    gmtime_r(&tt, &v);
    std::int64_t march = 0, november = 0;
    DstMoments(v.tm_year + 1900, march, november);
    {
        // Both bounds change under one lock, so GetDaylightSavingBounds cannot return a start and
        // an end from different years.
        CMyAutoLock l(m_lock);
        m_dstStart = march;
        m_dstEnd = november;
    }
    s_nTimeDiff = 0;
    s_nDataSeason = -1;
    WriteLog(1, u"***** s_nTimeDiff :%d ,  s_nDataSeason: %d****;", 0, -1);
}

void CData::GetDaylightSavingBounds(std::int64_t& start, std::int64_t& end) const {
    CMyAutoLock l(m_lock);
    start = m_dstStart;
    end = m_dstEnd;
}

void CData::RequestFirstQuotes() {
    CDataInterface* di = CDataInterface::GetInstance();
    for (std::int32_t id : {m_dict.GetFirstQueryId(), m_dict.GetFirstTradable()}) {
        if (!id) continue;
        QuoteRecord rec;
        QuoteRequestBlock req{0, 0, di->NextRequestId()};
        m_market.GetOneMarket(id, &rec, &req, true);
    }
    for (std::uint32_t group : {0x80301u, 0x80302u, 0x80304u, 0x80303u}) {
        const int n = m_fenlei.GetProductCount(group);
        if (n <= 0) continue;
        QuoteRequestBlock req{0, 0, di->NextRequestId()};
        // The count is capped at 1024 before it is narrowed to 16 bits; 70000 products would
        // otherwise wrap to 4464.
        m_market.RequestMarketList(group, 0, 1, static_cast<std::uint16_t>(std::min(n, 1024)), &req);
    }
}
