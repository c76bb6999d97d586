// The tick chart against the demo broker's feed on a free loopback port: the window's own
// request fills the tick store, every shown tick is the store's and the feed's tick of that
// sequence number, and paging back asks for and shows the older ticks.
#include <chrono>
#include <thread>

#include "ChartTestUtil.h"
#include "TempDir.h"
#include "chart/TickWnd.h"
#include "outside/tessfeed/FeedClient.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/feed/PriceModel.h"

namespace charttest {
namespace {

using namespace std::chrono;

// Runs a real feed server and the data client in one process. SetUp brings both up before any
// window exists, the test builds its own host and screen, and the helpers compare what the window
// shows with the store and with the server's price model.
class TickWndFeedTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        CTickWnd::ClearLastState();
        CDataBase::SetPostHook(nullptr);
        tessfeed::SetLogSink([](int, const char*) {});
        // Works on a copy, so only the account is replaced and the other services stay as they
        // were.
        DataServices svc = GetDataServices();
        svc.account = [] { return CString(u"demo01"); };
        SetDataServices(svc);
        CState::GetInstance()->ClearData();
        std::uint32_t symbolId = 1;
        for (const auto& p : sim::Products())
            CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(symbolId++, p.source, p.decimals, p.spreadPoints, 0));
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 7;
        server = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(server->Start());
        // The port comes from the running server, so the config can only be written after Start.
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", server->Port()));
        const std::string ini = dir.Utf8("config/demo/tessfeed.ini");
        const auto block = CDataInterface::BuildServerBlockFromIni(CString(platform::Utf8ToUtf16(ini).c_str()));
        ASSERT_FALSE(block.empty());
        CDataInterface::GetInstance()->Start(block);
    }
    void TearDown() override {
        // Takes things down in reverse: the window first, then the client, then the server it
        // talks to.
        tw.reset();
        CDataInterface::GetInstance()->Stop();
        server->Stop();
        tessfeed::SetLogSink(nullptr);
        ChartFixture::TearDown();
    }
    // Pumps this thread's pending messages before each check, so replies can be handled while the
    // test waits. The predicate runs many times and may do work itself. The last call counts a
    // condition that came true during the final sleep.
    bool Until(const std::function<bool()>& pred, int ms = 20000) {
        const auto end = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < end) {
            platform::PumpPending();
            if (pred()) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return pred();
    }
    // Every shown tick is the store's tick at its place and the feed's tick of its number.
    void ExpectShownTicksAreTheFeeds() {
        const sim::SimProduct* p = sim::FindProduct(id);
        ASSERT_NE(p, nullptr);
        TickList store;
        // Anchored at the last shown tick with a negative count, the query must return the Count()
        // ticks that end there.
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().GetOneDetail(
            id, static_cast<int>(tw->Tick(tw->First() + tw->Count() - 1).index), -tw->Count(), &store, nullptr, false));
        ASSERT_EQ(store.shownCount, tw->Count());
        for (int i = 0; i < tw->Count(); ++i) {
            const TickRecord& a = tw->Tick(tw->First() + i);
            const TickRecord& b = store.records[static_cast<std::size_t>(store.firstShownIndex + i)];
            ASSERT_EQ(a.index, b.index) << i;
            EXPECT_EQ(a.time, b.time) << i;
            EXPECT_EQ(a.price, b.price) << i;
            EXPECT_EQ(a.time, static_cast<std::uint32_t>(sim::kTickEpoch + static_cast<std::int64_t>(a.index) * sim::kTickStep));
            // Recomputed from the tick's own time, so a tick filed under the wrong number or
            // product fails here.
            EXPECT_FLOAT_EQ(a.price, static_cast<float>(server->Model().Price(*p, a.time))) << i;
            if (i > 0) EXPECT_EQ(a.index, tw->Tick(tw->First() + i - 1).index + 1) << "no tick missing or repeated";
        }
    }
    TempDir dir;
    std::unique_ptr<sim::FeedServer> server;
    std::unique_ptr<CTickWnd> tw;
};

TEST_F(TickWndFeedTest, RequestsPagesAndShowsTheFeedsTicks) {
    CState* st = CState::GetInstance();
    // A feed that never gets ready fails here, not later as an empty chart.
    ASSERT_TRUE(Until([&] { return st->m_nMarketState.load() == 3 && st->m_nHistoryState.load() == 3; }));
    host = std::make_unique<ChartHost>(600, 400);
    screen = std::make_unique<CVirtualScreen>();
    ASSERT_TRUE(screen->CreateScreen(host.get(), CRect(0, 0, 600, 400), 100));
    for (int l : {0, 1, 2}) screen->AddLayer(l);
    tw = std::make_unique<CTickWnd>();
    screen->AddWnd(tw.get(), nullptr, TRUE, RECT{0, 0, 600, 400});
    tw->SetActive(TRUE);
    tw->SetProduct(id, FALSE);
    EXPECT_NE(tw->m_nReqId, 0) << "activation asks the feed";
    // A full page leaves the right margin free: a capacity of 120 with a margin of 20 would give
    // 100 ticks.
    const int g = tw->GetCapacity() - tw->m_nRightMargin;
    ASSERT_TRUE(Until([&] {
        tw->UpdateData(id, 0);
        return tw->Count() == g;
    })) << "shown " << tw->Count() << " of " << g << ", request " << tw->m_nReqId;
    EXPECT_TRUE(tw->FollowsNewest());
    ExpectShownTicksAreTheFeeds();

    // Read before paging, because MoveBackward changes what First() refers to.
    const std::uint32_t oldFirst = tw->Tick(tw->First()).index;
    tw->MoveBackward();
    // The count alone could already hold for the old page. The pages must also adjoin: if the old
    // one began at tick 501, the new one must end at 500.
    ASSERT_TRUE(Until([&] {
        tw->UpdateData(id, 0);
        return tw->Count() == g && tw->Tick(tw->First() + tw->Count() - 1).index + 1 == oldFirst;
    })) << "the older page arrives from the feed: shown " << tw->Count() << " from " << tw->Tick(tw->First()).index
        << " to " << tw->Tick(tw->First() + tw->Count() - 1).index << ", old first " << oldFirst << ", anchor "
        << tw->m_nAnchorId;
    EXPECT_FALSE(tw->FollowsNewest());
    ExpectShownTicksAreTheFeeds();
}

}  // namespace
}  // namespace charttest
