// The demo gateway's trade book: standing orders, open positions and deals of every account,
// kept in SQLite (each record in its wire form) so that a restart of the broker loses nothing.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outside/zpconnect/ZpRecords.h"

struct sqlite3;

namespace sim {

class GatewayBook {
public:
    GatewayBook() = default;
    ~GatewayBook();
    GatewayBook(const GatewayBook&) = delete;
    GatewayBook& operator=(const GatewayBook&) = delete;

    // Opens or creates the file (empty: memory only) and loads what it holds. A stored record
    // that does not decode is left out with a log line.
    bool Open(const std::string& path, std::string& error);
    void Close();

    // Ids of new orders, positions and deals; never reused, also across restarts.
    std::uint32_t NextOrderId();
    std::uint32_t NextPositionId();
    std::uint32_t NextDealId();

    bool SaveOrder(const KVZ3_DATA_ORDER& o);
    bool RemoveOrder(std::uint32_t id);
    bool SavePosition(const _st_Data2_Pos& p);
    bool RemovePosition(std::uint32_t id);
    bool AddDeal(const KVZ3_DATA_DEAL& d, std::uint32_t accountId);

    bool FindOrder(std::uint32_t id, KVZ3_DATA_ORDER& out) const;
    bool FindPosition(std::uint32_t id, _st_Data2_Pos& out) const;
    std::vector<KVZ3_DATA_ORDER> Orders(std::uint32_t accountId) const;  // all accounts when 0
    std::vector<_st_Data2_Pos> Positions(std::uint32_t accountId) const;  // all accounts when 0
    std::vector<KVZ3_DATA_DEAL> DealsSince(std::uint32_t accountId, std::int64_t since) const;

private:
    std::uint32_t Next(const char* name);
    bool Put(const char* table, std::uint32_t id, std::uint32_t account, std::int64_t time,
             const std::vector<std::uint8_t>& data);
    bool Delete(const char* table, std::uint32_t id);

    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::map<std::uint32_t, KVZ3_DATA_ORDER> m_orders;
    std::map<std::uint32_t, _st_Data2_Pos> m_positions;
    std::vector<std::pair<std::uint32_t, KVZ3_DATA_DEAL>> m_deals;  // account, deal
};

}  // namespace sim
