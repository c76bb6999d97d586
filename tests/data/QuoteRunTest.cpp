// A run of pushes handed over together must leave every store exactly as the same pushes one by
// one do: across chunk boundaries, with products first seen in the middle of a run, with unknown
// and halted products, and with a forex day roll in the middle of a run.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

#include "DataTestUtil.h"
#include "FakeClient.h"
#include "data/KLinePeriod.h"
#include "outside/tessfeed/FeedProtocol.h"

namespace {

constexpr std::uint32_t kQuoteRunMonday = 1772409600;  // 2026-03-02 00:00 UTC
constexpr std::uint32_t kQuoteRunForex = 0x080302, kQuoteRunStock = 0x010301;

// Logs what the client's dispatcher hands over: runs of pushes and the server times between them.
struct Sink : IKDataCallBack, tessfeed::IKQuoteRunCallBack {
    std::vector<std::string> log;
    int OnNotifyMarketRun(PushedQuote* q, std::size_t n) override {
        std::string s = "run";
        for (std::size_t i = 0; i < n; ++i) s += ' ' + std::to_string(q[i].productId);
        log.push_back(s);
        return 0;
    }
    int OnNotifyMarket(const PushedQuote* q) override { return log.push_back("one " + std::to_string(q->productId)), 0; }
    int OnServerTime(std::uint32_t s) override { return log.push_back("time " + std::to_string(s)), 0; }
    int OnMarket(const MarketListPage*, int) override { return 0; }
    int OnKLine(const PushedKLine*) override { return 0; }
    int OnPriPriceFeed(const ResultRecord*) override { return 0; }
    int OnTick(const PushedTicks* t) override {
        std::string s = "ticks " + std::to_string(t->productId);
        const auto* r = reinterpret_cast<const TickRecord*>(t + 1);
        for (int i = 0; i < t->count; ++i) s += ' ' + std::to_string(r[i].time);
        return log.push_back(s), 0;
    }
    int OnFinance(const FinancePayload*) override { return 0; }
    int OnDict(const DictPayload*) override { return 0; }
    int OnUptrend(const PushedUptrend*) override { return 0; }
    int OnServerState(const ServerStateRecord*) override { return 0; }
    int OnBourseInfo(const BourseInfoPayload*) override { return 0; }
    int OnBuySell(const BuySellPayload*) override { return 0; }
    int OnSnapShotMarket(const PushedQuote*) override { return 0; }
    int OnLoginState(const LoginStateRecord*) override { return 0; }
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
};

class QuoteRunTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        CDataInterface::GetInstance()->SetInterfaces(&client, &client);
    }
    // Names built by append: GCC 12 warns falsely of overlap on "literal" + std::string.
    static std::string Src(int i) { return std::string("R").append(std::to_string(10 + i)); }
    static std::int32_t Id(int i) { return PackId(Src(i).c_str()); }
    // n forex products and one stock; the first `listed` of them have a stored quote (pages),
    // product 0 has an intraday day, and the stock has none of it.
    void Load(int n, int listed) {
        CData* data = CData::GetInstance();
        data->ClearData();
        data->ClearTradeTimes();
        CInterfaceLockSymbol::GetInstance()->Clear();
        std::vector<DictItem> items;
        for (int i = 0; i < n; ++i) {
            const std::string src = Src(i);
            items.push_back(MakeDictItem(src.c_str(), std::string("C").append(src).c_str(), kQuoteRunForex, 5));
            CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(static_cast<std::uint32_t>(i + 1), src.c_str(), 5, 3, 1));
            BourseTimeRecord bt{};
            bt.productId = Id(i);
            bt.summerStart = bt.summerEnd = bt.winterStart = bt.winterEnd = 18 * 60;
            data->SaveBourseTime(&bt);
        }
        items.push_back(MakeDictItem("S1", "STK", kQuoteRunStock, 2));
        LoadDict(items);
        for (int i = 0; i < listed; ++i)
            data->GetMarketData().SaveOneMarket(Id(i), MakeQuote(Id(i), kQuoteRunForex, i == 3 ? 0.0f : 1.0f, kStart - 5),
                                                QUOTE_SINGLE);  // product 3 has no price yet
        data->GetMarketData().SaveOneMarket(stock, MakeQuote(stock, kQuoteRunStock, 10.0f, kStart - 5), QUOTE_SINGLE);
        // An intraday day for product 0: the trading day that starts Monday 18:00 UTC.
        std::vector<std::uint8_t> buf(sizeof(PushedUptrend));
        PushedUptrend h{};
        h.productId = Id(0);
        h.dayStart = kDay;
        h.prevClose = 1.0f;
        std::memcpy(buf.data(), &h, sizeof h);
        data->GetUptrendData().SaveUptrend(Id(0), kDay, reinterpret_cast<const PushedUptrend*>(buf.data()));
        data->GetMarketData().FlushChanges();
        PostLog::Get().Clear();
        std::lock_guard<std::mutex> l(client.mu);
        client.zixuan.clear();
        client.cancels.clear();
    }

    // Everything the pushes can change, as text.
    std::string Snapshot(int n) {
        CData* data = CData::GetInstance();
        std::ostringstream out;
        std::vector<std::int32_t> ids{stock, unknown};
        for (int i = 0; i < n; ++i) ids.push_back(Id(i));
        for (std::int32_t id : ids) {
            out << "product " << id << "\n";
            QuoteRecord r;
            if (data->GetMarketData().GetOneMarket(id, &r, nullptr, false)) {
                const auto* b = reinterpret_cast<const std::uint8_t*>(&r.quote);
                out << " quote";
                for (std::size_t k = 0; k < sizeof r.quote; ++k) out << ' ' << int(b[k]);
                out << "\n";
            }
            TickSeriesEntry e;
            if (data->GetDetailData().GetEntry(id, e)) {
                out << " ticks newest " << e.newest << ":";
                for (const auto& [index, t] : e.ticks) out << ' ' << index << '@' << t.time << '=' << t.price << '/' << t.volume;
                out << "\n";
            }
            for (int period : {KP_1MIN, KP_5MIN, KP_60MIN, KP_DAY}) {
                std::vector<KLineBar> bars;
                if (!data->GetKLineData().GetSeriesBars(id, static_cast<std::uint32_t>(period), bars)) continue;
                out << " bars " << period << ":";
                for (const KLineBar& b : bars)
                    out << ' ' << b.time << '=' << b.open << ',' << b.high << ',' << b.low << ',' << b.close << ',' << b.volume;
                out << "\n";
            }
            auto day = std::make_unique<UptrendDay>();
            if (data->GetUptrendData().GetDayUptrend(id, kDay, *day)) {
                out << " intraday " << day->count << ":";
                for (int k = 0; k < day->count; ++k) out << ' ' << day->points[k].time << '=' << day->points[k].price;
                out << "\n";
            }
        }
        out << "pending " << data->GetMarketData().GetPendingChangeCount() << "\n";
        std::lock_guard<std::mutex> l(client.mu);
        out << "asked";
        for (const auto& z : client.zixuan) out << ' ' << z.at(0).productId;
        out << " cancels " << client.cancels.size() << "\n";
        return out.str();
    }

    // Post kinds and values, in no particular order (the stores post in their own turn).
    static std::multiset<std::pair<int, LPARAM>> Posts() {
        std::multiset<std::pair<int, LPARAM>> s;
        for (const Post& p : PostLog::Get().Take()) s.insert({p.kind, p.lp});
        return s;
    }

    void ExpectRunEqualsOneByOne(const std::vector<PushedQuote>& pushes, int n, int listed, const char* what) {
        for (HWND w : {FakeWnd(1)})
            for (CDataBase* store : std::initializer_list<CDataBase*>{&CData::GetInstance()->GetMarketData(),
                                                                      &CData::GetInstance()->GetDetailData(),
                                                                      &CData::GetInstance()->GetKLineData(),
                                                                      &CData::GetInstance()->GetUptrendData()})
                store->AddWnd(w);
        Load(n, listed);
        for (const PushedQuote& q : pushes) CDataInterface::GetInstance()->OnNotifyMarket(&q);
        const std::string one = Snapshot(n);
        const auto onePosts = Posts();
        Load(n, listed);
        std::vector<PushedQuote> handed = pushes;  // the run is mended in place
        CDataInterface::GetInstance()->OnNotifyMarketRun(handed.data(), handed.size());
        const std::string run = Snapshot(n);
        EXPECT_EQ(run, one) << what;
        EXPECT_EQ(Posts(), onePosts) << what;
        for (CDataBase* store : std::initializer_list<CDataBase*>{&CData::GetInstance()->GetMarketData(),
                                                                  &CData::GetInstance()->GetDetailData(),
                                                                  &CData::GetInstance()->GetKLineData(),
                                                                  &CData::GetInstance()->GetUptrendData()})
            store->RemoveWnd(FakeWnd(1));
    }

    static constexpr std::uint32_t kStart = kQuoteRunMonday + 17 * 3600 + 58 * 60;  // two minutes before the forex day ends
    static constexpr std::uint32_t kDay = kQuoteRunMonday + 86400;
    FakeClient client;
    const std::int32_t stock = PackId("S1");
    const std::int32_t unknown = PackId("ZZ9");
};

TEST_F(QuoteRunTest, RunLeavesTheStoresAsOneByOne) {
    // 150 pushes of 7 products (more than two chunks), one second apart per round: products
    // 0-4 are listed, 5 and 6 are not (a push never creates them), an unknown id and a halted
    // stock are mixed in; the first round creates the tick entries in the middle of the run.
    const int n = 7;
    std::vector<PushedQuote> pushes;
    for (int r = 0; pushes.size() < 150; ++r)
        for (int i = 0; i < n; ++i) {
            PushedQuote q = MakeQuote(Id(i), kQuoteRunForex, 1.0f + 0.001f * static_cast<float>((r * 3 + i) % 11), kStart + r);
            q.curVolume = static_cast<float>(1 + i);
            pushes.push_back(q);
            if (i == 2) pushes.push_back(MakeQuote(unknown, kQuoteRunForex, 2.0f, kStart + r));
            if (i == 4) {
                PushedQuote s = MakeQuote(stock, kQuoteRunStock, 10.0f + static_cast<float>(r), kStart + r);
                if (r % 3 == 1) s.classArea[12] = 'D';  // halted
                pushes.push_back(s);
            }
        }
    ExpectRunEqualsOneByOne(pushes, n, 5, "several chunks");
    ExpectRunEqualsOneByOne({pushes.begin(), pushes.begin() + 1}, n, 5, "a run of one");
    std::vector<PushedQuote> zeroTime(pushes.begin(), pushes.begin() + 9);
    zeroTime[3].time = 0;
    ExpectRunEqualsOneByOne(zeroTime, n, 5, "a push without a time");
}

TEST_F(QuoteRunTest, DayRollInTheMiddleOfARunClearsTheTicksBeforeItsOwnTick) {
    const int n = 3;
    std::vector<PushedQuote> pushes;
    // Ticks of all three products before 18:00 UTC, then product 1 crosses into the next
    // trading day in the middle of the run (its ticks and the others' are cleared), then more.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < n; ++i) pushes.push_back(MakeQuote(Id(i), kQuoteRunForex, 1.1f + 0.01f * static_cast<float>(r), kStart + r));
    pushes.push_back(MakeQuote(Id(1), kQuoteRunForex, 1.2f, kQuoteRunMonday + 18 * 3600 + 1));
    for (int i = 0; i < n; ++i) pushes.push_back(MakeQuote(Id(i), kQuoteRunForex, 1.3f, kQuoteRunMonday + 18 * 3600 + 2));
    pushes.push_back(MakeQuote(Id(0), kQuoteRunForex, 1.3f, kQuoteRunMonday + 18 * 3600 + 3));
    pushes.push_back(MakeQuote(Id(0), kQuoteRunForex, 1.3f, kQuoteRunMonday + 18 * 3600 + 4));
    ExpectRunEqualsOneByOne(pushes, n, n, "day roll mid-run");

    // And the clears really happened: every product's first push of the new day clears the
    // ticks again; product 0's entry was recreated after the last of them and holds one tick.
    TickSeriesEntry e;
    ASSERT_TRUE(CData::GetInstance()->GetDetailData().GetEntry(Id(0), e));
    ASSERT_EQ(e.ticks.size(), 1u);
    EXPECT_EQ(e.ticks.begin()->second.time, kQuoteRunMonday + 18 * 3600u + 4);
}

TEST_F(QuoteRunTest, RunFindsTheTickAndKLineEntriesAfterTheStoresDropThem) {
    // The stored quote remembers where the tick and K-line stores keep its product. After a
    // store drops the product (or everything) and another product's entry is made in its
    // place, the next quotes still land in the product's own entries.
    Load(3, 3);
    CData* data = CData::GetInstance();
    std::uint32_t t = kStart;
    auto push = [&](int i) {
        PushedQuote q = MakeQuote(Id(i), kQuoteRunForex, 1.0f + 0.01f * static_cast<float>(i), t++);
        CDataInterface::GetInstance()->OnNotifyMarketRun(&q, 1);
    };
    auto tickPrices = [&](int i) {
        std::vector<float> prices;
        TickSeriesEntry e;
        if (data->GetDetailData().GetEntry(Id(i), e))
            for (const auto& [index, tick] : e.ticks) prices.push_back(tick.price);
        return prices;
    };
    auto barCloses = [&](int i) {
        std::vector<float> closes;
        std::vector<KLineBar> bars;
        if (data->GetKLineData().GetSeriesBars(Id(i), static_cast<std::uint32_t>(KP_1MIN), bars))
            for (const KLineBar& b : bars) closes.push_back(b.close);
        return closes;
    };
    // A product's first quote makes its tick entry, the next ones add ticks.
    for (int k = 0; k < 3; ++k) push(0);
    ASSERT_EQ(tickPrices(0), std::vector<float>(2, 1.0f));
    data->GetDetailData().ClearProduct(Id(0));
    for (int k = 0; k < 2; ++k) push(1);
    for (int k = 0; k < 2; ++k) push(0);
    EXPECT_EQ(tickPrices(1), std::vector<float>(1, 1.01f));
    EXPECT_EQ(tickPrices(0), std::vector<float>(1, 1.0f));
    data->GetDetailData().ClearData();
    for (int k = 0; k < 2; ++k) push(2);
    push(0);
    EXPECT_EQ(tickPrices(2), std::vector<float>(1, 1.02f));
    EXPECT_EQ(tickPrices(0), std::vector<float>());

    ASSERT_EQ(barCloses(2), std::vector<float>(1, 1.02f));
    data->GetKLineData().ClearData();
    push(1);
    push(2);
    EXPECT_EQ(barCloses(1), std::vector<float>(1, 1.01f));
    EXPECT_EQ(barCloses(2), std::vector<float>(1, 1.02f));
    EXPECT_TRUE(data->GetKLineData().HasProduct(Id(2)));
}

TEST_F(QuoteRunTest, RunFollowsSymbolAndDictionaryChanges) {
    // The stored quote remembers the spread and the dictionary's word between runs; a change
    // of either is seen by the next run.
    Load(2, 2);
    auto afterRun = [&](std::int32_t id, float price, std::uint32_t t) {
        PushedQuote q = MakeQuote(id, kQuoteRunForex, price, t);
        CDataInterface::GetInstance()->OnNotifyMarketRun(&q, 1);
        QuoteRecord r;
        EXPECT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(id, &r, nullptr, false));
        return r.quote;
    };
    EXPECT_NEAR(afterRun(Id(0), 1.5f, kStart).sell, 1.5f - 0.00001f, 1e-6) << "spread (3, 1) at 5 digits";
    CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(1, "R10", 5, 9, 4));
    EXPECT_NEAR(afterRun(Id(0), 1.5f, kStart + 1).sell, 1.5f - 0.00004f, 1e-6) << "the new spread";
    CInterfaceLockSymbol::GetInstance()->Clear();
    const QuoteFields noSymbol = afterRun(Id(0), 1.4f, kStart + 2);
    EXPECT_NEAR(noSymbol.price, 1.4f, 1e-6);
    EXPECT_NEAR(noSymbol.sell, 1.5f - 0.00004f, 1e-6) << "without a symbol a forex push leaves Buy and Sell";

    // Product 1 leaves the dictionary: its pushes are dropped (no tick entry appears).
    CData::GetInstance()->GetDict().ClearData();
    LoadDict({MakeDictItem("R10", "CR10", kQuoteRunForex, 5)});
    PushedQuote gone[] = {MakeQuote(Id(1), kQuoteRunForex, 1.7f, kStart + 3), MakeQuote(Id(1), kQuoteRunForex, 1.7f, kStart + 4)};
    CDataInterface::GetInstance()->OnNotifyMarketRun(gone, 2);
    TickSeriesEntry e;
    EXPECT_FALSE(CData::GetInstance()->GetDetailData().GetEntry(Id(1), e));
    EXPECT_NEAR(afterRun(Id(0), 1.6f, kStart + 4).price, 1.6f, 1e-6) << "product 0 still goes through";
}

TEST_F(QuoteRunTest, EveryQuoteLandsInItsOwnProductAfterChangesBetweenRuns) {
    // A push finds its stored quote once, and through it where the tick and K-line stores keep
    // the product. After each change below, made between two runs, every product's pushes land
    // in its own stored quote, ticks and bars (each price names its product), none is lost, and
    // the stores end as the same pushes one by one leave them.
    const int n = 5;  // products 0-3 are listed at the start, product 4 only in the dictionary
    CData* data = CData::GetInstance();
    auto dictWith = [&](int renamed, int left) {
        data->GetDict().ClearData();
        std::vector<DictItem> items;
        for (int i = 0; i < n; ++i) {
            if (i == left) continue;
            const std::string src = Src(i);
            const std::string code = std::string(i == renamed ? "N" : "C").append(src);
            items.push_back(MakeDictItem(src.c_str(), code.c_str(), kQuoteRunForex, 5));
        }
        items.push_back(MakeDictItem("S1", "STK", kQuoteRunStock, 2));
        LoadDict(items);
    };
    auto listAgain = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            data->GetMarketData().SaveOneMarket(Id(i), MakeQuote(Id(i), kQuoteRunForex, 1.0f, kStart - 5), QUOTE_SINGLE);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::set<int> refused;  // products whose pushes after the change are dropped
        bool nextDay;           // the second run's pushes are past the forex day's end
    };
    const Case cases[] = {
        {"nothing changes", [] {}, {4}, false},
        {"a product listed after the first run", [&] { listAgain(4, 5); }, {}, false},
        {"a product leaves the dictionary", [&] { dictWith(-1, 1); }, {1, 4}, false},
        {"a product renamed", [&] { dictWith(2, -1); }, {4}, false},
        {"the dictionary reloaded as it was", [&] { dictWith(-1, -1); }, {4}, false},
        {"the quote store cleared and its ids listed again", [&] {
             data->GetMarketData().ClearData();
             listAgain(0, 5);
         }, {}, false},
        {"the tick and K-line stores cleared", [&] {
             data->GetDetailData().ClearData();
             data->GetKLineData().ClearData();
         }, {4}, false},
        {"one product's tick entry dropped", [&] { data->GetDetailData().ClearProduct(Id(2)); }, {4}, false},
        {"the forex day rolls", [] {}, {4}, true},
    };
    // Product i's k-th push is at 1 + i/100 + k/10000: a price names its product.
    auto price = [](int i, int k) { return 1.0f + 0.01f * static_cast<float>(i) + 0.0001f * static_cast<float>(k); };
    auto owner = [](float p) { return static_cast<int>(std::lround((p - 1.0f) * 100.0f - 0.05f)); };
    auto pushes = [&](int fromRound, int rounds, bool nextDay) {
        std::vector<PushedQuote> out;
        for (int r = fromRound; r < fromRound + rounds; ++r)
            for (int i = 0; i < n; ++i) {
                const std::uint32_t t = nextDay ? kDay + 18 * 3600 - 86400 + 10 + static_cast<std::uint32_t>(r)
                                                : kStart + static_cast<std::uint32_t>(r);
                out.push_back(MakeQuote(Id(i), kQuoteRunForex, price(i, r), t));
            }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PushedQuote> first = pushes(0, 3, false), second = pushes(3, 3, c.nextDay);
        auto play = [&](bool asRuns) {
            Load(n, 4);
            for (const std::vector<PushedQuote>* run : {&first, &second}) {
                if (run == &second) c.change();
                std::vector<PushedQuote> handed = *run;
                if (asRuns) CDataInterface::GetInstance()->OnNotifyMarketRun(handed.data(), handed.size());
                else
                    for (const PushedQuote& q : handed) CDataInterface::GetInstance()->OnNotifyMarket(&q);
            }
            return Snapshot(n);
        };
        const std::string oneByOne = play(false);
        EXPECT_EQ(play(true), oneByOne);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const bool refused = c.refused.count(i) != 0;
            const float last = price(i, 5);
            TickSeriesEntry e;
            if (data->GetDetailData().GetEntry(Id(i), e)) {
                for (const auto& [index, tick] : e.ticks) EXPECT_EQ(owner(tick.price), i) << "tick " << index;
                if (refused) {
                    for (const auto& [index, tick] : e.ticks) EXPECT_NE(tick.price, last) << "a refused push's tick";
                } else {
                    ASSERT_FALSE(e.ticks.empty());
                    EXPECT_FLOAT_EQ(e.ticks.rbegin()->second.price, last);
                    if (c.nextDay) {
                        for (const auto& [index, tick] : e.ticks) EXPECT_GE(tick.time, kDay + 18 * 3600 - 86400u);
                    }
                }
            } else {
                EXPECT_TRUE(refused) << "no tick entry";
            }
            std::vector<KLineBar> bars;
            if (data->GetKLineData().GetSeriesBars(Id(i), static_cast<std::uint32_t>(KP_1MIN), bars)) {
                for (const KLineBar& b : bars) {
                    EXPECT_EQ(owner(b.close), i);
                    EXPECT_EQ(owner(b.high), i);
                    EXPECT_EQ(owner(b.low), i);
                }
                if (!refused) {
                    ASSERT_FALSE(bars.empty());
                    EXPECT_FLOAT_EQ(bars.back().close, last);
                }
            } else {
                EXPECT_TRUE(refused) << "no bars";
            }
            QuoteRecord r;
            if (data->GetMarketData().GetOneMarket(Id(i), &r, nullptr, false)) {
                if (!refused) EXPECT_NEAR(r.quote.price, last, 1e-6);
                else EXPECT_GT(std::fabs(r.quote.price - last), 1e-6) << "a refused push changed the stored quote";
            }
        }
    }
}

TEST_F(QuoteRunTest, PricesOutsideZeroToABillionAreRefusedInEveryField) {
    // Each value in each of the seven checked prices, alone and in the middle of a run: a refused
    // push leaves the stored quote's time, a kept one moves it on.
    Load(1, 1);
    struct Case {
        float value;
        bool kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{0.0f, true},
                          {-0.0f, true},
                          {std::numeric_limits<float>::denorm_min(), true},
                          {1.0f, true},
                          {std::nextafter(1e9f, 0.0f), true},
                          {1e9f, false},
                          {inf, false},
                          {-inf, false},
                          {nan, false},
                          {-nan, false},
                          {-std::numeric_limits<float>::denorm_min(), false},
                          {-1.0f, false},
                          {std::numeric_limits<float>::max(), false}};
    float PushedQuote::*const fields[] = {&PushedQuote::price, &PushedQuote::buy,  &PushedQuote::sell,     &PushedQuote::open,
                                          &PushedQuote::high,  &PushedQuote::low, &PushedQuote::prevClose};
    std::uint32_t t = kStart;
    auto storedTime = [&] {
        QuoteRecord r;
        EXPECT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(Id(0), &r, nullptr, false));
        return r.quote.time;
    };
    for (const Case& c : cases)
        for (std::size_t f = 0; f < std::size(fields); ++f)
            for (bool inRun : {false, true}) {
                PushedQuote q = MakeQuote(Id(0), kQuoteRunForex, 1.0f, ++t);
                q.*fields[f] = c.value;
                std::uint32_t refusedTime = storedTime();
                if (inRun) {
                    // The value once between good pushes and once at the end, where it decides
                    // the stored time.
                    PushedQuote last = q;
                    last.time = t + 2;
                    PushedQuote run[] = {MakeQuote(Id(0), kQuoteRunForex, 1.0f, t), q,
                                               MakeQuote(Id(0), kQuoteRunForex, 1.0f, t + 1), last};
                    refusedTime = t + 1;
                    t += 2;
                    CDataInterface::GetInstance()->OnNotifyMarketRun(run, std::size(run));
                } else {
                    CDataInterface::GetInstance()->OnNotifyMarket(&q);
                }
                EXPECT_EQ(storedTime(), c.kept ? t : refusedTime)
                    << "value " << c.value << " (bits " << std::bit_cast<std::uint32_t>(c.value) << ") in field " << f
                    << (inRun ? " of a run" : " alone");
            }
}

TEST_F(QuoteRunTest, AnUnsetOpenHighLowOrPreviousCloseDoesNotStopTheProduct) {
    // "No value" (all bits set) in a field the merge does not read goes through and the quote
    // moves on; in the price, Buy or Sell it is refused.
    Load(1, 1);
    const float unset = std::bit_cast<float>(0xFFFFFFFFu);
    struct Case {
        float PushedQuote::*field;
        bool kept;
    };
    const Case cases[] = {{&PushedQuote::open, true},       {&PushedQuote::high, true}, {&PushedQuote::low, true},
                          {&PushedQuote::prevClose, true},  {&PushedQuote::price, false}, {&PushedQuote::buy, false},
                          {&PushedQuote::sell, false}};
    std::uint32_t t = kStart;
    float price = 1.0f;
    for (const Case& c : cases) {
        QuoteRecord before;
        ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(Id(0), &before, nullptr, false));
        price += 0.01f;
        PushedQuote q = MakeQuote(Id(0), kQuoteRunForex, price, ++t);
        q.*c.field = unset;
        if (c.field != &PushedQuote::prevClose) q.prevClose = unset;  // most feeds leave both unset
        CDataInterface::GetInstance()->OnNotifyMarket(&q);
        QuoteRecord after;
        ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(Id(0), &after, nullptr, false));
        EXPECT_EQ(after.quote.time, c.kept ? t : before.quote.time);
        if (c.kept) {
            EXPECT_FLOAT_EQ(after.quote.price, price);
            EXPECT_TRUE(std::isfinite(after.quote.open) && std::isfinite(after.quote.prevClose)) << "the stored day figures stay numbers";
        }
    }
}

TEST_F(QuoteRunTest, DispatcherHandsConsecutivePushesAsOneRunInOrder) {
    // The client's dispatcher: pushes between other frames arrive as runs, in order, and a
    // frame that does not check out stops the stream after the run before it.
    auto push = [](std::vector<std::uint8_t>& out, std::int32_t id) {
        PushedQuote q{};
        q.productId = id;
        tessfeed::AppendFrame(out, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
    };
    auto time = [](std::vector<std::uint8_t>& out, std::uint32_t t) {
        tessfeed::AppendFrame(out, tessfeed::S_SERVER_TIME, 0, &t, sizeof t);
    };
    std::vector<std::uint8_t> bytes;
    push(bytes, 1);
    push(bytes, 2);
    time(bytes, 100);
    push(bytes, 3);
    time(bytes, 200);
    time(bytes, 300);
    push(bytes, 4);
    push(bytes, 5);

    // Fed a byte at a time, in two halves and whole: the runs end where the bytes end.
    Sink whole;
    {
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher d(&whole);
        reader.Feed(bytes.data(), bytes.size());
        std::string error;
        std::uint16_t command = 0;
        EXPECT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Drained);
    }
    EXPECT_EQ(whole.log, (std::vector<std::string>{"run 1 2", "time 100", "run 3", "time 200", "time 300", "run 4 5"}));
    Sink bytewise;
    {
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher d(&bytewise);
        std::string error;
        std::uint16_t command = 0;
        for (std::uint8_t b : bytes) {
            reader.Feed(&b, 1);
            EXPECT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Drained);
        }
    }
    EXPECT_EQ(bytewise.log, (std::vector<std::string>{"run 1", "run 2", "time 100", "run 3", "time 200", "time 300", "run 4",
                                                      "run 5"}));

    // A run never grows past its limit.
    std::vector<std::uint8_t> many;
    for (std::size_t i = 0; i < tessfeed::FrameDispatcher::kMaxRun + 3; ++i) push(many, static_cast<std::int32_t>(i));
    Sink big;
    {
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher d(&big);
        reader.Feed(many.data(), many.size());
        std::string error;
        std::uint16_t command = 0;
        d.Drain(reader, error, command);
    }
    ASSERT_EQ(big.log.size(), 2u);
    EXPECT_EQ(big.log[1], "run " + std::to_string(tessfeed::FrameDispatcher::kMaxRun) + " " +
                              std::to_string(tessfeed::FrameDispatcher::kMaxRun + 1) + " " +
                              std::to_string(tessfeed::FrameDispatcher::kMaxRun + 2));

    // A short push: the run before it is handed over, then the stream is refused.
    std::vector<std::uint8_t> bad;
    push(bad, 7);
    PushedQuote q{};
    tessfeed::AppendFrame(bad, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q - 1);
    push(bad, 8);
    Sink refused;
    tessfeed::FrameReader reader;
    tessfeed::FrameDispatcher d(&refused);
    reader.Feed(bad.data(), bad.size());
    std::string error;
    std::uint16_t command = 0;
    EXPECT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Refused);
    EXPECT_EQ(command, tessfeed::S_NOTIFY_MARKET);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(refused.log, std::vector<std::string>{"run 7"});
}

TEST_F(QuoteRunTest, FramesReadWhereTheyLieArriveAsFramesCopied) {
    // The client reads each received slice in place and receives into the same buffer again
    // once the slice is drained: a frame cut at any place, or left unread when the reader was
    // stopped, must arrive whole and unchanged, as the bytes fed by copy give it.
    std::vector<std::uint8_t> bytes;
    for (std::int32_t id = 1; id <= 3; ++id) {
        PushedQuote q{};
        q.productId = id;
        q.price = 1.5f * static_cast<float>(id);
        tessfeed::AppendFrame(bytes, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
    }
    const std::uint32_t t = 100;
    tessfeed::AppendFrame(bytes, tessfeed::S_SERVER_TIME, 0, &t, sizeof t);
    {
        // Longer than most slices below.
        std::vector<std::uint8_t> ticks(sizeof(PushedTicks) + 40 * sizeof(TickRecord));
        PushedTicks h{};
        h.productId = 9;
        h.count = 40;
        std::memcpy(ticks.data(), &h, sizeof h);
        for (int i = 0; i < 40; ++i) {
            TickRecord r{};
            r.time = 1000u + static_cast<std::uint32_t>(i);
            std::memcpy(ticks.data() + sizeof h + static_cast<std::size_t>(i) * sizeof r, &r, sizeof r);
        }
        tessfeed::AppendFrame(bytes, tessfeed::S_TICK, 0, ticks.data(), ticks.size());
    }
    for (std::int32_t id = 4; id <= 5; ++id) {
        PushedQuote q{};
        q.productId = id;
        tessfeed::AppendFrame(bytes, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
    }
    // What a log says once the runs are joined (where runs split depends on the slices).
    auto frames = [](const std::vector<std::string>& log) {
        std::vector<std::string> out;
        for (const std::string& e : log) {
            if (e.rfind("run ", 0) != 0) {
                out.push_back(e);
                continue;
            }
            std::istringstream in(e.substr(4));
            for (std::string id; in >> id;) out.push_back("push " + id);
        }
        return out;
    };
    Sink copied;
    {
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher d(&copied);
        reader.Feed(bytes.data(), bytes.size());
        std::string error;
        std::uint16_t command = 0;
        ASSERT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Drained);
    }
    const std::vector<std::string> want = frames(copied.log);
    ASSERT_EQ(want.size(), 7u);

    // Slices cutting headers, pushes and the long frame at every kind of place, each received
    // into one buffer that is scribbled over once drained; every other slice fed by copy in one
    // pass.
    std::vector<std::size_t> slices;
    for (std::size_t n = 1; n <= 2 * sizeof(tessfeed::FrameHeader) + 1; ++n) slices.push_back(n);
    const std::size_t push = sizeof(tessfeed::FrameHeader) + sizeof(PushedQuote);
    for (std::size_t n : {push - 1, push, push + 1, 2 * push + 5, std::size_t{257}, std::size_t{701}, bytes.size() - 1,
                          bytes.size(), bytes.size() + 1})
        slices.push_back(n);
    for (std::size_t slice : slices)
        for (bool mixed : {false, true}) {
            Sink got;
            tessfeed::FrameReader reader;
            tessfeed::FrameDispatcher d(&got);
            std::vector<std::uint8_t> buf(slice);
            std::size_t k = 0;
            for (std::size_t off = 0; off < bytes.size(); off += slice, ++k) {
                const std::size_t n = std::min(slice, bytes.size() - off);
                std::memcpy(buf.data(), bytes.data() + off, n);
                if (mixed && k % 2 == 1) reader.Feed(buf.data(), n);
                else reader.FeedInPlace(buf.data(), n);
                std::string error;
                std::uint16_t command = 0;
                ASSERT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Drained)
                    << "slice " << slice << ": " << error;
                std::fill(buf.begin(), buf.end(), std::uint8_t{0xA5});
            }
            EXPECT_EQ(frames(got.log), want) << "slices of " << slice << (mixed ? ", every other copied" : "");
            EXPECT_EQ(reader.Buffered(), 0u);
        }

    // Stopped before the first frame: nothing is handed over and every frame waits in the reader.
    {
        Sink got;
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher d(&got);
        std::vector<std::uint8_t> buf = bytes;
        reader.FeedInPlace(buf.data(), buf.size() - 5);
        std::atomic<bool> stop{true};
        std::string error;
        std::uint16_t command = 0;
        EXPECT_EQ(d.Drain(reader, error, command, &stop), tessfeed::FrameDispatcher::Result::Stopped);
        EXPECT_TRUE(got.log.empty());
        std::fill(buf.begin(), buf.end(), std::uint8_t{0xA5});
        std::memcpy(buf.data(), bytes.data() + bytes.size() - 5, 5);
        reader.FeedInPlace(buf.data(), 5);
        EXPECT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Drained);
        EXPECT_EQ(frames(got.log), want);
    }

    // A frame announcing more than the limit breaks the stream however the header is cut.
    std::vector<std::uint8_t> oversized = bytes;
    const tessfeed::FrameHeader h{tessfeed::kMaxPayload + 1, tessfeed::S_TICK, 0, 0};
    const auto* hp = reinterpret_cast<const std::uint8_t*>(&h);
    const std::size_t at = oversized.size();
    oversized.insert(oversized.end(), hp, hp + sizeof h);
    oversized.resize(oversized.size() + 64, 0);
    for (std::size_t cut = at + 1; cut < at + sizeof h; ++cut) {
        Sink got;
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher d(&got);
        std::string error;
        std::uint16_t command = 0;
        reader.FeedInPlace(oversized.data(), cut);
        EXPECT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Drained);
        reader.FeedInPlace(oversized.data() + cut, oversized.size() - cut);
        EXPECT_EQ(d.Drain(reader, error, command), tessfeed::FrameDispatcher::Result::Broken) << "cut at " << cut - at;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(frames(got.log), want);
    }
}

}  // namespace
