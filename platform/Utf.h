// UTF-8 <-> UTF-16 primitives. Malformed input never throws: each bad unit becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Longest prefix of a UTF-8 string that fits in maxBytes without splitting a character.
std::size_t Utf8PrefixBytes(std::string_view s, std::size_t maxBytes);

}  // namespace platform
