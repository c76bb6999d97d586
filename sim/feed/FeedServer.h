// The demo broker's market feed: serves the dictionary, market-list pages, live quotes, K-lines,
// ticks, intraday days, server time and state over our framed protocol on loopback. It can be
// told to drop connections, delay replies, refuse logins or send malformed data by itself.
#pragma once

#include "sim/feed/PriceModel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct FeedOptions {
    std::string host = "127.0.0.1";
    int port = 0;                 // 0: a free port
    std::uint64_t seed = 20260101;
    int pushIntervalMs = 250;     // live quotes of every subscribed product (1 at the least)
    bool pushAll = false;         // every product to every market connection, subscribed or not (load runs)
    int timeIntervalMs = 5000;    // server time
    int delayMs = 0;              // every reply waits this long
    bool refuseLogin = false;     // logins answered with a negative login state
    int dropAfterMs = 0;          // every connection is dropped this long after its login
    int maxConnections = 32;
    // Works out the current day's highs and lows of every product at the start, so that the
    // first market pages need not wait for them.
    bool warmUp = false;
    // Every this many milliseconds (0: never) one piece of malformed data to every market
    // connection, the kinds in turn: a good quote cut in two halves sent apart, quotes out of
    // range (a price that is not a number, a negative buy price), a record of an unknown kind,
    // garbage bytes. The last two make a client drop the connection. Only connections logged in
    // for kMalformedAfterLoginMs get it: a session that runs, not a login.
    int malformedEveryMs = 0;
    int malformedKinds = 4;  // the first this many kinds of the turn (2: none that drops a connection)
    std::function<std::int64_t()> clock;  // market time in seconds; the system clock when empty
};

class FeedServer {
public:
    static constexpr std::int64_t kMalformedAfterLoginMs = 10000;
    explicit FeedServer(FeedOptions options);
    ~FeedServer();

    bool Start();  // false when the port cannot be bound
    void Stop();
    int Port() const { return port_; }

    // Test controls.
    void DropAll();
    // The market connections open now lose the server's data source: each is told so and gets
    // no more quotes, its link staying up; later connections have a source. With forGood, a
    // server that told any connection keeps without a source: later connections are told so at
    // their login and get no quotes, and the speed test's question is answered "no source".
    // Returns how many were told.
    int LoseDataSource(bool forGood = false);
    bool HasDataSource() const { return !sourceDown_.load(); }
    void SetDelay(int ms) { delayMs_ = ms; }
    void SetRefuseLogin(bool refuse) { refuse_ = refuse; }
    // Sends raw bytes to every logged-in connection (for malformed-frame tests); with pauseAt
    // inside the bytes, the part from there follows 20 ms later. Returns how many connections
    // took the bytes, so a test knows how many reconnections a closing frame must cause.
    int SendRawToAll(const std::vector<std::uint8_t>& bytes, std::size_t pauseAt = SIZE_MAX);
    // Pushes one quote of a product to every connection subscribed to it, now.
    void PushNow();
    int Connections() const;
    int LoggedInConnections() const;
    int LoginsSeen() const { return logins_.load(); }
    int MalformedSent() const { return malformedSent_.load(); }
    int RequestsSeen() const { return requests_.load(); }

    std::int64_t Now() const;
    const PriceModel& Model() const { return model_; }
    PushedQuote MakeQuote(const SimProduct& p, std::int64_t t) const;

private:
    struct Conn;
    void AcceptLoop();
    void Serve(std::shared_ptr<Conn> c);
    void Handle(Conn& c, std::uint16_t cmd, std::uint32_t reqId, const std::vector<std::uint8_t>& payload);
    void PushLoop();
    bool Write(Conn& c, const std::vector<std::uint8_t>& bytes, std::size_t pauseAt = SIZE_MAX);
    void SendLoginData(Conn& c);
    bool SendMalformed(int kind);  // false when no session was old enough

    FeedOptions opt_;
    PriceModel model_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    std::atomic<bool> refuse_{false};
    std::atomic<bool> sourceDown_{false};  // lost for good (LoseDataSource)
    std::atomic<int> logins_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> malformedSent_{0};
    std::thread acceptThread_;
    std::thread pushThread_;
    std::thread warmThread_;
    mutable std::mutex mu_;
    std::vector<std::shared_ptr<Conn>> conns_;
    std::vector<std::thread> threads_;
};

// Writes the feed's address into "<dir>/config/demo/tessfeed.ini" and ".../real/tessfeed.ini",
// section [stocksvr], keeping the files' other sections.
bool WriteTessfeedConfig(const std::string& dir, const std::string& host, int port);
// The same with several feeds on the host, listed in the order given.
bool WriteTessfeedConfig(const std::string& dir, const std::string& host, const std::vector<int>& ports);

}  // namespace sim
