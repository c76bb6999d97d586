// A proxy on loopback for tests: HTTP CONNECT, SOCKS4a (user id only) or SOCKS5, with a user
// name and password, relaying bytes to the targets it is asked for. It records what it was asked.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

// One thread accepts, and each client gets a worker that answers the opening handshake and then
// relays until either side ends. The socket listens before the constructor returns, so a test may
// connect at once.
class TestProxy {
public:
    enum Kind { Http, Socks4, Socks5 };

    TestProxy(Kind kind, std::string user, std::string password)
        : kind_(kind), user_(std::move(user)), password_(std::move(password)) {
        // The address below leaves the port at zero, so the system picks a free one and
        // getsockname reads it back.
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the socket and the port are set.
        thread_ = std::thread([this] { Run(); });
    }
    // The accepting thread is joined before the workers because it is the one that adds to their
    // list. Relaying workers see the flag within one poll of 100 ms.
    ~TestProxy() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        for (std::thread& t : workers_) t.join();
        ::close(listen_);
    }
    int Port() const { return port_; }
    // "host:port" the first client asked for, once it was accepted; empty while not.
    std::string Target() const {
        std::lock_guard<std::mutex> g(m_);
        return targets_.empty() ? std::string() : targets_.front();
    }
    // Every accepted target in order.
    std::vector<std::string> Targets() const {
        std::lock_guard<std::mutex> g(m_);
        return targets_;
    }
    // Set for wrong credentials and also for an opening that is malformed or cut short.
    bool Refused() const { return refused_; }

private:
    // Reads exactly n bytes, since recv may deliver fewer at a time. False means the peer closed
    // or failed. Zero bytes succeed without touching the socket, which an empty SOCKS5 user name
    // or password needs.
    static bool ReadN(int fd, void* p, std::size_t n) {
        auto* b = static_cast<char*>(p);
        while (n) {
            const ssize_t r = ::recv(fd, b, n, 0);
            if (r <= 0) return false;
            b += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }
    // A short send counts as a failure. MSG_NOSIGNAL turns a write to a closed peer into an error
    // instead of a SIGPIPE that would end the test program.
    static bool WriteAll(int fd, const void* p, std::size_t n) {
        return ::send(fd, p, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
    }
    // Three bytes become four characters of six bits each. A single leftover byte is padded with
    // two signs: "M" is 0x4D, which splits into 19 and 16 and gives "TQ==". The casts keep bytes
    // from 0x80 up from spreading their sign into the other bits.
    static std::string Base64(const std::string& in) {
        static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::size_t i = 0;
        for (; i + 2 < in.size(); i += 3) {
            const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
            out += t[v >> 18], out += t[(v >> 12) & 63], out += t[(v >> 6) & 63], out += t[v & 63];
        }
        if (i + 1 == in.size()) {
            const unsigned v = (unsigned char)in[i] << 16;
            out += t[v >> 18], out += t[(v >> 12) & 63], out += "==";
        } else if (i + 2 == in.size()) {
            const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
            out += t[v >> 18], out += t[(v >> 12) & 63], out += t[(v >> 6) & 63], out += '=';
        }
        return out;
    }

    // Opens the tunnel; the target port, or 0 when refused.
    int HandShake(int fd, std::string& host) {
        if (kind_ == Http) {
            std::string head;
            // Read one byte at a time so that nothing behind the blank line is taken. Those bytes
            // already belong to the tunnel, and the relay has to find them in the socket.
            char c;
            while (head.find("\r\n\r\n") == std::string::npos && ReadN(fd, &c, 1)) head += c;
            // The line end is part of the search, so a longer value that merely begins with the
            // right one does not pass.
            const bool auth = head.find("Proxy-Authorization: Basic " + Base64(user_ + ":" + password_) + "\r\n") !=
                              std::string::npos;
            if (head.rfind("CONNECT ", 0) != 0 || !auth) {
                refused_ = true;  // before the answer, which the client acts on at once
                WriteAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", 47);
                return 0;
            }
            const std::string target = head.substr(8, head.find(' ', 8) - 8);
            host = target.substr(0, target.rfind(':'));
            SetTarget(target);  // before the answer, which the client acts on at once
            WriteAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n", 39);
            return std::stoi(target.substr(target.rfind(':') + 1));
        }
        if (kind_ == Socks4) {
            unsigned char req[8];
            // Version 4 and command 1, connect. The port follows in bytes 2 and 3 and the address
            // in bytes 4 to 7.
            if (!ReadN(fd, req, 8) || req[0] != 4 || req[1] != 1) return 0;
            auto readZ = [fd](std::string& out) {
                char c;
                while (ReadN(fd, &c, 1)) {
                    if (c == '\0') return true;
                    out += c;
                }
                return false;
            };
            std::string id;
            if (!readZ(id)) return 0;
            // High byte first: 0x1F and 0x90 make 8080.
            const int port = req[2] << 8 | req[3];
            // An address of the form 0.0.0.x with x not zero marks SOCKS4a: the host name follows
            // the user id, also ended by a zero. The id therefore has to be read first.
            if (req[4] == 0 && req[5] == 0 && req[6] == 0 && req[7] != 0) {
                if (!readZ(host)) return 0;
            } else {
                host = std::to_string(req[4]) + "." + std::to_string(req[5]) + "." + std::to_string(req[6]) + "." +
                       std::to_string(req[7]);
            }
            if (id != user_) {
                refused_ = true;
                // The answer contains zero bytes, so its length is given outright. 0x5B refuses
                // and 0x5A below grants.
                WriteAll(fd, "\0\x5B\0\0\0\0\0\0", 8);
                return 0;
            }
            SetTarget(host + ":" + std::to_string(port));
            WriteAll(fd, "\0\x5A\0\0\0\0\0\0", 8);
            return port;
        }
        unsigned char h[2];
        if (!ReadN(fd, h, 2) || h[0] != 5) return 0;
        std::string methods(h[1], '\0');
        // Method 2 is user name and password. A client that does not offer it is dropped without
        // an answer.
        if (!ReadN(fd, methods.data(), methods.size()) || methods.find('\2') == std::string::npos) return 0;
        WriteAll(fd, "\5\2", 2);
        unsigned char v, ul, pl;
        if (!ReadN(fd, &v, 1) || !ReadN(fd, &ul, 1)) return 0;
        std::string u(ul, '\0');
        if (!ReadN(fd, u.data(), ul) || !ReadN(fd, &pl, 1)) return 0;
        std::string p(pl, '\0');
        if (!ReadN(fd, p.data(), pl)) return 0;
        const bool ok = u == user_ && p == password_;
        if (!ok) refused_ = true;
        WriteAll(fd, ok ? "\1\0" : "\1\1", 2);
        if (!ok) return 0;
        unsigned char req[5];
        // Accepts a connect (1) to a host name (address type 3). The fifth byte is the length of
        // that name, which is why it is read along with the header.
        if (!ReadN(fd, req, 5) || req[1] != 1 || req[3] != 3) return 0;
        host.assign(req[4], '\0');
        unsigned char port[2];
        if (!ReadN(fd, host.data(), req[4]) || !ReadN(fd, port, 2)) return 0;
        SetTarget(host + ":" + std::to_string(port[0] << 8 | port[1]));
        // Success is reported before Serve dials the target, so a target that cannot be reached
        // shows up to the client as a closed connection.
        const unsigned char rep[10] = {5, 0, 0, 1, 127, 0, 0, 1, 0, 0};
        WriteAll(fd, rep, sizeof rep);
        return port[0] << 8 | port[1];
    }

    void SetTarget(const std::string& t) {
        std::lock_guard<std::mutex> g(m_);
        targets_.push_back(t);
    }

    void Run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The time limit brings the loop back to look at the stop flag even when nobody
            // connects.
            if (::poll(&p, 1, 100) <= 0) continue;
            if (stop_) return;
            const int client = ::accept(listen_, nullptr, nullptr);
            if (client < 0) continue;
            workers_.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client) {
        std::string host;
        // Zero stands for a refusal, so a request for port 0 is treated as one too.
        const int port = HandShake(client, host);
        if (port == 0) {
            refused_ = true;
            ::close(client);
            return;
        }
        const int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The host has to be a dotted IPv4 address, as names are not resolved here.
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        if (::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            char buf[16384];
            while (!stop_) {
                // The two sockets sit at 0 and 1, so 1 - i below is the opposite side.
                pollfd fds[2] = {{client, POLLIN, 0}, {up, POLLIN, 0}};
                if (::poll(fds, 2, 100) <= 0) continue;
                bool done = false;
                for (int i = 0; i < 2 && !done; ++i) {
                    // A hangup or an error sets revents too. The recv that follows then returns
                    // zero or less and ends the relay in both directions.
                    if (!fds[i].revents) continue;
                    const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                    done = n <= 0 || !WriteAll(fds[1 - i].fd, buf, static_cast<std::size_t>(n));
                }
                if (done) break;
            }
        }
        ::close(up);
        ::close(client);
    }

    Kind kind_;
    std::string user_, password_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> refused_{false};
    // Guards targets_, which the workers append to while the test reads it.
    mutable std::mutex m_;
    std::vector<std::string> targets_;
    std::vector<std::thread> workers_;  // touched by the accepting thread only, until it is joined
    std::thread thread_;
};
