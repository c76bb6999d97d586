// The data layer against the demo broker's feed on a free loopback port: login states, the
// dictionary, pages of quotes, pushes reaching a registered window at most twice a second,
// K-lines of several periods, ticks, the intraday day, and the feed dropped and restored (or
// sent a malformed frame) with nothing stored lost.
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <map>
#include <thread>

#include "DataTestUtil.h"
#include "EventWait.h"
#include "TempDir.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "platform/LogLimiter.h"
#include "platform/MessageQueue.h"
#include "platform/WndTestUtil.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"

namespace {

using namespace std::chrono;

class FeedEndToEnd : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        CDataBase::SetPostHook(nullptr);  // real windows here
        tessfeed::SetLogSink([](int, const char*) {});
        DataServices svc = GetDataServices();
        svc.account = [] { return CString(u"demo01"); };
        SetDataServices(svc);
        CState::GetInstance()->ClearData();
        // The trade side has loaded its symbols (the gateway's part of the login).
        std::uint32_t symbolId = 1;
        for (const auto& p : sim::Products())
            CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(symbolId++, p.source, p.decimals, p.spreadPoints, 0));
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 7;
        server = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(wnd.CreatePopup());
        wnd.Watch({WM_DATA_UPDATE});
        wnd.onMessage = [](UINT msg, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
            if (msg == WM_DATA_UPDATE && static_cast<int>(w) == DU_KLINE_REQUEST) {
                platform::TakePayload<KLineRequestNote>(l);  // the receiver frees its record
                *handled = true;
            }
            return 0;
        };
        CData* data = CData::GetInstance();
        for (CDataBase* store : std::initializer_list<CDataBase*>{&data->GetMarketData(), &data->GetKLineData(),
                                                                  &data->GetDict(), CState::GetInstance()})
            store->AddWnd(wnd.GetSafeHwnd());
        // The run command writes the feed's address into the environment's tessfeed.ini.
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", server->Port()));
        const std::string ini = dir.Utf8("config/demo/tessfeed.ini");
        const auto block = CDataInterface::BuildServerBlockFromIni(CString(platform::Utf8ToUtf16(ini).c_str()));
        ASSERT_FALSE(block.empty());
        CDataInterface::GetInstance()->Start(block);
    }
    void TearDown() override {
        CDataInterface::GetInstance()->Stop();
        CData* data = CData::GetInstance();
        for (CDataBase* store : std::initializer_list<CDataBase*>{&data->GetMarketData(), &data->GetKLineData(),
                                                                  &data->GetDict(), CState::GetInstance()})
            store->RemoveWnd(wnd.GetSafeHwnd());
        server->Stop();
        wnd.DestroyWindow();
        SettleQueue();
        tessfeed::SetLogSink(nullptr);
        DataFixture::TearDown();
    }
    // Pumps the UI like the main frame does, flushing the quote marks every 500 ms.
    bool Until(const std::function<bool()>& pred, int ms = kEventWaitMs) {
        const auto end = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < end) {
            platform::PumpPending();
            if (steady_clock::now() >= nextFlush) {
                CData::GetInstance()->GetMarketData().FlushChanges();
                ++flushes;
                nextFlush = steady_clock::now() + milliseconds(500);
            }
            if (pred()) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return pred();
    }
    // Both interfaces logged in, as the server and as the program see it.
    bool BothLoggedIn() {
        const CState* st = CState::GetInstance();
        return server->LoggedInConnections() == 2 && st->m_nMarketState.load() == 3 && st->m_nHistoryState.load() == 3;
    }
    // Every connection that was closed has logged in again: counted by the server's logins, since
    // the program's state reads 3 both before it has noticed a close and after it has recovered.
    bool ReconnectedAfter(int loginsBefore, int closed) {
        return server->LoginsSeen() >= loginsBefore + closed && BothLoggedIn() && Count(DU_NET_STATE) > 0;
    }
    int Count(int kind, LPARAM lp = -12345) {
        int n = 0;
        for (const Seen& s : wnd.seen) n += static_cast<int>(s.w) == kind && (lp == -12345 || s.l == lp) ? 1 : 0;
        return n;
    }
    TempDir dir;
    std::unique_ptr<sim::FeedServer> server;
    RecordingWnd wnd;
    steady_clock::time_point nextFlush = steady_clock::now();
    int flushes = 0;
    const std::int32_t gold = PackId("101");
};

TEST_F(FeedEndToEnd, LoginDictionaryQuotesChartsAndReconnection) {
    CState* st = CState::GetInstance();
    CData* data = CData::GetInstance();
    CMarketData& market = data->GetMarketData();
    ASSERT_TRUE(Until([&] { return st->m_nMarketState.load() == 3 && st->m_nHistoryState.load() == 3; }));
    EXPECT_GE(server->LoginsSeen(), 2) << "both interfaces logged in with the account";
    ASSERT_TRUE(Until([&] { return Count(DMP_DICT3) > 0; }));
    EXPECT_EQ(data->GetDict().GetCount(), sim::Products().size());
    EXPECT_GT(Count(DMP_DICT2), 0);
    EXPECT_GT(Count(DMP_DICT), 0);

    // The first delivery asked for the quote pages of the market groups.
    ASSERT_TRUE(Until([&] { return market.HasQuote(gold) && market.HasQuote(PackId("201")); }));
    auto page = std::make_unique<QuoteRecordPage>();
    int valid = 0;
    ASSERT_TRUE(Until([&] {
        market.GetBourseMarkets(0x080301, 0, 1, 0, 100, page.get(), nullptr, false);
        valid = 0;
        for (int i = 0; i < page->count; ++i) valid += page->records[i].valid;
        return valid == 4;
    })) << "the page of the four metals";
    EXPECT_EQ(page->records[0].row, 1);

    // Live quotes of the subscribed products, coalesced by the 500 ms flush.
    for (const auto& p : sim::Products()) CDataInterface::GetInstance()->AddSubscription(sim::PackProductId(p.source));
    CDataInterface::GetInstance()->SendSubscription(false);
    wnd.seen.clear();
    const int flushesBefore = flushes;
    ASSERT_TRUE(Until([&] { return Count(DU_PRODUCT, gold) >= 3; }));
    EXPECT_LE(Count(DU_PRODUCT, gold), flushes - flushesBefore + 1) << "at most one post per flush";
    EXPECT_GT(Count(DU_KLINE_TICK, gold), Count(DU_PRODUCT, gold)) << "the K-line store posts at once";
    QuoteRecord q;
    ASSERT_TRUE(market.GetOneMarket(gold, &q, nullptr, false));
    EXPECT_GT(q.quote.price, 1000.0f);
    EXPECT_GT(q.quote.buy, q.quote.sell);

    // K-lines of several periods: the first read asks, the reply is stored, the next read has it.
    CKLineData& kline = data->GetKLineData();
    for (int period : {35, 1, 5, 2, 6}) {
        KLineSeries s;
        QuoteRequestBlock req{0, 0, CDataInterface::NextRequestId()};
        kline.GetOneKLine(gold, period, 0, -120, &s, &req, true);
        ASSERT_TRUE(Until([&] {
            KLineSeries t;
            return kline.GetOneKLine(gold, period, 0, -120, &t, nullptr, false) && t.shownCount >= 20;
        })) << "period " << period;
    }
    KLineSeries week;
    ASSERT_TRUE(kline.GetOneKLine(gold, 6, 0, -30, &week, nullptr, false));
    for (int i = week.firstShownIndex + 1; i < week.firstShownIndex + week.shownCount; ++i)
        EXPECT_GT(week.bars[static_cast<std::size_t>(i)].time, week.bars[static_cast<std::size_t>(i - 1)].time);

    // Ticks and the intraday day.
    CDetailData& detail = data->GetDetailData();
    TickList ticks;
    QuoteRequestBlock treq{0, 0, CDataInterface::NextRequestId()};
    detail.GetOneDetail(gold, -1, -50, &ticks, &treq, true);
    ASSERT_TRUE(Until([&] {
        TickList t;
        return detail.GetOneDetail(gold, -1, -50, &t, nullptr, false) && t.shownCount == 50;
    }));
    CUptrendData& up = data->GetUptrendData();
    auto days = std::make_unique<UptrendDays>();
    QuoteRequestBlock ureq{0, 0, CDataInterface::NextRequestId()};
    up.GetUptrend(gold, 0, -1, days.get(), &ureq, true, true);
    ASSERT_TRUE(Until([&] { return up.GetUptrend(gold, 0, -1, days.get(), nullptr, false, true); }));
    EXPECT_EQ(days->dayCount, 1);
    EXPECT_GT(days->days[0].count, 1);
    EXPECT_GT(days->days[0].high, 0.0f);

    // The feed drops every connection: the client reconnects and logs in again, the stores keep
    // what they had, and live quotes come back without a new subscription from the program.
    std::vector<KLineBar> barsBefore;
    ASSERT_TRUE(kline.GetSeriesBars(gold, 35, barsBefore));
    ASSERT_TRUE(Until([&] { return BothLoggedIn(); }));
    wnd.seen.clear();
    int logins = server->LoginsSeen();
    server->DropAll();
    ASSERT_TRUE(Until([&] { return ReconnectedAfter(logins, 2); }));
    EXPECT_TRUE(market.HasQuote(gold));
    std::vector<KLineBar> barsAfter;
    ASSERT_TRUE(kline.GetSeriesBars(gold, 35, barsAfter));
    EXPECT_GE(barsAfter.size(), barsBefore.size());
    wnd.seen.clear();
    ASSERT_TRUE(Until([&] { return Count(DU_PRODUCT, gold) >= 2; })) << "pushes resumed";

    // A malformed frame closes the connection; nothing stored is lost and the feed comes back.
    std::vector<std::uint8_t> bad;
    const std::uint32_t count = 1000;  // announces 1000 items and carries none
    tessfeed::AppendFrame(bad, tessfeed::S_DICT, 0, &count, 4);
    const std::size_t dictBefore = data->GetDict().GetCount();
    ASSERT_TRUE(Until([&] { return BothLoggedIn(); }));
    wnd.seen.clear();
    logins = server->LoginsSeen();
    const int closed = server->SendRawToAll(bad);
    ASSERT_GT(closed, 0);
    ASSERT_TRUE(Until([&] { return ReconnectedAfter(logins, closed); }));
    EXPECT_EQ(data->GetDict().GetCount(), dictBefore);
    EXPECT_TRUE(market.HasQuote(gold));
}

// A feed that misbehaves for a while: frames cut in two, record kinds the program does not know,
// quotes with prices out of range. The program keeps its stores and live quotes, refuses the bad
// quotes, and logs each refusal once per kind however often it comes.
std::mutex g_linesMu;
std::vector<std::string> g_lines;

TEST_F(FeedEndToEnd, MalformedFeedKeepsTheLastGoodStateAndLogsEachKindOnce) {
    platform::LogLimiter::Refusals().Clear();
    {
        std::lock_guard<std::mutex> l(g_linesMu);
        g_lines.clear();
    }
    tessfeed::SetLogSink([](int, const char* text) {
        std::lock_guard<std::mutex> l(g_linesMu);
        g_lines.emplace_back(text);
    });
    CState* st = CState::GetInstance();
    CMarketData& market = CData::GetInstance()->GetMarketData();
    ASSERT_TRUE(Until([&] { return st->m_nMarketState.load() == 3 && market.HasQuote(gold); }));
    CDataInterface::GetInstance()->AddSubscription(gold);
    CDataInterface::GetInstance()->SendSubscription(false);
    ASSERT_TRUE(Until([&] { return Count(DU_PRODUCT, gold) >= 1; }));
    const std::size_t dictBefore = CData::GetInstance()->GetDict().GetCount();
    auto goldPrice = [&] {
        QuoteRecord r{};
        market.GetOneMarket(gold, &r, nullptr, false);
        return r.quote.price;
    };
    const sim::SimProduct* xau = sim::FindProductByCode("XAUUSD");
    ASSERT_NE(xau, nullptr);
    for (int round = 0; round < 4; ++round) {
        // A quote whose price is not a number, then one with a negative buy price.
        PushedQuote q = server->MakeQuote(*xau, server->Now());
        q.price = std::numeric_limits<float>::quiet_NaN();
        std::vector<std::uint8_t> bad;
        tessfeed::AppendFrame(bad, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
        q = server->MakeQuote(*xau, server->Now());
        q.buy = -5;
        tessfeed::AppendFrame(bad, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
        // A good quote cut in two: the halves arrive apart and make one quote.
        std::vector<std::uint8_t> good;
        q = server->MakeQuote(*xau, server->Now());
        tessfeed::AppendFrame(good, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
        const std::size_t half = good.size() / 2;
        // Every connection is up on both sides, so each one gets the whole round.
        ASSERT_TRUE(Until([&] { return BothLoggedIn(); })) << "round " << round;
        server->SendRawToAll(bad);
        // Both halves go to the same connections (one that came up between two sends would get a
        // second half alone, which is another fault than the one shown here).
        server->SendRawToAll(good, half);
        // A record kind the program does not know closes the connection; the client comes back.
        std::vector<std::uint8_t> unknown;
        const std::uint32_t value = 7;
        tessfeed::AppendFrame(unknown, 4711, 0, &value, 4);
        wnd.seen.clear();
        const int logins = server->LoginsSeen();
        const int closed = server->SendRawToAll(unknown);
        ASSERT_GT(closed, 0) << "round " << round;
        ASSERT_TRUE(Until([&] { return ReconnectedAfter(logins, closed); })) << "round " << round;
        const float price = goldPrice();
        EXPECT_TRUE(std::isfinite(price) && price > 0) << "round " << round << ": " << price;
    }
    EXPECT_EQ(CData::GetInstance()->GetDict().GetCount(), dictBefore);
    wnd.seen.clear();
    ASSERT_TRUE(Until([&] { return Count(DU_PRODUCT, gold) >= 2; })) << "live quotes go on";
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> l(g_linesMu);
        lines = g_lines;
    }
    int unknownLines = 0;
    for (const std::string& line : lines) unknownLines += line.find("bad frame (command 4711)") != std::string::npos;
    EXPECT_EQ(unknownLines, 1) << ::testing::PrintToString(lines);
    // The bad quotes were refused by kind, once.
    std::uint64_t left = 0;
    EXPECT_FALSE(platform::LogLimiter::Refusals().Allow("feed: quote out of range", left)) << "seen and held back";
    tessfeed::SetLogSink([](int, const char*) {});
}

TEST_F(FeedEndToEnd, RestartReplacesTheClientsWithoutLosingTheStores) {
    CState* st = CState::GetInstance();
    ASSERT_TRUE(Until([&] { return st->m_nMarketState.load() == 3 && Count(DMP_DICT3) > 0; }));
    ASSERT_TRUE(Until([&] { return CData::GetInstance()->GetMarketData().HasQuote(gold); }));
    const int logins = server->LoginsSeen();
    // The old clients are stopped and freed before the new ones start; no callback of theirs may
    // arrive afterwards (the sanitizer would see a use after free).
    CDataInterface::GetInstance()->RestartKDataInterfaces(
        tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}, {2, u"127.0.0.1", server->Port()}}), 0);
    ASSERT_TRUE(Until([&] { return server->LoginsSeen() >= logins + 2 && st->m_nMarketState.load() == 3; }));
    EXPECT_TRUE(CData::GetInstance()->GetMarketData().HasQuote(gold));
    EXPECT_TRUE(CDataInterface::GetInstance()->HasMarket());
}

// Starting from the configuration again (the trade link's restart does) replaces the running
// clients: the server keeps one logged-in connection per kind, not the old pair beside the new.
TEST_F(FeedEndToEnd, StartingAgainReplacesTheRunningClients) {
    CState* st = CState::GetInstance();
    ASSERT_TRUE(Until([&] { return BothLoggedIn() && Count(DMP_DICT3) > 0; }));
    const int logins = server->LoginsSeen();
    CDataInterface::GetInstance()->Start(
        tessfeed::BuildServerBlock(0, {{1, u"127.0.0.1", server->Port()}, {2, u"127.0.0.1", server->Port()}}));
    ASSERT_TRUE(Until([&] { return server->LoginsSeen() >= logins + 2 && st->m_nMarketState.load() == 3; }));
    // The server may count a login before it marks its connection logged in: wait for the end
    // state, which the old pair beside the new would never reach.
    EXPECT_TRUE(Until([&] { return server->Connections() == 2 && server->LoggedInConnections() == 2; }))
        << server->Connections() << " connections, " << server->LoggedInConnections() << " logged in";
}

}  // namespace
