/*
 * Runs the demo trading gateway: it accepts framed requests over TCP or TLS, answers logins and
 * lists, and trades against modelled prices. One thread accepts, one watches prices, settlement
 * and timed drops, and each connection has a thread in Serve that passes its frames to Handle.
 * Orders end in Fill or ClosePosition, which change the book and then tell the account's
 * connections. tradeMu_ makes a trade one step, mu_ guards the connection list and a connection's
 * writeMu guards its socket. They are taken in that order, and mu_ is released before anything is
 * sent.
 */
#include "sim/gateway/GatewayServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <deque>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"

namespace sim {

using namespace zpconnect;

// Shared by the connection list, the serving thread, held_ and senders working on a copy of the
// list. The TLS object is freed with the last of them, while the socket is closed earlier, by
// Serve.
struct GatewayServer::Conn {
    ~Conn() {
        if (ssl) SSL_free(ssl);
    }
    // Becomes -1 under writeMu once Serve has closed it. Other threads check it under that lock,
    // because the system may give the same number to the next connection.
    int fd = -1;
    SSL* ssl = nullptr;    // set when the gateway speaks TLS
    std::mutex sslMu;      // one SSL call at a time
    // Held for a whole frame, so frames sent by different threads do not mix on the wire. It is
    // taken before sslMu.
    std::mutex writeMu;
    std::atomic<bool> alive{true};
    std::atomic<bool> loggedIn{false};
    // Time of the last successful login of either kind on GatewayClockMs's scale; 0 until there
    // was one, which exempts the connection from the timed drop.
    std::atomic<std::int64_t> loginAtMs{0};
    // Atomic because other threads compare it when they look for an account's connections, unlike
    // `account` below.
    std::atomic<std::uint32_t> accountId{0};
    std::atomic<bool> msgLoggedIn{false};  // the message-server login of this connection
    std::atomic<bool> held{false};         // its requests wait (a test control)
    GatewayAccount account;        // valid once logged in (read on the connection's thread only)
    std::uint32_t companyId = 1;
    std::string token;
};

namespace {

constexpr double kDemoBalance = 100000.0;
constexpr double kRealBalance = 20000.0;
constexpr const char16_t* kGroupName = u"DEMO-PM";
// The dictionary product that is shown but never traded on the demo platform.
constexpr const char* kUntradable = "121";

// Monotonic, and independent of the clock that can be set in the options: the timed drop measures
// real waiting even when a test moves the trading time.
std::int64_t GatewayClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void GatewayLog(const std::string& s) { std::fprintf(stderr, "kvz3-sim: gateway: %s\n", s.c_str()); }

// Gives two digits per byte, so 15 bytes make a 30-character token. The buffer of three holds the
// two digits and the terminating zero.
std::string GatewayServerRandomHex(int bytes) {
    std::vector<unsigned char> b(static_cast<std::size_t>(bytes));
    RAND_bytes(b.data(), bytes);
    std::string out;
    char h[3];
    for (unsigned char c : b) {
        std::snprintf(h, sizeof h, "%02x", c);
        out += h;
    }
    return out;
}

void CopyText(char* dst, std::size_t cap, const std::string& s) {
    // One byte is kept for the terminating zero. The capacity must be at least 1, since 0 - 1
    // would wrap to a huge limit.
    const std::size_t n = platform::Utf8PrefixBytes(s, cap - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

CString Wide(const std::string& s) { return CString(platform::Utf8ToUtf16(s)); }

// A stable version for a list: FNV-1a over its bytes, so it changes exactly when the list does.
template <class T>
std::uint64_t ListVersion(const std::vector<T>& list) {
    // Hashes the encoded records and not their memory, so padding between fields has no influence.
    // The order of the records counts, and an empty list gives the starting value.
    CZpWriter w;
    for (const T& r : list) w(r);
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : w.Bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
}


template <class Cmd, class Rec>
void FillPage(Cmd& cmd, const std::vector<Rec>& all, std::uint32_t offset, int pageSize) {
    // Cuts one page out of the list. With 250 records, offset 200 and a page of 100 it sends
    // records 200 to 249, sets m_uOffset to 250, where a next page would begin, and marks the end.
    // An offset of 300 is cut to 250 and gives an empty last page instead of reading past the
    // list.
    const std::size_t total = all.size();
    const std::size_t from = std::min<std::size_t>(offset, total);
    // A page size of 0 or less counts as 1, so a client that follows m_uOffset still gets forward.
    const std::size_t to = std::min<std::size_t>(from + static_cast<std::size_t>(std::max(pageSize, 1)), total);
    cmd.m_List.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
    cmd.m_uStart = offset;
    cmd.m_uOffset = static_cast<std::uint32_t>(to);
    cmd.m_uAllSize = static_cast<std::uint32_t>(total);
    cmd.m_uFinish = to >= total ? 1 : 0;
}

}  // namespace

std::vector<KVZ3_DATA_SYMBOL> GatewayServer::Symbols() {
    std::vector<KVZ3_DATA_SYMBOL> out;
    std::uint32_t id = 0;
    for (const SimProduct& p : Products()) {
        // Counted before the untradable product is skipped, so an id remains the product's place
        // in the table and agrees with SymbolIdOf and TradeTimes.
        ++id;
        if (std::strcmp(p.source, kUntradable) == 0) continue;
        KVZ3_DATA_SYMBOL s;
        s.id = id;
        s.Groupid = GatewayAccounts::kGroupId;
        s.Name = Wide(p.code);
        s.Source = Wide(p.source);
        s.UpdatedCode = s.Name;
        s.DipName = s.Name;
        s.Enable = 1;
        s.TradeStatus = 1;
        s.Digits = static_cast<std::uint8_t>(p.decimals);
        s.ContractSize = static_cast<std::uint32_t>(p.contractSize);
        s.Spread[0] = static_cast<std::int16_t>(p.spreadPoints);
        s.MarginInitial = p.marginPerLot;
        s.MarginMaintenance = p.marginPerLot;
        s.HolidayMarginInitial = 2 * p.marginPerLot;
        s.HolidayMarginMaintenance = 2 * p.marginPerLot;
        s.MinVolume = 0.01;
        s.VolumeStep = 0.01;
        s.MaxVolume = 50;
        s.LotPresets = {0.01, 0.1, 1.0, 5.0};
        s.StopLevel = 10;
        s.MaxStopL = std::strcmp(p.code, kUnboundedStopCode) == 0 ? 0 : kMaxStopPoints;
        s.PipsRatio = 1;
        s.TripleSwapDay = 3;
        const std::string code = p.code;
        // Six capital letters are read as a currency pair: EURUSD splits into EUR and USD. Other
        // codes, such as those with digits, count as dollar products on both sides.
        if (code.size() == 6 && std::all_of(code.begin(), code.end(), ::isupper)) {
            s.BaseCurrency = Wide(code.substr(0, 3));
            s.ProfitCurrency = Wide(code.substr(3));
        } else {
            s.BaseCurrency = u"USD";
            s.ProfitCurrency = u"USD";
        }
        s.MarginCurrency = s.BaseCurrency;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<KVZ3_TRADETIME_INFO> GatewayServer::TradeTimes() {
    // The records are the breaks of trading (minutes of the trade-server day, both ends
    // included), as the terminal reads them. The week trades from Sunday at the session start to
    // Friday at the same hour; a session whose end differs from its start also breaks daily
    // between the two.
    std::vector<KVZ3_TRADETIME_INFO> out;
    std::uint32_t id = 0;
    for (const SimProduct& p : Products()) {
        // Counted before the skip, as in Symbols, because SymbolID has to name the same product
        // there.
        ++id;
        if (std::strcmp(p.source, kUntradable) == 0) continue;
        std::uint32_t n = 0;
        auto add = [&](std::uint8_t day, int from, int to) {
            // Drops an empty range. A session that starts at minute 0 would otherwise get a Sunday
            // break from 0 to -1, whose end does not fit the unsigned field.
            if (from > to) return;
            KVZ3_TRADETIME_INFO t;
            // Symbol 7's second break gets id 702. A product has at most 13 breaks, three for the
            // weekend and two for each of five days, so the ids of two symbols cannot meet.
            t.id = id * 100 + ++n;
            t.SymbolID = id;
            t.DayOfWeek = day;
            t.StartTime = static_cast<std::uint16_t>(from);
            t.EndTime = static_cast<std::uint16_t>(to);
            t.Enable = 1;
            out.push_back(t);
        };
        const int open = p.sessionStart;
        // With a session start at minute 360 the weekend becomes Friday 360 to 1439, the whole of
        // Saturday, and Sunday 0 to 359.
        add(5, open, 1439);
        add(6, 0, 1439);
        add(0, 0, open - 1);
        if (p.sessionEnd != p.sessionStart) {
            for (std::uint8_t day = 1; day <= 5; ++day) {
                // An end before the start is one gap within the day: end 300 and start 360 break
                // from 300 to 359. Otherwise the gap spans midnight and needs two records: end
                // 1320 and start 60 give 1320 to 1439 and 0 to 59.
                if (p.sessionEnd < p.sessionStart) add(day, p.sessionEnd, p.sessionStart - 1);
                else {
                    add(day, p.sessionEnd, 1439);
                    add(day, 0, p.sessionStart - 1);
                }
            }
        }
    }
    return out;
}

bool GatewayServer::InBreak(std::uint32_t symbolId, std::int64_t t) {
    // Rounds down for times before 1970 too, where plain division would round towards zero: t = -1
    // belongs to day -1, not day 0.
    const std::int64_t day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    // Sunday is 0. Day 0 gives 4, a Thursday, and day 3 gives 0; the second modulo keeps negative
    // days in range.
    const int weekday = static_cast<int>(((day + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    const int minute = static_cast<int>((t - day * 86400) / 60);
    // Built once, from the full table with its records enabled; the marketHours option has no
    // influence here. Both ends of a break count, so one that ends at minute 359 lasts through
    // that minute's last second.
    static const std::vector<KVZ3_TRADETIME_INFO> breaks = TradeTimes();
    for (const auto& b : breaks)
        if (b.SymbolID == symbolId && b.Enable && b.DayOfWeek % 7 == weekday && minute >= b.StartTime && minute <= b.EndTime)
            return true;
    return false;
}

std::vector<KVZ3_TRADETIME_INFO> GatewayServer::ServedTradeTimes() const {
    std::vector<KVZ3_TRADETIME_INFO> times = TradeTimes();
    // Without market hours the breaks are still sent, but switched off, so the list keeps its size
    // and ids.
    if (!opt_.marketHours)
        for (auto& t : times) t.Enable = 0;
    return times;
}

// The seed is read from opt_ because `options` has been moved from by then; opt_ must stay
// declared before model_. The values copied in the body live in members of their own and are read
// afresh at each use.
GatewayServer::GatewayServer(GatewayOptions options) : opt_(std::move(options)), model_(opt_.seed) {
    delayMs_ = opt_.delayMs;
    orderDelayMs_ = opt_.orderDelayMs;
    maxDeviation_ = opt_.maxDeviation;
    refuse_ = opt_.refuseLoginResult;
    dealListFails_ = opt_.loseDealLists;
}

// The threads run on this object, and destroying a std::thread that was not joined ends the
// program, so Stop has to finish first.
GatewayServer::~GatewayServer() { Stop(); }

// Trading time in seconds. A clock given in the options replaces the system's, and prices,
// sessions and settlement follow it.
std::int64_t GatewayServer::Now() const {
    if (opt_.clock) return opt_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Checks the options and opens the stores before it listens, and starts the threads last, so no
// client is served by a half-prepared gateway. A failure returns false, in most cases with a log
// line.
bool GatewayServer::Start() {
    if (!IsLoginResult(opt_.refuseLoginResult)) {
        GatewayLog("a login result of " + std::to_string(opt_.refuseLoginResult) + " does not fit the answer's one byte");
        return false;
    }
    std::string error;
    if (!accounts_.Open(opt_.database, error)) {
        GatewayLog("cannot open the account file " + opt_.database + ": " + error);
        return false;
    }
    if (!book_.Open(opt_.database, error)) {
        GatewayLog("cannot open the trade book " + opt_.database + ": " + error);
        return false;
    }
    // The password drawn here is told to nobody; EnsureDemoLogin sets a known one when its file
    // does not open the account. An account that exists keeps its password and balance.
    GatewayAccount demo;
    if (!accounts_.Find(kDemoLogin, demo) &&
        !accounts_.Add(kDemoLogin, GatewayAccounts::RandomPassword(), kDemoBalance)) {
        GatewayLog("cannot create the demo account");
        return false;
    }
    if (!opt_.tlsCertFile.empty()) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, opt_.tlsCertFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, opt_.tlsKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1) {
            GatewayLog("cannot load the TLS certificate " + opt_.tlsCertFile);
            SSL_CTX_free(ctx);
            // SSL_get_error also looks at the calling thread's error queue, so entries left by the
            // failed load could distort a later TLS call on this thread.
            ERR_clear_error();
            return false;
        }
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        tlsCtx_ = ctx;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Started again after a stop, it listens on the port it had, as a restarted broker would.
    a.sin_port = htons(static_cast<std::uint16_t>(opt_.port ? opt_.port : port_));
    if (::inet_pton(AF_INET, opt_.host.c_str(), &a.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the system picks a free port. Reading it back tells which one, and the next
    // Start uses it again.
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Cleared before the threads start: after an earlier Stop it is still set, and both loops
    // would end at once.
    stop_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    watchThread_ = std::thread([this] { WatchLoop(); });
    return true;
}

// The accept thread is joined first, so that no connection is added afterwards, and DropAll then
// wakes the serving threads out of their waits. The account store and the book stay open for a
// later Start. A second call finds nothing left to join or close.
void GatewayServer::Stop() {
    stop_ = true;
    if (acceptThread_.joinable()) acceptThread_.join();
    if (watchThread_.joinable()) watchThread_.join();
    DropAll();
    std::vector<std::thread> ts;
    {
        std::lock_guard<std::mutex> l(mu_);
        // The threads are taken out under the lock but joined without it. A serving thread may
        // need mu_ to send an answer, and joining it while holding mu_ would wait for ever.
        ts.swap(threads_);
    }
    for (auto& t : ts) t.join();
    {
        std::lock_guard<std::mutex> l(mu_);
        conns_.clear();
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    if (tlsCtx_) SSL_CTX_free(static_cast<SSL_CTX*>(tlsCtx_));
    tlsCtx_ = nullptr;
}

void GatewayServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // Waits at most 100 ms at a time so that the loop notices stop_.
        if (::poll(&p, 1, 100) <= 0) continue;
        // The accepted socket is non-blocking: reading and writing wait in poll with a time limit
        // and not inside the call.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> l(mu_);
        // Dead connections are cleared out here, before the limit is checked, so they take no
        // place from a new client. Their serving threads hold a reference of their own and may
        // still be finishing.
        conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](auto& c) { return !c->alive; }), conns_.end());
        if (static_cast<int>(conns_.size()) >= opt_.maxConnections) {
            ::close(fd);
            continue;
        }
        // Frames are often small; without this the system could hold one back until the previous
        // one is acknowledged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_shared<Conn>();
        c->fd = fd;
        conns_.push_back(c);
        threads_.emplace_back([this, c] { Serve(c); });
    }
}

void GatewayServer::WatchLoop() {
    int ticks = 0;
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Twelve ticks of 20 ms: prices and settlement are looked at about every 240 ms, the timed
        // drop at every tick.
        if (++ticks % 12 == 0) {
            CheckTriggers();
            CheckSettlement();
        }
        if (opt_.dropAfterMs <= 0) continue;
        const std::int64_t now = GatewayClockMs();
        std::lock_guard<std::mutex> l(mu_);
        for (auto& c : conns_) {
            if (c->alive && c->loginAtMs > 0 && now - c->loginAtMs >= opt_.dropAfterMs) {
                // Under writeMu Serve cannot close the socket between the check and the call.
                // Shutting down wakes the serving thread, which then closes the socket itself.
                std::lock_guard<std::mutex> w(c->writeMu);
                c->alive = false;
                if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
            }
        }
    }
}

// Sends the whole frame or gives the connection up. After a partial frame the client could no
// longer find the start of the next one, so a failure marks the connection dead instead of leaving
// it open.
bool GatewayServer::Write(Conn& c, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(c.writeMu);
    if (!c.alive || c.fd < 0) return false;
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n;
        short wait = POLLOUT;
        if (c.ssl) {
            // Held for one call and not during the wait below, so the serving thread can read
            // meanwhile. TLS may have to read before it can write, hence the changed poll
            // direction.
            std::lock_guard<std::mutex> g(c.sslMu);
            const int r = SSL_write(c.ssl, bytes.data() + off, static_cast<int>(bytes.size() - off));
            n = r;
            if (r <= 0) {
                const int e = SSL_get_error(c.ssl, r);
                if (e == SSL_ERROR_WANT_READ) wait = POLLIN;
                else if (e != SSL_ERROR_WANT_WRITE) n = -2;
            }
        } else {
            n = ::send(c.fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            // Interrupted or full is no failure: n stays -1 and the loop polls and tries again.
            // The value -2 marks an error that ends the connection.
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) n = -2;
            if (n == 0) n = -2;
        }
        if (n == -2) {
            c.alive = false;
            ::shutdown(c.fd, SHUT_RDWR);
            return false;
        }
        if (n > 0) {
            off += static_cast<std::size_t>(n);
            continue;
        }
        // Nothing was sent, so `off` is unchanged and the retry passes the same bytes, as OpenSSL
        // requires of a repeated SSL_write. A client that takes nothing for five seconds is
        // dropped.
        pollfd p{c.fd, wait, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            c.alive = false;
            ::shutdown(c.fd, SHUT_RDWR);
            return false;
        }
    }
    return true;
}

// The result of Write is not needed here: a failed write has marked the connection dead, and its
// serving loop ends on that.
void GatewayServer::SendFrame(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out;
    tessfeed::AppendFrame(out, code, seq, payload.data(), payload.size());
    Write(c, out);
}

void GatewayServer::Send(Conn& c, const kvz3::CAckCmd& cmd) {
    SendFrame(c, cmd.GetCmdCode(), cmd.GetSeq(), kvz3::EncodeAckCmd(cmd));
}

// Reads what is there: >0 bytes, 0 nothing yet, -1 closed.
static ssize_t ReadSome(int fd, SSL* ssl, std::mutex& sslMu, std::uint8_t* buf, std::size_t cap) {
    if (ssl) {
        std::lock_guard<std::mutex> g(sslMu);
        const int r = SSL_read(ssl, buf, static_cast<int>(cap));
        if (r > 0) return r;
        const int e = SSL_get_error(ssl, r);
        return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? 0 : -1;
    }
    // recv returns 0 when the other side has closed, while this function's 0 means that nothing
    // has arrived yet; hence the separate mapping of the two cases.
    const ssize_t r = ::recv(fd, buf, cap, 0);
    if (r > 0) return r;
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

bool GatewayServer::StartTls(Conn& c) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(tlsCtx_));
    if (!ssl) return false;
    SSL_set_fd(ssl, c.fd);
    // The whole hand-shake has ten seconds. It waits in slices of at most 100 ms, so a silent
    // client holds up neither Stop nor its own thread for longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int r = SSL_accept(ssl);
        if (r == 1) break;
        const int e = SSL_get_error(ssl, r);
        const long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{c.fd, static_cast<short>(e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || left <= 0 || stop_ ||
            ::poll(&p, 1, static_cast<int>(std::min<long>(left, 100))) < 0) {
            ERR_clear_error();
            SSL_free(ssl);
            GatewayLog("TLS hand-shake with a client failed");
            return false;
        }
    }
    // The TLS object is published after the hand-shake is complete. Other threads send to
    // logged-in connections, and no login can have been read before this point.
    std::lock_guard<std::mutex> g(c.writeMu);
    c.ssl = ssl;
    return true;
}

// Serves one connection from hand-shake to close. Requests are handled one after another on this
// thread, so a slow answer delays the later requests of the same client but not those of others.
void GatewayServer::Serve(std::shared_ptr<Conn> c) {
    tessfeed::FrameReader reader;
    tessfeed::FrameHeader h{};
    std::vector<std::uint8_t> payload, buf(64 * 1024);
    bool ok = !tlsCtx_ || StartTls(*c);
    // Order requests waiting out the order delay, in arrival order; carried out on this thread
    // like any other request, so the connection's state is read where it always is.
    struct Deferred {
        std::chrono::steady_clock::time_point arrived;
        std::uint16_t code;
        std::uint32_t seq;
        std::vector<std::uint8_t> payload;
    };
    std::deque<Deferred> deferred;
    // Carries out the waiting orders whose delay is over, oldest first. With linkUp it stops when
    // the connection dies; without it, it goes on after the link is gone. False means a malformed
    // request. The delay is read anew each time, so a changed setting also applies to orders
    // already waiting.
    auto runDue = [&](bool linkUp) {
        while (!deferred.empty() && (!linkUp || c->alive) && !stop_ &&
               std::chrono::steady_clock::now() - deferred.front().arrived >= std::chrono::milliseconds(orderDelayMs_.load())) {
            Deferred d = std::move(deferred.front());
            deferred.pop_front();
            if (!Handle(*c, d.code, d.seq, d.payload)) {
                GatewayLog("bad request frame (code " + std::to_string(d.code) + "); closing the connection");
                c->alive = false;
                return false;
            }
        }
        return true;
    };
    while (ok && c->alive && !stop_) {
        if (!runDue(true)) break;
        bool pending = false;
        // Decrypted bytes may already lie inside the TLS object, where poll on the socket cannot
        // see them. Without this check a request that has arrived could wait until the client
        // sends more.
        if (c->ssl) {
            std::lock_guard<std::mutex> g(c->sslMu);
            pending = SSL_pending(c->ssl) > 0;
        }
        if (!pending) {
            pollfd p{c->fd, POLLIN, 0};
            // The wait ends after 100 ms even without input, which brings the loop back to runDue;
            // a delayed order can thus run up to about that much late on a quiet link.
            if (::poll(&p, 1, 100) <= 0) continue;
        }
        const ssize_t n = ReadSome(c->fd, c->ssl, c->sslMu, buf.data(), buf.size());
        if (n < 0) break;
        if (n == 0) continue;
        reader.Feed(buf.data(), static_cast<std::size_t>(n));
        std::string err;
        // One read may hold several frames, or part of one, which the reader keeps for the next
        // Feed.
        while (c->alive && reader.Next(h, payload, err)) {
            // Counted on arrival, before any delay or hold, so RequestsSeen includes requests that
            // are still waiting for their answer.
            ++requests_;
            {
                std::lock_guard lk(codeCountMu_);
                ++codeCounts_[h.command];
            }
            // The delay ends early when the broker stops, so a stop never waits out a slow answer.
            if (const int d = delayMs_.load(); d > 0) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(d);
                while (!stop_ && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                        std::chrono::milliseconds(20), until - std::chrono::steady_clock::now()));
                if (stop_) break;
            }
            while (c->held && h.command == REQ_PEND_ORDER && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // An order behind a waiting one waits too, so orders keep their order; so does a
            // log-out, which would otherwise take the account from the orders sent before it.
            const bool order = h.command == REQ_PEND_ORDER || h.command == REQ_UPDATE_ORDER || h.command == REQ_CANCEL_ORDER ||
                               h.command == REQ_UPDATE_POSITION;
            // An order also joins the queue when the delay has meanwhile been set to 0 but older
            // orders are waiting; handled at once, it would overtake them.
            if ((order && orderDelayMs_.load() > 0) || ((order || h.command == REQ_LOGOUT2) && !deferred.empty())) {
                deferred.push_back({std::chrono::steady_clock::now(), h.command, h.requestId, payload});
                continue;
            }
            if (!Handle(*c, h.command, h.requestId, payload)) {
                GatewayLog("bad request frame (code " + std::to_string(h.command) + "); closing the connection");
                c->alive = false;
                break;
            }
        }
        // The inner loop ends both when more bytes are needed and when the stream is broken; a
        // non-empty text tells the second case.
        if (!err.empty()) {
            GatewayLog("bad frame: " + err + "; closing the connection");
            break;
        }
    }
    {
        // Waits for a frame being written and keeps other threads off the socket while it is
        // closed. They find `alive` false or fd -1 afterwards.
        std::lock_guard<std::mutex> l(c->writeMu);
        c->alive = false;
        if (c->fd >= 0) {
            ::shutdown(c->fd, SHUT_RDWR);
            ::close(c->fd);
        }
        c->fd = -1;
    }
    // Orders the broker received are carried out though their link is gone, as a broker's
    // are; their answers go nowhere and the next login's lists show them.
    while (!deferred.empty() && !stop_) {
        // The login state is left as it was when the link broke, so these orders pass the login
        // check in Handle; a log-out among them still takes effect in its turn. A stop discards
        // what is left.
        if (!runDue(false)) break;
        if (!deferred.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Names the refused command and repeats its sequence, in the command and in MsgID, so the client
// can match the refusal to its request. It goes to the asking connection, whereas a successful
// trade is told to the whole account.
void GatewayServer::Refuse(Conn& c, std::uint16_t code, std::uint32_t seq, std::uint32_t result, const char16_t* comment) {
    kvz3::CSimpleResponseAckCmd r(seq);
    r.m_Response.Cmd = code;
    r.m_Response.ID = 0;
    r.m_Response.Result = result;
    r.m_Response.Comment = comment;
    r.m_Response.MsgID = seq;
    Send(c, r);
}

void GatewayServer::SendLoginInfo(Conn& c) {
    // Sends six commands in a row: group, account list, account, login info, server time and list
    // versions. They are built without the request's sequence. The account figures come from
    // AccountState and so include open positions, which the login answer itself leaves out.
    const GatewayAccount& a = c.account;
    kvz3::CGroupGetAckCmd group;
    group.m_Info.id = a.groupId;
    group.m_Info.Name = kGroupName;
    group.m_Info.Currency = u"USD";
    group.m_Info.Company = u"KVZ3 Demo";
    Send(c, group);

    kvz3::CUserAccountListAckCmd list;
    list.m_List.push_back(AccountState(a.accountId));
    Send(c, list);

    kvz3::CAccountGetAckCmd account;
    account.m_Info = AccountState(a.accountId);
    Send(c, account);

    kvz3::CUserLoginInfoAckCmd info;
    info.m_Info.id = a.userId;
    info.m_Info.Result = 0;
    CopyText(info.m_Info.Comment, sizeof info.m_Info.Comment, "OK");
    CopyText(info.m_Info.Token, sizeof info.m_Info.Token, c.token);
    info.m_Info.User.id = a.userId;
    info.m_Info.User.UserID = a.userId;
    info.m_Info.User.Text[0] = Wide(a.login);
    info.m_Info.Account = AccountState(a.accountId);
    info.m_Info.CompanyID = c.companyId;
    info.m_Info.Number = Wide(a.login);
    Send(c, info);

    kvz3::CServerGetTimeAckCmd time;
    time.m_nTime = Now();
    Send(c, time);

    kvz3::CGroupListVersionAckCmd versions;
    versions.m_Info.id = a.groupId;
    versions.m_Info.SymbolListID = 1;
    // The list as served (its largest deviation included): a client's cached copy of another
    // deviation is not taken for it.
    versions.m_Info.SymbolListVersion = ListVersion(ServedSymbols());
    versions.m_Info.TradeTimeListID = 2;
    // Hashed from the same function that answers the list request, so switching market hours off
    // also changes what the version is computed from.
    versions.m_Info.TradeTimeListVersion = ListVersion(ServedTradeTimes());
    Send(c, versions);
}

// Holds order placements as they came in, refused ones included, because PendOrder records them
// before its checks.
std::vector<KVZ3_DATA_ORDER> GatewayServer::ReceivedOrders() const {
    std::lock_guard lk(codeCountMu_);
    return received_;
}

int GatewayServer::RequestsSeen(std::uint16_t code) const {
    std::lock_guard lk(codeCountMu_);
    auto it = codeCounts_.find(code);
    return it == codeCounts_.end() ? 0 : it->second;
}

// Returns false for a payload that does not decode, on which Serve closes the connection. A
// request that is well formed but not allowed is answered with a refusal and returns true. The
// first switch holds what works without a login, the second what needs one.
bool GatewayServer::Handle(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
    const std::uint8_t* p = payload.data();
    const std::size_t n = payload.size();
    switch (code) {
        case REQ_LOGIN2: {
            KVZ3_USERLOGIN login;
            if (!ZpDecode(p, n, login)) return false;
            // Counts login attempts, whether they succeed or not.
            ++logins_;
            LoginUserRecord rec;
            std::string name = platform::Utf16ToUtf8(login.UserName.view());
            const std::string password = platform::Utf16ToUtf8(login.Password.view());
            GatewayAccount a;
            {
                std::lock_guard<std::mutex> l(lastLoginMu_);
                lastLogin_ = {login.LoginType, name};
            }
            // A mobile login names the account by its phone (prefix and number).
            const bool byPhone = login.LoginType == 3;
            std::string owner;
            // A set refusal comes before any look at the accounts, so even a right password gets
            // this result.
            if (const int r = refuse_.load(); r != 0) {
                rec.Result = static_cast<std::uint8_t>(r);
            } else if (byPhone && !accounts_.LoginOfPhone(name, owner)) {
                rec.Result = kLoginUnknownAccount;
            } else {
                // From here on the account's own login stands in for the phone number, both for
                // the password check and for the name in the answer.
                if (byPhone) name = owner;
                switch (accounts_.Verify(name, password, a)) {
                    // A disabled account is reported as such after the right password was given; a
                    // wrong password gets the same answer as on an enabled one. An error of the
                    // account store, below, is answered as disabled too.
                    case GatewayAccounts::Check::Ok: rec.Result = a.enabled ? kLoginOk : kLoginDisabled; break;
                    case GatewayAccounts::Check::BadPassword: rec.Result = kLoginBadPassword; break;
                    case GatewayAccounts::Check::Unknown: rec.Result = kLoginUnknownAccount; break;
                    case GatewayAccounts::Check::Error: rec.Result = kLoginDisabled; break;
                }
            }
            CopyText(rec.Name, sizeof rec.Name, name);
            if (rec.Result == kLoginOk) {
                // The connection's data is filled in first and loggedIn set last, because other
                // threads test that flag before they compare the account id and send.
                c.account = a;
                c.companyId = login.CompanyID ? login.CompanyID : 1;
                c.token = GatewayServerRandomHex(15);
                rec.UserID = a.userId;
                CopyText(rec.Text, sizeof rec.Text, c.token);
                rec.User.SetID(a.userId);
                rec.User.m_uUserID = a.userId;
                rec.User.SetText(0, a.login);
                rec.Account.SetID(a.accountId);
                rec.Account.m_uUserID = a.userId;
                rec.Account.m_uGroupID = a.groupId;
                rec.Account.m_uEnable = 1;
                rec.Account.m_dBalance = a.balance;
                // Equity and free margin are given as the plain balance here; the figures with
                // open positions follow when the client asks for the login info.
                rec.Account.m_dEquity = a.balance;
                rec.Account.m_dFreeMargin = a.balance;
                c.accountId = a.accountId;
                c.loginAtMs = GatewayClockMs();
                c.loggedIn = true;
            }
            SendFrame(c, ANS_LOGIN_USER, seq, ZpEncode(rec));
            return true;
        }
        case REQ_MSG_LOGIN: {
            MsgLoginRequest r;
            if (!ZpDecode(p, n, r)) return false;
            {
                std::lock_guard<std::mutex> l(lastLoginMu_);
                msgLogins_.emplace_back(r.Account, r.Session);
            }
            GatewayAccount a;
            MsgLoginAnswer ans;
            ans.Result = !r.Session.empty() && accounts_.Find(r.Account, a) ? 0 : 1;
            if (ans.Result == 0) {
                // A message login restarts the time that WatchLoop measures for the timed drop,
                // just as a trading login does.
                c.loginAtMs = GatewayClockMs();
                c.msgLoggedIn = true;
            }
            SendFrame(c, ANS_MSG_LOGIN, seq, ZpEncode(ans));
            return true;
        }
        case REQ_KEEPALIVE: {
            KeepAliveRequest r;
            if (!ZpDecode(p, n, r)) return false;
            Send(c, kvz3::CKeepAliveAckCmd(seq));
            return true;
        }
        default: break;
    }
    // Also reached after a log-out. The request is refused but the connection stays open, so the
    // client can log in on it again.
    if (!c.loggedIn) {
        Refuse(c, code, seq, kNotLoggedIn, u"not logged in");
        return true;
    }
    switch (code) {
        case REQ_LOGIN_INFO:
            // This request has no body; extra bytes count as a malformed frame.
            if (n != 0) return false;
            SendLoginInfo(c);
            return true;
        case REQ_SERVER_TIME: {
            if (n != 0) return false;
            kvz3::CServerGetTimeAckCmd t(seq);
            t.m_nTime = Now();
            Send(c, t);
            return true;
        }
        case REQ_LOGOUT2: {
            LogoutRequest r;
            if (!ZpDecode(p, n, r)) return false;
            // Ends the trading login but keeps the connection, and leaves a message login on it as
            // it is.
            c.loggedIn = false;
            c.accountId = 0;
            return true;
        }
        case REQ_GROUP_SYMBOL_LIST:
        case REQ_GROUP_TRADETIME_LIST:
        case REQ_MARGIN_LEVEL_LIST:
        case REQ_MARGIN_LEVEL_BATCH:
        case REQ_ORDER_LIST:
        case REQ_POSITION_LIST:
        case REQ_DEAL_TODAY_LIST: {
            ListRequest r;
            if (!ZpDecode(p, n, r)) return false;
            // Only a request for the first page counts, so a list read in several pages uses up
            // one failure at most.
            if (code == REQ_DEAL_TODAY_LIST && r.Offset == 0) {
                // Counted down before anything is sent: a test that sees the answer (or its
                // absence) sees the count spent.
                int left = dealListFails_.load();
                while (left > 0 && !dealListFails_.compare_exchange_weak(left, left - 1)) {
                }
                // Still above 0 means that this request took one of the failures. The exchange
                // reloads `left` when another connection was quicker, so two requests cannot take
                // the same one. With a result of 0 the request is left without any answer.
                if (left > 0) {
                    if (const int result = dealListFailResult_.load(); result != 0)
                        Refuse(c, code, seq, static_cast<std::uint32_t>(result), u"deal list unavailable");
                    return true;
                }
            }
            const int page = opt_.pageSize;
            if (code == REQ_GROUP_SYMBOL_LIST) {
                std::vector<KVZ3_DATA_SYMBOL> all;
                // A list asked for another group stays empty and is sent as a finished page, not
                // refused. Orders, positions and deals of another account are treated the same way
                // below.
                if (r.ID == c.account.groupId) all = ServedSymbols();
                {
                    kvz3::CGroupSymbolListAckCmd cmd(seq);
                    FillPage(cmd, all, r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_GROUP_TRADETIME_LIST) {
                std::vector<KVZ3_TRADETIME_INFO> all;
                if (r.ID == c.account.groupId) all = ServedTradeTimes();
                {
                    kvz3::CGroupTradeTimeListAckCmd cmd(seq);
                    FillPage(cmd, all, r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_MARGIN_LEVEL_LIST) {
                {
                    kvz3::CSymbolListMarginLevelAckCmd cmd(seq);
                    FillPage(cmd, std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>(), r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_MARGIN_LEVEL_BATCH) {
                // There are no margin levels to give, so both margin requests are answered at once
                // with an empty, finished result, and a client waiting for the end gets it.
                kvz3::CSymbolMarginLevelBatchUpdateAckCmd b(seq);
                b.m_uSymbolID = r.ID;
                b.m_uStart = r.Offset;
                b.m_uOffset = r.Offset;
                b.m_uFinish = 1;
                Send(c, b);
            } else if (code == REQ_ORDER_LIST) {
                {
                    kvz3::COrderListAckCmd cmd(seq);
                    FillPage(cmd, r.ID == c.accountId ? book_.Orders(r.ID) : std::vector<KVZ3_DATA_ORDER>(), r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_POSITION_LIST) {
                {
                    kvz3::CPosListAckCmd cmd(seq);
                    FillPage(cmd, r.ID == c.accountId ? book_.Positions(r.ID) : std::vector<_st_Data2_Pos>(), r.Offset, page);
                    Send(c, cmd);
                }
            } else {
                std::vector<KVZ3_DATA_DEAL> all;
                // The list opens 21600 s, six hours, before the value TradingDayStart gives, and
                // the page names a time 64800 s, eighteen hours, after it: 24 hours together.
                if (r.ID == c.accountId) all = book_.DealsSince(r.ID, PriceModel::TradingDayStart(Now()) - 21600);
                kvz3::CDealTodayListAckCmd d(seq);
                // Same page rules as FillPage, written out because the deals lie in m_Page and not
                // in an m_List.
                const std::size_t from = std::min<std::size_t>(r.Offset, all.size());
                const std::size_t to = std::min<std::size_t>(from + static_cast<std::size_t>(std::max(page, 1)), all.size());
                d.m_Page.Deals.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
                d.m_uStart = r.Offset;
                d.m_uOffset = static_cast<std::uint32_t>(to);
                d.m_uAllSize = static_cast<std::uint32_t>(all.size());
                d.m_uFinish = to >= all.size() ? 1 : 0;
                // The page names the day's settlement: the end of the trading day under way.
                d.m_Page.Time = PriceModel::TradingDayStart(Now()) + 64800;
                Send(c, d);
            }
            return true;
        }
        case REQ_PEND_ORDER:
        case REQ_UPDATE_ORDER: {
            KVZ3_DATA_ORDER o;
            if (!ZpDecode(p, n, o)) return false;
            if (code == REQ_PEND_ORDER) PendOrder(c, seq, o);
            else UpdateOrder(c, seq, o);
            return true;
        }
        case REQ_CANCEL_ORDER: {
            CancelRequest r;
            if (!ZpDecode(p, n, r)) return false;
            CancelOrder(c, seq, r.OrderID);
            return true;
        }
        case REQ_UPDATE_POSITION: {
            _st_Data2_Pos pos;
            if (!ZpDecode(p, n, pos)) return false;
            UpdatePosition(c, seq, pos);
            return true;
        }
        default:
            // Unlike a malformed frame, an unknown code does not close the connection: the frame
            // itself was readable, so the stream is still in step.
            GatewayLog("request of unknown code " + std::to_string(code) + " refused");
            Refuse(c, code, seq, kFailed, u"unknown request");
            return true;
    }
}

// Shuts the sockets down without closing them. That ends each serving thread's wait, and the
// thread then closes its own socket.
void GatewayServer::DropAll() {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& c : conns_) {
        std::lock_guard<std::mutex> w(c->writeMu);
        if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        c->alive = false;
    }
}

// Affects the connections open at this moment; later ones are served normally. A held connection
// stops at its next order placement, and what it sends behind that waits as well.
void GatewayServer::HoldOpenConnections() {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& c : conns_) {
        c->held = true;
        held_.push_back(c);  // a dropped connection leaves conns_ at the next accept
    }
}

// Goes through held_ and not conns_, since a connection already removed from the list may still
// have a thread waiting on the flag.
void GatewayServer::ReleaseHeld() {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& c : held_) c->held = false;
    held_.clear();
}

void GatewayServer::SendRawToAll(const std::vector<std::uint8_t>& bytes) {
    // Works on a copy so that mu_ is free while sending: one slow client can block a write for
    // seconds, and accepting connections would stand still with it.
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    for (auto& c : cs)
        if (c->alive && c->loggedIn) Write(*c, bytes);
}

void GatewayServer::SendToAll(const kvz3::CAckCmd& cmd) {
    // Encoded once, as every client gets the same bytes.
    std::vector<std::uint8_t> out;
    const auto payload = kvz3::EncodeAckCmd(cmd);
    tessfeed::AppendFrame(out, cmd.GetCmdCode(), cmd.GetSeq(), payload.data(), payload.size());
    SendRawToAll(out);
}

void GatewayServer::PushNotice(std::uint32_t kind, const std::string& json) {
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    // Goes to the connections with a message login, which is separate from the trading login that
    // SendToAll asks for.
    const auto payload = ZpEncode(PushMessage{kind, json});
    for (auto& c : cs)
        if (c->alive && c->msgLoggedIn) SendFrame(*c, ANS_PUSH_MESSAGE, 0, payload);
}

void GatewayServer::KickOut(std::uint32_t accountId, std::uint32_t reason) {
    GatewayAccount a;
    // The command names the user, so the account is looked up first; an unknown one is ignored.
    // The connection is not closed and stays logged in here: leaving is up to the client.
    if (!accounts_.FindById(accountId, a)) return;
    kvz3::CUserForceLogoutAckCmd cmd;
    cmd.m_uUserID = a.userId;
    cmd.m_uReason = reason;
    SendToAccount(accountId, cmd);
}

void GatewayServer::KickOutAll(std::uint32_t reason) {
    // A set, because one account may have several connections and KickOut already reaches all of
    // them. The calls come after the lock is released, since SendToAccount takes mu_ itself.
    std::set<std::uint32_t> accounts;
    {
        std::lock_guard<std::mutex> l(mu_);
        for (const auto& c : conns_)
            if (c->alive && c->loggedIn && c->accountId != 0) accounts.insert(c->accountId);
    }
    for (std::uint32_t id : accounts) KickOut(id, reason);
}

void GatewayServer::CheckSettlement() {
    const std::int64_t now = Now();
    const std::int64_t day = PriceModel::TradingDayStart(now);
    // The first call merely notes the current day, so starting the gateway is not announced as a
    // settlement.
    if (tradingDay_ == 0) tradingDay_ = day;
    if (day == tradingDay_) return;
    tradingDay_ = day;
    GatewayLog("trading day settled; the new day starts");
    // The weekend flag describes the day that begins, not the one just settled.
    NotifySettlement(++settlements_, PriceModel::IsWeekendDay(day), now);
}

void GatewayServer::NotifySettlement(std::uint32_t id, bool weekend, std::int64_t time) {
    kvz3::CServerNotifySettlementAckCmd cmd;
    cmd.m_uID = id;
    cmd.m_uWeekend = weekend ? 1 : 0;
    cmd.m_nTime = time;
    SendToAll(cmd);
}

int GatewayServer::Connections() const {
    std::lock_guard<std::mutex> l(mu_);
    // Dead connections remain in the list until the next accept, so the living ones are counted.
    return static_cast<int>(std::count_if(conns_.begin(), conns_.end(), [](auto& c) { return c->alive.load(); }));
}

bool GatewayServer::EnsureRealLogin(const std::string& password) {
    GatewayAccount a;
    if (!accounts_.Find(kRealLogin, a)) return accounts_.Add(kRealLogin, password, kRealBalance);
    // The password is written only if it does not already open the account. Either way the real
    // login ends up with the password given.
    return accounts_.Verify(kRealLogin, password, a) == GatewayAccounts::Check::Ok || accounts_.SetPassword(kRealLogin, password);
}

bool GatewayServer::EnsureDemoLogin(const std::string& iniPath) {
    namespace fs = std::filesystem;
    const CString file = Wide(iniPath);
    const std::string name = platform::Utf16ToUtf8(platform::ProfileString(file, u"account", u"name").view());
    const std::string password = platform::Utf16ToUtf8(platform::ProfileString(file, u"account", u"password").view());
    const std::string mobile = platform::Utf16ToUtf8(platform::ProfileString(file, u"account", u"mobile").view());
    const std::string real = platform::Utf16ToUtf8(platform::ProfileString(file, u"account", u"real").view());
    // Done at every call, so that a number removed from the options is also cleared from the
    // account.
    if (!accounts_.SetPhone(kDemoLogin, opt_.demoMobile.empty() ? std::string() : opt_.phonePrefix + opt_.demoMobile)) return false;
    GatewayAccount a;
    // The file's password is tested against the store, since a file left from another database may
    // look complete and still not open the account.
    const bool opens = name == kDemoLogin && !password.empty() && accounts_.Verify(name, password, a) == GatewayAccounts::Check::Ok;
    if (opens && mobile == opt_.demoMobile && real == kRealLogin) {
        ::chmod(iniPath.c_str(), 0600);
        return EnsureRealLogin(password);
    }
    // The password is kept only as a hash, so a file that does not open the account gets a new one
    // (a file that does, with another mobile number, keeps its password).
    const std::string fresh = opens ? password : GatewayAccounts::RandomPassword();
    // The accounts are changed before the file. If writing then fails, the old file no longer
    // opens a changed account, and the next call notices that and draws a new password.
    if (fresh.empty() || (!opens && !accounts_.SetPassword(kDemoLogin, fresh)) || !EnsureRealLogin(fresh)) return false;
    std::error_code ec;
    fs::create_directories(fs::path(iniPath).parent_path(), ec);
    // Written beside the target and renamed over it, so a reader finds the old file or the
    // complete new one, never a part. O_EXCL makes sure that the file is a new one made here.
    const std::string tmp = iniPath + ".tmp";
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = "; The demo account of the local demo broker. Readable by you alone. A mobile login takes\n"
                             "; the mobile number with the same password. The same person's real account opens with\n"
                             "; that password too: the account menu switches between the two.\n[account]\nname=" +
                             std::string(kDemoLogin) + "\npassword=" + fresh + "\nmobile=" + opt_.demoMobile + "\nreal=" + kRealLogin + "\n";
    // A short write counts as a failure, and the data is flushed to disk before the rename so that
    // the new name does not point to missing contents.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // close stands first so that it runs even when writing has failed; its own error counts as
    // well.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), iniPath.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool WriteGatewayConfig(const std::string& dir, const std::string& host, int port, bool tls) {
    namespace fs = std::filesystem;
    const CString h = Wide(host);
    CString p;
    p.Format(u"%d", port);
    bool ok = true;
    // Both environments lead to this gateway: the demo account logs in to the demo one, the
    // person's real account to the real one.
    for (const char* env : {"demo", "real"}) {
        std::error_code ec;
        fs::create_directories(fs::path(dir) / "config" / env, ec);
        const CString trade = Wide((fs::path(dir) / "config" / env / "zpsvr.ini").string());
        // `ok` comes last in the chain, so the second environment is written even if the first
        // failed, while the failure is still returned. The key here is `port`; the link file below
        // uses `port1`.
        ok = platform::WriteProfileString(trade, u"ZPTRADESVR", u"count", u"1") &&
             platform::WriteProfileString(trade, u"ZPTRADESVR", u"host1", h) &&
             platform::WriteProfileString(trade, u"ZPTRADESVR", u"port", p) && ok;
        // The trading session reads its two channels' servers from the environment's link file.
        const CString links = Wide((fs::path(dir) / "config" / ("zpsvr" + std::string(env) + ".ini")).string());
        for (const char16_t* section : {u"ZPGAMESVR", u"ZPMARKETSVR"}) {
            ok = platform::WriteProfileString(links, section, u"count", u"1") &&
                 platform::WriteProfileString(links, section, u"host1", h) &&
                 platform::WriteProfileString(links, section, u"port1", p) &&
                 platform::WriteProfileString(links, section, u"type1", tls ? u"2" : u"0") && ok;
        }
    }
    return ok;
}

// Order handling: market orders fill at once, standing orders wait for their price, stops close
// positions; every change is answered with the commands the terminal expects (carrying the
// request's sequence) or refused with a simple response.


namespace {

// Null stands for an unknown code and for the product that is shown but not traded, so callers
// need one check for both.
const SimProduct* Product(const std::string& code) {
    const SimProduct* p = FindProductByCode(code);
    return p && std::string(p->source) != "121" ? p : nullptr;
}

std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// Symbol ids are the products' places in the table, from 1.
std::uint32_t SymbolIdOf(const SimProduct& p) {
    // Works by address, so p must refer to an entry of Products() and not to a copy. The third
    // entry, at index 2, gives 3.
    return static_cast<std::uint32_t>(&p - Products().data()) + 1;
}

// The smallest price step: 0.00001 with 5 decimals, 0.01 with 2.
double Point(const SimProduct& p) { return std::pow(10.0, -p.decimals); }

double RoundTo(double v, int digits) {
    const double f = std::pow(10.0, digits);
    return std::round(v * f) / f;
}

// Profit in US dollars: codes quoted against the dollar as they are, dollar-based codes divided
// by the price, anything else taken as dollars (good enough for a demo).
bool DollarBased(const SimProduct& p) { return std::string(p.code).rfind("USD", 0) == 0 && std::string(p.code).size() == 6; }

// The margin a position holds: the symbol's initial margin per lot times the lots, in cents (the
// terminal estimates an order's margin the same way, so the figure it shows is what is taken).
double MarginOf(const SimProduct& p, double lots) { return RoundTo(static_cast<double>(p.marginPerLot) * lots, 2); }

double ProfitOf(const SimProduct& p, std::uint8_t direction, double lots, double open, double close) {
    // A buy of 0.1 lots of 100000 from 1.10000 to 1.10250 gains 0.0025 * 0.1 * 100000 = 25.00. A
    // dollar-based sell of 1 lot of 100000 from 150.00 to 149.00 gives 100000, divided by 149 that
    // is 671.14.
    const double raw = (close - open) * (direction == 1 ? 1 : -1) * lots * p.contractSize;
    return RoundTo(DollarBased(p) && close > 0 ? raw / close : raw, 2);
}

bool OnStep(double lots, double step) {
    if (step <= 0) return true;
    // The quotient is compared with a small tolerance because decimal lots are not exact in
    // binary: 0.07 / 0.01 need not come out as exactly 7. A size of 0.015 gives about 1.5 and
    // fails. A step of 0 or less allows any size.
    const double n = lots / step;
    return std::fabs(n - std::round(n)) < 1e-6;
}

}  // namespace

GatewayOptions ProgramGatewayOptions() {
    GatewayOptions o;
    // A value above 0 turns on the price check in WithinDeviation.
    o.maxDeviation = 100;
    return o;
}

std::vector<KVZ3_DATA_SYMBOL> GatewayServer::ServedSymbols() const {
    std::vector<KVZ3_DATA_SYMBOL> all = Symbols();
    // Limited to what the 16-bit field holds: 70000 is sent as 65535 instead of wrapping round to
    // 4464.
    for (KVZ3_DATA_SYMBOL& s : all) s.uRange_ = static_cast<std::uint16_t>(std::clamp(maxDeviation_.load(), 0, 65535));
    return all;
}

bool GatewayServer::Quote(const std::string& symbol, std::int64_t t, double& bid, double& ask) const {
    const SimProduct* p = Product(symbol);
    if (!p) return false;
    // The ask is built from the rounded bid, so the spread stays a fixed number of points: bid
    // 1.10000 with 20 points at 5 decimals gives 1.10020. For an unknown product both outputs stay
    // untouched.
    bid = RoundTo(static_cast<float>(model_.Price(*p, t)), p->decimals);
    ask = RoundTo(bid + p->spreadPoints * Point(*p), p->decimals);
    return true;
}

void GatewayServer::SendToAccount(std::uint32_t accountId, const kvz3::CAckCmd& cmd) {
    // Reaches every logged-in connection of the account, so a second terminal sees trades made on
    // the first. The list is copied because mu_ must not be held during a slow write.
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    for (auto& c : cs)
        if (c->alive && c->loggedIn && c->accountId == accountId) Send(*c, cmd);
}

KVZ3_ACCOUNT_INFO GatewayServer::AccountState(std::uint32_t accountId) {
    GatewayAccount a;
    KVZ3_ACCOUNT_INFO r;
    // An unknown account gives the empty record.
    if (!accounts_.FindById(accountId, a)) return r;
    r.AccID = a.accountId;
    r.UserID = a.userId;
    r.GroupID = a.groupId;
    r.Enable = a.enabled ? 1 : 0;
    r.Balance = a.balance;
    double floating = 0, margin = 0;
    const std::int64_t now = Now();
    for (const _st_Data2_Pos& p : book_.Positions(accountId)) {
        const SimProduct* prod = Product(Narrow(p.Symbol));
        double bid = 0, ask = 0;
        // A position without a price is left out of both sums, profit and margin.
        if (!prod || !Quote(prod->code, now, bid, ask)) continue;
        // Valued at the price the position would close at, which is bid for a buy and ask for a
        // sell; a fresh position therefore shows the spread as a loss.
        floating += ProfitOf(*prod, p.Direction, p.Lots, p.OpenPrice, p.Direction == 1 ? bid : ask);
        margin += p.Margin;
    }
    r.Equity = RoundTo(a.balance + floating, 2);
    r.Margin = RoundTo(margin, 2);
    r.FreeMargin = RoundTo(r.Equity - margin, 2);
    // Equity 10500 with margin 2100 gives 500 percent. Without margin in use the level is 0, which
    // avoids the division.
    r.MarginLevel = margin > 0 ? RoundTo(r.Equity / margin * 100.0, 2) : 0;
    // The group's levels as equity amounts for the margin in use.
    double warnPercent = 0, stopOutPercent = 0;
    accounts_.GroupLevels(a.groupId, warnPercent, stopOutPercent);
    r.MarginWarn = RoundTo(margin * warnPercent / 100.0, 2);
    r.StopOut = RoundTo(margin * stopOutPercent / 100.0, 2);
    return r;
}

// Opens a position for an order at the market; false (with the result) when it cannot be filled.
bool GatewayServer::Fill(std::uint32_t accountId, std::uint32_t seq, KVZ3_DATA_ORDER& order, std::uint16_t action,
                         std::uint32_t& result) {
    // Both callers hold tradeMu_, so the free margin checked here cannot be spent by another order
    // before the position is stored. The order gets its PositionID and Price only on success; the
    // caller answers a failure.
    const SimProduct* p = Product(Narrow(order.Symbol));
    double bid = 0, ask = 0;
    if (!p || !Quote(p->code, Now(), bid, ask)) {
        result = kSuspended;
        return false;
    }
    double price = order.Direction == 1 ? ask : bid;
    // Only a market order slips here. WithinDeviation moved just its caller's copy of the price,
    // and the quote above is a fresh one, so the slip is counted once.
    if (action == 1) price += (order.Direction == 1 ? 1 : -1) * fillSlip_.load() * std::pow(10.0, -p->decimals);
    const double margin = MarginOf(*p, order.Lots);
    if (margin > AccountState(accountId).FreeMargin) {
        result = kNoMargin;
        return false;
    }
    const std::int64_t now = Now();
    _st_Data2_Pos pos;
    pos.id = book_.NextPositionId();
    pos.AccountID = accountId;
    pos.Direction = order.Direction;
    pos.Lots = order.Lots;
    pos.Symbol = order.Symbol;
    pos.OpenPrice = price;
    pos.StopLoss = order.StopLoss;
    pos.TakeProfit = order.TakeProfit;
    pos.Margin = margin;
    pos.OpenTime = now;
    pos.OrderID = order.id;
    pos.Comment = order.Comment;
    KVZ3_DATA_DEAL deal;
    deal.id = book_.NextDealId();
    deal.PositionID = pos.id;
    deal.OrderID = order.id;
    deal.Direction = order.Direction;
    deal.Action = action;
    deal.Symbol = order.Symbol;
    deal.Lots = order.Lots;
    deal.Price = price;
    deal.Time = now;
    deal.Comment = order.Comment;
    GatewayAccount a;
    accounts_.FindById(accountId, a);
    deal.Balance = a.balance;
    if (!book_.SavePosition(pos) || !book_.AddDeal(deal, accountId)) {
        result = kFailed;
        return false;
    }
    order.PositionID = pos.id;
    order.Price = price;

    kvz3::CPosAddAckCmd added(seq);
    added.m_Info = pos;
    kvz3::CDealAddAckCmd dealCmd(seq);
    dealCmd.m_Info = deal;
    kvz3::CAccountUpdateAckCmd account(seq);
    // Taken after the position was stored, so the new margin is already part of the figures sent.
    account.m_Info = AccountState(accountId);
    // A market order is answered as a newly placed order, a standing order that was triggered as
    // an update of the one the client already knows.
    if (action == 1) {
        kvz3::CPendOrderAckCmd ack(seq);
        ack.m_Info = order;
        SendToAccount(accountId, ack);
    } else {
        kvz3::COrdersUpdateAckCmd ack(seq);
        ack.m_Info = order;
        SendToAccount(accountId, ack);
    }
    SendToAccount(accountId, added);
    SendToAccount(accountId, dealCmd);
    SendToAccount(accountId, account);
    return true;
}

void GatewayServer::ClosePosition(std::uint32_t accountId, std::uint32_t seq, _st_Data2_Pos pos, double lots, double price,
                                  std::uint16_t action, const KVZ3_DATA_ORDER* order) {
    // Called with tradeMu_ held, since the balance is read, changed and written back in separate
    // steps. The position is passed by value because it is altered for the answer.
    const SimProduct* p = Product(Narrow(pos.Symbol));
    if (!p) return;
    // Lots of 0 or less mean the whole position, as the stop checks use it. The tolerance keeps
    // rounding from leaving a remainder below 1e-9 lots open.
    const bool whole = lots <= 0 || lots >= pos.Lots - 1e-9;
    const double closed = whole ? pos.Lots : lots;
    const double profit = ProfitOf(*p, pos.Direction, closed, pos.OpenPrice, price);
    GatewayAccount a;
    accounts_.FindById(accountId, a);
    const double balance = RoundTo(a.balance + profit, 2);
    accounts_.SetBalance(accountId, balance);
    const std::int64_t now = Now();
    KVZ3_DATA_DEAL deal;
    deal.id = book_.NextDealId();
    deal.PositionID = pos.id;
    deal.OrderID = order ? order->id : pos.OrderID;
    // A closing deal carries the direction of the position it closes; the terminal names the
    // close itself the other way.
    deal.Direction = pos.Direction;
    // A partial close carries its own action code in place of the caller's reason.
    deal.Action = whole ? action : static_cast<std::uint16_t>(0x80);
    deal.Symbol = pos.Symbol;
    deal.Lots = closed;
    deal.Price = price;
    deal.Time = now;
    deal.Profit = profit;
    deal.Balance = balance;
    deal.OpenPrice = pos.OpenPrice;
    deal.OpenTime = pos.OpenTime;
    // The deal is in the book before the position changes: a list asked in between had the
    // position gone and its closing deal not yet there.
    book_.AddDeal(deal, accountId);
    if (whole) {
        book_.RemovePosition(pos.id);
        pos.Status = 2;
    } else {
        // Closing 0.1 of 0.3 lots leaves slightly less than 0.2 in binary; rounding restores 0.2.
        // The margin shrinks in proportion, 300.00 becoming 200.00, and must be computed before
        // pos.Lots is overwritten.
        const double left = RoundTo(pos.Lots - closed, 8);
        pos.Margin = RoundTo(pos.Margin * left / pos.Lots, 2);
        pos.Lots = left;
        pos.Status = 1;
        book_.SavePosition(pos);
    }

    // Null when a stop closed the position: there was no request, so no order is acknowledged and
    // the sequence is 0.
    if (order) {
        kvz3::CPendOrderAckCmd ack(seq);
        ack.m_Info = *order;
        ack.m_Info.Price = price;
        SendToAccount(accountId, ack);
    }
    kvz3::CPosUpdateAckCmd update(seq);
    update.m_Info = pos;
    // After a partial close the position is still open, so its update carries no profit; the deal
    // sent next has the profit of the closed part.
    update.m_Info.Profit = whole ? profit : 0;
    SendToAccount(accountId, update);
    kvz3::CDealAddAckCmd dealCmd(seq);
    dealCmd.m_Info = deal;
    SendToAccount(accountId, dealCmd);
    kvz3::CAccountUpdateAckCmd account(seq);
    account.m_Info = AccountState(accountId);
    SendToAccount(accountId, account);
}

void GatewayServer::PushAccountState(std::uint32_t accountId) {
    // Waits for a trade in progress, so that the figures do not mix a new balance with a position
    // not yet removed.
    std::lock_guard<std::recursive_mutex> g(tradeMu_);
    kvz3::CAccountUpdateAckCmd account(0);
    account.m_Info = AccountState(accountId);
    SendToAccount(accountId, account);
}

// `side` is the direction of the trade carried out, so closing a buy passes 2. `fill` is moved by
// the slip even when nothing is checked, and the caller goes on with the moved price.
bool GatewayServer::WithinDeviation(const KVZ3_DATA_ORDER& o, const SimProduct& p, double& fill, int side) const {
    const double point = std::pow(10.0, -p.decimals);
    // A slip moves the fill against the client: a buy pays more, a sell gets less.
    fill += (side == 1 ? 1 : -1) * fillSlip_.load() * point;
    if (maxDeviation_.load() <= 0 || o.Price <= 0) return true;
    // With 5 decimals, a price of 1.10000 and a deviation of 10, a fill at 1.10010 passes and one
    // at 1.10011 does not. The extra half point absorbs rounding in the subtraction.
    return std::fabs(fill - o.Price) <= o.Deviation * point + point / 2;
}

void GatewayServer::PendOrder(Conn& c, std::uint32_t seq, KVZ3_DATA_ORDER o) {
    {
        // Recorded before any check and before waiting for tradeMu_, so ReceivedOrders also shows
        // refused orders.
        std::lock_guard lk(codeCountMu_);
        received_.push_back(o);
    }
    std::lock_guard<std::recursive_mutex> g(tradeMu_);
    const std::uint32_t accountId = c.accountId;
    const SimProduct* p = Product(Narrow(o.Symbol));
    auto refuse = [&](std::uint32_t result, const char16_t* why) { Refuse(c, kvz3::CMD_ORDER_ADD, seq, result, why); };
    // Type 8 closes a position. Symbol and direction are taken from the position and not from the
    // request, which is why the product found above is not tested until after this branch.
    if (o.Type == 8) {
        const std::uint32_t posId = o.PositionID ? o.PositionID : o.SecondID;
        _st_Data2_Pos pos;
        // A position of another account gets the same answer as one that does not exist.
        if (!book_.FindPosition(posId, pos) || pos.AccountID != accountId) return refuse(kNoPosition, u"no such position");
        if (o.Lots > pos.Lots + 1e-9) return refuse(kAboveOpenSize, u"more than the position holds");
        const SimProduct* pp = Product(Narrow(pos.Symbol));
        double bid = 0, ask = 0;
        if (!pp || !Quote(pp->code, Now(), bid, ask)) return refuse(kSuspended, u"symbol not traded");
        if (Closed(SymbolIdOf(*pp), Now())) return refuse(kClosedHours, u"outside trading hours");
        double fill = pos.Direction == 1 ? bid : ask;
        // Closing is a trade in the opposite direction, so a buy is checked and slipped as a sell.
        if (!WithinDeviation(o, *pp, fill, pos.Direction == 1 ? 2 : 1)) return refuse(kPriceChanged, u"the price moved past the deviation");
        o.id = book_.NextOrderId();
        o.AccountID = accountId;
        o.PositionID = pos.id;
        o.Symbol = pos.Symbol;
        o.Direction = pos.Direction == 1 ? 2 : 1;
        o.Status = 1;
        o.OrderTime = Now();
        o.Seq = seq;
        // A size of 0 in the request closes the whole position. ClosePosition sends the answers.
        ClosePosition(accountId, seq, pos, o.Lots, fill, 8, &o);
        return;
    }
    if (!p) return refuse(kSuspended, u"symbol not traded");
    if (o.Direction != 1 && o.Direction != 2) return refuse(kBadAmount, u"bad direction");
    const KVZ3_DATA_SYMBOL* sym = nullptr;
    // Kept in a variable of its own because `sym` points into it for the rest of the method.
    const auto symbols = Symbols();
    for (const auto& s : symbols)
        if (Narrow(s.Name) == p->code) sym = &s;
    if (!sym) return refuse(kSuspended, u"symbol not traded");
    if (Closed(sym->id, Now())) return refuse(kClosedHours, u"outside trading hours");
    // The small allowance lets a size such as 0.01 pass even when its binary value falls just
    // below the limit.
    if (o.Lots < sym->MinVolume - 1e-9) return refuse(kBelowMinimum, u"below the minimum");
    if (o.Lots > sym->MaxVolume + 1e-9) return refuse(kAboveMaximum, u"above the maximum");
    if (!OnStep(o.Lots, sym->VolumeStep)) return refuse(kBadAmount, u"not a multiple of the step");
    double bid = 0, ask = 0;
    Quote(p->code, Now(), bid, ask);
    // Stops must lie on the losing and winning side of the price the position opens at.
    const double ref = o.Type == 1 ? (o.Direction == 1 ? ask : bid) : o.Price;
    // A buy at 1.1000 needs its stop loss below and its take profit above that price, a sell the
    // reverse; equal is refused too. A value of 0 means that no stop is set.
    if ((o.StopLoss > 0 && (o.Direction == 1 ? o.StopLoss >= ref : o.StopLoss <= ref)) ||
        (o.TakeProfit > 0 && (o.Direction == 1 ? o.TakeProfit <= ref : o.TakeProfit >= ref)))
        return refuse(kFailed, u"stops on the wrong side of the price");
    if (o.Type == 1 && !WithinDeviation(o, *p, o.Direction == 1 ? ask : bid, o.Direction))
        return refuse(kPriceChanged, u"the price moved past the deviation");
    o.id = book_.NextOrderId();
    o.AccountID = accountId;
    o.UserID = c.account.userId;
    o.OrderTime = Now();
    o.Status = 1;
    o.Seq = seq;
    if (o.Type == 1) {
        std::uint32_t result = 0;
        // On success Fill has already sent the answers, so only a failure is answered here.
        if (!Fill(accountId, seq, o, 1, result)) refuse(result, u"cannot fill the order");
        return;
    }
    // Standing orders are stored without a margin check; that happens in Fill when their price is
    // reached.
    if ((o.Type != 2 && o.Type != 4) || o.Price <= 0) return refuse(kFailed, u"bad order type or price");
    if (!book_.SaveOrder(o)) return refuse(kFailed, u"cannot store the order");
    kvz3::CPendOrderAckCmd ack(seq);
    ack.m_Info = o;
    SendToAccount(accountId, ack);
}

void GatewayServer::UpdateOrder(Conn& c, std::uint32_t seq, const KVZ3_DATA_ORDER& o) {
    std::lock_guard<std::recursive_mutex> g(tradeMu_);
    KVZ3_DATA_ORDER stored;
    if (!book_.FindOrder(o.id, stored) || stored.AccountID != c.accountId)
        return Refuse(c, kvz3::CMD_ORDER_UPDATE, seq, kNoRecord, u"no such order");
    if (o.Price <= 0) return Refuse(c, kvz3::CMD_ORDER_UPDATE, seq, kFailed, u"bad price");
    // Only the price and the stops are taken from the request. Size, symbol and direction remain
    // as stored, whatever the client sent.
    stored.Price = o.Price;
    stored.StopLoss = o.StopLoss;
    stored.TakeProfit = o.TakeProfit;
    stored.Status = 1;
    stored.Seq = seq;
    if (!book_.SaveOrder(stored)) return Refuse(c, kvz3::CMD_ORDER_UPDATE, seq, kFailed, u"cannot store the order");
    kvz3::COrdersUpdateAckCmd ack(seq);
    ack.m_Info = stored;
    SendToAccount(c.accountId, ack);
}

void GatewayServer::CancelOrder(Conn& c, std::uint32_t seq, std::uint32_t orderId) {
    std::lock_guard<std::recursive_mutex> g(tradeMu_);
    KVZ3_DATA_ORDER stored;
    if (!book_.FindOrder(orderId, stored) || stored.AccountID != c.accountId)
        return Refuse(c, kvz3::CMD_ORDER_CANCEL, seq, kNoRecord, u"no such order");
    // Under tradeMu_ the order cannot be filled between the lookup and the removal, so it is
    // either cancelled or executed, not both.
    if (!book_.RemoveOrder(orderId)) return Refuse(c, kvz3::CMD_ORDER_CANCEL, seq, kFailed, u"cannot remove the order");
    kvz3::COrderCancelAckCmd ack(seq);
    ack.m_uID = orderId;
    ack.m_uAccountID = stored.AccountID;
    ack.m_Order = stored;
    ack.m_Order.Status = 2;
    ack.m_Order.CancelTime = Now();
    SendToAccount(c.accountId, ack);
}

void GatewayServer::UpdatePosition(Conn& c, std::uint32_t seq, const _st_Data2_Pos& p) {
    std::lock_guard<std::recursive_mutex> g(tradeMu_);
    _st_Data2_Pos pos;
    if (!book_.FindPosition(p.id, pos) || pos.AccountID != c.accountId)
        return Refuse(c, kvz3::CMD_POSITION_UPDATE, seq, kNoPosition, u"no such position");
    double bid = 0, ask = 0;
    if (!Quote(Narrow(pos.Symbol), Now(), bid, ask))
        return Refuse(c, kvz3::CMD_POSITION_UPDATE, seq, kSuspended, u"symbol not traded");
    const double ref = pos.Direction == 1 ? bid : ask;  // the price the position would close at
    // A stop already on the wrong side of the closing price would close the position at the next
    // pass of CheckTriggers, so it is refused here.
    if ((p.StopLoss > 0 && (pos.Direction == 1 ? p.StopLoss >= ref : p.StopLoss <= ref)) ||
        (p.TakeProfit > 0 && (pos.Direction == 1 ? p.TakeProfit <= ref : p.TakeProfit >= ref)))
        return Refuse(c, kvz3::CMD_POSITION_UPDATE, seq, kFailed, u"stops on the wrong side of the price");
    pos.StopLoss = p.StopLoss;
    pos.TakeProfit = p.TakeProfit;
    pos.Status = 1;
    if (!book_.SavePosition(pos)) return Refuse(c, kvz3::CMD_POSITION_UPDATE, seq, kFailed, u"cannot store the position");
    kvz3::CPosUpdateAckCmd ack(seq);
    ack.m_Info = pos;
    SendToAccount(c.accountId, ack);
}

// Called from the watch thread, so the answers carry sequence 0. Both loops run over copies from
// the book, which is why orders and positions may be removed on the way.
void GatewayServer::CheckTriggers() {
    std::lock_guard<std::recursive_mutex> g(tradeMu_);
    const std::int64_t now = Now();
    for (KVZ3_DATA_ORDER o : book_.Orders(0)) {
        double bid = 0, ask = 0;
        const SimProduct* prod = Product(Narrow(o.Symbol));
        if (!prod || Closed(SymbolIdOf(*prod), now) || !Quote(prod->code, now, bid, ask)) continue;
        const double px = o.Direction == 1 ? ask : bid;
        const bool limit = o.Type == 2;
        // For a buy at 1.0950 a limit order fills once the ask is at or below that price, the
        // other type once it is at or above. Sells compare the bid, the other way round.
        const bool hit = o.Direction == 1 ? (limit ? px <= o.Price : px >= o.Price) : (limit ? px >= o.Price : px <= o.Price);
        if (!hit) continue;
        // Removed before Fill, so the next pass does not meet the order again, whatever Fill
        // returns.
        book_.RemoveOrder(o.id);
        o.Status = 2;  // filled: leaves the book without a cancellation of its own
        std::uint32_t result = 0;
        if (!Fill(o.AccountID, 0, o, o.Type, result)) {
            // Not fillable (margin): the order is removed and the account told so.
            o.Status = 5;
            kvz3::COrdersUpdateAckCmd ack(0);
            ack.m_Info = o;
            SendToAccount(o.AccountID, ack);
        }
    }
    // Read after the orders were handled, so a position just opened is checked in the same pass.
    for (const _st_Data2_Pos& p : book_.Positions(0)) {
        double bid = 0, ask = 0;
        const SimProduct* prod = Product(Narrow(p.Symbol));
        if (!prod || Closed(SymbolIdOf(*prod), now) || !Quote(prod->code, now, bid, ask)) continue;
        const double px = p.Direction == 1 ? bid : ask;
        const bool buy = p.Direction == 1;
        // Closes at the current price and not at the stop's own: with a stop loss of 1.0950 on a
        // buy and a bid of 1.0940 the close is at 1.0940. The stop loss is tested first, and the 0
        // lots mean the whole position.
        if (p.StopLoss > 0 && (buy ? px <= p.StopLoss : px >= p.StopLoss))
            ClosePosition(p.AccountID, 0, p, 0, px, 16, nullptr);
        else if (p.TakeProfit > 0 && (buy ? px >= p.TakeProfit : px <= p.TakeProfit))
            ClosePosition(p.AccountID, 0, p, 0, px, 32, nullptr);
    }
}

}  // namespace sim
