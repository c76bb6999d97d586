// Trading products: the bridge between quote products and trading symbols, symbol resolution
// and trading permissions.
#include <set>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/RetireList.h"
#include "Gold/GoldTrader/TradeData.h"
#include "platform/Utf.h"

namespace {

std::string TradeDataProductsNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }
CString TradeDataProductsWide(const std::string& s) { return CString(s); }

// Returns the part after the last slash, so "A/B/C" gives "C"; a code without a slash comes back
// unchanged.
std::string AfterSlash(const std::string& code) {
    const auto p = code.rfind('/');
    return p == std::string::npos ? code : code.substr(p + 1);
}

bool Contains(const CString& s, const char16_t* sub) { return s.Find(sub) >= 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Product entries

void CTradeData::AddProduct(TradeProductEntry* entry) {
    if (!entry) return;
    tradesvc::LogF(1, u"AddProduct source=%S", entry->sourceCode.c_str());
    const bool bySource = m_productsBySource.emplace(entry->sourceCode, entry).second;
    // The id index takes an entry only if its id converts back to exactly its source code.
    // FindByKey then gives the same answer through the index as through the key text.
    if (bySource && entry->productId != 0 && TradeProductIdToKey(entry->productId) == entry->sourceCode)
        m_productsById[entry->productId] = entry;
    const bool byTrade = m_productsByTrade.emplace(entry->tradeCode, entry).second;
    if (!bySource && !byTrade) {
        // Both keys are taken: the entry could never be found nor freed with the others.
        tradesvc::LogF(2, u"AddProduct: %S already known, entry dropped", entry->sourceCode.c_str());
        RetireRecord(entry);
    }
}

// A known source code only gets its name code refreshed; its symbol, lots and trade code stay as
// they are, and so do rows pointing at the entry. Only an unknown source code creates a new entry.
void CTradeData::AddOrUpdateProduct(const KVZ3_DATA_SYMBOL& sym) {
    const std::string source = TradeDataProductsNarrow(sym.Source);
    if (auto* e = FindProduct(source)) {
        e->nameCode = TradeDataProductsNarrow(sym.Name);
        return;
    }
    auto* e = new TradeProductEntry();
    e->nameCode = TradeDataProductsNarrow(sym.Name);
    e->sourceCode = source;
    e->tradeCode = sym.DipName;
    e->productId = TradeKeyToProductId(source);
    // The entry points at the record held by m_symbols, not at sym itself. It may be null, which
    // is why the lookups and checks below test e->symbol before using it.
    e->symbol = m_symbols->FindSymbol(sym.id);
    e->defaultLots = 1.0;
    // The first lot preset becomes the default; without a symbol or presets it stays at 1.0 lot.
    if (e->symbol && !e->symbol->LotPresets.empty()) e->defaultLots = static_cast<float>(e->symbol->LotPresets.front());
    e->ownLots = e->defaultLots;
    AddProduct(e);
}

// Detaches the entry from its rows before it is retired, so that no row in its list keeps a
// pointer to it. Callers must already have taken it out of the maps.
void CTradeData::RetireProduct(TradeProductEntry* e) {
    if (!e) return;
    for (auto* row : e->rows) row->Product = nullptr;
    e->rows.clear();
    e->rowCount = 0;
    RetireRecord(e);
}

// Removes at most one entry from each map, matched by the id of its symbol. The two hits can be
// different entries, because AddProduct may have filed an entry under one key only. The result
// reports the trade-code map alone: false can be returned even though a source-code entry was
// removed.
bool CTradeData::DeleteProduct(std::uint32_t symbolId) {
    TradeProductEntry* fromSource = nullptr;
    for (auto it = m_productsBySource.begin(); it != m_productsBySource.end(); ++it) {
        if (it->second->symbol && it->second->symbol->id == symbolId) {
            fromSource = it->second;
            // The id slot is cleared only if it holds this very entry; another entry with the same
            // product id keeps its place.
            if (auto byId = m_productsById.find(fromSource->productId); byId != m_productsById.end() && byId->second == fromSource)
                m_productsById.erase(byId);
            m_productsBySource.erase(it);
            // The erase has invalidated the iterator, so the loop must end here.
            break;
        }
    }
    TradeProductEntry* fromTrade = nullptr;
    for (auto it = m_productsByTrade.begin(); it != m_productsByTrade.end(); ++it) {
        if (it->second->symbol && it->second->symbol->id == symbolId) {
            fromTrade = it->second;
            m_productsByTrade.erase(it);
            break;
        }
    }
    // An entry that is still reachable through the other map must stay alive.
    auto reachable = [&](TradeProductEntry* e) {
        for (auto& [k, v] : m_productsBySource)
            if (v == e) return true;
        for (auto& [k, v] : m_productsByTrade)
            if (v == e) return true;
        return false;
    };
    // When both maps gave the same entry it is left to the retirement below, otherwise it would be
    // retired twice.
    if (fromSource && fromSource != fromTrade && !reachable(fromSource)) RetireProduct(fromSource);
    if (!fromTrade) {
        tradesvc::Log(1, u"MapProduct delete");
        return false;
    }
    if (!reachable(fromTrade)) RetireProduct(fromTrade);
    return true;
}

void CTradeData::ClearProducts() {
    // An entry normally sits in both maps; the set collects each pointer once, so that each is
    // retired once. The maps are emptied before the first entry is retired, which leaves no lookup
    // that could still return it.
    std::set<TradeProductEntry*> all;
    for (auto& [k, v] : m_productsByTrade) all.insert(v);
    for (auto& [k, v] : m_productsBySource) all.insert(v);
    m_productsByTrade.clear();
    m_productsBySource.clear();
    m_productsById.clear();
    for (auto* e : all) RetireProduct(e);
    SweepRetiredRecords();
    tradesvc::Log(1, u"MapProduct clear.");
}

TradeProductEntry* CTradeData::FindProduct(const std::string& sourceCode) const {
    auto it = m_productsBySource.find(sourceCode);
    return it == m_productsBySource.end() ? nullptr : it->second;
}

TradeProductEntry* CTradeData::FindProductW(const CString& sourceCode) const { return FindProduct(TradeDataProductsNarrow(sourceCode)); }

// Looks up by trade code and drops everything up to the last slash first, so a prefixed code and
// the bare one find the same entry.
TradeProductEntry* CTradeData::FindSymbolEntryW(const CString& code) const {
    CString s = code;
    const int p = s.ReverseFind(u'/');
    if (p >= 0) s = s.Mid(p + 1);
    auto it = m_productsByTrade.find(s);
    return it == m_productsByTrade.end() ? nullptr : it->second;
}

TradeProductEntry* CTradeData::FindSymbolEntry(const std::string& code) const { return FindSymbolEntryW(TradeDataProductsWide(code)); }

// Hands out the entry pointers without ownership; they are good only until the entry is deleted or
// the products are cleared.
void CTradeData::CopyProducts(std::vector<TradeProductEntry*>& out) const {
    out.clear();
    out.reserve(m_productsBySource.size());
    for (const auto& [k, e] : m_productsBySource) out.push_back(e);
}

TradeProductEntry* CTradeData::FindByKey(std::int32_t productId) const {
    // Every quote of a traded product comes this way: no key text is made for a known id.
    if (auto it = m_productsById.find(productId); it != m_productsById.end()) return it->second;
    return FindProduct(TradeProductIdToKey(productId));
}

TradeProductEntry* CTradeData::GetFirstTradableSymbol() const {
    for (auto& [k, e] : m_productsBySource)
        if (e->symbol && e->symbol->Enable == 1) return e;
    return nullptr;
}

// Answers 1 for an enabled symbol and 2 otherwise, which includes an unknown code or an entry
// without a symbol.
int CTradeData::SymbolEnableState(const std::string& code) const {
    const auto* e = FindSymbolEntry(GetTradeCode(code));
    return (e && e->symbol && e->symbol->Enable != 0) ? 1 : 2;
}

// Stores the pair in both directions. emplace does not overwrite, so a pairing already stored for
// a code stays in place when the code is added again.
void CTradeData::AddCodeAlias(const std::string& nameCode, const std::string& tradeCode) {
    m_tradeAlias.emplace(nameCode, tradeCode);
    m_quoteAlias.emplace(tradeCode, nameCode);
}

// A code without an alias is returned unchanged, so callers can pass a name code or a code that is
// already the trade code.
std::string CTradeData::GetTradeCode(const std::string& code) const {
    if (code.empty()) return code;
    auto it = m_tradeAlias.find(code);
    return it == m_tradeAlias.end() ? code : it->second;
}

std::string CTradeData::GetQuoteCode(const std::string& code) const {
    if (code.empty()) return code;
    auto it = m_quoteAlias.find(code);
    return it == m_quoteAlias.end() ? code : it->second;
}

std::int32_t CTradeData::RemoveTradingSymbol(std::uint32_t symbolId) {
    const KVZ3_DATA_SYMBOL* sym = m_symbols->FindSymbol(symbolId);
    if (!sym) return 0;
    // The id is worked out before anything is removed, while the symbol record can still be read.
    // DeleteProduct also has to come before MarkDeleted, since it finds the entries through their
    // symbol's id.
    const std::int32_t productId = TradeKeyToProductId(TradeDataProductsNarrow(sym->Source));
    DeleteProduct(symbolId);
    m_symbols->MarkDeleted(symbolId);
    // The symbol's own trade-time records go, found by their symbol id (not by record id).
    DeleteSymbolTradeTimes(symbolId);
    CInterfaceLockSymbol::GetInstance()->DeleteSymbol(symbolId);
    return productId;
}

// ---------------------------------------------------------------------------------------------
// Resolution

bool CTradeData::PassesCompanyTest(const TradeDictEntry& dict) {
    const std::int64_t mode = static_cast<std::int32_t>(tradesvc::ClientConfigInt(1, 1));
    return (mode & dict.companyType) != 0;
}

// Fills info from the best source at hand: the product entry's symbol, else the dictionary, else
// fixed rules by code. Defaults are written first, so info holds usable texts and decimals even
// when the result is false. That happens only for an entry without a symbol.
bool CTradeData::CheckTradeSymbol(ProductTradeInfo& info, const TradeDictEntry* dict, const std::string& code) const {
    const std::string shortCode = AfterSlash(code);
    const CString w = TradeDataProductsWide(shortCode);
    info.tradable = 1;
    info.tradeCode = w;
    info.symbolName = w;
    info.productCode = w;
    info.decimals = 2;
    info.status = TRADE_CHECK_NO_SYMBOL;

    // Declared out here because d may point to it for the rest of the method.
    TradeDictEntry found;
    const TradeDictEntry* d = dict;
    // The dictionary is searched with the full code, while the texts in info and the rules below
    // use the part after the slash.
    if (!d && tradesvc::FindDictByCode(TradeDataProductsWide(code), found)) d = &found;
    if (d && !PassesCompanyTest(*d)) info.tradable = 0;

    const TradeProductEntry* e = FindByKey(d ? d->id : 0);
    // With an entry, the tradable flag stays as the company test left it; whether the symbol is
    // open for trading is told by status.
    if (e) {
        if (!e->symbol) return false;
        info.symbolName = e->symbol->Name;
        info.tradeCode = e->symbol->DipName;
        info.productCode = w;
        info.decimals = e->symbol->Digits;
        info.pointRatio = GetPointRatio(*e->symbol);
        info.status = e->symbol->TradeStatus;
        return true;
    }

    // Without an entry the product can be shown but not traded, whatever the company test said.
    info.tradable = 0;
    int digit = 0, pips = -1;
    const bool havePips = LoadSymbolOrderInfo(w, digit, pips);
    if (d) {
        info.decimals = d->decimals;
        info.pointRatio = d->pip;
        // Stored order info replaces only the point ratio here; the decimals remain those of the
        // dictionary. Without a dictionary record, further down, it replaces both.
        if (havePips) info.pointRatio = pips;
        return true;
    }
    const CString gold = tradesvc::GoldCode();
    const CString silver = tradesvc::SilverCode();
    // Decimals chosen by code alone: "USDJPY" gets 3 and "XAUUSD" gets 2, while a code that
    // matches nothing takes the configured number. The gold and silver codes are compared only if
    // they are not empty.
    if (w == u"XAGUSD" || Contains(w, u"JPY"))
        info.decimals = 3;
    else if (w == u"XAUUSD" || w == u"CLWTI" || w == u"USDX" || w == u"LLG" || (!gold.IsEmpty() && w == gold))
        info.decimals = 2;
    else if (w == u"LLS" || (!silver.IsEmpty() && w == silver))
        info.decimals = 3;
    else
        info.decimals = tradesvc::ClientConfigInt(4, 5);
    if (havePips) {
        info.pointRatio = pips;
        info.decimals = digit;
    }
    return true;
}

bool CTradeData::CheckTradeSymbolW(const CString& code, ProductTradeInfo& info, const TradeDictEntry* dict) const {
    return CheckTradeSymbol(info, dict, TradeDataProductsNarrow(code));
}

// With symbol mapping on platform type 1 the code is made from the id itself, without the
// dictionary. Otherwise the dictionary's code is handed out even if the company test fails, so a
// false result does not mean that code is empty.
bool CTradeData::ResolveProductCode(std::int32_t productId, std::string& code) const {
    if (m_bSymbolMapping && m_nPlatformType == 1) {
        code = TradeProductIdToKey(productId);
        return true;
    }
    TradeDictEntry d;
    if (!tradesvc::FindDictById(productId, d)) {
        code.clear();
        return false;
    }
    code = TradeDataProductsNarrow(d.code);
    return PassesCompanyTest(d);
}

bool CTradeData::GetProductTradeInfo(std::int32_t productId, ProductTradeInfo& info) const {
    info.decimals = 3;
    info.tradable = 1;
    info.status = TRADE_CHECK_NO_SYMBOL;
    std::string code;
    // The result is ignored on purpose of the test below: a product that fails the company test
    // still has a code and gets its decimals, only with tradable set to 0.
    ResolveProductCode(productId, code);
    TradeDictEntry d;
    const bool haveDict = tradesvc::FindDictById(productId, d);
    bool ran = false, r = false;
    if (!code.empty()) {
        ran = true;
        r = CheckTradeSymbol(info, haveDict ? &d : nullptr, code);
    }
    if (haveDict && !PassesCompanyTest(d)) info.tradable = 0;
    // This comes after CheckTradeSymbol, which may have set tradable to 1; the one product is
    // closed to trading in demo mode.
    if (productId == 0x313231 && tradesvc::IsDemo()) info.tradable = 0;
    if (ran && r) return true;
    if (!haveDict) {
        info.decimals = 2;
        info.pointRatio = 10;
        return false;
    }
    // Reached when there was no code to check or the entry has no symbol; the dictionary's figures
    // then replace the defaults.
    info.decimals = d.decimals;
    info.pointRatio = d.pip;
    return true;
}

// Goes from a code to a product id by the same split as ResolveProductCode. On false, productId is
// left untouched.
bool CTradeData::MapQuoteSymbol(const std::string& code, std::int32_t& productId) const {
    if (!m_bSymbolMapping) return false;
    if (m_nPlatformType == 1) {
        productId = TradeKeyToProductId(code);
        return true;
    }
    TradeDictEntry d;
    if (!tradesvc::FindDictByCode(TradeDataProductsWide(code), d)) return false;
    productId = d.id;
    return true;
}

bool CTradeData::GetTradeSymbolQuote(const std::string& code, TradeQuote& quote) const {
    std::int32_t id = 0;
    if (!MapQuoteSymbol(code, id)) return false;
    return tradesvc::GetQuote(id, quote);
}

bool CTradeData::DeterminePlatformType() {
    m_nPlatformType = 0;
    const KVZ3_GROUP_INFO group = m_Group;
    const CString& n = group.Name;
    if (!n.IsEmpty()) {
        const bool fx = Contains(n, u"fx") || Contains(n, u"FX");
        // "qypm" contains "pm", so it has to be tested first. A name with "qypm" gives 3, "pm1"
        // gives 1, "fx1" gives 2, and "fxpm" stays undetermined at 0. Only all-lower or all-upper
        // spellings match.
        if (Contains(n, u"qypm") || Contains(n, u"QYPM"))
            m_nPlatformType = 3;
        else if (Contains(n, u"pm") || Contains(n, u"PM"))
            m_nPlatformType = fx ? 0 : 1;
        else if (fx)
            m_nPlatformType = 2;
    }
    return m_nPlatformType != 0;
}

bool CTradeData::IsReferProduct(std::int32_t productId) {
    TradeDictEntry d;
    return tradesvc::FindDictById(productId, d) && d.marketKey == 3;
}

// Type 2 records need a name or an updated code and can yield 1 when Enable is 1. Types 0 and 1
// yield only 2, for Enable 0 or 2. All else is -1.
int CTradeData::ClassifySymbolRecord(const KVZ3_DATA_SYMBOL& sym) {
    switch (sym.SymbolType) {
        case 0:
        case 1:
            return (sym.Enable == 0 || sym.Enable == 2) ? 2 : -1;
        case 2:
            if (sym.Name.IsEmpty() && sym.UpdatedCode.IsEmpty()) return -1;
            if (sym.Enable == 1) return 1;
            return (sym.Enable == 0 || sym.Enable == 2) ? 2 : -1;
        default:
            return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Trading facts

int CTradeData::GetDigits(const std::string& code) const {
    const auto* e = FindSymbolEntry(GetTradeCode(code));
    if (e && e->symbol) return e->symbol->Digits;
    ProductTradeInfo info;
    return CheckTradeSymbol(info, nullptr, code) ? info.decimals : 5;
}

int CTradeData::GetDigitsById(std::int32_t productId) const {
    const auto* e = FindByKey(productId);
    if (e && e->symbol) return e->symbol->Digits;
    TradeDictEntry d;
    if (tradesvc::FindDictById(productId, d)) return d.decimals;
    return 2;
}

int CTradeData::GetQuoteDecimals(std::int32_t productId) const {
    TradeDictEntry d;
    if (tradesvc::FindDictById(productId, d) &&
        (d.code == u"XAUUSD" || d.code == u"CLWTI" || d.code == u"USDX" || d.code == u"LLG"))
        return 2;
    const int digits = GetDigitsById(productId);
    // Quotes show one decimal fewer than the symbol's digits: 5 becomes 4 and 1 becomes 0. Zero
    // digits would give -1, so that case yields 1.
    return digits == 0 ? 1 : digits - 1;
}

int CTradeData::GetContractSize(const std::string& code) const {
    const auto* e = FindSymbolEntry(code);
    return (e && e->symbol) ? static_cast<int>(e->symbol->ContractSize) : 1;
}

// For an unknown product the bounds become 0 and 1.0 and presets keeps what the caller had in it.
void CTradeData::GetVolumeInfo(std::int32_t productId, double& minVol, double& maxVol, std::vector<double>& presets) const {
    const auto* e = FindByKey(productId);
    if (!e || !e->symbol) {
        minVol = 0;
        maxVol = 1.0;
        return;
    }
    minVol = e->symbol->MinVolume;
    maxVol = e->symbol->MaxVolume;
    presets = e->symbol->LotPresets;
}

// ---------------------------------------------------------------------------------------------
// Permissions

bool CTradeData::IsInTradeBreak(std::uint32_t symbolId) const {
    const std::int64_t now = tradesvc::TradeServerTime();
    if (now == 0) return false;
    // Rounds down for times before 1970 as well: now = -1 gives day -1 and minute 1439, where
    // plain division would give day 0.
    const std::int64_t day = now >= 0 ? now / 86400 : (now - 86399) / 86400;
    const int weekday = static_cast<int>(((day + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    const int minute = static_cast<int>((now - day * 86400) / 60);
    for (const auto* t : m_tradeTimeList) {
        if (!CountsAsTradeBreak(*t, symbolId)) continue;
        // Sunday may be stored as 0 or 7; weekday uses 0. Both ends of the break count, so with
        // EndTime 300 it lasts through the whole minute of 05:00.
        const int d = t->DayOfWeek == 7 ? 0 : t->DayOfWeek;
        if (d == weekday && minute >= t->StartTime && minute <= t->EndTime) return true;
    }
    return false;
}

bool CTradeData::IsHolidayNow(const CString& text) const {
    const std::int64_t now = tradesvc::TradeServerTime();
    if (now == 0) return false;
    for (const auto* h : m_holidayList) {
        if (h->Deleted == 1 || h->Enable == 0) continue;
        if (now >= h->FromTime && now <= h->ToTime && h->Symbols.Find(text.GetString()) >= 0) return true;
    }
    return false;
}

// The checks run in order: trade break, holiday, period, then the symbol's own flags; result names
// the first that refuses. Past those checks it is the TradeStatus, on success and on refusal
// alike, so callers must go by the return value.
bool CTradeData::CheckPermission(const TradeProductEntry* e, bool close, int& result) const {
    result = TRADE_CHECK_NO_SYMBOL;
    if (!e || !e->symbol) return false;
    const KVZ3_DATA_SYMBOL& s = *e->symbol;
    if (IsInTradeBreak(s.id)) {
        result = TRADE_CHECK_TRADE_BREAK;
        return false;
    }
    if (IsHolidayNow(s.Source)) {
        result = TRADE_CHECK_HOLIDAY;
        return false;
    }
    // Status 1 allows both directions, status 3 only closing.
    const bool statusOk = s.TradeStatus == 1 || (close && s.TradeStatus == 3);
    bool ok;
    if (s.SymbolType == 2) {
        // A bound of 0 means the period has no such bound.
        const std::int64_t now = tradesvc::TradeServerTime();
        if ((s.StartTime != 0 && now < s.StartTime) || (s.EndTime != 0 && now > s.EndTime)) {
            result = TRADE_CHECK_OUT_OF_PERIOD;
            return false;
        }
        ok = s.Enable == 1 && statusOk;
    } else {
        // Enable 2 is enough for these types, whereas type 2 above insists on exactly 1.
        ok = s.Enable != 0 && statusOk;
    }
    result = s.TradeStatus;
    return ok;
}

bool CTradeData::CanOpenPosition(int& result, const std::string& code) const {
    return CheckPermission(FindSymbolEntry(GetTradeCode(code)), false, result);
}

bool CTradeData::CanTradeSymbol(std::int32_t productId, int& result) const {
    return CheckPermission(FindByKey(productId), false, result);
}

bool CTradeData::CanClosePosition(const std::string& code) const {
    int result = 0;
    return CheckPermission(FindSymbolEntry(GetTradeCode(code)), true, result);
}

// Looks only at the symbol's flags: breaks, holidays and the type 2 period are not considered, and
// close-only status 3 counts as tradable.
int CTradeData::IsSymbolTradable(const std::string& code) const {
    const auto* e = FindSymbolEntry(GetTradeCode(code));
    if (!e || !e->symbol) return 0;
    const KVZ3_DATA_SYMBOL& s = *e->symbol;
    const bool allowed = s.SymbolType == 2 ? s.Enable == 1 : s.Enable != 0;
    return allowed && (s.TradeStatus == 1 || s.TradeStatus == 3) ? 1 : 0;
}

// Both values stay -1 when the code has no entry or the entry has no symbol.
void CTradeData::QuerySymbolStatus(const std::string& code, int& enable, int& status) const {
    enable = -1;
    status = -1;
    const auto* e = FindSymbolEntry(GetTradeCode(code));
    if (!e || !e->symbol) return;
    enable = e->symbol->Enable;
    status = e->symbol->TradeStatus;
}

int CTradeData::CountTradableNow() const {
    // The loop walks a copy of the map, but the entries are the shared ones. A product counts if
    // its dictionary record passes the company mask, its status is 1 and it is not in a break.
    const auto copy = m_productsBySource;
    const std::int32_t mode = tradesvc::ClientConfigInt(1, 1);
    int n = 0;
    for (const auto& [k, e] : copy) {
        if (!e->symbol) continue;
        TradeDictEntry d;
        if (!tradesvc::FindDictById(e->productId, d)) continue;
        if ((mode & static_cast<std::int32_t>(d.companyType)) == 0) continue;
        if (e->symbol->TradeStatus != 1) continue;
        if (IsInTradeBreak(e->symbol->id)) continue;
        ++n;
    }
    return n;
}
