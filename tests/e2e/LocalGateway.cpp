/*
 * Accepts loopback connections on one background thread and answers each framed request with fixed
 * or generated data. Start opens the listening socket and launches Run, which hands one accepted
 * connection at a time to Serve; a second client waits in the listen queue until the first is
 * done. Serve reads a header, then its payload, and replies through Send. The stop flag is shared
 * by all the loops, and the waits for input are cut into 50 ms polls so that Stop can join the
 * thread.
 */
#include "LocalGateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "outside/zpconnect/ZpWire.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"

LocalGateway::LocalGateway() = default;
// Stop can run again after an explicit call: the join is skipped once the thread is joined, and
// the descriptor is -1 once closed.
LocalGateway::~LocalGateway() { Stop(); }

bool LocalGateway::Start() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) return false;
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, so the system picks a free one; getsockname below reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0) return false;
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, when the port is stored and the socket already listens, so a client may
    // connect as soon as Start returns true.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void LocalGateway::Stop() {
    m_stop = true;
    // Joined before the socket is closed, because Run still polls that descriptor until it sees
    // the flag.
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
}

void LocalGateway::Run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // A timeout and a poll error both lead back to the check of the stop flag.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        Serve(fd);
        ::close(fd);
    }
}

void LocalGateway::Send(int fd, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
    tessfeed::FrameHeader h{static_cast<std::uint32_t>(payload.size()), code, 0, seq};
    // Header and payload go into one buffer, the header exactly as it lies in memory, with no byte
    // order conversion.
    std::vector<std::uint8_t> out(sizeof h + payload.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!payload.empty()) std::memcpy(out.data() + sizeof h, payload.data(), payload.size());
    std::size_t off = 0;
    while (off < out.size()) {
        // One send may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a peer
        // that has gone into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, out.data() + off, out.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<std::size_t>(n);
    }
}

namespace {

// Fills the whole buffer however the stream splits the bytes. False means the peer closed, recv
// failed, or the stop flag came before all n bytes arrived.
bool ReadAll(int fd, void* buf, std::size_t n, const std::atomic<bool>& stop) {
    auto* p = static_cast<std::uint8_t*>(buf);
    std::size_t got = 0;
    while (got < n && !stop) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 50) <= 0) continue;
        const ssize_t r = ::recv(fd, p + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return got == n;
}

KVZ3_DATA_SYMBOL SymbolOf(const sim::SimProduct& p, std::uint32_t id, std::uint32_t group) {
    KVZ3_DATA_SYMBOL s;
    s.id = id;
    s.Groupid = group;
    s.Name = CString(platform::Utf8ToUtf16(p.code).c_str());
    s.DipName = s.Name;
    s.Source = CString(platform::Utf8ToUtf16(p.source).c_str());
    s.Digits = static_cast<std::uint8_t>(p.decimals);
    s.ContractSize = static_cast<std::uint32_t>(p.contractSize);
    s.Spread[0] = static_cast<std::int16_t>(p.spreadPoints);
    s.Enable = 1;
    s.TradeStatus = 1;
    s.MinVolume = 0.01;
    s.MaxVolume = 50;
    s.VolumeStep = 0.01;
    s.ProfitCurrency = u"USD";
    return s;
}

}  // namespace

// Returning is how a connection ends: Run then closes the descriptor and accepts the next client.
void LocalGateway::Serve(int fd) {
    using namespace kvz3;
    while (!m_stop) {
        tessfeed::FrameHeader h{};
        if (!ReadAll(fd, &h, sizeof h, m_stop)) return;
        std::vector<std::uint8_t> payload(h.length);
        if (h.length && !ReadAll(fd, payload.data(), h.length, m_stop)) return;
        switch (h.command) {
        case zpconnect::REQ_LOGIN2: {
            KVZ3_USERLOGIN login;
            if (!zpconnect::ZpDecode(payload.data(), payload.size(), login)) return;
            {
                // The test thread reads the password through Password() while this thread may be
                // writing it.
                std::lock_guard<std::mutex> g(m_mu);
                m_password = platform::Utf16ToUtf8(login.Password.view());
            }
            // Counted before the answer goes out, so a test that has seen the login complete also
            // sees it in Logins().
            ++m_logins;
            LoginUserRecord rec;
            rec.UserID = userId;
            rec.Result = 0;
            rec.User.m_uUserID = userId;
            rec.Account.m_uGroupID = groupId;
            rec.Account.m_uEnable = 1;
            Send(fd, zpconnect::ANS_LOGIN_USER, 0, zpconnect::ZpEncode(rec));
            break;
        }
        // One request brings four answers, all with sequence 0, unlike the lists below, which echo
        // the request's id.
        case zpconnect::REQ_LOGIN_INFO: {
            CGroupGetAckCmd group;
            group.m_Info.id = groupId;
            group.m_Info.Name = u"demo-PM";
            group.m_Info.Currency = u"USD";
            Send(fd, CMD_GROUP_GET, 0, EncodeAckCmd(group));
            CUserLoginInfoAckCmd info;
            info.m_Info.Result = 0;
            info.m_Info.Account.AccID = accountId;
            info.m_Info.Account.GroupID = groupId;
            info.m_Info.Account.Enable = 1;
            info.m_Info.Account.Balance = 10000;
            info.m_Info.User.UserID = userId;
            info.m_Info.CompanyID = 1;
            Send(fd, CMD_USER_LOGIN_INFO, 0, EncodeAckCmd(info));
            CServerGetTimeAckCmd time;
            time.m_nTime = static_cast<std::int64_t>(::time(nullptr));
            Send(fd, CMD_SERVER_GET_TIME, 0, EncodeAckCmd(time));
            CGroupListVersionAckCmd version;
            version.m_Info.SymbolListID = 1;
            version.m_Info.SymbolListVersion = 1;
            Send(fd, CMD_GROUP_LIST_VERSION, 0, EncodeAckCmd(version));
            break;
        }
        // An empty page marked as finished: the account has no orders.
        case zpconnect::REQ_ORDER_LIST: {
            COrderListAckCmd page;
            page.m_uFinish = 1;
            Send(fd, CMD_ORDER_LIST, h.requestId, EncodeAckCmd(page));
            break;
        }
        case zpconnect::REQ_POSITION_LIST: {
            CPosListAckCmd page;
            page.m_uFinish = 1;
            Send(fd, CMD_POSITION_LIST, h.requestId, EncodeAckCmd(page));
            break;
        }
        case zpconnect::REQ_DEAL_TODAY_LIST: {
            CDealTodayListAckCmd page;
            page.m_uFinish = 1;
            Send(fd, CMD_DEAL_TODAY_LIST, h.requestId, EncodeAckCmd(page));
            break;
        }
        case zpconnect::REQ_GROUP_SYMBOL_LIST: {
            // Two pages, so the paging is used for real.
            zpconnect::ListRequest req;
            if (!zpconnect::ZpDecode(payload.data(), payload.size(), req)) return;
            const auto& products = sim::Products();
            const std::uint32_t total = static_cast<std::uint32_t>(products.size());
            const std::uint32_t half = total / 2;
            // With 9 products, half is 4: Offset 0 gets products 0 to 3 with ids 1 to 4,
            // unfinished and with m_uOffset 4; Offset 4 gets the other five with ids 5 to 9,
            // finished.
            const std::uint32_t from = req.Offset, to = req.Offset == 0 ? half : total;
            CGroupSymbolListAckCmd page;
            page.m_uStart = from;
            page.m_uOffset = to;
            page.m_uAllSize = total;
            page.m_uFinish = to == total ? 1 : 0;
            for (std::uint32_t i = from; i < to; ++i) page.m_List.push_back(SymbolOf(products[i], i + 1, groupId));
            Send(fd, CMD_GROUP_SYMBOL_LIST, h.requestId, EncodeAckCmd(page));
            break;
        }
        case zpconnect::REQ_GROUP_TRADETIME_LIST: {
            CGroupTradeTimeListAckCmd page;
            page.m_uFinish = 1;
            Send(fd, CMD_GROUP_TRADETIME_LIST, h.requestId, EncodeAckCmd(page));
            break;
        }
        case zpconnect::REQ_KEEPALIVE:
            Send(fd, CMD_KEEPALIVE_ACK, 0, {});
            break;
        case zpconnect::REQ_LOGOUT2:
            return;
        // Unknown commands get no answer; their payload has already been read, so the next read
        // starts at a header.
        default:
            break;
        }
    }
}
