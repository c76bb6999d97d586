#include "sim/gateway/GatewayServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"

namespace sim {

using namespace zpconnect;

struct GatewayServer::Conn {
    ~Conn() {
        if (ssl) SSL_free(ssl);
    }
    int fd = -1;
    SSL* ssl = nullptr;    // set when the gateway speaks TLS
    std::mutex sslMu;      // one SSL call at a time
    std::mutex writeMu;
    std::atomic<bool> alive{true};
    std::atomic<bool> loggedIn{false};
    std::atomic<std::int64_t> loginAtMs{0};
    GatewayAccount account;        // valid once logged in (read on the connection's thread only)
    std::uint32_t companyId = 1;
    std::string token;
};

namespace {

constexpr double kDemoBalance = 100000.0;
constexpr const char16_t* kGroupName = u"DEMO-PM";
// The dictionary product that is shown but never traded on the demo platform.
constexpr const char* kUntradable = "121";

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Log(const std::string& s) { std::fprintf(stderr, "kvz3-sim: gateway: %s\n", s.c_str()); }

std::string RandomHex(int bytes) {
    std::vector<unsigned char> b(static_cast<std::size_t>(bytes));
    RAND_bytes(b.data(), bytes);
    std::string out;
    char h[3];
    for (unsigned char c : b) {
        std::snprintf(h, sizeof h, "%02x", c);
        out += h;
    }
    return out;
}

void CopyText(char* dst, std::size_t cap, const std::string& s) {
    const std::size_t n = platform::Utf8PrefixBytes(s, cap - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

CString Wide(const std::string& s) { return CString(platform::Utf8ToUtf16(s)); }

// A stable version for a list: FNV-1a over its bytes, so it changes exactly when the list does.
template <class T>
std::uint64_t ListVersion(const std::vector<T>& list) {
    CZpWriter w;
    for (const T& r : list) w(r);
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : w.Bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
}

KVZ3_ACCOUNT_INFO AccountInfo(const GatewayAccount& a) {
    KVZ3_ACCOUNT_INFO r;
    r.AccID = a.accountId;
    r.UserID = a.userId;
    r.GroupID = a.groupId;
    r.Enable = a.enabled ? 1 : 0;
    r.Balance = a.balance;
    r.Equity = a.balance;
    r.FreeMargin = a.balance;
    return r;
}

template <class Cmd, class Rec>
void FillPage(Cmd& cmd, const std::vector<Rec>& all, std::uint32_t offset, int pageSize) {
    const std::size_t total = all.size();
    const std::size_t from = std::min<std::size_t>(offset, total);
    const std::size_t to = std::min<std::size_t>(from + static_cast<std::size_t>(std::max(pageSize, 1)), total);
    cmd.m_List.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
    cmd.m_uStart = offset;
    cmd.m_uOffset = static_cast<std::uint32_t>(to);
    cmd.m_uAllSize = static_cast<std::uint32_t>(total);
    cmd.m_uFinish = to >= total ? 1 : 0;
}

}  // namespace

std::vector<KVZ3_DATA_SYMBOL> GatewayServer::Symbols() {
    std::vector<KVZ3_DATA_SYMBOL> out;
    std::uint32_t id = 0;
    for (const SimProduct& p : Products()) {
        ++id;
        if (std::strcmp(p.source, kUntradable) == 0) continue;
        KVZ3_DATA_SYMBOL s;
        s.id = id;
        s.Groupid = GatewayAccounts::kGroupId;
        s.Name = Wide(p.code);
        s.Source = Wide(p.source);
        s.UpdatedCode = s.Name;
        s.DipName = s.Name;
        s.Enable = 1;
        s.TradeStatus = 1;
        s.Digits = static_cast<std::uint8_t>(p.decimals);
        s.ContractSize = static_cast<std::uint32_t>(p.contractSize);
        s.Spread[0] = static_cast<std::int16_t>(p.spreadPoints);
        s.MarginInitial = 1000;
        s.MarginMaintenance = 1000;
        s.MinVolume = 0.01;
        s.VolumeStep = 0.01;
        s.MaxVolume = 50;
        s.LotPresets = {0.01, 0.1, 1.0, 5.0};
        s.StopLevel = 10;
        s.PipsRatio = 1;
        s.TripleSwapDay = 3;
        const std::string code = p.code;
        if (code.size() == 6 && std::all_of(code.begin(), code.end(), ::isupper)) {
            s.BaseCurrency = Wide(code.substr(0, 3));
            s.ProfitCurrency = Wide(code.substr(3));
        } else {
            s.BaseCurrency = u"USD";
            s.ProfitCurrency = u"USD";
        }
        s.MarginCurrency = s.BaseCurrency;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<KVZ3_TRADETIME_INFO> GatewayServer::TradeTimes() {
    std::vector<KVZ3_TRADETIME_INFO> out;
    std::uint32_t id = 0;
    for (const SimProduct& p : Products()) {
        ++id;
        if (std::strcmp(p.source, kUntradable) == 0) continue;
        // Monday to Friday; a session whose start equals its end runs the whole day.
        for (std::uint8_t day = 1; day <= 5; ++day) {
            KVZ3_TRADETIME_INFO t;
            t.id = id * 10 + day;
            t.SymbolID = id;
            t.DayOfWeek = day;
            t.StartTime = p.sessionStart == p.sessionEnd ? 0 : p.sessionStart;
            t.EndTime = p.sessionStart == p.sessionEnd ? 1440 : p.sessionEnd;
            t.Enable = 1;
            out.push_back(t);
        }
    }
    return out;
}

GatewayServer::GatewayServer(GatewayOptions options) : opt_(std::move(options)) {
    delayMs_ = opt_.delayMs;
    refuse_ = opt_.refuseLoginResult;
}

GatewayServer::~GatewayServer() { Stop(); }

std::int64_t GatewayServer::Now() const {
    if (opt_.clock) return opt_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool GatewayServer::Start() {
    std::string error;
    if (!accounts_.Open(opt_.database, error)) {
        Log("cannot open the account file " + opt_.database + ": " + error);
        return false;
    }
    GatewayAccount demo;
    if (!accounts_.Find(kDemoLogin, demo) &&
        !accounts_.Add(kDemoLogin, GatewayAccounts::RandomPassword(), kDemoBalance)) {
        Log("cannot create the demo account");
        return false;
    }
    if (!opt_.tlsCertFile.empty()) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, opt_.tlsCertFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, opt_.tlsKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1) {
            Log("cannot load the TLS certificate " + opt_.tlsCertFile);
            SSL_CTX_free(ctx);
            ERR_clear_error();
            return false;
        }
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        tlsCtx_ = ctx;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(opt_.port));
    if (::inet_pton(AF_INET, opt_.host.c_str(), &a.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    stop_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    watchThread_ = std::thread([this] { WatchLoop(); });
    return true;
}

void GatewayServer::Stop() {
    stop_ = true;
    if (acceptThread_.joinable()) acceptThread_.join();
    if (watchThread_.joinable()) watchThread_.join();
    DropAll();
    std::vector<std::thread> ts;
    {
        std::lock_guard<std::mutex> l(mu_);
        ts.swap(threads_);
    }
    for (auto& t : ts) t.join();
    {
        std::lock_guard<std::mutex> l(mu_);
        conns_.clear();
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    if (tlsCtx_) SSL_CTX_free(static_cast<SSL_CTX*>(tlsCtx_));
    tlsCtx_ = nullptr;
}

void GatewayServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> l(mu_);
        conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](auto& c) { return !c->alive; }), conns_.end());
        if (static_cast<int>(conns_.size()) >= opt_.maxConnections) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_shared<Conn>();
        c->fd = fd;
        conns_.push_back(c);
        threads_.emplace_back([this, c] { Serve(c); });
    }
}

void GatewayServer::WatchLoop() {
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (opt_.dropAfterMs <= 0) continue;
        const std::int64_t now = NowMs();
        std::lock_guard<std::mutex> l(mu_);
        for (auto& c : conns_) {
            if (c->alive && c->loginAtMs > 0 && now - c->loginAtMs >= opt_.dropAfterMs) {
                std::lock_guard<std::mutex> w(c->writeMu);
                c->alive = false;
                if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
            }
        }
    }
}

bool GatewayServer::Write(Conn& c, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(c.writeMu);
    if (!c.alive || c.fd < 0) return false;
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n;
        short wait = POLLOUT;
        if (c.ssl) {
            std::lock_guard<std::mutex> g(c.sslMu);
            const int r = SSL_write(c.ssl, bytes.data() + off, static_cast<int>(bytes.size() - off));
            n = r;
            if (r <= 0) {
                const int e = SSL_get_error(c.ssl, r);
                if (e == SSL_ERROR_WANT_READ) wait = POLLIN;
                else if (e != SSL_ERROR_WANT_WRITE) n = -2;
            }
        } else {
            n = ::send(c.fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) n = -2;
            if (n == 0) n = -2;
        }
        if (n == -2) {
            c.alive = false;
            ::shutdown(c.fd, SHUT_RDWR);
            return false;
        }
        if (n > 0) {
            off += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p{c.fd, wait, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            c.alive = false;
            ::shutdown(c.fd, SHUT_RDWR);
            return false;
        }
    }
    return true;
}

void GatewayServer::SendFrame(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out;
    tessfeed::AppendFrame(out, code, seq, payload.data(), payload.size());
    Write(c, out);
}

void GatewayServer::Send(Conn& c, const kvz3::CAckCmd& cmd) {
    SendFrame(c, cmd.GetCmdCode(), cmd.GetSeq(), kvz3::EncodeAckCmd(cmd));
}

// Reads what is there: >0 bytes, 0 nothing yet, -1 closed.
static ssize_t ReadSome(int fd, SSL* ssl, std::mutex& sslMu, std::uint8_t* buf, std::size_t cap) {
    if (ssl) {
        std::lock_guard<std::mutex> g(sslMu);
        const int r = SSL_read(ssl, buf, static_cast<int>(cap));
        if (r > 0) return r;
        const int e = SSL_get_error(ssl, r);
        return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? 0 : -1;
    }
    const ssize_t r = ::recv(fd, buf, cap, 0);
    if (r > 0) return r;
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

bool GatewayServer::StartTls(Conn& c) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(tlsCtx_));
    if (!ssl) return false;
    SSL_set_fd(ssl, c.fd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int r = SSL_accept(ssl);
        if (r == 1) break;
        const int e = SSL_get_error(ssl, r);
        const long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{c.fd, static_cast<short>(e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || left <= 0 || stop_ ||
            ::poll(&p, 1, static_cast<int>(std::min<long>(left, 100))) < 0) {
            ERR_clear_error();
            SSL_free(ssl);
            Log("TLS hand-shake with a client failed");
            return false;
        }
    }
    std::lock_guard<std::mutex> g(c.writeMu);
    c.ssl = ssl;
    return true;
}

void GatewayServer::Serve(std::shared_ptr<Conn> c) {
    tessfeed::FrameReader reader;
    tessfeed::FrameHeader h{};
    std::vector<std::uint8_t> payload, buf(64 * 1024);
    bool ok = !tlsCtx_ || StartTls(*c);
    while (ok && c->alive && !stop_) {
        bool pending = false;
        if (c->ssl) {
            std::lock_guard<std::mutex> g(c->sslMu);
            pending = SSL_pending(c->ssl) > 0;
        }
        if (!pending) {
            pollfd p{c->fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
        }
        const ssize_t n = ReadSome(c->fd, c->ssl, c->sslMu, buf.data(), buf.size());
        if (n < 0) break;
        if (n == 0) continue;
        reader.Feed(buf.data(), static_cast<std::size_t>(n));
        std::string err;
        while (c->alive && reader.Next(h, payload, err)) {
            ++requests_;
            if (const int d = delayMs_.load(); d > 0) std::this_thread::sleep_for(std::chrono::milliseconds(d));
            if (!Handle(*c, h.command, h.requestId, payload)) {
                Log("bad request frame (code " + std::to_string(h.command) + "); closing the connection");
                c->alive = false;
                break;
            }
        }
        if (!err.empty()) {
            Log("bad frame: " + err + "; closing the connection");
            break;
        }
    }
    std::lock_guard<std::mutex> l(c->writeMu);
    c->alive = false;
    if (c->fd >= 0) {
        ::shutdown(c->fd, SHUT_RDWR);
        ::close(c->fd);
    }
    c->fd = -1;
}

void GatewayServer::Refuse(Conn& c, std::uint16_t code, std::uint32_t seq, std::uint32_t result, const char16_t* comment) {
    kvz3::CSimpleResponseAckCmd r(seq);
    r.m_Response.Cmd = code;
    r.m_Response.ID = 0;
    r.m_Response.Result = result;
    r.m_Response.Comment = comment;
    r.m_Response.MsgID = seq;
    Send(c, r);
}

void GatewayServer::SendLoginInfo(Conn& c) {
    const GatewayAccount& a = c.account;
    kvz3::CGroupGetAckCmd group;
    group.m_Info.id = a.groupId;
    group.m_Info.Name = kGroupName;
    group.m_Info.Currency = u"USD";
    group.m_Info.Company = u"KVZ3 Demo";
    Send(c, group);

    kvz3::CUserAccountListAckCmd list;
    list.m_List.push_back(AccountInfo(a));
    Send(c, list);

    kvz3::CAccountGetAckCmd account;
    account.m_Info = AccountInfo(a);
    Send(c, account);

    kvz3::CUserLoginInfoAckCmd info;
    info.m_Info.id = a.userId;
    info.m_Info.Result = 0;
    CopyText(info.m_Info.Comment, sizeof info.m_Info.Comment, "OK");
    CopyText(info.m_Info.Token, sizeof info.m_Info.Token, c.token);
    info.m_Info.User.id = a.userId;
    info.m_Info.User.UserID = a.userId;
    info.m_Info.User.Text[0] = Wide(a.login);
    info.m_Info.Account = AccountInfo(a);
    info.m_Info.CompanyID = c.companyId;
    info.m_Info.Number = Wide(a.login);
    Send(c, info);

    kvz3::CServerGetTimeAckCmd time;
    time.m_nTime = Now();
    Send(c, time);

    kvz3::CGroupListVersionAckCmd versions;
    versions.m_Info.id = a.groupId;
    versions.m_Info.SymbolListID = 1;
    versions.m_Info.SymbolListVersion = ListVersion(Symbols());
    versions.m_Info.TradeTimeListID = 2;
    versions.m_Info.TradeTimeListVersion = ListVersion(TradeTimes());
    Send(c, versions);
}

bool GatewayServer::Handle(Conn& c, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
    const std::uint8_t* p = payload.data();
    const std::size_t n = payload.size();
    switch (code) {
        case REQ_LOGIN2: {
            KVZ3_USERLOGIN login;
            if (!ZpDecode(p, n, login)) return false;
            ++logins_;
            LoginUserRecord rec;
            const std::string name = platform::Utf16ToUtf8(login.UserName.view());
            const std::string password = platform::Utf16ToUtf8(login.Password.view());
            GatewayAccount a;
            if (const int r = refuse_.load(); r != 0) {
                rec.Result = static_cast<std::uint8_t>(r);
            } else {
                switch (accounts_.Verify(name, password, a)) {
                    case GatewayAccounts::Check::Ok: rec.Result = a.enabled ? kLoginOk : kLoginDisabled; break;
                    case GatewayAccounts::Check::BadPassword: rec.Result = kLoginBadPassword; break;
                    case GatewayAccounts::Check::Unknown: rec.Result = kLoginUnknownAccount; break;
                    case GatewayAccounts::Check::Error: rec.Result = kLoginDisabled; break;
                }
            }
            CopyText(rec.Name, sizeof rec.Name, name);
            if (rec.Result == kLoginOk) {
                c.account = a;
                c.companyId = login.CompanyID ? login.CompanyID : 1;
                c.token = RandomHex(15);
                rec.UserID = a.userId;
                CopyText(rec.Text, sizeof rec.Text, c.token);
                rec.User.SetID(a.userId);
                rec.User.m_uUserID = a.userId;
                rec.User.SetText(0, a.login);
                rec.Account.SetID(a.accountId);
                rec.Account.m_uUserID = a.userId;
                rec.Account.m_uGroupID = a.groupId;
                rec.Account.m_uEnable = 1;
                rec.Account.m_dBalance = a.balance;
                rec.Account.m_dEquity = a.balance;
                rec.Account.m_dFreeMargin = a.balance;
                c.loginAtMs = NowMs();
                c.loggedIn = true;
            }
            SendFrame(c, ANS_LOGIN_USER, seq, ZpEncode(rec));
            return true;
        }
        case REQ_MSG_LOGIN: {
            MsgLoginRequest r;
            if (!ZpDecode(p, n, r)) return false;
            GatewayAccount a;
            MsgLoginAnswer ans;
            ans.Result = !r.Session.empty() && accounts_.Find(r.Account, a) ? 0 : 1;
            if (ans.Result == 0) c.loginAtMs = NowMs();
            SendFrame(c, ANS_MSG_LOGIN, seq, ZpEncode(ans));
            return true;
        }
        case REQ_KEEPALIVE: {
            KeepAliveRequest r;
            if (!ZpDecode(p, n, r)) return false;
            Send(c, kvz3::CKeepAliveAckCmd(seq));
            return true;
        }
        default: break;
    }
    if (!c.loggedIn) {
        Refuse(c, code, seq, 2, u"not logged in");
        return true;
    }
    switch (code) {
        case REQ_LOGIN_INFO:
            if (n != 0) return false;
            SendLoginInfo(c);
            return true;
        case REQ_SERVER_TIME: {
            if (n != 0) return false;
            kvz3::CServerGetTimeAckCmd t(seq);
            t.m_nTime = Now();
            Send(c, t);
            return true;
        }
        case REQ_LOGOUT2: {
            LogoutRequest r;
            if (!ZpDecode(p, n, r)) return false;
            c.loggedIn = false;
            return true;
        }
        case REQ_GROUP_SYMBOL_LIST:
        case REQ_GROUP_TRADETIME_LIST:
        case REQ_MARGIN_LEVEL_LIST:
        case REQ_MARGIN_LEVEL_BATCH:
        case REQ_ORDER_LIST:
        case REQ_POSITION_LIST:
        case REQ_DEAL_TODAY_LIST: {
            ListRequest r;
            if (!ZpDecode(p, n, r)) return false;
            const int page = opt_.pageSize;
            if (code == REQ_GROUP_SYMBOL_LIST) {
                std::vector<KVZ3_DATA_SYMBOL> all;
                if (r.ID == c.account.groupId) all = Symbols();
                {
                    kvz3::CGroupSymbolListAckCmd cmd(seq);
                    FillPage(cmd, all, r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_GROUP_TRADETIME_LIST) {
                std::vector<KVZ3_TRADETIME_INFO> all;
                if (r.ID == c.account.groupId) all = TradeTimes();
                {
                    kvz3::CGroupTradeTimeListAckCmd cmd(seq);
                    FillPage(cmd, all, r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_MARGIN_LEVEL_LIST) {
                {
                    kvz3::CSymbolListMarginLevelAckCmd cmd(seq);
                    FillPage(cmd, std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>(), r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_MARGIN_LEVEL_BATCH) {
                kvz3::CSymbolMarginLevelBatchUpdateAckCmd b(seq);
                b.m_uSymbolID = r.ID;
                b.m_uStart = r.Offset;
                b.m_uOffset = r.Offset;
                b.m_uFinish = 1;
                Send(c, b);
            } else if (code == REQ_ORDER_LIST) {
                {
                    kvz3::COrderListAckCmd cmd(seq);
                    FillPage(cmd, std::vector<KVZ3_DATA_ORDER>(), r.Offset, page);
                    Send(c, cmd);
                }
            } else if (code == REQ_POSITION_LIST) {
                {
                    kvz3::CPosListAckCmd cmd(seq);
                    FillPage(cmd, std::vector<_st_Data2_Pos>(), r.Offset, page);
                    Send(c, cmd);
                }
            } else {
                kvz3::CDealTodayListAckCmd d(seq);
                d.m_uStart = r.Offset;
                d.m_uOffset = r.Offset;
                d.m_uFinish = 1;
                d.m_Page.Time = Now();
                Send(c, d);
            }
            return true;
        }
        case REQ_PEND_ORDER:
        case REQ_UPDATE_ORDER: {
            KVZ3_DATA_ORDER o;
            if (!ZpDecode(p, n, o)) return false;
            Refuse(c, code, seq, 133, u"trading is not open on this demo gateway");
            return true;
        }
        case REQ_CANCEL_ORDER: {
            CancelRequest r;
            if (!ZpDecode(p, n, r)) return false;
            Refuse(c, code, seq, 133, u"trading is not open on this demo gateway");
            return true;
        }
        case REQ_UPDATE_POSITION: {
            _st_Data2_Pos pos;
            if (!ZpDecode(p, n, pos)) return false;
            Refuse(c, code, seq, 133, u"trading is not open on this demo gateway");
            return true;
        }
        default:
            Log("request of unknown code " + std::to_string(code) + " refused");
            Refuse(c, code, seq, 2, u"unknown request");
            return true;
    }
}

void GatewayServer::DropAll() {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& c : conns_) {
        std::lock_guard<std::mutex> w(c->writeMu);
        if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        c->alive = false;
    }
}

void GatewayServer::SendRawToAll(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::shared_ptr<Conn>> cs;
    {
        std::lock_guard<std::mutex> l(mu_);
        cs = conns_;
    }
    for (auto& c : cs)
        if (c->alive && c->loggedIn) Write(*c, bytes);
}

void GatewayServer::SendToAll(const kvz3::CAckCmd& cmd) {
    std::vector<std::uint8_t> out;
    const auto payload = kvz3::EncodeAckCmd(cmd);
    tessfeed::AppendFrame(out, cmd.GetCmdCode(), cmd.GetSeq(), payload.data(), payload.size());
    SendRawToAll(out);
}

int GatewayServer::Connections() const {
    std::lock_guard<std::mutex> l(mu_);
    return static_cast<int>(std::count_if(conns_.begin(), conns_.end(), [](auto& c) { return c->alive.load(); }));
}

bool GatewayServer::EnsureDemoLogin(const std::string& iniPath) {
    namespace fs = std::filesystem;
    const CString file = Wide(iniPath);
    const std::string name = platform::Utf16ToUtf8(platform::ProfileString(file, u"account", u"name").view());
    const std::string password = platform::Utf16ToUtf8(platform::ProfileString(file, u"account", u"password").view());
    GatewayAccount a;
    if (name == kDemoLogin && !password.empty() && accounts_.Verify(name, password, a) == GatewayAccounts::Check::Ok) {
        ::chmod(iniPath.c_str(), 0600);
        return true;
    }
    // The password is kept only as a hash, so a file that does not open the account gets a new one.
    const std::string fresh = GatewayAccounts::RandomPassword();
    if (fresh.empty() || !accounts_.SetPassword(kDemoLogin, fresh)) return false;
    std::error_code ec;
    fs::create_directories(fs::path(iniPath).parent_path(), ec);
    const std::string tmp = iniPath + ".tmp";
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = "; The demo account of the local demo broker. Readable by you alone.\n[account]\nname=" +
                             std::string(kDemoLogin) + "\npassword=" + fresh + "\n";
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), iniPath.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool WriteGatewayConfig(const std::string& dir, const std::string& host, int port) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "config" / "demo", ec);
    const CString h = Wide(host);
    CString p;
    p.Format(u"%d", port);
    const CString trade = Wide((fs::path(dir) / "config" / "demo" / "zpsvr.ini").string());
    bool ok = platform::WriteProfileString(trade, u"ZPTRADESVR", u"count", u"1") &&
              platform::WriteProfileString(trade, u"ZPTRADESVR", u"host1", h) &&
              platform::WriteProfileString(trade, u"ZPTRADESVR", u"port", p);
    // The trading session reads its two channels' servers from the environment's link file.
    const CString links = Wide((fs::path(dir) / "config" / "zpsvrdemo.ini").string());
    for (const char16_t* section : {u"ZPGAMESVR", u"ZPMARKETSVR"}) {
        ok = platform::WriteProfileString(links, section, u"count", u"1") &&
             platform::WriteProfileString(links, section, u"host1", h) &&
             platform::WriteProfileString(links, section, u"port1", p) &&
             platform::WriteProfileString(links, section, u"type1", u"0") && ok;
    }
    return ok;
}

}  // namespace sim
