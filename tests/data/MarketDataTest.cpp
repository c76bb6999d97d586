// The quote store: pages create products, pushes merge and feed the other stores, the 500 ms
// flush coalesces, the forex day roll, halted class-1 quotes and the first-price request.
#include "data/MarketData.h"
#include "data/MarketClock.h"

#include "DataTestUtil.h"
#include "FakeClient.h"

namespace {

// Drives the quote store with server pages and pushes, then checks the stored record, the posts to
// a fake window and the calls on a fake client. A page comes first because it creates the product;
// a push only merges into a quote that exists, and feeds the tick list and the charts as well.
// Changed products are marked and FlushChanges turns the marks into posts, so tests flush and
// clear the log before they count. The store is a process-wide singleton, and the tests share it,
// its marks and the market clock.
constexpr std::uint32_t kMarketDataMonday = 1772409600;  // 2026-03-02 00:00 UTC
constexpr std::uint32_t kMarketDataForex = 0x080302, kMarketDataStock = 0x010301;

class MarketDataTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        LoadDict({MakeDictItem("201", "EURUSD", kMarketDataForex, 5, "欧元美元", "EUR/USD"),
                  MakeDictItem("202", "GBPUSD", kMarketDataForex, 5, "英镑美元", "GBP/USD"),
                  MakeDictItem("203", "USDJPY", kMarketDataForex, 3, "美元日元", "USD/JPY"),
                  MakeDictItem("501", "STK1", kMarketDataStock, 2, "股票", "Stock")});
        // Five digits make a point 0.00001. With the values 3 and 1 a pushed Sell drops by 1 point
        // and Buy rises by 3 - 1 = 2 points, which the price checks below rely on.
        for (const char* s : {"201", "202", "203", "501"})
            CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(static_cast<std::uint32_t>(PackId(s)), s, 5, 3, 1));
        CDataInterface::GetInstance()->SetInterfaces(&client, &client);
        // The order counts: old marks are flushed before the window is added, and the log is
        // emptied last, so each test starts with no marks and no posts.
        market().FlushChanges();  // marks left by earlier tests
        market().AddWnd(FakeWnd(1));
        PostLog::Get().Clear();
    }
    void TearDown() override {
        // The store outlives the fixture, so the window has to be taken off its list again.
        market().RemoveWnd(FakeWnd(1));
        DataFixture::TearDown();
    }
    CMarketData& market() { return CData::GetInstance()->GetMarketData(); }
    // Packs the page header and its items back to back, as SaveMarketList reads them; the item
    // count in the header must match what follows.
    void Page(std::uint32_t bourse, int seq, int order, std::vector<PushedQuote> items, bool notify = true) {
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{bourse, static_cast<std::uint16_t>(seq), static_cast<std::uint16_t>(order), 0,
                         static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // 0 bytes.
        if (!items.empty()) std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        market().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), notify);
    }
    // Uses EXPECT since it returns a value: if the quote is missing the test fails here but still
    // gets a record to go on with.
    QuoteRecord Read(std::int32_t id) {
        QuoteRecord r;
        EXPECT_TRUE(market().GetOneMarket(id, &r, nullptr, false));
        return r;
    }
    // Googletest builds a new fixture for each test, so the call lists of this client start empty,
    // unlike the store's contents.
    FakeClient client;
    const std::int32_t eur = PackId("201"), gbp = PackId("202"), jpy = PackId("203"), stk = PackId("501");
};

TEST_F(MarketDataTest, PushNeverCreatesAndTheFlushCoalesces) {
    // No page has named the product yet, so the push is dropped: no quote, and no mark for the
    // flush to post.
    market().SaveOneMarket(eur, MakeQuote(eur, kMarketDataForex, 1.1f, kMarketDataMonday + 100), QUOTE_PUSH);
    EXPECT_FALSE(market().HasQuote(eur));
    market().FlushChanges();
    EXPECT_TRUE(PostLog::Get().Take().empty());

    Page(kMarketDataForex, 0, 1, {MakeQuote(eur, kMarketDataForex, 1.1f, kMarketDataMonday + 100)});
    ASSERT_TRUE(market().HasQuote(eur));
    // The posts are checked by position: the list, then the quotes, then the end of the list.
    const auto posts = PostLog::Get().Take();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].kind, DU_MARKET_LIST);
    EXPECT_EQ(posts[0].lp, eur) << "a one-item page names its product";
    EXPECT_EQ(posts[1].kind, DU_ALL_QUOTES);
    EXPECT_EQ(posts[2].kind, DU_MARKET_LIST_DONE);

    // Uses up the mark the page left, so the counts below come from the two pushes alone.
    market().FlushChanges();
    PostLog::Get().Clear();
    market().SaveOneMarket(eur, MakeQuote(eur, kMarketDataForex, 1.2f, kMarketDataMonday + 110), QUOTE_PUSH);
    market().SaveOneMarket(eur, MakeQuote(eur, kMarketDataForex, 1.3f, kMarketDataMonday + 120), QUOTE_PUSH);
    // Drops what the pushes posted on their own; only the flush is counted.
    PostLog::Get().Clear();
    market().FlushChanges();
    EXPECT_EQ(PostLog::Get().Count(DU_PRODUCT), 1);
    EXPECT_EQ(PostLog::Get().Count(DU_DETAIL_TICK), 1);
    market().FlushChanges();
    // The log was not cleared between the two flushes, so a count still at 1 shows that the second
    // posted nothing.
    EXPECT_EQ(PostLog::Get().Count(DU_PRODUCT), 1) << "nothing changed since the last flush";
    EXPECT_NEAR(Read(eur).quote.price, 1.3f, 1e-6);
}

TEST_F(MarketDataTest, ForexDayRollClearsOnceAndKeepsTheLowestSell) {
    const std::uint32_t evening = kMarketDataMonday + 17 * 3600;
    Page(kMarketDataForex, 0, 1, {MakeQuote(gbp, kMarketDataForex, 1.25f, evening)});
    PushedQuote a = MakeQuote(gbp, kMarketDataForex, 1.24f, evening + 60);
    // The status byte sits at offset 12 of the class area. If it were read for forex as well, this
    // push would count as halted and its 1.24 would not become the lowest Sell.
    std::memcpy(a.classArea + 12, "XYZ", 3);  // bytes that only class 1 reads as a status
    market().SaveOneMarket(gbp, a, QUOTE_PUSH);
    // 17:01 is still the old trading day, so nothing is cleared yet.
    EXPECT_EQ(PostLog::Get().Count(DU_BOURSE_CLEARED), 0);
    market().SaveOneMarket(gbp, MakeQuote(gbp, kMarketDataForex, 1.26f, kMarketDataMonday + 18 * 3600 + 5), QUOTE_PUSH);
    // A second push after 18:00 is needed to show that the roll is tied to the change of day, not
    // to the hour: both are past 18:00, but only the first differs in day from the stored quote.
    market().SaveOneMarket(gbp, MakeQuote(gbp, kMarketDataForex, 1.27f, kMarketDataMonday + 18 * 3600 + 65), QUOTE_PUSH);
    EXPECT_EQ(PostLog::Get().Count(DU_BOURSE_CLEARED), 1) << "once, on the push that crossed 18:00 UTC";
    const QuoteRecord r = Read(gbp);
    // Sell pushed: 1.24 - 1e-5 (spread), 1.26..., the lowest is the first one.
    EXPECT_NEAR(QuoteWord(r.quote, 76), 1.24f - 0.00001f, 1e-6) << "lowest Sell intact";
    EXPECT_NEAR(QuoteWord(r.quote, 72), 1.27f - 0.00001f, 1e-6) << "highest Sell";
    EXPECT_NEAR(r.quote.sell, 1.27f - 0.00001f, 1e-6);
    // The test quote's Buy is the price plus 0.5; the 2 points of spread come on top.
    EXPECT_NEAR(r.quote.buy, 1.27f + 0.5f + 0.00002f, 1e-5) << "Buy += (s1 - s2) points";
}

// The push that opens a new day arrives before the next server time: the market clock moves on
// to the push's time before the windows hear of the new day, so that they load the new day, not
// the old one; a push inside the day leaves the clock alone. One push at a time and in a run.
TEST_F(MarketDataTest, ForexDayRollMovesTheMarketClockOnToTheNewDay) {
    const std::uint32_t evening = kMarketDataMonday + 17 * 3600, night = kMarketDataMonday + 18 * 3600 + 1;
    // Both entry points must behave alike, so the same steps run through each.
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "a run of pushes" : "one push");
        // On the second pass this page puts the quote back to the evening, and the next line does
        // the same for the clock; without both there would be no day change left to see.
        Page(kMarketDataForex, 0, 1, {MakeQuote(gbp, kMarketDataForex, 1.25f, evening)});
        SetMarketServerTime(evening + 30);
        // The pushes are sent one by one even in a run, so the clock can be read between them.
        PushedQuote pushes[2] = {MakeQuote(gbp, kMarketDataForex, 1.24f, evening + 60),
                                 MakeQuote(gbp, kMarketDataForex, 1.26f, night)};
        if (run) {
            market().SavePushedQuotes(pushes, 1);
        } else {
            market().SaveOneMarket(gbp, pushes[0], QUOTE_PUSH);
        }
        // The clock was set to 17:00:30 and the push says 17:01:00. Had the push moved it, the
        // clock would now be at 17:01 or later.
        EXPECT_LT(GetMarketTime(), evening + 60) << "a push inside the day leaves the clock alone";
        if (run) {
            market().SavePushedQuotes(pushes + 1, 1);
        } else {
            market().SaveOneMarket(gbp, pushes[1], QUOTE_PUSH);
        }
        EXPECT_GE(GetMarketTime(), night);
        EXPECT_EQ(GetTradingDayStart(GetMarketTime()), GetTradingDayStart(night)) << "the new day";
        SetMarketServerTime(night + 5);
        // This push is stamped 3 s earlier than the server time just set, as a late one would be.
        // It is within the new day, so it must not pull the clock back.
        market().SaveOneMarket(gbp, MakeQuote(gbp, kMarketDataForex, 1.27f, night + 2), QUOTE_PUSH);
        EXPECT_GE(GetMarketTime(), night + 5) << "never back";
    }
    ResetClocks();
}

TEST_F(MarketDataTest, HaltedClass1QuoteKeepsTheDayAndFeedsOldPriceToCharts) {
    const std::uint32_t t = kMarketDataMonday + 10 * 3600;
    Page(kMarketDataStock, 0, 1, {MakeQuote(stk, kMarketDataStock, 10.0f, t)});
    // A normal push has to come first, since it makes the tick entry that the halted one is added
    // to.
    market().SaveOneMarket(stk, MakeQuote(stk, kMarketDataStock, 10.0f, t + 1), QUOTE_PUSH);  // creates the tick entry
    PushedQuote halted = MakeQuote(stk, kMarketDataStock, 12.0f, t + 2);
    halted.volume = 999;
    // A class-1 quote with this status byte is halted. The price 12 and the volume 999 are far
    // from the stored 10 and 10, so either one leaking into the day's fields would show.
    halted.classArea[12] = 'D';
    market().SaveOneMarket(stk, halted, QUOTE_PUSH);
    const QuoteRecord r = Read(stk);
    // The pushed 12 would have raised the high if the quote had been merged as usual.
    EXPECT_FLOAT_EQ(r.quote.high, 10.0f);
    EXPECT_FLOAT_EQ(r.quote.volume, 10.0f) << "day volume kept";
    TickSeriesEntry e;
    ASSERT_TRUE(CData::GetInstance()->GetDetailData().GetEntry(stk, e));
    ASSERT_FALSE(e.ticks.empty());
    EXPECT_FLOAT_EQ(e.ticks.rbegin()->second.price, 12.0f) << "the tick list shows the pushed price";
    std::vector<KLineBar> bars;
    ASSERT_TRUE(CData::GetInstance()->GetKLineData().GetSeriesBars(stk, 35, bars));
    // Series 35 is the one-minute chart. The same push therefore reaches two stores with different
    // prices: 12 in the ticks and 10 in the bars.
    EXPECT_FLOAT_EQ(bars.back().close, 10.0f) << "the chart keeps the previous price";
}

// Pushes move the price of every class, not only of forex and metals: a stock-like product's
// board and strip follow its trades as its tick list does.
TEST_F(MarketDataTest, PushesMoveThePriceOfEveryClass) {
    const std::uint32_t t = kMarketDataMonday + 10 * 3600;
    struct Case {
        std::int32_t id;
        std::uint32_t key;
    };
    for (const Case& c : {Case{stk, kMarketDataStock}, Case{eur, kMarketDataForex}}) {
        Page(c.key, 0, 1, {MakeQuote(c.id, c.key, 10.0f, t)});
        market().SaveOneMarket(c.id, MakeQuote(c.id, c.key, 10.5f, t + 1), QUOTE_PUSH);
        // The second price is lower than the first, so the price must follow it down to 10.25
        // while the high stays at 10.5.
        market().SaveOneMarket(c.id, MakeQuote(c.id, c.key, 10.25f, t + 2), QUOTE_PUSH);
        const QuoteRecord r = Read(c.id);
        EXPECT_FLOAT_EQ(r.quote.price, 10.25f) << c.key;
        EXPECT_FLOAT_EQ(r.quote.high, 10.5f) << c.key;
        EXPECT_NEAR(r.quote.sell, 10.25f - 0.00001f, 1e-5) << c.key << ": the symbol's spread applied";
        // The change is counted from the test quote's reference price of 9: 10.25 - 9 = 1.25.
        EXPECT_NEAR(r.quote.change, 10.25f - 9.0f, 1e-5) << c.key;
    }
}

TEST_F(MarketDataTest, FirstNonZeroPriceAsksOnceAndCancelsAtOnce) {
    // A price of 0 stands for not traded yet; the step from 0 to 148.5 sets off the request, and
    // 148.6 after it must not.
    Page(kMarketDataForex, 0, 1, {MakeQuote(jpy, kMarketDataForex, 0.0f, kMarketDataMonday + 100)});
    market().SaveOneMarket(jpy, MakeQuote(jpy, kMarketDataForex, 148.5f, kMarketDataMonday + 110), QUOTE_PUSH);
    market().SaveOneMarket(jpy, MakeQuote(jpy, kMarketDataForex, 148.6f, kMarketDataMonday + 120), QUOTE_PUSH);
    ASSERT_EQ(client.zixuan.size(), 1u);
    ASSERT_EQ(client.cancels.size(), 1u);
    // The log holds two calls, the request before its cancel. The cancel has to carry the id of
    // that same request.
    EXPECT_EQ(client.order, (std::vector<int>{2, 6}));
    EXPECT_EQ(client.cancels[0].reqId, client.zixuanIds[0]);
    EXPECT_EQ(client.zixuan[0][0].productId, jpy);
}

TEST_F(MarketDataTest, BoursePagesInOrderReversedAndIndexedOnlyWithoutSymbol) {
    Page(kMarketDataForex, 0, 1,
         {MakeQuote(eur, kMarketDataForex, 1.1f, kMarketDataMonday + 1), MakeQuote(gbp, kMarketDataForex, 1.2f, kMarketDataMonday + 1),
          MakeQuote(jpy, kMarketDataForex, 148.0f, kMarketDataMonday + 1)});
    // Kept on the heap because a page has room for 1024 records.
    auto page = std::make_unique<QuoteRecordPage>();
    market().GetBourseMarkets(kMarketDataForex, 0, 1, 0, 3, page.get(), nullptr, false);
    ASSERT_EQ(page->count, 3);
    EXPECT_EQ(page->records[0].productId, eur);
    EXPECT_EQ(page->records[2].productId, jpy);
    EXPECT_EQ(page->records[0].valid, 1);
    market().GetBourseMarkets(kMarketDataForex, 0, 2, 0, 3, page.get(), nullptr, false);
    EXPECT_EQ(page->records[0].productId, jpy) << "order 2 reads the list from its end";

    QuoteRequestBlock req{0, 0, 77};
    // List 5 was never delivered, so there is nothing to copy and the request goes out instead.
    // The 2000 asked for are cut to 1024, and the id 77 comes from the caller's block.
    market().GetBourseMarkets(kMarketDataForex, 5, 1, 0, 2000, page.get(), &req, true);
    EXPECT_EQ(page->count, 0) << "an unknown list is requested";
    ASSERT_EQ(client.markets.size(), 1u);
    EXPECT_EQ(client.markets[0].num, 1024) << "at most a page";
    EXPECT_EQ(client.markets[0].reqId, 77);
}

// The indices read in their rank order as the market's own order (HK first, SP last); a list the
// market server sorted by a column keeps the server's order, each way round.
TEST_F(MarketDataTest, IndicesReadInRankOrderAndASortedListInTheServersOrder) {
    constexpr std::uint32_t indices = 0x080305;
    LoadDict({MakeDictItem("501", "HK50", indices, 1, "香港50", "HK50"), MakeDictItem("502", "SP500", indices, 1, "标普500", "SP500"),
              MakeDictItem("503", "DJ30", indices, 1, "道琼斯", "DJ30")});
    const std::int32_t hk = PackId("501"), sp = PackId("502"), dj = PackId("503");
    for (const char* s : {"501", "502", "503"})
        CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(static_cast<std::uint32_t>(PackId(s)), s, 1, 3, 1));
    auto quote = [&](std::int32_t id, float price) { return MakeQuote(id, indices, price, kMarketDataMonday + 1); };
    const std::vector<PushedQuote> quotes{quote(sp, 4700), quote(dj, 37000), quote(hk, 17500)};
    // Returns just the ids in reading order, so that a whole list is compared in one step.
    auto read = [&](int seq, int order) {
        auto page = std::make_unique<QuoteRecordPage>();
        market().GetBourseMarkets(indices, seq, order, 0, 3, page.get(), nullptr, false);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < page->count; ++i) ids.push_back(page->records[i].productId);
        return ids;
    };
    Page(indices, 0, 1, quotes);
    // The page came as SP, DJ, HK; list 0 is put in rank order whatever order the server sent.
    EXPECT_EQ(read(0, 1), (std::vector<std::int32_t>{hk, dj, sp}));
    // By bid: the server's list, lowest first.
    Page(indices, 2, 1, {quote(sp, 4700), quote(hk, 17500), quote(dj, 37000)});
    // Here the server's order SP, HK, DJ differs from the rank order HK, DJ, SP, so ranking this
    // list too would be noticed.
    EXPECT_EQ(read(2, 1), (std::vector<std::int32_t>{sp, hk, dj}));
    EXPECT_EQ(read(2, 2), (std::vector<std::int32_t>{dj, hk, sp}));
}

// Spread is sorted by the store from list 0, in whole points of 5-decimal pairs: at 4 decimals a
// 1.4 spread reads 1 and a 1.2 one reads 2 (the fifth decimal rounded away as the price stands).
TEST_F(MarketDataTest, SpreadSortsFiveDecimalPairsByTheirWholePoints) {
    LoadDict({MakeDictItem("301", "AUDUSD", kMarketDataForex, 5, "澳元美元", "AUD/USD"),
              MakeDictItem("302", "NZDUSD", kMarketDataForex, 5, "纽元美元", "NZD/USD"),
              MakeDictItem("303", "USDCHF", kMarketDataForex, 5, "美元瑞郎", "USD/CHF")});
    const std::int32_t aud = PackId("301"), nzd = PackId("302"), chf = PackId("303");
    for (const char* s : {"301", "302", "303"})
        CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(static_cast<std::uint32_t>(PackId(s)), s, 5));
    // Sets Buy on its own, since the test quote's fixed distance of 0.5 would give each pair the
    // same spread.
    auto quote = [&](std::int32_t id, float buy, float sell) {
        PushedQuote q = MakeQuote(id, kMarketDataForex, sell, kMarketDataMonday + 1);
        q.buy = buy;
        return q;
    };
    // Spreads: AUD 1.4, NZD 1.2, CHF 1.6 pips.
    Page(kMarketDataForex, 0, 1, {quote(aud, 1.10014f, 1.10000f), quote(nzd, 1.30026f, 1.30014f), quote(chf, 0.90036f, 0.90020f)});
    auto read = [&](int order) {
        auto page = std::make_unique<QuoteRecordPage>();
        QuoteRequestBlock req{0, 0, 91};
        // Asks for 8 records where 3 products exist, so the loop below skips entries that are not
        // valid.
        market().GetBourseMarkets(kMarketDataForex, 21, order, 0, 8, page.get(), &req, true);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < page->count; ++i)
            if (page->records[i].valid) ids.push_back(page->records[i].productId);
        return ids;
    };
    // In points the spreads are 12, 14 and 16. Rounded to 4 decimals first, AUD would be 1.1001 -
    // 1.1000 = 1 and NZD 1.3003 - 1.3001 = 2, which would wrongly put AUD before NZD.
    EXPECT_EQ(read(1), (std::vector<std::int32_t>{nzd, aud, chf}));
    EXPECT_EQ(read(2), (std::vector<std::int32_t>{chf, aud, nzd}));
    ASSERT_EQ(client.markets.size(), 2u);
    EXPECT_EQ(client.markets[0].seq, 0) << "spread reads and asks for the natural list";
    // Each of the two reads sent a request. The list number changes from 21 to 0 on the way out,
    // while the order asked for is passed on.
    EXPECT_EQ(client.markets[1].order, 2);
}

TEST_F(MarketDataTest, SpecialPricesPatchStoredQuotes) {
    Page(kMarketDataForex, 0, 1, {MakeQuote(eur, kMarketDataForex, 1.1f, kMarketDataMonday + 1)});
    // Clears the page's mark, so the post counted at the end can only come from the price change.
    market().FlushChanges();
    SpecialPriceRecord nominal{eur, 1.5f, 0};
    market().SetNominalPrice(eur, &nominal);
    SpecialPriceRecord absent{PackId("999"), 2.0f, 0};
    // Like a push, a special price only patches a quote that exists; it must not create one.
    market().SetNominalPrice(absent.productId, &absent);
    EXPECT_FALSE(market().HasQuote(absent.productId));
    EXPECT_NEAR(Read(eur).quote.price, 1.5f, 1e-6);
    PostLog::Get().Clear();
    market().FlushChanges();
    // One post is for the patched product; the absent one left no mark.
    EXPECT_EQ(PostLog::Get().Count(DU_PRODUCT), 1);
}

}  // namespace
