// Feeds arbitrary bytes to the reader of the trade lists cached in the settings database: as a
// stored record (CRC, then the compressed bytes) and, packed the way the session packs a list,
// as a raw list the gateway client's list classes read back. Whatever reads must never crash,
// and a packed list must unpack to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Gold/GoldTrader/TradeListCache.h"
#include "outside/zpconnect/AckCmds.h"

namespace {

template <class Cmd>
void ReadList(const std::vector<std::uint8_t>& raw) {
    Cmd cmd(0);
    if (cmd.DecodeEx(raw)) {
        if (!Cmd::m_s_pList || *Cmd::m_s_pList != raw) std::abort();
    }
    delete Cmd::m_s_pList;
    Cmd::m_s_pList = nullptr;
    Cmd::m_s_uOffset = Cmd::m_s_uRevSize = Cmd::m_s_uAllSize = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::vector<std::uint8_t> raw;
    int z = 0;
    // A stored record as it could come back from a damaged database.
    tagTradeInfoDB rec;
    std::memcpy(&rec.uCrc, data, 4);
    std::vector<std::uint8_t> stored(data + 4, data + size);
    rec.uCompressed = 1;
    rec.pData = stored.data();
    rec.uLength = static_cast<std::uint32_t>(stored.size());
    if (UnpackTradeList(rec, raw, z) == TradeListUnpack::Ok) {
        ReadList<kvz3::CGroupSymbolListAckCmd>(raw);
        ReadList<kvz3::CGroupTradeTimeListAckCmd>(raw);
    }
    // The same bytes as a list the session saves and reads again.
    const std::vector<std::uint8_t> list(data, data + size);
    tagTradeInfoDB packed;
    std::vector<std::uint8_t> storage;
    if (!PackTradeList(list, packed, storage)) return 0;
    const TradeListUnpack r = UnpackTradeList(packed, raw, z);
    if (packed.uCompressed == 1 && list.size() <= kTradeListRoom && (r != TradeListUnpack::Ok || raw != list)) std::abort();
    ReadList<kvz3::CGroupSymbolListAckCmd>(list);
    ReadList<kvz3::CGroupTradeTimeListAckCmd>(list);
    return 0;
}
