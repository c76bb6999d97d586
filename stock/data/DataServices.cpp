#include "data/DataServices.h"

#include <mutex>

#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"

namespace {
std::mutex g_mu;
DataServices& Services() {
    static DataServices s;
    return s;
}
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
    const CString file = PathJoin(PathJoin(GetAppDir(), u"config"), u"zpclt.ini");
    return ProfileInt(file, section, key, def);
}

CString Account() {
    if (auto f = Hook(&DataServices::account)) return f();
    return CString();
}

int LangType() {
    if (auto f = Hook(&DataServices::langType)) return f();
    return CTextRes::GetInstance()->GetLangType();
}

int ReadUserTimeZone(int def) {
    if (auto f = Hook(&DataServices::readUserTimeZone)) return f(def);
    return def;
}

void WriteUserTimeZone(int hours) {
    if (auto f = Hook(&DataServices::writeUserTimeZone)) f(hours);
}

void RefreshTimeDisplays() {
    if (auto f = Hook(&DataServices::refreshTimeDisplays)) f();
}

bool SessionTable(const CString& code, int weekday, bool summer, int& sh, int& sm, int& eh, int& em) {
    if (auto f = Hook(&DataServices::sessionTable)) return f(code, weekday, summer, sh, sm, eh, em);
    return false;
}

std::int64_t HistoryCutover() {
    if (auto f = Hook(&DataServices::historyCutover)) return f();
    return 0;
}

}  // namespace datasvc
