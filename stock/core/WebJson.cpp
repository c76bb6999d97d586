/*
 * Parses JSON replies and reads members without throwing on an absent key or a wrong type. Parse
 * fills a value, the typed readers look a key up through Member and check its type before
 * converting, and Write turns a value back into text. No state is kept between calls.
 */
#include "core/WebJson.h"

#include <cmath>
#include <limits>
#include <memory>

namespace webjson {

namespace {
constexpr std::size_t kMaxReply = 8u << 20;  // no reply of these services comes near it
}

bool Parse(std::string_view text, Json::Value& out, bool strict) {
    if (text.empty() || text.size() > kMaxReply) return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Nesting deeper than this makes the reader throw, which the catch below turns into false.
    builder["stackLimit"] = 200;
    // Strict refuses text after the JSON value; otherwise it is ignored.
    builder["failIfExtra"] = strict;
    builder["rejectDupKeys"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return false;
    } catch (...) {
        return false;
    }
    // Reached only on success, so a failed parse leaves out as it was.
    out = std::move(value);
    return true;
}

const Json::Value& Member(const Json::Value& v, const char* key) {
    // Shared by all failed lookups, so the returned reference stays valid; a found member lives
    // only as long as v.
    static const Json::Value null;
    if (!v.isObject()) return null;
    const Json::Value* m = v.find(key, key + std::char_traits<char>::length(key));
    return m ? *m : null;
}

bool IsObject(const Json::Value& v, const char* key) { return Member(v, key).isObject(); }
bool IsString(const Json::Value& v, const char* key) { return Member(v, key).isString(); }

std::string Text(const Json::Value& m) {
    if (m.isString()) return m.asString();
    if (m.isBool()) return m.asBool() ? "true" : "false";
    // Whole numbers come first: 3.0 passes isInt64 and gives "3", while 1.5 goes on to the writer.
    if (m.isInt64()) return std::to_string(m.asInt64());
    if (m.isUInt64()) return std::to_string(m.asUInt64());
    if (m.isDouble()) {
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        return Json::writeString(w, m);
    }
    return std::string();
}

std::string Text(const Json::Value& v, const char* key) { return Text(Member(v, key)); }

std::string String(const Json::Value& v, const char* key, const std::string& def) {
    const Json::Value& m = Member(v, key);
    return m.isString() ? m.asString() : def;
}

int Int(const Json::Value& v, const char* key, int def) {
    const Json::Value& m = Member(v, key);
    if (m.isInt()) return m.asInt();
    if (m.isUInt() && m.asUInt() <= static_cast<unsigned>(std::numeric_limits<int>::max())) return static_cast<int>(m.asUInt());
    // Text is not converted: "5" gives def, as does 3000000000, which exceeds int.
    return def;
}

bool Int64(const Json::Value& v, const char* key, std::int64_t* out) {
    const Json::Value& m = Member(v, key);
    if (!m.isInt64()) return false;
    *out = m.asInt64();
    return true;
}

bool UInt32(const Json::Value& v, const char* key, std::uint32_t* out) {
    const Json::Value& m = Member(v, key);
    // Negative numbers fail isUInt64; 4294967295 is the largest value accepted.
    if (!m.isUInt64() || m.asUInt64() > 0xFFFFFFFFull) return false;
    *out = static_cast<std::uint32_t>(m.asUInt64());
    return true;
}

bool Bool(const Json::Value& v, const char* key, bool def) {
    const Json::Value& m = Member(v, key);
    if (m.isBool()) return m.asBool();
    // Numbers count as flags, non-zero being true; the text "true" gives def.
    if (m.isInt64()) return m.asInt64() != 0;
    if (m.isUInt64()) return m.asUInt64() != 0;
    return def;
}

std::string Write(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    // An empty indentation puts everything on one line.
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, v);
}

}  // namespace webjson
