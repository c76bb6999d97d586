// What the trade store asks of the rest of the program: the symbol dictionary, the quote store,
// the trade-server clock, the client configuration, the language library, the window messages
// and the trace log. The store must not depend on those layers (they depend on it), so each
// service is a hook that the owning layer installs at start-up. An unset hook answers as if the
// service had nothing: no dictionary entry, no quote, clock 0, configuration defaults; texts and
// the language come from the language library, the log goes to the trace log and the program
// folder is GetAppDir() unless a hook says otherwise.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/CString.h"
#include "platform/WinTypes.h"

// Window handle as the store keeps it; the window layer resolves it.
using TradeWnd = void*;

// The part of a dictionary entry the trade side reads.
struct TradeDictEntry {
    std::int32_t id = 0;           // product id
    std::uint32_t marketKey = 0;   // 3-byte market key
    std::int32_t decimals = 0;     // price decimals
    std::uint16_t pip = 0;
    CString code;
    CString displayName;           // name in the current interface language
    CString nameChs;               // simplified Chinese
    CString nameCht;               // traditional Chinese
    CString nameEng;               // English, also for Vietnamese
    std::int64_t companyType = 0;
};

struct TradeQuote {
    double buy = 0;    // ask
    double sell = 0;   // bid
    double price = 0;  // last
};

struct TradeServices {
    std::function<bool(std::int32_t id, TradeDictEntry& out)> findDictById;
    std::function<bool(const CString& code, TradeDictEntry& out)> findDictByCode;  // first entry, id order
    std::function<unsigned()> dictReceiveCount;
    std::function<bool(std::int32_t id, TradeQuote& out)> getQuote;
    std::function<std::int64_t()> tradeServerTime;  // seconds, 0 when not known yet
    std::function<void(std::int64_t seconds)> setTradeServerTime;  // the gateway's time arrived
    std::function<int(int kind, int def)> clientConfigInt;  // kinds: 1 company mode, 4 price decimals
    std::function<int(const CString& section, const CString& key, int def)> clientIni;  // zpclt.ini
    std::function<CString()> goldCode;
    std::function<CString()> silverCode;
    std::function<CString()> account;  // the program's login account
    std::function<bool()> isDemo;
    std::function<CString()> appDir;   // program folder with a trailing separator
    std::function<CString(int textId)> loadText;  // language library text in the current language
    std::function<int()> langType;     // 0 simplified, 1 traditional, 2 English, 3 Vietnamese
    std::function<int()> nameDisplayMode;  // the product-name form: 0 by language, 1 traditional, 2 English
    std::function<int()> userTimeZone; // display time zone in hours
    std::function<bool(TradeWnd wnd, UINT msg, WPARAM wp, LPARAM lp)> postMessage;
    std::function<void(int kind, LPARAM lp)> notifyTradeChanged;  // the depth settings' window list
    std::function<void(int level, const CString& text)> log;      // trace log; text is not a format
    std::function<int()> quoteState;   // the market-data connection state (1 or 3: usable)
};

// The installed services (process-wide). Installing replaces every hook at once.
TradeServices& GetTradeServices();
void SetTradeServices(const TradeServices& s);

// Convenience wrappers with the defaults an unset hook stands for.
namespace tradesvc {
bool FindDictById(std::int32_t id, TradeDictEntry& out);
bool FindDictByCode(const CString& code, TradeDictEntry& out);
unsigned DictReceiveCount();
bool GetQuote(std::int32_t id, TradeQuote& out);
std::int64_t TradeServerTime();
void SetTradeServerTime(std::int64_t seconds);
int ClientConfigInt(int kind, int def);
int ClientIni(const CString& section, const CString& key, int def);
CString GoldCode();
CString SilverCode();
CString Account();
bool IsDemo();
CString AppDir();
CString LoadText(int textId);
int LangType();
// Unset: the form the interface language starts with (traditional Chinese 1, else 0).
int NameDisplayMode();
int UserTimeZone();
bool Post(TradeWnd wnd, UINT msg, WPARAM wp, LPARAM lp);
void NotifyTradeChanged(int kind, LPARAM lp);
void Log(int level, const CString& text);
int QuoteState();

// Formats and logs in one step; the arguments never act as a format.
template <class... Args>
void LogF(int level, const char16_t* fmt, const Args&... args) {
    CString s;
    s.Format(fmt, args...);
    Log(level, s);
}
}  // namespace tradesvc
