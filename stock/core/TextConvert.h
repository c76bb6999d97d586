// Conversions between CString (UTF-16), "ANSI" narrow text (UTF-8 on this system) and UTF-8, and
// the small encoders of the web requests. Empty in gives empty out; nothing keeps state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/CString.h"

CString StringToCString(std::string ansi);           // up to the first NUL
std::string CStringToString(const CString& text);    // to the ANSI code page
std::string CStringToUtf8(const CString& text);
CString Utf8StringToCString(std::string utf8);       // up to the first NUL
CString Utf8ToCString(const char* utf8);             // null gives empty
// UTF-8 -> UTF-16 -> ANSI; false (out untouched) for null or empty input or when nothing results.
bool Utf8ToAnsi(const char* utf8, int byteCount, std::string* out);

// The first 2572 bytes of a longer text, cut back to a character boundary.
std::string TruncateTo2572(std::string text);

// Form encoding of a query value: UTF-8 bytes; letters and digits kept, the six ASCII white-space
// bytes become "+", every other byte "%XX". *out receives a new[] buffer (release with delete[]);
// returns its length without the terminator.
int UrlEncode(const CString& text, char** out);
std::string UrlEncode(const CString& text);

// CRC-32 (ISO-HDLC: reflected 0xEDB88320, preset and final complement). Length 0 gives 0.
std::uint32_t Crc32(const void* data, int length);

// Base64 (RFC 4648, "=" padding, no line breaks) into a wide buffer of at least result + 1
// characters. Returns 4 * ceil(length / 3); -1 for null data or a negative length; with a null
// buffer only the length is returned.
int Base64Encode(const void* data, int length, char16_t* out);
// The same into a CString, free of any caller buffer size.
CString Base64Encode(const std::string& bytes);
