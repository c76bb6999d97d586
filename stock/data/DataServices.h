// What the market data layer asks of the application core: client configuration values, the
// login account, the interface language, the user's display time zone and the gamename.xml
// session tables. The core installs the hooks at start-up; an unset hook reads zpclt.ini under
// the program folder directly, or answers with the documented default.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/CString.h"

struct DataServices {
    // zpclt.ini integer (section, key, default).
    std::function<int(const CString& section, const CString& key, int def)> clientIni;
    std::function<CString()> account;  // the login account; names the market-data login
    std::function<int()> langType;     // 0-3, 9999 before a language is chosen
    // The user's settings: section "GMT" key "TimeZone" (read with its default, write).
    std::function<int(int def)> readUserTimeZone;
    std::function<void(int hours)> writeUserTimeZone;
    std::function<void()> refreshTimeDisplays;  // after the display time zone changed
    // gamename.xml: the product's span for a weekday from the "SUMMER" or "WINTER" table.
    std::function<bool(const CString& code, int weekday, bool summer, int& sh, int& sm, int& eh, int& em)>
        sessionTable;
    std::function<std::int64_t()> historyCutover;  // attribute "time" of "HISTORY"; 0 = none
};

DataServices& GetDataServices();
void SetDataServices(const DataServices& s);

namespace datasvc {
int ClientIni(const CString& section, const CString& key, int def);
CString Account();
int LangType();
int ReadUserTimeZone(int def);
void WriteUserTimeZone(int hours);
void RefreshTimeDisplays();
bool SessionTable(const CString& code, int weekday, bool summer, int& sh, int& sm, int& eh, int& em);
std::int64_t HistoryCutover();
}  // namespace datasvc
