/*
 * Routes each request for a setting, account detail or session time to an installed hook, or to
 * the core's own singletons when that hook is empty. The hooks sit in one shared struct guarded by
 * g_mu. Each datasvc function copies its hook out through Hook and then calls the copy.
 */
#include "data/DataServices.h"

#include <mutex>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"

namespace {
std::mutex g_mu;
DataServices& Services() {
    static DataServices s;
    return s;
}
// Returns a copy of the hook taken under the lock. The call itself runs after the lock is
// released, so a hook may use datasvc again without blocking on the non-recursive g_mu.
template <class F>
F Hook(F DataServices::*m) {
    std::lock_guard<std::mutex> l(g_mu);
    return Services().*m;
}
}  // namespace

DataServices& GetDataServices() { return Services(); }
void SetDataServices(const DataServices& s) {
    std::lock_guard<std::mutex> l(g_mu);
    Services() = s;
}

namespace datasvc {

int ClientIni(const CString& section, const CString& key, int def) {
    if (auto f = Hook(&DataServices::clientIni)) return f(section, key, def);
    return CClientConfig::GetInt(section, key, def);
}

CString Account() {
    if (auto f = Hook(&DataServices::account)) return f();
    return CConfig::GetInstance()->GetAccount();
}

int LangType() {
    if (auto f = Hook(&DataServices::langType)) return f();
    return CLangPublic::GetInstance()->GetLang();
}

int ReadUserTimeZone(int def) {
    if (auto f = Hook(&DataServices::readUserTimeZone)) return f(def);
    return CUserUsageHabit::GetInstance()->ReadInt(u"GMT", u"TimeZone", def);
}

void WriteUserTimeZone(int hours) {
    if (auto f = Hook(&DataServices::writeUserTimeZone)) {
        f(hours);
        return;
    }
    CUserUsageHabit::GetInstance()->SetGmtTimeZone(hours);
}

void RefreshTimeDisplays() {
    // With no hook set this does nothing, as there is no fallback.
    if (auto f = Hook(&DataServices::refreshTimeDisplays)) f();
}

bool SessionTable(const CString& code, int weekday, bool summer, int& sh, int& sm, int& eh, int& em) {
    if (auto f = Hook(&DataServices::sessionTable)) return f(code, weekday, summer, sh, sm, eh, em);
    BYTE a = 0, b = 0, c = 0, d = 0;
    // A negative weekday would wrap when narrowed to a byte (-1 to 255), so it is read as 0.
    const BYTE day = static_cast<BYTE>(weekday < 0 ? 0 : weekday);
    if (summer) CConfig::GetInstance()->FindSummerSession(code, day, &a, &b, &c, &d);
    else CConfig::GetInstance()->FindWinterSession(code, day, &a, &b, &c, &d);
    sh = a, sm = b, eh = c, em = d;
    return true;
}

std::int64_t HistoryCutover() {
    if (auto f = Hook(&DataServices::historyCutover)) return f();
    // The time zones file's HISTORY cut-over, read with the sessions it dates.
    return CConfig::GetInstance()->m_llHistoryTime;
}

}  // namespace datasvc
