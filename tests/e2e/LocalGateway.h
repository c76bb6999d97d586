// A trading gateway peer for the end-to-end tests: it speaks the gateway protocol on a loopback
// port and answers a login, the login information, the lists (the demo broker's products as
// trading symbols) and keep-alives, the way the broker does.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalGateway {
public:
    LocalGateway();
    ~LocalGateway();
    bool Start();
    void Stop();
    int Port() const { return m_port; }
    std::string Password() const {
        std::lock_guard<std::mutex> g(m_mu);
        return m_password;
    }
    int Logins() const { return m_logins; }
    std::uint32_t groupId = 5;
    std::uint32_t accountId = 810001;
    std::uint32_t userId = 77;

private:
    void Run();
    void Serve(int fd);
    void Send(int fd, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_logins{0};
    std::thread m_thread;
    mutable std::mutex m_mu;
    std::string m_password;
    std::vector<int> m_clients;
};
