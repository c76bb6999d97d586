// The market-data client against the demo broker's feed on a free loopback port.
#include "outside/tessfeed/FeedClient.h"
#include "sim/feed/FeedServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records what the client delivers, with a wait for a condition.
class Recorder : public IKDataCallBack {
public:
    std::mutex mu;
    std::condition_variable cv;
    std::vector<ServerStateRecord> states;
    std::vector<int> dictCounts;
    std::vector<MarketListPage> pages;
    std::vector<std::int32_t> pushed;
    std::vector<PushedKLine> klines;
    std::vector<std::uint32_t> firstBarTimes;
    std::vector<int> tickCounts;
    std::vector<std::uint32_t> uptrendCounts;
    std::vector<LoginStateRecord> logins;
    std::atomic<int> calls{0};

    template <class P>
    bool WaitFor(P pred, std::chrono::milliseconds t = 5000ms) {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, t, [&] { return pred(); });
    }
    void Done() { cv.notify_all(); }

    int OnNotifyMarket(const PushedQuote* q) override {
        std::lock_guard<std::mutex> l(mu);
        pushed.push_back(q->productId);
        Done();
        return 0;
    }
    int OnMarket(const MarketListPage* p, int) override {
        std::lock_guard<std::mutex> l(mu);
        pages.push_back(*p);
        Done();
        return 0;
    }
    int OnKLine(const PushedKLine* k) override {
        std::lock_guard<std::mutex> l(mu);
        klines.push_back(*k);
        auto* bars = reinterpret_cast<const KLineWireBar*>(k + 1);
        firstBarTimes.push_back(k->count ? bars[0].time : 0);
        Done();
        return 0;
    }
    int OnPriPriceFeed(const ResultRecord*) override { return 0; }
    int OnTick(const PushedTicks* t) override {
        std::lock_guard<std::mutex> l(mu);
        tickCounts.push_back(t->count);
        Done();
        return 0;
    }
    int OnFinance(const FinancePayload*) override { return 0; }
    int OnDict(const DictPayload* d) override {
        std::lock_guard<std::mutex> l(mu);
        dictCounts.push_back(static_cast<int>(d->count));
        Done();
        return 0;
    }
    int OnUptrend(const PushedUptrend* u) override {
        std::lock_guard<std::mutex> l(mu);
        uptrendCounts.push_back(u->count);
        Done();
        return 0;
    }
    int OnServerTime(std::uint32_t) override { return 0; }
    int OnServerState(const ServerStateRecord* s) override {
        std::lock_guard<std::mutex> l(mu);
        states.push_back(*s);
        Done();
        return 0;
    }
    int OnBourseInfo(const BourseInfoPayload*) override { return 0; }
    int OnBuySell(const BuySellPayload*) override { return 0; }
    int OnSnapShotMarket(const PushedQuote*) override { return 0; }
    int OnLoginState(const LoginStateRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        logins.push_back(*r);
        Done();
        return 0;
    }
    int OnSpreadInfo(const SpreadInfoPayload*) override { return 0; }
    int OnNotifyMarketState(const MarketStateRecord*) override { return 0; }
    int OnNotifySnapshotNum(int) override { return 0; }
    int OnPastDictNotify(const PastDictPayload*) override { return 0; }
    int OnNominalPriceNotify(const SpecialPriceRecord*) override { return 0; }
    int OnFairPriceNotify(const SpecialPriceRecord*) override { return 0; }
    int OnJiesuanPriceNotify(const SpecialPriceRecord*) override { return 0; }
    int OnDataSrcState(int) override { return 0; }
    int OnNetFlow(const NetFlowRecord*) override { return 0; }
    int OnPackageNum(int) override { return 0; }
    int OnBourseTime(const BourseTimeRecord*) override { return 0; }

    int LastState() {
        return states.empty() ? 0 : states.back().state;
    }
};

struct FeedFixture : ::testing::Test {
    std::unique_ptr<sim::FeedServer> server;
    Recorder rec;
    IKDataInterface* client = nullptr;

    void StartServer(sim::FeedOptions o = {}) {
        o.pushIntervalMs = 50;
        server = std::make_unique<sim::FeedServer>(o);
        ASSERT_TRUE(server->Start());
    }
    void Connect(bool history = false) {
        client = history ? GetKDataInterface() : GetKDataInterface_Market();
        auto block = tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}});
        ASSERT_EQ(client->Init(&rec, block.data()), 1);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 1; }));
        client->Login(u"tester");
        ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 3; }));
    }
    void TearDown() override {
        if (client) client->Release();
        if (server) server->Stop();
    }
};

TEST_F(FeedFixture, LoginDeliversStatesDictionaryAndPages) {
    StartServer();
    Connect();
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.dictCounts.empty(); }));
    EXPECT_EQ(rec.dictCounts[0], static_cast<int>(sim::Products().size()));
    EXPECT_EQ(rec.logins.at(0).state, 0);

    ReqMarketRecord r{7, 0x080302, 1, 0, 0, 50};
    client->ReqMarket(&r);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.pages.empty(); }));
    EXPECT_EQ(rec.pages[0].bourse, 0x080302u);
    EXPECT_EQ(rec.pages[0].num, 7);  // the forex products of the table

    SubscribeRecord s{};
    s.count = 1;
    s.idBuf[0] = sim::PackProductId("101");
    client->Subscribe(&s);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.pushed.empty(); }));
    EXPECT_EQ(rec.pushed[0], sim::PackProductId("101"));
}

TEST_F(FeedFixture, HistoryRepliesWithBarsTicksAndIntraday) {
    StartServer();
    Connect(true);
    const std::int64_t now = server->Now();
    const int id = sim::PackProductId("101");
    for (int period : {35, 1, 4, 5}) {
        ReqKLineRecord k{period, 0x080301, id, static_cast<std::uint32_t>(now + 500), -600, 0, period, 0};
        client->ReqKLine(&k);
    }
    ASSERT_TRUE(rec.WaitFor([&] { return rec.klines.size() == 4; }));
    for (auto& k : rec.klines) {
        EXPECT_EQ(k.count, 600) << "period " << k.period;
        EXPECT_EQ(k.order, 0);
    }
    ReqTickRecord t{9, 0x080301, id, -1, -100, 0, 0};
    client->ReqTick(&t);
    ReqUptrendRecord u{10, 0x080301, id, static_cast<std::uint32_t>(sim::PriceModel::TradingDayStart(now)), -2, 0};
    client->ReqUptrend(&u);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.tickCounts.empty() && rec.uptrendCounts.size() == 2; }));
    EXPECT_EQ(rec.tickCounts[0], 100);
    EXPECT_EQ(rec.uptrendCounts[1], 1440u);  // yesterday's whole trading day, minute by minute
}

// A dropped session is not reported: the client connects again at once and the server's
// "connected" follows; only a server that no longer answers is "down" (4), which the program
// takes as the link lost. Nothing in between reads "not connected".
TEST_F(FeedFixture, DroppedConnectionIsReportedAndRestored) {
    StartServer();
    Connect();
    server->DropAll();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 1 && rec.states.size() >= 3; }));
    std::vector<int> seen;
    {
        std::lock_guard<std::mutex> l(rec.mu);
        for (const ServerStateRecord& s : rec.states) seen.push_back(s.state);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1})) << "a drop that comes back is never reported down";
    EXPECT_EQ(dynamic_cast<tessfeed::CFeedClient*>(client)->Connects(), 2);
}

TEST_F(FeedFixture, ServerGoneIsReportedDownOnce) {
    StartServer();
    Connect();
    server->Stop();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 4; }));
    std::vector<int> seen;
    {
        std::lock_guard<std::mutex> l(rec.mu);
        for (const ServerStateRecord& s : rec.states) seen.push_back(s.state);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
    client->InformExit();  // the retries that fail meanwhile report nothing more
    std::lock_guard<std::mutex> l(rec.mu);
    EXPECT_EQ(rec.states.size(), 3u);
}

TEST_F(FeedFixture, RefusedLoginReportsNegativeState) {
    sim::FeedOptions o;
    o.refuseLogin = true;
    StartServer(o);
    client = GetKDataInterface_Market();
    auto block = tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}});
    client->Init(&rec, block.data());
    ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 1; }));
    client->Login(u"tester");
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.logins.empty(); }));
    EXPECT_LT(rec.logins[0].state, 0);
}

TEST_F(FeedFixture, NoCallbackAfterInformExit) {
    StartServer();
    Connect();
    SubscribeRecord s{};
    s.count = 1;
    s.idBuf[0] = sim::PackProductId("101");
    client->Subscribe(&s);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.pushed.empty(); }));
    client->InformExit();
    std::size_t seen;
    {
        std::lock_guard<std::mutex> l(rec.mu);
        seen = rec.pushed.size();
    }
    std::this_thread::sleep_for(200ms);
    std::lock_guard<std::mutex> l(rec.mu);
    EXPECT_EQ(rec.pushed.size(), seen);
}

}  // namespace
