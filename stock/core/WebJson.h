// Reading the JSON replies of the web services without trusting them: a member of an unexpected
// type counts as absent, and nothing here throws.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace webjson {

// false for anything that is not one complete JSON value (too deep, too big; with strict, also
// trailing bytes). jsoncpp throws on some inputs (nesting past its stack limit) even through its
// non-throwing reader: every JSON text from outside goes through here.
bool Parse(std::string_view text, Json::Value& out, bool strict = true);
// The member of an object, or null when v is no object or lacks it.
const Json::Value& Member(const Json::Value& v, const char* key);
bool IsObject(const Json::Value& v, const char* key);
bool IsString(const Json::Value& v, const char* key);
// The JSON reader's text conversion: strings as they are, numbers and booleans as their text,
// anything else (missing, null, array, object) empty.
std::string Text(const Json::Value& v, const char* key);
std::string Text(const Json::Value& v);
// A string member, or def.
std::string String(const Json::Value& v, const char* key, const std::string& def = std::string());
// Whole numbers that fit; anything else gives def.
int Int(const Json::Value& v, const char* key, int def = 0);
bool Int64(const Json::Value& v, const char* key, std::int64_t* out);
bool UInt32(const Json::Value& v, const char* key, std::uint32_t* out);
// true/false; numbers other than 0 count as true; anything else def.
bool Bool(const Json::Value& v, const char* key, bool def = false);
// Compact one-line text of a value.
std::string Write(const Json::Value& v);

}  // namespace webjson
