// The demo broker's trading gateway: logins against the account file, the login information,
// the group's symbols and trade times from the product table, paged lists, keep-alive and server
// time, over the gateway protocol on loopback. It can be told to drop connections, delay replies
// or refuse logins, so that the terminal's reconnection and refusals are tested for real.
#pragma once

#include <atomic>
#include <map>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "outside/zpconnect/ZpRecords.h"
#include "sim/feed/PriceModel.h"
#include "sim/gateway/GatewayAccounts.h"
#include "sim/gateway/GatewayBook.h"

namespace kvz3 {
class CAckCmd;
}

namespace sim {

struct GatewayOptions {
    std::string host = "127.0.0.1";
    int port = 0;                  // 0: a free port
    std::string database;          // account and trade file; empty keeps everything in memory
    std::uint64_t seed = 20260101; // prices: the market feed's model with the same seed
    int pageSize = 8;              // records per list page
    int delayMs = 0;               // every answer waits this long
    // Order requests (new, pending, close, modify and cancel orders, stop changes) are carried
    // out and answered this long after they arrive, while the connection's other requests
    // (keep-alive, lists, time) are answered at once: an order's time-out with the link up.
    int orderDelayMs = 0;
    int refuseLoginResult = 0;     // non-zero: every login is answered with this result
    int dropAfterMs = 0;           // every connection is dropped this long after its login
    // The first this many requests for the day's deals (their first page) are left unanswered,
    // the link staying up: a broker that loses a list request.
    int loseDealLists = 0;
    int maxConnections = 32;
    std::function<std::int64_t()> clock;  // trade-server time in seconds; the system clock when empty
    std::string tlsCertFile;       // PEM chain; when set the gateway speaks TLS only
    std::string tlsKeyFile;        // PEM private key of the certificate
    // Keep the products' trading sessions: orders in a break are refused, stops and standing
    // orders wait, and the served session list holds the breaks. Off, trading runs at any hour
    // (the breaks are served disabled) so a person can try the program on a weekend.
    bool marketHours = false;
    // The symbols' largest deviation in points. When set, a market order or a close whose price
    // lies further from the fill than its own deviation is refused ("price has changed"); 0
    // serves no deviation and fills at any price, as before.
    int maxDeviation = 0;
    // The demo account's mobile number and its country prefix: a mobile login (login type 3)
    // names the account by the two together. An empty number gives the demo account no phone.
    std::string demoMobile = "13600000000";
    std::string phonePrefix = "86";
};

// The options of the kvz3-sim program before its command line: a largest deviation of 100 points,
// a broker's usual cap (a dollar on gold, ten pips on a five-digit pair).
GatewayOptions ProgramGatewayOptions();

class GatewayServer {
public:
    // Login results.
    static constexpr std::uint8_t kLoginOk = 0;
    static constexpr std::uint8_t kLoginBadPassword = 1;
    static constexpr std::uint8_t kLoginUnknownAccount = 13;
    static constexpr std::uint8_t kLoginDisabled = 34;
    // Trading refusals (the gateway's result codes).
    static constexpr std::uint32_t kNotLoggedIn = 4;
    static constexpr std::uint32_t kFailed = 7;
    static constexpr std::uint32_t kNoRecord = 24;
    static constexpr std::uint32_t kNoMargin = 39;
    static constexpr std::uint32_t kOrderStatusWrong = 56;
    static constexpr std::uint32_t kAboveMaximum = 64;
    static constexpr std::uint32_t kBelowMinimum = 65;
    static constexpr std::uint32_t kAboveOpenSize = 67;
    static constexpr std::uint32_t kNoPosition = 70;
    static constexpr std::uint32_t kBadAmount = 89;
    static constexpr std::uint32_t kSuspended = 94;
    static constexpr std::uint32_t kClosedHours = 75;
    static constexpr std::uint32_t kPriceChanged = 62;
    // The largest distance of a stop or a pending price from the market, in points (the minimum is
    // 10): 1500.00 on gold, 1.50000 on a five-digit pair, wide enough for the far orders the demo
    // is tried with. The fund is served without one, so a product whose stops are bounded on one
    // side only is there to trade too.
    static constexpr std::uint32_t kMaxStopPoints = 150000;
    static constexpr const char* kUnboundedStopCode = "GLD";

    explicit GatewayServer(GatewayOptions options);
    ~GatewayServer();

    bool Start();  // false when the account file cannot be opened or the port not bound
    void Stop();
    int Port() const { return port_; }
    GatewayAccounts& Accounts() { return accounts_; }
    GatewayBook& Book() { return book_; }
    // Sell (bid) and buy (ask) price of a symbol at a time; false for an unknown symbol.
    bool Quote(const std::string& symbol, std::int64_t t, double& bid, double& ask) const;
    // Checks standing orders and stops against the prices now (the watch thread does this
    // every quarter second; tests call it to step).
    void CheckTriggers();
    // At the start of a new trading day the sessions are told of the day's settlement, as a
    // broker's settlement tells them: their deals of the day start over (the watch thread does
    // this with the triggers).
    void CheckSettlement();

    // Makes sure the demo account exists and that the password in the file at iniPath opens it;
    // otherwise gives it a new random password and writes the file ([account] name, password, the
    // mobile number a mobile login takes and the person's real account), readable by the user
    // alone. The account gets the options' phone. The real account belongs to the same person and
    // opens with the same password, so the terminal can switch between the two.
    bool EnsureDemoLogin(const std::string& iniPath);
    static constexpr const char* kDemoLogin = "demo";
    // A live account's number as the terminal tells it from a demo one (86 and six digits).
    static constexpr const char* kRealLogin = "86000001";

    // Test controls.
    void DropAll();
    void SetDelay(int ms) { delayMs_ = ms; }
    // The order delay from now on; orders already waiting go as soon as they have waited it
    // (0 sends them at once).
    void SetOrderDelay(int ms) { orderDelayMs_ = ms; }
    // Order requests (new, pending and close orders) the connections open now read from here on
    // wait, unanswered and not carried out, until ReleaseHeld, even when their link is gone
    // meanwhile: the broker then carries out an order whose link dropped after a new login's
    // lists. Other requests pass; later connections are not held.
    void HoldOpenConnections();
    void ReleaseHeld();
    // The next `count` requests for the day's deals (their first page) are left unanswered when
    // result is 0, else refused with it; later ones are answered.
    void FailDealLists(int count, int result = 0) {
        dealListFailResult_ = result;
        dealListFails_ = count;
    }
    // Whether a login answer can carry the result: its field is one byte.
    static bool IsLoginResult(long result) { return result >= 0 && result <= 255; }
    // A result the answer cannot carry is not taken: the logins keep their current answer.
    bool SetRefuseLogin(int result) {
        if (!IsLoginResult(result)) return false;
        refuse_ = result;
        return true;
    }
    // The largest deviation served from the next symbol list on (see GatewayOptions).
    void SetMaxDeviation(int points) { maxDeviation_ = points; }
    // Moves every market fill this many points against the client, as a market moving between
    // the client's quote and the fill would.
    void SetFillSlip(int points) { fillSlip_ = points; }
    void SendRawToAll(const std::vector<std::uint8_t>& bytes);
    void SendToAll(const kvz3::CAckCmd& cmd);
    // Server-side events: a notice to every logged-in message channel, a forced log-out of an
    // account's sessions, a settlement notice to every trading session.
    void PushNotice(std::uint32_t kind, const std::string& json);
    void KickOut(std::uint32_t accountId, std::uint32_t reason);
    // Every account logged in on a trading link now is forced out with the reason.
    void KickOutAll(std::uint32_t reason);
    void NotifySettlement(std::uint32_t id, bool weekend, std::int64_t time);
    // Sends an account's figures as they stand now to its sessions (after a change of its
    // group's levels, say).
    void PushAccountState(std::uint32_t accountId);
    int Connections() const;
    int LoginsSeen() const { return logins_.load(); }
    // The login type and user name of the last trading login request.
    std::pair<int, std::string> LastLogin() const {
        std::lock_guard<std::mutex> l(lastLoginMu_);
        return lastLogin_;
    }
    int RequestsSeen() const { return requests_.load(); }
    // Every message-channel login request as it arrived: the account and the web session it gave.
    std::vector<std::pair<std::string, std::string>> MessageLogins() const {
        std::lock_guard<std::mutex> l(lastLoginMu_);
        return msgLogins_;
    }
    // Requests of one command code seen so far.
    int RequestsSeen(std::uint16_t code) const;
    // Every order request as it arrived (new, pending and close orders), oldest first.
    std::vector<KVZ3_DATA_ORDER> ReceivedOrders() const;

    std::int64_t Now() const;
    // The group's symbols and trade times as the gateway sends them.
    static std::vector<KVZ3_DATA_SYMBOL> Symbols();
    static std::vector<KVZ3_TRADETIME_INFO> TradeTimes();  // the breaks of trading
    // True while trade-server time t lies in one of the symbol's breaks.
    static bool InBreak(std::uint32_t symbolId, std::int64_t t);
    // The symbols as this gateway serves them (with its largest deviation).
    std::vector<KVZ3_DATA_SYMBOL> ServedSymbols() const;
    // The breaks as this gateway serves them, and whether they stop trading now.
    std::vector<KVZ3_TRADETIME_INFO> ServedTradeTimes() const;
    bool Closed(std::uint32_t symbolId, std::int64_t t) const { return opt_.marketHours && InBreak(symbolId, t); }

private:
    struct Conn;
    void AcceptLoop();
    void Serve(std::shared_ptr<Conn> c);
    bool Handle(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload);
    bool Write(Conn& c, const std::vector<std::uint8_t>& bytes);
    void Send(Conn& c, const kvz3::CAckCmd& cmd);
    void SendFrame(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload);
    void SendLoginInfo(Conn& c);
    // The person's real account exists and opens with the password.
    bool EnsureRealLogin(const std::string& password);
    void Refuse(Conn& c, std::uint16_t code, std::uint32_t seq, std::uint32_t result, const char16_t* comment);
    void WatchLoop();
    // Trading.
    void PendOrder(Conn& c, std::uint32_t seq, KVZ3_DATA_ORDER o);
    // Adds the fill slip to the fill price of a market deal on the side (1 buy, 2 sell); false
    // when deviations are kept and the order's price lies further from it than its deviation.
    bool WithinDeviation(const KVZ3_DATA_ORDER& o, const SimProduct& p, double& fill, int side) const;
    void UpdateOrder(Conn& c, std::uint32_t seq, const KVZ3_DATA_ORDER& o);
    void CancelOrder(Conn& c, std::uint32_t seq, std::uint32_t orderId);
    void UpdatePosition(Conn& c, std::uint32_t seq, const _st_Data2_Pos& p);
    bool Fill(std::uint32_t accountId, std::uint32_t seq, KVZ3_DATA_ORDER& order, std::uint16_t action, std::uint32_t& result);
    void ClosePosition(std::uint32_t accountId, std::uint32_t seq, _st_Data2_Pos pos, double lots, double price,
                       std::uint16_t action, const KVZ3_DATA_ORDER* order);
    KVZ3_ACCOUNT_INFO AccountState(std::uint32_t accountId);
    void SendToAccount(std::uint32_t accountId, const kvz3::CAckCmd& cmd);
    bool StartTls(Conn& c);

    GatewayOptions opt_;
    GatewayAccounts accounts_;
    GatewayBook book_;
    PriceModel model_;
    std::recursive_mutex tradeMu_;  // one trading step at a time
    void* tlsCtx_ = nullptr;       // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    std::atomic<int> orderDelayMs_{0};
    std::atomic<int> refuse_{0};
    std::atomic<int> dealListFails_{0};
    std::atomic<int> dealListFailResult_{0};
    std::atomic<int> maxDeviation_{0};
    std::atomic<int> fillSlip_{0};
    std::int64_t tradingDay_ = 0;   // the trading day settled last (watch thread)
    std::uint32_t settlements_ = 0;
    std::atomic<int> logins_{0};
    mutable std::mutex lastLoginMu_;
    std::pair<int, std::string> lastLogin_;
    std::vector<std::pair<std::string, std::string>> msgLogins_;  // under lastLoginMu_
    std::atomic<int> requests_{0};
    mutable std::mutex codeCountMu_;
    std::map<std::uint16_t, int> codeCounts_;
    std::vector<KVZ3_DATA_ORDER> received_;  // under codeCountMu_
    std::thread acceptThread_;
    std::thread watchThread_;
    mutable std::mutex mu_;
    std::vector<std::shared_ptr<Conn>> held_;  // connections HoldOpenConnections held
    std::vector<std::shared_ptr<Conn>> conns_;
    std::vector<std::thread> threads_;
};

// Points the terminal's demo and real environments under dir at the gateway: the port (and
// host) of [ZPTRADESVR] in "config/<env>/zpsvr.ini" and the trading and message servers of
// "config/zpsvr<env>.ini", keeping the files' other sections and keys.
// With tls the servers are marked as TLS ones (type 2).
bool WriteGatewayConfig(const std::string& dir, const std::string& host, int port, bool tls = false);

}  // namespace sim
