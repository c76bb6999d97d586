// A SOCKS5 proxy on loopback for the demo: CONNECT only, to loopback targets only, without
// authentication or with a user name and password (RFC 1929) when one is set. Stop closes the
// listener and every tunnel, as a proxy that went away does; Start opens it again on the same
// port, so a terminal whose network settings name that port finds it back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct Socks5Options {
    std::string host = "127.0.0.1";
    int port = 0;          // 0: a free port, kept for the next Start
    std::string user;      // empty: no authentication asked
    std::string password;
};

class Socks5Proxy {
public:
    explicit Socks5Proxy(Socks5Options options);
    ~Socks5Proxy();
    Socks5Proxy(const Socks5Proxy&) = delete;
    Socks5Proxy& operator=(const Socks5Proxy&) = delete;

    // False when it cannot listen (the port is taken). Started twice, it stays as it is.
    bool Start();
    // Closes the listener and every tunnel; returns once no thread of it runs.
    void Stop();
    bool Running() const { return m_listen >= 0; }
    int Port() const { return m_port; }
    // "host:port" of every CONNECT granted so far, in order.
    std::vector<std::string> Targets() const;
    // Hand-shakes refused (method, user, command or target).
    int Refusals() const { return m_refusals.load(); }

private:
    void Accept();
    void Serve(int client);
    // The target's connected socket, or -1 (the reply code in `reply`).
    int HandShake(int client, std::string& target, std::uint8_t& reply);
    bool ReadN(int fd, void* data, std::size_t n) const;

    struct Tunnel {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    Socks5Options m_options;
    int m_port = 0;
    int m_listen = -1;
    int m_wake = -1;  // readable once Stop is asked: every thread's poll returns
    std::thread m_accept;
    mutable std::mutex m_mutex;
    std::vector<Tunnel> m_tunnels;
    std::vector<std::string> m_targets;
    std::atomic<int> m_refusals{0};
};

}  // namespace sim
