/*
 * Serves the demo broker's HTTP and HTTPS addresses with a thread for each connection. Start makes
 * the certificates, opens the listening sockets and then runs AcceptLoop on them; Serve reads one
 * request, delays or drops it when told to, has Handle choose the reply and writes it, after
 * Malform has spoiled it if that is switched on. Sign-ins leave sids, tokens and tickets in maps
 * that later requests look up, and the threads share these maps, the customers and the counters
 * under mutex_. WriteWebConfig needs the ports and certificates, so it belongs after Start.
 */
#include "sim/web/WebServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/CString.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"

namespace sim {

namespace {

// One MiB. Serve applies it to the request head while reading and to the announced body length
// before waiting for the body.
constexpr std::size_t kMaxRequest = 1u << 20;

// Returns s as a quoted JSON string. Quotes and backslashes are escaped, control characters are
// dropped rather than escaped, and UTF-8 bytes pass through unchanged.
std::string Json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

std::string WebServerRandomHex(std::size_t n) {
    static std::atomic<unsigned long long> counter{0x9e3779b97f4a7c15ull};
    std::string out;
    // The counter moves on at each call, so two calls in the same clock tick still start from
    // different states. It is atomic, so callers need no lock.
    unsigned long long x = counter.fetch_add(0x632be59bd9b4e019ull) ^
                           static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    static const char kHex[] = "0123456789abcdef";
    while (out.size() < n) {
        // One xorshift step for each digit; the low four bits pick the digit.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        out += kHex[x & 15];
    }
    return out;
}

// One picture: a 1 x 1 PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
                              0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                              0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
                              0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// One accepted connection, plain when ssl is null and TLS otherwise, so that Serve reads and
// writes both in the same way. It does not own the socket.
struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    ~Conn() {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
    }  // the socket is closed by the worker, once the server no longer lists it
    // Zero or less means the peer closed, the read timed out or it failed; Serve treats these
    // alike and gives up the connection.
    long Read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : ::recv(fd, buf, static_cast<std::size_t>(n), 0); }
    // A send may take only part of the text, so this goes on from off until all is sent. A failure
    // ends it silently, since there is nobody left to tell.
    void Write(const std::string& s) {
        std::size_t off = 0;
        while (off < s.size()) {
            // MSG_NOSIGNAL covers the plain socket only; SSL_write has no such flag, which is why
            // Start ignores SIGPIPE for the process.
            const long w = ssl ? SSL_write(ssl, s.data() + off, static_cast<int>(s.size() - off))
                               : ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (w <= 0) return;
            off += static_cast<std::size_t>(w);
        }
    }
};

// Text put into a page: the HTML special characters escaped.
std::string Escape(const std::string& s) {
    std::string out;
    // Each input character is looked at once, so the & of an inserted entity is not escaped again.
    // Single quotes pass through: the result belongs in text or in a double-quoted attribute.
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

// Undoes form encoding: "a%41+b" becomes "aA b". A % without two hex digits after it is kept as it
// stands, which also keeps std::stoi from being given text it would throw on.
std::string UrlDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') out += ' ';
        else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

// Returns the raw value of the first pair with this key, still encoded, so callers add UrlDecode
// where they need it. A missing key and an empty value both give "".
std::string QueryValue(const std::string& query, const std::string& key) {
    std::size_t pos = 0;
    while (pos <= query.size()) {
        const std::size_t end = std::min(query.find('&', pos), query.size());
        const std::string pair = query.substr(pos, end - pos);
        // Only the first = splits the pair, so a value may hold more of them, as Base64 padding
        // does: "param=QQ==" gives "QQ==".
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.compare(0, eq, key) == 0 && eq == key.size()) return pair.substr(eq + 1);
        if (end >= query.size()) break;
        pos = end + 1;
    }
    return std::string();
}

// Characters outside the alphabet are skipped, padding and line breaks among them, so this never
// reports bad input. The caller has to judge the result, as RsaDecryptBlocks does by its length.
std::string Base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        // Each character brings 6 bits and a byte leaves as soon as 8 are there. For "TW" the
        // values 19 and 22 make 12 bits, 1238; shifted right by 4 that is 77, "M", and 4 bits wait
        // for the next character.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Copies the switches that Serve reads for each request out of the options. malformed reaches only
// the message service, while malformedAll concerns the replies of the whole server.
WebServer::WebServer(WebOptions options) : opt_(std::move(options)) {
    delayMs_ = opt_.delayMs;
    refuse_ = opt_.refuse;
    malformedAll_ = opt_.malformedAll;
    messages_.SetMalformed(opt_.malformed);
    // One customer is there from the start. InvokeApi falls back on the same mobile number and
    // uuid when it binds an account that no customer holds.
    customers_.push_back({"13800000000", "demo1234", "86000001", "9000001", "5b2c7e1a-sim-0001"});
    LoadPortfolios();
}

// One line per login: the login, a tab and the document as it was uploaded (one line of JSON).
void WebServer::LoadPortfolios() {
    if (opt_.portfolioFile.empty()) return;
    std::ifstream in(opt_.portfolioFile);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        // Skips lines with no tab, no login before it or no JSON object after it. When a login
        // occurs twice, the later line wins.
        if (tab == std::string::npos || tab == 0 || line.size() <= tab + 1 || line[tab + 1] != '{') continue;
        portfolios_[line.substr(0, tab)] = line.substr(tab + 1);
    }
}

// Rewrites the whole file from portfolios_. The caller must hold mutex_, as Collections does;
// locking again in here would block on the caller's own lock.
void WebServer::SavePortfolios() const {
    if (opt_.portfolioFile.empty()) return;
    const std::string temp = opt_.portfolioFile + ".tmp";
    {
        // The text goes to a temporary file first, so a failed write leaves the previous file
        // whole. The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [login, doc] : portfolios_) out << login << '\t' << doc << '\n';
        if (!out.flush()) return;
    }
    std::error_code ec;
    // The rename puts the finished file in place in one step. An error is dropped: the portfolios
    // then live on in memory only, until a later save succeeds.
    std::filesystem::rename(temp, opt_.portfolioFile, ec);
}

WebServer::~WebServer() { Stop(); }

// Opens a listening socket and reports the port it got. fd is set before the later steps can fail,
// so Stop can close the socket after a false return.
bool WebServer::Listen(int& fd, int& port, int want) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(want));
    // inet_pton takes only a numeric IPv4 address, so a host name in the options makes the start
    // fail here.
    if (::inet_pton(AF_INET, opt_.host.c_str(), &addr.sin_addr) != 1) return false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) return false;
    // With want 0 the system picks a free port, so the real number is read back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return true;
}

// Everything the threads read, the certificates, the ports and the TLS context, is set up before
// the first acceptor starts. After a false return Stop, which the destructor also calls, releases
// what was already opened.
bool WebServer::Start() {
    ::signal(SIGPIPE, SIG_IGN);
    if (!certs_.Generate()) return false;
    if (!Listen(listen_, port_, opt_.port)) return false;
    // A negative TLS port switches HTTPS off; 0 asks for any free port.
    if (opt_.tlsPort >= 0) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx) return false;
        // Stored before the steps that can fail, so Stop frees the context on those paths as well.
        ctx_ = ctx;
        // The BIO reads straight from the string in certs_ without copying it, and is freed as
        // soon as the object has been parsed.
        BIO* cb = BIO_new_mem_buf(certs_.serverCertPem.data(), static_cast<int>(certs_.serverCertPem.size()));
        X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO* kb = BIO_new_mem_buf(certs_.serverKeyPem.data(), static_cast<int>(certs_.serverKeyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(kb);
        const bool ok = cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
        // The context holds its own references to the certificate and the key, so these are
        // released on success and on failure alike.
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ok || !Listen(tlsListen_, tlsPort_, opt_.tlsPort)) return false;
    }
    acceptors_.emplace_back([this] { AcceptLoop(listen_, false); });
    if (tlsListen_ >= 0) acceptors_.emplace_back([this] { AcceptLoop(tlsListen_, true); });
    return true;
}

// Only the first call does the work; the exchange turns later ones, such as the destructor's,
// away. The order matters: the acceptors end first so no new worker appears, then the open
// connections are woken, then the workers are joined and the sockets closed.
void WebServer::Stop() {
    if (stop_.exchange(true)) return;
    for (auto& t : acceptors_) t.join();
    acceptors_.clear();
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        // The list is taken out under the lock but joined outside it, because each worker needs
        // mutex_ once more to remove its descriptor before it ends.
        workers.swap(workers_);
        // Wakes connections still waiting for a request (a browser's spare connection sends none).
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& w : workers) w.thread.join();
    // Closed only now, when no acceptor can still be polling these descriptors. The TLS context
    // likewise outlives the workers that made sessions from it.
    if (listen_ >= 0) ::close(listen_);
    if (tlsListen_ >= 0) ::close(tlsListen_);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    ctx_ = nullptr;
}

std::string WebServer::BaseUrl() const { return "http://" + opt_.host + ":" + std::to_string(port_); }
// Uses localhost whatever host the options name, because localhost is one of the names in the
// server certificate.
std::string WebServer::TlsBaseUrl() const { return "https://localhost:" + std::to_string(tlsPort_); }

// The text is sent as it stands in place of the built-in list; an empty string brings the built-in
// one back.
void WebServer::SetDomainListReply(const std::string& json) {
    std::lock_guard lock(mutex_);
    domainList_ = json;
}

// Changes the release while the server runs. The four values are set under one lock, so
// QueryVersion cannot answer with a mixture of old and new.
void WebServer::SetVersion(const std::string& version, int isForce, const std::string& url, const std::string& sha256) {
    std::lock_guard lock(mutex_);
    opt_.version = version;
    opt_.isForce = isForce;
    opt_.packageUrl = url;
    opt_.packageSha256 = sha256;
}

void WebServer::AddCustomer(const WebCustomer& c) {
    std::lock_guard lock(mutex_);
    // A mobile number names one person: a later one with the same number takes its place.
    customers_.erase(std::remove_if(customers_.begin(), customers_.end(), [&](const WebCustomer& x) { return x.mobile == c.mobile; }),
                     customers_.end());
    customers_.push_back(c);
}

// Copies the customer out, so the caller holds no reference into a list that another thread may
// change. out stays untouched when the number is not found.
bool WebServer::FindCustomer(const std::string& mobile, WebCustomer& out) const {
    std::lock_guard lock(mutex_);
    for (const WebCustomer& c : customers_)
        if (c.mobile == mobile) {
            out = c;
            return true;
        }
    return false;
}

// Counts the requests answered on a path, without the query. Serve counts just before it writes,
// so a client that has its reply is already included; a refused request is not.
int WebServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// The peak number of requests under way together on a path. Those still held back by the delay
// count too, which is what makes overlap visible.
int WebServer::MostAtOnce(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = mostAtOnce_.find(path);
    return it == mostAtOnce_.end() ? 0 : it->second;
}

// Appends one line for a request: method, path without the query, and the cookies if it sent some.
// Serve calls this before the delay, so requests that are refused later are logged too.
void WebServer::Record(const Request& r) {
    if (opt_.requestLog.empty()) return;
    // The lock keeps lines from different workers apart. The file is opened and closed for each
    // request, so a reader sees the line at once.
    std::lock_guard lock(mutex_);
    std::ofstream out(opt_.requestLog, std::ios::app);
    out << r.method << ' ' << r.path << (r.hasCookie ? " Cookie: " + r.cookie : std::string()) << '\n';
}

// Accepts either of the two identifiers LoginApi hands out, the sid first and then the token. ""
// means that neither is known, perhaps because its map was emptied when it grew too large.
std::string WebServer::UserOfSession(const std::string& session) const {
    std::lock_guard lock(mutex_);
    if (const auto it = sidUsers_.find(session); it != sidUsers_.end()) return it->second;
    if (const auto it = tokenUsers_.find(session); it != tokenUsers_.end()) return it->second;
    return std::string();
}

std::vector<std::string> WebServer::PictureAccounts() const {
    std::lock_guard lock(mutex_);
    return pictureAccounts_;
}

std::vector<std::string> WebServer::CollectedEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Runs on its own thread for each listening socket and starts a worker for each connection.
void WebServer::AcceptLoop(int fd, bool tls) {
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        // Waits at most 50 ms at a time, so a change of stop_ is noticed soon even when nobody
        // connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) continue;
        std::lock_guard lock(mutex_);
        // Finished connections are joined as new ones come, so a long run keeps no dead threads.
        for (auto it = workers_.begin(); it != workers_.end();) {
            // Joining under mutex_ cannot block for long: a worker sets done as its last step,
            // after it has given the lock back.
            if (*it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        // Shared by the thread and its list entry, because the vector may move or drop the entry
        // while the thread still has to set the flag.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Listed before the thread exists and while the lock is held, so the worker cannot remove
        // the descriptor before it was added.
        openFds_.insert(c);
        workers_.push_back({std::thread([this, c, tls, done] {
                                Serve(c, tls);
                                {
                                    // The descriptor leaves the list before it is closed.
                                    // Otherwise the system could reuse the number and Stop would
                                    // shut down an unrelated socket.
                                    std::lock_guard lock(mutex_);
                                    openFds_.erase(c);
                                }
                                ::close(c);
                                *done = true;
                            }),
                            done});
    }
}

// Handles one connection from handshake to reply. An early return simply ends the connection
// without an answer; the worker closes the socket afterwards.
void WebServer::Serve(int fd, bool tls) {
    // Declared first so that it is destroyed last, when the TLS session is shut down while the
    // socket is still open.
    Conn c;
    c.fd = fd;
    // Refusing drops the connection before the TLS handshake and before a byte is read.
    if (refuse_) return;
    // Long enough for a sanitized client on a loaded machine to finish its TLS handshake and
    // request; a shorter limit closed such connections and the client saw a failed send.
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (tls) {
        c.ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1) return;
    }
    std::string data;
    char buf[8192];
    std::size_t headerEnd;
    // The whole buffer is searched each time, because the blank line that ends the head may be
    // split over two reads.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (stop_ || data.size() > kMaxRequest) return;
        const long n = c.Read(buf, sizeof buf);
        if (n <= 0) return;
        data.append(buf, static_cast<std::size_t>(n));
    }
    Request r;
    // Only the request line's first two spaces matter: "GET /a?b=1 HTTP/1.1" gives method GET,
    // path /a and query b=1.
    const std::string head = data.substr(0, headerEnd);
    const std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    r.method = head.substr(0, sp1);
    r.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::size_t q = r.target.find('?');
    // Without a ? the position is npos, which makes the path the whole target.
    r.path = r.target.substr(0, q);
    if (q != std::string::npos) r.query = r.target.substr(q + 1);
    std::size_t want = 0;
    // A lower-case copy for finding header names in any case. It has the same length as head, so
    // positions found in it are valid there, where the values keep their case.
    std::string lower = head;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::size_t cl = lower.find("\r\ncontent-length:");
    // 17 is the length of the searched text, line break and colon included; strtoul skips the
    // blanks before the number. Without this header want stays 0 and no body is waited for.
    if (cl != std::string::npos) want = std::strtoul(head.c_str() + cl + 17, nullptr, 10);
    if (want > kMaxRequest) return;
    // Every Cookie header the request carried, joined as one.
    for (std::size_t at = lower.find("\r\ncookie:"); at != std::string::npos; at = lower.find("\r\ncookie:", at + 2)) {
        std::size_t from = at + 9;
        while (from < head.size() && (head[from] == ' ' || head[from] == '\t')) ++from;
        const std::size_t end = head.find("\r\n", from);
        r.cookie += (r.hasCookie ? "; " : "") + head.substr(from, end == std::string::npos ? std::string::npos : end - from);
        r.hasCookie = true;
    }
    // Reads may have run past the head, so the body begins with whatever came along and only the
    // rest is read.
    r.body = data.substr(headerEnd + 4);
    while (r.body.size() < want) {
        const long n = c.Read(buf, sizeof buf);
        if (n <= 0) return;
        r.body.append(buf, static_cast<std::size_t>(n));
    }
    Record(r);
    {
        std::lock_guard lock(mutex_);
        // The count goes up and the peak is updated under one lock, so two requests arriving
        // together are both seen.
        int& most = mostAtOnce_[r.path];
        most = std::max(most, ++underWay_[r.path]);
    }
    // Takes the request off the count on whichever path Serve leaves, including the refusal below.
    // It refers to r.path, which works because r was declared earlier and so outlives it.
    struct Done {
        WebServer& server;
        const std::string& path;
        ~Done() {
            std::lock_guard lock(server.mutex_);
            --server.underWay_[path];
        }
    } done{*this, r.path};
    // Read once, so a change during the wait affects later requests only. The wait goes in steps
    // of 20 ms so that stopping is noticed; a delay of 50 takes three steps, 60 ms.
    const int delay = delayMs_;
    // Refusing also ends the requests held back, as a service that gives up on them.
    for (int waited = 0; waited < delay && !stop_ && !refuse_; waited += 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (refuse_ || stop_) return;
    Reply reply = Handle(r);
    // Done before the head is written, so Content-Length fits the spoiled body: the client gets a
    // complete HTTP reply whose content is bad.
    if (malformedAll_) Malform(RequestKind(r), reply);
    {
        std::lock_guard lock(mutex_);
        // Counted before the write, so a test that has received its reply finds the new number in
        // Requests.
        ++counts_[r.path];
    }
    std::ostringstream out;
    // One request per connection: the reply announces its length and that the connection closes.
    out << "HTTP/1.1 " << reply.status << (reply.status == 200 ? " OK" : " Not Found") << "\r\nContent-Type: " << reply.type
        << "\r\nContent-Length: " << reply.body.size() << "\r\nConnection: close\r\n\r\n"
        << reply.body;
    c.Write(out.str());
}

// Picks the reply by path; the first match wins, so the order of the tests counts. Many workers
// run this at once and the handlers lock for themselves, so mutex_ must not be held on entry.
WebServer::Reply WebServer::Handle(const Request& r) {
    if (r.path == "/" || r.path.empty()) return {200, "text/plain", "kvz3-sim"};
    if (r.path == "/domain/list") return DomainList(r);
    if (r.path == "/queryVersion") return QueryVersion(r);
    if (r.path == "/loginApi") return LoginApi(r);
    if (r.path == "/center/invokeApi/invoke") return InvokeApi(r);
    if (r.path == "/demo/open") return OpenDemo(r);
    if (r.path.rfind("/collections/", 0) == 0 || r.path.rfind("/publicCollections/", 0) == 0) return Collections(r);
    if (r.path == "/api/account/login") return Portal(r);
    if (r.path == "/portal") return PortalPage(r);
    if (r.path.rfind("/ad/", 0) == 0) return Advertisement(r);
    if (r.path == "/collect") {
        std::lock_guard lock(mutex_);
        events_.push_back(r.query);
        return {200, "text/plain", "ok"};
    }
    // False means that the report code has no answer, because there is no statement source or the
    // sid or ticket is unknown. The request then goes on to the message service.
    if (Reply report; ReportReply(r, report)) return report;
    // The broker's mark, at the head of its statement.
    if (r.path == "/report/images/logo.svg")
        return {200, "image/svg+xml",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" viewBox=\"0 0 40 40\">"
                "<circle cx=\"20\" cy=\"20\" r=\"18\" fill=\"#f2c94c\" stroke=\"#fff\" stroke-width=\"2\"/>"
                "<path d=\"M13 10v20M13 20l12-10M13 20l12 10\" stroke=\"#2a6fdb\" stroke-width=\"4\" fill=\"none\"/></svg>"};
    WebReply message;
    std::string user;
    {
        std::lock_guard lock(mutex_);
        // Remembers the account whose picture was asked for, taken from the body; PictureAccounts
        // hands the list out.
        if (r.path == "/wx/qrcode") pictureAccounts_.push_back(UrlDecode(QueryValue(r.body, "account")));
        // An unknown or missing sid leaves user empty, which tells the message service that there
        // is no session.
        const auto it = sidUsers_.find(UrlDecode(QueryValue(r.query, "_sid")));
        if (it != sidUsers_.end()) user = it->second;
    }
    // Called after the block above has released mutex_; the message service guards its own data
    // with its own lock.
    if (messages_.Handle(r.method, r.path, r.query, r.body, BaseUrl(), TlsBaseUrl(), user, message))
        return {message.status, message.type, message.body};
    if (r.path == "/release/kvz3.zip") return {200, "application/zip", "PK\x05\x06" + std::string(18, '\0')};
    // The plain site pages come last, so a path the services above also answer goes to them.
    for (const ClientPage& page : ClientPages())
        if (r.path == page.path) return ClientPageReply(page, r);
    return {404, "text/plain", "not found"};
}

// Gives the server the book to draw statements from. Until one is set, ReportReply declines each
// request and the message service gets the report paths.
void WebServer::SetStatementSource(StatementSource source) {
    std::lock_guard lock(mutex_);
    statement_ = std::move(source);
}

namespace {

// Formats in UTC. ReportReply adds the user's zone shift to the time beforehand, which makes the
// UTC text read as the user's local day.
std::string DateText(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

std::string TimeText(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// "YYYY-MM-DD" as the day's first second (UTC); -1 when it is no date.
std::int64_t ParseDate(const std::string& text) {
    std::tm tm{};
    // The length test refuses short forms such as a one-digit month, which strptime alone would
    // accept.
    if (text.size() != 10 || !strptime(text.c_str(), "%Y-%m-%d", &tm)) return -1;
    return static_cast<std::int64_t>(timegm(&tm));
}

std::string Money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// A price at its product's decimals (two for a product the table does not know).
std::string PriceText(const std::string& symbol, double v) {
    // The lookup goes by product code, so prices have the decimals the product table gives them.
    const SimProduct* p = FindProductByCode(symbol);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", p ? p->decimals : 2, v);
    return buf;
}

// The hours east of UTC of a "GMT+8" / "GMT-5" zone text; 0 for anything else. A plus the
// query decoding turned into a space counts as the plus.
int ZoneHours(std::string text) {
    if (text.size() >= 4 && text[3] == ' ') text[3] = '+';
    if (text.size() < 4 || text.compare(0, 3, "GMT") != 0 || (text[3] != '+' && text[3] != '-')) return 0;
    char* end = nullptr;
    // strtol reads the sign as well and end shows where it stopped: "GMT-5" gives -5, while
    // "GMT+5:30" stops at the colon and a bare "GMT+" has no digits, so both give 0.
    const long h = std::strtol(text.c_str() + 3, &end, 10);
    if (!end || *end != '\0' || h < -12 || h > 14) return 0;
    return static_cast<int>(h);
}

// The statement's words in the languages the terminal asks for ("lang" of the sign-on address):
// simplified and traditional Chinese, English and Vietnamese; English for any other.
struct StatementWords {
    const char* htmlLang;
    const char* brand;
    const char* title;
    const char* account;
    const char* unknownAccount;
    const char* from;
    const char* to;
    const char* show;
    const char* heads[9];  // the time's head is followed by the zone
    const char* none;
    const char* opening;
    const char* profit;
    const char* swap;
    const char* closing;
    const char* now;
    // buy/sell when opening, at a stop loss, at a take profit, at any other close
    const char* sides[4][2];
};

const StatementWords& WordsFor(const std::string& lang) {
    // The tables are built once and live as long as the program, so the reference returned here
    // stays valid for the caller.
    static const StatementWords zhCN = {
        "zh-CN", "KVZ3 模拟经纪商", "交易记录", "账户", "（账簿中没有此账户）", "从", "至", "查询",
        {"时间", "成交号", "持仓号", "产品", "类型", "手数", "价格", "盈亏", "余额"},
        "此期间没有成交。", "期初余额", "盈亏", "隔夜利息", "期末余额", "当前余额",
        {{"买入（开仓）", "卖出（开仓）"}, {"买入（止损）", "卖出（止损）"}, {"买入（止盈）", "卖出（止盈）"}, {"买入（平仓）", "卖出（平仓）"}}};
    static const StatementWords zhTW = {
        "zh-TW", "KVZ3 模擬經紀商", "交易記錄", "帳戶", "（帳簿中沒有此帳戶）", "從", "至", "查詢",
        {"時間", "成交號", "持倉號", "產品", "類型", "手數", "價格", "盈虧", "餘額"},
        "此期間沒有成交。", "期初餘額", "盈虧", "隔夜利息", "期末餘額", "目前餘額",
        {{"買入（開倉）", "賣出（開倉）"}, {"買入（止損）", "賣出（止損）"}, {"買入（止盈）", "賣出（止盈）"}, {"買入（平倉）", "賣出（平倉）"}}};
    static const StatementWords en = {
        "en", "KVZ3 demo broker", "Trade record", "Account", " (not known to the book)", "From", "to", "Show",
        {"Time", "Deal", "Position", "Product", "Type", "Lots", "Price", "Profit", "Balance"},
        "No deals in this period.", "Opening balance", "profit", "swap", "closing balance", "balance now",
        {{"Buy (open)", "Sell (open)"}, {"Buy (stop loss)", "Sell (stop loss)"}, {"Buy (take profit)", "Sell (take profit)"},
         {"Buy (close)", "Sell (close)"}}};
    static const StatementWords vi = {
        "vi", "Nhà môi giới thử nghiệm KVZ3", "Lịch sử giao dịch", "Tài khoản", " (không có trong sổ)", "Từ", "đến", "Xem",
        {"Thời gian", "Giao dịch", "Vị thế", "Sản phẩm", "Loại", "Lô", "Giá", "Lãi/lỗ", "Số dư"},
        "Không có giao dịch trong khoảng thời gian này.", "Số dư đầu kỳ", "lãi/lỗ", "phí qua đêm", "số dư cuối kỳ",
        "số dư hiện tại",
        {{"Mua (mở)", "Bán (mở)"}, {"Mua (cắt lỗ)", "Bán (cắt lỗ)"}, {"Mua (chốt lời)", "Bán (chốt lời)"}, {"Mua (đóng)", "Bán (đóng)"}}};
    // The codes are compared exactly and with an underscore, unlike the hyphenated htmlLang of the
    // page itself. A request without "lang" gets English.
    if (lang == "zh_CN") return zhCN;
    if (lang == "zh_TW") return zhTW;
    if (lang == "vi_VN") return vi;
    return en;
}

// The side a deal trades, as the terminal's lists name it: direction 1 is a buy; an opening
// deal (market, limit or stop fill) trades the position's side, a closing deal carries the
// direction of the position it closes and trades the other side.
const char* ActionText(const StatementWords& w, int direction, int action) {
    const bool opening = action == 1 || action == 2 || action == 4;
    // For example direction 1 with action 32: not an opening deal, so buy is false and the kind is
    // 2, which gives "Sell (take profit)".
    const bool buy = opening ? direction == 1 : direction != 1;
    const int kind = opening ? 0 : action == 16 ? 1 : action == 32 ? 2 : 3;
    return w.sides[kind][buy ? 0 : 1];
}

}  // namespace

// Answers the sign-on and the statement pages from the statement source. A true return means out
// is filled; false leaves the request to Handle's next steps.
bool WebServer::ReportReply(const Request& r, Reply& out) {
    std::unique_lock lock(mutex_);
    if (!statement_) return false;
    // First step: a valid sid is exchanged for a ticket, and the ticket later opens the pages
    // without the sid.
    if (r.path == "/sso/register") {
        const auto it = sidUsers_.find(UrlDecode(QueryValue(r.query, "_sid")));
        if (it == sidUsers_.end()) return false;
        const std::string ticket = "ticket-" + WebServerRandomHex(20);
        // Keeps the map from growing without end. Emptying it drops the earlier tickets too, so
        // their pages are no longer recognised.
        if (ticketUsers_.size() > 1000) ticketUsers_.clear();
        ticketUsers_[ticket] = it->second;
        out = {200, "application/json", "{\"code\":\"success\",\"data\":" + Json(ticket) + "}"};
        return true;
    }
    if (r.path != "/report/rgsLogin.rgs" && r.path != "/report/tradeRecord.do") return false;
    const std::string token = UrlDecode(QueryValue(r.query, "token"));
    const auto it = ticketUsers_.find(token);
    // The ticket is looked up but not removed, because the range form on the page sends it again
    // with each new range.
    if (it == ticketUsers_.end()) return false;
    const std::string login = it->second;
    // The login and the source are copied, then the lock is released, so a slow source does not
    // hold up the other requests and may itself call into the server.
    const StatementSource source = statement_;
    lock.unlock();

    // The terminal names the user's display zone ("timeZones", on the first page inside the
    // service address it gives): days, times and the range are the user's.
    std::string zoneText = UrlDecode(QueryValue(r.query, "timeZones"));
    if (zoneText.empty()) {
        // The service value is a whole address, so it is decoded first and the parameter is then
        // taken from its own query. This second decoding may turn the plus into a space, which
        // ZoneHours undoes.
        const std::string service = UrlDecode(QueryValue(r.query, "service"));
        if (const std::size_t q = service.find('?'); q != std::string::npos)
            zoneText = UrlDecode(QueryValue(service.substr(q + 1), "timeZones"));
    }
    const int zone = ZoneHours(zoneText);
    const std::int64_t shift = static_cast<std::int64_t>(zone) * 3600;
    char zoneLabel[16];
    // The sign is always printed: 8 gives "GMT+8" and 0 gives "GMT+0". The form sends this label
    // back, so it must be text ZoneHours can read.
    std::snprintf(zoneLabel, sizeof zoneLabel, "GMT%+d", zone);

    // The range asked for, in the user's days; the last 30 days by default, at most a year.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t to = ParseDate(UrlDecode(QueryValue(r.query, "to")));
    std::int64_t from = ParseDate(UrlDecode(QueryValue(r.query, "from")));
    // Shifting first finds the user's today: at 20:00 UTC in GMT+8 it is already 04:00 of the next
    // day. The trip through text cuts the time down to the day's first second.
    if (to < 0) to = ParseDate(DateText(now + shift));
    // A missing start or one after the end gives 30 days, counting both ends: the last day and the
    // 29 before it.
    if (from < 0 || from > to) from = to - 29 * 86400;
    if (to - from > 366 * 86400) from = to - 366 * 86400;
    // The days are turned back into UTC seconds. In GMT+8 the shift is 28800, so a day that starts
    // at second D in UTC runs for this user from D - 28800 to D + 57599, its last second.
    const Statement st = source(login, from - shift, to - shift + 86399);
    // The sign-on page names the language; the range form carries it on.
    const std::string lang = UrlDecode(QueryValue(r.query, "lang"));
    const StatementWords& w = WordsFor(lang);

    std::string rows;
    double profit = 0, swap = 0;
    for (const StatementDeal& d : st.deals) {
        profit += d.profit;
        swap += d.swap;
        // The deal's time is stored in UTC and shifted for display. Only the symbol is escaped;
        // the other cells are numbers formatted here or words from the table.
        rows += "<tr><td>" + TimeText(d.time + shift) + "</td><td>" + std::to_string(d.deal) + "</td><td>" + std::to_string(d.position) +
                "</td><td>" + Escape(d.symbol) + "</td><td>" + ActionText(w, d.direction, d.action) + "</td><td class=\"n\">" +
                Money(d.lots) + "</td><td class=\"n\">" + PriceText(d.symbol, d.price) + "</td><td class=\"n\">" + Money(d.profit) +
                "</td><td class=\"n\">" + Money(d.balance) + "</td></tr>";
    }
    if (st.deals.empty()) rows = "<tr><td colspan=\"9\" id=\"none\">" + std::string(w.none) + "</td></tr>";
    // The source must list the deals oldest first: the last one's balance closes the period. This
    // is apart from st.balance, which the page shows as the balance now.
    const double closing = st.deals.empty() ? st.balance : st.deals.back().balance;
    // Each deal carries the balance after it, so the opening is the first balance less what that
    // deal brought: 1050 with profit 52 and swap -2 gives 1000.
    const double opening = st.deals.empty() ? st.balance : st.deals.front().balance - st.deals.front().profit - st.deals.front().swap;
    const std::string tls = TlsBaseUrl();
    std::string heads = "<th>" + std::string(w.heads[0]) + " (" + zoneLabel + ")</th>";
    // Starts at 1 because the first heading, the time, was written above with its zone label.
    for (int i = 1; i < 9; ++i) heads += "<th>" + std::string(w.heads[i]) + "</th>";
    // The form carries token, zone and language as hidden fields, so the next range request passes
    // the same checks and keeps its look. Login, token and lang are escaped because they come from
    // outside; the words and the zone label are made here.
    std::string body =
        "<!DOCTYPE html><html lang=\"" + std::string(w.htmlLang) + "\"><head><meta charset=\"utf-8\"><title>" + w.title +
        "</title>"
        "<style>body{margin:0;background:#1a1a1a;color:#d7d7d7;font:13px sans-serif}"
        "#band{height:60px;background:#2a6fdb;color:#fff;display:flex;align-items:center;padding:0 16px;box-sizing:border-box}"
        "#logo{width:40px;height:40px;margin-right:12px}#brand{font-size:20px;font-weight:bold}#band-title{margin-left:auto;font-size:15px}"
        "h2{margin:12px 16px}form,p,table{margin:8px 16px}table{border-collapse:collapse;width:calc(100% - 32px)}"
        "th,td{border-bottom:1px solid #333;padding:4px 6px;text-align:left}td.n{text-align:right}a{color:#13a9da}"
        "#demo{display:none}</style></head><body><div id=\"band\"><img id=\"logo\" src=\"" + tls + "/report/images/logo.svg\" alt=\"\"><span id=\"brand\">" + w.brand +
        "</span><span id=\"band-title\">" + w.title + "</span></div><h2 id=\"title\">" + w.title + "</h2>"
        "<p id=\"account\">" + w.account + " " + Escape(login) + (st.found ? "" : w.unknownAccount) + "</p>"
        "<form id=\"range\" method=\"get\" action=\"" + tls + "/report/tradeRecord.do\"><input type=\"hidden\" name=\"token\" value=\"" +
        Escape(token) + "\"><input type=\"hidden\" name=\"timeZones\" value=\"" + zoneLabel +
        "\"><input type=\"hidden\" name=\"lang\" value=\"" + Escape(lang) + "\">" + w.from +
        " <input type=\"date\" id=\"from\" name=\"from\" value=\"" + DateText(from) + "\"> " + w.to +
        " <input type=\"date\" id=\"to\" name=\"to\" value=\"" + DateText(to) + "\"> <button type=\"submit\" id=\"show\">" +
        w.show + "</button></form>"
        "<table id=\"deals\"><tr>" + heads + "</tr>" + rows + "</table>"
        "<p id=\"summary\">" + w.opening + " <b id=\"opening\">" + Money(opening) + "</b> &middot; " + w.profit + " <b id=\"profit\">" +
        Money(profit) + "</b> &middot; " + w.swap + " <b>" + Money(swap) + "</b> &middot; " + w.closing + " <b id=\"closing\">" +
        Money(closing) + "</b> &middot; " + w.now + " <b id=\"balance\">" + Money(st.balance) + "</b></p>"
        // The older report's pages and controls, which the program's tests still drive.
        "<div id=\"demo\"><a id=\"next\" href=\"" + tls + "/report/tradeRecord.do?page=2\">Next page</a> <a id=\"rel\" "
        "href=\"page3.html\">Relative</a> <a id=\"js\" href=\"javascript:alert('x')\">Script</a> <a id=\"img\" href=\"" + tls +
        "/report/tradeRecord.do?page=2\"><span id=\"inner\">Inside</span></a>"
        "<button id=\"msg\" onclick=\"window.answer=confirm('Close the report?')\">Message</button>"
        "<button id=\"more\" onclick=\"window.external.GetMoreNews()\">More</button></div></body></html>";
    out = {200, "text/html; charset=utf-8", std::move(body)};
    return true;
}

// The one table of site pages. Handle finds pages by path, ClientPageReply picks the content by
// kind and WriteWebConfig writes the addresses under key, so a changed row takes effect in all
// three.
const std::vector<ClientPage>& ClientPages() {
    static const std::vector<ClientPage> pages = {
        {1, "RegReal", "/register/real", "Open a real account"},
        {2, "RegDemo", "/register/demo", "Open a demo account"},
        {3, "ForgetPwd", "/password", "Reset your password"},
        {4, "LoginLeftPic", "/promo", "KVZ3 demo broker"},
        {5, "NewsInstant", "/news/instant", "Instant news"},
        {6, "NewsSsjp", "/news/realtime", "Real-time commentary"},
        {7, "NewsCjrl", "/calendar", "Financial calendar"},
        {8, "NewsComment", "/news/comment", "Expert commentary"},
        {9, "NewsVideo", "/news/video", "Financial video"},
        {10, "CommonQuestion", "/faq", "Common questions"},
        {11, "LiveRoom", "/live/room.html", "Live room"},
        {12, "OnlineService", "/service", "Online service"},
        {13, "QQService", "/service/chat", "Chat with us"},
        {14, "FrontIndex", "/account", "Customer centre"},
        {15, "FrontCunkuan", "/account/deposit", "Deposit"},
        {16, "FrontQukuan", "/account/withdraw", "Withdrawal"},
        {17, "FrontModifyPwd", "/account/password", "Change password"},
        {18, "FrontModifyInfo", "/account/info", "Personal details"},
    };
    return pages;
}

namespace {
std::string TodayText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}
}  // namespace

// A page of the broker's site: its heading and a few lines of the day about the demo's products.
WebServer::Reply WebServer::ClientPageReply(const ClientPage& page, const Request& r) const {
    std::string body;
    const std::string today = TodayText();
    const std::vector<SimProduct>& products = Products();
    // The kind decides the content: dated commentary lines, a video list, a calendar table or, for
    // the rest, one plain sentence. Each has an element with the id "items", so a test can look
    // for it whatever the page.
    switch (page.kind) {
    case 5:
    case 6:
    case 8:
        body += "<ul id=\"items\">";
        for (std::size_t i = 0; i < products.size() && i < 6; ++i)
            body += "<li><span class=\"time\">" + today + "</span> " + Escape(products[i].nameEn) + " (" +
                    Escape(products[i].code) + "): " +
                    (i % 2 ? "buyers hold the day's range; watch the session high." : "sellers test the last support; volume is light.") +
                    "</li>";
        body += "</ul>";
        break;
    case 9:
        body += "<ol id=\"items\">";
        for (std::size_t i = 0; i < products.size() && i < 4; ++i)
            body += "<li>" + today + " - " + Escape(products[i].nameEn) + ": the week ahead (12 min)</li>";
        body += "</ol>";
        break;
    case 7:
        body += "<table id=\"items\"><tr><th>Time</th><th>Event</th></tr><tr><td>" + today +
                " 08:30</td><td>Non-farm payrolls</td></tr><tr><td>" + today + " 14:00</td><td>Rate decision</td></tr></table>";
        break;
    default:
        // Only the length of the query is shown, not its text, so nothing the client sent gets
        // into the page.
        body += "<p id=\"items\">This is the demo broker's page. " +
                std::string(r.query.empty() ? "" : "Asked with " + std::to_string(r.query.size()) + " characters of parameters.") +
                "</p>";
        break;
    }
    return {200, "text/html; charset=utf-8",
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(page.title) +
                "</title></head><body style=\"background:#fff;color:#222;font-family:sans-serif\"><h2 id=\"kvz3-page\">" +
                Escape(page.title) + "</h2>" + body + "</body></html>"};
}

// A request's kind for the malformed rotation: its path and the names of its query parameters.
// Clients that share a path (several sign-ins use /loginApi) each get the bad kinds in turn from
// the first, whatever order their requests come in.
std::string WebServer::RequestKind(const Request& r) {
    std::vector<std::string> names;
    std::istringstream in(r.query);
    for (std::string pair; std::getline(in, pair, '&');)
        if (!pair.empty()) names.push_back(pair.substr(0, pair.find('=')));
    // Sorting makes the order of the parameters irrelevant: "b=2&a=1" and "a=5&b=7" on /x both
    // give "/x?a&b&". Values are left out, so a fresh token does not start a new rotation.
    std::sort(names.begin(), names.end());
    std::string kind = r.path + '?';
    for (const std::string& name : names) kind += name + '&';
    return kind;
}

// Spoils a JSON reply in one of three ways, taken in turn for each kind of request. Pages,
// pictures and other types pass unchanged.
void WebServer::Malform(const std::string& kindOfRequest, Reply& reply) {
    if (reply.type.rfind("application/json", 0) != 0) return;
    int kind = 0;
    {
        std::lock_guard lock(mutex_);
        // The count is raised under the lock, so requests of one kind arriving together get
        // different steps. The first gets 0, the third 2 and the fourth starts again at 0.
        kind = malformedKinds_[kindOfRequest]++ % 3;
    }
    switch (kind) {
    case 0:  // cut short
        reply.body.resize(reply.body.size() / 2);
        break;
    case 1:  // sound JSON with every field a client reads of the wrong type
        reply.body = "{\"code\":17,\"result\":\"x\",\"data\":\"x\",\"account\":[],\"listDomain\":7,\"LoopDomainCount\":\"many\"}";
        break;
    default:  // a huge body: 24 MiB of one string
        reply.body = "{\"code\":\"success\",\"data\":\"" + std::string(24u << 20, 'x') + "\"}";
        break;
    }
}

// Without a replacement set by a test, the list has one entry, this server's own HTTPS address
// with the port it really got.
WebServer::Reply WebServer::DomainList(const Request&) {
    std::lock_guard lock(mutex_);
    if (!domainList_.empty()) return {200, "application/json", domainList_};
    return {200, "application/json",
            "{\"LoopDomainCount\":1,\"listDomain\":[" + Json("localhost:" + std::to_string(tlsPort_)) + "]}"};
}

WebServer::Reply WebServer::QueryVersion(const Request&) {
    std::lock_guard lock(mutex_);
    // Without a configured package the address is the archive Handle serves itself. TlsBaseUrl
    // takes no lock, so it can be called while mutex_ is held.
    const std::string url = opt_.packageUrl.empty() ? TlsBaseUrl() + "/release/kvz3.zip" : opt_.packageUrl;
    const std::string sha = opt_.packageSha256.empty() ? std::string(64, '0') : opt_.packageSha256;
    return {200, "application/json",
            "{\"code\":\"success\",\"data\":{\"isForce\":\"" + std::to_string(opt_.isForce) + "\",\"version\":" + Json(opt_.version) +
                ",\"comment\":\"Demo broker release\\r\\nQuotes and trading\",\"url\":" + Json(url) + ",\"sha256\":" + Json(sha) +
                "}}"};
}

// The steps undo the client's in reverse: URL encoding, Base64, RSA. A plus in the Base64 text
// must arrive as %2B; a bare one becomes a space and is skipped, so 171 characters shrink to 170,
// which give 127 bytes instead of 128 and are refused.
bool WebServer::DecryptParam(const std::string& encoded, std::string& plain) const {
    return RsaDecryptBlocks(certs_.paramPrivatePem, Base64Decode(UrlDecode(encoded)), plain);
}

// Signs a user in and issues the session identifiers. The fields come from the decrypted
// parameter, which has the form of a query string, and a user and password that are not empty are
// accepted.
WebServer::Reply WebServer::LoginApi(const Request& r) {
    std::string plain;
    if (!DecryptParam(QueryValue(r.query, "param"), plain)) return {200, "application/json", "{\"code\":\"fail\",\"msg\":\"param\"}"};
    const std::string user = QueryValue(plain, "userId");
    if (user.empty() || QueryValue(plain, "password").empty())
        return {200, "application/json", "{\"code\":\"fail\",\"msg\":\"user\"}"};
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The person behind the account, when the account centre knows one.
    std::string mobile, demo;
    {
        std::lock_guard lock(mutex_);
        // Either account number finds the person. Without a match the mobile number and the demo
        // number are sent empty, and the sign-in still succeeds.
        for (const WebCustomer& c : customers_)
            if (c.realAccount == user || c.demoAccount == user) {
                mobile = c.mobile;
                demo = c.demoAccount;
            }
    }
    // Two separate identifiers: the sid opens portfolios and report tickets, while UserOfSession
    // also accepts the token.
    const std::string sid = "sid-" + WebServerRandomHex(24), token = WebServerRandomHex(32);
    {
        std::lock_guard lock(mutex_);
        // Caps the maps; when one is emptied, the sessions in it are forgotten and those users
        // must sign in again.
        if (sidUsers_.size() > 1000) sidUsers_.clear();
        if (tokenUsers_.size() > 1000) tokenUsers_.clear();
        sidUsers_[sid] = user;
        tokenUsers_[token] = user;
    }
    // Times are in milliseconds since the epoch; the expiry is 3600000 later, one hour. It is only
    // reported to the client: the lookups here do not compare it.
    return {200, "application/json",
            "{\"code\":\"success\",\"sid\":" + Json(sid) + ",\"token\":" + Json(token) +
                ",\"userId\":" + Json(user) + ",\"mobilePhone\":" + Json(mobile) + ",\"relatedCustomer\":{\"demoCustomerNumber\":" +
                Json(demo) + "},\"systemTime\":" + std::to_string(now) + ",\"expireTime\":" + std::to_string(now + 3600000) +
                ",\"kvz3CustomerId\":1001}"};
}

// The account centre's single entry point: the decrypted parameter names the call in _url. The
// login name must equal the one in the options and the parameter must decrypt, or the call is
// refused.
WebServer::Reply WebServer::InvokeApi(const Request& r) {
    std::string plain;
    if (QueryValue(r.body, "loginName") != opt_.loginName || !DecryptParam(QueryValue(r.body, "param"), plain))
        return {200, "application/json", "{\"code\":\"FAIL\",\"error\":\"bad parameter\"}"};
    const std::string api = UrlDecode(QueryValue(plain, "_url"));
    // Held to the end, because binding changes the customers while other requests may be searching
    // them.
    std::lock_guard lock(mutex_);
    if (api == "/related_account/getCustomerByMobileNoAndPassword") {
        const std::string mobile = QueryValue(plain, "mobileNo"), password = QueryValue(plain, "password");
        for (const WebCustomer& c : customers_) {
            if (c.mobile != mobile) continue;
            // A wrong password is not an error of this call: the person is still returned, with
            // matchPassword false, and the client has to read that field.
            const std::string match = c.password == password ? "true" : "false";
            // Turns account numbers into a JSON array, used for the unbound real and demo accounts
            // alike; no numbers give "[]".
            const auto list = [&](const std::vector<std::string>& numbers) {
                std::string out;
                for (const std::string& n : numbers) {
                    if (!out.empty()) out += ',';
                    out += "{\"companyId\":1,\"customerNumber\":";
                    out += Json(n);
                    out += ",\"mobilePhone\":" + Json(c.mobile) + ",\"mobilePhonePrefix\":\"86\",\"matchPassword\":false}";
                }
                return "[" + out + "]";
            };
            return {200, "application/json",
                    "{\"code\":\"SUCCESS\",\"result\":{\"code\":\"OK\",\"result\":{\"companyId\":1,\"customerNumber\":" +
                        Json(c.realAccount) + ",\"demoCustomerNumber\":" + Json(c.demoAccount) +
                        ",\"kvz3CustomerId\":1001,\"kvz3DemoCustomerId\":2001,\"matchPassword\":" + match +
                        ",\"mobilePhone\":" + Json(c.mobile) + ",\"mobilePhonePrefix\":\"86\",\"uuid\":" + Json(c.uuid) +
                        "},\"context\":{\"realCustomerList\":" + list(c.unboundReals) + ",\"demoCustomerList\":" +
                        list(c.unboundDemos) + "}}}"};
        }
        // An unknown mobile number also answers with success, but without a person in the result.
        return {200, "application/json", "{\"code\":\"SUCCESS\",\"result\":{\"code\":\"OK\",\"context\":{}}}"};
    }
    if (api == "/related_account/bindCustomer") {
        const std::string number = QueryValue(plain, "customerNumber");
        const bool real = QueryValue(plain, "tradeEnvironment") == "REAL";
        // The number goes into the reply as a bare JSON number, so only digits may pass. An empty
        // one passes this loop and is sent as 0.
        for (char ch : number)
            if (!std::isdigit(static_cast<unsigned char>(ch)))
                return {200, "application/json",
                        "{\"code\":\"SUCCESS\",\"result\":{\"ok\":false,\"error\":{\"code\":\"RA0002\",\"message\":\"no such account\"}}}"};
        // These values stay in the reply when no customer holds the number: such an account is
        // reported as bound without a password check and without changing a customer.
        std::string mobile = "13800000000", uuid = "5b2c7e1a-sim-0001";
        // An account the centre knows is bound only with its person's password.
        for (WebCustomer& c : customers_) {
            auto& unbound = real ? c.unboundReals : c.unboundDemos;
            const auto it = std::find(unbound.begin(), unbound.end(), number);
            // An account already bound counts as known too, so binding it again needs the password
            // but moves nothing.
            const bool known = it != unbound.end() || c.realAccount == number || c.demoAccount == number;
            if (!known) continue;
            if (QueryValue(plain, "password") != c.password)
                return {200, "application/json",
                        "{\"code\":\"SUCCESS\",\"result\":{\"ok\":false,\"error\":{\"code\":\"RA0003\",\"message\":\"password does not match\"}}}"};
            if (it != unbound.end()) {
                std::string& bound = real ? c.realAccount : c.demoAccount;
                // The account bound so far returns to the unbound list instead of being lost. With
                // A bound and B, C unbound, binding B leaves B bound and C, A unbound.
                if (!bound.empty()) unbound.push_back(bound);
                bound = number;
                // Searched again because the push_back above may have moved the vector's storage
                // and made it invalid.
                unbound.erase(std::find(unbound.begin(), unbound.end(), number));
            }
            mobile = c.mobile;
            uuid = c.uuid;
            break;
        }
        return {200, "application/json",
                "{\"code\":\"SUCCESS\",\"result\":{\"ok\":true,\"result\":{\"" + std::string(real ? "customerNumber" : "demoCustomerNumber") +
                    "\":" + (number.empty() ? "0" : number) + ",\"matchPassword\":true,\"uuid\":" + Json(uuid) +
                    ",\"mobilePhone\":" + Json(mobile) + "}}}"};
    }
    return {200, "application/json", "{\"code\":\"FAIL\",\"error\":\"unknown api\"}"};
}

WebServer::Reply WebServer::OpenDemo(const Request&) {
    std::lock_guard lock(mutex_);
    // Each call takes the next number and a new password. The account is only reported to the
    // client and is not entered in customers_.
    const int number = nextDemo_++;
    return {200, "application/json",
            "{\"code\":\"OK\",\"account\":{\"customerNumber\":\"" + std::to_string(number) + "\",\"password\":" + Json(WebServerRandomHex(8)) + "}}"};
}

WebServer::Reply WebServer::Collections(const Request& r) {
    // The default portfolio needs no session, so it is answered before the sid is looked at.
    if (r.path == "/publicCollections/query") {
        // The broker's default portfolio: spot gold and spot silver by their product ids.
        return {200, "application/json",
                "{\"code\":\"success\",\"data\":[{\"proId\":" + std::to_string(sim::PackProductId("101")) +
                    ",\"companyId\":1,\"zoneId\":0,\"precise\":2,\"ushPips\":10},"
                    "{\"proId\":" + std::to_string(sim::PackProductId("102")) +
                    ",\"companyId\":1,\"zoneId\":0,\"precise\":3,\"ushPips\":10}]}"};
    }
    // A portfolio belongs to the login the sid was issued to, so it follows the user from one
    // sign-in (and one machine) to the next.
    const std::string sid = UrlDecode(QueryValue(r.query, "_sid"));
    std::lock_guard lock(mutex_);
    const auto user = sidUsers_.find(sid);
    if (user == sidUsers_.end()) return {200, "application/json", "{\"code\":\"fail\",\"msg\":\"sid\"}"};
    if (r.path == "/collections/findOne") {
        const auto it = portfolios_.find(user->second);
        // A user who has saved nothing gets an empty product list rather than an error. The stored
        // text is already JSON and goes in without quoting.
        const std::string doc = it == portfolios_.end() ? "{\"productlist\":[]}" : it->second;
        return {200, "application/json", "{\"code\":\"success\",\"data\":" + doc + "}"};
    }
    if (r.path == "/collections/update" && r.method == "POST") {
        const std::string doc = UrlDecode(QueryValue(r.body, "_doc"));
        // A line break would split the record in the portfolio file, which holds one login per
        // line, and LoadPortfolios accepts only documents that begin with a brace.
        if (doc.empty() || doc.front() != '{' || doc.find('\n') != std::string::npos)
            return {200, "application/json", "{\"code\":\"fail\"}"};
        portfolios_[user->second] = doc;
        // Saved at once, still under the lock, so the file matches the map and two uploads cannot
        // write the temporary file together.
        SavePortfolios();
        return {200, "application/json", "{\"code\":\"success\"}"};
    }
    return {404, "text/plain", "not found"};
}

// Signs in to the customer portal and issues a token for PortalPage. Failure shows only in the
// JSON code, 401; the HTTP status stays 200.
WebServer::Reply WebServer::Portal(const Request& r) {
    const std::string customer = UrlDecode(QueryValue(r.query, "customerNumber"));
    if (customer.empty() || QueryValue(r.query, "password").empty())
        return {200, "application/json", "{\"code\":401,\"data\":{}}"};
    const std::string token = WebServerRandomHex(32);
    {
        std::lock_guard lock(mutex_);
        // The portal has its own tokens, kept apart from the sessions of LoginApi, and the map is
        // capped in the same way.
        if (portalTokens_.size() > 1000) portalTokens_.clear();
        portalTokens_[token] = customer;
    }
    return {200, "application/json", "{\"code\":200,\"data\":{\"token\":" + Json(token) + "}}"};
}

WebServer::Reply WebServer::PortalPage(const Request& r) {
    std::string customer;
    {
        std::lock_guard lock(mutex_);
        const auto it = portalTokens_.find(UrlDecode(QueryValue(r.query, "token")));
        if (it == portalTokens_.end()) return {403, "text/plain", "unknown token"};
        // Copied so that the page can be built after the lock is released.
        customer = it->second;
    }
    // The parameter only chooses between two fixed texts, so the result can go into the page
    // without escaping.
    const std::string locale = QueryValue(r.query, "locale") == "vn" ? "vn" : "en";
    return {200, "text/html; charset=utf-8",
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Customer portal</title></head>"
            "<body style=\"background:#fff;color:#222;font-family:sans-serif\"><h2 id=\"kvz3-page\">Customer portal (" +
                locale + ")</h2><p id=\"items\">" + Escape(customer) + "</p></body></html>"};
}

WebServer::Reply WebServer::Advertisement(const Request& r) {
    // 14 is the length of "/manifest.json". The path must be longer, so something has to stand
    // before it, and whatever that is does not change the answer.
    if (r.path.size() > 14 && r.path.compare(r.path.size() - 14, 14, "/manifest.json") == 0) {
        const std::string pic = TlsBaseUrl() + "/ad/pic/";
        // Builds one position of the manifest: its key and a single picture, whose address leads
        // back to the /ad/pic/ branch below.
        auto pos = [&](const char* key, const char* name) {
            return std::string("\"") + key + "\":{\"adPics\":[{\"link\":" + Json(TlsBaseUrl() + "/promo") + ",\"title\":" +
                   Json(name) + ",\"url\":" + Json(pic + name + ".png") + "}]}";
        };
        return {200, "application/json",
                "{\"data\":{\"real\":{" + pos("100", "login") + "," + pos("101", "banner") + "},\"simulation\":{" +
                    pos("100", "login") + "," + pos("101", "banner-demo") + "}}}"};
    }
    // Whatever picture name is asked for, the same bytes are sent; a manifest can thus name
    // pictures freely.
    if (r.path.rfind("/ad/pic/", 0) == 0) return {200, "image/png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng)};
    return {404, "text/plain", "not found"};
}

// Writes the settings, key files and authority certificate that point a terminal installed in dir
// at this server. Run it after Start, and again after each new start, since ports and certificates
// may differ.
bool WriteWebConfig(const std::string& dir, const WebServer& server) {
    namespace fs = std::filesystem;
    const fs::path config = fs::path(dir) / "config";
    std::error_code ec;
    // The error code is not looked at: if the directory cannot be made, the writes into it fail
    // and clear ok.
    fs::create_directories(config, ec);
    auto W = [](const std::string& s) { return CString(platform::Utf8ToUtf16(s)); };
    bool ok = true;
    auto put = [&](const fs::path& file, const char16_t* section, const char16_t* key, const std::string& value) {
        // The write stands before && ok, so it is done even after an earlier one failed; the
        // result is true only if all succeeded.
        ok = platform::WriteProfileString(W(file.string()), section, key, W(value)) && ok;
    };
    const std::string base = server.TlsBaseUrl();
    const std::string domain = "localhost:" + std::to_string(server.TlsPort());
    for (const char* env : {"zpsvrdemo.ini", "zpsvrreal.ini"}) {
        const fs::path f = config / env;
        put(f, u"NEWS", u"redirect", base);
        put(f, u"NEWS", u"redirectReport", base + "/report");
        put(f, u"NEWS", u"redirectNew", base);
        put(f, u"NEWS", u"redirectReportNew", base + "/portal");
        put(f, u"URL", u"DataCollect", base + "/collect");
    }
    // The report service (swap history) of both environments.
    for (const char* env : {"demo", "real"}) {
        fs::create_directories(config / env, ec);
        put(config / env / "zpsvr.ini", u"REPORT", u"URL", base + "/report");
    }
    // The pages the terminal opens by client address kind, in every language's section.
    const std::string http = server.BaseUrl();
    for (const char* env : {"zpsvrdemo.ini", "zpsvrreal.ini"})
        for (const char16_t* section : {u"URL", u"URL2", u"URL3"})
            for (const ClientPage& page : ClientPages()) {
                // These pages use the plain HTTP address, unlike the services above, which are
                // given the HTTPS one.
                std::string address = http + page.path;
                // Handle compares the path alone, so this added query does not keep the address
                // from reaching its page.
                if (page.kind == 12) address += "?vister_type=V&account=";
                put(config / env, section, W(page.key).GetString(), address);
            }
    const fs::path clt = config / "zpclt.ini";
    put(clt, u"PhoneAccount", u"CenterUrl", base + "/center");
    put(clt, u"PhoneAccount", u"WebUrl", base + "/demo/open");
    // InvokeApi refuses a login name that differs from the one in the server's options, so the two
    // must agree.
    put(clt, u"PhoneAccount", u"LoginName", "kvz3sim");
    put(clt, u"PhoneAccount", u"PortalUrl", base);
    put(clt, u"domain", u"list-url", base + "/domain/list");
    put(clt, u"domain", u"domain-src", domain);
    put(clt, u"domain", u"domain-dec", domain);
    put(clt, u"source", u"adurl", base + "/ad");
    put(clt, u"wx", u"WebUrl", base + "/wx/qrcode");
    put(clt, u"live", u"list-url", base + "/live/livelist");
    put(clt, u"live", u"room-url", base + "/live/room.html");
    // The tick lists' time heading per language; "(GMT+d)" is filled with the user's offset.
    const char* timeHeads[4] = {"时间(GMT+d)", "時間(GMT+d)", "Time(GMT+d)", "Thời gian(GMT+d)"};
    for (int lang = 0; lang < 4; ++lang)
        put(clt, u"TEXT", W("fenbilist-title" + std::to_string(lang)).GetString(), timeHeads[lang]);
    // The account centre's key beside the program, under its login name and as the default key.
    for (const char* name : {"kvz3sim.pem", "public.pem"}) {
        // Only the public half is written; the private half stays in the server, which decrypts
        // the parameters with it.
        std::ofstream out(fs::path(dir) / name, std::ios::trunc);
        out << server.Certs().paramPublicPem;
        ok = ok && static_cast<bool>(out);
    }
    // The test CA where the terminal's trust setting points.
    const fs::path security = config / "security.ini";
    CString ca = platform::ProfileString(W(security.string()), u"tls", u"ca_file");
    // A path already set is kept and the certificate goes there; only an empty setting gets the
    // default name.
    if (ca.IsEmpty()) {
        ca = u"config/kvz3-sim-ca.pem";
        put(security, u"tls", u"ca_file", "config/kvz3-sim-ca.pem");
    }
    fs::path caPath(platform::Utf16ToUtf8(std::u16string(ca.GetString())));
    // A relative path counts from dir, not from the directory this process happens to run in.
    if (caPath.is_relative()) caPath = fs::path(dir) / caPath;
    fs::create_directories(caPath.parent_path(), ec);
    // An existing file is overwritten, because the authority is made anew at each start and the
    // old certificate would no longer match.
    std::ofstream out(caPath, std::ios::trunc);
    out << server.Certs().caCertPem;
    return ok && static_cast<bool>(out);
}

// Enters the person described in an account file as a customer, so that sign-in by mobile number
// finds the demo account. Returns false and adds nothing when the number, the password or the demo
// account is missing.
bool AddDemoCustomer(WebServer& server, const std::string& demoAccountIni, bool withReal) {
    const CString file(platform::Utf8ToUtf16(demoAccountIni).c_str());
    auto read = [&](const char16_t* key) { return platform::Utf16ToUtf8(platform::ProfileString(file, u"account", key).view()); };
    WebCustomer person;
    person.mobile = read(u"mobile");
    person.password = read(u"password");
    person.demoAccount = read(u"name");
    // The real account is optional: without it the person is entered with the demo account alone.
    if (withReal) person.realAccount = read(u"real");
    person.uuid = "5b2c7e1a-sim-demo";
    if (person.mobile.empty() || person.password.empty() || person.demoAccount.empty()) return false;
    // AddCustomer replaces an entry with the same mobile number, so calling this twice does not
    // double the person.
    server.AddCustomer(person);
    return true;
}

}  // namespace sim
