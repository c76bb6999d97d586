/*
 * Keeps standing orders, open positions and deals in SQLite tables and mirrors them in memory, so
 * lookups read the mirror and not the database. Open creates the tables and fills the mirror by
 * decoding the stored records. A save or removal goes to the database first and changes the mirror
 * when that succeeded. One mutex guards the handle and the mirror: the public methods and Next
 * take it, while Put and Delete expect it to be held already. Query results are copies, so a
 * caller may change the book while walking through them.
 */
#include "sim/gateway/GatewayBook.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "outside/zpconnect/ZpWire.h"

namespace sim {

namespace {

void BookLog(const std::string& s) { std::fprintf(stderr, "kvz3-sim: gateway book: %s\n", s.c_str()); }

// A record stored before its last fixed-width fields were added lacks `olderTail` bytes at its
// end: it is read with those fields 0.
template <class T>
bool DecodeStored(const std::uint8_t* p, std::size_t n, T& rec, std::size_t olderTail) {
    if (zpconnect::ZpDecode(p, n, rec)) return true;
    if (!olderTail) return false;
    // The zeros are appended behind the stored bytes, so this works for fields missing at the very
    // end of the record. A deal stored as n bytes is retried as n + 16. A record damaged in
    // another way can fail here too and is then reported as not decoding.
    std::vector<std::uint8_t> padded(p, p + n);
    padded.resize(n + olderTail, 0);
    // The failed first attempt may have filled some fields already, so the second starts from an
    // empty record.
    rec = T{};
    return zpconnect::ZpDecode(padded.data(), padded.size(), rec);
}

template <class T>
void LoadTable(sqlite3* db, const char* sql, const char* what, void (*add)(void*, std::uint32_t, const T&), void* to,
               std::size_t olderTail = 0) {
    // The template type is named at the call because it cannot be deduced from a lambda. The
    // callbacks capture nothing, so that they convert to a plain function pointer, and get the
    // book through `to`.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto id = static_cast<std::uint32_t>(sqlite3_column_int64(st, 0));
        const auto account = static_cast<std::uint32_t>(sqlite3_column_int64(st, 1));
        // The blob pointer belongs to the statement and is valid until the next step, so the
        // record is decoded before the loop goes on. It is null for an empty or NULL blob, which
        // counts as not decodable.
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 2));
        const int n = sqlite3_column_bytes(st, 2);
        T rec;
        if (!p || !DecodeStored(p, static_cast<std::size_t>(n), rec, olderTail)) {
            BookLog(std::string("stored ") + what + " " + std::to_string(id) + " does not decode; left out");
            continue;
        }
        add(to, account, rec);
    }
    sqlite3_finalize(st);
}

}  // namespace

GatewayBook::~GatewayBook() { Close(); }

bool GatewayBook::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> g(m_mutex);
    // Opening an open book succeeds and keeps what is loaded; a server started again after a stop
    // relies on this.
    if (m_db) return true;
    const std::string file = path.empty() ? std::string(":memory:") : path;
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
        // SQLite may hand out a handle even when opening fails. It must be closed, and after its
        // error text was copied, since that text belongs to the handle.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // The server opens its account store on the same database, so a write here can meet a lock
    // held there; it is retried for up to two seconds before it fails.
    sqlite3_busy_timeout(m_db, 2000);
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS orders (id INTEGER PRIMARY KEY, account INTEGER, time INTEGER, data BLOB);"
        "CREATE TABLE IF NOT EXISTS positions (id INTEGER PRIMARY KEY, account INTEGER, time INTEGER, data BLOB);"
        "CREATE TABLE IF NOT EXISTS deals (id INTEGER PRIMARY KEY, account INTEGER, time INTEGER, data BLOB);"
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER);";
    char* err = nullptr;
    if (sqlite3_exec(m_db, schema, nullptr, nullptr, &err) != SQLITE_OK) {
        error = err ? err : "schema";
        sqlite3_free(err);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    LoadTable<KVZ3_DATA_ORDER>(m_db, "SELECT id, account, data FROM orders", "order",
                               [](void* t, std::uint32_t, const KVZ3_DATA_ORDER& o) {
                                   static_cast<GatewayBook*>(t)->m_orders[o.id] = o;
                               }, this);
    LoadTable<_st_Data2_Pos>(m_db, "SELECT id, account, data FROM positions", "position",
                             [](void* t, std::uint32_t, const _st_Data2_Pos& p) {
                                 static_cast<GatewayBook*>(t)->m_positions[p.id] = p;
                             }, this);
    // Deals are read in id order, the order in which AddDeal appends them, so the list looks the
    // same after a restart. The account comes from the table's column because AddDeal gets it
    // apart from the record.
    LoadTable<KVZ3_DATA_DEAL>(m_db, "SELECT id, account, data FROM deals ORDER BY id", "deal",
                              [](void* t, std::uint32_t account, const KVZ3_DATA_DEAL& d) {
                                  static_cast<GatewayBook*>(t)->m_deals.emplace_back(account, d);
                              }, this, sizeof(double) + sizeof(std::int64_t));  // deals before their open figures
    return true;
}

void GatewayBook::Close() {
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    // The mirror is emptied with the handle: Open appends the stored deals, so a second Open would
    // otherwise list them twice.
    m_orders.clear();
    m_positions.clear();
    m_deals.clear();
}

std::uint32_t GatewayBook::Next(const char* name) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return 0;
    sqlite3_stmt* st = nullptr;
    std::uint32_t v = 0;
    // One statement creates the counter at 1 or raises it and returns the new value, so no other
    // user of the file can get the same number in between. The result stays 0 when the book is
    // closed or the statement fails.
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO counters (name, value) VALUES (?1, 1) "
                           "ON CONFLICT(name) DO UPDATE SET value = value + 1 RETURNING value",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) v = static_cast<std::uint32_t>(sqlite3_column_int64(st, 0));
    }
    // Finalizing ends the statement and with it the implicit transaction that holds the new count.
    // After a failed prepare the pointer is null, which SQLite accepts here.
    sqlite3_finalize(st);
    return v;
}

// The third order ever made gets 100003. Order, position and deal have counters of their own, and
// the offsets keep the three number ranges apart for the first 100000 ids of a kind.
std::uint32_t GatewayBook::NextOrderId() { return 100000 + Next("order"); }
std::uint32_t GatewayBook::NextPositionId() { return 200000 + Next("position"); }
std::uint32_t GatewayBook::NextDealId() { return 300000 + Next("deal"); }

bool GatewayBook::Put(const char* table, std::uint32_t id, std::uint32_t account, std::int64_t time,
                      const std::vector<std::uint8_t>& data) {
    if (!m_db) return false;
    // A table name cannot be a bound parameter, so it is joined into the text; the callers pass
    // fixed names. REPLACE makes the same call serve for new and changed records.
    const std::string sql = std::string("INSERT OR REPLACE INTO ") + table + " (id, account, time, data) VALUES (?1, ?2, ?3, ?4)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_int64(st, 1, id);
    sqlite3_bind_int64(st, 2, account);
    sqlite3_bind_int64(st, 3, time);
    sqlite3_bind_blob(st, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) BookLog(std::string("cannot store into ") + table + ": " + sqlite3_errmsg(m_db));
    return ok;
}

bool GatewayBook::Delete(const char* table, std::uint32_t id) {
    if (!m_db) return false;
    const std::string sql = std::string("DELETE FROM ") + table + " WHERE id = ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_int64(st, 1, id);
    // A delete that matches no row also ends with SQLITE_DONE. RemoveOrder and RemovePosition
    // therefore take their answer from the mirror's erase, which tells whether the id was there.
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

bool GatewayBook::SaveOrder(const KVZ3_DATA_ORDER& o) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!Put("orders", o.id, o.AccountID, o.OrderTime, zpconnect::ZpEncode(o))) return false;
    m_orders[o.id] = o;
    return true;
}

bool GatewayBook::RemoveOrder(std::uint32_t id) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!Delete("orders", id)) return false;
    return m_orders.erase(id) > 0;
}

bool GatewayBook::SavePosition(const _st_Data2_Pos& p) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!Put("positions", p.id, p.AccountID, p.OpenTime, zpconnect::ZpEncode(p))) return false;
    m_positions[p.id] = p;
    return true;
}

bool GatewayBook::RemovePosition(std::uint32_t id) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!Delete("positions", id)) return false;
    return m_positions.erase(id) > 0;
}

bool GatewayBook::AddDeal(const KVZ3_DATA_DEAL& d, std::uint32_t accountId) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!Put("deals", d.id, accountId, d.Time, zpconnect::ZpEncode(d))) return false;
    // Appends without looking for the id, so a deal must come with a fresh one: the table would
    // replace the older row while this list kept both.
    m_deals.emplace_back(accountId, d);
    return true;
}

bool GatewayBook::FindOrder(std::uint32_t id, KVZ3_DATA_ORDER& out) const {
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_orders.find(id);
    if (it == m_orders.end()) return false;
    out = it->second;
    return true;
}

bool GatewayBook::FindPosition(std::uint32_t id, _st_Data2_Pos& out) const {
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_positions.find(id);
    if (it == m_positions.end()) return false;
    out = it->second;
    return true;
}

std::vector<KVZ3_DATA_ORDER> GatewayBook::Orders(std::uint32_t accountId) const {
    std::lock_guard<std::mutex> g(m_mutex);
    std::vector<KVZ3_DATA_ORDER> out;
    for (auto& [id, o] : m_orders)
        if (accountId == 0 || o.AccountID == accountId) out.push_back(o);
    return out;
}

std::vector<_st_Data2_Pos> GatewayBook::Positions(std::uint32_t accountId) const {
    std::lock_guard<std::mutex> g(m_mutex);
    std::vector<_st_Data2_Pos> out;
    for (auto& [id, p] : m_positions)
        if (accountId == 0 || p.AccountID == accountId) out.push_back(p);
    return out;
}

std::vector<KVZ3_DATA_DEAL> GatewayBook::DealsSince(std::uint32_t accountId, std::int64_t since) const {
    std::lock_guard<std::mutex> g(m_mutex);
    std::vector<KVZ3_DATA_DEAL> out;
    // Unlike Orders and Positions, account 0 is no wildcard here. A deal made exactly at `since`
    // is included.
    for (auto& [account, d] : m_deals)
        if (account == accountId && d.Time >= since) out.push_back(d);
    return out;
}

}  // namespace sim
