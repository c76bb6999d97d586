/*
 * Relays bytes between SOCKS5 clients and the loopback targets they ask for. Start binds the port
 * and starts the accept thread, which gives each client a thread of its own for the hand-shake and
 * then the two-way copy. The eventfd in m_wake stands in every poll, and Stop writes it once while
 * no thread reads it, so it stays readable until they have all left. Tunnels and granted targets
 * are shared under m_mutex; the refusal count is atomic.
 */
#include "sim/proxy/Socks5Proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sim {

namespace {

// Milliseconds of silence allowed, counted afresh at each poll in ReadN, so it does not bound the
// hand-shake as a whole.
constexpr int kHandShakeMs = 5000;

// Reply codes of RFC 1928.
// kNoReply: the hand-shake ended before a request was read, so no reply is owed.
constexpr std::uint8_t kNoReply = 0xFF, kGranted = 0, kFailure = 1, kNotAllowed = 2, kRefused = 5, kNoCommand = 7, kNoAddressType = 8;

// Goes on after short writes: of 10 bytes with 4 taken, the next round sends the other 6.
// MSG_NOSIGNAL makes a closed peer a plain false instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const void* data, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    while (n) {
        const ssize_t w = ::send(fd, b, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool IsLoopback(const in_addr& a) { return (ntohl(a.s_addr) >> 24) == 127; }

bool IsLoopback(const sockaddr* a) {
    if (a->sa_family == AF_INET) return IsLoopback(reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    if (a->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    return false;
}

}  // namespace

Socks5Proxy::Socks5Proxy(Socks5Options options) : m_options(std::move(options)), m_port(m_options.port) {}

Socks5Proxy::~Socks5Proxy() { Stop(); }

bool Socks5Proxy::Start() {
    if (m_listen >= 0) return true;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(m_port));
    if (::inet_pton(AF_INET, m_options.host.c_str(), &a.sin_addr) != 1 || !IsLoopback(a.sin_addr) ||
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    // With port 0 the system chose one; keeping it here makes the next Start bind the same port.
    m_port = ntohs(a.sin_port);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        ::close(s);
        return false;
    }
    // Set only once nothing can fail any more, since Running and Stop go by it, and before the
    // thread starts, since Accept polls it.
    m_listen = s;
    m_accept = std::thread([this] { Accept(); });
    return true;
}

void Socks5Proxy::Stop() {
    if (m_listen < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(m_wake, &one, sizeof one);
    // The accept thread is joined first, so no tunnel can be added after the list is taken below.
    m_accept.join();
    std::vector<Tunnel> tunnels;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        tunnels.swap(m_tunnels);
    }
    // Joined without the lock: Serve takes m_mutex to record its target, and waiting for it with
    // the lock held would deadlock. The descriptors are closed only afterwards, while no thread
    // can still be polling them.
    for (Tunnel& t : tunnels) t.thread.join();
    ::close(m_listen);
    ::close(m_wake);
    m_listen = m_wake = -1;
}

std::vector<std::string> Socks5Proxy::Targets() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_targets;
}

void Socks5Proxy::Accept() {
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard<std::mutex> g(m_mutex);
        // Tunnels that ended are joined here, so a long run keeps no finished threads.
        for (auto it = m_tunnels.begin(); it != m_tunnels.end();) {
            // The flag is the thread's last step, so this join hardly waits.
            if (*it->done) {
                it->thread.join();
                it = m_tunnels.erase(it);
            } else {
                ++it;
            }
        }
        // Shared, because the Tunnel entries move when the vector grows or erases, while the
        // thread still has to reach its flag.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_tunnels.push_back({std::thread([this, client, done] {
                                 Serve(client);
                                 *done = true;
                             }),
                             done});
    }
}

// Reads exactly n bytes, or returns false on silence, Stop, a closed peer or an error. With n of
// 0, as for an empty password, it returns true without polling.
bool Socks5Proxy::ReadN(int fd, void* data, std::size_t n) const {
    auto* b = static_cast<std::uint8_t*>(data);
    while (n) {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int r = ::poll(p, 2, kHandShakeMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || p[1].revents) return false;
        const ssize_t got = ::recv(fd, b, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        b += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// On failure `reply` tells Serve what to send: nothing before the request's head is read, kFailure
// from then on unless a later step sets a closer code.
int Socks5Proxy::HandShake(int client, std::string& target, std::uint8_t& reply) {
    reply = kNoReply;
    std::uint8_t head[2];
    if (!ReadN(client, head, 2) || head[0] != 5 || head[1] == 0) return -1;
    std::uint8_t methods[255];
    if (!ReadN(client, methods, head[1])) return -1;
    // Method 0 is no authentication, 2 is user name and password; the client must have offered the
    // one wanted here.
    const std::uint8_t wanted = m_options.user.empty() ? 0 : 2;
    if (std::memchr(methods, wanted, head[1]) == nullptr) {
        ++m_refusals;
        WriteAll(client, "\x05\xFF", 2);
        return -1;
    }
    const std::uint8_t chosen[2] = {5, wanted};
    if (!WriteAll(client, chosen, 2)) return -1;
    if (wanted == 2) {
        std::uint8_t v[2];
        // This sub-negotiation has its own version number, 1 and not 5. The second byte is the
        // user name's length.
        if (!ReadN(client, v, 2) || v[0] != 1) return -1;
        std::string user(v[1], '\0');
        std::uint8_t plen = 0;
        if (!ReadN(client, user.data(), user.size()) || !ReadN(client, &plen, 1)) return -1;
        std::string password(plen, '\0');
        if (!ReadN(client, password.data(), password.size())) return -1;
        const bool ok = user == m_options.user && password == m_options.password;
        // Counted before the answer goes: whoever reads the refusal may ask for the count at once.
        if (!ok) ++m_refusals;
        const std::uint8_t answer[2] = {1, static_cast<std::uint8_t>(ok ? 0 : 1)};
        if (!WriteAll(client, answer, 2) || !ok) return -1;
    }
    std::uint8_t req[4];
    if (!ReadN(client, req, 4) || req[0] != 5) return -1;
    reply = kFailure;
    std::string host;
    // Address types: 1 is four IPv4 bytes, 3 a length byte and a name, 4 sixteen IPv6 bytes.
    if (req[3] == 1) {
        std::uint8_t ip[4];
        if (!ReadN(client, ip, 4)) return -1;
        char text[INET_ADDRSTRLEN];
        host = ::inet_ntop(AF_INET, ip, text, sizeof text);
    } else if (req[3] == 3) {
        std::uint8_t n = 0;
        if (!ReadN(client, &n, 1)) return -1;
        host.assign(n, '\0');
        if (!ReadN(client, host.data(), n)) return -1;
    } else if (req[3] == 4) {
        std::uint8_t ip[16];
        if (!ReadN(client, ip, 16)) return -1;
        char text[INET6_ADDRSTRLEN];
        host = ::inet_ntop(AF_INET6, ip, text, sizeof text);
    } else {
        ++m_refusals;
        reply = kNoAddressType;
        return -1;
    }
    std::uint8_t portBytes[2];
    if (!ReadN(client, portBytes, 2)) return -1;
    // High byte first: 0x1F 0x90 is 31 * 256 + 144 = 8080.
    const int port = portBytes[0] << 8 | portBytes[1];
    // Looked at only after address and port are read: closing a socket with unread input can reset
    // the connection and lose the reply.
    if (req[1] != 1) {
        ++m_refusals;
        reply = kNoCommand;
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(res, ::freeaddrinfo);
    int up = -1;
    reply = kRefused;
    // Takes the first address that connects. The test is on the resolved address and not the name,
    // so a name that leads off this machine is refused too.
    for (addrinfo* a = res; a && up < 0; a = a->ai_next) {
        // A demo proxy: it reaches the broker on this machine and nothing else.
        if (!IsLoopback(a->ai_addr)) {
            reply = kNotAllowed;
            continue;
        }
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s >= 0 && ::connect(s, a->ai_addr, a->ai_addrlen) == 0) up = s;
        else if (s >= 0) ::close(s);
    }
    if (up < 0) {
        ++m_refusals;
        return -1;
    }
    target = host + ":" + std::to_string(port);
    reply = kGranted;
    return up;
}

void Socks5Proxy::Serve(int client) {
    std::string target;
    std::uint8_t reply = kNoReply;
    const int up = HandShake(client, target, reply);
    // The bound address is not told: clients of a CONNECT skip it.
    const std::uint8_t answer[10] = {5, reply, 0, 1, 127, 0, 0, 1, 0, 0};
    if (up < 0) {
        if (reply != kNoReply) WriteAll(client, answer, sizeof answer);
        ::close(client);
        return;
    }
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Recorded before the grant is sent, so a client that has read the grant finds its target
        // in Targets.
        m_targets.push_back(target);
    }
    const int one = 1;
    ::setsockopt(up, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (WriteAll(client, answer, sizeof answer)) {
        std::uint8_t buf[16384];
        for (bool open = true; open;) {
            pollfd p[3] = {{client, POLLIN, 0}, {up, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (::poll(p, 3, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (p[2].revents) break;
            for (int i = 0; i < 2 && open; ++i) {
                // Any event counts, hang-ups and errors included: recv then returns 0 or less and
                // ends the loop.
                if (!p[i].revents) continue;
                const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                // Each chunk goes out to the other side before the next read, so one buffer serves
                // both directions. When either side closes, the whole tunnel ends.
                open = n > 0 && WriteAll(p[1 - i].fd, buf, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(up);
    ::close(client);
}

}  // namespace sim
