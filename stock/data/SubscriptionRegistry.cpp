/*
 * Counts the requests for each product id and lists the ids whose count is positive. Adjust moves
 * the counts up or down, if asked together with the product that GetRelatedIds finds. The list
 * last sent is kept apart from the counts; one mutex guards both, and readers get copies.
 */
#include "data/SubscriptionRegistry.h"

#include <algorithm>

#include "Gold/GoldTrader/TradeData.h"
#include "data/PriceHelpers.h"

// Related ids are looked up before the lock, so m_mu is not held during calls into CTradeData. An
// id listed twice counts twice.
void SubscriptionRegistry::Adjust(int delta, bool related, const std::vector<std::int32_t>& ids) {
    std::vector<std::int32_t> all;
    for (std::int32_t id : ids) {
        if (id <= 0) continue;
        all.push_back(id);
        if (related)
            for (std::int32_t r : GetRelatedIds(id))
                if (r > 0) all.push_back(r);
    }
    std::lock_guard<std::mutex> l(m_mu);
    for (std::int32_t id : all) {
        auto it = m_counts.find(id);
        // Removing an unknown product stores 0, not -1, so that a later add gives 1.
        if (it == m_counts.end()) m_counts[id] = std::max(delta, 0);
        else it->second = std::max(it->second + delta, 0);
    }
}

int SubscriptionRegistry::GetCount(std::int32_t id) const {
    std::lock_guard<std::mutex> l(m_mu);
    auto it = m_counts.find(id);
    return it == m_counts.end() ? 0 : it->second;
}

std::vector<std::int32_t> SubscriptionRegistry::GetActiveIds() const {
    std::lock_guard<std::mutex> l(m_mu);
    std::vector<std::int32_t> v;
    for (const auto& [id, n] : m_counts)
        if (n > 0) v.push_back(id);
    return v;
}

std::vector<std::int32_t> SubscriptionRegistry::GetLastSent() const {
    std::lock_guard<std::mutex> l(m_mu);
    return m_lastSent;
}

void SubscriptionRegistry::SetLastSent(const std::vector<std::int32_t>& ids) {
    std::lock_guard<std::mutex> l(m_mu);
    m_lastSent = ids;
}

std::vector<std::int32_t> SubscriptionRegistry::GetRelatedIds(std::int32_t id) {
    CTradeData* td = CTradeData::GetInstance();
    const TradeProductEntry* e = td->FindProduct(ProductIdToKey(id));
    if (!e || !e->symbol || GetUsdPairType(e->symbol) != 3) return {};
    const CString name = e->symbol->Name;
    if (name.GetLength() != 6) return {};
    const CString cur = name.Mid(3);
    // For EURGBP, cur is GBP: GBPUSD is tried first, then USDGBP.
    for (const CString& code : {cur + u"USD", CString(u"USD") + cur})
        if (const TradeProductEntry* c = td->FindSymbolEntryW(code)) return {c->productId};
    return {};
}

void SubscriptionRegistry::Clear() {
    std::lock_guard<std::mutex> l(m_mu);
    m_counts.clear();
    m_lastSent.clear();
}
