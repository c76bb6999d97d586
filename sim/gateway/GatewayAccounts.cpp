/*
 * Keeps accounts, phone numbers and group levels in three SQLite tables behind one connection.
 * Open must succeed first; until then, and after Close, lookups and changes fail, while
 * GroupLevels falls back to its defaults. Methods that touch the database take the mutex and then
 * create their statement, so the statement is finalised before the mutex is released. User and
 * account ids are not stored but derived from the row id. The mutex is not recursive, so a method
 * holding it must not call another that locks.
 */
#include "sim/gateway/GatewayAccounts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace sim {

namespace {

// The count is stored with each hash, so a new value here applies to passwords set from then on
// and older rows still verify with their own.
constexpr int kIterations = 60000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Added to the row id: row 1 is user 5001 and account 70001. Changing either base would renumber
// the existing accounts.
constexpr std::uint32_t kFirstUserId = 5000;
constexpr std::uint32_t kFirstAccountId = 70000;

// An empty result means the derivation failed; callers must check for it before storing or
// comparing.
std::vector<unsigned char> Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        out.clear();
    return out;
}

// Prepared statement that finalises itself.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    // A statement that fails to prepare leaves s null, so test the object before binding or
    // stepping.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument may go away before the step.
    // Parameters count from 1, result columns from 0.
    void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void Blob(int i, const std::vector<unsigned char>& v) {
        sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // Copies the bytes because SQLite's pointer lasts only until the next step or the finalising.
    // NULL and zero-length blobs both come back as an empty vector.
    std::vector<unsigned char> ColBlob(int i) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, i));
        return p ? std::vector<unsigned char>(p, p + sqlite3_column_bytes(s, i)) : std::vector<unsigned char>();
    }
};

}  // namespace

GatewayAccounts::~GatewayAccounts() { Close(); }

// Takes no lock itself: the caller holds the mutex and has set m_db.
bool GatewayAccounts::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "kvz3-sim: accounts database: %s\n", err ? err : "error");
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool GatewayAccounts::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> g(m_mutex);
    // A second Open keeps the current database and ignores the new path; Close has to come first
    // to switch files.
    if (m_db) return true;
    const std::string file = path.empty() ? std::string(":memory:") : path;
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It carries the message and
        // still has to be closed.
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Waits up to two seconds for another connection's lock before giving up. Set before the first
    // statement so that the setup below benefits too.
    sqlite3_busy_timeout(m_db, 2000);
    if (!Exec("PRAGMA journal_mode=WAL;") ||
        !Exec("CREATE TABLE IF NOT EXISTS accounts ("
              " id INTEGER PRIMARY KEY AUTOINCREMENT,"
              " login TEXT NOT NULL UNIQUE,"
              " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL,"
              " group_id INTEGER NOT NULL, balance REAL NOT NULL, enabled INTEGER NOT NULL DEFAULT 1);") ||
        // Added later: files written before it get the table with the first opening.
        !Exec("CREATE TABLE IF NOT EXISTS groups ("
              " id INTEGER PRIMARY KEY,"
              " warn_percent REAL NOT NULL DEFAULT 100,"
              " stop_out_percent REAL NOT NULL DEFAULT 50);") ||
        !Exec("CREATE TABLE IF NOT EXISTS phones (phone TEXT PRIMARY KEY, login TEXT NOT NULL UNIQUE);")) {
        // The message belongs to the connection, so it is read before the close.
        error = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

void GatewayAccounts::Close() {
    std::lock_guard<std::mutex> g(m_mutex);
    // sqlite3_close refuses while statements are open; the mutex ensures that none is left by
    // another method.
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

static void FillIds(GatewayAccount& a, sqlite3_int64 rowid) {
    a.userId = kFirstUserId + static_cast<std::uint32_t>(rowid);
    a.accountId = kFirstAccountId + static_cast<std::uint32_t>(rowid);
}

// Ok means only that the password matches: a disabled account also gets it, with out.enabled false
// for the caller to check. On any other result out is left untouched.
GatewayAccounts::Check GatewayAccounts::Verify(const std::string& login, const std::string& password, GatewayAccount& out) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return Check::Error;
    Stmt st(m_db, "SELECT id, salt, hash, iterations, group_id, balance, enabled FROM accounts WHERE login = ?1");
    if (!st) return Check::Error;
    st.Text(1, login);
    const int rc = sqlite3_step(st.s);
    // SQLITE_DONE means the query ran and found no such login; anything else but a row is a
    // database failure.
    if (rc == SQLITE_DONE) return Check::Unknown;
    if (rc != SQLITE_ROW) return Check::Error;
    const auto salt = st.ColBlob(1);
    const auto hash = st.ColBlob(2);
    const int iterations = sqlite3_column_int(st.s, 3);
    const auto got = Derive(password, salt, iterations);
    // The sizes must agree first because the comparison reads hash.size() bytes from both sides.
    // Without the empty check, a failed derivation would match an empty stored hash. CRYPTO_memcmp
    // takes the same time wherever the bytes differ.
    if (got.size() != hash.size() || hash.empty() || CRYPTO_memcmp(got.data(), hash.data(), hash.size()) != 0)
        return Check::BadPassword;
    out.login = login;
    FillIds(out, sqlite3_column_int64(st.s, 0));
    out.groupId = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 4));
    out.balance = sqlite3_column_double(st.s, 5);
    out.enabled = sqlite3_column_int(st.s, 6) != 0;
    return Check::Ok;
}

bool GatewayAccounts::Find(const std::string& login, GatewayAccount& out) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return false;
    Stmt st(m_db, "SELECT id, group_id, balance, enabled FROM accounts WHERE login = ?1");
    if (!st) return false;
    st.Text(1, login);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    out.login = login;
    FillIds(out, sqlite3_column_int64(st.s, 0));
    out.groupId = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 1));
    out.balance = sqlite3_column_double(st.s, 2);
    out.enabled = sqlite3_column_int(st.s, 3) != 0;
    return true;
}

bool GatewayAccounts::FindById(std::uint32_t accountId, GatewayAccount& out) {
    std::lock_guard<std::mutex> g(m_mutex);
    // Ids at or below the base belong to no row, and subtracting from a smaller unsigned id would
    // wrap round to a huge one.
    if (!m_db || accountId <= kFirstAccountId) return false;
    Stmt st(m_db, "SELECT id, login, group_id, balance, enabled FROM accounts WHERE id = ?1");
    if (!st) return false;
    sqlite3_bind_int64(st.s, 1, accountId - kFirstAccountId);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    FillIds(out, sqlite3_column_int64(st.s, 0));
    // The column is declared NOT NULL, which is what lets its text go straight into a string.
    out.login = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
    out.groupId = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 2));
    out.balance = sqlite3_column_double(st.s, 3);
    out.enabled = sqlite3_column_int(st.s, 4) != 0;
    return true;
}

// Salt and hash are made before the mutex is taken, so the slow derivation does not hold up other
// callers.
bool GatewayAccounts::Add(const std::string& login, const std::string& password, double balance, GatewayAccount* out) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (login.empty() || RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return false;
    const auto hash = Derive(password, salt, kIterations);
    if (hash.empty()) return false;
    {
        // The block ends the lock before Find below, which takes the same mutex and would
        // otherwise deadlock.
        std::lock_guard<std::mutex> g(m_mutex);
        if (!m_db) return false;
        Stmt st(m_db,
                "INSERT INTO accounts (login, salt, hash, iterations, group_id, balance, enabled) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)");
        if (!st) return false;
        st.Text(1, login);
        st.Blob(2, salt);
        st.Blob(3, hash);
        sqlite3_bind_int(st.s, 4, kIterations);
        sqlite3_bind_int64(st.s, 5, kGroupId);
        sqlite3_bind_double(st.s, 6, balance);
        // A login that exists already breaks the UNIQUE rule and ends here, leaving the old
        // account as it was.
        if (sqlite3_step(st.s) != SQLITE_DONE) return false;
    }
    // Reading the row back supplies the ids derived from its new row id. The account is already
    // stored by then, even if this read fails.
    return !out || Find(login, *out);
}

// Draws a new salt and stores the current iteration count with it, so a password change also moves
// the row to the present kIterations.
bool GatewayAccounts::SetPassword(const std::string& login, const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return false;
    const auto hash = Derive(password, salt, kIterations);
    if (hash.empty()) return false;
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return false;
    Stmt st(m_db, "UPDATE accounts SET salt = ?1, hash = ?2, iterations = ?3 WHERE login = ?4");
    if (!st) return false;
    st.Blob(1, salt);
    st.Blob(2, hash);
    sqlite3_bind_int(st.s, 3, kIterations);
    st.Text(4, login);
    // An UPDATE that matches no row still ends with SQLITE_DONE, so the change count is what
    // reveals an unknown login. The mutex keeps another call from changing that count in between.
    return sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

bool GatewayAccounts::SetBalance(std::uint32_t accountId, double balance) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db || accountId <= kFirstAccountId) return false;
    Stmt st(m_db, "UPDATE accounts SET balance = ?1 WHERE id = ?2");
    if (!st) return false;
    // SQLite binds a NaN as NULL, which the NOT NULL column rejects, so such a balance returns
    // false.
    sqlite3_bind_double(st.s, 1, balance);
    sqlite3_bind_int64(st.s, 2, accountId - kFirstAccountId);
    return sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

// Only records the flag. Verify and Find report it but still succeed for a disabled account.
bool GatewayAccounts::SetEnabled(const std::string& login, bool enabled) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return false;
    Stmt st(m_db, "UPDATE accounts SET enabled = ?1 WHERE login = ?2");
    if (!st) return false;
    sqlite3_bind_int(st.s, 1, enabled ? 1 : 0);
    st.Text(2, login);
    return sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

bool GatewayAccounts::SetPhone(const std::string& login, const std::string& phone) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return false;
    {
        // Both columns are unique, so both possible clashes are removed first. If A has phone 1
        // and B has phone 2, giving 2 to A deletes both rows and leaves B without a phone.
        Stmt st(m_db, "DELETE FROM phones WHERE login = ?1 OR phone = ?2");
        if (!st) return false;
        st.Text(1, login);
        st.Text(2, phone);
        if (sqlite3_step(st.s) != SQLITE_DONE) return false;
    }
    // An empty phone is finished after the delete, and succeeds even if the login had none.
    if (phone.empty()) return true;
    Stmt st(m_db, "INSERT INTO phones (phone, login) VALUES (?1, ?2)");
    if (!st) return false;
    st.Text(1, phone);
    st.Text(2, login);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

bool GatewayAccounts::LoginOfPhone(const std::string& phone, std::string& login) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db || phone.empty()) return false;
    Stmt st(m_db, "SELECT login FROM phones WHERE phone = ?1");
    if (!st) return false;
    st.Text(1, phone);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    login = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
    return true;
}

bool GatewayAccounts::SetGroupLevels(std::uint32_t groupId, double warnPercent, double stopOutPercent) {
    // Written as a negated comparison so that NaN is refused along with negative numbers.
    if (!(warnPercent >= 0) || !(stopOutPercent >= 0)) return false;
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return false;
    // Inserts the group's row or overwrites both levels of an existing one. It supplies all three
    // columns, so the table's own defaults play no part here.
    Stmt st(m_db, "INSERT INTO groups (id, warn_percent, stop_out_percent) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT(id) DO UPDATE SET warn_percent = ?2, stop_out_percent = ?3");
    if (!st) return false;
    sqlite3_bind_int64(st.s, 1, groupId);
    sqlite3_bind_double(st.s, 2, warnPercent);
    sqlite3_bind_double(st.s, 3, stopOutPercent);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

void GatewayAccounts::GroupLevels(std::uint32_t groupId, double& warnPercent, double& stopOutPercent) {
    // Set before anything can fail, so a closed database, a failed query or a group without a row
    // all yield the defaults.
    warnPercent = kDefaultWarnPercent;
    stopOutPercent = kDefaultStopOutPercent;
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_db) return;
    Stmt st(m_db, "SELECT warn_percent, stop_out_percent FROM groups WHERE id = ?1");
    if (!st) return;
    sqlite3_bind_int64(st.s, 1, groupId);
    if (sqlite3_step(st.s) == SQLITE_ROW) {
        warnPercent = sqlite3_column_double(st.s, 0);
        stopOutPercent = sqlite3_column_double(st.s, 1);
    }
}

std::string GatewayAccounts::RandomPassword(int length) {
    // Leaves out I, O, l, 0 and 1, which are easily misread. 57 characters remain.
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned kCount = sizeof(kChars) - 1;
    std::string out;
    while (static_cast<int>(out.size()) < length) {
        unsigned char b[32];
        // A failing random source gives an empty string rather than a shorter password, so callers
        // must check for empty.
        if (RAND_bytes(b, sizeof b) != 1) return std::string();
        for (unsigned char c : b) {
            // Reject the top values so every character is equally likely.
            if (c >= 256 - (256 % kCount)) continue;
            out += kChars[c % kCount];
            if (static_cast<int>(out.size()) == length) break;
        }
    }
    return out;
}

}  // namespace sim
