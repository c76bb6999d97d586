/*
 * Passes the market-data client's replies and pushes on to the stores, and the program's requests
 * back to the client. Handlers run on the client's threads: those that take a record drop a null
 * one, many return 1 once the running flag is clear, and the rest of the work is mostly a log line
 * and one store call. Requests go the other way through WithHistory or WithMarket, which hold
 * m_ifLock for the whole call. Start, restart and stop swap the two client pointers under that
 * lock but shut the old clients down outside it, because their exit waits for threads whose
 * callbacks may want the same lock.
 */
#include "data/DataInterface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/State.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"

namespace {
// Shared by all threads that make requests; fetch_add hands back the value before the increment,
// so the ids run 1, 2, 3 with no two callers getting the same one.
std::atomic<std::int32_t> g_requestId{1};

bool Running() { return CState::GetInstance()->m_bRunning.load() != 0; }

// Splits a time into local calendar fields for the log lines. If the conversion fails, the year is
// 0 and the other fields are -1, so the caller still has defined values to print.
void LocalParts(std::int64_t t, int& y, int& mo, int& d, int& h, int& mi, int& s) {
    const time_t tt = static_cast<time_t>(t);
    struct tm v{};
    if (!localtime_r(&tt, &v)) {
        y = 0;
        mo = d = h = mi = s = -1;
        return;
    }
    // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024
    // and 1.
    y = v.tm_year + 1900;
    mo = v.tm_mon + 1;
    d = v.tm_mday;
    h = v.tm_hour;
    mi = v.tm_min;
    s = v.tm_sec;
}
}  // namespace

// The first call builds the object; the language makes other threads that arrive during it wait,
// so no lock is needed here.
CDataInterface* CDataInterface::GetInstance() {
    // Never deleted: the client threads may call back until they are stopped.
    static CDataInterface* instance = new CDataInterface();
    return instance;
}

// A std::thread destroyed while still joinable ends the process, so Stop has to join the restart
// worker before the members go away.
CDataInterface::~CDataInterface() { Stop(); }

std::int32_t CDataInterface::NextRequestId() { return g_requestId.fetch_add(1); }

// Runs f on the history client with m_ifLock held, so the client can't be swapped out and released
// in the middle of a request. The mutex is not recursive: f must not lead back, on the same
// thread, to anything else that takes it. With no client installed f is not run and the result is
// 0.
template <class F>
int CDataInterface::WithHistory(F f) const {
    std::lock_guard<std::mutex> l(m_ifLock);
    return m_history ? f(m_history) : 0;
}
// The same contract as WithHistory, for the market client. Both use one mutex, so a slow request
// to either client also holds up requests to the other.
template <class F>
int CDataInterface::WithMarket(F f) const {
    std::lock_guard<std::mutex> l(m_ifLock);
    return m_market ? f(m_market) : 0;
}

// The answer describes the moment of the call only. A restart may take the client away right
// after, so a request made on the strength of it can still return 0.
bool CDataInterface::HasHistory() const {
    std::lock_guard<std::mutex> l(m_ifLock);
    return m_history != nullptr;
}
bool CDataInterface::HasMarket() const {
    std::lock_guard<std::mutex> l(m_ifLock);
    return m_market != nullptr;
}

// ---- Callbacks ----

namespace {
// Prints the quote's time in UTC, unlike LocalParts, which gives local time. The CUR AMOUNT column
// is a constant 0.0 and is not read from the quote.
void LogPushedQuote(const PushedQuote* q) {
    const time_t tt = static_cast<time_t>(q->time);
    struct tm v{};
    gmtime_r(&tt, &v);
    WriteLog(5,
             u"Recv Notify Market, ID:%d, PRICE:%0.5f, OPEN:%0.6f, CLOSE:%0.6f, VOL:%0.2f, CUR VOL:%0.2f, "
             u"AMOUNT:%0.2f, CUR AMOUNT: %0.2f, TIME:%d, %02u:%02u:%02u, %d/%d/%d",
             q->productId, static_cast<double>(q->price), static_cast<double>(q->open),
             static_cast<double>(q->prevClose), static_cast<double>(q->volume), static_cast<double>(q->curVolume),
             static_cast<double>(q->amount), 0.0, static_cast<int>(q->time), static_cast<unsigned>(v.tm_hour),
             static_cast<unsigned>(v.tm_min), static_cast<unsigned>(v.tm_sec), v.tm_year + 1900, v.tm_mon + 1,
             v.tm_mday);
}
}  // namespace

int CDataInterface::OnNotifyMarket(const PushedQuote* q) {
    if (!q) return 0;
    if (!Running()) return 1;
    // A quote out of range is reported through LogRefusedPush and goes no further: it is neither
    // stored nor counted, yet the return value is the same 0 as for a stored one.
    if (!PushedPricesInRange(*q)) {
        LogRefusedPush(*q);
        return 0;
    }
    // The level is tested before the call so that the time conversion and the long argument list
    // cost nothing on each quote at lower log levels.
    if (GetLogLevel() >= 5) LogPushedQuote(q);
    CData::GetInstance()->GetMarketData().SaveOneMarket(q->productId, *q, QUOTE_PUSH);
    // Relaxed order is enough because the counter is a plain tally; no other data is published
    // through it.
    m_quotesHandled.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Handles a whole run with one running check and one store call. The log loop comes before the
// store's range check, so at level 5 refused quotes are printed here too, while OnNotifyMarket
// prints only those it accepts.
int CDataInterface::OnNotifyMarketRun(PushedQuote* quotes, std::size_t count) {
    if (!quotes || count == 0) return 0;
    if (!Running()) return 1;
    if (GetLogLevel() >= 5)
        for (std::size_t i = 0; i < count; ++i) LogPushedQuote(&quotes[i]);
    // Quotes out of range are refused on the way into the store.
    const std::size_t kept = CData::GetInstance()->GetMarketData().SavePushedQuotes(quotes, count);
    // Adds what the store kept and not what arrived: if it keeps 8 quotes of a run of 10, the
    // counter grows by 8.
    m_quotesHandled.fetch_add(kept, std::memory_order_relaxed);
    return 0;
}

int CDataInterface::OnMarket(const MarketListPage* page, int notify) {
    if (!page) return 0;
    if (!Running()) return 1;
    WriteLog(4, u"Recv Market, Bourse:%d, Seq:%d, Pos:%d, Num:%d", static_cast<int>(page->bourse),
             static_cast<int>(page->seq), static_cast<int>(page->pos), static_cast<int>(page->num));
    CData::GetInstance()->GetMarketData().SaveMarketList(page, notify != 0);
    return 0;
}

int CDataInterface::OnKLine(const PushedKLine* rec) {
    if (!rec) return 0;
    if (!Running()) return 1;
    WriteLog(3, u"Recv KLine, Code ID:%d, KLine Type:%d, Num:%d", rec->productId, rec->period, rec->count);
    CData::GetInstance()->GetKLineData().SaveKLine(rec->productId, rec->period, rec);
    return 0;
}

// The result code is only logged; no store is touched and nobody is notified.
int CDataInterface::OnPriPriceFeed(const ResultRecord* rec) {
    if (!rec) return 0;
    if (!Running()) return 1;
    WriteLog(1, u"Recv PriPriceFeed, ResultCode:%d", rec->result);
    return 0;
}

int CDataInterface::OnTick(const PushedTicks* rec) {
    if (!rec) return 0;
    if (!Running()) return 1;
    WriteLog(3, u"Recv Tick, Code ID:%d, Num:%d", rec->productId, rec->count);
    CData* data = CData::GetInstance();
    // Ticks already held are dropped when the store judges them outdated against this record. The
    // clearing must come before SaveTicks, or it would wipe the ticks just received; the reset
    // notice is likewise posted before the new ticks are saved.
    if (data->GetDetailData().IsStale(rec->productId, rec)) {
        data->GetDetailData().ClearProduct(rec->productId);
        data->Notify(DU_DETAIL_RESET, 0);
        WriteLog(3, u"DetailData OutTime DoClear ID(%d)", rec->productId);
    }
    data->GetDetailData().SaveTicks(rec->productId, rec);
    return 0;
}

int CDataInterface::OnFinance(const FinancePayload* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Finance, Num:%d", static_cast<int>(rec->count));
    CData::GetInstance()->GetMarketData().SaveFinance(rec);
    return 0;
}

// Has no running check, so a dictionary is also taken while the running flag is clear.
int CDataInterface::OnDict(const DictPayload* rec) {
    if (!rec) return 0;
    WriteLog(1, u"Recv Dict, Num:%d", static_cast<int>(rec->count));
    const CString dir = PathJoin(GetAppDir(), u"dict");
    // The folder is created on demand. A failure is logged with errno and the records are handed
    // on all the same.
    if (!PathIsDirectoryW(dir.GetString()) && !CreateDirectoryW(dir.GetString()))
        WriteLog(1, u"create dict dir : fail. code=%d", errno);
    CData::GetInstance()->GetDict().OnDict(rec);
    return 0;
}

int CDataInterface::OnUptrend(const PushedUptrend* rec) {
    if (!rec) return 0;
    if (!Running()) return 1;
    WriteLog(3, u"Recv Uptrend, Code ID:%d, Day:%d, Num:%d, Close:%0.4f", rec->productId,
             static_cast<int>(rec->dayStart), static_cast<int>(rec->count), static_cast<double>(rec->prevClose));
    CData::GetInstance()->GetUptrendData().SaveUptrend(rec->productId, rec->dayStart, rec);
    return 0;
}

// A time of 0 does not replace the market's server time, but the daylight-saving update and the
// trade store's SetServerTime still run, the latter receiving the 0.
int CDataInterface::OnServerTime(std::uint32_t seconds) {
    int y, mo, d, h, mi, s;
    LocalParts(seconds, y, mo, d, h, mi, s);
    WriteLog(3, u"Recv Sever Time: %d-%d-%d %d:%d:%d.", y, mo, d, h, mi, s);
    // The server-minus-local difference is not stored: the daylight-saving update below sets it
    // back to 0 at once, and a window reading it in between (on its own thread) would date the
    // trading day that many seconds off, a day the server does not have.
    if (seconds != 0) SetMarketServerTime(seconds);
    CData::GetInstance()->UpdateDaylightSaving();
    CTradeData::GetInstance()->SetServerTime(seconds);
    return 0;
}

int CDataInterface::OnServerState(const ServerStateRecord* rec) {
    if (!rec) return 0;
    WriteLog(3, u"Recv Sever State: %d!", rec->state);
    CState::GetInstance()->OnNetStateChange(rec);
    return 0;
}

int CDataInterface::OnBourseInfo(const BourseInfoPayload* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Bourse Info, Num:%d", static_cast<int>(rec->count));
    CData::GetInstance()->SaveBourseInfo(rec);
    return 0;
}

int CDataInterface::OnBuySell(const BuySellPayload* rec) {
    if (!rec) return 0;
    std::int32_t flagWord = 0;
    // Copies four bytes starting at flags into an integer for the log line; memcpy does this
    // without asking for alignment or breaking the aliasing rules.
    std::memcpy(&flagWord, &rec->flags, 4);
    WriteLog(5, u"Recv BuySell, Code ID:%d, flag:%d!", rec->productId, flagWord);
    CData::GetInstance()->GetBuySellData().SaveBuySell(rec->productId, rec);
    return 0;
}

// Snapshots have their own way into the store and do not add to m_quotesHandled, which counts
// pushed quotes only.
int CDataInterface::OnSnapShotMarket(const PushedQuote* q) {
    if (!q) return 0;
    if (!Running()) return 1;
    WriteLog(4,
             u"Recv SnapShot Market, ID:%d, PRICE:%0.5f, OPEN:%0.6f, CLOSE:%0.6f, VOL:%0.2f, CUR VOL:%0.2f, "
             u"AMOUNT:%0.2f, CUR AMOUNT: %0.2f, Buy:%0.2f, Sell:%0.2f, TIME:%d",
             q->productId, static_cast<double>(q->price), static_cast<double>(q->open),
             static_cast<double>(q->prevClose), static_cast<double>(q->volume), static_cast<double>(q->curVolume),
             static_cast<double>(q->amount), 0.0, static_cast<double>(q->buy), static_cast<double>(q->sell),
             static_cast<int>(q->time));
    CData::GetInstance()->GetMarketData().SaveSnapshot(q->productId, *q);
    return 0;
}

int CDataInterface::OnLoginState(const LoginStateRecord* rec) {
    if (!rec) return 0;
    WriteLog(3, u"Recv Login State, Sever Kind:%d State:%d, User Type:%d!", rec->serverKind, rec->state, rec->userType);
    CState::GetInstance()->OnLoginState(rec);
    return 0;
}

int CDataInterface::OnSpreadInfo(const SpreadInfoPayload* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Spread Info, Num:%d", rec->count);
    CData::GetInstance()->GetDict().SaveSpreadInfo(rec);
    return 0;
}

int CDataInterface::OnNotifyMarketState(const MarketStateRecord* rec) {
    if (!rec) return 0;
    WriteLog(5, u"Recv Notify Market State, Type:%d, State:%d.", static_cast<int>(rec->type), static_cast<int>(rec->state));
    // Two cases clear a market's data: state 5 for type 1 alone, and state 2 for whatever type the
    // record names. So type 1 with state 2 clears market 1 through the second branch, while type 3
    // with state 5 clears nothing.
    if (rec->type == 1 && rec->state == 5) CData::GetInstance()->ClearBourseData(1);
    else if (rec->state == 2) CData::GetInstance()->ClearBourseData(rec->type);
    return 0;
}

int CDataInterface::OnNotifySnapshotNum(int number) {
    WriteLog(4, u"Recv Notify snapshot num:%d.", number);
    CData::GetInstance()->m_nSnapshotNum = number;
    return 0;
}

int CDataInterface::OnPastDictNotify(const PastDictPayload* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Past Dict Notify, Num:%d.", rec->count);
    CData::GetInstance()->GetDict().SavePastSymbols(rec);
    return 0;
}

int CDataInterface::OnNominalPriceNotify(const SpecialPriceRecord* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Nominal Price Notify, CodeId:%d, Price:%.3f.", rec->productId, static_cast<double>(rec->price));
    CData::GetInstance()->GetMarketData().SetNominalPrice(rec->productId, rec);
    return 0;
}

int CDataInterface::OnFairPriceNotify(const SpecialPriceRecord* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Fair Price Notify, CodeId:%d, Price:%.3f.", rec->productId, static_cast<double>(rec->price));
    CData::GetInstance()->GetMarketData().SetFairPrice(rec->productId, rec);
    return 0;
}

int CDataInterface::OnJiesuanPriceNotify(const SpecialPriceRecord* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv Jiesuan Price Notify, CodeId:%d, Price:%.3f.", rec->productId, static_cast<double>(rec->price));
    CData::GetInstance()->GetMarketData().SetSettlementPrice(rec->productId, rec);
    return 0;
}

int CDataInterface::OnDataSrcState(int connected) {
    WriteLog(1, u"Recv data src state, is connected:%d.", connected);
    CState* st = CState::GetInstance();
    // The value is reduced to 0 or 1 and stored before the notice goes out, so a window that
    // reacts to it finds the new state. Only a loss is announced here; a connection just sets the
    // flag.
    st->m_bDataSrcConnected = connected != 0 ? 1 : 0;
    if (connected == 0) st->Notify(DU_DATASRC_LOST, 0);
    return 0;
}

int CDataInterface::OnNetFlow(const NetFlowRecord* rec) {
    if (!rec) return 0;
    WriteLog(4, u"Recv net flow, total:%d, current:%d.", rec->total, rec->current);
    CData::GetInstance()->OnNetFlow(rec);
    return 0;
}

int CDataInterface::OnPackageNum(int number) {
    WriteLog(4, u"Recv package num:%d.", number);
    // Stored before the notice, which carries no number itself: receivers have to read it from the
    // store.
    CData::GetInstance()->m_nPackageNum = number;
    CData::GetInstance()->Notify(DU_PACKAGE_NUM, 0);
    return 0;
}

int CDataInterface::OnBourseTime(const BourseTimeRecord* rec) {
    if (!rec) return 0;
    CData::GetInstance()->SaveBourseTime(rec);
    return 0;
}

// ---- Requests ----

int CDataInterface::Login(const CString& userName, bool history) {
    CString name = userName.GetLength() > 80 ? userName.Left(80) : userName;
    CString logged = name;
    logged.Replace(u"%", u"%%");
    if (history) {
        // Set before the request is made and left set whatever Login returns, so the flag means
        // that a login was tried, not that it was accepted. InformExit, Stop and a restart clear
        // it.
        m_bHistoryLoggedIn = true;
        WriteLog(4, u"Login, User Name:%s.", logged);
        return WithHistory([&](IKDataInterface* i) { return i->Login(name.GetString()); });
    }
    m_bMarketLoggedIn = true;
    // Counts attempts rather than successes, and unlike the flag above it is not reset by a stop
    // or a restart, so comparing two readings shows a login in between.
    ++m_nMarketLogins;
    WriteLog(4, u"Login market, User Name:%s.", logged);
    return WithMarket([&](IKDataInterface* i) { return i->Login(name.GetString()); });
}

int CDataInterface::ReqZiXuan(std::int32_t reqId, const std::vector<ZiXuanItem>& items) {
    // The header holds the count in 16 bits. Without the cap, 70000 items would be announced as
    // 4464 (70000 - 65536) with a buffer sized for all of them; with it, the first 65535 are sent.
    const std::size_t n = std::min<std::size_t>(items.size(), 0xFFFF);
    WriteLog(4, u"REQ ZiXuan, ID:%d, Num:%d", reqId, static_cast<int>(n));
    if (GetLogLevel() >= 4)
        for (std::size_t i = 0; i < n; ++i)
            WriteLog(4, u"REQ ZiXuan, CodeID:%d, TypeID:%d", items[i].productId, items[i].marketKey);
    // The client gets one contiguous block, the header with the items directly behind it. The
    // buffer belongs to this call and is gone once it returns.
    std::vector<std::uint8_t> buf(sizeof(ReqZiXuanHeader) + n * sizeof(ZiXuanItem));
    ReqZiXuanHeader h{reqId, static_cast<std::uint16_t>(n), 0};
    std::memcpy(buf.data(), &h, sizeof h);
    if (n) std::memcpy(buf.data() + sizeof h, items.data(), n * sizeof(ZiXuanItem));
    return WithMarket([&](IKDataInterface* i) { return i->ReqZiXuan(reinterpret_cast<const ReqZiXuanHeader*>(buf.data())); });
}

int CDataInterface::ReqMarket(const ReqMarketRecord& rec) {
    return WithMarket([&](IKDataInterface* i) { return i->ReqMarket(&rec); });
}

int CDataInterface::ReqUptrend(const ReqUptrendRecord& rec) {
    WriteLog(3, u"REQ Uptrend, ID:%d, Code ID:%d, Start Day:%d, Num:%d", rec.reqId, rec.productId,
             static_cast<int>(rec.dayStart), static_cast<int>(rec.num));
    return WithHistory([&](IKDataInterface* i) { return i->ReqUptrend(&rec); });
}

int CDataInterface::ReqKLine(const ReqKLineRecord& rec) {
    WriteLog(3, u"REQ KLine, ID:%d, Code ID:%d, KLine Type:%d, Start Time:%d, Num:%d", rec.reqId, rec.productId,
             rec.basePeriod, static_cast<int>(rec.startTime), static_cast<int>(rec.count));
    // A start time of 0 gets no second log line, and the level is tested first to spare the
    // calendar conversion when nothing would be printed.
    if (rec.startTime != 0 && GetLogLevel() >= 3) {
        int y, mo, d, h, mi, s;
        LocalParts(rec.startTime, y, mo, d, h, mi, s);
        WriteLog(3, u"KLine Start Time:%d-%d-%d %d:%d:%d.", y, mo, d, h, mi, s);
    }
    return WithHistory([&](IKDataInterface* i) { return i->ReqKLine(&rec); });
}

int CDataInterface::ReqTick(const ReqTickRecord& rec) {
    return WithHistory([&](IKDataInterface* i) { return i->ReqTick(&rec); });
}

// Cancels go through the market client only. The client's result is dropped, so callers get 0
// whether or not a client was there.
int CDataInterface::ReqCancel(const ReqCancelRecord& rec) {
    WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", rec.reqId, rec.productId);
    WithMarket([&](IKDataInterface* i) { return i->ReqCancel(&rec); });
    return 0;
}

int CDataInterface::ClearHistoryData(const ClearDataRecord& rec) {
    return WithHistory([&](IKDataInterface* i) {
        // Logged inside the callback so that the line appears only when a history client is
        // installed to receive the request.
        WriteLog(3, u"ClearData, ");
        return i->ClearData(&rec);
    });
}

// Tells both clients to exit but leaves the pointers in place and releases nothing; Stop does
// that. The result is the market client's, or 0 without one. It must not be called from a client's
// own callback, as the exit would then wait for the thread it runs on.
int CDataInterface::InformExit() {
    m_bHistoryLoggedIn = false;
    m_bMarketLoggedIn = false;
    // A client's exit joins its thread, whose callbacks (a state change logs in again) take the
    // interface lock: the lock is not held across it. Only a restart replaces the clients, and
    // the restart lock keeps one from running meanwhile.
    std::lock_guard<std::mutex> restart(m_restartLock);
    // Waits out a restart under way, so that the pointers copied below are those of the clients it
    // installed and not the empty ones of its pause.
    if (m_restart.joinable()) m_restart.join();
    IKDataInterface *history = nullptr, *market = nullptr;
    {
        std::lock_guard<std::mutex> l(m_ifLock);
        history = m_history;
        market = m_market;
    }
    if (history) {
        WriteLog(3, u"Inform Exit!");
        history->InformExit();
    }
    return market ? market->InformExit() : 0;
}

// ---- Subscriptions ----

void CDataInterface::AddSubscription(std::int32_t id) { m_registry.Add(false, {id}); }

void CDataInterface::RemoveSubscription(std::int32_t id, bool related) { m_registry.Remove(related, {id}); }

// Both registry changes are made before the single send, so the server sees one new set and no
// state in between. If the active set ends up as it was last sent, nothing goes out.
int CDataInterface::ReplaceSubscription(std::int32_t oldId, std::int32_t newId, bool related) {
    m_registry.Remove(related, {oldId});
    m_registry.Add(related, {newId});
    return SendSubscription(true);
}

// Sends the active product ids to the market client. An empty set sends nothing and leaves the
// last-sent record alone. With onlyIfChanged false, a set is sent even when it matches the
// previous one.
int CDataInterface::SendSubscription(bool onlyIfChanged) {
    const std::vector<std::int32_t> active = m_registry.GetActiveIds();
    if (active.empty()) return 0;
    const std::vector<std::int32_t> last = m_registry.GetLastSent();
    // Sets of equal size are the same when every id sent last is still active. Last {3, 7, 9}
    // against active {3, 7, 10} fails on 9 and is sent; differing sizes skip the test. The binary
    // search depends on GetActiveIds returning ids in ascending order, and the size comparison on
    // neither list holding duplicates.
    if (onlyIfChanged && last.size() == active.size()) {
        bool same = true;
        for (std::int32_t id : last) same = same && std::binary_search(active.begin(), active.end(), id);
        if (same) return 0;
    }
    m_registry.SetLastSent(active);
    // A set of more than 128 products goes out as several records (the first replaces the
    // server's set, the others extend it), so no product is dropped.
    return WithMarket([&](IKDataInterface* i) {
        int r = 0;
        // With 300 ids three records go out: 128 in mode 0, then 128 and 44 in mode 1. All are
        // sent under one hold of the interface lock, so requests from other threads can't fall
        // between them. The value returned is that of the last record.
        for (std::size_t off = 0; off < active.size(); off += kSubscribeMax) {
            SubscribeRecord rec{};
            rec.mode = off == 0 ? 0 : 1;
            rec.count = static_cast<std::int32_t>(std::min<std::size_t>(kSubscribeMax, active.size() - off));
            std::memcpy(rec.idBuf, active.data() + off, static_cast<std::size_t>(rec.count) * 4);
            // The record points into itself, so the pointer is good only as long as rec lives,
            // which is one turn of the loop.
            rec.ids = rec.idBuf;
            r = i->Subscribe(&rec);
        }
        return r;
    });
}

// ---- Start and restart ----

void CDataInterface::SetInterfaces(IKDataInterface* history, IKDataInterface* market) {
    std::lock_guard<std::mutex> l(m_ifLock);
    m_history = history;
    m_market = market;
}

// Detaches both clients in one step and makes the caller their owner, who has to stop and release
// them with the lock free. From here on requests find no client and return 0, and MarketServer is
// empty.
void CDataInterface::TakeInterfaces(IKDataInterface*& history, IKDataInterface*& market) {
    std::lock_guard<std::mutex> l(m_ifLock);
    history = m_history;
    market = m_market;
    m_history = nullptr;
    m_market = nullptr;
    m_strMarketServer.Empty();
}

CString CDataInterface::MarketServer() const {
    std::lock_guard<std::mutex> l(m_ifLock);
    return m_strMarketServer;
}

namespace {
// The host of the block's first market-feed entry (the first entry when none is marked as one).
CString FirstMarketHost(const std::vector<std::uint8_t>& block) {
    ServerBlockHeader h{};
    // A block too short for its header gives an empty name. Header and fields are copied out with
    // memcpy because a byte vector promises no alignment for them.
    if (block.size() < sizeof h) return CString();
    std::memcpy(&h, block.data(), sizeof h);
    CString first;
    for (std::int32_t i = 0; i < h.count; ++i) {
        const std::size_t off = sizeof h + static_cast<std::size_t>(i) * sizeof(ServerBlockEntry);
        // The count in the block is not relied on alone: the walk ends at the first entry that
        // would reach past the end of the data.
        if (off + sizeof(ServerBlockEntry) > block.size()) break;
        std::int32_t kind = 0;
        std::memcpy(&kind, block.data() + off + offsetof(ServerBlockEntry, kind), sizeof kind);
        char16_t address[1024] = {};
        std::memcpy(address, block.data() + off + offsetof(ServerBlockEntry, address), sizeof address);
        // Forces a terminator, so an address that fills the whole field can't run on past the
        // array when the string is built.
        address[std::size(address) - 1] = 0;
        const CString host(address);
        // For entries (kind 2, "a") and (kind 1, "b") the result is "b"; with the first entry
        // alone it is "a", kept in first as the fallback.
        if (kind == 1 && !host.IsEmpty()) return host;
        if (first.IsEmpty()) first = host;
    }
    return first;
}
}  // namespace

void CDataInterface::Start(const std::vector<std::uint8_t>& serverBlock) {
    // A start while clients run (a login again, an account switch) replaces them: left running,
    // they stayed connected, handed in every quote twice and reported their own link's end as the
    // program's, so a live feed read as down and one-click orders were refused.
    Stop();
    StartClients(serverBlock);
}

// Installs both clients or neither: when the market client can't be created, the history client is
// released again and the pointers stay null. It overwrites the pointers without looking at them,
// so earlier clients must have been taken out first, as Start and the restart do.
void CDataInterface::StartClients(const std::vector<std::uint8_t>& serverBlock) {
    IKDataInterface* history = GetKDataInterface();
    IKDataInterface* market = history ? GetKDataInterface_Market() : nullptr;
    if (!history || !market) {
        if (history) history->Release();
        return;
    }
    // The pointers are in place before Init, so a callback that arrives as soon as a client starts
    // can already make requests. Init itself runs without the lock, which such a callback would
    // need.
    SetInterfaces(history, market);
    {
        std::lock_guard<std::mutex> l(m_ifLock);
        m_strMarketServer = FirstMarketHost(serverBlock);
    }
    market->Init(this, serverBlock.data());
    history->Init(this, serverBlock.data());
}

// Reads at most 32 numbered servers, starting at 1, and skips unusable ones without ending the
// walk. With count 3 and no port for server 2, the block holds four entries: kinds 1 and 2 for
// server 1, then the same for server 3.
std::vector<std::uint8_t> CDataInterface::BuildServerBlockFromIni(const CString& iniPath, int clientType) {
    const int count = ProfileInt(iniPath, u"stocksvr", u"count", 0);
    std::vector<std::uint8_t> entries;
    int n = 0;
    for (int i = 1; i <= std::min(count, 32); ++i) {
        CString key;
        key.Format(u"IP%d", i);
        const CString host = ProfileString(iniPath, u"stocksvr", key);
        key.Format(u"port%d", i);
        const int port = ProfileInt(iniPath, u"stocksvr", key, 0);
        // A host must be shorter than 1024 units so that the zeroed address field keeps a
        // terminator behind the copied text; the port must lie in 1..65535.
        if (host.IsEmpty() || host.GetLength() >= 1024 || port <= 0 || port > 65535) {
            WriteLog(2, u"tessfeed.ini: server %d skipped", i);
            continue;
        }
        for (std::int32_t kind : {1, 2}) {
            ServerBlockEntry e{};
            e.kind = kind;
            std::memcpy(e.address, host.GetString(), static_cast<std::size_t>(host.GetLength()) * 2);
            e.port = port;
            const auto* b = reinterpret_cast<const std::uint8_t*>(&e);
            entries.insert(entries.end(), b, b + sizeof e);
            ++n;
        }
    }
    if (n == 0) return {};
    // n counts entries, not servers, so it is twice the number of usable servers; FirstMarketHost
    // walks the block by this count.
    ServerBlockHeader h{2, clientType, n};
    std::vector<std::uint8_t> block(sizeof h);
    std::memcpy(block.data(), &h, sizeof h);
    block.insert(block.end(), entries.begin(), entries.end());
    return block;
}

bool CDataInterface::StartFromConfig() {
    const std::vector<std::uint8_t> block = BuildServerBlockFromIni(CConfig::GetInstance()->GetTessfeedIni());
    if (block.empty()) return false;
    Start(block);
    return true;
}

// Runs on the restart worker. Both old clients are told to exit before either is released. During
// the pause no client is installed, so requests return 0 and the login flags read false.
void CDataInterface::RestartKDataInterfaces(const std::vector<std::uint8_t>& serverBlock, int pauseMs) {
    m_bHistoryLoggedIn = false;
    m_bMarketLoggedIn = false;
    IKDataInterface *oldHistory = nullptr, *oldMarket = nullptr;
    TakeInterfaces(oldHistory, oldMarket);
    // The old clients are stopped and freed (their threads joined) before anything else, so no
    // callback of theirs can arrive later.
    if (oldHistory) {
        WriteLog(3, u"Inform Exit!");
        oldHistory->InformExit();
    }
    if (oldMarket) oldMarket->InformExit();
    if (oldHistory) oldHistory->Release();
    if (oldMarket) oldMarket->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    StartClients(serverBlock);
}

void CDataInterface::Restart(const std::vector<std::uint8_t>& serverBlock) {
    std::lock_guard<std::mutex> l(m_restartLock);
    // Assigning to a thread that is still joinable ends the process, so the previous worker is
    // joined first. A second restart in quick succession therefore blocks its caller until the
    // first is done, pause included.
    if (m_restart.joinable()) m_restart.join();
    // The block is captured by value because the caller's vector may be gone before the worker
    // reads it.
    m_restart = std::thread([this, serverBlock] { RestartKDataInterfaces(serverBlock); });
}

// Can be called repeatedly: a second call finds null pointers and does nothing more. Like
// InformExit, it must not run on a client's own thread, whose end it waits for.
void CDataInterface::Stop() {
    {
        std::lock_guard<std::mutex> l(m_restartLock);
        // Joined before the pointers are taken; otherwise the worker could install new clients
        // after this call had finished, and nobody would stop them.
        if (m_restart.joinable()) m_restart.join();
    }
    m_bHistoryLoggedIn = false;
    m_bMarketLoggedIn = false;
    IKDataInterface *history = nullptr, *market = nullptr;
    TakeInterfaces(history, market);
    if (history) history->InformExit();
    if (market) market->InformExit();
    if (history) history->Release();
    if (market) market->Release();
}
