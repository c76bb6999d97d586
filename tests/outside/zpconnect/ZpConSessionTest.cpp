// The session client against the demo broker's gateway on a free loopback port: connecting,
// logging in, the login information in order, the paged lists, keep-alive, the loss of the
// channel, bad frames, and silence after Disconnect and Close.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "TestCerts.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpConSession.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/gateway/GatewayServer.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 5s;

// What the handler heard, in order.
class Recorder : public IZpConSessionHandler {
public:
    void OnConnected(int ch) override { Add("connected " + std::to_string(ch)); }
    void OnConnectFailed(int ch) override { Add("connect-failed " + std::to_string(ch)); }
    void OnDisconnected(int ch) override { Add("disconnected " + std::to_string(ch)); }
    void OnPacketError(int code) override { Add("packet-error"); }
    void OnLoginResult(int ch, int result) override {
        Add("login-result " + std::to_string(ch) + " " + std::to_string(result & 0xFF));
    }
    void OnKeepAlive(int ch) override { Add("keepalive " + std::to_string(ch)); }
    void OnCmdArrived() override { Add("cmd"); }
    void OnLoginUser(int flag, int, LoginUserRecord* rec) override {
        {
            std::lock_guard<std::mutex> g(m);
            login = *rec;
        }
        Add("login-user " + std::to_string(flag) + " " + std::to_string(rec->Result));
        Add("login-user");
    }
    void OnPushMessage(int kind, char* json) override {
        Add(std::string("push ") + json);
        delete[] json;
    }

    bool WaitFor(const std::string& e, std::chrono::milliseconds t = kWait) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, t, [&] { return Seen(e); });
    }
    bool Has(const std::string& e) {
        std::lock_guard<std::mutex> g(m);
        return Seen(e);
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> g(m);
        return events.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> g(m);
        events.clear();
    }
    LoginUserRecord Login() {
        std::lock_guard<std::mutex> g(m);
        return login;
    }

private:
    void Add(std::string e) {
        {
            std::lock_guard<std::mutex> g(m);
            events.push_back(std::move(e));
        }
        cv.notify_all();
    }
    bool Seen(const std::string& e) const {
        for (auto& x : events)
            if (x == e) return true;
        return false;
    }

    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> events;
    LoginUserRecord login;
};

// The trade store's queue, as far as the client uses it.
class Queue : public CTradeDataBase {
public:
    ~Queue() override {
        for (auto* c : q) delete c;
    }
    void PushCmd(kvz3::CAckCmd* cmd) override {
        {
            std::lock_guard<std::mutex> g(m);
            q.push_back(cmd);
        }
        cv.notify_all();
    }
    kvz3::CAckCmd* PopCmd() override {
        std::lock_guard<std::mutex> g(m);
        if (q.empty()) return nullptr;
        auto* c = q.front();
        q.pop_front();
        return c;
    }
    // The next queued command, waiting for it.
    std::unique_ptr<kvz3::CAckCmd> Next(std::chrono::milliseconds t = kWait) {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, t, [&] { return !q.empty(); })) return nullptr;
        auto* c = q.front();
        q.pop_front();
        return std::unique_ptr<kvz3::CAckCmd>(c);
    }
    void SetInfo1(const CString&) override {}
    void SetPassword(const CString&) override {}
    void SetInfo4(const CString&) override {}
    void SetInfo5(const CString&) override {}
    void Reserved6() override {}
    void SetInfoValue(std::int32_t) override {}
    void SetServerTime(std::int64_t) override {}
    bool ResetCounters() override { return true; }
    void ClearAll() override {}
    void SetInfo6(const CString&) override {}
    void SetFlag1(std::uint8_t) override {}
    void SetFlag2(std::uint8_t) override {}

private:
    std::mutex m;
    std::condition_variable cv;
    std::deque<kvz3::CAckCmd*> q;
};

template <class T>
std::unique_ptr<T> As(std::unique_ptr<kvz3::CAckCmd> c) {
    if (!c) return nullptr;
    auto* t = dynamic_cast<T*>(c.get());
    if (!t) return nullptr;
    c.release();
    return std::unique_ptr<T>(t);
}

void ResetGroupLists() {
    delete kvz3::CGroupSymbolListAckCmd::m_s_pList;
    kvz3::CGroupSymbolListAckCmd::m_s_pList = nullptr;
    kvz3::CGroupSymbolListAckCmd::m_s_uOffset = kvz3::CGroupSymbolListAckCmd::m_s_uRevSize =
        kvz3::CGroupSymbolListAckCmd::m_s_uAllSize = 0;
    delete kvz3::CGroupTradeTimeListAckCmd::m_s_pList;
    kvz3::CGroupTradeTimeListAckCmd::m_s_pList = nullptr;
    kvz3::CGroupTradeTimeListAckCmd::m_s_uOffset = kvz3::CGroupTradeTimeListAckCmd::m_s_uRevSize =
        kvz3::CGroupTradeTimeListAckCmd::m_s_uAllSize = 0;
}

class GatewaySession : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGroupLists();
        StartServer({});
        session.Open(&handler);
        session.SetTradeData(&queue);
    }
    void TearDown() override {
        session.Close();
        server->Stop();
        ResetGroupLists();
    }
    void StartServer(sim::GatewayOptions o) {
        if (server) server->Stop();
        o.pageSize = 5;
        server = std::make_unique<sim::GatewayServer>(o);
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(server->Accounts().Add("trader1", "s3cret!", 5000.0, &account));
    }
    void Connect(int ch = 0) {
        session.Connect(ch, u"127.0.0.1", static_cast<std::uint16_t>(server->Port()), PROXY_TYPE_NONE, CString(), 0,
                        CString(), CString());
        ASSERT_TRUE(handler.WaitFor("connected " + std::to_string(ch)));
    }
    std::uint8_t Login(const char16_t* user, const char16_t* password) {
        KVZ3_USERLOGIN login;
        login.UserName = user;
        login.Password = password;
        login.CompanyID = 1;
        session.Login2(login);
        EXPECT_TRUE(WaitLoginUser());
        return handler.Login().Result;
    }
    bool WaitLoginUser() { return handler.WaitFor("login-user"); }

    Recorder handler;
    Queue queue;
    CZpConSession session;
    std::unique_ptr<sim::GatewayServer> server;
    sim::GatewayAccount account;
};

}  // namespace

TEST_F(GatewaySession, LoginResultsComeInTheLoginRecord) {
    struct Case {
        const char16_t* user;
        const char16_t* password;
        std::uint8_t result;
    } cases[] = {
        {u"trader1", u"s3cret!", 0},
        {u"trader1", u"s3cret", 1},
        {u"trader1", u"", 1},
        {u"nobody", u"s3cret!", 13},
    };
    for (const Case& c : cases) {
        handler.Clear();
        Connect();
        EXPECT_EQ(Login(c.user, c.password), c.result) << platform::Utf16ToUtf8(c.user);
        const LoginUserRecord rec = handler.Login();
        if (c.result == 0) {
            EXPECT_EQ(rec.UserID, account.userId);
            EXPECT_EQ(rec.User.m_uUserID, account.userId);
            EXPECT_EQ(rec.Account.GetID(), account.accountId);
            EXPECT_EQ(rec.Account.GetGroupID(), account.groupId);
            EXPECT_DOUBLE_EQ(rec.Account.GetBalance(), 5000.0);
        } else {
            EXPECT_EQ(rec.UserID, 0u);
        }
        session.Disconnect(0);
    }
}

TEST_F(GatewaySession, RefusedLoginCarriesTheConfiguredResult) {
    server->SetRefuseLogin(36);
    Connect();
    EXPECT_EQ(Login(u"trader1", u"s3cret!"), 36);
}

TEST_F(GatewaySession, LoginInfoArrivesInOrderAndTheListsPageThrough) {
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    session.InitLoginInfo();
    const std::uint16_t expected[] = {kvz3::CMD_GROUP_GET, kvz3::CMD_USER_ACCOUNT_LIST, kvz3::CMD_ACCOUNT_GET,
                                      kvz3::CMD_USER_LOGIN_INFO, kvz3::CMD_SERVER_GET_TIME, kvz3::CMD_GROUP_LIST_VERSION};
    std::vector<std::unique_ptr<kvz3::CAckCmd>> got;
    for (std::uint16_t code : expected) {
        auto c = queue.Next();
        ASSERT_TRUE(c) << "missing " << std::hex << code;
        EXPECT_EQ(c->GetCmdCode(), code);
        got.push_back(std::move(c));
    }
    EXPECT_TRUE(handler.Has("cmd"));
    KVZ3_GROUP_INFO group;
    static_cast<kvz3::CGroupGetAckCmd&>(*got[0]).GetInfo(group);
    EXPECT_EQ(group.id, account.groupId);
    EXPECT_NE(group.Name.Find(u"PM"), -1);
    KVZ3_ACCOUNT_INFO acc;
    static_cast<kvz3::CAccountGetAckCmd&>(*got[2]).GetInfo(acc);
    EXPECT_EQ(acc.AccID, account.accountId);
    EXPECT_EQ(acc.Enable, 1);
    KVZ3_USERLOGININFO info;
    static_cast<kvz3::CUserLoginInfoAckCmd&>(*got[3]).GetInfo(info);
    EXPECT_EQ(info.Result, 0);
    EXPECT_EQ(info.Account.AccID, account.accountId);
    EXPECT_EQ(info.Account.GroupID, account.groupId);
    EXPECT_EQ(info.User.UserID, account.userId);
    EXPECT_GT(std::strlen(info.Token), 0u);
    EXPECT_GT(static_cast<kvz3::CServerGetTimeAckCmd&>(*got[4]).m_nTime, 1600000000);
    KVZ3_GROUP_LIST_VERSION_ITEM ver;
    static_cast<kvz3::CGroupListVersionAckCmd&>(*got[5]).GetListVersionInfo(ver);
    EXPECT_NE(ver.SymbolListVersion, 0u);

    // Symbol pages, each asking the next, until the last.
    std::set<std::string> sources;
    std::uint32_t offset = 0;
    for (int pages = 0;; ++pages) {
        ASSERT_LT(pages, 20);
        session.GetGroupSymbolList(0, info.Account.GroupID, offset);
        auto page = As<kvz3::CGroupSymbolListAckCmd>(queue.Next());
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->Depack());
        std::list<KVZ3_DATA_SYMBOL> list;
        ASSERT_TRUE(page->GetList(list));
        for (auto& s : list) {
            sources.insert(platform::Utf16ToUtf8(s.Source.view()));
            EXPECT_EQ(s.Enable, 1);
            EXPECT_EQ(s.TradeStatus, 1);
            EXPECT_EQ(s.Groupid, info.Account.GroupID);
        }
        offset = page->m_uOffset;
        if (page->m_uFinish) break;
    }
    EXPECT_EQ(kvz3::CGroupSymbolListAckCmd::m_s_uRevSize, kvz3::CGroupSymbolListAckCmd::m_s_uAllSize);
    EXPECT_EQ(kvz3::CGroupSymbolListAckCmd::m_s_uRevSize, sim::Products().size() - 1);
    // Every symbol names a product of the feed's dictionary by its key; "121" is never offered.
    for (auto& s : sources) EXPECT_TRUE(sim::FindProduct(sim::PackProductId(s.c_str()))) << s;
    EXPECT_FALSE(sources.count("121"));
    // The collected buffer reads back whole, as the program's cache does.
    const std::vector<std::uint8_t> saved = *kvz3::CGroupSymbolListAckCmd::m_s_pList;
    kvz3::CGroupSymbolListAckCmd cached(0);
    ASSERT_TRUE(cached.DecodeEx(saved));
    std::list<KVZ3_DATA_SYMBOL> all;
    cached.GetList(all);
    EXPECT_EQ(all.size(), sources.size());

    // Trade times likewise.
    offset = 0;
    for (int pages = 0;; ++pages) {
        ASSERT_LT(pages, 40);
        session.GetGroupTradeTimeList(0, info.Account.GroupID, offset);
        auto page = As<kvz3::CGroupTradeTimeListAckCmd>(queue.Next());
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->Depack());
        offset = page->m_uOffset;
        if (page->m_uFinish) break;
    }
    EXPECT_EQ(kvz3::CGroupTradeTimeListAckCmd::m_s_uRevSize, kvz3::CGroupTradeTimeListAckCmd::m_s_uAllSize);
    EXPECT_GT(kvz3::CGroupTradeTimeListAckCmd::m_s_uRevSize, 0u);

    // Orders, positions and today's deals: one empty last page each.
    session.GetOrderList(0, info.Account.AccID, 0);
    auto orders = As<kvz3::COrderListAckCmd>(queue.Next());
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->IsFinish());
    session.GetPositionList(0, info.Account.AccID, 0);
    auto positions = As<kvz3::CPosListAckCmd>(queue.Next());
    ASSERT_TRUE(positions);
    EXPECT_TRUE(positions->IsFinish());
    session.GetDealTodayList(info.Account.AccID, 0);
    auto deals = As<kvz3::CDealTodayListAckCmd>(queue.Next());
    ASSERT_TRUE(deals);
    EXPECT_TRUE(deals->IsFinish());
    session.GetMarginLevelList(0, info.Account.GroupID, 0);
    auto levels = As<kvz3::CSymbolListMarginLevelAckCmd>(queue.Next());
    ASSERT_TRUE(levels);
    EXPECT_TRUE(levels->IsFinish());

    // Keep-alive and server time.
    session.KeepLive(info.User.UserID);
    auto alive = queue.Next();
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->GetCmdCode(), kvz3::CMD_KEEPALIVE_ACK);
    session.GetServerTime(0);
    auto time = As<kvz3::CServerGetTimeAckCmd>(queue.Next());
    ASSERT_TRUE(time);
    EXPECT_GT(time->m_nTime, 1600000000);
}

TEST_F(GatewaySession, RequestsBeforeLoginAreRefused) {
    Connect();
    session.GetOrderList(0, account.accountId, 0);
    auto r = As<kvz3::CSimpleResponseAckCmd>(queue.Next());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetResponse().Cmd, zpconnect::REQ_ORDER_LIST);
    EXPECT_NE(r->GetResponse().Result, 0u);
}

TEST_F(GatewaySession, OrderRequestsEchoTheirSequence) {
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    KVZ3_DATA_ORDER order;
    order.Type = 1;
    order.Symbol = u"XAUUSD";
    order.Lots = 0.1;
    order.Seq = 4242;
    session.PendOrder(0, order);
    auto r = queue.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetSeq(), 4242u);
}

TEST_F(GatewaySession, MessageChannelLogsInAndKeepsAlive) {
    Connect(1);
    session.LoginMsgSvr(1, 77, "session-text", "trader1", "1", "demo");
    EXPECT_TRUE(handler.WaitFor("login-result 1 0"));
    session.Keepalive(1);
    EXPECT_TRUE(handler.WaitFor("keepalive 1"));
    session.Disconnect(1);
    handler.Clear();
    Connect(1);
    session.LoginMsgSvr(1, 77, "", "trader1", "1", "demo");
    EXPECT_TRUE(handler.WaitFor("login-result 1 1"));
}

TEST_F(GatewaySession, ConnectingToAClosedPortFails) {
    const int port = server->Port();
    server->Stop();
    session.Connect(0, u"127.0.0.1", static_cast<std::uint16_t>(port), PROXY_TYPE_NONE, CString(), 0, CString(), CString());
    EXPECT_TRUE(handler.WaitFor("connect-failed 0"));
    EXPECT_FALSE(handler.Has("connected 0"));
}

TEST_F(GatewaySession, GatewayDroppingTheChannelIsReported) {
    StartServer([] {
        sim::GatewayOptions o;
        o.dropAfterMs = 100;
        return o;
    }());
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    EXPECT_TRUE(handler.WaitFor("disconnected 0"));
    EXPECT_FALSE(session.IsConnected(0));
    // The session connects again afterwards.
    handler.Clear();
    Connect();
}

TEST_F(GatewaySession, NoCallbacksAfterDisconnectOrClose) {
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    session.Disconnect(0);
    handler.Clear();
    kvz3::CServerGetTimeAckCmd push;
    push.m_nTime = 1;
    server->SendToAll(push);
    server->DropAll();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(handler.Count(), 0u);
    EXPECT_FALSE(queue.Next(50ms));

    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    session.Close();
    handler.Clear();
    server->SendToAll(push);
    server->DropAll();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(handler.Count(), 0u);
}

TEST_F(GatewaySession, BadFramesCloseTheChannel) {
    auto frame = [](std::uint16_t code, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> out;
        tessfeed::AppendFrame(out, code, 0, payload.data(), payload.size());
        return out;
    };
    kvz3::CPosListAckCmd page;
    page.m_List.resize(2);
    const auto good = kvz3::EncodeAckCmd(page);
    auto cut = good;
    cut.pop_back();
    auto longer = good;
    longer.push_back(1);
    auto lying = good;
    lying[16 + 3] = 0x40;  // the list count, far above the bytes that follow
    std::vector<std::uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 0x05, 0x19, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"command cut short", frame(kvz3::CMD_POSITION_LIST, cut)},
        {"bytes after the command", frame(kvz3::CMD_POSITION_LIST, longer)},
        {"list count above the bytes", frame(kvz3::CMD_POSITION_LIST, lying)},
        {"empty login answer", frame(zpconnect::ANS_LOGIN_USER, {})},
        {"payload length above the limit", huge},
    };
    for (const Case& c : cases) {
        handler.Clear();
        Connect();
        ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0) << c.what;
        server->SendRawToAll(c.bytes);
        EXPECT_TRUE(handler.WaitFor("packet-error")) << c.what;
        EXPECT_TRUE(handler.WaitFor("disconnected 0")) << c.what;
        EXPECT_FALSE(queue.Next(20ms)) << c.what;
        session.Disconnect(0);
    }
    // A frame of a code the client does not know is passed over; the channel stays.
    handler.Clear();
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    server->SendRawToAll(frame(0x7777, {1, 2, 3}));
    session.KeepLive(account.userId);
    auto alive = queue.Next();
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->GetCmdCode(), kvz3::CMD_KEEPALIVE_ACK);
    EXPECT_FALSE(handler.Has("packet-error"));
}

TEST_F(GatewaySession, TlsPeerIsVerifiedAgainstTheNamedAuthority) {
    TempDir dir;
    testcerts::Pki pki;
    std::string otherCa;
    ASSERT_TRUE(testcerts::Make(dir.path().string(), pki, otherCa));
    StartServer([&] {
        sim::GatewayOptions o;
        o.tlsCertFile = pki.certFile;
        o.tlsKeyFile = pki.keyFile;
        return o;
    }());
    struct Case {
        const char* what;
        std::string ca;
        bool connects;
    } cases[] = {
        {"the authority that signed the gateway", pki.caFile, true},
        {"an unrelated authority", otherCa, false},
        {"the system store alone", "", false},
        {"a CA file that does not exist", dir.Utf8("missing.pem"), false},
    };
    for (const Case& c : cases) {
        handler.Clear();
        session.SetSSL(0, true, CString(c.ca));
        session.Connect(0, u"127.0.0.1", static_cast<std::uint16_t>(server->Port()), PROXY_TYPE_NONE, CString(), 0,
                        CString(), CString());
        if (c.connects) {
            ASSERT_TRUE(handler.WaitFor("connected 0")) << c.what;
            EXPECT_EQ(Login(u"trader1", u"s3cret!"), 0) << c.what;
            session.KeepLive(account.userId);
            auto alive = queue.Next();
            ASSERT_TRUE(alive) << c.what;
            EXPECT_EQ(alive->GetCmdCode(), kvz3::CMD_KEEPALIVE_ACK);
        } else {
            EXPECT_TRUE(handler.WaitFor("connect-failed 0")) << c.what;
            EXPECT_FALSE(handler.Has("connected 0")) << c.what;
        }
        session.Disconnect(0);
    }
    // Without TLS the gateway does not answer in clear.
    handler.Clear();
    session.SetSSL(0, false, CString());
    Connect();
    KVZ3_USERLOGIN login;
    login.UserName = u"trader1";
    login.Password = u"s3cret!";
    session.Login2(login);
    EXPECT_TRUE(handler.WaitFor("disconnected 0"));
    EXPECT_FALSE(handler.Has("login-user"));
}
