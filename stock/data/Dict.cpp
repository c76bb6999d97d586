/*
 * Turns the feed's fixed-width dictionary records into SymbolInfo entries by product id and
 * answers look-ups on them. A delivery enters through OnDict, which keeps a copy of the records
 * and hands them to ProcessDict; that fills the entries one at a time, files them in CFenLei by
 * market, applies the language and leaves the closing steps to the user-interface thread. Entries,
 * fast table, option index, past products and spread records share m_lock, while the raw copy has
 * m_payloadLock. Look-ups copy their result out, so no pointer to an entry outlives the lock.
 */
#include "data/Dict.h"

#include <cstring>
#include <cwchar>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/MyAutoLock.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/State.h"
#include "data/SymbolSearch.h"
#include "platform/MessageQueue.h"

namespace {

// A fixed UTF-16 field: up to its first zero, trailing blanks removed.
CString FieldText(const char16_t* p, std::size_t cap) {
    // The count stops at cap, so a field filled to its last character needs no closing zero.
    std::size_t n = 0;
    while (n < cap && p[n]) ++n;
    CString s(std::u16string(p, n).c_str());
    s.TrimRight();
    return s;
}

// Anything but a digit counts as 0, which keeps the year worked out from a code within one decade.
int DigitOf(char16_t c) { return (c >= u'0' && c <= u'9') ? c - u'0' : 0; }

// One-based place of c in letters, 0 when it is not there: H in FGHJKMNQUVXZ is the third letter
// and gives 3.
int MonthIndex(const char16_t* letters, char16_t c) {
    for (int i = 0; letters[i]; ++i)
        if (letters[i] == c) return i + 1;
    return 0;
}

// Reads leading digits and stops at the first other character: "00350" gives 350, "12A45" gives
// 12, an empty string 0.
int ParseInt(const CString& s) {
    int v = 0;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c < u'0' || c > u'9') break;
        v = v * 10 + (c - u'0');
        // Stopping above 100000000 keeps the next multiplication by ten, at most 1000000009,
        // inside an int.
        if (v > 100000000) break;
    }
    return v;
}

}  // namespace

// The calling thread picks the source: off the user-interface thread a nonzero TradeStatus will
// do, on it the trade store must report exactly 1.
bool CDict::IsTradable(std::int32_t id) {
    if (!platform::IsUiThread()) {
        // The trade store's maps belong to the user-interface thread; the locked symbol map is
        // the one safe to read here.
        auto sym = CInterfaceLockSymbol::GetInstance()->FindSymbol(id);
        return sym && sym->TradeStatus != 0;
    }
    ProductTradeInfo info;
    CTradeData::GetInstance()->GetProductTradeInfo(id, info);
    return info.tradable == 1;
}

// The records lie directly behind the payload header, so the caller must pass a buffer that really
// holds count of them.
void CDict::OnDict(const DictPayload* payload) {
    if (!payload) return;
    const auto* items = reinterpret_cast<const DictItem*>(payload + 1);
    {
        // Held for the copy alone; ProcessDict works from the caller's buffer and takes m_lock
        // without this lock around it.
        CMyAutoLock l(m_payloadLock);
        m_payload.assign(items, items + payload->count);
    }
    ProcessDict(items, payload->count);
    // Set after ProcessDict, so that a reader who sees the flag of a first delivery finds its
    // entries in place.
    m_loaded = true;
}

// Takes the kept records out by swapping, which leaves m_payload empty: a second call without a
// new OnDict in between has zero items to process.
void CDict::ReprocessDict() {
    std::vector<DictItem> copy;
    {
        CMyAutoLock l(m_payloadLock);
        copy.swap(m_payload);
    }
    ProcessDict(copy.data(), static_cast<std::uint32_t>(copy.size()));
}

// Needs m_lock held by the caller, since it writes m_options as well as the entry. Names are read
// afresh from the record before a date or strike is appended, so filling an entry twice does not
// append twice.
void CDict::FillEntry(SymbolInfo& e, const DictItem& item) {
    e.nid = item.productId;
    // Low byte first: a market key of 0x020301 is stored as 0x01, 0x03, 0x02, and its top byte is
    // dropped.
    e.marketKey[0] = static_cast<std::uint8_t>(item.marketKey & 0xFF);
    e.marketKey[1] = static_cast<std::uint8_t>((item.marketKey >> 8) & 0xFF);
    e.marketKey[2] = static_cast<std::uint8_t>((item.marketKey >> 16) & 0xFF);
    e.marketKey[3] = 0;
    e.nLotSize = item.decimals;
    e.ushPip = item.pip;
    e.Tax = item.tax;
    e.flag = item.flag;
    e.strCode = FieldText(item.code, 25);
    e.strNameChs = FieldText(item.nameZh, 41);
    e.strNameCht = FieldText(item.nameTw, 61);
    e.NameEng = FieldText(item.nameEn, 64);
    e.CompanyType = item.companyType;
    CString code = e.strCode;
    // Percent signs are doubled in the copies made for the log line; the entry keeps its text as
    // delivered.
    code.Replace(u"%", u"%%");
    CString eng = e.NameEng;
    eng.Replace(u"%", u"%%");
    WriteLog(1, u"nid=%d,ushPip %d nLotSize %d strCode %s Tax %d NameEng %s  CompanyType %lld ", e.nid,
             static_cast<int>(e.ushPip), e.nLotSize, code, static_cast<int>(e.Tax), eng,
             static_cast<long long>(e.CompanyType));

    const int cls = e.ProductClass();
    const int len = e.strCode.GetLength();
    if (cls == 2) {
        // The last character is the year's digit and the fourth the month letter: a code "XYZH5"
        // gives 2015 and month 3, so the names end in "2015/03". A code shorter than four
        // characters has month 0.
        const int year = (len ? DigitOf(e.strCode[len - 1]) : 0) + 2010;
        const int month = len > 3 ? MonthIndex(u"FGHJKMNQUVXZ", e.strCode[3]) : 0;
        // The code stands in for a missing name before the date is appended; afterwards the name
        // would no longer be empty.
        if (e.strNameChs.IsEmpty()) e.strNameChs = e.strCode;
        if (e.strNameCht.IsEmpty()) e.strNameCht = e.strCode;
        if (e.Key() == 0x020301) {
            e.strNameChs.AppendFormat(u"%s%d/%02d", u"期货", year, month);
            e.strNameCht.AppendFormat(u"%s%d/%02d", u"期貨", year, month);
        } else {
            e.strNameChs.AppendFormat(u"%d/%02d", year, month);
            e.strNameCht.AppendFormat(u"%d/%02d", year, month);
        }
    } else if (cls == 3) {
        // An option code is read as three characters of underlying, five digits of strike, a month
        // letter and a year digit. "ABC00350C5" is the call of ABC at 350 for 2015/03; the letters
        // M to X mean the same twelve months for puts, so O in place of C makes it the put.
        const CString underlying = e.strCode.Left(3);
        const int strike = ParseInt(e.strCode.Mid(3, 5));
        const char16_t letter = len >= 2 ? e.strCode[len - 2] : 0;
        int month = MonthIndex(u"ABCDEFGHIJKL", letter);
        bool put = false;
        if (!month) {
            month = MonthIndex(u"MNOPQRSTUVWX", letter);
            put = month != 0;
        }
        const int year = (len ? DigitOf(e.strCode[len - 1]) : 0) + 2010;
        // The expiry key packs the year above the month, 2015/03 being 0x07DF0003; FindOption must
        // be asked with the same packing. A new strike starts with both ids 0, and this product
        // fills its own side.
        auto& slot = m_options[underlying][static_cast<std::uint32_t>(year) << 16 | static_cast<std::uint32_t>(month)][strike];
        (put ? slot.second : slot.first) = e.nid;
        e.strNameChs.AppendFormat(u"%d%s%d/%02d", strike, put ? u"认沽期权" : u"认购期权", year, month);
        e.strNameCht.AppendFormat(u"%d%s%d/%02d", strike, put ? u"認沽期權" : u"認購期權", year, month);
    } else {
        if (e.strNameChs.IsEmpty()) e.strNameChs = e.NameEng;
        if (e.strNameCht.IsEmpty()) e.strNameCht = e.NameEng;
    }
    // Until a language is chosen the product shows its trading code.
    if (auto sym = CInterfaceLockSymbol::GetInstance()->FindSymbol(e.nid)) e.strName = sym->DipName;
    // Holds until OnLanguageChanged, called at the end of ProcessDict, sets strName from the
    // names; with a language outside 0 to 3 it stays.
    if (e.strName.IsEmpty()) e.strName = e.strCode;
}

// Takes m_lock once per item, so that readers get in between the items of a long delivery. CFenLei
// has a lock of its own and is called after m_lock is released, which keeps the two from nesting
// here.
void CDict::ProcessDict(const DictItem* items, std::uint32_t count) {
    CFenLei& fenlei = CData::GetInstance()->GetFenLei();
    for (std::uint32_t i = 0; i < count; ++i) {
        const DictItem& item = items[i];
        std::uint32_t key = 0;
        CString code;
        {
            CMyAutoLock l(m_lock);
            // A product delivered again is refilled in its existing SymbolInfo.
            auto& slot = m_entries[item.productId];
            if (!slot) slot = std::make_unique<SymbolInfo>();
            FillEntry(*slot, item);
            key = slot->Key();
            code = slot->strCode;
            // m_fast changes under the same lock as the entry, because Contains and
            // GetKeyAndDecimals answer from it alone.
            m_fast[item.productId] = {key, slot->nLotSize};
            m_version.fetch_add(1, std::memory_order_release);
        }
        // Filed twice, under the full key and under the class: 0x020301 also goes under 0x020000.
        fenlei.AddProduct(key, code, item.productId);
        fenlei.AddProduct(key & 0xFF0000, code, item.productId);
    }
    OnLanguageChanged(datasvc::LangType());
    bool first = false;
    // In market state 3 a delivery counts as the first whatever came before; otherwise only the
    // one that raises the counter from 0 to 1 does.
    if (CState::GetInstance()->m_nMarketState == 3) {
        m_deliveries = 1;
        first = true;
    } else {
        first = ++m_deliveries == 1;
    }
    Notify(DMP_DICT2, 0);
    // The first requests, the hand-over to the windows and the subscriptions belong to the
    // user-interface thread (request ids, the trade store and the registry live there).
    platform::RunOnUiThread([this, first] { AfterFirstDelivery(first); });
}

// Runs after each delivery, not just the first; the flag decides only whether the first quotes are
// requested.
void CDict::AfterFirstDelivery(bool first) {
    CData* data = CData::GetInstance();
    data->GetZiXuan().RemoveUnknownIds();
    if (first) data->RequestFirstQuotes();
    Notify(DMP_DICT, 0);
    Notify(DMP_DICT3, 0);
    // With CNY as the group currency the USDCNY product is subscribed, found by its code; the
    // preset id serves when no entry has that code. m_lock is released before the subscription is
    // made.
    if (CTradeData::GetInstance()->m_Group.Currency == u"CNY") {
        std::int32_t id = 0x313231;  // "121"
        {
            CMyAutoLock l(m_lock);
            for (const auto& [pid, e] : m_entries)
                if (e->strCode == u"USDCNY") {
                    id = pid;
                    break;
                }
        }
        CDataInterface::GetInstance()->AddSubscription(id);
    }
}

// Fills m_past, which is kept apart from the live entries: these products are not seen by
// Contains, GetIds or the option index.
void CDict::SavePastSymbols(const PastDictPayload* payload) {
    if (!payload || !payload->items || payload->count <= 0) return;
    CMyAutoLock l(m_lock);
    for (std::int32_t i = 0; i < payload->count; ++i) {
        const DictItem& item = payload->items[i];
        auto& slot = m_past[item.productId];
        if (!slot) slot = std::make_unique<SymbolInfo>();
        SymbolInfo& e = *slot;
        e.nid = item.productId;
        e.marketKey[0] = static_cast<std::uint8_t>(item.marketKey & 0xFF);
        e.marketKey[1] = static_cast<std::uint8_t>((item.marketKey >> 8) & 0xFF);
        e.marketKey[2] = static_cast<std::uint8_t>((item.marketKey >> 16) & 0xFF);
        e.strCode = FieldText(item.code, 25);
        e.strNameChs = FieldText(item.nameZh, 41);
        e.strNameCht = FieldText(item.nameTw, 61);
        e.NameEng = FieldText(item.nameEn, 64);
        // The English name must be filled in before the display names are chosen below, or a
        // product without a Chinese name would show a blank.
        if (e.strNameChs.IsEmpty()) e.strNameChs = e.NameEng;
        if (e.strNameCht.IsEmpty()) e.strNameCht = e.NameEng;
        e.nLotSize = item.decimals;
        e.Tax = item.tax;
        e.flag = item.flag;
    }
    const int lang = datasvc::LangType();
    for (auto& [id, e] : m_past) {
        if (lang == 0) e->strName = e->strNameChs;
        else if (lang == 1) e->strName = e->strNameCht;
        else if (lang == 2 || lang == 3) e->strName = e->NameEng;
    }
}

// Registers up to 255 types in order of arrival but keeps records for the first three alone. With
// types 7, 9, 4, 12 arriving, 12 gets index 3: GetSpreadTypeCount counts it,
// GetSpreadRecordCount(12) is 0.
void CDict::SaveSpreadInfo(const SpreadInfoPayload* payload) {
    if (!payload) return;
    CMyAutoLock l(m_lock);
    const int type = payload->type;
    bool known = false;
    for (int t : m_spreadTypes) known = known || t == type;
    if (!known && m_spreadTypes.size() < 255) m_spreadTypes.push_back(type);
    int index = -1;
    for (std::size_t i = 0; i < m_spreadTypes.size(); ++i)
        if (m_spreadTypes[i] == type) index = static_cast<int>(i);
    if (index < 0 || index >= 3 || payload->count <= 0) return;
    const auto* rec = reinterpret_cast<const std::uint8_t*>(payload + 1);
    auto& list = m_spreads[type];
    for (std::int32_t i = 0; i < payload->count; ++i) {
        // Records are 12 bytes each, packed behind the header; a further delivery of the type adds
        // to the list until ClearData.
        std::array<std::uint8_t, 12> r;
        std::memcpy(r.data(), rec + 12 * i, 12);
        list.push_back(r);
    }
}

std::size_t CDict::GetSpreadTypeCount() const {
    CMyAutoLock l(m_lock);
    return m_spreadTypes.size();
}

std::size_t CDict::GetSpreadRecordCount(int type) const {
    CMyAutoLock l(m_lock);
    auto it = m_spreads.find(type);
    return it == m_spreads.end() ? 0 : it->second.size();
}

// 0 picks the simplified name, 1 the traditional, 2 and 3 the English one; any other value leaves
// the names as they are.
void CDict::OnLanguageChanged(int lang) {
    if (lang < 0 || lang > 3) return;
    CMyAutoLock l(m_lock);
    for (auto* map : {&m_entries, &m_past})
        for (auto& [id, e] : *map) e->strName = lang == 0 ? e->strNameChs : lang == 1 ? e->strNameCht : e->NameEng;
}

// The raw copy in m_payload is left alone, so ReprocessDict can still fill the dictionary from it
// afterwards.
void CDict::ClearData() {
    CMyAutoLock l(m_lock);
    m_entries.clear();
    m_fast.clear();
    m_version.fetch_add(1, std::memory_order_release);
    m_past.clear();
    m_options.clear();
    m_spreads.clear();
    m_spreadTypes.clear();
    // The next login's dictionary is a first delivery again.
    m_deliveries = 0;
    m_loaded = false;
}

bool CDict::Contains(std::int32_t id) const {
    CMyAutoLock l(m_lock);
    return m_fast.count(id) != 0;
}

bool CDict::GetSymbolInfo(std::int32_t id, SymbolInfo* out) const {
    CMyAutoLock l(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end()) return false;
    if (out) {
        *out = *it->second;
        out->marketKey[3] = 0;
    }
    return true;
}

bool CDict::GetPastSymbolInfo(std::int32_t id, SymbolInfo* out) const {
    CMyAutoLock l(m_lock);
    auto it = m_past.find(id);
    if (it == m_past.end()) return false;
    if (out) *out = *it->second;
    return true;
}

// key and decimals are left untouched when the id is unknown.
bool CDict::GetKeyAndDecimals(std::int32_t id, std::uint32_t& key, int& decimals) const {
    CMyAutoLock l(m_lock);
    auto it = m_fast.find(id);
    if (it == m_fast.end()) return false;
    key = it->second.first;
    decimals = it->second.second;
    return true;
}

CString CDict::GetCode(std::int32_t id) const {
    CMyAutoLock l(m_lock);
    auto it = m_entries.find(id);
    return it == m_entries.end() ? CString() : it->second->strCode;
}

// A snapshot in ascending id order. Callers walk it and ask IsTradable without holding m_lock.
std::vector<std::int32_t> CDict::GetIds() const {
    CMyAutoLock l(m_lock);
    std::vector<std::int32_t> v;
    for (const auto& [id, e] : m_entries) v.push_back(id);
    return v;
}

std::size_t CDict::GetCount() const {
    CMyAutoLock l(m_lock);
    return m_entries.size();
}

bool CDict::GetSymbolInfoByCode(const CString& code, SymbolInfo* out) const {
    // A bit mask: with 1, a company type of 3 matches and 2 does not. When several products share
    // the code, the lowest matching id wins.
    const std::int64_t mask = static_cast<std::int32_t>(datasvc::ClientIni(u"CONFIGVALUE", u"company-mode", 1));
    CMyAutoLock l(m_lock);
    for (const auto& [id, e] : m_entries) {
        if (e->strCode == code && (e->CompanyType & mask) != 0) {
            if (out) *out = *e;
            return true;
        }
    }
    return false;
}

bool CDict::SearchSymbols(const CString& text, std::map<int, SymbolInfo*>& out) const {
    CMyAutoLock l(m_lock);
    std::set<std::int32_t> found;
    SearchSymbolsIn(m_entries, text, found);
    for (std::int32_t id : found) {
        auto it = m_entries.find(id);
        if (it == m_entries.end()) continue;
        // Keyed by product id: codes are mostly not numbers, so keys by their numeric value
        // would collide and lose products.
        auto& slot = out[id];
        // The map owns its copies, so one left from an earlier search is freed before it is
        // replaced; pointers passed in must come from new or be null.
        delete slot;
        slot = new SymbolInfo(*it->second);
    }
    return !found.empty();
}

// The configured product if it is known and tradable, else the lowest tradable id, else 0.
std::int32_t CDict::GetFirstQueryId() const {
    const std::int32_t configured = datasvc::ClientIni(u"CONFIGVALUE", u"firstqueryid", 0x313031);
    if (Contains(configured) && IsTradable(configured)) return configured;
    for (std::int32_t id : GetIds())
        if (IsTradable(id)) return id;
    return 0;
}

// Gives the first tradable product other than the one GetFirstQueryId picks, 0 when there is no
// second one.
std::int32_t CDict::GetFirstTradable() const {
    const std::int32_t first = GetFirstQueryId();
    for (std::int32_t id : GetIds())
        if (id != first && IsTradable(id)) return id;
    return 0;
}

std::int32_t CDict::GetNextTradableId(int& index, std::int32_t current) const {
    const std::vector<std::int32_t> ids = GetIds();
    // current is the answer when no other tradable product follows.
    std::int32_t result = current;
    for (std::size_t i = index < 0 ? 0 : static_cast<std::size_t>(index); i < ids.size(); ++i) {
        if (ids[i] != current && IsTradable(ids[i])) {
            result = ids[i];
            break;
        }
    }
    ++index;
    return result;
}

// call and put are written only on success; a side that was not delivered is 0.
bool CDict::FindOption(const CString& underlying, std::uint32_t expiry, int strike, std::int32_t& call,
                       std::int32_t& put) const {
    CMyAutoLock l(m_lock);
    auto u = m_options.find(underlying);
    if (u == m_options.end()) return false;
    auto e = u->second.find(expiry);
    if (e == u->second.end()) return false;
    auto s = e->second.find(strike);
    if (s == e->second.end()) return false;
    call = s->second.first;
    put = s->second.second;
    return true;
}
