// How many windows show each product; the products with a positive count are the real-time
// subscription sent to the market interface.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class SubscriptionRegistry {
public:
    void Add(bool related, const std::vector<std::int32_t>& ids) { Adjust(+1, related, ids); }
    void Remove(bool related, const std::vector<std::int32_t>& ids) { Adjust(-1, related, ids); }
    void Adjust(int delta, bool related, const std::vector<std::int32_t>& ids);
    int GetCount(std::int32_t id) const;
    std::vector<std::int32_t> GetActiveIds() const;  // ascending
    std::vector<std::int32_t> GetLastSent() const;
    void SetLastSent(const std::vector<std::int32_t>& ids);
    void Clear();
    // The product whose quote converts this product's profit to USD, if any.
    static std::vector<std::int32_t> GetRelatedIds(std::int32_t id);

private:
    mutable std::mutex m_mu;
    std::map<std::int32_t, int> m_counts;
    std::vector<std::int32_t> m_lastSent;
};
