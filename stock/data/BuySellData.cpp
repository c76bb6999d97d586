/*
 * Merges pushed buy and sell halves into one record per product id, so a payload flagged 0x01
 * alone keeps the sell half stored earlier; readers get a copy under the same lock.
 */
#include "data/BuySellData.h"

#include <cstring>

#include "core/MyAutoLock.h"

bool CBuySellData::SaveBuySell(std::int32_t id, const BuySellPayload* payload) {
    if (!payload) return false;
    {
        CMyAutoLock l(m_lock);
        auto& slot = m_records[id];
        if (!slot) slot = std::make_unique<BuySellRecord>();
        if (payload->flags & 0x01) {
            std::memcpy(slot->buy, payload->buy, 40);
            slot->flags |= 0x01;
        }
        if (payload->flags & 0x10) {
            std::memcpy(slot->sell, payload->sell, 40);
            slot->flags |= 0x10;
        }
    }
    // Sent after the lock's block ends, so m_lock is not held while listeners run.
    Notify(DU_BUYSELL, id);
    return true;
}

bool CBuySellData::GetBuySell(std::int32_t id, BuySellRecord& out) const {
    CMyAutoLock l(m_lock);
    auto it = m_records.find(id);
    if (it == m_records.end()) return false;
    out = *it->second;
    return true;
}

void CBuySellData::ClearData() {
    CMyAutoLock l(m_lock);
    m_records.clear();
}
