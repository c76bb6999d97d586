#include "Gold/GoldTrader/TradeListCache.h"

#include <zlib.h>

#include <memory>
#include <new>

#include "core/TextConvert.h"

bool PackTradeList(const std::vector<std::uint8_t>& raw, tagTradeInfoDB& rec, std::vector<std::uint8_t>& storage) {
    if (raw.empty() || raw.size() > 0x7FFFFFFFu) return false;
    const uLong rawLen = static_cast<uLong>(raw.size());
    try {
        storage.assign(raw.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    rec.uCrc = Crc32(raw.data(), static_cast<int>(rawLen));
    // The room given is the raw length: a list that does not get shorter is kept as it is.
    uLongf packedLen = rawLen;
    if (compress(storage.data(), &packedLen, raw.data(), rawLen) == Z_OK) {
        storage.resize(packedLen);
        rec.pData = storage.data();
        rec.uLength = static_cast<std::uint32_t>(packedLen);
        rec.uCompressed = 1;
    } else {
        storage.clear();
        rec.pData = const_cast<unsigned char*>(raw.data());
        rec.uLength = static_cast<std::uint32_t>(rawLen);
        rec.uCompressed = 0;
    }
    return true;
}

TradeListUnpack UnpackTradeList(const tagTradeInfoDB& rec, std::vector<std::uint8_t>& raw, int& zlibCode) {
    zlibCode = Z_OK;
    raw.clear();
    if (rec.uCompressed != 1) return TradeListUnpack::NotCompressed;
    if (!rec.pData || rec.uLength == 0) return TradeListUnpack::Damaged;
    // The room is left as it comes (a zeroed vector would write and fault in the whole
    // megabyte for lists of a few kilobytes); only what zlib wrote is copied out.
    const std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[kTradeListRoom]);
    if (!out) return TradeListUnpack::Damaged;
    uLongf len = static_cast<uLongf>(kTradeListRoom);
    zlibCode = uncompress(out.get(), &len, rec.pData, rec.uLength);
    if (zlibCode != Z_OK) return TradeListUnpack::Damaged;
    if (Crc32(out.get(), static_cast<int>(len)) != rec.uCrc) return TradeListUnpack::CrcDiffers;
    raw.assign(out.get(), out.get() + len);
    return TradeListUnpack::Ok;
}
