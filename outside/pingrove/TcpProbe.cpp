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

namespace pingrove {

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    int fd = -1;
    std::size_t index = 0;
    Clock::time_point start;
};

int ElapsedMs(Clock::time_point start) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return static_cast<int>(std::max<long long>(0, us / 1000));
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
    if (errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::vector<ProbeResult> ProbeConnects(const std::vector<ProbeTarget>& targets, int timeoutMs,
                                       const std::atomic<bool>* cancel) {
    std::vector<ProbeResult> results(targets.size());
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (cancel && cancel->load()) break;
        const Clock::time_point start = Clock::now();
        bool done = false;
        const int fd = StartConnect(targets[i], &done);
        if (fd < 0) continue;
        if (done) {
            results[i] = {true, ElapsedMs(start)};
            close(fd);
            continue;
        }
        pending.push_back({fd, i, start});
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (!pending.empty()) {
        if (cancel && cancel->load()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        std::vector<pollfd> fds;
        fds.reserve(pending.size());
        for (const Pending& p : pending) fds.push_back({p.fd, POLLOUT, 0});
        const int slice = static_cast<int>(std::min<long long>(left, 50));
        const int n = poll(fds.data(), fds.size(), slice);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        std::vector<Pending> still;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            const Pending& p = pending[k];
            if (fds[k].revents == 0) {
                still.push_back(p);
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 && (fds[k].revents & POLLOUT))
                results[p.index] = {true, ElapsedMs(p.start)};
            close(p.fd);
        }
        pending.swap(still);
    }
    for (const Pending& p : pending) close(p.fd);
    return results;
}

}  // namespace pingrove
