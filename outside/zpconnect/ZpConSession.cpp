/*
 * Links the program to the gateway: each connected channel has a reader thread, and requests go
 * out as frames on the caller's thread. Connect starts a Link whose thread opens the socket,
 * passes a proxy, starts TLS if asked, then reads frames until the connection is lost or
 * Disconnect stops it. Channel 0 queues decoded commands in the trade store, while other channels
 * report straight to the handler. m_mutex guards the links, handler, store and TLS settings that
 * both sides share. Set those before Connect, and send requests once OnConnected has come.
 */
#include "outside/zpconnect/ZpConSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/Utf.h"

using zpconnect::Log;

namespace {

// Open turns this into one deadline shared by the TCP, proxy and TLS steps; it is not restarted
// for each.
constexpr int kConnectTimeoutMs = 10000;
// Counted per frame from the moment Write holds sendMutex, so time spent queued behind another
// sender is not included.
constexpr int kSendTimeoutMs = 10000;

std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

std::string Hex(unsigned v) {
    char b[16];
    // A 32-bit value needs at most 11 bytes: "0x", eight digits and the terminator. 26 gives 0x1A.
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

std::string SslErrors() {
    std::string out;
    // Empties the calling thread's OpenSSL error queue, so these entries do not turn up again in a
    // later report.
    while (unsigned long e = ERR_get_error()) {
        char b[256];
        ERR_error_string_n(e, b, sizeof b);
        if (!out.empty()) out += "; ";
        out += b;
    }
    return out.empty() ? std::string("no detail") : out;
}

// Zero or negative once the deadline is reached; Write tests for that before it polls.
long MsLeft(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
}

// Tells literal addresses from names for StartTls, which checks the certificate differently for
// the two.
bool IsIpAddress(const std::string& host) {
    in6_addr a6;
    in_addr a4;
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

}  // namespace

// One connection of one channel: its socket, TLS state and reader thread. The thread owns the
// callbacks; whoever ends the link stops the thread first.
struct CZpConSession::Link {
    // Not owned. Handler and Store lock its mutex on each call, because the program may replace
    // either pointer while the thread runs.
    CZpConSession* owner = nullptr;
    int channel = 0;
    std::string host;
    std::uint16_t port = 0;
    PROXY_TYPE proxyType = PROXY_TYPE_NONE;
    std::string proxyHost;
    std::uint16_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool tls = false;
    std::string caFile;

    // Set once, in Disconnect, and never cleared: a reconnect makes a new Link.
    std::atomic<bool> stop{false};
    // True from a successful Open to the end of the read loop. Write gives up while it is false,
    // which keeps senders away from the SSL object during the hand-shake.
    std::atomic<bool> up{false};
    int fd = -1;
    // An eventfd that rouses a thread sleeping in poll. Its counter is never read back, so after
    // one Wake it stays readable for each later wait.
    int wake = -1;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    std::mutex sslMutex;   // one SSL call at a time (reader and senders)
    std::mutex sendMutex;  // whole frames, one after the other
    std::thread thread;

    // Runs when the last shared reference goes, be it the session's, the thread's or a sender's,
    // so the descriptors outlive their users. SSL_set_fd leaves the socket to its caller, hence
    // the separate close.
    ~Link() {
        if (ssl) SSL_free(ssl);
        if (ctx) SSL_CTX_free(ctx);
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
    }

    void Wake() {
        if (wake >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t r = ::write(wake, &one, sizeof one);
        }
    }

    // Waits for the socket (events) or the stop signal. 1 ready, 0 timed out, -1 stopped or failed.
    int WaitFor(short events, long timeoutMs) {
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        for (;;) {
            // Tested before each poll, so a stop set before the wake descriptor existed is still
            // seen.
            if (stop) return -1;
            const int r = ::poll(p, 2, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) return 0;
            // The stop signal wins over a ready socket. Socket errors and hang-ups also count as
            // ready, and the I/O call or SO_ERROR query that follows tells what happened.
            if (p[1].revents || stop) return -1;
            return 1;
        }
    }

    // Plain socket I/O with a deadline, used before TLS starts (proxy hand-shakes).
    bool RawSend(const void* data, std::size_t n, std::chrono::steady_clock::time_point deadline) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        while (n) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the process.
            const ssize_t w = ::send(fd, b, n, MSG_NOSIGNAL);
            if (w > 0) {
                b += w;
                n -= static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (WaitFor(POLLOUT, MsLeft(deadline)) != 1) return false;
                continue;
            }
            return false;
        }
        return true;
    }
    // True means all n bytes are there, so the proxy steps need not handle short reads. A peer
    // that closes early (recv gives 0) is a failure.
    bool RawRecv(void* data, std::size_t n, std::chrono::steady_clock::time_point deadline) {
        auto* b = static_cast<std::uint8_t*>(data);
        while (n) {
            const ssize_t r = ::recv(fd, b, n, 0);
            if (r > 0) {
                b += r;
                n -= static_cast<std::size_t>(r);
                continue;
            }
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (WaitFor(POLLIN, MsLeft(deadline)) != 1) return false;
                continue;
            }
            return false;
        }
        return true;
    }

    bool TcpConnect(const std::string& h, std::uint16_t p, std::chrono::steady_clock::time_point deadline) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* res = nullptr;
        const std::string service = std::to_string(p);
        if (const int rc = ::getaddrinfo(h.c_str(), service.c_str(), &hints, &res); rc != 0) {
            Log(2, "channel " + std::to_string(channel) + ": cannot resolve " + h + ": " + gai_strerror(rc));
            return false;
        }
        bool ok = false;
        // Tries the resolved addresses, IPv4 or IPv6, in the order given until one connects. They
        // share the one deadline.
        for (addrinfo* a = res; a && !ok && !stop; a = a->ai_next) {
            // Non-blocking from the start: socket and SSL calls return at once and the waiting is
            // left to poll, where the reader also hears the stop signal.
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0) continue;
            // Stored before the connection is made, because WaitFor polls the member and not this
            // local.
            fd = s;
            if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
                ok = true;
            } else if (errno == EINPROGRESS && WaitFor(POLLOUT, MsLeft(deadline)) == 1) {
                // A failed connect makes the socket writable too, so the outcome has to be read
                // from SO_ERROR.
                int err = 0;
                socklen_t len = sizeof err;
                ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
            if (!ok) {
                ::close(s);
                // Keeps the destructor from closing the same descriptor number a second time, when
                // it may already belong to something else.
                fd = -1;
            }
        }
        ::freeaddrinfo(res);
        if (ok) {
            // Sends small requests at once, without Nagle's delay.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return ok;
    }

    bool HttpProxy(std::chrono::steady_clock::time_point deadline) {
        // A host with a colon is an IPv6 literal and gets brackets, so that its colons are not
        // confused with the one before the port.
        const std::string target = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                                   std::to_string(port);
        std::string req = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        if (!proxyUser.empty()) {
            const std::string cred = proxyUser + ":" + proxyPassword;
            // Base64 takes four characters for each three bytes begun, and EVP_EncodeBlock adds a
            // terminator: 5 bytes of credentials need 2 * 4 + 1 = 9. It returns 8, and the resize
            // drops the terminator.
            std::string b64(((cred.size() + 2) / 3) * 4 + 1, '\0');
            const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                          reinterpret_cast<const unsigned char*>(cred.data()), static_cast<int>(cred.size()));
            b64.resize(static_cast<std::size_t>(n));
            req += "Proxy-Authorization: Basic " + b64 + "\r\n";
        }
        req += "\r\n";
        if (!RawSend(req.data(), req.size(), deadline)) return false;
        std::string head;
        // Read one byte at a time so as to stop exactly at the blank line; a larger read could
        // swallow the first bytes of the tunnel.
        while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos) {
            char c;
            if (!RawRecv(&c, 1, deadline)) return false;
            head += c;
        }
        // "HTTP/1.x 200 ..."
        const std::size_t sp = head.find(' ');
        // In "HTTP/1.1 200 OK" the space is at 8, so the three characters from 9 on are compared.
        if (sp == std::string::npos || head.compare(sp + 1, 3, "200") != 0) {
            Log(2, "channel " + std::to_string(channel) + ": the proxy refused the tunnel: " + head.substr(0, head.find('\r')));
            return false;
        }
        return true;
    }

    bool Socks4Proxy(std::chrono::steady_clock::time_point deadline) {
        // SOCKS4a: IP 0.0.0.1 asks the proxy to resolve the name that follows the user id.
        if (proxyUser.size() > 255 || host.size() > 255) return false;
        // Version 4, command 1 (connect), then the port with its high byte first: 443 is 0x01BB
        // and goes out as 0x01, 0xBB.
        std::string req = {4, 1, char(port >> 8), char(port & 0xFF), 0, 0, 0, 1};
        // The zero bytes mark where the user id and the host end, so an empty user still sends its
        // zero.
        req += proxyUser;
        req += '\0';
        req += host;
        req += '\0';
        if (!RawSend(req.data(), req.size(), deadline)) return false;
        // The reply has a fixed eight bytes, read in full so that none is left in front of the
        // tunnel's data. 0x5A in the second byte means granted.
        std::uint8_t rep[8];
        if (!RawRecv(rep, sizeof rep, deadline) || rep[0] != 0) return false;
        if (rep[1] != 0x5A) {
            Log(2, "channel " + std::to_string(channel) + ": the SOCKS4 proxy refused the connection (" +
                       std::to_string(rep[1]) + ")");
            return false;
        }
        return true;
    }

    bool Socks5Proxy(std::chrono::steady_clock::time_point deadline) {
        const bool auth = !proxyUser.empty();
        // Version, number of methods, then the methods: 0 is no authentication, 2 is user name and
        // password. Without a user three bytes go out, {5, 1, 0}; with one all four, {5, 2, 0, 2}.
        const std::uint8_t hello[4] = {5, static_cast<std::uint8_t>(auth ? 2 : 1), 0, 2};
        if (!RawSend(hello, auth ? 4 : 3, deadline)) return false;
        std::uint8_t ans[2];
        if (!RawRecv(ans, 2, deadline) || ans[0] != 5) return false;
        // The proxy chooses. It may pick method 0 although a user is set, and then the credentials
        // are not sent.
        if (ans[1] == 2 && auth) {
            // Each length travels in one byte, so 255 is the largest that can be stated.
            if (proxyUser.size() > 255 || proxyPassword.size() > 255) return false;
            std::string m;
            m += char(1);
            m += char(proxyUser.size());
            m += proxyUser;
            m += char(proxyPassword.size());
            m += proxyPassword;
            if (!RawSend(m.data(), m.size(), deadline) || !RawRecv(ans, 2, deadline) || ans[1] != 0) {
                Log(2, "channel " + std::to_string(channel) + ": the SOCKS proxy refused the user");
                return false;
            }
        } else if (ans[1] != 0) {
            // Reached for 0xFF, the proxy's answer when it accepts none, and for a method that was
            // not offered.
            Log(2, "channel " + std::to_string(channel) + ": the SOCKS proxy accepts no method we offer");
            return false;
        }
        if (host.size() > 255) return false;
        // Address type 3 passes the host as text with a one-byte length, which leaves resolving
        // the name to the proxy.
        std::string req = {5, 1, 0, 3, char(host.size())};
        req += host;
        req += char(port >> 8);
        req += char(port & 0xFF);
        if (!RawSend(req.data(), req.size(), deadline)) return false;
        std::uint8_t rep[4];
        if (!RawRecv(rep, 4, deadline) || rep[0] != 5) return false;
        if (rep[1] != 0) {
            Log(2, "channel " + std::to_string(channel) + ": the SOCKS proxy could not connect (" + std::to_string(rep[1]) + ")");
            return false;
        }
        // A success reply ends with the bound address and port, whose length depends on the
        // address type. Nothing uses them, but left unread they would be taken for the gateway's
        // first bytes. A 9-character name takes 9 + 2 = 11 bytes after its length byte.
        std::size_t skip = 0;
        if (rep[3] == 1) skip = 4 + 2;
        else if (rep[3] == 4) skip = 16 + 2;
        else if (rep[3] == 3) {
            std::uint8_t len = 0;
            if (!RawRecv(&len, 1, deadline)) return false;
            skip = std::size_t(len) + 2;
        } else {
            return false;
        }
        // The largest skip is 255 + 2 = 257 bytes, so 260 is enough for each address type.
        std::uint8_t tmp[260];
        return RawRecv(tmp, skip, deadline);
    }

    bool StartTls(std::chrono::steady_clock::time_point deadline) {
        ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx) return false;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(ctx);
        // The channel's CA file is added to the system's default authorities and does not replace
        // them. If it cannot be read the link fails instead of going on without it.
        if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) != 1) {
            Log(2, "channel " + std::to_string(channel) + ": cannot read the CA file: " + SslErrors());
            return false;
        }
        ssl = SSL_new(ctx);
        if (!ssl) return false;
        SSL_set_fd(ssl, fd);
        // The name checked is the gateway's, not the proxy's, even inside a tunnel. Literal
        // addresses are matched with the certificate's address entries and send no server name,
        // because SNI carries host names only.
        if (IsIpAddress(host)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl, host.c_str());
            SSL_set1_host(ssl, host.c_str());
        }
        for (;;) {
            const int r = SSL_connect(ssl);
            if (r == 1) return true;
            const int e = SSL_get_error(ssl, r);
            // On a non-blocking socket SSL_connect stops whenever it needs the network; the same
            // call is repeated once the socket is ready in the direction it names.
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                if (WaitFor(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, MsLeft(deadline)) != 1) return false;
                continue;
            }
            // Lets the log tell a rejected certificate from other hand-shake failures.
            const long v = SSL_get_verify_result(ssl);
            Log(2, "channel " + std::to_string(channel) + ": TLS hand-shake failed" +
                       (v != X509_V_OK ? std::string(" (") + X509_verify_cert_error_string(v) + ")" : std::string()) +
                       ": " + SslErrors());
            return false;
        }
    }

    // " through the SOCKS5 proxy host:port" when the link goes through one; never its credentials.
    std::string Through() const {
        if (proxyType == PROXY_TYPE_NONE || proxyHost.empty()) return {};
        const char* kind = proxyType == PROXY_TYPE_SOCKS5 ? "SOCKS5" : proxyType == PROXY_TYPE_SOCKS4 ? "SOCKS4" : "HTTP";
        return std::string(" through the ") + kind + " proxy " + proxyHost + ":" + std::to_string(proxyPort);
    }

    bool Open() {
        // Created first, because the steps below wait through WaitFor, which polls it.
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
        // A proxy type without a host counts as no proxy, the same rule Through uses for the log.
        const bool viaProxy = proxyType != PROXY_TYPE_NONE && !proxyHost.empty();
        if (!TcpConnect(viaProxy ? proxyHost : host, viaProxy ? proxyPort : port, deadline)) return false;
        if (viaProxy) {
            const bool ok = proxyType == PROXY_TYPE_SOCKS5   ? Socks5Proxy(deadline)
                            : proxyType == PROXY_TYPE_SOCKS4 ? Socks4Proxy(deadline)
                                                             : HttpProxy(deadline);
            if (!ok) return false;
        }
        // TLS starts after the proxy has opened the tunnel, so the hand-shake is with the gateway.
        return !tls || StartTls(deadline);
    }

    // Writes a whole frame; false when the link is gone or the peer stopped reading.
    bool Write(const std::vector<std::uint8_t>& frame) {
        // Held across partial writes and waits, so the bytes of two senders cannot mix.
        std::lock_guard<std::mutex> g(sendMutex);
        const std::uint8_t* b = frame.data();
        std::size_t n = frame.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
        while (n) {
            if (stop || !up) return false;
            short waitFor = 0;
            if (ssl) {
                std::lock_guard<std::mutex> s(sslMutex);
                const int w = SSL_write(ssl, b, static_cast<int>(n));
                if (w > 0) {
                    b += w;
                    n -= static_cast<std::size_t>(w);
                    continue;
                }
                // When OpenSSL wants the socket, b and n are unchanged, so the next round repeats
                // SSL_write with the same data, as it requires. sslMutex is released before the
                // poll, which lets the reader go on receiving meanwhile.
                const int e = SSL_get_error(ssl, w);
                if (e == SSL_ERROR_WANT_WRITE) waitFor = POLLOUT;
                else if (e == SSL_ERROR_WANT_READ) waitFor = POLLIN;
                else return false;
            } else {
                const ssize_t w = ::send(fd, b, n, MSG_NOSIGNAL);
                if (w > 0) {
                    b += w;
                    n -= static_cast<std::size_t>(w);
                    continue;
                }
                if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) waitFor = POLLOUT;
                else return false;
            }
            pollfd p{fd, waitFor, 0};
            const long left = MsLeft(deadline);
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        }
        return true;
    }

    // Reads what is there. >0 bytes, 0 nothing yet, -1 closed or failed.
    ssize_t Read(std::uint8_t* buf, std::size_t cap) {
        if (ssl) {
            std::lock_guard<std::mutex> s(sslMutex);
            const int r = SSL_read(ssl, buf, static_cast<int>(cap));
            if (r > 0) return r;
            const int e = SSL_get_error(ssl, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 0;
            return -1;
        }
        // recv gives 0 when the peer has closed. That falls through to -1, since 0 from this
        // method means nothing yet.
        const ssize_t r = ::recv(fd, buf, cap, 0);
        if (r > 0) return r;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
        return -1;
    }

    // Decrypted bytes held inside OpenSSL do not make the socket readable. Run asks here before it
    // polls, or it could sleep on data that has already arrived.
    bool Pending() {
        if (!ssl) return false;
        std::lock_guard<std::mutex> s(sslMutex);
        return SSL_pending(ssl) > 0;
    }

    // Null after a stop, so a link being taken down starts no new callback. The lock is gone
    // before the caller uses the pointer, which leaves the handler free to call session methods
    // that take m_mutex.
    IZpConSessionHandler* Handler() {
        std::lock_guard<std::mutex> g(owner->m_mutex);
        return stop ? nullptr : owner->m_pHandler;
    }
    CTradeDataBase* Store() {
        std::lock_guard<std::mutex> g(owner->m_mutex);
        return owner->m_pTradeData;
    }

    // One frame from the peer. False when it does not check out.
    bool Handle(const tessfeed::FrameHeader& h, const std::vector<std::uint8_t>& payload) {
        const std::uint8_t* p = payload.data();
        const std::size_t n = payload.size();
        if (channel == 0) {
            if (h.command == zpconnect::ANS_LOGIN_USER) {
                LoginUserRecord rec;
                if (!zpconnect::ZpDecode(p, n, rec)) return Bad(h.command, "login answer does not fit its frame");
                // The record lives on this thread's stack, so the pointer is good only during the
                // callback.
                if (IZpConSessionHandler* hd = Handler()) hd->OnLoginUser(0, 0, &rec);
                return true;
            }
            std::string why;
            kvz3::CAckCmd* cmd = kvz3::DecodeAckCmd(h.command, h.requestId, p, n, why);
            if (!cmd) {
                // Creating an empty command tells the two failures apart. An unknown code is
                // skipped and the connection stays up; a known code with bytes that do not fit
                // closes it.
                if (!std::unique_ptr<kvz3::CAckCmd>(kvz3::CreateAckCmd(h.command, 0))) {
                    Log(3, "channel 0: frame of unknown code " + Hex(h.command) + " skipped");
                    return true;
                }
                return Bad(h.command, why);
            }
            CTradeDataBase* store = Store();
            IZpConSessionHandler* hd = Handler();
            // PushCmd hands the command to the store. Without a store, without a handler or after
            // a stop it is not queued, so it has to be deleted here.
            if (!store || !hd) {
                delete cmd;
                return true;
            }
            // Queued before the handler is told, so the command is already in the store when
            // OnCmdArrived runs.
            store->PushCmd(cmd);
            hd->OnCmdArrived();
            return true;
        }
        // The other channels bypass the trade store: their answers reach the handler directly, on
        // this reader thread.
        switch (h.command) {
            case zpconnect::ANS_KEEPALIVE:
                if (IZpConSessionHandler* hd = Handler()) hd->OnKeepAlive(channel);
                return true;
            case zpconnect::ANS_MSG_LOGIN: {
                zpconnect::MsgLoginAnswer a;
                if (!zpconnect::ZpDecode(p, n, a)) return Bad(h.command, "login answer does not fit its frame");
                if (IZpConSessionHandler* hd = Handler()) hd->OnLoginResult(channel, static_cast<int>(a.Result));
                return true;
            }
            case zpconnect::ANS_PUSH_MESSAGE: {
                zpconnect::PushMessage m;
                if (!zpconnect::ZpDecode(p, n, m)) return Bad(h.command, "notice does not fit its frame");
                if (IZpConSessionHandler* hd = Handler()) {
                    // A zero-terminated copy of the notice: 20 bytes of text take 21. Nothing here
                    // frees it after the call, so the handler takes it over.
                    char* text = new char[m.Json.size() + 1];
                    std::memcpy(text, m.Json.data(), m.Json.size());
                    text[m.Json.size()] = '\0';
                    hd->OnPushMessage(static_cast<int>(m.Kind), text);
                }
                return true;
            }
            default:
                Log(3, "channel " + std::to_string(channel) + ": frame of unknown code " + Hex(h.command) + " skipped");
                return true;
        }
    }

    // Returns false so that Handle can pass the result straight up. Run then ends the link, and
    // OnDisconnected follows OnPacketError unless a stop came in between. Code 0 stands for a
    // stream that could not be cut into frames.
    bool Bad(std::uint16_t code, const std::string& why) {
        Log(2, "channel " + std::to_string(channel) + ": bad frame (code " + Hex(code) + "): " + why +
                   "; closing the connection");
        if (IZpConSessionHandler* hd = Handler()) hd->OnPacketError(code);
        return false;
    }

    void Run() {
        const bool opened = Open();
        // A link stopped while still connecting ends silently, so a deliberate Disconnect is not
        // reported as a failed connection.
        if (stop) return;
        if (!opened) {
            Log(2, "channel " + std::to_string(channel) + ": cannot connect to " + host + ":" + std::to_string(port) + Through());
            if (IZpConSessionHandler* hd = Handler()) hd->OnConnectFailed(channel);
            return;
        }
        // Set after Open, when the hand-shake no longer needs the SSL object to itself, and before
        // OnConnected, so the handler can send its login from inside that callback.
        up = true;
        Log(4, "channel " + std::to_string(channel) + ": connected to " + host + ":" + std::to_string(port) + Through());
        if (IZpConSessionHandler* hd = Handler()) hd->OnConnected(channel);

        tessfeed::FrameReader reader;
        std::vector<std::uint8_t> buf(64 * 1024);
        tessfeed::FrameHeader h{};
        std::vector<std::uint8_t> payload;
        bool lost = false;
        while (!stop && !lost) {
            if (!Pending() && WaitFor(POLLIN, -1) != 1) break;
            const ssize_t r = Read(buf.data(), buf.size());
            if (r < 0) {
                Log(4, "channel " + std::to_string(channel) + ": connection closed by the peer");
                lost = true;
                break;
            }
            if (r == 0) continue;
            reader.Feed(buf.data(), static_cast<std::size_t>(r));
            std::string error;
            // One read may bring several frames or only part of one. stop is tested between frames
            // because a callback may have called Disconnect.
            while (!stop && reader.Next(h, payload, error)) {
                if (!Handle(h, payload)) {
                    lost = true;
                    break;
                }
            }
            // The stream itself is broken and gives no point to resume from. A link already lost
            // through Handle has made its report, so it is not reported again.
            if (!error.empty() && !lost) {
                Bad(0, error);
                lost = true;
            }
        }
        // Cleared before the callback, so IsConnected is already false and Send refuses while
        // OnDisconnected runs.
        up = false;
        if (lost && !stop) {
            if (IZpConSessionHandler* hd = Handler()) hd->OnDisconnected(channel);
        }
    }
};

CZpConSession::CZpConSession() = default;

// The reader threads reach back into this object, so the links are ended before its members go
// away.
CZpConSession::~CZpConSession() { Close(); }

// Connects nothing, it only stores the handler, whose callbacks come on the reader threads.
// Without one the callbacks are skipped and channel 0 commands are deleted unqueued.
bool CZpConSession::Open(IZpConSessionHandler* handler) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_pHandler = handler;
    return true;
}

// The store is not owned. The reader fetches the pointer for each command, so a change applies
// from the next one on.
void CZpConSession::SetTradeData(CTradeDataBase* store) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_pTradeData = store;
}

// Connect copies these settings into the new link; a link that is already open keeps its own.
void CZpConSession::SetSSL(int channel, bool ssl, const CString& caFile) {
    if (channel < 0 || channel >= kChannels) return;
    std::lock_guard<std::mutex> g(m_mutex);
    m_bSSL[channel] = ssl;
    m_strCAFile[channel] = Narrow(caFile);
}

// Returns without waiting for the connection; OnConnected or OnConnectFailed reports the outcome
// from the new thread, unless a stop comes first.
void CZpConSession::Connect(int channel, const CString& host, std::uint16_t port, PROXY_TYPE proxyType,
                            const CString& proxyHost, std::uint16_t proxyPort, const CString& proxyUser,
                            const CString& proxyPassword) {
    if (channel < 0 || channel >= kChannels) return;
    // Ends the channel's earlier link. It comes before the lock below because Disconnect takes
    // m_mutex itself.
    Disconnect(channel);
    auto link = std::make_shared<Link>();
    link->owner = this;
    link->channel = channel;
    link->host = Narrow(host);
    link->port = port;
    link->proxyType = proxyType;
    link->proxyHost = Narrow(proxyHost);
    link->proxyPort = proxyPort;
    link->proxyUser = Narrow(proxyUser);
    link->proxyPassword = Narrow(proxyPassword);
    // Held until the thread member is assigned. The new thread needs this mutex before its first
    // callback, so a Disconnect made from there finds link->thread set.
    std::lock_guard<std::mutex> g(m_mutex);
    link->tls = m_bSSL[channel];
    link->caFile = m_strCAFile[channel];
    m_link[channel] = link;
    // The thread holds its own reference: a link taken away while its thread still runs stays valid.
    link->thread = std::thread([link] { link->Run(); });
}

// Moving the link out under the lock gives it to one caller only: of two Disconnect calls at once,
// one joins the thread and the other gets null.
std::shared_ptr<CZpConSession::Link> CZpConSession::Take(int channel) {
    std::lock_guard<std::mutex> g(m_mutex);
    std::shared_ptr<Link> l = std::move(m_link[channel]);
    m_link[channel].reset();
    return l;
}

void CZpConSession::Disconnect(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    std::shared_ptr<Link> link = Take(channel);
    if (!link) return;
    // Set before Wake, so the roused thread sees a stop and does not report a failed or lost
    // connection.
    link->stop = true;
    link->Wake();
    // A thread cannot join itself, so a Disconnect made from a callback detaches it and Run winds
    // down afterwards. From another thread, join returns once the link's last callback is over.
    // m_mutex must not be held here, since the reader may need it to finish.
    if (link->thread.joinable()) {
        if (link->thread.get_id() == std::this_thread::get_id()) link->thread.detach();
        else link->thread.join();
    }
}

void CZpConSession::Close() {
    Disconnect(0);
    Disconnect(1);
    std::lock_guard<std::mutex> g(m_mutex);
    m_pHandler = nullptr;
}

// False while the link is still connecting, and again after a loss, although the ended link stays
// in m_link until Disconnect or the next Connect.
bool CZpConSession::IsConnected(int channel) const {
    if (channel < 0 || channel >= kChannels) return false;
    std::lock_guard<std::mutex> g(m_mutex);
    return m_link[channel] && m_link[channel]->up;
}

// True means the whole frame was handed to the socket, not that the gateway accepted the request.
bool CZpConSession::Send(int channel, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
    std::shared_ptr<Link> link;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // A reference of its own keeps the link and its descriptor alive during the write even if
        // Disconnect takes it away. Writing outside m_mutex keeps a slow peer from blocking the
        // rest of the session.
        link = m_link[channel];
    }
    if (!link || !link->up) {
        Log(3, "request " + Hex(code) + " dropped: channel " + std::to_string(channel) + " is not connected");
        return false;
    }
    std::vector<std::uint8_t> frame;
    tessfeed::AppendFrame(frame, code, seq, payload.data(), payload.size());
    const bool sent = link->Write(frame);
    // Login frames carry a password or a session text: nothing of them stays in freed memory.
    OPENSSL_cleanse(frame.data(), frame.size());
    // Part of the frame may already be out, and a following frame would then be read as its
    // remainder, so the connection cannot be used further.
    if (!sent) {
        Log(2, "request " + Hex(code) + ": sending failed on channel " + std::to_string(channel) + "; closing the connection");
        // The reader notices the shut socket and reports the loss.
        ::shutdown(link->fd, SHUT_RDWR);
    }
    return sent;
}

// The encoded payload is a second copy of the login besides the frame that Send wipes, so it is
// wiped here, whether or not the sending worked.
void CZpConSession::Login2(KVZ3_USERLOGIN& login) {
    std::vector<std::uint8_t> payload = zpconnect::ZpEncode(login);
    Send(0, zpconnect::REQ_LOGIN2, 0, payload);
    OPENSSL_cleanse(payload.data(), payload.size());
}

void CZpConSession::LoginMsgSvr(int channel, std::int64_t value, const std::string& session, const std::string& account,
                                const std::string& company, const std::string& environment) {
    if (channel < 0 || channel >= kChannels) return;
    zpconnect::MsgLoginRequest r{value, session, account, company, environment};
    std::vector<std::uint8_t> payload = zpconnect::ZpEncode(r);
    Send(channel, zpconnect::REQ_MSG_LOGIN, 0, payload);
    OPENSSL_cleanse(payload.data(), payload.size());
    // The request holds its own copy of the session text, wiped along with the payload; the
    // caller's string is left as it is.
    OPENSSL_cleanse(r.Session.data(), r.Session.size());
}

void CZpConSession::InitLoginInfo() { Send(0, zpconnect::REQ_LOGIN_INFO, 0, {}); }

// The first argument is ignored here and in the calls below. For the next page pass the last
// answer's GetOffset, until its IsFinish is non-zero.
void CZpConSession::GetOrderList(int, std::uint32_t accountId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_ORDER_LIST, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, accountId, offset}));
}
void CZpConSession::GetPositionList(int, std::uint32_t accountId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_POSITION_LIST, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, accountId, offset}));
}
// Depack accepts a page only if its start equals the number of records collected so far. With 200
// collected, a page that starts at 200 is added and a repeat of the page at 0 is left out.
void CZpConSession::GetGroupSymbolList(int, std::uint32_t groupId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_GROUP_SYMBOL_LIST, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, groupId, offset}));
}
void CZpConSession::GetGroupTradeTimeList(int, std::uint32_t groupId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_GROUP_TRADETIME_LIST, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, groupId, offset}));
}
void CZpConSession::GetMarginLevelList(int, std::uint32_t groupId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_MARGIN_LEVEL_LIST, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, groupId, offset}));
}
// The request's middle field, an account or group id in the other list calls, carries the symbol
// id here.
void CZpConSession::GetMarginLevelBatchUpdateList(int, std::uint32_t symbolId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_MARGIN_LEVEL_BATCH, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, symbolId, offset}));
}
void CZpConSession::GetDealTodayList(std::uint32_t accountId, std::uint32_t offset) {
    Send(0, zpconnect::REQ_DEAL_TODAY_LIST, 0, zpconnect::ZpEncode(zpconnect::ListRequest{0, accountId, offset}));
}

// Channel 0 only, with the login id in the request; Keepalive serves any valid channel and sends 0
// in its place.
void CZpConSession::KeepLive(std::uint32_t loginId) {
    Send(0, zpconnect::REQ_KEEPALIVE, 0, zpconnect::ZpEncode(zpconnect::KeepAliveRequest{loginId}));
}

void CZpConSession::Keepalive(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    Send(channel, zpconnect::REQ_KEEPALIVE, 0, zpconnect::ZpEncode(zpconnect::KeepAliveRequest{0}));
}

void CZpConSession::GetServerTime(int) { Send(0, zpconnect::REQ_SERVER_TIME, 0, {}); }

// The order's own Seq becomes the frame's sequence number, so the caller has to set it beforehand
// to match the answer to this order.
bool CZpConSession::PendOrder(int, KVZ3_DATA_ORDER& order) {
    return Send(0, zpconnect::REQ_PEND_ORDER, order.Seq, zpconnect::ZpEncode(order));
}

bool CZpConSession::UpdateOrder(KVZ3_DATA_ORDER& order) {
    return Send(0, zpconnect::REQ_UPDATE_ORDER, order.Seq, zpconnect::ZpEncode(order));
}

// seq returns as the message id of the cancel answer. Use a non-zero one, as 0 there means the
// server cancelled the order on its own.
bool CZpConSession::CancelOrder(std::uint32_t orderId, std::uint32_t userId, std::uint32_t seq, std::uint32_t groupId) {
    return Send(0, zpconnect::REQ_CANCEL_ORDER, seq, zpconnect::ZpEncode(zpconnect::CancelRequest{orderId, userId, groupId}));
}

// The sequence number is a separate argument here, where the order calls take it from the record.
bool CZpConSession::UpdatePosition(_st_Data2_Pos& pos, std::uint32_t seq) {
    return Send(0, zpconnect::REQ_UPDATE_POSITION, seq, zpconnect::ZpEncode(pos));
}

// Sends the request and leaves the connection open; closing it takes a separate Disconnect or
// Close.
void CZpConSession::LogOut2(std::uint32_t userId, std::uint32_t companyId) {
    Send(0, zpconnect::REQ_LOGOUT2, 0, zpconnect::ZpEncode(zpconnect::LogoutRequest{userId, companyId}));
}
