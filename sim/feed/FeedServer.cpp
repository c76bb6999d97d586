/*
 * Serves simulated quotes, bars, ticks and product data over TCP in the tessfeed protocol. An
 * accept thread gives each connection a thread that reads frames and answers requests, while one
 * push thread sends quotes, server times and, if so configured, broken data to logged-in
 * connections. Both kinds of thread write to the same sockets, so a buffer goes out whole under
 * the connection's writeMu; mu_ guards the lists of connections and threads. Prices come from one
 * model as a function of product and time, for pushes and requests alike. Two free functions at
 * the end write the config files that name the server's address.
 */
#include "sim/feed/FeedServer.h"

#include "outside/tessfeed/FeedProtocol.h"
#include "platform/Utf.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

using namespace tessfeed;

// Shared between its serving thread, the push thread and outside callers, hence the atomics. Only
// the serving thread closes fd, setting it to -1 under writeMu; another thread that touches the
// socket must hold writeMu, or it could hit a descriptor number already given to a new connection.
struct FeedServer::Conn {
    int fd = -1;
    std::mutex writeMu;
    std::atomic<bool> alive{true};
    std::atomic<int> kind{0};  // 0 market, 1 history
    std::atomic<bool> loggedIn{false};
    std::atomic<std::int64_t> loginAtMs{0};
    std::atomic<bool> sourceLost{false};  // told its data source is down: no more quotes
    std::mutex subMu;
    std::set<std::int32_t> subscribed;
};

namespace {

// Milliseconds for measuring intervals. The steady clock does not jump with the system time and is
// independent of opt_.clock, which sets only the market time.
std::int64_t FeedClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// cap counts char16_t units, terminator included, so with a cap of 25 at most 24 units are copied
// and the rest is cut off. Bytes after the terminator are left as they were.
void CopyName(char16_t* dst, std::size_t cap, const char* utf8) {
    std::u16string s = platform::Utf8ToUtf16(utf8);
    std::size_t n = std::min(s.size(), cap - 1);
    std::memcpy(dst, s.data(), n * 2);
    dst[n] = 0;
}

// The value a market list sorted by the sequence code orders its quotes by; 0 for the codes the
// feed keeps in code order.
double ListSortValue(const PushedQuote& q, std::uint16_t seq) {
    // Code 8, the name, is a text and is compared in Handle instead. Codes 14 and 17 are fractions
    // of the previous close: a change of 2 on a close of 100 sorts as 0.02. A zero close gives 0
    // rather than a division by zero, whose NaN would break the sort's ordering.
    switch (seq) {
    case 1: return q.price;
    case 2: return q.buy;
    case 3: return q.sell;
    case 4: return q.change;
    case 5: return q.time;
    case 6: return q.curVolume;
    case 7: return q.volume;
    case 9: return q.open;
    case 10: return q.high;
    case 11: return q.low;
    case 12: return q.prevClose;
    case 13: return q.amount;
    case 14: return q.prevClose != 0 ? q.change / q.prevClose : 0;
    case 17: return q.prevClose != 0 ? (q.high - q.low) / q.prevClose : 0;
    default: return 0;
    }
}

// The records go out as raw memory, so the whole item is zeroed first; otherwise the unused tail
// of each name would carry stray bytes.
DictItem MakeDictItem(const SimProduct& p) {
    DictItem d{};
    d.productId = PackProductId(p.source);
    d.marketKey = p.marketKey;
    d.decimals = p.decimals;
    d.pip = 1;
    CopyName(d.code, 25, p.code);
    CopyName(d.nameZh, 41, p.nameZh);
    CopyName(d.nameTw, 61, p.nameTw);
    CopyName(d.nameEn, 64, p.nameEn);
    d.companyType = 1;
    return d;
}

// Copies instead of casting because a payload offset need not be aligned for T. There is no length
// check here: the caller must know that off + sizeof(T) bytes are present.
template <class T>
T Load(const std::vector<std::uint8_t>& v, std::size_t off = 0) {
    T x;
    std::memcpy(&x, v.data() + off, sizeof x);
    return x;
}

}  // namespace

// The seed is read from opt_ because options has been moved from by then; this needs opt_ to be
// declared before model_.
FeedServer::FeedServer(FeedOptions options) : opt_(std::move(options)), model_(opt_.seed) {
    delayMs_ = opt_.delayMs;
    refuse_ = opt_.refuseLogin;
}

FeedServer::~FeedServer() { Stop(); }

// Market time in whole seconds. A clock given in the options replaces the system clock for quotes,
// requests and server times together.
std::int64_t FeedServer::Now() const {
    if (opt_.clock) return opt_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// On failure the socket is closed again, listenFd_ is back at -1 and no thread has been started.
bool FeedServer::Start() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(opt_.port));
    if (inet_pton(AF_INET, opt_.host.c_str(), &a.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the system picks a free port, so the real one is read back from the bound
    // socket.
    socklen_t len = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Must come before the threads start, since their loops end as soon as they see it set.
    stop_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    pushThread_ = std::thread([this] { PushLoop(); });
    if (opt_.warmUp)
        warmThread_ = std::thread([this] {
            // The quotes are discarded. The work runs on its own thread so that Start does not
            // wait for it, and stop_ is checked between products so that Stop waits for one quote
            // at most.
            for (const auto& p : Products()) {
                if (stop_) return;
                MakeQuote(p, Now());
            }
        });
    return true;
}

// The exchange lets only one caller do the shutdown. The accept thread is joined first, so no
// connection can appear after DropAll has gone through the list; DropAll then wakes the serving
// threads out of their polls.
void FeedServer::Stop() {
    if (stop_.exchange(true)) return;
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    if (pushThread_.joinable()) pushThread_.join();
    if (warmThread_.joinable()) warmThread_.join();
    DropAll();
    std::vector<std::thread> ts;
    {
        // The threads are moved out so that they are joined without mu_. A serving thread
        // answering a probe takes mu_ itself, and joining it under the lock would deadlock.
        std::lock_guard<std::mutex> l(mu_);
        ts.swap(threads_);
    }
    for (auto& t : ts)
        if (t.joinable()) t.join();
    // Closed only after the accept thread has ended, so its descriptor number cannot be reused
    // while that thread still polls it.
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void FeedServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 100 ms limit is what lets the loop notice stop_ when nobody connects.
        if (::poll(&p, 1, 100) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> l(mu_);
        // Dead connections leave the list here, before the count, so that they do not use up
        // places under maxConnections. A serving thread that is still finishing holds its own
        // shared_ptr, so its Conn outlives the removal.
        conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](auto& c) { return !c->alive; }), conns_.end());
        if (static_cast<int>(conns_.size()) >= opt_.maxConnections) {
            ::close(fd);
            continue;
        }
        // Without this, small frames could be held back until earlier data is acknowledged.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_shared<Conn>();
        c->fd = fd;
        conns_.push_back(c);
        threads_.emplace_back([this, c] { Serve(c); });
    }
}

// Sends the whole buffer or marks the connection dead. A failed send only shuts the socket down,
// which wakes the serving thread to close it. A pauseAt at or beyond the end of the buffer means
// no pause.
bool FeedServer::Write(Conn& c, const std::vector<std::uint8_t>& bytes, std::size_t pauseAt) {
    std::lock_guard<std::mutex> l(c.writeMu);
    if (!c.alive) return false;
    std::size_t off = 0;
    while (off < bytes.size()) {
        // The pause holds the connection: nothing else goes out between the two parts.
        if (off == pauseAt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The first part stops exactly at pauseAt, so that the check above meets it: 80 bytes with
        // pauseAt 40 go out as 0 to 39, a 20 ms wait, then 40 to 79.
        const std::size_t end = off < pauseAt && pauseAt < bytes.size() ? pauseAt : bytes.size();
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
        // default end the process.
        ssize_t n = ::send(c.fd, bytes.data() + off, end - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            c.alive = false;
            ::shutdown(c.fd, SHUT_RDWR);
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs on the connection's own thread until the client leaves, a frame is bad, a write fails or
// the server stops. One recv may bring part of a frame or several frames, so the reader collects
// the bytes and the inner loop takes out the complete frames before polling again.
void FeedServer::Serve(std::shared_ptr<Conn> c) {
    FrameReader reader;
    FrameHeader h{};
    std::vector<std::uint8_t> payload, buf(64 * 1024);
    while (c->alive && !stop_) {
        pollfd p{c->fd, POLLIN, 0};
        int rc = ::poll(&p, 1, 100);
        if (rc <= 0) continue;
        ssize_t n = ::recv(c->fd, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        reader.Feed(buf.data(), static_cast<std::size_t>(n));
        std::string err;
        while (c->alive && reader.Next(h, payload, err)) {
            // Has to run before Handle, whose Load calls read the payload without looking at its
            // size.
            std::string why = CheckClientPayload(h.command, payload.data(), payload.size());
            if (!why.empty()) {
                std::fprintf(stderr, "kvz3-sim: bad frame from a client: %s; closing it\n", why.c_str());
                c->alive = false;
                break;
            }
            ++requests_;
            Handle(*c, h.command, h.requestId, payload);
        }
        if (!err.empty()) break;
    }
    {
        // A writer waiting for this lock finds alive false once it gets it and leaves the closed
        // descriptor alone.
        std::lock_guard<std::mutex> l(c->writeMu);
        c->alive = false;
        ::shutdown(c->fd, SHUT_RDWR);
        ::close(c->fd);
        c->fd = -1;
    }
}

PushedQuote FeedServer::MakeQuote(const SimProduct& p, std::int64_t t) const {
    PushedQuote q{};
    // The session starts 21600 s, six hours, before the day value the model returns. Handle uses
    // the same offset for the minute curves, so both must change together.
    std::int64_t dayStart = PriceModel::TradingDayStart(t) - 21600;
    double open = model_.Price(p, dayStart);
    double price = model_.Price(p, t);
    // The previous close is the price one second before the session starts.
    q.prevClose = static_cast<float>(model_.Price(p, dayStart - 1));
    q.open = static_cast<float>(open);
    // The day's extremes of every price served so far, as its minute and day bars have them.
    const auto [high, low] = model_.Extremes(p, dayStart, t + 1);
    q.high = static_cast<float>(high);
    q.low = static_cast<float>(low);
    q.price = static_cast<float>(price);
    q.curVolume = static_cast<float>(model_.Volume(p, t));
    // Integer steps: five per full minute since the session start, plus one so that it is never
    // zero at the start. After 90 s it is 1 * 5 + 1 = 6, after 600 s it is 51.
    q.volume = static_cast<float>((t - dayStart) / 60 * 5 + 1);
    q.amount = static_cast<float>(q.volume * price);
    // Taken from the rounded floats rather than the doubles, so it agrees with the price and close
    // that the client receives. Both must be set before this line.
    q.change = q.price - q.prevClose;
    q.buy = q.price;
    q.sell = q.price;
    q.time = static_cast<std::uint32_t>(t);
    q.sortFlag = 1;
    // Low byte first: 0x080301 goes out as 01, 03, 08.
    q.marketKey[0] = static_cast<std::uint8_t>(p.marketKey & 0xFF);
    q.marketKey[1] = static_cast<std::uint8_t>((p.marketKey >> 8) & 0xFF);
    q.marketKey[2] = static_cast<std::uint8_t>((p.marketKey >> 16) & 0xFF);
    q.productId = PackProductId(p.source);
    return q;
}

// Sends what a client needs right after login in one write: server time and source state for both
// kinds, then session times and the product dictionary for market connections only.
void FeedServer::SendLoginData(Conn& c) {
    std::vector<std::uint8_t> out;
    auto now = static_cast<std::uint32_t>(Now());
    AppendFrame(out, S_SERVER_TIME, 0, &now, 4);
    // A server whose source is gone for good says so to every new connection.
    const bool source = !sourceDown_.load();
    // Marking it here keeps PushNow from sending quotes to this connection and LoseDataSource from
    // telling it a second time.
    if (!source && c.kind == 0) c.sourceLost = true;
    const std::int32_t up = source ? 1 : 0;
    AppendFrame(out, S_DATASRC_STATE, 0, &up, 4);
    if (c.kind == 0) {
        for (const auto& p : Products()) {
            BourseTimeRecord r{};
            r.productId = PackProductId(p.source);
            // Summer and winter get the same hours, as the table has one session per product.
            r.summerStart = r.winterStart = p.sessionStart;
            r.summerEnd = r.winterEnd = p.sessionEnd;
            AppendFrame(out, S_BOURSE_TIME, 0, &r, sizeof r);
        }
        std::vector<DictItem> items;
        for (const auto& p : Products()) items.push_back(MakeDictItem(p));
        DictPayload d{static_cast<std::uint32_t>(items.size())};
        AppendFrame2(out, S_DICT, 0, &d, sizeof d, items.data(), items.size() * sizeof(DictItem));
    }
    Write(c, out);
}

// Runs on the connection's serving thread. Most answers are gathered in out and written once at
// the end; those to data requests carry the request's id, while login and state frames carry 0.
void FeedServer::Handle(Conn& c, std::uint16_t cmd, std::uint32_t reqId, const std::vector<std::uint8_t>& payload) {
    // The delay holds up only this connection's requests; pushed quotes keep flowing from the push
    // thread.
    if (int d = delayMs_.load(); d > 0 && cmd != C_SUBSCRIBE) std::this_thread::sleep_for(std::chrono::milliseconds(d));
    std::vector<std::uint8_t> out;
    const std::int64_t now = Now();
    switch (cmd) {
    case C_HELLO: {
        // Any nonzero kind counts as history. The kind decides what login sends and whether quotes
        // are pushed, so it has to be known before the login.
        c.kind = Load<HelloRecord>(payload).kind ? 1 : 0;
        ServerStateRecord s{1, 1, c.kind};
        AppendFrame(out, S_SERVER_STATE, 0, &s, sizeof s);
        break;
    }
    case C_LOGIN: {
        ++logins_;
        LoginStateRecord ls{c.kind == 0 ? 1 : 2, 0, 0};
        // A refused client gets the error state only. It stays connected but not logged in, so
        // nothing is pushed to it.
        if (refuse_) {
            ls.state = -4147;
            AppendFrame(out, S_LOGIN_STATE, 0, &ls, sizeof ls);
            break;
        }
        ServerStateRecord s{3, 1, c.kind};
        AppendFrame(out, S_SERVER_STATE, 0, &s, sizeof s);
        AppendFrame(out, S_LOGIN_STATE, 0, &ls, sizeof ls);
        // Written now because SendLoginData writes a buffer of its own, which would otherwise
        // overtake the acceptance. The clear keeps the final Write from sending it twice.
        Write(c, out);
        out.clear();
        // Set before loggedIn: the push thread measures the session's age from it, and a leftover
        // 0 would make a new session look old enough to be dropped.
        c.loginAtMs = FeedClockMs();
        SendLoginData(c);
        // Set last, so that the push thread cannot slip quotes in ahead of the dictionary that
        // describes their products.
        c.loggedIn = true;
        break;
    }
    case C_REQ_MARKET: {
        auto r = Load<ReqMarketRecord>(payload);
        std::vector<const SimProduct*> list;
        for (const auto& p : Products())
            if (p.marketKey == (r.marketKey & 0xFFFFFF)) list.push_back(&p);
        std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return std::strcmp(a->code, b->code) < 0; });
        // The list comes sorted by the column of its sequence code, ascending (order 2: the
        // reverse); equal values and codes the feed does not sort by stay in code order.
        std::vector<PushedQuote> all;
        for (const SimProduct* p : list) all.push_back(MakeQuote(*p, now));
        // Sorts positions instead of quotes, so that list and all stay paired and the name
        // comparison can still reach the product.
        std::vector<std::size_t> at(list.size());
        for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
        std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
            if (r.seq == 8) return std::strcmp(list[a]->nameZh, list[b]->nameZh) < 0;
            return ListSortValue(all[a], r.seq) < ListSortValue(all[b], r.seq);
        });
        if (r.order == 2) std::reverse(at.begin(), at.end());
        std::vector<PushedQuote> items;
        // A page that runs past the end is cut short: the four metals asked from pos 3 with num 10
        // give one quote, and from pos 4 an empty page. The page header carries the number sent,
        // not the number asked for.
        for (std::size_t i = r.pos; i < at.size() && items.size() < r.num; ++i) items.push_back(all[at[i]]);
        std::int32_t notify = 1;
        MarketListPage page{r.marketKey & 0xFFFFFF, r.seq, r.order, r.pos, static_cast<std::uint16_t>(items.size())};
        // AppendFrame2 takes two parts and the quotes are the second, so the notify word and the
        // page header are joined here first.
        std::vector<std::uint8_t> body(4 + sizeof page);
        std::memcpy(body.data(), &notify, 4);
        std::memcpy(body.data() + 4, &page, sizeof page);
        AppendFrame2(out, S_MARKET, reqId, body.data(), body.size(), items.data(), items.size() * sizeof(PushedQuote));
        break;
    }
    case C_REQ_ZIXUAN: {
        auto h = Load<ReqZiXuanHeader>(payload);
        // Each known product gets a frame of its own, with a page of one quote under its own
        // market key. Unknown ids are skipped; if none is known, nothing is sent.
        for (int i = 0; i < h.num; ++i) {
            auto it = Load<ZiXuanItem>(payload, sizeof h + static_cast<std::size_t>(i) * sizeof(ZiXuanItem));
            const SimProduct* p = FindProduct(it.productId);
            if (!p) continue;
            PushedQuote q = MakeQuote(*p, now);
            std::int32_t notify = 1;
            MarketListPage page{p->marketKey, 0xFF, 0, 0, 1};
            std::vector<std::uint8_t> body(4 + sizeof page);
            std::memcpy(body.data(), &notify, 4);
            std::memcpy(body.data() + 4, &page, sizeof page);
            AppendFrame2(out, S_MARKET, reqId, body.data(), body.size(), &q, sizeof q);
        }
        break;
    }
    case C_REQ_KLINE: {
        auto r = Load<ReqKLineRecord>(payload);
        const SimProduct* p = FindProduct(r.productId);
        std::vector<KLineWireBar> bars;
        if (p) {
            // With newestHeld set, the request is anchored there and the count is made positive
            // and raised by one, so -50 becomes 51. Otherwise the count goes to the model with its
            // sign, and a start time in the future is pulled back to now.
            if (r.newestHeld > 0)
                bars = model_.Bars(*p, r.basePeriod, r.newestHeld, std::abs(static_cast<int>(r.count)) + 1, now);
            else
                bars = model_.Bars(*p, r.basePeriod, std::min<std::int64_t>(r.startTime, now), r.count, now);
        }
        // Sent for an unknown product too, with a count of 0, so the client still gets its answer.
        PushedKLine k{r.productId, r.basePeriod, 0, static_cast<std::int32_t>(bars.size())};
        AppendFrame2(out, S_KLINE, reqId, &k, sizeof k, bars.data(), bars.size() * sizeof(KLineWireBar));
        break;
    }
    case C_REQ_TICK: {
        auto r = Load<ReqTickRecord>(payload);
        const SimProduct* p = FindProduct(r.productId);
        std::vector<TickRecord> ticks;
        // Ticks are numbered by whole steps since kTickEpoch, so a tick's time and price follow
        // from its number and need not be stored.
        std::int64_t newest = (now - kTickEpoch) / kTickStep;
        if (p && r.num != 0) {
            // A backward request from a given tick asks for the ticks before it: the program holds
            // that tick already and counts it among the ones it has.
            std::int64_t pos = r.pos < 0 ? newest : r.num < 0 ? std::min<std::int64_t>(r.pos - 1, newest)
                                                              : std::min<std::int64_t>(r.pos, newest);
            int n = std::min(std::abs(r.num), 2000);
            // With pos 100 sent by the client, num -3 gives ticks 97 to 99 and num 3 gives 100 to
            // 102. A backward request from tick 0 leaves last at -1, so the loop does not run and
            // the answer has no ticks.
            std::int64_t first = r.num < 0 ? std::max<std::int64_t>(0, pos - n + 1) : pos;
            std::int64_t last = r.num < 0 ? pos : std::min(newest, pos + n - 1);
            for (std::int64_t i = first; i <= last; ++i) {
                TickRecord t{};
                std::int64_t tt = kTickEpoch + i * kTickStep;
                t.time = static_cast<std::uint32_t>(tt);
                t.price = static_cast<float>(model_.Price(*p, tt));
                t.volume = static_cast<float>(model_.Volume(*p, tt));
                t.index = static_cast<std::uint32_t>(i);
                ticks.push_back(t);
            }
        }
        PushedTicks pt{r.productId, static_cast<std::int32_t>(ticks.size()), {}};
        AppendFrame2(out, S_TICK, reqId, &pt, sizeof pt, ticks.data(), ticks.size() * sizeof(TickRecord));
        break;
    }
    case C_REQ_UPTREND: {
        auto r = Load<ReqUptrendRecord>(payload);
        const SimProduct* p = FindProduct(r.productId);
        // Unlike bars and ticks, an unknown product or a zero count gets no answer frame at all.
        if (!p || r.num == 0) break;
        std::int64_t today = PriceModel::TradingDayStart(now);
        // One frame per day, ten at most. A negative num walks back from dayStart: -3 gives that
        // day and the two before it.
        for (int k = 0; k < std::min(std::abs(static_cast<int>(r.num)), 10); ++k) {
            std::int64_t day = static_cast<std::int64_t>(r.dayStart) + (r.num < 0 ? -k : k) * 86400LL;
            if (day > today) break;
            std::int64_t start = day - 21600;
            std::vector<UptrendWirePoint> pts;
            double sum = 0, vol = 0;
            // Each point is labelled with the end of its minute; the session start itself is slot 0.
            for (std::int64_t t = start + 60; t <= std::min(now, start + 86400); t += 60) {
                UptrendWirePoint u{};
                u.time = static_cast<std::uint32_t>(t);
                // Taken at t - 1, the last second of the minute the label closes: the first point
                // is labelled start + 60 and holds the price at start + 59. A full day has 1440
                // points.
                u.price = static_cast<float>(model_.Price(*p, t - 1));
                u.volume = static_cast<float>(model_.Volume(*p, t - 1) * 5);
                sum += u.price * u.volume;
                vol += u.volume;
                // The running average weighted by volume: 10 at a price of 100 and then 20 at 103
                // give (1000 + 2060) / 30 = 102.
                u.average = static_cast<float>(sum / vol);
                pts.push_back(u);
            }
            PushedUptrend hd{};
            hd.productId = r.productId;
            hd.dayStart = static_cast<std::uint32_t>(day);
            hd.prevClose = static_cast<float>(model_.Price(*p, start - 1));
            hd.count = static_cast<std::uint32_t>(pts.size());
            AppendFrame2(out, S_UPTREND, reqId, &hd, sizeof hd, pts.data(), pts.size() * sizeof(UptrendWirePoint));
        }
        break;
    }
    case C_SUBSCRIBE: {
        // The payload is the mode, the count, then the ids of four bytes each from offset 8. Mode
        // 0 replaces the subscription and other modes add to it; the set drops duplicates. There
        // is no reply: the quotes come with the next push.
        auto mode = Load<std::int32_t>(payload);
        auto count = Load<std::int32_t>(payload, 4);
        std::lock_guard<std::mutex> l(c.subMu);
        if (mode == 0) c.subscribed.clear();
        for (int i = 0; i < count; ++i) c.subscribed.insert(Load<std::int32_t>(payload, 8 + static_cast<std::size_t>(i) * 4));
        break;
    }
    case C_EXIT:
        // Ends the loops in Serve, which then closes the socket.
        c.alive = false;
        ::shutdown(c.fd, SHUT_RDWR);
        break;
    case C_PROBE: {
        // The speed test's question: the sessions served against the connections taken.
        ProbeRecord r{static_cast<std::uint32_t>(LoggedInConnections()), static_cast<std::uint32_t>(opt_.maxConnections),
                      sourceDown_.load() ? 0 : 1};
        AppendFrame(out, S_PROBE, reqId, &r, sizeof r);
        break;
    }
    default:  // cancels and drop requests need no answer
        break;
    }
    if (!out.empty()) Write(c, out);
}

// Sends one round of quotes to market connections that are logged in and still have their source.
// The list is copied so that mu_ is free during the writes: a slow client must not hold up
// accepting or probes.
void FeedServer::PushNow() {
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    // Read once, so that the clients of one round get their quotes for the same second.
    const std::int64_t now = Now();
    for (auto& c : cs) {
        if (!c->alive || !c->loggedIn || c->kind != 0 || c->sourceLost) continue;
        std::vector<std::int32_t> ids;
        if (opt_.pushAll) {
            for (const auto& p : Products()) ids.push_back(PackProductId(p.source));
        } else {
            // The serving thread may change the subscription at any moment, so the ids are copied
            // out and the lock is gone before quotes are made.
            std::lock_guard<std::mutex> l(c->subMu);
            ids.assign(c->subscribed.begin(), c->subscribed.end());
        }
        std::vector<std::uint8_t> out;
        for (auto id : ids)
            if (const SimProduct* p = FindProduct(id)) {
                PushedQuote q = MakeQuote(*p, now);
                AppendFrame(out, S_NOTIFY_MARKET, 0, &q, sizeof q);
            }
        if (!out.empty()) Write(*c, out);
    }
}

// Sends one kind of fault to the sessions that qualify. False means that nobody was there to get
// it, which lets PushLoop keep the same kind for its next try.
bool FeedServer::SendMalformed(int kind) {
    const SimProduct* gold = FindProductByCode("XAUUSD");
    if (!gold) return false;
    // Only sessions that have run a while get it: a client still loading what it needs at login
    // gives the login up, and that is not what the fault shows.
    std::vector<std::shared_ptr<Conn>> running;
    {
        std::lock_guard<std::mutex> l(mu_);
        const std::int64_t now = FeedClockMs();
        for (auto& c : conns_)
            if (c->alive && c->loggedIn && now - c->loginAtMs.load() >= kMalformedAfterLoginMs) running.push_back(c);
    }
    if (running.empty()) return false;
    std::vector<std::uint8_t> bytes;
    // Beyond any buffer's end, so Write does not pause unless a case sets it.
    std::size_t pauseAt = SIZE_MAX;
    switch (kind) {
    case 0: {  // a good quote whose halves arrive apart: the client must join them
        PushedQuote q = MakeQuote(*gold, Now());
        AppendFrame(bytes, S_NOTIFY_MARKET, 0, &q, sizeof q);
        pauseAt = bytes.size() / 2;
        break;
    }
    case 1: {  // prices out of range
        // Two otherwise normal quotes, one with a price that is not a number and one with a
        // negative buy, in frames that are themselves well formed.
        PushedQuote q = MakeQuote(*gold, Now());
        q.price = std::numeric_limits<float>::quiet_NaN();
        AppendFrame(bytes, S_NOTIFY_MARKET, 0, &q, sizeof q);
        q = MakeQuote(*gold, Now());
        q.buy = -5;
        AppendFrame(bytes, S_NOTIFY_MARKET, 0, &q, sizeof q);
        break;
    }
    case 2: {  // a record kind no client knows
        const std::uint32_t value = 7;
        AppendFrame(bytes, 4711, 0, &value, sizeof value);
        break;
    }
    default: {  // garbage; its first word announces a payload no frame may have, so that the
                // client sees the broken stream at once instead of waiting for 16 MB
        std::uint64_t x = opt_.seed + static_cast<std::uint64_t>(malformedSent_.load()) * 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 48; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            bytes.push_back(static_cast<std::uint8_t>(x));
        }
        // With the low byte first this is bit 31 of the first word, set whatever the generator
        // drew.
        bytes[3] |= 0x80;
        break;
    }
    }
    ++malformedSent_;  // before the bytes, which the client acts on at once
    for (auto& c : running) Write(*c, bytes, pauseAt);
    return true;
}

// The only thread that sends on a timer. After each wait it pushes quotes, sends a fault if one is
// due, then drops sessions that are over age and sends the time. Quotes go to market connections
// only, the time to both kinds.
void FeedServer::PushLoop() {
    std::int64_t lastTime = FeedClockMs();
    std::int64_t lastMalformed = lastTime;
    int malformedKind = 0;
    while (!stop_) {
        // At least 1 ms, so that an interval of 0 does not turn the loop into a busy spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, opt_.pushIntervalMs)));
        if (stop_) break;
        PushNow();
        std::int64_t ms = FeedClockMs();
        if (opt_.malformedEveryMs > 0 && ms - lastMalformed >= opt_.malformedEveryMs) {
            // Moved on even when nobody qualifies, so the next try waits a full interval. The kind
            // advances only after a send: with malformedKinds 3 it runs 0, 1, 2, 0.
            lastMalformed = ms;
            if (SendMalformed(malformedKind)) malformedKind = (malformedKind + 1) % std::clamp(opt_.malformedKinds, 1, 4);
        }
        std::vector<std::shared_ptr<Conn>> cs;
        {
            std::lock_guard<std::mutex> l(mu_);
            cs = conns_;
        }
        bool sendTime = ms - lastTime >= opt_.timeIntervalMs;
        // Set to the present rather than moved on by one interval, so a late round is not followed
        // by a burst of time frames.
        if (sendTime) lastTime = ms;
        auto now = static_cast<std::uint32_t>(Now());
        for (auto& c : cs) {
            if (!c->alive || !c->loggedIn) continue;
            // The age counts from login, not from connecting. The shutdown wakes the serving
            // thread, which closes the socket.
            if (opt_.dropAfterMs > 0 && ms - c->loginAtMs.load() >= opt_.dropAfterMs) {
                std::lock_guard<std::mutex> l(c->writeMu);
                c->alive = false;
                ::shutdown(c->fd, SHUT_RDWR);
                continue;
            }
            if (sendTime) {
                std::vector<std::uint8_t> out;
                AppendFrame(out, S_SERVER_TIME, 0, &now, 4);
                Write(*c, out);
            }
        }
    }
}

// Tells the market sessions that their source is gone and returns how many were told. The exchange
// marks each one before the write, so it is told once and gets no further rounds of quotes. With
// forGood, later logins hear it too, but only if at least one session was told now.
int FeedServer::LoseDataSource(bool forGood) {
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    int told = 0;
    const std::int32_t down = 0;
    for (auto& c : cs) {
        if (!c->alive || !c->loggedIn || c->kind != 0 || c->sourceLost.exchange(true)) continue;
        std::vector<std::uint8_t> out;
        AppendFrame(out, S_DATASRC_STATE, 0, &down, 4);
        if (Write(*c, out)) ++told;
    }
    if (forGood && told > 0) sourceDown_ = true;
    return told;
}

// Shuts the connections down and leaves closing to their serving threads; the listener stays open,
// so clients can connect again. It takes mu_ first and writeMu second, so code that holds a
// writeMu must not ask for mu_.
void FeedServer::DropAll() {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& c : conns_) {
        std::lock_guard<std::mutex> w(c->writeMu);
        if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        c->alive = false;
    }
}

// Sends the bytes as given, without adding a frame, to logged-in connections of both kinds. The
// result counts complete writes to the socket, not what the clients have read.
int FeedServer::SendRawToAll(const std::vector<std::uint8_t>& bytes, std::size_t pauseAt) {
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    int sent = 0;
    for (auto& c : cs)
        if (c->alive && c->loggedIn && Write(*c, bytes, pauseAt)) ++sent;
    return sent;
}

// Tests alive as well, because a dead connection stays in the list until the next one is accepted.
int FeedServer::LoggedInConnections() const {
    std::lock_guard<std::mutex> l(mu_);
    return static_cast<int>(
        std::count_if(conns_.begin(), conns_.end(), [](auto& c) { return c->alive.load() && c->loggedIn.load(); }));
}

int FeedServer::Connections() const {
    std::lock_guard<std::mutex> l(mu_);
    return static_cast<int>(std::count_if(conns_.begin(), conns_.end(), [](auto& c) { return c->alive.load(); }));
}

bool WriteTessfeedConfig(const std::string& dir, const std::string& host, int port) {
    return WriteTessfeedConfig(dir, host, std::vector<int>{port});
}

// Points both environments at the given servers by replacing the stocksvr section and keeping the
// other lines. Ports are numbered from 1: two of them give count=2 with IP1, port1, IP2 and port2,
// all on the same host. A missing file is simply created.
bool WriteTessfeedConfig(const std::string& dir, const std::string& host, const std::vector<int>& ports) {
    namespace fs = std::filesystem;
    bool ok = true;
    for (const char* env : {"demo", "real"}) {
        fs::path folder = fs::path(dir) / "config" / env;
        std::error_code ec;
        fs::create_directories(folder, ec);
        fs::path file = folder / "tessfeed.ini";
        std::vector<std::string> kept;
        {
            // The old file is read to its end and closed before the output below truncates it.
            std::ifstream in(file);
            std::string line;
            bool skipping = false;
            while (std::getline(in, line)) {
                // Drops the carriage return of Windows line ends, which would otherwise be written
                // back in front of the new line end.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty() && line[0] == '[') {
                    std::string name = line.substr(1, line.find(']') - 1);
                    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                    // Skipping lasts until the next section header. The name was lower-cased
                    // first, so [StockSvr] is replaced as well.
                    skipping = name == "stocksvr";
                }
                if (!skipping) kept.push_back(line);
            }
        }
        std::ofstream out(file, std::ios::trunc);
        for (auto& l : kept) out << l << "\n";
        out << "[stocksvr]\ncount=" << ports.size() << "\n";
        for (std::size_t i = 0; i < ports.size(); ++i) out << "IP" << i + 1 << "=" << host << "\nport" << i + 1 << "=" << ports[i] << "\n";
        // A folder that could not be created shows up here as a failed stream. One failure makes
        // the result false, but the other environment is still written.
        ok = ok && static_cast<bool>(out);
    }
    return ok;
}

}  // namespace sim
