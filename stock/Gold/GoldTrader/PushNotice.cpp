/*
 * Reads a pushed JSON message into a PushNotice. Only text that isn't a JSON object with a "data"
 * object inside is refused; single fields that are missing or of the wrong type fall back to
 * defaults.
 */
#include "Gold/GoldTrader/PushNotice.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/WebJson.h"
#include "platform/Utf.h"

namespace {

CString Text(const Json::Value& obj, const char* key) {
    const Json::Value& v = obj[key];
    // A missing key reads as null through the const operator, so it ends up here as well.
    if (!v.isString()) return CString();
    return CString(platform::Utf8ToUtf16(v.asString()));
}

// A decimal number at the start of a text, as atoi reads it, held to the int range.
int LeadingNumber(const std::string& s) {
    errno = 0;
    // strtoll itself stops at the long long limits, so even longer numbers reach the clamps below.
    // "12abc" gives 12 and "abc" gives 0.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int Number(const Json::Value& v) {
    if (v.isString()) return LeadingNumber(v.asString());
    if (v.isInt()) return v.asInt();
    return 0;
}

}  // namespace

bool ParsePushNotice(std::string_view text, PushNotice& notice) {
    // Cleared first, so a refused message leaves no values from an earlier one.
    notice.Clear();
    if (text.empty()) return false;
    Json::Value root;
    if (!webjson::Parse(text, root, false)) return false;
    if (!root.isObject()) return false;
    const Json::Value& data = root["data"];
    if (!data.isObject()) return false;
    notice.description = Text(data, "description");
    notice.updateTime = Text(data, "updatetime");
    notice.url = Text(data, "url");
    notice.title = Text(data, "title");
    const Json::Value& id = data["dataid"];
    if (id.isInt()) notice.dataId = id.asInt();
    const Json::Value& lang = data["lang"];
    const std::string langText = lang.isString() ? lang.asString() : std::string();
    notice.language = langText == "zh_CN" ? 0 : langText == "zh_TW" ? 1 : 2;
    const Json::Value& type = data["type"];
    if (type.isObject()) {
        // An absent member keeps the value Clear gave it, while one that is present but unreadable
        // becomes 0.
        if (type.isMember("column")) notice.column = Number(type["column"]);
        if (type.isMember("subcolumn")) notice.subColumn = Number(type["subcolumn"]);
    }
    return true;
}
