// The latest buy/sell record of each product pushed by the market-data client.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/MyCriticalSection.h"
#include "data/DataBase.h"
#include "outside/tessfeed/TessFeed.h"

struct BuySellRecord {
    std::uint8_t buy[40] = {};
    std::uint8_t sell[40] = {};
    std::uint32_t flags = 0;  // 0x01 buy half valid, 0x10 sell half valid
};

class CBuySellData : public CDataBase {
public:
    CBuySellData() = default;
    ~CBuySellData() override = default;

    bool SaveBuySell(std::int32_t id, const BuySellPayload* payload);
    bool GetBuySell(std::int32_t id, BuySellRecord& out) const;
    void ClearData() override;

private:
    mutable CMyCriticalSection m_lock;
    std::map<std::int32_t, std::unique_ptr<BuySellRecord>> m_records;
};
