// A small HTTP server on loopback for the tests: plain or TLS with a throwaway CA made at start
// (its certificate written to a file the client can be told to trust). Each connection is
// answered on a thread of its own by the test's handler.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One request as Serve cut it up. headers keeps the whole head, request line included, up to the
// blank line; body is what followed that line.
struct TestHttpRequest {
    std::string method, target, headers, body;
};

// One thread accepts connections and starts a worker for each; stop_ tells them to finish. The
// handler runs on those workers, several at a time when clients connect in parallel, so state it
// captures needs its own protection and must outlive the server.
class HttpTestServer {
public:
    // The handler returns the raw reply; an empty text closes the connection without a reply,
    // "HANG" keeps it open and silent until the server stops, and "TRICKLE" sends a reply whose
    // body arrives a byte every 100 ms and never ends.
    using Handler = std::function<std::string(const TestHttpRequest&)>;

    // san: the names the server's certificate is valid for.
    HttpTestServer(Handler handler, bool tls, const std::string& caFile = std::string(),
                   const char* san = "IP:127.0.0.1,DNS:localhost")
        : handler_(std::move(handler)) {
        // A client that drops the connection (say, refusing our certificate) must not kill the
        // test process when the TLS layer writes to the closed socket.
        ::signal(SIGPIPE, SIG_IGN);
        if (tls) MakeTls(caFile, san);
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed address leaves the port at 0, which asks the system for a free one, so test
        // runs side by side do not collide. The getsockname call below reads back the number
        // chosen.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last: listen_ and ctx_ do not change from here until the destructor has joined
        // the threads, which is why they are read without a lock.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~HttpTestServer() {
        stop_ = true;
        // The acceptor goes first, so that no worker can be added after the list is taken.
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            // Joining under the lock could deadlock, since a worker needs mutex_ to record its
            // request; the list is moved out and joined unlocked.
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
        ::close(listen_);
        if (ctx_) SSL_CTX_free(ctx_);
    }

    int port() const { return port_; }
    std::string Url(const std::string& path, const char* host = "127.0.0.1") const {
        return std::string(ctx_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
    }
    // Counted before the handler runs, so a request that hangs or gets no reply is included.
    int requests() const { return requests_; }
    std::vector<TestHttpRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // Each extra header must bring its own \r\n, because the \r\n added after them is the blank
    // line that ends the head.
    static std::string Reply(int status, const std::string& body, const std::string& extraHeaders = std::string()) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }
    // Sends the body as one chunk with its size in hex, so 26 bytes are announced as "1a"; the
    // chunk of size 0 ends the reply.
    static std::string Chunked(const std::string& body) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx", body.size());
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + std::string(size) + "\r\n" + body +
               "\r\n0\r\n\r\n";
    }

private:
    // Owns the socket and the TLS session, so every early return in Serve closes both. The session
    // goes first because SSL_shutdown still writes to the socket.
    struct Conn {
        int fd = -1;
        SSL* ssl = nullptr;
        ~Conn() {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            if (fd >= 0) ::close(fd);
        }
        long Read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : ::recv(fd, buf, static_cast<std::size_t>(n), 0); }
        void Write(const std::string& s) {
            // One call may take only part of the text, so the loop goes on from off. A failed
            // write drops the rest silently: the client may have left on purpose.
            std::size_t off = 0;
            while (off < s.size()) {
                const long w = ssl ? SSL_write(ssl, s.data() + off, static_cast<int>(s.size() - off))
                                   : ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
                if (w <= 0) return;
                off += static_cast<std::size_t>(w);
            }
        }
    };

    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms limit lets the loop look at stop_ again; a bare accept could block the
            // destructor's join for good.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            // Finished threads stay in the list until the destructor, since destroying a thread
            // that was not joined ends the process.
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // True also when the peer has closed, in which case the next read returns 0; false on a stop
    // or a poll error.
    bool WaitReadable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r > 0) return true;
            if (r < 0) return false;
        }
        return false;
    }

    void Serve(int fd) {
        Conn c;
        c.fd = fd;
        if (ctx_) {
            c.ssl = SSL_new(ctx_);
            SSL_set_fd(c.ssl, fd);
            if (SSL_accept(c.ssl) != 1) return;  // e.g. the client refused our certificate
        }
        std::string data;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            // Bytes the TLS layer has already decrypted no longer show on the socket, so polling
            // for them could wait for data that never comes.
            if (!(c.ssl && SSL_pending(c.ssl) > 0) && !WaitReadable(fd)) return;
            const long n = c.Read(buf, sizeof buf);
            if (n <= 0) return;
            data.append(buf, static_cast<std::size_t>(n));
        }
        TestHttpRequest req;
        const std::string head = data.substr(0, headerEnd);
        // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // position 4.
        const auto sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        req.method = head.substr(0, sp1);
        req.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
        req.headers = head;
        std::size_t want = 0;
        const auto cl = head.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and stoul stops at the \r after the digits.
        // Without the header want stays 0 and no more is read.
        if (cl != std::string::npos) want = std::stoul(head.substr(cl + 16));
        req.body = data.substr(headerEnd + 4);
        while (req.body.size() < want) {
            if (!(c.ssl && SSL_pending(c.ssl) > 0) && !WaitReadable(fd)) return;
            const long n = c.Read(buf, sizeof buf);
            if (n <= 0) break;
            req.body.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(req);
        }
        // Called without the lock, so a slow handler holds up neither seen() nor other
        // connections.
        const std::string reply = handler_(req);
        if (reply == "HANG") {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
        if (reply == "TRICKLE") {
            // At ten bytes a second the promised million would take over a day: the client sees
            // steady progress but no end.
            c.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            while (!stop_) {
                c.Write("x");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return;
        }
        c.Write(reply);
    }

    // Without an issuer the certificate names itself as issuer, which makes it a root. The caller
    // owns the result.
    static X509* MakeCert(EVP_PKEY* key, EVP_PKEY* signer, X509* issuer, const char* cn, bool ca, const char* san) {
        X509* x = X509_new();
        // The value 2 means X.509 version 3, the version that allows extensions.
        X509_set_version(x, 2);
        static std::atomic<long> serial{1};
        ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
        // Valid from an hour ago, so that a slightly different clock does not reject it, until a
        // day from now.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 86400);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        // "hash" and "keyid" below are worked out from the certificates given here. The issuer
        // must already carry its key identifier, so the CA is made before the server certificate.
        X509V3_set_ctx(&v3, issuer ? issuer : x, x, nullptr, nullptr, 0);
        const auto add = [&](int nid, const char* value) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            X509_add_ext(x, ext, -1);
            // X509_add_ext stores a copy, so this one is freed here.
            X509_EXTENSION_free(ext);
        };
        if (ca) {
            add(NID_basic_constraints, "critical,CA:TRUE");
            add(NID_key_usage, "critical,keyCertSign,cRLSign");
            add(NID_subject_key_identifier, "hash");
        } else {
            add(NID_basic_constraints, "CA:FALSE");
            add(NID_subject_alt_name, san);
            add(NID_ext_key_usage, "serverAuth");
            add(NID_authority_key_identifier, "keyid");
        }
        // Signed last, because the signature covers everything set above.
        X509_sign(x, signer, EVP_sha256());
        return x;
    }

    void MakeTls(const std::string& caFile, const char* san) {
        EVP_PKEY* caKey = EVP_EC_gen("P-256");
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* ca = MakeCert(caKey, caKey, nullptr, "KVZ3 Test CA", true, nullptr);
        X509* cert = MakeCert(key, caKey, ca, "localhost", false, san);
        if (!caFile.empty()) {
            std::FILE* f = std::fopen(caFile.c_str(), "wb");
            PEM_write_X509(f, ca);
            std::fclose(f);
        }
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own references to the certificate and key, so the local ones can
        // go.
        X509_free(cert);
        X509_free(ca);
        EVP_PKEY_free(key);
        EVP_PKEY_free(caKey);
    }

    Handler handler_;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    // Guards workers_ and seen_; the flag and the counter are atomic instead.
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<TestHttpRequest> seen_;
};
