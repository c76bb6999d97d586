// The session client against the demo broker's gateway on a free loopback port: connecting,
// logging in, the login information in order, the paged lists, keep-alive, the loss of the
// channel, bad frames, and silence after Disconnect and Close.
#include "EventWait.h"
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <typeinfo>
#include <cmath>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "TestCerts.h"
#include "TestProxy.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpConSession.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/gateway/GatewayServer.h"
#include "sim/proxy/Socks5Proxy.h"

using namespace std::chrono_literals;

namespace {

// An upper bound, not a delay: waits return as soon as the event arrives, and only a missing one
// costs the full time.
constexpr auto kWait = std::chrono::milliseconds(kEventWaitMs);

// What the handler heard, in order.
class Recorder : public IZpConSessionHandler {
public:
    void OnConnected(int ch) override { Add("connected " + std::to_string(ch)); }
    void OnConnectFailed(int ch) override { Add("connect-failed " + std::to_string(ch)); }
    void OnDisconnected(int ch) override { Add("disconnected " + std::to_string(ch)); }
    // The code is left out of the text, so the tests hold for whichever error code is reported.
    void OnPacketError(int code) override { Add("packet-error"); }
    void OnLoginResult(int ch, int result) override {
        // The text carries just the low eight bits of the result: 0x0101 would read as 1.
        Add("login-result " + std::to_string(ch) + " " + std::to_string(result & 0xFF));
    }
    void OnKeepAlive(int ch) override { Add("keepalive " + std::to_string(ch)); }
    void OnCmdArrived() override { Add("cmd"); }
    // The record is copied before the events are added, so a test that has waited for "login-user"
    // reads the record of that login and not the one before.
    void OnLoginUser(int flag, int, LoginUserRecord* rec) override {
        {
            std::lock_guard<std::mutex> g(m);
            login = *rec;
        }
        Add("login-user " + std::to_string(flag) + " " + std::to_string(rec->Result));
        // A second entry without the numbers lets a test wait for the answer before it knows the
        // result.
        Add("login-user");
    }
    void OnPushMessage(int kind, char* json) override {
        // The text is copied first, because the handler has to release the buffer, and with
        // delete[].
        Add(std::string("push ") + json);
        delete[] json;
    }

    // Searches everything heard since the last Clear, so an event that came before the wait still
    // counts. For the same reason a test must Clear before it waits for the same event a second
    // time, or the old one satisfies it.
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
    // Forgets the events but keeps the last login record.
    void Clear() {
        std::lock_guard<std::mutex> g(m);
        events.clear();
    }
    LoginUserRecord Login() {
        std::lock_guard<std::mutex> g(m);
        return login;
    }

private:
    // Called on whichever thread reports the event. The lock is released before the notification,
    // so the woken test does not run straight into a held mutex.
    void Add(std::string e) {
        {
            std::lock_guard<std::mutex> g(m);
            events.push_back(std::move(e));
        }
        cv.notify_all();
    }
    // Compares whole texts, so "login-user" does not match the entry with numbers. Takes no lock:
    // the caller must hold m.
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
    // Frees the commands that no test took out.
    ~Queue() override {
        for (auto* c : q) delete c;
    }
    // The queue owns the command from here until PopCmd or Next hands it out.
    void PushCmd(kvz3::CAckCmd* cmd) override {
        {
            std::lock_guard<std::mutex> g(m);
            q.push_back(cmd);
        }
        cv.notify_all();
    }
    // Does not wait: null means empty. The caller has to delete what it gets.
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
        // Null after the time limit. Tests use that with a short limit to show that nothing was
        // queued.
        if (!cv.wait_for(l, t, [&] { return !q.empty(); })) return nullptr;
        auto* c = q.front();
        q.pop_front();
        return std::unique_ptr<kvz3::CAckCmd>(c);
    }
    // These overrides do nothing, since the tests look at the queued commands and the handler's
    // events alone.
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

// Turns a command into its concrete class. Null goes in and comes out as null, so a timeout and a
// wrong class both end as one failed assertion at the caller.
template <class T>
std::unique_ptr<T> As(std::unique_ptr<kvz3::CAckCmd> c) {
    if (!c) return nullptr;
    auto* t = dynamic_cast<T*>(c.get());
    if (!t) return nullptr;
    // Given up only after the cast has succeeded. On a mismatch c still owns the command and frees
    // it.
    c.release();
    return std::unique_ptr<T>(t);
}

// The two group lists are static members shared by all tests of the program, so pages left by one
// would make the first page of the next look out of place.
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

// Holds a client, its listeners and a gateway with one funded account. The handler and the queue
// are declared before the session, so the session, which is given pointers to both, is destroyed
// first.
class GatewaySession : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGroupLists();
        StartServer({});
        session.Open(&handler);
        session.SetTradeData(&queue);
    }
    void TearDown() override {
        // Closed before the gateway stops, so the stop does not reach the handler as a lost
        // channel.
        session.Close();
        server->Stop();
        ResetGroupLists();
    }
    // Replaces a running gateway with a new one under the given options and opens the account on
    // it again, filling in its new ids. A failed ASSERT leaves this function but not the test that
    // called it.
    void StartServer(sim::GatewayOptions o) {
        if (server) server->Stop();
        // Small pages, set over whatever the caller gave, force the symbol list below to take
        // several requests.
        o.pageSize = 5;
        server = std::make_unique<sim::GatewayServer>(o);
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(server->Accounts().Add("trader1", "s3cret!", 5000.0, &account));
    }
    // Connects directly, with no proxy. The port is asked of the gateway each time because a
    // restart may change it. On a second connect within a test the handler must be cleared first,
    // or the old event ends the wait.
    void Connect(int ch = 0) {
        session.Connect(ch, u"127.0.0.1", static_cast<std::uint16_t>(server->Port()), PROXY_TYPE_NONE, CString(), 0,
                        CString(), CString());
        ASSERT_TRUE(handler.WaitFor("connected " + std::to_string(ch)));
    }
    // Sends the login, waits for the answer and returns its result. Type 3 puts the name into
    // MobileName as well. An answer kept from an earlier login would end the wait at once, so each
    // further login needs a Clear.
    std::uint8_t Login(const char16_t* user, const char16_t* password, std::uint8_t type = 0) {
        KVZ3_USERLOGIN login;
        login.LoginType = type;
        login.UserName = user;
        if (type == 3) login.MobileName = user;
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

// Logins by account, and mobile logins (type 3) that name the account by its phone: the prefix
// and the number the account was given.
TEST_F(GatewaySession, LoginResultsComeInTheLoginRecord) {
    // The number is set before the first case, since the mobile logins look the account up by it.
    ASSERT_TRUE(server->Accounts().SetPhone("trader1", "8613900000007"));
    // The results tell two failures apart: 1 for an account that was found but given a wrong or
    // empty password, 13 for a name that the lookup of that login type does not find.
    struct Case {
        const char16_t* user;
        const char16_t* password;
        std::uint8_t type;
        std::uint8_t result;
    } cases[] = {
        {u"trader1", u"s3cret!", 0, 0},
        {u"trader1", u"s3cret", 0, 1},
        {u"trader1", u"", 0, 1},
        {u"nobody", u"s3cret!", 0, 13},
        {u"8613900000007", u"s3cret!", 3, 0},
        {u"8613900000007", u"s3cret", 3, 1},
        {u"8613900000008", u"s3cret!", 3, 13},
        {u"trader1", u"s3cret!", 3, 13},         // an account name is no phone
        {u"8613900000007", u"s3cret!", 0, 13},   // nor a phone an account name
    };
    for (const Case& c : cases) {
        handler.Clear();
        // Each case logs in on a new channel with cleared events, so neither an earlier login nor
        // its answer can stand in for this one.
        Connect();
        EXPECT_EQ(Login(c.user, c.password, c.type), c.result) << platform::Utf16ToUtf8(c.user) << " type " << int(c.type);
        const LoginUserRecord rec = handler.Login();
        if (c.result == 0) {
            EXPECT_EQ(rec.UserID, account.userId);
            EXPECT_EQ(rec.User.m_uUserID, account.userId);
            EXPECT_EQ(rec.Account.GetID(), account.accountId);
            EXPECT_EQ(rec.Account.GetGroupID(), account.groupId);
            EXPECT_DOUBLE_EQ(rec.Account.GetBalance(), 5000.0);
        } else {
            // A refused login names no user.
            EXPECT_EQ(rec.UserID, 0u);
        }
        session.Disconnect(0);
    }
}

TEST_F(GatewaySession, RefusedLoginCarriesTheConfiguredResult) {
    // The password below is correct, so 36 can only come from this setting.
    server->SetRefuseLogin(36);
    Connect();
    EXPECT_EQ(Login(u"trader1", u"s3cret!"), 36);
}

TEST_F(GatewaySession, LoginInfoArrivesInOrderAndTheListsPageThrough) {
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    // One call brings six answers. They are taken in the order they were queued and kept, so the
    // positions in got follow the table below.
    session.InitLoginInfo();
    const std::uint16_t expected[] = {kvz3::CMD_GROUP_GET, kvz3::CMD_USER_ACCOUNT_LIST, kvz3::CMD_ACCOUNT_GET,
                                      kvz3::CMD_USER_LOGIN_INFO, kvz3::CMD_SERVER_GET_TIME, kvz3::CMD_GROUP_LIST_VERSION};
    std::vector<std::unique_ptr<kvz3::CAckCmd>> got;
    for (std::uint16_t code : expected) {
        auto c = queue.Next();
        // A missing answer ends the test here with its code. Going on would leave got too short
        // for the indexes used further down.
        ASSERT_TRUE(c) << "missing " << std::hex << code;
        EXPECT_EQ(c->GetCmdCode(), code);
        got.push_back(std::move(c));
    }
    EXPECT_TRUE(handler.Has("cmd"));
    KVZ3_GROUP_INFO group;
    static_cast<kvz3::CGroupGetAckCmd&>(*got[0]).GetInfo(group);
    EXPECT_EQ(group.id, account.groupId);
    // Find returns -1 when the text does not occur.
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
    // A lower bound in Unix seconds, enough to show a real clock rather than zero or a small
    // counter.
    EXPECT_GT(static_cast<kvz3::CServerGetTimeAckCmd&>(*got[4]).m_nTime, 1600000000);
    KVZ3_GROUP_LIST_VERSION_ITEM ver;
    static_cast<kvz3::CGroupListVersionAckCmd&>(*got[5]).GetListVersionInfo(ver);
    EXPECT_NE(ver.SymbolListVersion, 0u);

    // Symbol pages, each asking the next, until the last.
    std::set<std::string> sources;
    std::uint32_t offset = 0;
    // Each answer names the offset for the next request: with pages of 5 the requests ask for 0,
    // 5, 10 and so on until a page is marked as the last. The limit of 20 keeps a list that does
    // not finish from looping for ever.
    for (int pages = 0;; ++pages) {
        ASSERT_LT(pages, 20);
        session.GetGroupSymbolList(0, info.Account.GroupID, offset);
        auto page = As<kvz3::CGroupSymbolListAckCmd>(queue.Next());
        ASSERT_TRUE(page);
        // Every page has to be added, and in order, because the class collects them and refuses
        // one that does not start where the last ended.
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
    // One less than the product table, which also holds the product "121" that is not offered.
    EXPECT_EQ(kvz3::CGroupSymbolListAckCmd::m_s_uRevSize, sim::Products().size() - 1);
    // Every symbol names a product of the feed's dictionary by its key; "121" is never offered.
    for (auto& s : sources) EXPECT_TRUE(sim::FindProduct(sim::PackProductId(s.c_str()))) << s;
    EXPECT_FALSE(sources.count("121"));
    // The collected buffer reads back whole, as the program's cache does.
    const std::vector<std::uint8_t> saved = *kvz3::CGroupSymbolListAckCmd::m_s_pList;
    kvz3::CGroupSymbolListAckCmd cached(0);
    // Reads from a copy, because decoding works on the static buffer the bytes were taken from.
    ASSERT_TRUE(cached.DecodeEx(saved));
    std::list<KVZ3_DATA_SYMBOL> all;
    cached.GetList(all);
    // The set holds each source once, so equal sizes also mean that no two symbols share a source.
    EXPECT_EQ(all.size(), sources.size());

    // Trade times likewise.
    offset = 0;
    for (int pages = 0;; ++pages) {
        ASSERT_LT(pages, 40);
        // The offset was set back to 0 above, since this list has its own pages and counters.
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
    // Asked for by group, unlike the three lists before it, which belong to the account.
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
    // The account exists and its id is right, so what the gateway refuses here is the missing
    // login.
    session.GetOrderList(0, account.accountId, 0);
    auto r = As<kvz3::CSimpleResponseAckCmd>(queue.Next());
    ASSERT_TRUE(r);
    // The refusal names the code of the request it answers.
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
    // The number is chosen by the client, and the gateway has to return it unchanged for an answer
    // to be matched with its request.
    order.Seq = 4242;
    session.PendOrder(0, order);
    auto r = queue.Next();
    ASSERT_TRUE(r);
    // The class of the answer is left open, so the check holds for an accepted order as well as
    // for a refused one.
    EXPECT_EQ(r->GetSeq(), 4242u);
}

TEST_F(GatewaySession, MessageChannelLogsInAndKeepsAlive) {
    Connect(1);
    // On this channel the result depends on the session text: this one is accepted with 0, and the
    // empty one below gets 1.
    session.LoginMsgSvr(1, 77, "session-text", "trader1", "1", "demo");
    EXPECT_TRUE(handler.WaitFor("login-result 1 0"));
    session.Keepalive(1);
    EXPECT_TRUE(handler.WaitFor("keepalive 1"));
    session.Disconnect(1);
    // Cleared after the disconnect, so that the waits below cannot be met by the events of the
    // first round.
    handler.Clear();
    Connect(1);
    session.LoginMsgSvr(1, 77, "", "trader1", "1", "demo");
    EXPECT_TRUE(handler.WaitFor("login-result 1 1"));
}

TEST_F(GatewaySession, ConnectingToAClosedPortFails) {
    // Read while the gateway still runs. After the stop nothing listens there, and the connect has
    // to fail.
    const int port = server->Port();
    server->Stop();
    session.Connect(0, u"127.0.0.1", static_cast<std::uint16_t>(port), PROXY_TYPE_NONE, CString(), 0, CString(), CString());
    EXPECT_TRUE(handler.WaitFor("connect-failed 0"));
    EXPECT_FALSE(handler.Has("connected 0"));
}

TEST_F(GatewaySession, GatewayDroppingTheChannelIsReported) {
    StartServer([] {
        sim::GatewayOptions o;
        // Makes the gateway end the channel by itself after 100 ms, without any step of the
        // client.
        o.dropAfterMs = 100;
        return o;
    }());
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    EXPECT_TRUE(handler.WaitFor("disconnected 0"));
    // The state has already changed by the time the event has been heard, so a program may connect
    // again on hearing it.
    EXPECT_FALSE(session.IsConnected(0));
    // The session connects again afterwards.
    handler.Clear();
    // Waits for the connection alone. The gateway would drop this one too in time.
    Connect();
}

TEST_F(GatewaySession, NoCallbacksAfterDisconnectOrClose) {
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    session.Disconnect(0);
    // Whatever came up to the return of Disconnect is discarded here. Anything recorded afterwards
    // is a callback that came too late.
    handler.Clear();
    kvz3::CServerGetTimeAckCmd push;
    push.m_nTime = 1;
    // A push and then a drop give the client two separate reasons to call back.
    server->SendToAll(push);
    server->DropAll();
    // Silence has no event to wait for, so the test allows a fixed time in which a late callback
    // would show.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(handler.Count(), 0u);
    EXPECT_FALSE(queue.Next(50ms));

    // The session is still usable after Disconnect. The second half repeats the check for Close.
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
    // Wraps a payload in a frame with a correct header, so in those cases only the payload is
    // wrong.
    auto frame = [](std::uint16_t code, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> out;
        tessfeed::AppendFrame(out, code, 0, payload.data(), payload.size());
        return out;
    };
    kvz3::CPosListAckCmd page;
    page.m_List.resize(2);
    const auto good = kvz3::EncodeAckCmd(page);
    // The cases below cut the last byte and rewrite the list count at byte 19.
    ASSERT_GT(good.size(), 20u);
    auto cut = good;
    // The header is written afterwards from the shortened payload, so the frame itself is whole
    // and the fault shows when the command is decoded.
    cut.pop_back();
    auto longer = good;
    longer.push_back(1);
    auto lying = good;
    // Turns the count of 2 into 0x40000002, or 1073741826.
    lying[16 + 3] = 0x40;  // the list count, far above the bytes that follow
    // Written by hand, because the helper above would put in the true length. The announced
    // payload does not follow, so the client has to refuse on the length alone instead of waiting
    // for the rest.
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
        // Sent after the login, so the channel is known to work until these bytes arrive.
        server->SendRawToAll(c.bytes);
        EXPECT_TRUE(handler.WaitFor("packet-error")) << c.what;
        EXPECT_TRUE(handler.WaitFor("disconnected 0")) << c.what;
        // The damaged command must not reach the queue, not even in part.
        EXPECT_FALSE(queue.Next(20ms)) << c.what;
        // The client's side is closed explicitly even though the channel is already lost, so the
        // next case starts afresh.
        session.Disconnect(0);
    }
    // A frame of a code the client does not know is passed over; the channel stays.
    handler.Clear();
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    server->SendRawToAll(frame(0x7777, {1, 2, 3}));
    // The answer to this request comes behind the unknown frame in the same stream. Receiving it
    // proves that the frame was skipped at its right length.
    session.KeepLive(account.userId);
    auto alive = queue.Next();
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->GetCmdCode(), kvz3::CMD_KEEPALIVE_ACK);
    EXPECT_FALSE(handler.Has("packet-error"));
}

TEST_F(GatewaySession, TlsPeerIsVerifiedAgainstTheNamedAuthority) {
    // Declared first so that the certificate files exist for as long as the cases below need them.
    TempDir dir;
    testcerts::Pki pki;
    std::string otherCa;
    // Also writes a second authority that did not sign the gateway's certificate.
    ASSERT_TRUE(testcerts::Make(dir.path().string(), pki, otherCa));
    StartServer([&] {
        sim::GatewayOptions o;
        o.tlsCertFile = pki.certFile;
        o.tlsKeyFile = pki.keyFile;
        return o;
    }());
    // Only the signing authority may lead to a connection. A named file that is missing has to
    // fail the connect and must not fall back on a connection without a check.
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
        // Set before Connect, for the channel the next call opens.
        session.SetSSL(0, true, CString(c.ca));
        session.Connect(0, u"127.0.0.1", static_cast<std::uint16_t>(server->Port()), PROXY_TYPE_NONE, CString(), 0,
                        CString(), CString());
        if (c.connects) {
            ASSERT_TRUE(handler.WaitFor("connected 0")) << c.what;
            EXPECT_EQ(Login(u"trader1", u"s3cret!"), 0) << c.what;
            // Data in both directions after the login shows that the channel works, not merely
            // that the handshake finished.
            session.KeepLive(account.userId);
            auto alive = queue.Next();
            ASSERT_TRUE(alive) << c.what;
            EXPECT_EQ(alive->GetCmdCode(), kvz3::CMD_KEEPALIVE_ACK);
        } else {
            EXPECT_TRUE(handler.WaitFor("connect-failed 0")) << c.what;
            // The failure must come in place of the connected event, not after it, or a program
            // would begin to send its login.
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
    // Sent directly and not through the fixture's Login, which would record a failure when no
    // answer comes.
    session.Login2(login);
    // The connection itself opens, since TLS starts above it. The gateway ends the channel when
    // the first bytes are no handshake.
    EXPECT_TRUE(handler.WaitFor("disconnected 0"));
    EXPECT_FALSE(handler.Has("login-user"));
}

namespace {

// Trading against a gateway whose clock the test sets.
class GatewayTrading : public GatewaySession {
protected:
    void SetUp() override {
        GatewaySession::SetUp();
        // The base set-up has started a gateway with default options. It is replaced here, before
        // the client has connected to it.
        StartServer(Options());
        Connect();
        ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
        session.InitLoginInfo();
        // Takes the six answers of the login information out of the queue, so that the first
        // command a test sees answers its own request. The user and account ids are kept from one
        // of them.
        for (int i = 0; i < 6; ++i) {
            auto c = queue.Next();
            ASSERT_TRUE(c);
            if (c->GetCmdCode() == kvz3::CMD_USER_LOGIN_INFO) static_cast<kvz3::CUserLoginInfoAckCmd&>(*c).GetInfo(info);
        }
    }
    sim::GatewayOptions Options() {
        sim::GatewayOptions o;
        // Copied when the options are made. A test that sets db later has to start a new gateway
        // for it to count.
        o.database = db;
        // Reads the fixture's time at each call, so assigning to now moves the clock of a running
        // gateway.
        o.clock = [this] { return now.load(); };
        o.marketHours = true;  // the trading-hours rules are tested here
        return o;
    }
    // Asks the gateway for the price at any time without moving its clock. Tests compare fills
    // with it or look ahead.
    void Quote(std::int64_t t, double& bid, double& ask) { ASSERT_TRUE(server->Quote("XAUUSD", t, bid, ask)); }
    // Takes the next command, whatever it is, and checks its sequence and class. Calls in a row
    // therefore also assert the order of the answers, and none may be skipped. Sequence 0 is what
    // list answers and unrequested changes carry. Null after a timeout or for another class.
    template <class T>
    std::unique_ptr<T> Expect(std::uint32_t seq) {
        auto c = queue.Next();
        EXPECT_TRUE(c);
        if (!c) return nullptr;
        // Checked before the cast, which takes the command over and would free one of the wrong
        // class.
        EXPECT_EQ(c->GetSeq(), seq) << std::hex << c->GetCmdCode();
        auto t = As<T>(std::move(c));
        EXPECT_TRUE(t) << typeid(T).name();
        return t;
    }
    // As the tests use them, type 1 is a market order, 2 a limit, 4 a stop and 8 the close of a
    // position. Direction 1 buys and 2 sells.
    KVZ3_DATA_ORDER Order(std::uint8_t type, std::uint8_t dir, double lots, std::uint32_t seq, const char16_t* sym = u"XAUUSD") {
        KVZ3_DATA_ORDER o;
        o.Type = type;
        o.Direction = dir;
        o.Lots = lots;
        o.Symbol = sym;
        o.UserID = info.User.UserID;
        o.AccountID = info.Account.AccID;
        o.Seq = seq;
        return o;
    }

    // Atomic because the gateway may read the time on a thread of its own while the test sets it.
    std::atomic<std::int64_t> now{1767607200};  // a Monday, 10:00 UTC
    std::string db;
    KVZ3_USERLOGININFO info;
};

}  // namespace

TEST_F(GatewayTrading, MarketOrderFillsAndTheCloseBooksTheProfit) {
    double bid0, ask0;
    Quote(now, bid0, ask0);
    auto o = Order(1, 1, 0.1, 11);
    // One request brings four answers with its sequence: the order, the position, the deal and the
    // account.
    session.PendOrder(0, o);
    auto added = Expect<kvz3::CPendOrderAckCmd>(11);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_Info.Status, 1);
    EXPECT_NE(added->m_Info.PositionID, 0u);
    // A buy fills at the ask. The clock has not moved since the quote, so the price has to match.
    EXPECT_DOUBLE_EQ(added->m_Info.Price, ask0);
    auto pos = Expect<kvz3::CPosAddAckCmd>(11);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->m_Info.id, added->m_Info.PositionID);
    EXPECT_EQ(pos->m_Info.AccountID, info.Account.AccID);
    auto deal = Expect<kvz3::CDealAddAckCmd>(11);
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->m_Info.Action, 1);
    // Opening books no profit, so the balance is still the deposit. What changes is the margin,
    // checked below.
    EXPECT_DOUBLE_EQ(deal->m_Info.Balance, 5000.0);
    auto acc = Expect<kvz3::CAccountUpdateAckCmd>(11);
    ASSERT_TRUE(acc);
    EXPECT_GT(acc->m_Info.Margin, 0);

    now += 3600;
    double bid1, ask1;
    Quote(now, bid1, ask1);
    // A close goes against the position, so a buy is closed with direction 2. It is sent with zero
    // lots, and the whole position is gone afterwards.
    auto close = Order(8, 2, 0, 12);
    close.PositionID = pos->m_Info.id;
    session.PendOrder(0, close);
    auto closeAck = Expect<kvz3::CPendOrderAckCmd>(12);
    ASSERT_TRUE(closeAck);
    EXPECT_EQ(closeAck->m_Info.Type, 8);
    // A close arrives as a change of the position to status 2, not as a command of its own.
    auto gone = Expect<kvz3::CPosUpdateAckCmd>(12);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->m_Info.Status, 2);
    auto closeDeal = Expect<kvz3::CDealAddAckCmd>(12);
    ASSERT_TRUE(closeDeal);
    EXPECT_EQ(closeDeal->m_Info.Action, 8);
    // Bought at the ask, closed at the later bid. With a rise of 2.75 the profit is 2.75 * 0.1 *
    // 100 = 27.5. The second 100 and the division round it to two decimals.
    const double profit = std::round((bid1 - ask0) * 0.1 * 100 * 100) / 100;
    EXPECT_NEAR(closeDeal->m_Info.Profit, profit, 1e-9);
    EXPECT_NEAR(closeDeal->m_Info.Balance, 5000.0 + profit, 1e-9);
    auto acc2 = Expect<kvz3::CAccountUpdateAckCmd>(12);
    ASSERT_TRUE(acc2);
    EXPECT_NEAR(acc2->m_Info.Balance, 5000.0 + profit, 1e-9);
    // No position is open any more, so no margin is held.
    EXPECT_DOUBLE_EQ(acc2->m_Info.Margin, 0);

    session.GetPositionList(0, info.Account.AccID, 0);
    auto positions = Expect<kvz3::CPosListAckCmd>(0);
    ASSERT_TRUE(positions);
    EXPECT_TRUE(positions->m_List.empty());
    session.GetDealTodayList(info.Account.AccID, 0);
    auto deals = Expect<kvz3::CDealTodayListAckCmd>(0);
    ASSERT_TRUE(deals);
    // The opening and the close are one deal each.
    EXPECT_EQ(deals->m_Page.Deals.size(), 2u);
}

TEST_F(GatewayTrading, RefusalsComeAsSimpleResponsesWithTheRequestsSequence) {
    // Each case breaks one rule. The 0.015 lots lie within the limits but between two steps, and
    // the 50 lots stay under the maximum while needing more margin than an account of 5000 has.
    struct Case {
        const char* what;
        // Receives the sequence at the time of sending, so each request can carry its own.
        std::function<void(std::uint32_t seq)> send;
        std::uint16_t cmd;
        std::uint32_t result;
    } cases[] = {
        {"below the minimum", [&](std::uint32_t s) { auto o = Order(1, 1, 0.001, s); session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kBelowMinimum},
        {"above the maximum", [&](std::uint32_t s) { auto o = Order(1, 1, 100, s); session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kAboveMaximum},
        {"off the volume step", [&](std::uint32_t s) { auto o = Order(1, 1, 0.015, s); session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kBadAmount},
        {"unknown symbol", [&](std::uint32_t s) { auto o = Order(1, 1, 0.1, s, u"ZZZ"); session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kSuspended},
        {"the never traded product", [&](std::uint32_t s) { auto o = Order(1, 1, 0.1, s, u"USDCNY"); session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kSuspended},
        {"margin above the free margin", [&](std::uint32_t s) { auto o = Order(1, 1, 50, s); session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kNoMargin},
        {"close of an unknown position",
         [&](std::uint32_t s) { auto o = Order(8, 2, 0.1, s); o.PositionID = 999; session.PendOrder(0, o); },
         kvz3::CMD_ORDER_ADD, sim::GatewayServer::kNoPosition},
        {"cancel of an unknown order", [&](std::uint32_t s) { session.CancelOrder(999, info.User.UserID, s, 1); },
         kvz3::CMD_ORDER_CANCEL, sim::GatewayServer::kNoRecord},
        {"change of an unknown order", [&](std::uint32_t s) { auto o = Order(2, 1, 0.1, s); o.id = 999; o.Price = 1; session.UpdateOrder(o); },
         kvz3::CMD_ORDER_UPDATE, sim::GatewayServer::kNoRecord},
        {"stops of an unknown position", [&](std::uint32_t s) { _st_Data2_Pos p; p.id = 999; session.UpdatePosition(p, s); },
         kvz3::CMD_POSITION_UPDATE, sim::GatewayServer::kNoPosition},
    };
    // Raised before each case, so the first is 101 and no two requests share a number.
    std::uint32_t seq = 100;
    for (const Case& c : cases) {
        ++seq;
        c.send(seq);
        // Each refusal is a single answer. A further one would be taken by the next case and fail
        // there on its sequence.
        auto r = Expect<kvz3::CSimpleResponseAckCmd>(seq);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->GetResponse().Cmd, c.cmd) << c.what;
        EXPECT_EQ(r->GetResponse().Result, c.result) << c.what;
        // The sequence is in the response itself as well as in the frame around it.
        EXPECT_EQ(r->GetResponse().MsgID, seq) << c.what;
    }
}

TEST_F(GatewayTrading, NothingTradesInTheWeekendBreak) {
    // 1767981600 is 374400 seconds, or 104 hours, after the fixture's Monday 10:00, which makes it
    // Friday 18:00. Another 18 hours give Saturday 12:00.
    now = 1767981600 + 18 * 3600;  // Saturday noon
    // The same order as the one that fills on Monday, so the hour is all that can refuse it.
    auto o = Order(1, 1, 0.1, 51);
    session.PendOrder(0, o);
    auto r = Expect<kvz3::CSimpleResponseAckCmd>(51);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetResponse().Result, sim::GatewayServer::kClosedHours);
}

TEST(GatewayHours, WithoutMarketHoursTheWeekendTradesAndTheBreaksAreServedDisabled) {
    sim::GatewayOptions o;
    o.clock = [] { return std::int64_t{1767981600 + 18 * 3600}; };  // Saturday noon
    // Neither gateway in this test is started: the rules are asked directly, without a port or a
    // client.
    sim::GatewayServer open(o);
    for (const auto& t : open.ServedTradeTimes()) EXPECT_EQ(t.Enable, 0) << t.SymbolID;
    const std::uint32_t gold = sim::GatewayServer::Symbols().front().id;
    // Asked for the very time at which the second gateway below answers that the symbol is closed.
    EXPECT_FALSE(open.Closed(gold, o.clock()));
    // Read when a gateway is built, so it affects only the one constructed next.
    o.marketHours = true;
    sim::GatewayServer hours(o);
    EXPECT_TRUE(hours.Closed(gold, o.clock()));
    // The same breaks are served in both modes, and the option changes whether they are enabled.
    EXPECT_EQ(hours.ServedTradeTimes().size(), sim::GatewayServer::TradeTimes().size());
    bool anyEnabled = false;
    for (const auto& t : hours.ServedTradeTimes()) anyEnabled |= t.Enable != 0;
    EXPECT_TRUE(anyEnabled);
}

TEST_F(GatewayTrading, StandingOrdersWaitChangeCancelAndTrigger) {
    double bid, ask;
    Quote(now, bid, ask);
    auto limit = Order(2, 1, 0.1, 21);
    // Half the current price is far below anything the market reaches here, so the buy limit has
    // to stay open.
    limit.Price = std::round(ask * 0.5);
    session.PendOrder(0, limit);
    auto standing = Expect<kvz3::CPendOrderAckCmd>(21);
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->m_Info.Status, 1);
    // The triggers are run by hand, so the silence that follows means the order was looked at and
    // left alone.
    server->CheckTriggers();
    EXPECT_FALSE(queue.Next(100ms));

    // Starts from the order the gateway returned, because the change is matched by the id it
    // assigned.
    auto change = standing->m_Info;
    // A different price that is still far below the market, so the change cannot fill the order.
    change.Price = std::round(ask * 0.6);
    change.Seq = 22;
    session.UpdateOrder(change);
    auto changed = Expect<kvz3::COrdersUpdateAckCmd>(22);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->m_Info.Status, 1);
    EXPECT_DOUBLE_EQ(changed->m_Info.Price, change.Price);

    session.CancelOrder(standing->m_Info.id, info.User.UserID, 23, info.Account.GroupID);
    auto cancelled = Expect<kvz3::COrderCancelAckCmd>(23);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->GetID(), standing->m_Info.id);
    // The sequence of the cancel request comes back in the command's own field too.
    EXPECT_EQ(cancelled->GetMsgID(), 23u);
    session.GetOrderList(0, info.Account.AccID, 0);
    auto orders = Expect<kvz3::COrderListAckCmd>(0);
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->m_List.empty());

    // A buy stop below the price is reached at once and opens a position.
    auto stop = Order(4, 1, 0.1, 24);
    // With an ask of 2000 the stop is 1999. A buy stop is reached once the ask is at or above it,
    // so this one is due from the start.
    stop.Price = ask - 1;
    session.PendOrder(0, stop);
    // The order is first accepted as a standing one. It fills in the check that follows, even
    // though its price is already reached.
    ASSERT_TRUE(Expect<kvz3::CPendOrderAckCmd>(24));
    server->CheckTriggers();
    // From here on the sequence is 0, because the gateway acts on its own and not on a request.
    auto filled = Expect<kvz3::COrdersUpdateAckCmd>(0);
    ASSERT_TRUE(filled);
    EXPECT_NE(filled->m_Info.Status, 1);
    EXPECT_NE(filled->m_Info.Status, 3);
    ASSERT_TRUE(Expect<kvz3::CPosAddAckCmd>(0));
    auto deal = Expect<kvz3::CDealAddAckCmd>(0);
    ASSERT_TRUE(deal);
    // The deal carries the type of the order it came from, here a stop.
    EXPECT_EQ(deal->m_Info.Action, 4);
}

TEST_F(GatewayTrading, StopLossClosesThePositionWhenThePriceGetsThere) {
    double bid0, ask0;
    Quote(now, bid0, ask0);
    // A later time at which the price has fallen.
    std::int64_t later = now;
    double bid1 = bid0, ask1 = ask0;
    const std::uint32_t gold = sim::GatewayServer::Symbols().front().id;
    // Looks ahead minute by minute, at most 19999 minutes or almost 14 days, for a time at which
    // the bid is at least 2 lower and trading is open. During a break the position could not be
    // closed. The gateway's clock stays where it is.
    for (int i = 1; i < 20000 && (bid1 > bid0 - 2 || sim::GatewayServer::InBreak(gold, later)); ++i) {
        later = now + i * 60;
        Quote(later, bid1, ask1);
    }
    // The loop also ends when it runs out of minutes, so the fall has to be confirmed before the
    // test builds on it.
    ASSERT_LT(bid1, bid0 - 2) << "the price model never fell by 2";
    auto buy = Order(1, 1, 0.1, 31);
    session.PendOrder(0, buy);
    ASSERT_TRUE(Expect<kvz3::CPendOrderAckCmd>(31));
    auto opened = Expect<kvz3::CPosAddAckCmd>(31);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(Expect<kvz3::CDealAddAckCmd>(31));
    // The last of the four answers to the order. It has to be taken, or the next Expect would meet
    // it.
    ASSERT_TRUE(Expect<kvz3::CAccountUpdateAckCmd>(31));

    // A stop above the price is refused; one below it is kept.
    auto pos = opened->m_Info;
    // A bought position is closed at the bid. A stop loss above the bid would be reached the
    // moment it is set.
    pos.StopLoss = bid0 + 1;
    session.UpdatePosition(pos, 32);
    auto refused = Expect<kvz3::CSimpleResponseAckCmd>(32);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetResponse().Cmd, kvz3::CMD_POSITION_UPDATE);
    // One below the present bid and at least one above the later bid: not reached now, certainly
    // reached then.
    pos.StopLoss = bid0 - 1;
    session.UpdatePosition(pos, 33);
    auto kept = Expect<kvz3::CPosUpdateAckCmd>(33);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->m_Info.Status, 1);
    EXPECT_DOUBLE_EQ(kept->m_Info.StopLoss, bid0 - 1);

    // Jumps to the time found above. Nothing happens until the triggers are checked.
    now = later;
    server->CheckTriggers();
    // Closed without a request, hence sequence 0.
    auto closed = Expect<kvz3::CPosUpdateAckCmd>(0);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->m_Info.Status, 2);
    auto deal = Expect<kvz3::CDealAddAckCmd>(0);
    ASSERT_TRUE(deal);
    // The stop loss has an action of its own, different from the 8 of a close the client asks for.
    EXPECT_EQ(deal->m_Info.Action, 16);
    EXPECT_LT(deal->m_Info.Profit, 0);
}

TEST_F(GatewayTrading, ARestartOfTheBrokerKeepsOpenPositions) {
    TempDir dir;
    // Set after the set-up has run, so the gateway has to be built again to use the file.
    db = dir.Utf8("gateway.sqlite");
    // Leaves before the gateway stops, so the end of the channel is not heard as a loss.
    session.Disconnect(0);
    server->Stop();
    server = std::make_unique<sim::GatewayServer>(Options());
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(server->Accounts().Add("trader1", "s3cret!", 5000.0, &account));
    handler.Clear();
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    auto sell = Order(1, 2, 0.2, 41);
    session.PendOrder(0, sell);
    auto added = Expect<kvz3::CPendOrderAckCmd>(41);
    ASSERT_TRUE(added);
    // The position, the deal and the account follow the order. They are taken unread, so that the
    // list asked for after the restart is the next command.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.Next());
    session.Disconnect(0);
    server->Stop();

    // Opens the same file, and the account is not added again. That the login below works shows
    // that the account was stored along with the position.
    server = std::make_unique<sim::GatewayServer>(Options());
    ASSERT_TRUE(server->Start());
    handler.Clear();
    Connect();
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    session.GetPositionList(0, account.accountId, 0);
    auto positions = Expect<kvz3::CPosListAckCmd>(0);
    ASSERT_TRUE(positions);
    ASSERT_EQ(positions->m_List.size(), 1u);
    // The id must survive too, since a client names the position by it when it closes or changes
    // it.
    EXPECT_EQ(positions->m_List.front().id, added->m_Info.PositionID);
    EXPECT_EQ(positions->m_List.front().Direction, 2);
    EXPECT_DOUBLE_EQ(positions->m_List.front().Lots, 0.2);
}

TEST_F(GatewaySession, ConnectsThroughAProxyWithItsCredentials) {
    // The password holds a colon on purpose: HTTP joins user and password with one, and just the
    // first of them separates the two.
    struct Case {
        const char* what;
        TestProxy::Kind kind;
        PROXY_TYPE type;
        const char16_t* user;
        const char16_t* password;
        bool connects;
    } cases[] = {
        {"HTTP tunnel", TestProxy::Http, PROXY_TYPE_HTTP, u"user", u"pw:1", true},
        {"HTTP tunnel, wrong password", TestProxy::Http, PROXY_TYPE_HTTP, u"user", u"nope", false},
        {"SOCKS4a (no password in the protocol)", TestProxy::Socks4, PROXY_TYPE_SOCKS4, u"user", u"", true},
        {"SOCKS4a, wrong user", TestProxy::Socks4, PROXY_TYPE_SOCKS4, u"other", u"pw:1", false},
        {"SOCKS5", TestProxy::Socks5, PROXY_TYPE_SOCKS5, u"user", u"pw:1", true},
        {"SOCKS5, wrong password", TestProxy::Socks5, PROXY_TYPE_SOCKS5, u"user", u"nope", false},
    };
    for (const Case& c : cases) {
        // A new proxy for each case, so the target and the refusal it reports belong to this
        // connect. It is destroyed at the end of the round, after the client has disconnected.
        TestProxy proxy(c.kind, "user", "pw:1");
        handler.Clear();
        session.Connect(0, u"127.0.0.1", static_cast<std::uint16_t>(server->Port()), c.type, u"127.0.0.1",
                        static_cast<std::uint16_t>(proxy.Port()), c.user, c.password);
        if (c.connects) {
            ASSERT_TRUE(handler.WaitFor("connected 0")) << c.what;
            // Shows that the channel really went through the proxy and that the client asked it
            // for the gateway's own address.
            EXPECT_EQ(proxy.Target(), "127.0.0.1:" + std::to_string(server->Port())) << c.what;
            EXPECT_EQ(Login(u"trader1", u"s3cret!"), 0) << c.what;
        } else {
            EXPECT_TRUE(handler.WaitFor("connect-failed 0")) << c.what;
            // Tells a refusal by the proxy from a connect that failed before reaching it.
            EXPECT_TRUE(proxy.Refused()) << c.what;
        }
        session.Disconnect(0);
    }
}

// The demo broker's SOCKS5 proxy carries the trading channel without authentication and with a
// user and password, and refuses a wrong password or a client without one. Stopped, it is a lost
// link to the client; started again on its port, it carries the next connect.
TEST_F(GatewaySession, TheDemoProxyCarriesTheChannelAndItsStopIsALostLink) {
    struct Case {
        const char* what;
        const char* proxyUser;
        const char* proxyPassword;
        const char16_t* user;
        const char16_t* password;
        bool connects;
    } cases[] = {
        {"no authentication", "", "", u"", u"", true},
        {"user and password", "alice", "pw:1", u"alice", u"pw:1", true},
        {"wrong password", "alice", "pw:1", u"alice", u"nope", false},
        {"no credentials for a proxy that asks them", "alice", "pw:1", u"", u"", false},
    };
    // The gateway runs on throughout the test, so one text serves all cases.
    const std::string gatewayTarget = "127.0.0.1:" + std::to_string(server->Port());
    auto connectThrough = [&](const sim::Socks5Proxy& proxy, const char16_t* user, const char16_t* password) {
        session.Connect(0, u"127.0.0.1", static_cast<std::uint16_t>(server->Port()), PROXY_TYPE_SOCKS5, u"127.0.0.1",
                        static_cast<std::uint16_t>(proxy.Port()), user, password);
    };
    for (const Case& c : cases) {
        // Port 0 leaves the choice to the system, and Port() tells it after the start.
        sim::Socks5Proxy proxy({"127.0.0.1", 0, c.proxyUser, c.proxyPassword});
        ASSERT_TRUE(proxy.Start()) << c.what;
        handler.Clear();
        connectThrough(proxy, c.user, c.password);
        if (c.connects) {
            ASSERT_TRUE(handler.WaitFor("connected 0")) << c.what;
            // Exactly one entry: the client opened a single tunnel, and to the gateway.
            EXPECT_EQ(proxy.Targets(), std::vector<std::string>{gatewayTarget}) << c.what;
            EXPECT_EQ(Login(u"trader1", u"s3cret!"), 0) << c.what;
        } else {
            EXPECT_TRUE(handler.WaitFor("connect-failed 0")) << c.what;
            // A client that fails the authentication is turned away before it names a target, so
            // the proxy records a refusal and no target.
            EXPECT_TRUE(proxy.Targets().empty()) << c.what;
            EXPECT_EQ(proxy.Refusals(), 1) << c.what;
        }
        session.Disconnect(0);
    }

    sim::Socks5Proxy proxy({});
    ASSERT_TRUE(proxy.Start());
    // Kept from before the stop, to be compared once the proxy runs again.
    const int port = proxy.Port();
    handler.Clear();
    connectThrough(proxy, u"", u"");
    ASSERT_TRUE(handler.WaitFor("connected 0"));
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    // The gateway keeps running. The client loses its link through the proxy alone.
    proxy.Stop();
    EXPECT_TRUE(handler.WaitFor("disconnected 0")) << "the proxy's end is the link's";
    handler.Clear();
    connectThrough(proxy, u"", u"");
    // Nothing listens on the proxy's port now. The client must report this and not reach the
    // gateway directly.
    EXPECT_TRUE(handler.WaitFor("connect-failed 0"));
    // The same object is started again and has to take back the port it had, because a client's
    // settings name that port.
    ASSERT_TRUE(proxy.Start());
    EXPECT_EQ(proxy.Port(), port) << "back where the settings name it";
    handler.Clear();
    connectThrough(proxy, u"", u"");
    ASSERT_TRUE(handler.WaitFor("connected 0"));
    EXPECT_EQ(Login(u"trader1", u"s3cret!"), 0);
}

TEST_F(GatewaySession, ServerEventsReachTheProgram) {
    Connect(1);
    session.LoginMsgSvr(1, 77, "session-text", "trader1", "1", "demo");
    ASSERT_TRUE(handler.WaitFor("login-result 1 0"));
    // Notices come over the message channel as text to the handler, not as commands in the queue.
    server->PushNotice(2, R"({"data":{"title":"t"}})");
    EXPECT_TRUE(handler.WaitFor(R"(push {"data":{"title":"t"}})"));

    // The trading channel is opened beside the message channel, which stays connected.
    Connect(0);
    ASSERT_EQ(Login(u"trader1", u"s3cret!"), 0);
    server->NotifySettlement(5, true, 1767225600);
    auto settle = As<kvz3::CServerNotifySettlementAckCmd>(queue.Next());
    ASSERT_TRUE(settle);
    EXPECT_EQ(settle->m_uID, 5u);
    EXPECT_EQ(settle->m_uWeekend, 1u);
    EXPECT_EQ(settle->m_nTime, 1767225600);
    // Addressed by the account, while the command that arrives names the user, as checked below.
    server->KickOut(account.accountId, 3);
    auto kick = As<kvz3::CUserForceLogoutAckCmd>(queue.Next());
    ASSERT_TRUE(kick);
    EXPECT_EQ(kick->m_uUserID, account.userId);
    EXPECT_EQ(kick->m_uReason, 3u);
}
