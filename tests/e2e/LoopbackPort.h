#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace kvz3test {

// A free loopback port for a server a test stops and starts again on the same number. It lies
// below the kernel's range for ports it hands out itself, so no connection or server made in the
// meantime, by any process, is given it (one from that range was sometimes taken by the time the
// server came back).
inline int SteadyLoopbackPort() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    const bool below = low > 11000;
    std::mt19937 pick(std::random_device{}());
    std::uniform_int_distribution<int> port(10000, below ? low - 1 : 10000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = below ? htons(static_cast<std::uint16_t>(port(pick))) : 0;
        const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t n = sizeof a;
        if (free) ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        ::close(s);
        if (free) return ntohs(a.sin_port);
    }
    return 0;
}

}  // namespace kvz3test
