#include "web/VersionReply.h"

#include <cctype>
#include <cstdlib>

#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "core/WebJson.h"

namespace {

constexpr char kSuccessHead[] = "{\"code\":\"success\"";

// Decimal digits from the start of a piece, as the C library reads them (wrapping, unsigned).
std::uint32_t LeadingNumber(const std::string& piece) {
    std::uint32_t n = 0;
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
    for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) n = n * 10u + static_cast<std::uint32_t>(piece[i] - '0');
    return negative ? 0u - n : n;
}

}  // namespace

bool CVersionReply::Parse(const std::string& body) {
    if (body.compare(0, sizeof kSuccessHead - 1, kSuccessHead) != 0) return false;
    Json::Value root;
    if (!webjson::Parse(body, root) || !root.isObject()) return false;
    const Json::Value& data = webjson::Member(root, "data");
    if (!data.isObject()) return false;
    const std::string force = webjson::Text(data, "isForce");
    isForce = std::atoi(force.c_str());
    version = webjson::String(data, "version");
    comment = webjson::String(data, "comment");
    url = webjson::String(data, "url");
    sha256 = webjson::String(data, "sha256");
    return true;
}

std::uint32_t CVersionReply::VersionToNumber(const std::string& text) {
    const std::size_t dot1 = text.find('.');
    if (dot1 == std::string::npos) return 0;
    const std::size_t dot2 = text.find('.', dot1 + 1);
    const std::uint32_t a = LeadingNumber(text.substr(0, dot1));
    const std::uint32_t b = LeadingNumber(text.substr(dot1 + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot1 - 1));
    const std::uint32_t c = dot2 == std::string::npos ? 0u : LeadingNumber(text.substr(dot2 + 1));
    return ((a % 65536u) * 65536u + (b % 65536u)) * 100u + c;
}

std::uint32_t CVersionReply::LocalVersionNumber() {
    const CString ini = platform::PathJoin(GetAppDir(), u"config/zpsvr.ini");
    const int major = platform::ProfileInt(ini, u"Version", u"Major", 1);
    const int minor = platform::ProfileInt(ini, u"Version", u"Minor", 1);
    const int third = platform::ProfileInt(ini, u"Version", u"ThirdVer", 1);
    return VersionToNumber(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(third));
}

bool CVersionReply::IsSafeVersion(const std::string& text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

bool CVersionReply::IsSafeUrl(const std::string& text) {
    if (text.size() > 2048) return false;
    const bool http = text.rfind("http://", 0) == 0, https = text.rfind("https://", 0) == 0;
    if (!http && !https) return false;
    if (text.size() <= (https ? 8u : 7u)) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    return true;
}

bool CVersionReply::IsSha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string CVersionReply::MakeNoticePage(const std::string& version, const std::string& comment) {
    std::string escaped;
    for (std::size_t i = 0; i < comment.size(); ++i) {
        const char c = comment[i];
        if (c == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') {
            escaped += "<p/>";
            ++i;
        } else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else if (c == '&') escaped += "&amp;";
        else if (c == '"') escaped += "&quot;";
        else escaped += c;
    }
    std::string v;
    for (char c : version) v += (c == '<' || c == '>' || c == '&') ? '_' : c;
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + v + "</title></head><body><h3>" + v +
           "</h3><div>" + escaped + "</div></body></html>\n";
}
