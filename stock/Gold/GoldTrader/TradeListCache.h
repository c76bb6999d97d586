// The byte form of a cached trade list (the group's symbols or trade times) in the settings
// database: the raw list as the gateway client collected it, zlib-compressed when that makes it
// shorter, with the CRC-32 of the raw bytes so that a damaged copy is never used.
#pragma once

#include <cstdint>
#include <vector>

#include "outside/dorvane/Dorvane.h"

// Room for a cached list once decompressed.
constexpr std::size_t kTradeListRoom = 1024000;

// Fills rec's CRC, flag, data and length from the raw list; `storage` holds the compressed bytes
// rec points to (or rec points into raw when it is kept as it is). False for an empty list or
// when memory runs out.
bool PackTradeList(const std::vector<std::uint8_t>& raw, tagTradeInfoDB& rec, std::vector<std::uint8_t>& storage);

enum class TradeListUnpack { Ok, NotCompressed, Damaged, CrcDiffers };
// The raw list of a stored record; zlibCode tells why a damaged one did not decompress.
TradeListUnpack UnpackTradeList(const tagTradeInfoDB& rec, std::vector<std::uint8_t>& raw, int& zlibCode);
