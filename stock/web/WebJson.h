// Reading the JSON replies of the web services without trusting them: a member of an unexpected
// type counts as absent, and nothing here throws.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

namespace webjson {

// false for anything that is not one complete JSON value (trailing bytes, too deep, too big).
bool Parse(const std::string& text, Json::Value& out);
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
