/*
 * Turns a login reply's JSON body into a plain struct, where an empty, unreadable or non-object
 * body leaves all the text members empty and json false.
 */
#include "Gold/GoldTrader/ConfigCenterReply.h"

#include <json/json.h>

#include <memory>
#include <string>

#include "core/WebJson.h"
#include "platform/Utf.h"

namespace {

CString JsonText(const Json::Value& v) {
    if (v.isString()) return CString(platform::Utf8ToUtf16(v.asString()));
    if (v.isInt64()) return CString(std::to_string(v.asInt64()));
    // Reached by whole numbers above the signed 64-bit range, such as 9223372036854775808.
    if (v.isUInt64()) return CString(std::to_string(v.asUInt64()));
    return CString();
}

}  // namespace

ConfigCenterReply ParseConfigCenterReply(std::string_view body) {
    ConfigCenterReply out;
    if (body.empty()) return out;
    Json::Value root;
    if (!webjson::Parse(body, root, false) || !root.isObject()) return out;
    out.json = true;
    out.mobilePhone = JsonText(root["mobilePhone"]);
    const Json::Value& related = root["relatedCustomer"];
    if (related.isObject()) out.demoCustomerNumber = JsonText(related["demoCustomerNumber"]);
    const Json::Value& list = root["errors"];
    // Only the first error counts, and each level's type is checked before it is indexed.
    if (list.isArray() && !list.empty() && list[0].isObject()) {
        out.errorCode = JsonText(list[0]["code"]);
        out.errorMessage = JsonText(list[0]["message"]);
    }
    return out;
}
