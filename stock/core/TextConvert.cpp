/*
 * Converts text between UTF-16 and UTF-8 and encodes it for transport as URL text or Base64, with
 * a CRC-32 beside them. The character conversions all go through one pair of platform functions,
 * and UrlEncode builds on them by working on UTF-8 bytes. The functions keep no state between
 * calls apart from the CRC table, which is built on first use and then only read.
 */
#include "core/TextConvert.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Utf.h"

namespace {

std::string UpToNul(std::string s) {
    // std::find rather than find('\0'): GCC 12 warns falsely that the searched char is uninitialised.
    s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
    return s;
}

// Plain range tests do not depend on the locale. Bytes from 0x80 up fail both tests, so UrlEncode
// escapes each byte of a multi-byte character.
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const std::array<std::uint32_t, 256>& CrcTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Each entry is the index pushed through eight single-bit steps of the reflected
            // CRC-32 polynomial, which lets Crc32 handle a whole byte with one lookup.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[i] = c;
        }
        return t;
    }();
    return table;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// The ANSI code page is UTF-8 here, so ANSI and UTF-8 share the one conversion pair.
CString StringToCString(std::string ansi) { return CString(platform::Utf8ToUtf16(UpToNul(std::move(ansi)))); }

std::string CStringToString(const CString& text) { return platform::Utf16ToUtf8(text.view()); }

std::string CStringToUtf8(const CString& text) { return platform::Utf16ToUtf8(text.view()); }

CString Utf8StringToCString(std::string utf8) { return CString(platform::Utf8ToUtf16(UpToNul(std::move(utf8)))); }

CString Utf8ToCString(const char* utf8) {
    return utf8 ? CString(platform::Utf8ToUtf16(std::string_view(utf8))) : CString();
}

bool Utf8ToAnsi(const char* utf8, int byteCount, std::string* out) {
    if (!utf8 || byteCount <= 0 || !out) return false;
    const std::u16string wide = platform::Utf8ToUtf16(std::string_view(utf8, static_cast<std::size_t>(byteCount)));
    // *out is written only on success, so after a false result it still holds its old value.
    if (wide.empty()) return false;
    std::string ansi = platform::Utf16ToUtf8(wide);
    if (ansi.empty()) return false;
    *out = std::move(ansi);
    return true;
}

std::string TruncateTo2572(std::string text) {
    constexpr std::size_t kLimit = 2572;
    // The limit counts bytes, not characters.
    if (text.size() > kLimit) text.resize(platform::Utf8PrefixBytes(text, kLimit));
    return text;
}

std::string UrlEncode(const CString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = CStringToUtf8(text);
    std::string out;
    // Three bytes for each input byte is the worst case, when everything is escaped. "a b/é"
    // becomes "a+b%2F%C3%A9"; marks such as '-' and '.' are escaped as well.
    out.reserve(utf8.size() * 3);
    for (unsigned char c : utf8) {
        if (IsAsciiAlnum(c)) {
            out.push_back(static_cast<char>(c));
        } else if (IsAsciiSpace(c)) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

int UrlEncode(const CString& text, char** out) {
    const std::string encoded = UrlEncode(text);
    // The caller owns the buffer and releases it with delete[]. The returned length leaves out the
    // closing NUL, and a null out just measures.
    if (out) {
        *out = new char[encoded.size() + 1]();
        std::memcpy(*out, encoded.data(), encoded.size());
    }
    return static_cast<int>(encoded.size());
}

std::uint32_t Crc32(const void* data, int length) {
    // Zero is also what the formula gives for no bytes, since the start value and the final XOR
    // cancel out.
    if (!data || length <= 0) return 0;
    const auto& table = CrcTable();
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

int Base64Encode(const void* data, int length, char16_t* out) {
    if (!data || length < 0) return -1;
    // Four characters for each started group of three bytes: length 4 gives 4 * (6 / 3) = 8. No
    // NUL is written, so out needs room for exactly this many characters.
    const int result = 4 * ((length + 2) / 3);
    if (!out) return result;
    const auto* p = static_cast<const unsigned char*>(data);
    int o = 0;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        // Three bytes form a 24-bit number that is read out as four 6-bit indexes, highest first:
        // "Man" gives 19, 22, 5, 46, which is "TWFu".
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out[o++] = kBase64[(v >> 18) & 63];
        out[o++] = kBase64[(v >> 12) & 63];
        out[o++] = kBase64[(v >> 6) & 63];
        out[o++] = kBase64[v & 63];
    }
    // The leftover bytes are filled up with zero bits and '=' completes the group: "M" becomes
    // "TQ==" and "Ma" becomes "TWE=".
    if (length - i == 1) {
        const std::uint32_t v = p[i] << 16;
        out[o++] = kBase64[(v >> 18) & 63];
        out[o++] = kBase64[(v >> 12) & 63];
        out[o++] = u'=';
        out[o++] = u'=';
    } else if (length - i == 2) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out[o++] = kBase64[(v >> 18) & 63];
        out[o++] = kBase64[(v >> 12) & 63];
        out[o++] = kBase64[(v >> 6) & 63];
        out[o++] = u'=';
    }
    return result;
}

CString Base64Encode(const std::string& bytes) {
    // The first call, with a null buffer, only yields the size; the second one fills the string.
    std::u16string out(static_cast<std::size_t>(Base64Encode(bytes.data(), static_cast<int>(bytes.size()), nullptr)), u'\0');
    Base64Encode(bytes.data(), static_cast<int>(bytes.size()), out.data());
    return CString(std::move(out));
}
