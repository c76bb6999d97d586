/*
 * Stores what the trading session delivers: queued commands, session values, the account,
 * positions and their rows, orders, deals, calendars, profit totals and margin levels. Session
 * values and windows are guarded by m_storeLock, the queue by m_queueLock as well, and margin
 * levels by m_marginLock; the position, order, deal and profit methods take no lock, so their
 * callers must not run them concurrently. Clearing rows, orders, deals or holidays passes the
 * records to the retire list, so a pointer taken just before stays usable for a while.
 */
#include "Gold/GoldTrader/TradeData.h"

#include <set>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/RetireList.h"
#include "core/MyAutoLock.h"
#include "platform/Time.h"
#include "platform/Utf.h"

CTradeData* CTradeData::GetInstance() {
    // Held by pointer, so no static destructor tears the store down at process exit.
    static CTradeData* s = new CTradeData();
    return s;
}

// A null argument selects the process-wide symbol interface; passing another one gives a store
// that works on its own symbols.
CTradeData::CTradeData(CInterfaceSymbol* symbols) : m_symbols(symbols ? symbols : CInterfaceSymbol::GetInstance()) {}

CTradeData::~CTradeData() {
    ClearAll();
    // The map points to the same trade-time records as the list, so they are deleted through the
    // list and the map is only cleared.
    for (auto* t : m_tradeTimeList) delete t;
    m_tradeTimeList.clear();
    m_tradeTimes.clear();
    // Commands that were pushed but never popped still belong to the queue and are freed with it.
    for (auto* c : m_queue) delete c;
    m_queue.clear();
}

// ---------------------------------------------------------------------------------------------
// Command queue

void CTradeData::PushCmd(kvz3::CAckCmd* cmd) {
    // A null command is dropped. Any other belongs to the queue from here until PopCmd hands it
    // out.
    if (!cmd) return;
    // PushCmd and PopCmd both take the store lock before the queue lock. Code that needs both must
    // keep this order, or two threads could each hold one lock and wait for the other.
    CMyAutoLock store(m_storeLock);
    CMyAutoLock queue(m_queueLock);
    m_queue.push_back(cmd);
    // The count only mirrors the number of waiting commands; the reader never blocks on it, so a
    // failed release cannot stall either side.
    if (!m_queueCount.Unlock(1)) tradesvc::Log(2, u"PushCmd: command count not raised");
}

// Returns the oldest command, which the caller then owns, or null when nothing waits.
kvz3::CAckCmd* CTradeData::PopCmd() {
    CMyAutoLock store(m_storeLock);
    CMyAutoLock queue(m_queueLock);
    if (m_queue.empty()) return nullptr;
    kvz3::CAckCmd* cmd = m_queue.front();
    m_queue.pop_front();
    // Never wait here while holding both locks: take a unit only when one is there.
    if (!m_queueCount.Lock(0)) tradesvc::Log(2, u"PopCmd: command count behind the queue");
    return cmd;
}

std::size_t CTradeData::QueuedCommandCount() const {
    CMyAutoLock queue(m_queueLock);
    return m_queue.size();
}

// ---------------------------------------------------------------------------------------------
// Session values (set on the session client's thread)

void CTradeData::SetInfo1(const CString& s) {
    CMyAutoLock g(m_storeLock);
    m_strInfo[0] = s;
}
void CTradeData::SetPassword(const CString& s) {
    CMyAutoLock g(m_storeLock);
    m_strInfo[2] = s;
}
void CTradeData::SetInfo4(const CString& s) {
    CMyAutoLock g(m_storeLock);
    m_strInfo[3] = s;
}
void CTradeData::SetInfo5(const CString& s) {
    CMyAutoLock g(m_storeLock);
    m_strInfo[4] = s;
}
void CTradeData::SetInfo6(const CString& s) {
    CMyAutoLock g(m_storeLock);
    m_strInfo[5] = s;
}
void CTradeData::SetInfoValue(std::int32_t v) {
    CMyAutoLock g(m_storeLock);
    m_nInfoValue = v;
}
void CTradeData::SetServerTime(std::int64_t seconds) {
    // A zero time is ignored, so it cannot wipe the last known server time.
    if (seconds == 0) return;
    CMyAutoLock g(m_storeLock);
    m_nServerTime = seconds;
    // The tick is taken together with the seconds, under one lock, so the stored pair describes
    // the same moment.
    m_dwServerTick = GetTickCount();
    m_nServerCounter = 0;
}
void CTradeData::SetFlag1(std::uint8_t v) {
    CMyAutoLock g(m_storeLock);
    m_byFlags[1] = v;
}
void CTradeData::SetFlag2(std::uint8_t v) {
    CMyAutoLock g(m_storeLock);
    m_byFlag2 = v;
}
// Slots are numbered from 1 here but from 0 in the array: n = 4 reads m_strInfo[3], the one
// SetInfo4 writes. A number outside 1 to 6 gives an empty string.
CString CTradeData::GetSessionString(int n) const {
    CMyAutoLock g(m_storeLock);
    return (n >= 1 && n <= 6) ? m_strInfo[n - 1] : CString();
}
std::int64_t CTradeData::GetSessionServerTime() const {
    CMyAutoLock g(m_storeLock);
    return m_nServerTime;
}
// Slot 3 is m_strInfo[2], where SetPassword stores its text.
CString CTradeData::GetLoginPassword() const { return GetSessionString(3); }

// Takes no lock and always returns true. The session user id goes back to 1, not to 0.
bool CTradeData::ResetCounters() {
    m_dTotals[0] = m_dTotals[1] = m_dTotals[2] = 0;
    m_nLastServerTime = 0;
    m_nFirstServerTime = 0;
    m_bConnected = 0;
    m_nSessionUserId = 1;
    return true;
}

void CTradeData::ClearAll() {
    ClearTradeLists();
    m_positions.clear();
    m_productInfo.clear();
    // The records just destroyed may still be pointed to by callers of GetProductInfo; the raised
    // epoch lets them notice that they must look the record up again.
    ++m_productInfoEpoch;
}

// ---------------------------------------------------------------------------------------------
// Windows

void CTradeData::AddWnd(TradeWnd wnd) {
    CMyAutoLock g(m_storeLock);
    // There is no check for duplicates: a window added twice gets each notice twice.
    m_wndList.push_back(wnd);
}

void CTradeData::Notify(int kind, LPARAM value) {
    CMyAutoLock g(m_storeLock);
    // The same value goes to every registered window, so it must not carry a heap record that the
    // receiver would free: with two windows it would be freed twice.
    for (TradeWnd w : m_wndList) tradesvc::Post(w, WM_DATA_UPDATE, static_cast<WPARAM>(kind), value);
}

std::size_t CTradeData::GetWndCount() const {
    CMyAutoLock g(m_storeLock);
    return m_wndList.size();
}

// ---------------------------------------------------------------------------------------------
// Account, login information, group

bool CTradeData::UpdateAccount(const KVZ3_ACCOUNT_INFO& acc) {
    // Figures of another account are refused and the current account stays as it is.
    if (acc.AccID != m_Account.AccID) return false;
    m_Account = acc;
    return true;
}

// AccID is not among the fields set here, so UpdateAccount goes on comparing with the id stored
// before.
void CTradeData::SetAccountFromItem(const CItemAccout& item) {
    m_Account.UserID = item.GetUserID();
    m_Account.GroupID = item.GetGroupID();
    m_Account.Enable = item.GetEnable();
    m_Account.CloseOnly = item.IsCloseOnly() ? 1 : 0;
    m_Account.Balance = item.GetBalance();
    m_Account.Credit = item.GetCredit();
    m_Account.Bonus = item.GetBonus();
    m_Account.Equity = item.GetEquity();
    m_Account.Margin = item.GetMargin();
    m_Account.FreeMargin = item.GetFreeMargin();
    m_Account.MarginLevel = item.GetMarginLevel();
    m_Account.Status = item.GetStatus();
    m_Account.LastDealID = item.GetLastDealID();
}

void CTradeData::SetLoginUser(const CItemUser& item) {
    m_LoginInfo.id = item.GetID();
    m_LoginInfo.UUID = item.GetUUID();
    m_LoginInfo.UUTime = item.GetUUTime();
    // Texts 0 to 12 fill the array; text 13 has a member of its own and is copied separately
    // below.
    for (int i = 0; i < 13; ++i) m_LoginInfo.Text[i] = CString(item.GetText(i));
    m_LoginInfo.UserID = item.m_uUserID;
    m_LoginInfo.Text13 = CString(item.GetText(13));
    m_LoginInfo.Value84 = item.m_uValue964;
    m_LoginInfo.Value88 = item.m_uValue968;
    for (int i = 0; i < 3; ++i) m_LoginInfo.Bytes[i] = item.m_uFlags[i];
}

// The owner is the group id of the current account, not its user or account id.
std::uint32_t CTradeData::GetOrderOwner() const {
    const KVZ3_ACCOUNT_INFO acc = m_Account;
    return acc.GroupID;
}

bool CTradeData::IsDictionaryReceived() { return tradesvc::DictReceiveCount() != 0; }

// Empties the per-session lists but leaves the positions and profit totals, which ClearAll clears
// in addition.
void CTradeData::ClearTradeLists() {
    m_bSymbolMapping = false;
    m_dTotals[0] = m_dTotals[1] = m_dTotals[2] = 0;
    // The rows go before the products, because clearing them writes through each row's Product
    // pointer, which must still be valid.
    ClearPositionRows();
    ClearProducts();
    ClearDeals();
    ClearHolidays();
    m_requests.clear();
    ClearOrders();
    m_tradeAlias.clear();
    m_quoteAlias.clear();
    ClearMarginLevels();
    m_nMarginLevelTime = 0;
}

// ---------------------------------------------------------------------------------------------
// Pending requests

void CTradeData::AddRequest(std::uint32_t seq, std::int32_t kind) { m_requests.emplace(seq, TradeRequest{seq, kind}); }

// Null when the number is unknown. AddRequest does not overwrite, so if a number is added twice
// the first kind is the one found until RemoveRequest drops it.
const TradeRequest* CTradeData::FindRequest(std::uint32_t seq) const {
    auto it = m_requests.find(seq);
    return it == m_requests.end() ? nullptr : &it->second;
}

void CTradeData::RemoveRequest(std::uint32_t seq) { m_requests.erase(seq); }

// ---------------------------------------------------------------------------------------------
// Positions

bool CTradeData::AddPosition(const _st_Data2_Pos& pos) {
    // A known id is logged and refused, and the stored position keeps its figures; PutPosition is
    // the call that overwrites.
    if (m_positions.count(pos.id)) {
        tradesvc::LogF(1, u"Error pos info, posid existed, id:%u", pos.id);
        return false;
    }
    m_positions.emplace(pos.id, std::make_unique<_st_Data2_Pos>(pos));
    return true;
}

void CTradeData::PutPosition(const _st_Data2_Pos& pos) {
    auto it = m_positions.find(pos.id);
    if (it == m_positions.end()) m_positions.emplace(pos.id, std::make_unique<_st_Data2_Pos>(pos));
    else *it->second = pos;
}

bool CTradeData::CopyPositions(std::map<std::uint32_t, _st_Data2_Pos>& out) const {
    // With no positions the result is false and out keeps its old content, so the caller must
    // check the result before reading it.
    if (m_positions.empty()) return false;
    out.clear();
    for (const auto& [id, p] : m_positions) out.emplace(id, *p);
    return true;
}

bool CTradeData::GetPosition(const CString& idText, _st_Data2_Pos& out) const {
    for (const auto& [id, p] : m_positions) {
        CString s;
        // Ids are compared as signed decimal text, one by one. Id 7 matches "7" but not "07", and
        // an id above 2147483647 matches only its negative form: 4294967295 is found as "-1".
        s.Format(u"%d", static_cast<int>(id));
        if (s == idText) {
            out = *p;
            return true;
        }
    }
    return false;
}

bool CTradeData::GetPositionById(std::uint32_t id, _st_Data2_Pos& out) const {
    auto it = m_positions.find(id);
    if (it == m_positions.end()) return false;
    out = *it->second;
    return true;
}

bool CTradeData::RemovePosition(std::uint32_t id) { return m_positions.erase(id) != 0; }

// ---------------------------------------------------------------------------------------------
// Position rows

namespace {
// Takes the row out of its product's list and lowers rowCount with it, so the count stays equal to
// the list size. A row that is not listed changes nothing. The row's own Product pointer is left
// set.
void UnlinkRow(KVZ3_CHICANG_INDENT* row) {
    if (!row || !row->Product) return;
    auto& rows = row->Product->rows;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (*it == row) {
            rows.erase(it);
            --row->Product->rowCount;
            break;
        }
    }
}
}  // namespace

// The store takes ownership of the row. A row that has its product already is listed there at
// once; one without is linked later by LinkRowsToProducts.
void CTradeData::AddPositionRow(KVZ3_CHICANG_INDENT* row) {
    if (!row) return;
    // A second row of the same key replaces the first, which is retired: nothing is leaked and
    // a window that still holds the old row keeps a valid record for a while.
    auto it = m_positionRows.find(row->Key);
    if (it != m_positionRows.end()) {
        // Adding the stored row again must stop here, or the code below would retire the very
        // record it is about to store.
        if (it->second == row) return;
        tradesvc::LogF(2, u"AddPositionRow: row %s replaced", row->Key);
        // Unlinking comes before retiring, so the product does not keep a pointer to a record that
        // a later sweep frees.
        UnlinkRow(it->second);
        RetireRecord(it->second);
        m_positionRows.erase(it);
    }
    if (row->Product) {
        row->Product->rows.push_back(row);
        ++row->Product->rowCount;
    }
    m_positionRows.emplace(row->Key, row);
}

// Copies the figures into the stored row, so pointers to it stay valid and show the new values.
// Key, Code and Product are not copied, which keeps the link to the product intact whatever the
// incoming row holds there. A row with an unknown key is ignored.
void CTradeData::UpdatePositionRow(const KVZ3_CHICANG_INDENT& row) {
    auto it = m_positionRows.find(row.Key);
    if (it == m_positionRows.end()) return;
    KVZ3_CHICANG_INDENT& d = *it->second;
    d.Volume = row.Volume;
    d.Margin = row.Margin;
    d.Amount1 = row.Amount1;
    d.Amount1b = row.Amount1b;
    d.Value1 = row.Value1;
    d.Value2 = row.Value2;
    d.OpenPrice = row.OpenPrice;
    d.Amount2 = row.Amount2;
    d.Direction = row.Direction;
    d.Profit = row.Profit;
    d.Total = row.Total;
    d.Value3 = row.Value3;
    d.Value4 = row.Value4;
    d.Value5 = row.Value5;
    d.Value6 = row.Value6;
    d.Value7 = row.Value7;
    d.StopLoss = row.StopLoss;
    d.TakeProfit = row.TakeProfit;
}

KVZ3_CHICANG_INDENT* CTradeData::FindPositionRow(const CString& key) const {
    auto it = m_positionRows.find(key);
    return it == m_positionRows.end() ? nullptr : it->second;
}

void CTradeData::DeletePositionRow(const CString& key) {
    auto it = m_positionRows.find(key);
    if (it == m_positionRows.end()) return;
    // The product's list must lose the row before it is deleted, or it would keep a dangling
    // pointer.
    UnlinkRow(it->second);
    delete it->second;
    // Erasing by iterator matters when key refers to the row's own Key, which no longer exists
    // after the delete.
    m_positionRows.erase(it);
}

void CTradeData::LinkRowsToProducts() {
    for (auto& [key, row] : m_positionRows) {
        // Rows already linked are skipped, so calling this again does not list or count them
        // twice.
        if (row->Product) continue;
        const std::string trade = GetTradeCode(std::string(row->Code));
        // The row's code is first mapped to a trade code. If no product is found, the pointer
        // stays null and a later call tries again.
        row->Product = FindSymbolEntry(trade);
        if (row->Product) {
            row->Product->rows.push_back(row);
            ++row->Product->rowCount;
        }
    }
}

void CTradeData::ClearPositionRows() {
    // Since the whole set of rows goes, the products' lists are emptied outright instead of
    // searching them for each row. Several rows of one product just repeat the reset.
    for (auto& [key, row] : m_positionRows) {
        if (row->Product) {
            row->Product->rows.clear();
            row->Product->rowCount = 0;
        }
    }
    for (auto& [key, row] : m_positionRows) RetireRecord(row);
    m_positionRows.clear();
}

// ---------------------------------------------------------------------------------------------
// Orders

bool CTradeData::AddOrUpdateOrder(const KVZ3_DATA_ORDER* order) {
    // The store keeps its own copy and the caller keeps the order passed in. True means a new
    // order; an update, like null, returns false. An update writes into the existing record, so
    // pointers from GetOrder see the new figures.
    if (!order) return false;
    auto it = m_orders.find(order->id);
    if (it != m_orders.end()) {
        *it->second = *order;
        return false;
    }
    m_orders.emplace(order->id, new KVZ3_DATA_ORDER(*order));
    return true;
}

void CTradeData::DeleteOrder(std::uint32_t id) {
    auto it = m_orders.find(id);
    if (it == m_orders.end()) return;
    delete it->second;
    m_orders.erase(it);
}

KVZ3_DATA_ORDER* CTradeData::GetOrder(std::uint32_t id) const {
    auto it = m_orders.find(id);
    return it == m_orders.end() ? nullptr : it->second;
}

void CTradeData::ClearOrders() {
    for (auto& [id, o] : m_orders) RetireRecord(o);
    m_orders.clear();
}

// ---------------------------------------------------------------------------------------------
// Deals

bool CTradeData::AddOrUpdateDeal(const KVZ3_DATA_DEAL* deal) {
    // Returns true only for a deal not seen before.
    if (!deal) return false;
    auto it = m_deals.find(deal->id);
    if (it != m_deals.end()) {
        *it->second = *deal;
        return false;
    }
    // Map and list share this one copy, so an update found through the map also shows in the list,
    // which keeps the order of arrival.
    auto* copy = new KVZ3_DATA_DEAL(*deal);
    m_deals.emplace(deal->id, copy);
    m_dealList.push_back(copy);
    return true;
}

void CTradeData::ClearDeals() {
    // Records are retired through the list only; doing it through the map as well would free them
    // twice.
    for (auto* d : m_dealList) RetireRecord(d);
    m_dealList.clear();
    m_deals.clear();
}

// ---------------------------------------------------------------------------------------------
// Accounts

void CTradeData::UpdateListedAccount(const KVZ3_ACCOUNT_INFO& acc) {
    // Only an account already in the list is replaced; an unknown one is not added.
    for (auto& a : m_accounts) {
        if (a.AccID == acc.AccID) {
            a = acc;
            return;
        }
    }
}

// Returns the id itself when it is listed, else 0, so 0 cannot be told apart from a failed search.
std::uint32_t CTradeData::FindListedAccount(std::uint32_t accId) const {
    for (const auto& a : m_accounts)
        if (a.AccID == accId) return accId;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Holidays and trade times

void CTradeData::AddOrUpdateHoliday(const KVZ3_HOLIDAY_INFO* h) {
    if (!h) return;
    auto it = m_holidays.find(h->ID);
    if (it != m_holidays.end()) {
        *it->second = *h;
        // The change notice is sent when a known holiday is overwritten; a new one is stored
        // without it.
        tradesvc::NotifyTradeChanged(DU_TRADE_CHANGED, 0);
        return;
    }
    auto* copy = new KVZ3_HOLIDAY_INFO(*h);
    m_holidays.emplace(h->ID, copy);
    m_holidayList.push_back(copy);
}

void CTradeData::ClearHolidays() {
    for (auto* h : m_holidayList) RetireRecord(h);
    m_holidayList.clear();
    m_holidays.clear();
}

void CTradeData::AddOrUpdateTradeTime(const KVZ3_TRADETIME_INFO* t) {
    if (!t) return;
    auto it = m_tradeTimes.find(t->id);
    if (it != m_tradeTimes.end()) {
        *it->second = *t;
        return;
    }
    // As with deals, the map and the list share one copy, and later updates are written into it.
    auto* copy = new KVZ3_TRADETIME_INFO(*t);
    m_tradeTimes.emplace(t->id, copy);
    m_tradeTimeList.push_back(copy);
}

void CTradeData::DeleteTradeTime(std::uint32_t id) {
    auto it = m_tradeTimes.find(id);
    if (it == m_tradeTimes.end()) return;
    // The record is kept aside and deleted last, because the search below still reads the ids of
    // listed records, this one included.
    KVZ3_TRADETIME_INFO* rec = it->second;
    m_tradeTimes.erase(it);
    for (auto l = m_tradeTimeList.begin(); l != m_tradeTimeList.end(); ++l) {
        if ((*l)->id == id) {
            // Only the first list entry of the id goes; it is the record of the map.
            if (*l != rec) delete *l;
            m_tradeTimeList.erase(l);
            break;
        }
    }
    // The map's record may sit further down the list when the id was listed twice.
    for (auto l = m_tradeTimeList.begin(); l != m_tradeTimeList.end(); ++l) {
        if (*l == rec) {
            m_tradeTimeList.erase(l);
            break;
        }
    }
    delete rec;
}

void CTradeData::DeleteSymbolTradeTimes(std::uint32_t symbolId) {
    // The ids are gathered first, because DeleteTradeTime erases from the map and would invalidate
    // the iterator of a loop running over it.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, t] : m_tradeTimes)
        if (t->SymbolID == symbolId) ids.push_back(id);
    for (auto id : ids) DeleteTradeTime(id);
}

// ---------------------------------------------------------------------------------------------
// Per-product profit totals

void CTradeData::AddProductInfo(const ProductProfitInput& in) {
    // The first position of a code creates its record. Side 2 adds to the sell totals and any
    // other value to the buy totals; DeleteProductInfo must get the same side and figures to undo
    // it.
    auto& rec = m_productInfo[in.code];
    if (!rec) {
        rec = std::make_unique<ProductProfitRecord>();
        rec->code = in.code;
    }
    ProductProfitSide& s = in.side == 2 ? rec->sell : rec->buy;
    s.lots += in.lots;
    s.weighted += in.weighted;
    s.amount += in.amount;
}

void CTradeData::DeleteProductInfo(const ProductProfitInput& in) {
    auto it = m_productInfo.find(in.code);
    if (it == m_productInfo.end()) return;
    ProductProfitRecord& rec = *it->second;
    ProductProfitSide& s = in.side == 2 ? rec.sell : rec.buy;
    s.lots -= in.lots;
    s.weighted -= in.weighted;
    s.amount -= in.amount;
    // Lots are sums of fractions: what is left below a millionth of a lot is nothing.
    constexpr double kNoLots = 1e-6;
    // Adding 0.1 and 0.2 lots and taking off 0.3 leaves about 5.6e-17, not 0. Resetting the whole
    // side also clears what rounding left in the weighted sum and the amount. A negative rest is
    // reset too.
    if (rec.sell.lots < kNoLots) rec.sell = ProductProfitSide{};
    if (rec.buy.lots < kNoLots) rec.buy = ProductProfitSide{};
    if (rec.sell.lots < kNoLots && rec.buy.lots < kNoLots) {
        // The record goes only when both sides are empty, and pointers to it die with it, hence
        // the new epoch.
        m_productInfo.erase(it);
        ++m_productInfoEpoch;
    }
}

void CTradeData::ClearOneProductInfo(const std::string& code) {
    auto it = m_productInfo.find(code);
    if (it == m_productInfo.end()) {
        tradesvc::Log(1, u" CTradeData::ClearOneProductInfo");
        return;
    }
    // Only the figures are reset. The record stays in the map, so pointers to it remain valid and
    // the epoch does not change.
    it->second->buy = ProductProfitSide{};
    it->second->sell = ProductProfitSide{};
}

// Never fails: a missing record is created empty, whereas GetProductInfo returns null. The log
// text is the same as in ClearOneProductInfo, so that line in the log can come from either method.
ProductProfitRecord& CTradeData::ProductInfoFor(const std::string& code) {
    auto& rec = m_productInfo[code];
    if (!rec) {
        tradesvc::Log(1, u" CTradeData::ClearOneProductInfo");
        rec = std::make_unique<ProductProfitRecord>();
        rec->code = code;
    }
    return *rec;
}

ProductProfitRecord* CTradeData::GetProductInfo(const std::string& code) const {
    auto it = m_productInfo.find(code);
    return it == m_productInfo.end() ? nullptr : it->second.get();
}

double CTradeData::GetTotalProfit() const {
    double sum = 0;
    // What is added up is lots, not money: 1.5 lots bought and 0.5 sold give 2.0.
    for (const auto& [code, rec] : m_productInfo) sum += rec->buy.lots + rec->sell.lots;
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Margin levels

void CTradeData::InsertMarginLevelLocked(const KVZ3_SYMBOL_MARGIN_LEVEL& l) { m_marginLevels.emplace(l.uID, l); }

// Levels are added to those already stored, so a list can arrive in several pages. Insertion does
// not overwrite: a level whose uID is already present keeps its old figures. The finished flag is
// only logged.
void CTradeData::StoreMarginLevelPage(bool finished, const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& levels) {
    CMyAutoLock g(m_marginLock);
    for (const auto& l : levels) {
        InsertMarginLevelLocked(l);
        tradesvc::LogF(4,
                       u"\x3010MarginLevelGetList\x3011: finished=%d, uID=%d,symbolid=%d,status=%d,ModiTime=%I64d,"
                       u"RangeMin=%.2f,rangeMax=%.2f,MarginInit=%.2f,MarginMaint=%.2f",
                       finished ? 1 : 0, static_cast<int>(l.uID), static_cast<int>(l.SymbolID), static_cast<int>(l.Status),
                       l.ModiTime, l.RangeMin, l.RangeMax, l.MarginInit, l.MarginMaint);
    }
}

void CTradeData::BatchUpdateMarginLevels(std::uint32_t symbolId, bool keep,
                                         const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& levels) {
    CMyAutoLock g(m_marginLock);
    // Removing and inserting happen under one hold of the lock, so a reader does not catch the
    // symbol between the two. DeleteSymbolMarginLevels takes the same lock again, so it must allow
    // a second entry by the same thread.
    if (!keep) DeleteSymbolMarginLevels(symbolId);
    for (const auto& l : levels) InsertMarginLevelLocked(l);
}

void CTradeData::AddMarginLevel(const KVZ3_SYMBOL_MARGIN_LEVEL& level) {
    CMyAutoLock g(m_marginLock);
    InsertMarginLevelLocked(level);
}

bool CTradeData::UpdateMarginLevel(std::uint32_t id, const KVZ3_SYMBOL_MARGIN_LEVEL& level) {
    CMyAutoLock g(m_marginLock);
    auto it = m_marginLevels.find(id);
    if (it == m_marginLevels.end()) return false;
    // The level stays filed under id; its own uID is not compared with it.
    it->second = level;
    return true;
}

void CTradeData::DeleteMarginLevel(std::uint32_t id) {
    CMyAutoLock g(m_marginLock);
    m_marginLevels.erase(id);
}

void CTradeData::DeleteSymbolMarginLevels(std::uint32_t symbolId) {
    CMyAutoLock g(m_marginLock);
    std::erase_if(m_marginLevels, [&](const auto& kv) { return kv.second.SymbolID == symbolId; });
}

// Appends to out without clearing it, so the caller starts with an empty vector if only this
// symbol's levels are wanted. The copies can be read after the lock is released.
void CTradeData::CopySymbolMarginLevels(std::uint32_t symbolId, std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& out) const {
    CMyAutoLock g(m_marginLock);
    for (const auto& [id, l] : m_marginLevels)
        if (l.SymbolID == symbolId) out.push_back(l);
}

void CTradeData::ClearMarginLevels() {
    CMyAutoLock g(m_marginLock);
    m_marginLevels.clear();
}

std::size_t CTradeData::GetMarginLevelCount() const {
    CMyAutoLock g(m_marginLock);
    return m_marginLevels.size();
}

void InitSymbolSettingRecord(SymbolSettingRecord& r) { r = SymbolSettingRecord{}; }
