// The K-line, tick, intraday, buy/sell and classification stores on their own.
#include "DataTestUtil.h"
#include "FakeClient.h"
#include "data/KLinePeriod.h"
#include "data/PriceHelpers.h"

namespace {

// The tests push hand-built wire records and quotes into the stores held by CData, then read them
// back through the stores' own getters. Bars and Ticks lay out a header followed by its records in
// one byte buffer, as a delivery would arrive, while MakeQuote supplies single quotes. One
// FakeClient stands in for both interfaces and records the requests that reads trigger. Much of
// the checking concerns how quote-built data and server deliveries merge, so the order of the
// calls within a test matters. Tests that set the market server time call ResetClocks at their
// end.
constexpr std::uint32_t kStoresMonday = 1772409600;  // 2026-03-02 00:00 UTC
// 10:00 on that day. Times in the tests are offsets in seconds from here, so + 7 * 60 + 30 is
// 10:07:30.
constexpr std::uint32_t kStoresTen = kStoresMonday + 10 * 3600;
constexpr std::uint32_t kKey = 0x080301;

class StoresTest : public DataFixture {
protected:
    // Only product 101 gets trading times here; a test that needs them for 102 or 103 saves its
    // own.
    void SetUp() override {
        DataFixture::SetUp();
        LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", kKey, 3, "现货白银", "Spot Silver"),
                  MakeDictItem("103", "XPTUSD", kKey, 2, "现货铂金", "Spot Platinum")});
        BourseTimeRecord r{};
        r.productId = id;
        // Start and end are both minute 1080, a session round the clock whose trading day turns at
        // 18:00. Summer and winter agree, so the season cannot change a result.
        r.summerStart = r.summerEnd = r.winterStart = r.winterEnd = 18 * 60;
        CData::GetInstance()->SaveBourseTime(&r);
        CDataInterface::GetInstance()->SetInterfaces(&client, &client);
    }
    // One price p makes a whole bar: open and close p, high p + 1, low p - 1, volume 5. The order
    // argument is 0 for bars given oldest first and 1 for newest first, and a pid of 0 means the
    // fixture's product.
    void Bars(int period, int order, const std::vector<std::pair<std::uint32_t, float>>& bars, std::int32_t pid = 0) {
        std::vector<std::uint8_t> buf(sizeof(PushedKLine) + bars.size() * sizeof(KLineWireBar));
        PushedKLine h{pid ? pid : id, period, order, static_cast<std::int32_t>(bars.size())};
        std::memcpy(buf.data(), &h, sizeof h);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            KLineWireBar b{bars[i].first, bars[i].second, bars[i].second + 1, bars[i].second - 1, bars[i].second, 5, 50};
            // Each record is copied to its byte offset, so the position need not be aligned for
            // the struct.
            std::memcpy(buf.data() + sizeof h + i * sizeof b, &b, sizeof b);
        }
        kline().SaveKLine(h.productId, period, reinterpret_cast<const PushedKLine*>(buf.data()));
    }
    // The pairs are (index, time), the reverse of their order in TickRecord. Callers cast the
    // returned bytes to PushedTicks, so the vector must stay alive for as long as that pointer is
    // used.
    std::vector<std::uint8_t> Ticks(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& indexTime, float vol = 1) {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + indexTime.size() * sizeof(TickRecord));
        PushedTicks h{id, static_cast<std::int32_t>(indexTime.size()), {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (std::size_t i = 0; i < indexTime.size(); ++i) {
            TickRecord t{indexTime[i].second, 1950.0f, vol, {}, indexTime[i].first};
            std::memcpy(buf.data() + sizeof h + i * sizeof t, &t, sizeof t);
        }
        return buf;
    }
    CKLineData& kline() { return CData::GetInstance()->GetKLineData(); }
    CDetailData& detail() { return CData::GetInstance()->GetDetailData(); }
    FakeClient client;
    const std::int32_t id = PackId("101");
};

TEST_F(StoresTest, QuotesBuildTheCurrentBarsAndServerBarsMergeOntoThem) {
    // Bars are stamped with the end of their span. Period 1 is the five-minute series, so 10:07:30
    // belongs to the span ending at 10:10.
    PushedQuote q = MakeQuote(id, kKey, 1950.0f, kStoresTen + 7 * 60 + 30);
    kline().UpdateFromQuote(id, &q);
    std::vector<KLineBar> five;
    ASSERT_TRUE(kline().GetSeriesBars(id, 1, five));
    ASSERT_EQ(five.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(five[0].time), kStoresTen + 600) << "10:07:30 lands in the 10:10 bar";
    // 10:08 still falls into the 10:10 bar and lifts its high and close to 1952; the quote at
    // 10:10:30 is past its end and opens the next one.
    q = MakeQuote(id, kKey, 1952.0f, kStoresTen + 8 * 60);
    kline().UpdateFromQuote(id, &q);
    q = MakeQuote(id, kKey, 1951.0f, kStoresTen + 10 * 60 + 30);
    kline().UpdateFromQuote(id, &q);
    ASSERT_TRUE(kline().GetSeriesBars(id, 1, five));
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(five[1].time), kStoresTen + 900) << "10:10:30 makes the 10:15 bar";
    EXPECT_FLOAT_EQ(five[0].high, 1952.0f);
    EXPECT_FLOAT_EQ(five[0].close, 1952.0f);
    // A bar built from quotes alone is marked local, and the delivery below takes the mark off.
    EXPECT_TRUE(BarIsLocal(five[1]));

    // The bar at 10:15 arrives with open and close 1945 and volume 5. The merge takes its open and
    // volume but keeps the close of 1951, which the quotes had already moved on to.
    Bars(1, 0, {{kStoresTen + 600, 1940.0f}, {kStoresTen + 900, 1945.0f}});
    ASSERT_TRUE(kline().GetSeriesBars(id, 1, five));
    EXPECT_FLOAT_EQ(five[1].close, 1951.0f) << "the newest server bar keeps the quote-built close";
    EXPECT_FLOAT_EQ(five[1].open, 1945.0f);
    EXPECT_FLOAT_EQ(five[1].volume, 5.0f);
    EXPECT_FALSE(BarIsLocal(five[1]));
    EXPECT_FLOAT_EQ(five[0].close, 1940.0f) << "older bars are replaced";

    std::vector<KLineBar> day;
    // Period 5 is the day series, whose bars are stamped with midnight of the trading day and not
    // with the 18:00 at which it began.
    ASSERT_TRUE(kline().GetSeriesBars(id, 5, day));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(day[0].time), kStoresMonday) << "the trading day that began Sunday 18:00";
    // The count is the distance between two bars: from 10:10 to 10:15 is one step, although two
    // bars are involved. A time that matches no bar, such as 10:10:01, gives -1.
    EXPECT_EQ(kline().CountBars(id, 1, kStoresTen + 600, kStoresTen + 900), 1);
    EXPECT_EQ(kline().CountBars(id, 1, kStoresTen + 601, kStoresTen + 900), -1);
    EXPECT_EQ(kline().GetTimeByOffset(id, 1, kStoresTen + 600, 5), kStoresTen + 900u) << "stops at the newest";
}

TEST_F(StoresTest, ADeliveryNewestFirstMergesOntoTheQuoteBuiltBars) {
    // Quote-built 10:10 and 10:15 bars, then a delivery newest first that reaches further back
    // and names 10:05 twice: the newest server bar keeps the quote-built close, older bars are
    // replaced or put in front, and the later of two bars of one time wins.
    PushedQuote q = MakeQuote(id, kKey, 1952.0f, kStoresTen + 8 * 60);
    kline().UpdateFromQuote(id, &q);
    q = MakeQuote(id, kKey, 1951.0f, kStoresTen + 10 * 60 + 30);
    kline().UpdateFromQuote(id, &q);
    // In seconds after 10:00 the order is 900, 600, 300, 0, 300. The last entry repeats a time and
    // also breaks the descending order, so the merge may not rely on a sorted delivery.
    Bars(1, 1, {{kStoresTen + 900, 1945.0f}, {kStoresTen + 600, 1940.0f}, {kStoresTen + 300, 1930.0f},
                {kStoresTen, 1920.0f}, {kStoresTen + 300, 1935.0f}});
    std::vector<KLineBar> five;
    ASSERT_TRUE(kline().GetSeriesBars(id, 1, five));
    std::vector<std::pair<std::uint32_t, float>> got;
    // Times are taken relative to 10:00, so a mismatch prints as small offsets.
    for (const KLineBar& b : five) got.emplace_back(static_cast<std::uint32_t>(b.time) - kStoresTen, b.close);
    const std::vector<std::pair<std::uint32_t, float>> want{{0, 1920.0f}, {300, 1935.0f}, {600, 1940.0f}, {900, 1951.0f}};
    EXPECT_EQ(got, want);
    ASSERT_EQ(five.size(), 4u);
    EXPECT_FLOAT_EQ(five[3].open, 1945.0f);
    for (const KLineBar& b : five) EXPECT_FALSE(BarIsLocal(b)) << b.time;
    // Quotes go on into the newest bar.
    q = MakeQuote(id, kKey, 1960.0f, kStoresTen + 14 * 60);
    // 10:14 lies inside the bar ending at 10:15, so the count stays 4. A bar that came from the
    // server still takes quotes.
    kline().UpdateFromQuote(id, &q);
    ASSERT_TRUE(kline().GetSeriesBars(id, 1, five));
    ASSERT_EQ(five.size(), 4u);
    EXPECT_FLOAT_EQ(five[3].close, 1960.0f);
    EXPECT_FLOAT_EQ(five[3].high, 1960.0f);
}

TEST_F(StoresTest, KLineReadsRequestWhatIsMissing) {
    KLineSeries s;
    // The third field is the request id, which comes back as reqId in the recorded request.
    QuoteRequestBlock req{0, 0, 41};
    // Nothing is held yet, so the read fails but still asks the server. A negative count reaches
    // backward from the newest bar, and the request goes out for 500 although the caller wanted
    // 200.
    EXPECT_FALSE(kline().GetOneKLine(id, 1, 0, -200, &s, &req, true));
    ASSERT_EQ(client.klines.size(), 1u);
    EXPECT_EQ(client.klines[0].count, -500);
    EXPECT_EQ(client.klines[0].reqId, 41);
    Bars(1, 0, {{kStoresTen + 300, 1}, {kStoresTen + 600, 2}, {kStoresTen + 900, 3}});
    EXPECT_FALSE(kline().GetOneKLine(id, 1, 0, 50, &s, &req, true)) << "pos 0 forward: only the refresh";
    // The refresh names the newest bar held, 10:15, which tells the server where the held data
    // ends.
    EXPECT_EQ(client.klines.back().newestHeld, static_cast<std::int32_t>(kStoresTen + 900));
    ASSERT_TRUE(kline().GetOneKLine(id, 1, 0, -2, &s, nullptr, false));
    // Two bars are shown, 10:10 and 10:15, but three are filled, because 10:05 comes along as the
    // warm-up bar in front of the window.
    EXPECT_EQ(s.shownCount, 2);
    EXPECT_EQ(s.filledCount, 3);
    EXPECT_EQ(s.endsAtNewest, 1);
    EXPECT_EQ(s.firstShownTime, kStoresTen + 600);
    // Five bars forward from 10:10 are asked for and only 10:10 and 10:15 exist, so the window is
    // cut to two. Its first shown bar sits at index 1000, which leaves the slots below for
    // warm-up.
    ASSERT_TRUE(kline().GetOneKLine(id, 1, kStoresTen + 600, 5, &s, nullptr, false));
    EXPECT_EQ(s.firstShownIndex, 1000);
    EXPECT_EQ(s.shownCount, 2);
    EXPECT_EQ(s.firstFilledIndex, 999) << "one bar of warm-up before the window";

    // A chart wider than the bars held: the refresh after the newest bar, and the older bars
    // before the oldest one held (the refresh alone left a restored zoomed-out chart a sliver).
    client.klines.clear();
    ASSERT_TRUE(kline().GetOneKLine(id, 1, 0, -200, &s, &req, true));
    EXPECT_EQ(s.shownCount, 3);
    ASSERT_EQ(client.klines.size(), 2u);
    EXPECT_EQ(client.klines[0].newestHeld, static_cast<std::int32_t>(kStoresTen + 900));
    // The backward request carries no newest bar and starts from 10:05, the oldest bar held, so
    // the two requests extend the series at opposite ends.
    EXPECT_EQ(client.klines[1].newestHeld, 0);
    EXPECT_EQ(client.klines[1].startTime, kStoresTen + 300);
    EXPECT_LT(client.klines[1].count, -200) << "backward, as many as the chart lacks";
    // Enough bars held: the refresh only.
    client.klines.clear();
    ASSERT_TRUE(kline().GetOneKLine(id, 1, 0, -2, &s, &req, true));
    EXPECT_EQ(client.klines.size(), 1u);

    // Together with the fixture's product these make 102 products, yet the count ends at 101, so
    // one has already been dropped within the loop. The extra product after it shows the bound
    // holding.
    for (int i = 0; i < 101; ++i) Bars(1, 0, {{kStoresTen, 1}}, 0x50000000 + i);
    EXPECT_EQ(kline().GetProductCount(), 101u);
    Bars(1, 0, {{kStoresTen, 1}}, 0x50000000 + 200);
    EXPECT_EQ(kline().GetProductCount(), 101u) << "the least recently used product made room";
}

TEST_F(StoresTest, QuotesFollowTheNewestBarWhateverChangedIt) {
    // The store keeps the newest quote-fed bars at hand between quotes; a delivery, a dropped
    // series or a cleared store must be seen by the next quote.
    auto quote = [&](float price, std::uint32_t t) {
        PushedQuote q = MakeQuote(id, kKey, price, t);
        kline().UpdateFromQuote(id, &q);
    };
    // The result of the read is ignored; a missing series leaves the vector empty, which the size
    // checks of the callers catch.
    auto minuteBars = [&] {
        std::vector<KLineBar> bars;
        kline().GetSeriesBars(id, KP_1MIN, bars);
        return bars;
    };
    quote(1950.0f, kStoresTen + 7 * 60 + 30);  // the 10:08 bar
    // The delivery adds a 10:09 bar behind the quote-built 10:08 one, so the bar kept at hand is
    // no longer the newest.
    Bars(KP_1MIN, 0, {{kStoresTen + 8 * 60, 1940.0f}, {kStoresTen + 9 * 60, 1945.0f}});
    // 10:08:10 belongs to the 10:09 bar. Its open must stay the delivered 1945, while a bar newly
    // opened by this quote would show 1952.
    quote(1952.0f, kStoresTen + 8 * 60 + 10);
    auto bars = minuteBars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(bars[1].time), kStoresTen + 9 * 60);
    EXPECT_FLOAT_EQ(bars[1].open, 1945.0f) << "the delivered 10:09 bar is updated, not replaced";
    EXPECT_FLOAT_EQ(bars[1].close, 1952.0f);

    kline().DropSeries(id, KP_1MIN);
    // This quote falls into the same minute as the one before the drop. An open of 1953 proves
    // that a new bar was begun and no remembered one written to.
    quote(1953.0f, kStoresTen + 8 * 60 + 20);
    bars = minuteBars();
    ASSERT_EQ(bars.size(), 1u) << "a new series after the drop";
    EXPECT_FLOAT_EQ(bars[0].open, 1953.0f);

    kline().ClearData();
    quote(1954.0f, kStoresTen + 8 * 60 + 30);
    bars = minuteBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0].open, 1954.0f);
}

TEST_F(StoresTest, QuotesInsideTheNewestBarsReachEveryReader) {
    // Quotes that land inside all four newest bars go to working copies of those bars: whatever
    // reads or changes the series next (a copy, a delivery, a dropped series, a built period)
    // must see the last of them.
    SetMarketServerTime(kStoresTen + 20 * 60);
    float volume = 0;
    // Quotes start at second 5 and step by 7, so five prices reach second 33 and stay within one
    // minute. The volumes are summed up on the way to give the total each period's bar should
    // show.
    auto burst = [&](std::uint32_t minute, std::initializer_list<float> prices) {
        std::uint32_t second = 5;
        for (float price : prices) {
            PushedQuote q = MakeQuote(id, kKey, price, kStoresTen + minute * 60 + second);
            kline().UpdateFromQuote(id, &q);
            volume += q.curVolume;
            second += 7;
        }
    };
    auto newest = [&](int period) {
        std::vector<KLineBar> bars;
        EXPECT_TRUE(kline().GetSeriesBars(id, static_cast<std::uint32_t>(period), bars)) << period;
        // An empty series gives a zero bar, so the expectations fail cleanly instead of calling
        // back() on an empty vector.
        return bars.empty() ? KLineBar{} : bars.back();
    };
    burst(8, {1950.0f, 1951.0f, 1953.0f, 1949.0f, 1952.0f});
    // The first quote of the burst opened a bar in all four series, so the same open, high, low,
    // close and volume must appear in each.
    for (int period : {KP_1MIN, KP_5MIN, KP_60MIN, KP_DAY}) {
        const KLineBar b = newest(period);
        EXPECT_FLOAT_EQ(b.open, 1950.0f) << period;
        EXPECT_FLOAT_EQ(b.high, 1953.0f) << period;
        EXPECT_FLOAT_EQ(b.low, 1949.0f) << period;
        EXPECT_FLOAT_EQ(b.close, 1952.0f) << period;
        EXPECT_FLOAT_EQ(b.volume, volume) << period;
    }

    // A delivery of the newest minute merges onto the bar the quotes left.
    burst(8, {1956.0f, 1954.0f, 1955.0f});
    Bars(KP_1MIN, 0, {{kStoresTen + 9 * 60, 1951.0f}});  // high 1952, low 1950
    KLineBar b = newest(KP_1MIN);
    // The high is the larger of the held 1956 and the delivered 1952, the low the smaller of 1949
    // and 1950. The close stays with the last quote.
    EXPECT_FLOAT_EQ(b.high, 1956.0f) << "the quotes' high survives the merge";
    EXPECT_FLOAT_EQ(b.low, 1949.0f);
    EXPECT_FLOAT_EQ(b.close, 1955.0f);
    EXPECT_FLOAT_EQ(b.open, 1951.0f) << "the delivered open and volume";
    EXPECT_FLOAT_EQ(b.volume, 5.0f);

    // Dropping one series keeps the others' latest quotes.
    burst(8, {1957.0f, 1958.0f, 1956.5f});
    // The latest prices may still sit in working copies, so the drop must not lose those of the
    // hour series along with the five-minute one.
    kline().DropSeries(id, KP_5MIN);
    EXPECT_FLOAT_EQ(newest(KP_60MIN).close, 1956.5f);
    EXPECT_FLOAT_EQ(newest(KP_60MIN).high, 1958.0f);

    // A period built from the five-minute bars reads the latest of them.
    burst(8, {1959.0f, 1960.0f, 1958.5f});
    // The five-minute series was dropped above and begun again by the last burst, so the built bar
    // can only get 1958.5 and 1960 if the working copy is brought up to date before the build
    // reads it.
    ASSERT_TRUE(kline().BuildPeriod(id, KP_15MIN, 0));
    b = newest(KP_15MIN);
    EXPECT_FLOAT_EQ(b.close, 1958.5f);
    EXPECT_FLOAT_EQ(b.high, 1960.0f);
    ResetClocks();
}

TEST_F(StoresTest, RememberedBarAnswersMatchFreshOnes) {
    // Product 101 keeps what it worked out between quotes; product 102 is made to forget it
    // before every quote (an empty delivery). Both get the same quotes, across minutes, five
    // minutes, hours and the 18:00 day start, some late and some repeated: the bars must agree.
    const std::int32_t kept = id, fresh = PackId("102");
    BourseTimeRecord r{};
    r.productId = fresh;
    r.summerStart = r.summerEnd = r.winterStart = r.winterEnd = 18 * 60;
    CData::GetInstance()->SaveBourseTime(&r);
    SetMarketServerTime(kStoresMonday + 20 * 3600);
    // A header with count 0 has no bars behind it, so its own address is a complete delivery.
    PushedKLine empty{fresh, KP_1MIN, 0, 0};
    std::uint32_t t = kStoresMonday + 15 * 3600 + 50 * 60;
    // A fixed start value makes the sequence the same on every run. The multiplication below wraps
    // around, which is defined for unsigned values.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Of the 100 values, 60 step 0 to 6 seconds ahead, 30 step 80 to 109 seconds, 7 go back 10
        // to 16 seconds and 3 jump half an hour.
        const std::uint32_t r15 = (seed >> 16) % 100;
        if (r15 < 60) t += r15 % 7;            // within the minute mostly
        else if (r15 < 90) t += 20 + r15;      // into the next minutes
        else if (r15 < 97) t -= r15 % 40;      // a late quote
        else t += 1800;                        // a gap
        // The offset runs from -10.0 to +9.9, so prices lie between 1940.0 and 1959.9.
        const float price = 1950.0f + static_cast<float>(static_cast<int>(seed % 200) - 100) / 10.0f;
        PushedQuote a = MakeQuote(kept, kKey, price, t);
        PushedQuote b = MakeQuote(fresh, kKey, price, t);
        kline().UpdateFromQuote(kept, &a);
        // Must come directly before the quote for the fresh product: that quote then has to work
        // out its bars without anything remembered from the one before.
        kline().SaveKLine(fresh, KP_1MIN, &empty);
        kline().UpdateFromQuote(fresh, &b);
    }
    for (int period : {KP_1MIN, KP_5MIN, KP_60MIN, KP_DAY}) {
        std::vector<KLineBar> x, y;
        ASSERT_TRUE(kline().GetSeriesBars(kept, static_cast<std::uint32_t>(period), x)) << period;
        ASSERT_TRUE(kline().GetSeriesBars(fresh, static_cast<std::uint32_t>(period), y)) << period;
        ASSERT_EQ(x.size(), y.size()) << period;
        // Guards against an empty comparison. More than one day bar also shows that the quotes,
        // which start at 15:50, have crossed the 18:00 day start.
        EXPECT_GT(x.size(), period == KP_DAY ? 1u : 20u) << period;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Exact comparison is right here, since both products go through the same arithmetic
            // on the same inputs.
            EXPECT_EQ(x[i].time, y[i].time) << period << " bar " << i;
            EXPECT_EQ(x[i].open, y[i].open) << period << " bar " << i;
            EXPECT_EQ(x[i].high, y[i].high) << period << " bar " << i;
            EXPECT_EQ(x[i].low, y[i].low) << period << " bar " << i;
            EXPECT_EQ(x[i].close, y[i].close) << period << " bar " << i;
            EXPECT_EQ(x[i].volume, y[i].volume) << period << " bar " << i;
        }
    }
    ResetClocks();
}

TEST_F(StoresTest, OlderBarsDeliveredUnderALongQuoteBuiltSeriesKeepTheNewestLive) {
    // Three hundred quote-built minute bars (more than one storage chunk), the newest kept at
    // hand between quotes; a delivery then puts older bars in front of them all. Every bar
    // stays in order and the next quotes go into the newest bar, not into one that moved.
    auto quote = [&](float price, std::uint32_t t) {
        PushedQuote q = MakeQuote(id, kKey, price, t);
        kline().UpdateFromQuote(id, &q);
    };
    // Both quotes of a minute m land in the bar stamped m + 1, so the loop leaves 300 bars, from
    // 10:01 to 15:00.
    for (std::uint32_t m = 0; m < 300; ++m) {
        quote(1900.0f + static_cast<float>(m % 50), kStoresTen + m * 60 + 5);
        quote(1900.0f + static_cast<float>(m % 50), kStoresTen + m * 60 + 30);
    }
    std::vector<std::pair<std::uint32_t, float>> older;
    // Counts down from 09:59 to 09:20, newest first, which matches the order value 1 passed to
    // Bars.
    for (std::uint32_t m = 1; m <= 40; ++m) older.emplace_back(kStoresTen - m * 60, 1800.0f);
    Bars(KP_1MIN, 1, older);
    // 14:59:40 is inside the newest bar, stamped 15:00. With 40 bars now in front, a remembered
    // position would point at a different bar.
    quote(2000.0f, kStoresTen + 299 * 60 + 40);
    quote(1990.0f, kStoresTen + 299 * 60 + 50);
    std::vector<KLineBar> bars;
    ASSERT_TRUE(kline().GetSeriesBars(id, KP_1MIN, bars));
    ASSERT_EQ(bars.size(), 340u);
    // Strictly increasing times also rule out duplicates.
    for (std::size_t i = 1; i < bars.size(); ++i) ASSERT_LT(bars[i - 1].time, bars[i].time) << i;
    EXPECT_EQ(static_cast<std::uint32_t>(bars[0].time), kStoresTen - 40 * 60);
    EXPECT_FLOAT_EQ(bars[39].close, 1800.0f);
    const KLineBar& newest = bars.back();
    EXPECT_EQ(static_cast<std::uint32_t>(newest.time), kStoresTen + 300 * 60);
    EXPECT_FLOAT_EQ(newest.high, 2000.0f);
    EXPECT_FLOAT_EQ(newest.close, 1990.0f);
    // This bar comes from m = 298, and 298 % 50 is 48.
    EXPECT_FLOAT_EQ(bars[bars.size() - 2].close, 1900.0f + 48) << "the bar before it is untouched";
}

TEST_F(StoresTest, MinuteBarsOpenOnlyInsideTheBourseSessionAsItStandsNow) {
    // Product 103 trades 09:00-17:00 market time: a quote after the close opens no minute bar,
    // until the trading times change and the close moves past it.
    const std::int32_t pid = PackId("103");
    // Saves the trading times of product 103 anew with another closing hour, which is how the test
    // changes the session while the store already holds bars.
    auto bourse = [&](int endHour) {
        BourseTimeRecord r{};
        r.productId = pid;
        r.summerStart = r.winterStart = 9 * 60;
        r.summerEnd = r.winterEnd = endHour * 60;
        CData::GetInstance()->SaveBourseTime(&r);
    };
    bourse(17);
    SetMarketServerTime(kStoresMonday + 20 * 3600);
    // Searches minute by minute from the start of Monday for the wanted market hour and minute, so
    // the test need not know how market time is offset from the stored time.
    auto at = [](int h, int m, int s) {
        std::uint32_t t = kStoresMonday;
        while (GetMarketHour(t) != h || GetMarketMinute(t) != m) t += 60;
        return t + static_cast<std::uint32_t>(s);
    };
    auto quote = [&](std::uint32_t t) {
        PushedQuote q = MakeQuote(pid, kKey, 900.0f, t);
        kline().UpdateFromQuote(pid, &q);
        std::vector<KLineBar> bars;
        EXPECT_TRUE(kline().GetSeriesBars(pid, KP_1MIN, bars));
        return bars;
    };
    EXPECT_EQ(quote(at(12, 0, 30)).size(), 1u);
    EXPECT_EQ(quote(at(12, 1, 30)).size(), 2u) << "the next minute inside the session";
    EXPECT_EQ(quote(at(17, 30, 10)).size(), 2u) << "after the close";
    // Repeated so that a remembered refusal is tried as well as a freshly worked out one.
    EXPECT_EQ(quote(at(17, 35, 10)).size(), 2u) << "after the close, again";
    // The store has just turned down two quotes for this product. Saving new times must make it
    // ask again, or 17:40 would be refused too.
    bourse(20);
    const std::vector<KLineBar> bars = quote(at(17, 40, 10));
    ASSERT_EQ(bars.size(), 3u) << "the close moved to 20:00";
    EXPECT_EQ(static_cast<std::uint32_t>(bars.back().time), at(17, 41, 0));
    ResetClocks();
}

TEST_F(StoresTest, TicksFromQuotesAndDeliveries) {
    PushedQuote q = MakeQuote(id, kKey, 1950.0f, kStoresTen);
    // The tick store needs an entry before it takes quote ticks: the first call creates it, and
    // the second stores a tick under index 1.
    detail().AddTickFromQuote(id, q);
    TickSeriesEntry e;
    ASSERT_TRUE(detail().GetEntry(id, e));
    EXPECT_TRUE(e.ticks.empty()) << "the first quote creates the entry only";
    detail().AddTickFromQuote(id, q);
    ASSERT_TRUE(detail().GetEntry(id, e));
    ASSERT_EQ(e.ticks.size(), 1u);
    EXPECT_EQ(e.ticks.begin()->first, 1u);

    // Index 50 is higher than the stored 1, but the time is 100 seconds earlier, and the time
    // decides.
    auto old = Ticks({{50, kStoresTen - 100}});
    EXPECT_TRUE(detail().IsStale(id, reinterpret_cast<const PushedTicks*>(old.data())))
        << "older than the quote-built tick";
    detail().ClearProduct(id);
    auto rec = Ticks({{10, kStoresTen + 1}, {11, kStoresTen + 2}, {12, kStoresTen + 3}});
    ASSERT_TRUE(detail().SaveTicks(id, reinterpret_cast<const PushedTicks*>(rec.data())));
    ASSERT_TRUE(detail().GetEntry(id, e));
    EXPECT_EQ(e.newestServer, 12u);
    EXPECT_EQ(e.firstContinuous, 10u);
    q.time = kStoresTen + 4;
    // This tick lands behind the server's newest, 12. The delivery that follows still ends at 12,
    // so the store drops the tick and the newest index goes back to 12.
    detail().AddTickFromQuote(id, q);
    auto again = Ticks({{12, kStoresTen + 3}});
    detail().SaveTicks(id, reinterpret_cast<const PushedTicks*>(again.data()));
    ASSERT_TRUE(detail().GetEntry(id, e));
    EXPECT_EQ(e.newest, 12u) << "quote-built ticks after the server's newest are dropped";

    TickList list;
    QuoteRequestBlock req{0, 0, 9};
    // Ten ticks back from index 12 are wanted and 10, 11 and 12 are held, so three are shown and
    // the request asks for the other seven, before index 10.
    ASSERT_TRUE(detail().GetOneDetail(id, 12, -10, &list, &req, true));
    EXPECT_EQ(list.shownCount, 3);
    ASSERT_FALSE(client.ticks.empty());
    EXPECT_EQ(client.ticks.back().num, -7) << "asks for the 7 missing ticks";
    EXPECT_EQ(client.ticks.back().pos, 10);
    // Position -1 means the newest tick, after which there is nothing to read forward.
    EXPECT_FALSE(detail().GetOneDetail(id, -1, 5, &list, nullptr, false)) << "newest with a forward count";
}

// A live tick takes the volume of the quote's last trade, so that the tick lists show it and
// their volume filter finds it; class 1's status character still rides along.
TEST_F(StoresTest, QuoteTicksCarryTheTradeVolumeThroughTheFilter) {
    PushedQuote q = MakeQuote(id, kKey, 1950.0f, kStoresTen);
    // This quote's volume is not stored, so the filter cases below deal with the five volumes
    // alone.
    detail().AddTickFromQuote(id, q);  // creates the entry
    const float volumes[] = {3, 7, 1, 9, 5};
    for (std::size_t i = 0; i < std::size(volumes); ++i) {
        q = MakeQuote(id, kKey, 1950.0f + static_cast<float>(i), kStoresTen + 1 + static_cast<std::uint32_t>(i));
        q.curVolume = volumes[i];
        // The first of these bytes must arrive in extra[0] of the stored tick, next to the volume
        // and not in place of it.
        std::memcpy(q.classArea + 12, "B\x01\x02", 3);  // status bytes, not a number
        detail().AddTickFromQuote(id, q);
    }
    struct Case {
        float from, to;
        std::vector<float> kept;  // oldest first
    };
    // Both limits are inclusive and 0 leaves that side open: {5, 0} keeps 7, 9 and 5, and {3, 7}
    // keeps 3, 7 and 5. Between 8 and 8.5 nothing fits, since 9 is too large.
    const Case cases[] = {{0, 0, {3, 7, 1, 9, 5}}, {5, 0, {7, 9, 5}}, {0, 3, {3, 1}}, {3, 7, {3, 7, 5}}, {8, 8.5f, {}}};
    for (const Case& c : cases) {
        TickList list;
        const bool found = detail().GetOneDetail(id, -1, -10, &list, nullptr, false, c.from, c.to);
        std::vector<float> kept;
        // A read without a match may return false, and the list is then not looked at.
        for (int i = 0; found && i < list.shownCount; ++i) {
            const TickRecord& t = list.records[static_cast<std::size_t>(list.firstShownIndex + i)];
            kept.push_back(t.volume);
            EXPECT_EQ(t.extra[0], 'B');
        }
        EXPECT_EQ(kept, c.kept) << "limits " << c.from << " to " << c.to;
    }
}

TEST_F(StoresTest, QuoteTicksReadAtTheDecimalsTheyWereStoredWith) {
    // A quote's tick is stored as pushed and rounded when read: every reader sees the price at
    // the symbol's decimals of the moment it came, and none sees the mark that says so.
    struct Case {
        int digits;
        float pushed, read;
    };
    // The first four are rounded, such as 7.5 at 0 decimals to 8. With -1 the price is read as
    // pushed, and 13 must leave 1.25 unchanged.
    const Case cases[] = {{2, 1950.126f, 1950.13f}, {0, 7.5f, 8.0f},        {5, 1.234567f, 1.23457f},
                          {12, 0.5f, 0.5f},          {-1, 1950.126f, 1950.126f}, {13, 1.25f, 1.25f}};
    std::uint32_t t = kStoresTen;
    PushedQuote q = MakeQuote(id, kKey, 1.0f, t);
    detail().AddTickFromQuote(id, q);  // creates the entry
    for (const Case& c : cases) {
        q = MakeQuote(id, kKey, c.pushed, ++t);
        detail().AddTickFromQuote(id, q, c.digits);
    }
    TickList list;
    // Asks for as many ticks as there are cases, so position i in the list and in the entry
    // belongs to case i.
    ASSERT_TRUE(detail().GetOneDetail(id, -1, -static_cast<int>(std::size(cases)), &list, nullptr, false));
    ASSERT_EQ(list.shownCount, static_cast<int>(std::size(cases)));
    TickSeriesEntry e;
    ASSERT_TRUE(detail().GetEntry(id, e));
    ASSERT_EQ(e.ticks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TickRecord& shown = list.records[static_cast<std::size_t>(list.firstShownIndex) + i];
        // The second way to read: a copy of the whole entry must show the same rounded price as
        // the list.
        const TickRecord& copied = (e.ticks.begin() + static_cast<std::ptrdiff_t>(i))->second;
        const Case& c = cases[i];
        EXPECT_EQ(shown.price, c.digits < 0 ? c.pushed : RoundPriceToFloat(c.digits, c.pushed)) << "digits " << c.digits;
        // The check above uses the same rounding helper that the store may rely on; the literal
        // values here would also reveal an error in the helper.
        EXPECT_FLOAT_EQ(shown.price, cases[i].read) << "digits " << cases[i].digits;
        EXPECT_EQ(copied.price, shown.price) << "digits " << cases[i].digits;
        // The last extra byte must read as 0 in both results, whatever decimals the tick was
        // stored with.
        EXPECT_EQ(shown.extra[3], 0) << "digits " << cases[i].digits;
        EXPECT_EQ(copied.extra[3], 0) << "digits " << cases[i].digits;
    }
}

// A day of quotes for a product nobody opens: the quote-built ticks stop growing at the bound,
// the newest are kept and read back in order, and a delivery after it still merges.
TEST_F(StoresTest, QuoteTicksStopAtTheirBoundKeepingTheNewest) {
    const std::size_t bound = CDetailData::kMaxTicksPerProduct;
    PushedQuote q = MakeQuote(id, kKey, 1950.0f, kStoresTen);
    detail().AddTickFromQuote(id, q);  // creates the entry
    // A quarter more than the bound and three over, so the store has to discard old ticks on the
    // way.
    const std::uint32_t fed = static_cast<std::uint32_t>(bound + bound / 4 + 3);
    std::size_t most = 0;
    TickSeriesEntry e;
    for (std::uint32_t i = 1; i <= fed; ++i) {
        q.time = kStoresTen + i;
        q.price = 1950.0f + static_cast<float>(i % 100) / 100.0f;
        detail().AddTickFromQuote(id, q);
        // Each look fetches the whole series, so it is taken every 4096 quotes and once at the
        // end; the largest size seen is compared with the bound.
        if (i % 4096 == 0 || i == fed) {
            ASSERT_TRUE(detail().GetEntry(id, e));
            most = std::max(most, e.ticks.size());
        }
    }
    EXPECT_LE(most, bound);
    ASSERT_TRUE(detail().GetEntry(id, e));
    // Old ticks may go in batches, so the series can end below the bound, but by no more than an
    // eighth of it.
    EXPECT_GE(e.ticks.size(), bound - bound / 8);
    EXPECT_EQ(e.newest, fed);
    EXPECT_EQ(e.ticks.rbegin()->first, fed);
    EXPECT_EQ(e.ticks.rbegin()->second.time, kStoresTen + fed);
    // Quote i got index i, so with consecutive indexes the first key must be the last one minus
    // the size plus 1.
    EXPECT_EQ(e.ticks.begin()->first, fed - e.ticks.size() + 1) << "the oldest went, without a gap";

    TickList list;
    ASSERT_TRUE(detail().GetOneDetail(id, -1, -30, &list, nullptr, false));
    ASSERT_EQ(list.shownCount, 30);
    for (int k = 0; k < 30; ++k) {
        const TickRecord& t = list.records[static_cast<std::size_t>(list.firstShownIndex + k)];
        // Thirty ticks ending at fed begin at fed - 29, and each one's time is its index in
        // seconds after 10:00.
        EXPECT_EQ(t.index, fed - 29 + static_cast<std::uint32_t>(k));
        EXPECT_EQ(t.time, kStoresTen + fed - 29 + static_cast<std::uint32_t>(k));
    }
    // A server delivery of the newest ticks replaces the quote-built ones and stays in bound.
    auto rec = Ticks({{fed - 1, kStoresTen + fed - 1}, {fed, kStoresTen + fed}});
    ASSERT_TRUE(detail().SaveTicks(id, reinterpret_cast<const PushedTicks*>(rec.data())));
    ASSERT_TRUE(detail().GetEntry(id, e));
    EXPECT_EQ(e.newestServer, fed);
    // Only server ticks count towards the unbroken run, so it starts at the first delivered one
    // even though quote-built ticks sit directly before it.
    EXPECT_EQ(e.firstContinuous, fed - 1);
    EXPECT_LE(e.ticks.size(), bound);
}

// The unbroken run of server ticks ends at a gap and grows when a delivery fills it.
TEST_F(StoresTest, ContinuousServerTicksStopAtAGap) {
    // The steps build on each other. 13 joins the run 14 to 15, and 12 then closes the gap to 10
    // and 11. Later 8 stays apart until 9 arrives, and 18 and 19 link 20 to all that came before,
    // back to 8.
    struct Step {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ticks;
        std::uint32_t newestServer, firstContinuous;
    } steps[] = {{{{10, kStoresTen + 1}, {11, kStoresTen + 2}}, 11, 10},
                 {{{14, kStoresTen + 5}, {15, kStoresTen + 6}}, 15, 14},
                 {{{13, kStoresTen + 4}}, 15, 13},
                 {{{12, kStoresTen + 3}}, 15, 10},
                 // Ticks after a known run join it; a tick below it with a gap does not.
                 {{{16, kStoresTen + 7}, {17, kStoresTen + 8}}, 17, 10},
                 {{{8, kStoresTen - 1}}, 17, 10},
                 {{{9, kStoresTen}}, 17, 8},
                 {{{20, kStoresTen + 11}}, 20, 20},
                 {{{18, kStoresTen + 9}, {19, kStoresTen + 10}}, 20, 8}};
    for (const Step& st : steps) {
        auto rec = Ticks(st.ticks);
        ASSERT_TRUE(detail().SaveTicks(id, reinterpret_cast<const PushedTicks*>(rec.data())));
        TickSeriesEntry e;
        ASSERT_TRUE(detail().GetEntry(id, e));
        EXPECT_EQ(e.newestServer, st.newestServer);
        // The message names the first index delivered, which tells the steps apart when one fails.
        EXPECT_EQ(e.firstContinuous, st.firstContinuous) << st.ticks.front().first;
    }
}

TEST_F(StoresTest, BackfillRequestOncePerOldestIndex) {
    auto rec = Ticks({{10, kStoresTen + 1}, {11, kStoresTen + 2}}, 3);
    detail().SaveTicks(id, reinterpret_cast<const PushedTicks*>(rec.data()));
    TickList list;
    // Both held ticks have volume 3 and the minimum is 5, so none qualifies and older ones are
    // asked for. This happens even though no request block is passed.
    detail().GetOneDetail(id, -1, -20, &list, nullptr, false, 5, 0);
    EXPECT_EQ(list.shownCount, 0) << "volume 3 is below the minimum";
    EXPECT_EQ(client.ticks.size(), 1u);
    detail().GetOneDetail(id, -1, -20, &list, nullptr, false, 5, 0);
    EXPECT_EQ(client.ticks.size(), 1u) << "not again while pending";
    // The delivery ends the pending state but brings nothing older: index 10 is still the oldest,
    // and asking before it again would only repeat the request.
    detail().SaveTicks(id, reinterpret_cast<const PushedTicks*>(rec.data()));
    detail().GetOneDetail(id, -1, -20, &list, nullptr, false, 5, 0);
    EXPECT_EQ(client.ticks.size(), 1u) << "the same oldest index is not asked twice";
}

TEST_F(StoresTest, IntradayFillsGapsAndShowsARange) {
    // A trading day is named by the midnight after its 18:00 start, so Monday evening belongs to
    // the day stamped Tuesday 00:00.
    const std::uint32_t dayStart = kStoresMonday + 86400;  // the trading day from Monday 18:00
    const std::uint32_t open = kStoresMonday + 18 * 3600;
    std::vector<std::uint8_t> buf(sizeof(PushedUptrend) + 3 * sizeof(UptrendWirePoint));
    PushedUptrend h{};
    h.productId = id;
    h.dayStart = dayStart;
    h.prevClose = 1949.5f;
    h.count = 3;
    std::memcpy(buf.data(), &h, sizeof h);
    // Counted from the open, 60, 120 and 360 seconds are slots 1, 2 and 6, which leaves 3, 4 and 5
    // without data.
    const UptrendWirePoint pts[] = {{open + 60, 1950.0f, 1950.0f, 2}, {open + 120, 1951.0f, 1950.5f, 3},
                                    {open + 360, 1952.0f, 1951.0f, 1}};
    std::memcpy(buf.data() + sizeof h, pts, sizeof pts);
    SetMarketServerTime(open + 400);
    CUptrendData& up = CData::GetInstance()->GetUptrendData();
    ASSERT_TRUE(up.SaveUptrend(id, dayStart, reinterpret_cast<const PushedUptrend*>(buf.data())));
    auto day = std::make_unique<UptrendDay>();
    ASSERT_TRUE(up.GetDayUptrend(id, dayStart, *day));
    EXPECT_FLOAT_EQ(day->points[0].price, 1949.5f) << "slot 0 starts at the previous close";
    EXPECT_FLOAT_EQ(day->points[2].price, 1951.0f);
    // Missing minutes carry the last price on with volume 0, so the line stays flat and the day's
    // volume does not grow.
    for (int m = 3; m <= 5; ++m) {
        EXPECT_FLOAT_EQ(day->points[m].price, 1951.0f) << m;
        EXPECT_FLOAT_EQ(day->points[m].volume, 0.0f) << m;
    }
    EXPECT_FLOAT_EQ(day->points[6].price, 1952.0f);
    EXPECT_EQ(day->points[3].time, open + 180);

    // A quote in a later minute after a pause fills the skipped minute.
    PushedQuote q = MakeQuote(id, kKey, 1953.0f, open + 8 * 60 + 10);
    up.UpdateFromQuote(id, q);
    ASSERT_TRUE(up.GetDayUptrend(id, dayStart, *day));
    EXPECT_FLOAT_EQ(day->points[7].price, 1952.0f);
    EXPECT_FLOAT_EQ(day->points[7].volume, 0.0f);
    EXPECT_FLOAT_EQ(day->points[9].price, 1953.0f);
    ResetClocks();
}

// A quote in the first minute of a new day (from 18:00:00) opens that day as its first minute: read
// as the last minute of the day before, it would fill the whole new day flat at the previous close.
TEST_F(StoresTest, IntradayQuoteInTheNewDaysFirstMinuteOpensTheDay) {
    const std::uint32_t dayStart = kStoresMonday + 86400, open = kStoresMonday + 18 * 3600;
    PushedUptrend h{};
    h.productId = id;
    h.dayStart = dayStart;
    h.prevClose = 1949.5f;
    SetMarketServerTime(open);
    CUptrendData& up = CData::GetInstance()->GetUptrendData();
    // The count is 0 and no points follow the header, so the struct itself serves as the payload.
    // The day then starts from the previous close alone.
    ASSERT_TRUE(up.SaveUptrend(id, dayStart, &h));
    auto day = std::make_unique<UptrendDay>();
    // The first, a middle and the last second of the minute must all go to slot 1. The count of 2
    // is the starting slot 0 plus that minute, and each quote overwrites the price of the one
    // before.
    for (const std::uint32_t second : {0u, 30u, 59u}) {
        PushedQuote q = MakeQuote(id, kKey, 1950.0f + static_cast<float>(second), open + second);
        up.UpdateFromQuote(id, q);
        ASSERT_TRUE(up.GetDayUptrend(id, dayStart, *day));
        EXPECT_EQ(day->count, 2) << "18:00:" << second;
        EXPECT_FLOAT_EQ(day->points[1].price, 1950.0f + static_cast<float>(second)) << second;
    }
    // 18:01:01 is in the second minute, slot 2, so the count grows by exactly one.
    PushedQuote next = MakeQuote(id, kKey, 1960.0f, open + 61);
    up.UpdateFromQuote(id, next);
    ASSERT_TRUE(up.GetDayUptrend(id, dayStart, *day));
    EXPECT_EQ(day->count, 3) << "the second minute follows";
    ResetClocks();
}

TEST_F(StoresTest, BuySellHalvesAndClassification) {
    CBuySellData& bs = CData::GetInstance()->GetBuySellData();
    bs.AddWnd(FakeWnd(5));
    BuySellPayload p{};
    p.productId = id;
    p.flags = 0x01;
    p.buy[0] = 7;
    bs.SaveBuySell(id, &p);
    // The flags tell which half of the payload counts: 0x01 buy, 0x10 sell. The 9 now in buy[0]
    // must be ignored, and the stored flags add up to 0x11.
    p.flags = 0x10;
    p.buy[0] = 9;
    p.sell[0] = 3;
    bs.SaveBuySell(id, &p);
    BuySellRecord r;
    ASSERT_TRUE(bs.GetBuySell(id, r));
    EXPECT_EQ(r.buy[0], 7) << "a sell-only payload leaves the buy half";
    EXPECT_EQ(r.sell[0], 3);
    EXPECT_EQ(r.flags, 0x11u);
    p.flags = 0;
    bs.SaveBuySell(PackId("999"), &p);
    EXPECT_TRUE(bs.GetBuySell(PackId("999"), r)) << "no flag still creates the record";
    // One post for each of the three saves, including the one without a flag.
    EXPECT_EQ(PostLog::Get().Count(DU_BUYSELL), 3);
    bs.RemoveWnd(FakeWnd(5));

    CFenLei& fl = CData::GetInstance()->GetFenLei();
    fl.AddProduct(0x070707, u"AAA", 1);
    // The same code under the same key replaces the earlier entry, so the count stays 1 and the id
    // becomes 2.
    fl.AddProduct(0x070707, u"AAA", 2);
    EXPECT_EQ(fl.GetProductCount(0x070707), 1);
    EXPECT_EQ(fl.GetProductId(0x070707, 0), 2) << "the latest id";
    EXPECT_EQ(fl.GetNextTradable(2, 0x070707), 2) << "one product: itself";
    std::vector<std::int32_t> ids;
    EXPECT_FALSE(fl.GetProductIds(0x123456, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(fl.GetProductCount(0x123456), 0);
    // The dictionary listed XAUUSD first, but position 0 follows the order of the codes and XAG
    // sorts before XAU.
    EXPECT_EQ(fl.GetProductId(kKey, 0), PackId("102")) << "ordered by code: XAGUSD first";
}

}  // namespace
