/*
 * Files product ids by market key and, inside a market, by code, so positions and steps follow
 * code order. CDict adds each product under its full and its class key; the look-ups copy ids out
 * under m_lock and ask CDict::IsTradable after releasing it.
 */
#include "data/FenLei.h"

#include "core/MyAutoLock.h"
#include "data/Dict.h"

namespace {
// Drops the top byte, so keys differing only there name one market.
std::uint32_t K(std::uint32_t key) { return key & 0xFFFFFF; }
}  // namespace

// A code added again in the same market replaces the id held for it.
void CFenLei::AddProduct(std::uint32_t key, const CString& code, std::int32_t id) {
    CMyAutoLock l(m_lock);
    m_markets[K(key)][code] = id;
}

// Appends to out without emptying it.
bool CFenLei::GetProductIds(std::uint32_t key, std::vector<std::int32_t>& out) const {
    CMyAutoLock l(m_lock);
    auto it = m_markets.find(K(key));
    if (it == m_markets.end()) return false;
    for (const auto& [code, id] : it->second) out.push_back(id);
    return true;
}

std::int32_t CFenLei::GetProductId(std::uint32_t key, int position) const {
    CMyAutoLock l(m_lock);
    auto it = m_markets.find(K(key));
    if (it == m_markets.end() || position < 0 || position >= static_cast<int>(it->second.size())) return 0;
    auto p = it->second.begin();
    std::advance(p, position);
    return p->second;
}

int CFenLei::GetProductCount(std::uint32_t key) const {
    CMyAutoLock l(m_lock);
    auto it = m_markets.find(K(key));
    return it == m_markets.end() ? 0 : static_cast<int>(it->second.size());
}

int CFenLei::GetTradableCount(std::uint32_t key) const {
    std::vector<std::int32_t> ids;
    GetProductIds(key, ids);
    int n = 0;
    for (std::int32_t id : ids) n += CDict::IsTradable(id) ? 1 : 0;
    return n;
}

std::int32_t CFenLei::StepTradable(std::int32_t id, std::uint32_t key, int step) const {
    std::vector<std::int32_t> ids;
    if (!GetProductIds(key, ids) || ids.empty()) return id;
    const int n = static_cast<int>(ids.size());
    int pos = -1;
    for (int i = 0; i < n; ++i)
        if (ids[static_cast<std::size_t>(i)] == id) pos = i;
    // An id not in the market starts just outside the list, so the first step lands on its first
    // or last product.
    if (pos < 0) pos = step > 0 ? -1 : n;
    for (int k = 1; k < n + 1; ++k) {
        // Wraps at both ends: with five products, one step back from position 0 gives (-1 + 5) % 5
        // = 4. One full round without a tradable product returns id itself.
        const int i = ((pos + step * k) % n + n) % n;
        const std::int32_t c = ids[static_cast<std::size_t>(i)];
        if (c == id) break;
        if (CDict::IsTradable(c)) return c;
    }
    return id;
}

std::int32_t CFenLei::GetNextTradable(std::int32_t id, std::uint32_t key) const { return StepTradable(id, key, 1); }
std::int32_t CFenLei::GetPrevTradable(std::int32_t id, std::uint32_t key) const { return StepTradable(id, key, -1); }

bool CFenLei::HasProduct(std::uint32_t key, std::int32_t id) const {
    CMyAutoLock l(m_lock);
    auto it = m_markets.find(K(key));
    if (it == m_markets.end()) return false;
    for (const auto& [code, pid] : it->second)
        if (pid == id) return true;
    return false;
}

void CFenLei::ClearData() {
    CMyAutoLock l(m_lock);
    m_markets.clear();
}
