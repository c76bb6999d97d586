/*
 * Measures TCP servers on the calling thread, with no locks or extra threads. ProbeConnects starts
 * the connects one after another through StartConnect, then one poll loop moves each open socket
 * on from Connecting, to Asking and Reading if there is an exchange. A Pending entry owns its
 * socket until it leaves the list, and its index names the result slot to fill. What is already in
 * that slot stays, so a later failure, timeout or cancel keeps the connect time.
 */
#include "outside/pingrove/TcpProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace pingrove {

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { Connecting, Asking, Reading };

struct Pending {
    int fd = -1;
    std::size_t index = 0;
    Clock::time_point start;
    Phase phase = Phase::Connecting;
    std::size_t sent = 0;
    std::vector<std::uint8_t> received;
};

// Rounded up: a loopback answer in a fraction of a millisecond is not "0 ms".
int ElapsedMs(Clock::time_point start) {
    // 1 us gives (1 + 999) / 1000 = 1 ms, 1000 us still 1 ms and 1001 us 2 ms; the max covers a
    // reading of 0 us.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return static_cast<int>(std::max<long long>(1, (us + 999) / 1000));
}

// Starts a non-blocking connect; -1 when the target cannot be tried at all.
int StartConnect(const ProbeTarget& t, bool* done) {
    *done = false;
    if (t.port <= 0 || t.port > 65535 || t.host.empty()) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(t.port);
    if (getaddrinfo(t.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return -1;
    // Just the first address found is tried, so a host with several addresses is judged by that
    // one.
    int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        return -1;
    }
    const int rc = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (rc == 0) {
        *done = true;  // accepted at once (loopback can do that)
        return fd;
    }
    // EINPROGRESS is the normal outcome of a non-blocking connect; the poll loop learns the result
    // later.
    if (errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::vector<ProbeResult> ProbeConnects(const std::vector<ProbeTarget>& targets, int timeoutMs,
                                       const std::atomic<bool>* cancel, const ProbeExchange* exchange) {
    std::vector<ProbeResult> results(targets.size());
    std::vector<Pending> pending;
    // An accepted connection: done without an exchange, else its question goes out next.
    auto accepted = [&](Pending& p) {
        results[p.index].connected = true;
        results[p.index].latencyMs = ElapsedMs(p.start);
        if (!exchange) return false;
        p.phase = Phase::Asking;
        return true;
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (cancel && cancel->load()) break;
        Pending p;
        p.index = i;
        // Taken before the name lookup, so the latency includes the time to resolve the host.
        p.start = Clock::now();
        bool done = false;
        p.fd = StartConnect(targets[i], &done);
        if (p.fd < 0) continue;
        if (done && !accepted(p)) {
            close(p.fd);
            continue;
        }
        pending.push_back(std::move(p));
    }
    // The time limit starts after all connects have been started; lookups before this point do not
    // use it up. With a timeout of 0 the loop ends at once and just connects accepted immediately
    // are reported.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (!pending.empty()) {
        if (cancel && cancel->load()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        // Rebuilt each round in the order of pending, so that fds[k] and pending[k] are the same
        // connection.
        std::vector<pollfd> fds;
        fds.reserve(pending.size());
        for (const Pending& p : pending)
            fds.push_back({p.fd, static_cast<short>(p.phase == Phase::Reading ? POLLIN : POLLOUT), 0});
        const int slice = static_cast<int>(std::min<long long>(left, 50));
        const int n = poll(fds.data(), fds.size(), slice);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        std::vector<Pending> still;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            Pending& p = pending[k];
            bool keep = true;
            if (fds[k].revents == 0) {
                keep = true;
            } else if (p.phase == Phase::Connecting) {
                int err = 0;
                socklen_t len = sizeof err;
                // A socket also becomes ready when its connect fails, so SO_ERROR decides. Without
                // an exchange accepted() fills the result and returns false, which closes the
                // socket as finished.
                keep = getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 && (fds[k].revents & POLLOUT) &&
                       accepted(p);
            } else if (p.phase == Phase::Asking) {
                // The socket may take just part of the question; sent remembers where the next
                // round goes on.
                const ssize_t w = send(p.fd, exchange->question.data() + p.sent, exchange->question.size() - p.sent, MSG_NOSIGNAL);
                if (w > 0) p.sent += static_cast<std::size_t>(w);
                else if (errno != EINTR && errno != EAGAIN) keep = false;
                if (p.sent >= exchange->question.size()) p.phase = Phase::Reading;
            } else {
                std::uint8_t buf[512];
                const ssize_t r = recv(p.fd, buf, sizeof buf, 0);
                if (r > 0) {
                    p.received.insert(p.received.end(), buf, buf + r);
                    ProbeResult& out = results[p.index];
                    const int got = exchange->answer(p.received, out);
                    if (got > 0) {
                        out.answered = true;
                        out.latencyMs = ElapsedMs(p.start);
                    }
                    // Both a whole answer (1) and a wrong one (-1) end the connection; 0 waits for
                    // more bytes.
                    keep = got == 0;
                } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                    keep = false;
                }
            }
            if (keep) still.push_back(std::move(p));
            else close(p.fd);
        }
        pending.swap(still);
    }
    // Sockets left over after the deadline, a cancel or a poll error are closed here.
    for (const Pending& p : pending) close(p.fd);
    return results;
}

}  // namespace pingrove
