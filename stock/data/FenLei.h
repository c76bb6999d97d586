// Classification by market: each product under its 3-byte market key and under its class key
// (only the top byte kept), ordered by code inside a market.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/MyCriticalSection.h"
#include "platform/CString.h"

class CFenLei {
public:
    CFenLei() = default;
    CFenLei(const CFenLei&) = delete;
    CFenLei& operator=(const CFenLei&) = delete;
    virtual ~CFenLei() = default;

    void AddProduct(std::uint32_t key, const CString& code, std::int32_t id);
    bool GetProductIds(std::uint32_t key, std::vector<std::int32_t>& out) const;
    std::int32_t GetProductId(std::uint32_t key, int position) const;
    int GetProductCount(std::uint32_t key) const;
    int GetTradableCount(std::uint32_t key) const;
    std::int32_t GetNextTradable(std::int32_t id, std::uint32_t key) const;
    std::int32_t GetPrevTradable(std::int32_t id, std::uint32_t key) const;
    bool HasProduct(std::uint32_t key, std::int32_t id) const;
    void ClearData();

private:
    std::int32_t StepTradable(std::int32_t id, std::uint32_t key, int step) const;

    mutable CMyCriticalSection m_lock;
    std::map<std::uint32_t, std::map<CString, std::int32_t>> m_markets;
};
