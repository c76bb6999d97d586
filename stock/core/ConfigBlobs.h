// Byte layouts of the settings-database blobs the configuration reads and writes. These bytes live
// on disk, so every record keeps its exact size and little-endian field order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/GdiTypes.h"
#include "platform/WinTypes.h"

// One hot key, the same in memory and in blob 101 (records back to back, no header).
struct HotKeyRecord {
    std::int32_t id;
    char16_t name[20];  // zero-terminated, at most 19 characters
    char16_t key[40];   // zero-terminated, at most 39 characters; empty = no key
};
static_assert(sizeof(HotKeyRecord) == 124, "hot-key record is 124 bytes");
static_assert(offsetof(HotKeyRecord, name) == 4 && offsetof(HotKeyRecord, key) == 44, "hot-key field offsets");

// One period of blob 106.
struct PeriodRecord {
    std::int32_t code;
    std::int32_t shown;
};
static_assert(sizeof(PeriodRecord) == 8, "period record is 8 bytes");

// One quote-board column of blobs 108-113.
struct ColumnRecord {
    std::int32_t id;
    std::int32_t width;
};
static_assert(sizeof(ColumnRecord) == 8, "column record is 8 bytes");

constexpr int kSchemeColours = 60;
constexpr int kSchemeBlobSize = kSchemeColours * 4;  // blob 2
constexpr int kFontCount = 10;
constexpr int kFontBlobSize = kFontCount * static_cast<int>(sizeof(LOGFONTW));  // blob 3
constexpr int kOptionCount = 50;
constexpr int kOptionBlobSize = kOptionCount * 4;  // blob 4
constexpr int kOptionTextCount = 20;
constexpr int kOptionTextSlot = 512;
constexpr int kOptionTextBlobSize = kOptionTextCount * kOptionTextSlot;  // blob 5
constexpr int kVersionBlobSize = 4;  // blob 105
constexpr int kCurrentSettingsVersion = 9;
static_assert(kSchemeBlobSize == 240 && kFontBlobSize == 920 && kOptionBlobSize == 200 &&
                  kOptionTextBlobSize == 10240,
              "blob sizes");

// Copies `text` into a fixed zero-terminated UTF-16 field, cut so that the terminator always fits
// and a surrogate pair is never split.
template <std::size_t N>
void CopyFixedText(char16_t (&field)[N], const char16_t* text) {
    std::memset(field, 0, sizeof(field));
    if (!text) return;
    std::size_t n = 0;
    while (text[n] && n < N - 1) ++n;
    if (text[n] && n > 0 && (text[n - 1] & 0xFC00) == 0xD800) --n;  // cut before a lone high half
    std::memcpy(field, text, n * sizeof(char16_t));
}

// Length of a fixed field's text: up to the first zero, never past the field.
template <std::size_t N>
std::size_t FixedTextLength(const char16_t (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return n;
}

// Little-endian 32-bit read/write of a byte buffer (the blobs are stored little-endian).
inline std::int32_t ReadLE32(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteLE32(unsigned char* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}
