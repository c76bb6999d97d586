/*
 * Gives the trading code one place to ask for dictionary entries, quotes, settings, account data
 * and texts, without knowing who supplies them. The suppliers are callables in one process-wide
 * table, which each tradesvc function reads anew on every call. An empty entry leads to a neutral
 * result or a built-in fallback, so the functions can be called before the table is filled.
 */
#include "Gold/GoldTrader/TradeServices.h"

#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"

// Built on first use, so it is ready even for callers that run during static initialisation.
TradeServices& GetTradeServices() {
    static TradeServices s;
    return s;
}

// Replaces the whole table: entries empty in `s` become empty here too, even if they were set
// before.
void SetTradeServices(const TradeServices& s) { GetTradeServices() = s; }

namespace tradesvc {

namespace {
const TradeServices& S() { return GetTradeServices(); }
}  // namespace

// Without a supplier the result is false and `out` is left untouched.
bool FindDictById(std::int32_t id, TradeDictEntry& out) { return S().findDictById && S().findDictById(id, out); }
bool FindDictByCode(const CString& code, TradeDictEntry& out) {
    return S().findDictByCode && S().findDictByCode(code, out);
}
unsigned DictReceiveCount() { return S().dictReceiveCount ? S().dictReceiveCount() : 0u; }
bool GetQuote(std::int32_t id, TradeQuote& out) { return S().getQuote && S().getQuote(id, out); }
std::int64_t TradeServerTime() { return S().tradeServerTime ? S().tradeServerTime() : 0; }
void SetTradeServerTime(std::int64_t seconds) {
    if (S().setTradeServerTime) S().setTradeServerTime(seconds);
}
int ClientConfigInt(int kind, int def) { return S().clientConfigInt ? S().clientConfigInt(kind, def) : def; }
int ClientIni(const CString& section, const CString& key, int def) {
    return S().clientIni ? S().clientIni(section, key, def) : def;
}
CString GoldCode() { return S().goldCode ? S().goldCode() : CString(); }
CString SilverCode() { return S().silverCode ? S().silverCode() : CString(); }
CString Account() { return S().account ? S().account() : CString(); }
bool IsDemo() { return S().isDemo && S().isDemo(); }
CString AppDir() { return S().appDir ? S().appDir() : GetAppDir(); }
CString LoadText(int textId) {
    return S().loadText ? S().loadText(textId) : CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(textId), 1);
}
int LangType() { return S().langType ? S().langType() : CTextRes::GetInstance()->GetLangType(); }
// The fallback follows LangType, which may itself come from a supplier: language 1 gives mode 1,
// any other gives 0.
int NameDisplayMode() { return S().nameDisplayMode ? S().nameDisplayMode() : (LangType() == 1 ? 1 : 0); }
int UserTimeZone() { return S().userTimeZone ? S().userTimeZone() : 0; }
bool Post(TradeWnd wnd, UINT msg, WPARAM wp, LPARAM lp) { return S().postMessage && S().postMessage(wnd, msg, wp, lp); }
void NotifyTradeChanged(int kind, LPARAM lp) {
    if (S().notifyTradeChanged) S().notifyTradeChanged(kind, lp);
}
void Log(int level, const CString& text) {
    if (S().log)
        S().log(level, text);
    else
        WriteLogLine(level, text);
}
int QuoteState() { return S().quoteState ? S().quoteState() : 0; }

}  // namespace tradesvc
