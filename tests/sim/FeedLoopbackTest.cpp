// The market-data client against the demo broker's feed on a free loopback port.
#include "outside/tessfeed/FeedClient.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records what the client delivers, with a wait for a condition.
class Recorder : public IKDataCallBack {
public:
    // Guards the vectors below. The recording overrides hold it while they store, and WaitFor
    // holds it while its condition runs.
    std::mutex mu;
    std::condition_variable cv;
    // Every state in order of arrival. The tests rely on 1 for connected, 3 after an accepted
    // login and 4 for a server that is down.
    std::vector<ServerStateRecord> states;
    std::vector<int> dictCounts;
    std::vector<MarketListPage> pages;
    std::vector<std::vector<PushedQuote>> lists;     // the quotes of every market-list page
    std::vector<std::int32_t> pushed;
    std::vector<PushedKLine> klines;
    std::vector<std::uint32_t> firstBarTimes;
    std::vector<int> tickCounts;
    std::vector<std::uint32_t> uptrendCounts;
    std::vector<LoginStateRecord> logins;
    std::vector<PushedQuote> quotes;                 // every pushed quote
    std::vector<std::vector<KLineWireBar>> bars;     // the bars of every K-line reply
    std::vector<std::vector<TickRecord>> ticks;      // the ticks of every tick reply
    std::atomic<int> calls{0};

    // Returns as soon as the condition holds, at once if the delivery came before the call, and
    // returns false if the time runs out. The condition runs with mu held, so it may read the
    // vectors directly but must not lock mu itself: the mutex is not recursive and the thread
    // would block on itself.
    template <class P>
    bool WaitFor(P pred, std::chrono::milliseconds t = 5000ms) {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, t, [&] { return pred(); });
    }
    // Called after each store so that a waiting WaitFor tests its condition again. An override
    // that records something without calling this could leave a waiter asleep until its time runs
    // out.
    void Done() { cv.notify_all(); }

    int OnNotifyMarket(const PushedQuote* q) override {
        std::lock_guard<std::mutex> l(mu);
        pushed.push_back(q->productId);
        quotes.push_back(*q);
        Done();
        return 0;
    }
    int OnMarket(const MarketListPage* p, int) override {
        std::lock_guard<std::mutex> l(mu);
        pages.push_back(*p);
        // The quotes lie directly behind the page header, so p + 1 is the address of the first
        // one. They are copied out, and the record then no longer depends on the client's buffer.
        const auto* items = reinterpret_cast<const PushedQuote*>(p + 1);
        lists.emplace_back(items, items + p->num);
        Done();
        return 0;
    }
    int OnKLine(const PushedKLine* k) override {
        std::lock_guard<std::mutex> l(mu);
        klines.push_back(*k);
        auto* bars = reinterpret_cast<const KLineWireBar*>(k + 1);
        // With a count of 0 no bar follows the header, so bars[0] must not be read; 0 stands for
        // an empty reply.
        firstBarTimes.push_back(k->count ? bars[0].time : 0);
        // The local pointer hides the member of the same name, hence this->.
        this->bars.emplace_back(bars, bars + k->count);
        Done();
        return 0;
    }
    int OnPriPriceFeed(const ResultRecord*) override { return 0; }
    int OnTick(const PushedTicks* t) override {
        std::lock_guard<std::mutex> l(mu);
        tickCounts.push_back(t->count);
        auto* first = reinterpret_cast<const TickRecord*>(t + 1);
        ticks.emplace_back(first, first + t->count);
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

    // Takes no lock because it is called from WaitFor conditions, where mu is already held. The
    // result is 0 until a first state arrives.
    int LastState() {
        return states.empty() ? 0 : states.back().state;
    }
};

// Holds one server, one recorder and one client for each test. StartServer has to come before
// Connect, which asks the running server for its port.
struct FeedFixture : ::testing::Test {
    std::unique_ptr<sim::FeedServer> server;
    Recorder rec;
    IKDataInterface* client = nullptr;

    void StartServer(sim::FeedOptions o = {}) {
        // Replaces whatever interval the caller's options hold. Short pushes keep the waits short,
        // and NoCallbackAfterInformExit counts on this pace.
        o.pushIntervalMs = 50;
        server = std::make_unique<sim::FeedServer>(o);
        ASSERT_TRUE(server->Start());
    }
    void Connect(bool history = false) {
        // The flag picks which of the two client interfaces is used: the history one for bars,
        // ticks and intraday data, the market one for lists and pushed quotes.
        client = history ? GetKDataInterface() : GetKDataInterface_Market();
        auto block = tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}});
        ASSERT_EQ(client->Init(&rec, block.data()), 1);
        // Login is sent only once state 1 has arrived, and state 3 then confirms it. A test that
        // goes on after Connect therefore finds exactly 1, 3 at the start of rec.states.
        ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 1; }));
        client->Login(u"tester");
        ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 3; }));
    }
    // The client goes first, while the recorder it reports to still exists and before the server
    // stops under it. Either pointer may be null when a test failed early.
    void TearDown() override {
        if (client) client->Release();
        if (server) server->Stop();
    }
};

TEST_F(FeedFixture, LoginDeliversStatesDictionaryAndPages) {
    StartServer();
    Connect();
    // The test sends no request for the dictionary; it follows the login by itself.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.dictCounts.empty(); }));
    EXPECT_EQ(rec.dictCounts[0], static_cast<int>(sim::Products().size()));
    EXPECT_EQ(rec.logins.at(0).state, 0);

    // Asks from position 0 for 50 items, more than the market has, so the page holds all 7
    // products.
    ReqMarketRecord r{7, 0x080302, 1, 0, 0, 50};
    client->ReqMarket(&r);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.pages.empty(); }));
    EXPECT_EQ(rec.pages[0].bourse, 0x080302u);
    EXPECT_EQ(rec.pages[0].num, 7);  // the forex products of the table

    SubscribeRecord s{};
    // The count tells how many slots of idBuf are filled.
    s.count = 1;
    s.idBuf[0] = sim::PackProductId("101");
    client->Subscribe(&s);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.pushed.empty(); }));
    EXPECT_EQ(rec.pushed[0], sim::PackProductId("101"));
}

// A market list asked with a column's sequence code comes sorted by that column, ascending or, for
// order 2, descending; equal values and codes the feed does not sort by keep the code order.
TEST_F(FeedFixture, AMarketListComesSortedByTheColumnAsked) {
    StartServer();
    Connect();
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.dictCounts.empty(); }));
    struct Case {
        std::uint16_t seq, order;
        std::vector<std::string> codes;
    };
    // Forex prices: AUDUSD 0.655, USDCHF 0.88, EURUSD 1.085, GBPUSD 1.265, USDCNY 7.18,
    // USDJPY 148.5, EURJPY 161.2; all of them with the same volume.
    const std::vector<std::string> byCode{"AUDUSD", "EURJPY", "EURUSD", "GBPUSD", "USDCHF", "USDCNY", "USDJPY"};
    const std::vector<std::string> byPrice{"AUDUSD", "USDCHF", "EURUSD", "GBPUSD", "USDCNY", "USDJPY", "EURJPY"};
    const std::vector<std::string> byCodeDown(byCode.rbegin(), byCode.rend());
    const std::vector<std::string> byPriceDown(byPrice.rbegin(), byPrice.rend());
    // The volume rows check the rule for ties. Sorting by equal volumes in descending order must
    // still give byCode, so a feed that sorted upwards and then reversed the list would fail
    // there, while column 0 descending does give the reversed codes.
    const Case cases[] = {
        {0, 1, byCode},  {0, 2, byCodeDown},  {1, 1, byPrice}, {2, 2, byPriceDown}, {3, 1, byPrice},
        {12, 2, byPriceDown},  // previous close
        {7, 1, byCode},  {7, 2, byCodeDown},  // equal volumes
        {26, 1, byCode},                      // not a column the feed sorts by
        {8, 1, {"EURJPY", "EURUSD", "AUDUSD", "USDCNY", "USDJPY", "USDCHF", "GBPUSD"}},  // by name
    };
    std::int32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seq " << c.seq << " order " << c.order);
        std::size_t before = 0;
        {
            std::lock_guard<std::mutex> l(rec.mu);
            // The number of lists before the request. Waiting for more than this keeps the reply
            // to an earlier case from being taken for this one.
            before = rec.lists.size();
        }
        ReqMarketRecord r{++id, 0x080302, c.seq, c.order, 0, 50};
        client->ReqMarket(&r);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.lists.size() > before; }));
        // Locked only now, since WaitFor takes the same mutex itself.
        std::lock_guard<std::mutex> l(rec.mu);
        EXPECT_EQ(rec.pages.back().seq, c.seq);
        EXPECT_EQ(rec.pages.back().order, c.order);
        std::vector<std::string> codes;
        for (const PushedQuote& q : rec.lists.back()) {
            const sim::SimProduct* p = sim::FindProduct(q.productId);
            // A product id that is not in the table shows up as "?" in the comparison instead of
            // ending the test on a null pointer.
            codes.push_back(p ? p->code : "?");
        }
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(FeedFixture, HistoryRepliesWithBarsTicksAndIntraday) {
    StartServer();
    Connect(true);
    const std::int64_t now = server->Now();
    const int id = sim::PackProductId("101");
    for (int period : {35, 1, 4, 5}) {
        // The period doubles as the request id. A negative count reaches back from the given time,
        // so -600 brings 600 bars.
        ReqKLineRecord k{period, 0x080301, id, static_cast<std::uint32_t>(now + 500), -600, 0, period, 0};
        client->ReqKLine(&k);
    }
    // All four requests are under way together. The test waits for four replies and checks each
    // one alike, so their order does not matter.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.klines.size() == 4; }));
    for (auto& k : rec.klines) {
        EXPECT_EQ(k.count, 600) << "period " << k.period;
        EXPECT_EQ(k.order, 0);
    }
    ReqTickRecord t{9, 0x080301, id, -1, -100, 0, 0};
    client->ReqTick(&t);
    // Reaching back 2 days brings two replies, today's first. Today's count depends on the time
    // the test runs, so only yesterday's is checked: 24 * 60 = 1440 minutes.
    ReqUptrendRecord u{10, 0x080301, id, static_cast<std::uint32_t>(sim::PriceModel::TradingDayStart(now)), -2, 0};
    client->ReqUptrend(&u);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.tickCounts.empty() && rec.uptrendCounts.size() == 2; }));
    EXPECT_EQ(rec.tickCounts[0], 100);
    EXPECT_EQ(rec.uptrendCounts[1], 1440u);  // yesterday's whole trading day, minute by minute
}

// The day's high and low a quote carries are the extremes of every price the feed served that
// day: the same as the day's minute bars and its day bar, within them every tick, and they only
// ever widen as the day goes on (a quote used to take them from the open and the current price).
TEST_F(FeedFixture, TheDaysHighAndLowAreTheExtremesOfItsMinuteBarsAndDayBar) {
    // The server reads its time from here, so the test decides what "now" is. It is atomic because
    // the server may read it while the test moves it on.
    std::atomic<std::int64_t> clock{0};
    // A Tuesday: its trading day began at 18:00 UTC on the Monday.
    const std::int64_t day = 1765843200;  // 2025-12-16 00:00 UTC
    const std::int64_t dayStart = day - 21600;
    // Set before the server starts, so that the server does not begin at time 0.
    clock = dayStart + 3600;
    sim::FeedOptions o;
    o.clock = [&clock] { return clock.load(); };
    StartServer(o);
    Connect(true);
    const sim::SimProduct& gold = *sim::FindProductByCode("XAUUSD");
    const int id = sim::PackProductId(gold.source);
    float lastHigh = 0, lastLow = 0;
    int reqId = 100;
    int widerThanOpenAndPrice = 0;
    for (std::int64_t hours : {1, 5, 9, 14, 20, 23}) {
        SCOPED_TRACE(hours);
        // The extra 1234 seconds (20 minutes 34 seconds) put each moment inside a minute, so the
        // latest bar is an unfinished one. The last moment, 84034 seconds in, still lies within
        // the 86400 of the day.
        const std::int64_t now = dayStart + hours * 3600 + 1234;
        clock = now;
        // The quote every market page and push of this second carries.
        const PushedQuote q = server->MakeQuote(gold, now);
        // Each reply is awaited before the next request goes out, so bars[before] is the minute
        // reply and bars[before + 1] the day reply.
        const std::size_t before = rec.bars.size(), ticksBefore = rec.ticks.size();
        // 1440 minutes cover a whole day. Early in the day the reply therefore also holds bars of
        // the day before, which the loop below leaves out.
        ReqKLineRecord minutes{++reqId, 0x080301, id, static_cast<std::uint32_t>(now), -1440, 0, 35, 0};
        client->ReqKLine(&minutes);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.bars.size() == before + 1; }));
        ReqKLineRecord days{++reqId, 0x080301, id, static_cast<std::uint32_t>(now), -1, 0, 5, 0};
        client->ReqKLine(&days);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.bars.size() == before + 2; }));
        ReqTickRecord t{++reqId, 0x080301, id, -1, -2000, 0, 0};
        client->ReqTick(&t);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.ticks.size() == ticksBefore + 1; }));
        std::vector<KLineWireBar> minuteBars, dayBars;
        std::vector<TickRecord> ticks;
        {
            std::lock_guard<std::mutex> l(rec.mu);
            minuteBars = rec.bars[before];
            dayBars = rec.bars[before + 1];
            ticks = rec.ticks[ticksBefore];
        }
        // Starting values outside the range of real prices, so the first bar counted replaces
        // both.
        float high = -1, low = 1e30f;
        int counted = 0;
        // A bar stamped exactly dayStart closes the last minute of the day before, so the
        // comparison is strict and the first bar of this day is stamped dayStart + 60.
        for (const KLineWireBar& b : minuteBars)
            if (b.time > dayStart) {  // minute bars carry the end of their minute
                high = std::max(high, b.high);
                low = std::min(low, b.low);
                ++counted;
            }
        // The 1 added is the minute still running. For the first moment, 4834 / 60 gives 80 full
        // minutes, so 81 bars are expected.
        ASSERT_EQ(counted, (now - dayStart) / 60 + 1) << "every minute of the day so far";
        // Compared exactly, with no tolerance: quote and bars must yield the very same float.
        EXPECT_EQ(q.high, high) << "the day's high is its minute chart's peak";
        EXPECT_EQ(q.low, low) << "the day's low is its minute chart's trough";
        ASSERT_EQ(dayBars.size(), 1u);
        // The day bar is stamped with midnight UTC of its date, six hours after the trading day
        // began.
        EXPECT_EQ(dayBars[0].time, static_cast<std::uint32_t>(day));
        EXPECT_EQ(dayBars[0].high, q.high);
        EXPECT_EQ(dayBars[0].low, q.low);
        EXPECT_EQ(dayBars[0].open, q.open);
        ASSERT_FALSE(ticks.empty());
        for (const TickRecord& tk : ticks) {
            // The 2000 ticks asked for may reach back into the day before, whose prices this day's
            // range need not hold.
            if (tk.time < dayStart) continue;
            EXPECT_GE(tk.price, q.low) << tk.time;
            EXPECT_LE(tk.price, q.high) << tk.time;
        }
        EXPECT_LE(q.low, q.price);
        EXPECT_GE(q.high, q.price);
        // Counts the moments when the range is wider than open and current price alone would give.
        // Without one such moment the test could not tell the two ways of working out high and low
        // apart.
        if (q.high > std::max(q.open, q.price) || q.low < std::min(q.open, q.price)) ++widerThanOpenAndPrice;
        // 0 marks the first round, which has no earlier range to compare with.
        if (lastHigh != 0) {
            EXPECT_GE(q.high, lastHigh) << "a day's high never falls";
            EXPECT_LE(q.low, lastLow) << "a day's low never rises";
        }
        lastHigh = q.high;
        lastLow = q.low;
    }
    EXPECT_GT(widerThanOpenAndPrice, 0) << "the day went beyond its open and its current price";
}

// A quote pushed live carries the volume of its second's trade, the same volume the tick pages
// give that tick, so a tick list reads the same volume whether the tick came live or from history.
// The fund's quotes carry the class whose lists show volume.
TEST_F(FeedFixture, PushedQuotesCarryTheVolumeTheirTickPageGives) {
    std::atomic<std::int64_t> clock{0};
    const std::int64_t base = 1765843200 + 10 * 3600;  // 2025-12-16 10:00 UTC, a tick's second
    // The steps below add whole multiples of kTickStep, so if base lies on the tick grid every
    // moment used does too.
    ASSERT_EQ((base - sim::kTickEpoch) % sim::kTickStep, 0);
    clock = base;
    sim::FeedOptions o;
    o.clock = [&clock] { return clock.load(); };
    StartServer(o);
    Connect();
    auto* history = GetKDataInterface();
    Recorder hrec;
    // TearDown releases only the fixture's client, so this second one needs its own release, also
    // when an ASSERT leaves the test early. Declared after hrec, it is destroyed before it, and
    // the client is gone before its recorder.
    struct Release {
        IKDataInterface* i;
        ~Release() { i->Release(); }
    } releaseHistory{history};
    auto block = tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}});
    ASSERT_EQ(history->Init(&hrec, block.data()), 1);
    ASSERT_TRUE(hrec.WaitFor([&] { return hrec.LastState() == 1; }));
    history->Login(u"tester");
    ASSERT_TRUE(hrec.WaitFor([&] { return hrec.LastState() == 3; }));

    const sim::SimProduct& fund = *sim::FindProductByCode("GLD");
    // The bits above the low 16 hold the class: 0x080301, for example, gives 8.
    EXPECT_EQ(fund.marketKey >> 16, 1u) << "a class whose tick lists have a volume column";
    int reqId = 200;
    std::set<float> seen;
    for (const char* code : {"GLD", "XAUUSD"}) {
        const sim::SimProduct& p = *sim::FindProductByCode(code);
        const std::int32_t id = sim::PackProductId(p.source);
        SubscribeRecord sub{};
        sub.count = 1;
        sub.idBuf[0] = id;
        client->Subscribe(&sub);
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(std::string(code) + " tick " + std::to_string(k));
            const std::int64_t now = base + k * sim::kTickStep;
            clock = now;
            const std::size_t ticksBefore = [&] {
                std::lock_guard<std::mutex> l(hrec.mu);
                return hrec.ticks.size();
            }();
            // Asks for the newest tick alone. As the clock stands on a tick's second, that has to
            // be the tick of now, which is asserted below before any volume is compared.
            ReqTickRecord t{++reqId, static_cast<std::int32_t>(p.marketKey), id, -1, -1, 0, 0};
            history->ReqTick(&t);
            ASSERT_TRUE(hrec.WaitFor([&] { return hrec.ticks.size() == ticksBefore + 1; }));
            TickRecord tick;
            {
                std::lock_guard<std::mutex> l(hrec.mu);
                ASSERT_EQ(hrec.ticks.back().size(), 1u);
                tick = hrec.ticks.back()[0];
            }
            ASSERT_EQ(tick.time, static_cast<std::uint32_t>(now));
            PushedQuote q{};
            // Pushes come over another connection and repeat every 50 ms, so quotes of earlier
            // ticks or of the other product may lie among them. The search runs from the newest
            // back and accepts only this product at this second; the match is copied while the
            // lock is held.
            ASSERT_TRUE(rec.WaitFor([&] {
                for (auto it = rec.quotes.rbegin(); it != rec.quotes.rend(); ++it)
                    if (it->productId == id && it->time == static_cast<std::uint32_t>(now)) {
                        q = *it;
                        return true;
                    }
                return false;
            }));
            EXPECT_EQ(q.curVolume, tick.volume);
            EXPECT_GE(q.curVolume, 1.0f);
            EXPECT_LE(q.curVolume, 9.0f);
            // Byte 2 of the quote's key has to be the same class as bits 16 to 23 of the product's
            // key.
            EXPECT_EQ(q.marketKey[2], static_cast<std::uint8_t>(p.marketKey >> 16));
            seen.insert(q.curVolume);
        }
    }
    // Twelve trades are sampled, six for each product. More than two different volumes rule out a
    // fixed value, or one fixed value for each product.
    EXPECT_GT(seen.size(), 2u) << "the volumes vary from trade to trade";
}

// A dropped session is not reported: the client connects again at once and the server's
// "connected" follows; only a server that no longer answers is "down" (4), which the program
// takes as the link lost. Nothing in between reads "not connected".
TEST_F(FeedFixture, DroppedConnectionIsReportedAndRestored) {
    StartServer();
    Connect();
    server->DropAll();
    // Connect left 1, 3 behind, so the wait ends on the third entry, the new "connected".
    ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 1 && rec.states.size() >= 3; }));
    std::vector<int> seen;
    {
        std::lock_guard<std::mutex> l(rec.mu);
        for (const ServerStateRecord& s : rec.states) seen.push_back(s.state);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1})) << "a drop that comes back is never reported down";
    // One connection from Connect and one after the drop. The count is not part of the interface,
    // so it is read through the concrete class.
    EXPECT_EQ(dynamic_cast<tessfeed::CFeedClient*>(client)->Connects(), 2);
}

TEST_F(FeedFixture, ServerGoneIsReportedDownOnce) {
    StartServer();
    Connect();
    // TearDown calls Stop again on the same server, so Stop has to allow a second call.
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
    // Connect is not used here because it waits for state 3 after the login. This test waits for
    // the login record itself.
    client = GetKDataInterface_Market();
    auto block = tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}});
    client->Init(&rec, block.data());
    ASSERT_TRUE(rec.WaitFor([&] { return rec.LastState() == 1; }));
    client->Login(u"tester");
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.logins.empty(); }));
    // An accepted login carries state 0, a refused one a negative state.
    EXPECT_LT(rec.logins[0].state, 0);
}

TEST_F(FeedFixture, NoCallbackAfterInformExit) {
    StartServer();
    Connect();
    SubscribeRecord s{};
    s.count = 1;
    s.idBuf[0] = sim::PackProductId("101");
    client->Subscribe(&s);
    // A push must have arrived first, otherwise the silence checked below would prove nothing.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.pushed.empty(); }));
    client->InformExit();
    std::size_t seen;
    {
        std::lock_guard<std::mutex> l(rec.mu);
        // Counted after InformExit has returned, so a push delivered while it was still running
        // does not matter.
        seen = rec.pushed.size();
    }
    // Four push intervals of 50 ms, time enough for a client that still delivers to be noticed.
    std::this_thread::sleep_for(200ms);
    std::lock_guard<std::mutex> l(rec.mu);
    EXPECT_EQ(rec.pushed.size(), seen);
}

}  // namespace
