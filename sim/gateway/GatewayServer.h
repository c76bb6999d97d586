// The demo broker's trading gateway: logins against the account file, the login information,
// the group's symbols and trade times from the product table, paged lists, keep-alive and server
// time, over the gateway protocol on loopback. It can be told to drop connections, delay replies
// or refuse logins, so that the terminal's reconnection and refusals are tested for real.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/zpconnect/ZpRecords.h"
#include "sim/gateway/GatewayAccounts.h"

namespace kvz3 {
class CAckCmd;
}

namespace sim {

struct GatewayOptions {
    std::string host = "127.0.0.1";
    int port = 0;                  // 0: a free port
    std::string database;          // account file; empty keeps everything in memory
    int pageSize = 8;              // records per list page
    int delayMs = 0;               // every answer waits this long
    int refuseLoginResult = 0;     // non-zero: every login is answered with this result
    int dropAfterMs = 0;           // every connection is dropped this long after its login
    int maxConnections = 32;
    std::function<std::int64_t()> clock;  // trade-server time in seconds; the system clock when empty
    std::string tlsCertFile;       // PEM chain; when set the gateway speaks TLS only
    std::string tlsKeyFile;        // PEM private key of the certificate
};

class GatewayServer {
public:
    // Login results.
    static constexpr std::uint8_t kLoginOk = 0;
    static constexpr std::uint8_t kLoginBadPassword = 1;
    static constexpr std::uint8_t kLoginUnknownAccount = 13;
    static constexpr std::uint8_t kLoginDisabled = 36;

    explicit GatewayServer(GatewayOptions options);
    ~GatewayServer();

    bool Start();  // false when the account file cannot be opened or the port not bound
    void Stop();
    int Port() const { return port_; }
    GatewayAccounts& Accounts() { return accounts_; }

    // Makes sure the demo account exists and that the password in the file at iniPath opens it;
    // otherwise gives it a new random password and writes the file ([account] name, password),
    // readable by the user alone.
    bool EnsureDemoLogin(const std::string& iniPath);
    static constexpr const char* kDemoLogin = "demo";

    // Test controls.
    void DropAll();
    void SetDelay(int ms) { delayMs_ = ms; }
    void SetRefuseLogin(int result) { refuse_ = result; }
    void SendRawToAll(const std::vector<std::uint8_t>& bytes);
    void SendToAll(const kvz3::CAckCmd& cmd);
    int Connections() const;
    int LoginsSeen() const { return logins_.load(); }
    int RequestsSeen() const { return requests_.load(); }

    std::int64_t Now() const;
    // The group's symbols and trade times as the gateway sends them.
    static std::vector<KVZ3_DATA_SYMBOL> Symbols();
    static std::vector<KVZ3_TRADETIME_INFO> TradeTimes();

private:
    struct Conn;
    void AcceptLoop();
    void Serve(std::shared_ptr<Conn> c);
    bool Handle(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload);
    bool Write(Conn& c, const std::vector<std::uint8_t>& bytes);
    void Send(Conn& c, const kvz3::CAckCmd& cmd);
    void SendFrame(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload);
    void SendLoginInfo(Conn& c);
    void Refuse(Conn& c, std::uint16_t code, std::uint32_t seq, std::uint32_t result, const char16_t* comment);
    void WatchLoop();
    bool StartTls(Conn& c);

    GatewayOptions opt_;
    GatewayAccounts accounts_;
    void* tlsCtx_ = nullptr;       // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    std::atomic<int> refuse_{0};
    std::atomic<int> logins_{0};
    std::atomic<int> requests_{0};
    std::thread acceptThread_;
    std::thread watchThread_;
    mutable std::mutex mu_;
    std::vector<std::shared_ptr<Conn>> conns_;
    std::vector<std::thread> threads_;
};

// Points the terminal's demo environment under dir at the gateway: the port (and host) of
// [ZPTRADESVR] in "config/demo/zpsvr.ini" and the trading and message servers of
// "config/zpsvrdemo.ini", keeping the files' other sections and keys.
bool WriteGatewayConfig(const std::string& dir, const std::string& host, int port);

}  // namespace sim
