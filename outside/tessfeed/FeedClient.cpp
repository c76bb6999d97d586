/*
 * Keeps one connection to a market-data server and turns the frames it receives into callbacks.
 * Init reads the server list and starts a thread in Run, which finds a server with ConnectOne,
 * stays in Session until the link ends and then turns to the next server. Requests go out through
 * Send, which shares the socket with Session under sendMu_, so they may come from other threads or
 * from inside a callback. InformExit stops the reader thread; Release and the destructor both go
 * through it.
 */
#include "outside/tessfeed/FeedClient.h"

#include "platform/LogLimiter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessfeed {

namespace {

void StderrSink(int level, const char* text) {
    if (level <= 2) std::fprintf(stderr, "[tessfeed] %s\n", text);
}
// Atomic because the reader thread logs while another thread may change the sink. A sink can be
// called from several threads at once.
std::atomic<LogSink> g_sink{&StderrSink};

// Characters outside ASCII become '?', so a host name containing them is not looked up as it was
// written.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

void SetLogSink(LogSink sink) { g_sink.store(sink ? sink : &StderrSink); }
void Log(int level, const std::string& text) { g_sink.load()(level, text.c_str()); }

std::vector<std::uint8_t> BuildServerBlock(int clientType, const std::vector<ServerAddress>& servers) {
    std::vector<std::uint8_t> out(sizeof(ServerBlockHeader) + servers.size() * sizeof(ServerBlockEntry));
    ServerBlockHeader h{2, clientType, static_cast<std::int32_t>(servers.size())};
    std::memcpy(out.data(), &h, sizeof h);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        ServerBlockEntry e{};
        e.kind = servers[i].kind;
        // At most 1023 units are copied into the zeroed entry, which leaves the terminating zero
        // that Init relies on. The copy below counts bytes, hence n * 2.
        std::size_t n = std::min<std::size_t>(servers[i].host.size(), 1023);
        std::memcpy(e.address, servers[i].host.data(), n * 2);
        e.port = servers[i].port;
        std::memcpy(out.data() + sizeof h + i * sizeof e, &e, sizeof e);
    }
    return out;
}

CFeedClient::CFeedClient(bool history) : history_(history) {}

CFeedClient::~CFeedClient() { InformExit(); }

void CFeedClient::Release() {
    InformExit();
    if (io_.joinable()) io_.detach();  // only when released from its own callback
    delete this;
}

int CFeedClient::Init(IKDataCallBack* callback, const void* serverBlock) {
    // A joinable thread means that Init has already run; a second call is refused rather than
    // replacing the running thread.
    if (!callback || !serverBlock || io_.joinable()) return 0;
    ServerBlockHeader h;
    // Copied out instead of cast, since the block is a plain byte buffer that need not be aligned
    // for the header or its entries.
    std::memcpy(&h, serverBlock, sizeof h);
    if (h.count < 0 || h.count > 64) {
        Log(2, "Init: bad server count " + std::to_string(h.count));
        return 0;
    }
    const int want = history_ ? 2 : 1;
    std::vector<ServerAddress> mine, all;
    for (int i = 0; i < h.count; ++i) {
        ServerBlockEntry e;
        std::memcpy(&e, static_cast<const std::uint8_t*>(serverBlock) + sizeof h + i * sizeof e, sizeof e);
        // Forces an end on the text, so that building the string cannot run past the array if the
        // block has no terminator.
        e.address[1023] = 0;
        ServerAddress a{e.kind, std::u16string(e.address), e.port};
        if (a.host.empty() || a.port <= 0 || a.port > 65535) continue;
        all.push_back(a);
        if (e.kind == want) mine.push_back(a);
    }
    // A block without servers of this kind: every server serves both kinds.
    servers_ = mine.empty() ? all : mine;
    clientType_ = h.clientType;
    cb_ = callback;
    stop_ = false;
    // Started last: servers_, clientType_ and cb_ are set before the thread exists, and it reads
    // them without a lock.
    io_ = std::thread([this] { Run(); });
    return 1;
}

void CFeedClient::Pause(int ms) {
    std::unique_lock<std::mutex> l(waitMu_);
    // The predicate lets InformExit cut the wait short, and also returns at once if stop_ was set
    // before the wait began.
    waitCv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

// The client reports what the servers say (connected 1, logged in 3) and "down" (4) when no
// server answers. A session that ends is not reported: the next connection is tried at once, and
// a login finishing meanwhile must not read the link as lost.
void CFeedClient::ReportState(int state) {
    connected_ = false;
    // Each outage is reported once: Run comes here about every second while no server answers, and
    // reported_ goes back to 0 when a session starts.
    if (reported_ == state || stop_) return;
    reported_ = state;
    ServerStateRecord r{state, 1, history_ ? 1 : 0};
    cb_->OnServerState(&r);
}

bool CFeedClient::ConnectOne(const ServerAddress& s, int& fd) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::string host = Narrow(s.host);
    if (getaddrinfo(host.c_str(), std::to_string(s.port).c_str(), &hints, &res) != 0 || !res) return false;
    fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = false;
    if (fd >= 0) {
        int rc = ::connect(fd, res->ai_addr, res->ai_addrlen);
        if (rc == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            // Waits up to 30 slices of 100 ms, 3 seconds per server, so that a stop is noticed
            // within one slice.
            for (int waited = 0; waited < 3000 && !stop_; waited += 100) {
                if (::poll(&p, 1, 100) > 0) {
                    int err = 0;
                    socklen_t len = sizeof err;
                    // A failed connect also wakes the poll; SO_ERROR tells whether the link is
                    // really up.
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                    ok = err == 0;
                    break;
                }
            }
        }
    }
    freeaddrinfo(res);
    if (!ok && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (ok) {
        int one = 1;
        // Sends small request frames at once instead of letting the kernel hold them back to fill
        // a packet.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return ok;
}

void CFeedClient::Run() {
    std::size_t next = 0;
    while (!stop_) {
        int fd = -1;
        bool ok = false;
        // With three servers and next = 1 the order is 1, 2, 0. If server 2 accepts, next becomes
        // 2, and after its session the search starts at 0. With an empty list the loop is skipped,
        // so the modulo by zero is not reached and the state is reported as down.
        for (std::size_t i = 0; i < servers_.size() && !stop_ && !ok; ++i) {
            const ServerAddress& s = servers_[(next + i) % servers_.size()];
            ok = ConnectOne(s, fd);
            if (ok) {
                next = (next + i) % servers_.size();
                Log(4, "connected to " + Narrow(s.host) + ":" + std::to_string(s.port));
            }
        }
        if (!ok) {
            ReportState(4);
            Pause(1000);
            continue;
        }
        Session(fd);
        if (stop_) break;
        next = (next + 1) % servers_.size();  // try the next server first
        Pause(300);
    }
}

void CFeedClient::Session(int fd) {
    {
        // From here on Send can use the socket; before this it returns 0.
        std::lock_guard<std::mutex> l(sendMu_);
        fd_ = fd;
    }
    connected_ = true;
    // Lets ReportState report the next outage again.
    reported_ = 0;
    ++connects_;
    HelloRecord hello{history_ ? 1 : 0, clientType_};
    Send(C_HELLO, 0, &hello, sizeof hello);

    FrameReader reader;
    FrameDispatcher dispatcher(cb_);
    // Logged in again after a reconnection: the server needs the subscription again.
    const FrameDispatcher::After resubscribe = [this](const FrameHeader& h, const std::uint8_t* p, std::size_t n) {
        if (h.command != S_SERVER_STATE || n < 4) return;
        std::int32_t state;
        std::memcpy(&state, p, 4);
        if (state != 3) return;
        std::vector<std::vector<std::uint8_t>> subs;
        {
            std::lock_guard<std::mutex> l(sendMu_);
            // Copied so that the lock is free again before Send takes it; sendMu_ is not
            // recursive, and holding it across the call would deadlock.
            subs = lastSubscribe_;
        }
        for (auto& s : subs) Send(C_SUBSCRIBE, 0, s.data(), s.size());
    };
    std::vector<std::uint8_t> buf(64 * 1024);
    bool alive = true;
    while (alive && !stop_) {
        // The 100 ms limit bounds how long the loop takes to see stop_ when the server is silent.
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, 100);
        if (rc < 0 && errno != EINTR) break;
        if (rc <= 0) continue;
        ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n == 0) {
            Log(4, "connection closed by the server");
            break;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            Log(4, std::string("connection lost: ") + std::strerror(errno));
            break;
        }
        // Drain keeps what it leaves unread before buf is received into again.
        reader.FeedInPlace(buf.data(), static_cast<std::size_t>(n));
        std::string error;
        std::uint16_t command = 0;
        // A refused or broken frame ends the session, since the bytes after it can no longer be
        // relied on to start at a frame boundary or to follow the protocol.
        switch (dispatcher.Drain(reader, error, command, &stop_, resubscribe)) {
        case FrameDispatcher::Result::Refused:
            ++rejected_;
            // A feed that keeps sending it would log it at every reconnect: once a minute per kind.
            if (std::uint64_t left = 0; platform::LogLimiter::Refusals().Allow("feed: refused command " + std::to_string(command), left))
                Log(2, platform::WithSuppressed("bad frame (command " + std::to_string(command) + "): " + error +
                                                    "; closing the connection", left));
            alive = false;
            break;
        case FrameDispatcher::Result::Broken:
            ++rejected_;
            if (std::uint64_t left = 0; platform::LogLimiter::Refusals().Allow("feed: broken frame", left))
                Log(2, platform::WithSuppressed("bad frame: " + error + "; closing the connection", left));
            alive = false;
            break;
        default:
            break;
        }
    }
    {
        // Withdrawn under the lock before the close, so that no Send can write to a descriptor
        // number the system has since given to something else.
        std::lock_guard<std::mutex> l(sendMu_);
        fd_ = -1;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    connected_ = false;
}

int CFeedClient::Send(std::uint16_t command, std::uint32_t requestId, const void* a, std::size_t la, const void* b,
                      std::size_t lb) {
    std::vector<std::uint8_t> frame;
    AppendFrame2(frame, command, requestId, a, la, b, lb);
    // Held until the whole frame is out, so that frames from different threads do not mix in the
    // stream.
    std::lock_guard<std::mutex> l(sendMu_);
    if (fd_ < 0) return 0;
    std::size_t off = 0;
    while (off < frame.size()) {
        ssize_t n = ::send(fd_, frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            // The socket is non-blocking, so a full send buffer is waited on for up to a second.
            // After that the connection is given up, because part of the frame may already be out
            // and a new frame could not follow it. The socket is just shut down here; closing it
            // is left to Session.
            if (::poll(&p, 1, 1000) <= 0) {
                ::shutdown(fd_, SHUT_RDWR);
                return 0;
            }
            continue;
        }
        if (n <= 0) {
            ::shutdown(fd_, SHUT_RDWR);  // the reader sees the end and reconnects
            return 0;
        }
        off += static_cast<std::size_t>(n);
    }
    return 1;
}

int CFeedClient::ReqMarket(const ReqMarketRecord* r) { return r ? Send(C_REQ_MARKET, r->reqId, r, sizeof *r) : 0; }
int CFeedClient::ReqZiXuan(const ReqZiXuanHeader* r) {
    if (!r) return 0;
    // The num items must lie directly behind the header in the caller's memory, as they are sent
    // in one piece with it.
    return Send(C_REQ_ZIXUAN, r->reqId, r, sizeof *r + r->num * sizeof(ZiXuanItem));
}
int CFeedClient::ReqUptrend(const ReqUptrendRecord* r) { return r ? Send(C_REQ_UPTREND, r->reqId, r, sizeof *r) : 0; }
int CFeedClient::ReqKLine(const ReqKLineRecord* r) { return r ? Send(C_REQ_KLINE, r->reqId, r, sizeof *r) : 0; }
int CFeedClient::ReqTick(const ReqTickRecord* r) { return r ? Send(C_REQ_TICK, r->reqId, r, sizeof *r) : 0; }
int CFeedClient::ReqCancel(const ReqCancelRecord* r) { return r ? Send(C_REQ_CANCEL, r->reqId, r, sizeof *r) : 0; }
int CFeedClient::ClearData(const ClearDataRecord* r) { return r ? Send(C_CLEAR_DATA, 0, r, sizeof *r) : 0; }

int CFeedClient::Login(const char16_t* userName) {
    std::u16string name = userName ? userName : u"";
    // 80 UTF-16 units are 160 bytes, the longest name CheckClientPayload accepts. The name is not
    // stored, so a new session does not repeat the login by itself.
    if (name.size() > 80) name.resize(80);
    return Send(C_LOGIN, 0, name.data(), name.size() * 2);
}

int CFeedClient::Subscribe(const SubscribeRecord* r) {
    if (!r || r->count < 0 || r->count > kSubscribeMax) return 0;
    const std::int32_t* ids = r->ids ? r->ids : r->idBuf;
    // Mode, count, then the ids, 4 bytes each: three ids make 8 + 12 = 20 bytes.
    std::vector<std::uint8_t> body(8 + static_cast<std::size_t>(r->count) * 4);
    std::memcpy(body.data(), &r->mode, 4);
    std::memcpy(body.data() + 4, &r->count, 4);
    if (r->count) std::memcpy(body.data() + 8, ids, static_cast<std::size_t>(r->count) * 4);
    {
        std::lock_guard<std::mutex> l(sendMu_);
        // Mode 0 starts the list afresh and other modes add to it, so that replaying the list in
        // order after a login rebuilds the same subscription. It is recorded before sending, and
        // therefore also kept while there is no connection.
        if (r->mode == 0) lastSubscribe_.clear();
        lastSubscribe_.push_back(body);
    }
    return Send(C_SUBSCRIBE, 0, body.data(), body.size());
}

int CFeedClient::InformExit() {
    // The first caller does the shutdown and later ones just wait for the thread. A call from a
    // callback runs on the reader thread itself, which cannot join itself and is skipped.
    if (stop_.exchange(true)) {
        if (io_.joinable() && io_.get_id() != std::this_thread::get_id()) io_.join();
        return 1;
    }
    Send(C_EXIT, 0, nullptr, 0);
    {
        std::lock_guard<std::mutex> l(sendMu_);
        // Wakes the reader from its poll. The lock keeps Session from closing the descriptor
        // between the test and the call.
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    {
        // Taking the mutex means a waiter has either not yet tested stop_ or is already asleep, so
        // the notification cannot fall between its test and its sleep.
        std::lock_guard<std::mutex> l(waitMu_);
        waitCv_.notify_all();
    }
    // Once the reader has ended, no callback can follow.
    if (io_.joinable() && io_.get_id() != std::this_thread::get_id()) io_.join();
    return 1;
}

}  // namespace tessfeed

// The caller owns the object and ends it with Release; the destructor is private.
IKDataInterface* GetKDataInterface() { return new tessfeed::CFeedClient(true); }
IKDataInterface* GetKDataInterface_Market() { return new tessfeed::CFeedClient(false); }
