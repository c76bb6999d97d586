// The demo broker's web services on loopback, over HTTP and HTTPS (a test CA it makes itself):
// the domain list and its probe, the version query, the login API, the account centre (customer
// query, binding), demo-account opening, portfolio collections, the customer portal's login,
// advertisement pictures and the data collection. It can be told to delay or refuse answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/web/MessageService.h"
#include "sim/web/WebCerts.h"

namespace sim {

struct WebOptions {
    std::string host = "127.0.0.1";
    int port = 0;     // HTTP; 0 takes a free port
    int tlsPort = 0;  // HTTPS; 0 takes a free port, -1 none
    int delayMs = 0;  // every answer waits this long
    bool refuse = false;  // connections are closed without an answer
    bool malformed = false;  // the message service answers with broken JSON
    // Every JSON answer of every service malformed, the kinds in turn: cut short, values of the
    // wrong types, a huge body.
    bool malformedAll = false;
    std::string loginName = "kvz3sim";  // the account centre's key name: <program>/<loginName>.pem
    std::string version = "0.0.1";      // what the version query offers
    int isForce = 0;
    std::string packageUrl;             // empty: <https base>/release/kvz3.zip
    std::string packageSha256;          // empty: 64 zeros
    // The file that keeps each login's uploaded portfolio across restarts; empty: memory only.
    std::string portfolioFile;
    // Each request as it arrives, a line appended: method, path and, when the request carried
    // one, its Cookie header ("GET /loginApi Cookie: a=1"); empty: none written.
    std::string requestLog;
};

// A page of the broker's site that the terminal opens by its client address kind (the [URL]
// keys of the environment's link file): the key, the path served and the page's heading.
struct ClientPage {
    int kind;
    const char* key;
    const char* path;
    const char* title;
};
const std::vector<ClientPage>& ClientPages();

// An account's statement for a date range, from the broker's book: the deals (oldest first) and
// the balance now; found is false for an account the book does not know.
struct StatementDeal {
    std::int64_t time = 0;  // trade-server time, seconds
    std::uint32_t deal = 0, position = 0;
    std::string symbol;
    int direction = 0;      // 0 buy, 1 sell
    int action = 0;         // 1 open, 8 close, 16 stop loss, 32 take profit
    double lots = 0, price = 0, profit = 0, swap = 0, balance = 0;
};
struct Statement {
    bool found = false;
    double balance = 0;
    std::vector<StatementDeal> deals;
};
using StatementSource = std::function<Statement(const std::string& login, std::int64_t from, std::int64_t to)>;

// One customer of the account centre.
struct WebCustomer {
    std::string mobile, password, realAccount, demoAccount, uuid;
    // Accounts registered for the mobile number but not bound to it yet; a binding with the
    // person's password binds them (the first of a kind becomes the bound one).
    std::vector<std::string> unboundReals, unboundDemos;
};

class WebServer {
public:
    explicit WebServer(WebOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool Start();
    void Stop();
    int Port() const { return port_; }
    int TlsPort() const { return tlsPort_; }
    std::string BaseUrl() const;     // http://host:port
    std::string TlsBaseUrl() const;  // https://localhost:tlsPort
    const WebCerts& Certs() const { return certs_; }

    void SetDelayMs(int ms) { delayMs_ = ms; }
    void SetRefuse(bool on) { refuse_ = on; }
    // The message service, its pages and its fault option.
    MessageService& Messages() { return messages_; }
    void SetMalformed(bool on) { messages_.SetMalformed(on); }
    void SetMalformedAll(bool on) { malformedAll_ = on; }
    // The reply of the domain list (JSON text); empty: the HTTPS address of this server.
    void SetDomainListReply(const std::string& json);
    void SetVersion(const std::string& version, int isForce, const std::string& url, const std::string& sha256);
    // A person of the account centre; one already known by the mobile number is replaced.
    void AddCustomer(const WebCustomer& c);
    // The person of a mobile number as the account centre holds it now; false when unknown.
    bool FindCustomer(const std::string& mobile, WebCustomer& out) const;
    // Where the report pages take an account's statement (the trading gateway's book); without
    // one the report pages are the plain demonstration pages.
    void SetStatementSource(StatementSource source);

    int Requests(const std::string& path) const;  // answered requests by path
    // The login a web sign-on's session (its "sid" or its "token") was given to; empty when none.
    std::string UserOfSession(const std::string& session) const;
    // The accounts the account-picture service was asked for, oldest first.
    std::vector<std::string> PictureAccounts() const;
    // The most requests of a path under way at once (come in, not answered yet) so far.
    int MostAtOnce(const std::string& path) const;
    std::vector<std::string> CollectedEvents() const;

private:
    struct Request {
        std::string method, target, path, query, body;
        bool hasCookie = false;
        std::string cookie;
    };
    struct Reply {
        int status = 200;
        std::string type = "application/json";
        std::string body;
    };

    bool Listen(int& fd, int& port, int want);
    void AcceptLoop(int fd, bool tls);
    void Serve(int fd, bool tls);
    Reply Handle(const Request& r);
    // Each kind of request takes the bad kinds in turn from the first (cut short), so every
    // client's first answer is one it must refuse, whatever order the requests come in.
    static std::string RequestKind(const Request& r);
    void Malform(const std::string& kindOfRequest, Reply& reply);
    Reply DomainList(const Request& r);
    Reply QueryVersion(const Request& r);
    Reply LoginApi(const Request& r);
    Reply InvokeApi(const Request& r);
    Reply OpenDemo(const Request& r);
    Reply Collections(const Request& r);
    Reply Portal(const Request& r);
    // The customer portal's page, opened with a token the portal's sign-on gave.
    Reply PortalPage(const Request& r);
    Reply Advertisement(const Request& r);
    Reply ClientPageReply(const ClientPage& page, const Request& r) const;
    // The report sign-on and pages for a signed-on account; false when the request is not one.
    bool ReportReply(const Request& r, Reply& out);
    bool DecryptParam(const std::string& encoded, std::string& plain) const;

    WebOptions opt_;
    WebCerts certs_;
    void* ctx_ = nullptr;  // SSL_CTX
    int listen_ = -1, tlsListen_ = -1;
    int port_ = 0, tlsPort_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    std::atomic<bool> refuse_{false};
    std::atomic<bool> malformedAll_{false};
    std::map<std::string, int> malformedKinds_;  // by request kind, under mutex_
    std::vector<std::thread> acceptors_;
    mutable std::mutex mutex_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    std::set<int> openFds_;  // sockets of running workers, woken at Stop
    std::string domainList_;
    std::map<std::string, int> counts_;
    std::map<std::string, int> underWay_, mostAtOnce_;
    std::vector<std::string> events_;
    void Record(const Request& r);
    std::vector<WebCustomer> customers_;
    std::map<std::string, std::string> portfolios_;  // login -> document
    void LoadPortfolios();
    void SavePortfolios() const;
    std::map<std::string, std::string> sidUsers_, ticketUsers_;  // web session / report ticket -> login
    std::map<std::string, std::string> tokenUsers_;                // the sign-on's token -> login
    std::vector<std::string> pictureAccounts_;
    std::map<std::string, std::string> portalTokens_;  // portal sign-on token -> customer number
    StatementSource statement_;
    int nextDemo_ = 7000001;
    MessageService messages_;
};

// Writes the web addresses into the demo configuration under <dir>/config: the [NEWS] and [URL]
// addresses of both environments and their report service ([REPORT] of <env>/zpsvr.ini),
// [PhoneAccount], [domain] and [source] of zpclt.ini, the account centre's public key beside the
// program, and the test CA where security.ini's [tls] ca_file points (setting it to
// config/kvz3-sim-ca.pem when unset).
bool WriteWebConfig(const std::string& dir, const WebServer& server);

// Makes the demo account's person known to the account centre: the mobile number and password
// of the demo account file (the one the trading gateway wrote), the demo account bound to it and,
// withReal, the real account the file names bound as well. False when the file names no mobile
// number.
bool AddDemoCustomer(WebServer& server, const std::string& demoAccountIni, bool withReal = false);

// Helpers shared with the tests.
std::string UrlDecode(const std::string& text);
std::string QueryValue(const std::string& query, const std::string& key);
std::string Base64Decode(const std::string& text);

}  // namespace sim
