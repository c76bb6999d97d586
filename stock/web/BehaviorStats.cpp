/*
 * Builds the query string for one usage event and sends it as a GET request. The single object
 * reads the endpoint, the device identifier and the program version when it is first asked for.
 * For each event BuildQuery joins these with the login state of that moment, and SendEvent appends
 * the result to the endpoint and hands the finished address to a worker. An empty query is the
 * sign that nothing is to be sent.
 */
#include "web/BehaviorStats.h"

#include <fstream>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "platform/SysColor.h"
#include "platform/WorkerThread.h"

namespace {

std::string BehaviorStatsEnc(const std::string& v) { return UrlEncode(Utf8StringToCString(v)); }

}  // namespace

CBehaviorStats::CBehaviorStats() {
    endpoint = CStringToString(CClientConfig::GetInstance()->GetUrl(URL_DATA_COLLECT, 0));
    deviceId = ReadDeviceId();
    const CString ini = platform::PathJoin(GetAppDir(), u"config/zpsvr.ini");
    // A part missing from the ini counts as 1, so without the file the version reads "1.1.1".
    platformVersion = std::to_string(platform::ProfileInt(ini, u"Version", u"Major", 1)) + "." +
                      std::to_string(platform::ProfileInt(ini, u"Version", u"Minor", 1)) + "." +
                      std::to_string(platform::ProfileInt(ini, u"Version", u"ThirdVer", 1));
}

CBehaviorStats* CBehaviorStats::GetInstance() {
    // Built on first use and not deleted, so a late event at shutdown still finds it.
    static CBehaviorStats* stats = new CBehaviorStats;
    return stats;
}

std::string CBehaviorStats::ReadDeviceId() {
    // The first file whose first line holds text wins; an unreadable or empty one just passes the
    // turn to the next.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) return id;
    }
    return std::string();
}

std::string CBehaviorStats::BuildQuery(const std::string& category, const std::string& action, const std::string& value,
                                       const std::string& label) {
    if (endpoint.empty()) return std::string();
    // Tried again for each event while no identifier is known, so one that appears later is picked
    // up without a restart.
    if (deviceId.empty()) deviceId = ReadDeviceId();
    if (deviceId.empty()) return std::string();
    std::string userType = "1", account;
    // The start event goes out as user type 1 with an empty account. Every other event is 2 in
    // demo mode, else 3, with the login account.
    if (!(category == "Main" && action == "Start")) {
        userType = CConfig::GetInstance()->m_bDemo ? "2" : "3";
        if (CTradeData* trade = CTradeData::GetInstance()) account = CStringToString(trade->GetLoginAccount());
    }
    const std::string resolution =
        std::to_string(GetSystemMetrics(SM_CXFULLSCREEN)) + "*" + std::to_string(GetSystemMetrics(SM_CYFULLSCREEN));
    // Values are form-encoded, so a value holding "&" or "=" cannot split the query.
    return "logType=" + BehaviorStatsEnc(logType) + "&deviceId=" + BehaviorStatsEnc(deviceId) + "&deviceType=" + BehaviorStatsEnc(deviceType) +
           "&userType=" + userType + "&platformType=" + BehaviorStatsEnc(platformType) + "&platformName=" + BehaviorStatsEnc(platformName) +
           "&accountType=1&account=" + BehaviorStatsEnc(account) + "&channel=" + BehaviorStatsEnc(channel) + "&businessPlatform=" +
           BehaviorStatsEnc(businessPlatform) + "&platformVersion=" + BehaviorStatsEnc(platformVersion) + "&deviceResolution=" + BehaviorStatsEnc(resolution) +
           "&eventCategory=" + BehaviorStatsEnc(category) + "&eventAction=" + BehaviorStatsEnc(action) + "&eventValue=" + BehaviorStatsEnc(value) +
           "&eventLabel=" + BehaviorStatsEnc(label);
}

void CBehaviorStats::SendEvent(const std::string& category, const std::string& action, const std::string& value,
                               const std::string& label) {
    const std::string query = BuildQuery(category, action, value, label);
    if (query.empty()) return;
    const std::string url = endpoint + "?" + query;
    // The address is captured by value, because this call's locals are gone by the time the worker
    // runs.
    platform::StartWorkerThread([url] {
        std::string body;
        int length = 0;
        const int rc = HttpRequest(nullptr, url.c_str(), nullptr, &body, &length, FALSE, TRUE);
        if (rc != 0) WriteLog(LOG_LEVEL_EVENT, u"CBehaviorStats curl error(%d)", rc);
    });
}
