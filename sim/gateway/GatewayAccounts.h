// The demo broker's trading accounts, kept in a SQLite file so that a restart loses nothing.
// Passwords are stored only as salted PBKDF2 hashes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;

namespace sim {

struct GatewayAccount {
    std::string login;
    std::uint32_t userId = 0;
    std::uint32_t accountId = 0;
    std::uint32_t groupId = 0;
    double balance = 0;
    bool enabled = true;
};

class GatewayAccounts {
public:
    enum class Check { Ok, BadPassword, Unknown, Error };

    GatewayAccounts() = default;
    ~GatewayAccounts();
    GatewayAccounts(const GatewayAccounts&) = delete;
    GatewayAccounts& operator=(const GatewayAccounts&) = delete;

    // Opens or creates the file; an empty path keeps the accounts in memory only.
    bool Open(const std::string& path, std::string& error);
    void Close();

    Check Verify(const std::string& login, const std::string& password, GatewayAccount& out);
    // False when the login exists already or cannot be stored.
    bool Add(const std::string& login, const std::string& password, double balance, GatewayAccount* out = nullptr);
    bool SetPassword(const std::string& login, const std::string& password);
    bool Find(const std::string& login, GatewayAccount& out);
    bool FindById(std::uint32_t accountId, GatewayAccount& out);
    bool SetBalance(std::uint32_t accountId, double balance);
    bool SetEnabled(const std::string& login, bool enabled);
    // The account's phone number as a mobile login names it (the prefix followed by the number);
    // an empty phone removes it. One phone names one account.
    bool SetPhone(const std::string& login, const std::string& phone);
    // The login of the account the phone names; false when none does.
    bool LoginOfPhone(const std::string& phone, std::string& login);
    // A group's margin-warning and stop-out levels, in percent of the used margin (a margin level
    // at or under them warns or closes). Groups without a row of their own use 100 and 50.
    bool SetGroupLevels(std::uint32_t groupId, double warnPercent, double stopOutPercent);
    void GroupLevels(std::uint32_t groupId, double& warnPercent, double& stopOutPercent);
    static constexpr double kDefaultWarnPercent = 100;
    static constexpr double kDefaultStopOutPercent = 50;

    // A random password of letters and digits from the system's random source.
    static std::string RandomPassword(int length = 16);

    static constexpr std::uint32_t kGroupId = 1;

private:
    bool Exec(const char* sql);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};

}  // namespace sim
