// Connection states, the login they trigger, the subscription registry and the running gate of
// the client callbacks.
#include "data/State.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "DataTestUtil.h"
#include "FakeClient.h"

namespace {

// The tests feed server callbacks into the CState and CDataInterface singletons and judge the
// outcome by two records: the posts collected in PostLog and the logins, subscriptions and exits
// that the FakeClient objects keep. SetUp hooks two fake windows and both fakes into the
// singletons, and TearDown unhooks the windows. Kinds() takes the posts out of the log, so an
// expectation sees only what came since the previous drain, and an undrained post would show up in
// a later one.
class StateTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // The services are read, changed and written back, so that only the account differs from
        // what the base fixture set.
        DataServices svc = GetDataServices();
        svc.account = [] { return CString(u"demo01"); };
        SetDataServices(svc);
        CDataInterface::GetInstance()->SetInterfaces(&history, &market);
        CState::GetInstance()->ClearData();
        CState::GetInstance()->AddWnd(FakeWnd(2));
        CData::GetInstance()->GetMarketData().AddWnd(FakeWnd(1));
        // Cleared last, so that posts from the steps above cannot count towards a test.
        PostLog::Get().Clear();
    }
    void TearDown() override {
        CState::GetInstance()->RemoveWnd(FakeWnd(2));
        CData::GetInstance()->GetMarketData().RemoveWnd(FakeWnd(1));
        DataFixture::TearDown();
    }
    std::vector<int> Kinds() {
        std::vector<int> v;
        for (const Post& p : PostLog::Get().Take()) v.push_back(p.kind);
        return v;
    }
    FakeClient history, market;
};

TEST_F(StateTest, NetStateTable) {
    CState* st = CState::GetInstance();
    // The first field is the state; the third tells a history report (1) from a market report (0).
    ServerStateRecord connected{1, 1, 0};
    st->OnNetStateChange(&connected);
    EXPECT_EQ(Kinds(), (std::vector<int>{DU_NET_STATE, DU_NET_STATE_DONE}));
    ASSERT_EQ(market.logins.size(), 1u);
    EXPECT_EQ(market.logins[0], u"demo01");
    st->OnNetStateChange(&connected);
    EXPECT_EQ(Kinds(), (std::vector<int>{DU_NET_STATE_DONE})) << "same state: only the done kind";
    EXPECT_EQ(market.logins.size(), 2u) << "but the login is sent again";

    ServerStateRecord down{4, 1, 0};
    st->OnNetStateChange(&down);
    EXPECT_EQ(Kinds(), (std::vector<int>{DU_NET_STATE, DU_NET_STATE_DONE}));
    st->OnNetStateChange(&down);
    EXPECT_EQ(Kinds(), (std::vector<int>{DU_NET_STATE_DONE}));
    // The history state is stored even though nothing is posted, which is why the field itself is
    // read below.
    ServerStateRecord historyDown{4, 1, 1};
    st->OnNetStateChange(&historyDown);
    EXPECT_TRUE(Kinds().empty()) << "a history report of state 4 posts nothing at all";
    EXPECT_EQ(st->m_nHistoryState.load(), 4);

    ServerStateRecord historyUp{1, 2, 1};
    st->OnNetStateChange(&historyUp);
    EXPECT_EQ(history.logins.size(), 1u) << "kind 1 logs in to the history interface";
    ServerStateRecord loggedIn{3, 1, 0};
    st->OnNetStateChange(&loggedIn);
    // Drops the posts of state 3, so that the next check sees only those of OnLoginState.
    Kinds();
    // The second field is the result: 0 accepts the login, and a refusal such as -3 comes back as
    // the post's lp.
    LoginStateRecord ok{1, 0, 0};
    st->OnLoginState(&ok);
    EXPECT_EQ(Kinds(), (std::vector<int>{DU_BOURSE_CLEARED})) << "stock data cleared once after login";
    st->OnLoginState(&ok);
    EXPECT_TRUE(Kinds().empty());
    LoginStateRecord refused{1, -3, 0};
    st->OnLoginState(&refused);
    const auto posts = PostLog::Get().Take();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].kind, DU_LOGIN_STATE);
    EXPECT_EQ(posts[0].lp, -3);
}

TEST_F(StateTest, SubscriptionsAboveTheRecordSizeAreAllSent) {
    CDataInterface* di = CDataInterface::GetInstance();
    EXPECT_EQ(di->SendSubscription(false), 0);
    EXPECT_TRUE(market.subs.empty()) << "nothing active: nothing sent";
    // The additions send nothing themselves: the two records counted below come from the one
    // SendSubscription call, 130 ids being split into 128 and 2.
    for (int i = 1; i <= 130; ++i) di->AddSubscription(i);
    di->SendSubscription(true);
    ASSERT_EQ(market.subs.size(), 2u);
    EXPECT_EQ(market.subs[0].mode, 0);
    EXPECT_EQ(market.subs[0].ids.size(), 128u);
    EXPECT_EQ(market.subs[1].mode, 1) << "the rest extends the set";
    EXPECT_EQ(market.subs[1].ids, (std::vector<std::int32_t>{129, 130}));
    EXPECT_EQ(di->GetRegistry().GetLastSent().size(), 130u);
    di->SendSubscription(true);
    EXPECT_EQ(market.subs.size(), 2u) << "the same set is not sent again";
    // With true an unchanged set is skipped; with false it goes out regardless, again as two
    // records, making 4.
    di->SendSubscription(false);
    EXPECT_EQ(market.subs.size(), 4u);

    di->RemoveSubscription(999, false);
    EXPECT_EQ(di->GetRegistry().GetCount(999), 0) << "counts never go below 0";
    // The swap sends at once. One id leaves and one arrives, so the set still has 130 ids and
    // needs two more records, making 6.
    di->ReplaceSubscription(1, 500, false);
    EXPECT_EQ(di->GetRegistry().GetCount(1), 0);
    EXPECT_EQ(di->GetRegistry().GetCount(500), 1);
    EXPECT_EQ(market.subs.size(), 6u);
    for (int i = 2; i <= 130; ++i) di->RemoveSubscription(i, false);
    di->RemoveSubscription(500, false);
    // The set is now empty and differs from the last one sent, yet an empty set is not announced.
    EXPECT_EQ(di->SendSubscription(true), 0);
    EXPECT_EQ(market.subs.size(), 6u) << "removing everything sends nothing";
}

TEST_F(StateTest, RunningGateAndAlwaysProcessedCallbacks) {
    CDataInterface* di = CDataInterface::GetInstance();
    CState::GetInstance()->m_bRunning = 0;
    // With the gate closed these four data callbacks return 1. The null payload further down
    // returns 0, so the null check comes before the gate.
    PushedQuote q = MakeQuote(5, 0x080301, 1, 100);
    EXPECT_EQ(di->OnNotifyMarket(&q), 1);
    EXPECT_EQ(di->OnSnapShotMarket(&q), 1);
    PushedKLine k{5, 1, 0, 0};
    EXPECT_EQ(di->OnKLine(&k), 1);
    PushedTicks t{5, 0, {}};
    EXPECT_EQ(di->OnTick(&t), 1);
    EXPECT_EQ(di->OnNotifyMarket(nullptr), 0) << "a null payload returns 0 at once";
    // Server state passes the closed gate: the market state is stored while m_bRunning is still 0.
    ServerStateRecord s{1, 1, 0};
    EXPECT_EQ(di->OnServerState(&s), 0);
    EXPECT_EQ(CState::GetInstance()->m_nMarketState.load(), 1);
    EXPECT_EQ(di->OnServerTime(0), 0);
    EXPECT_EQ(GetMarketServerTime(), 0u) << "time 0 stores nothing";

    CState::GetInstance()->m_bRunning = 1;
    Kinds();
    struct Case {
        std::uint8_t type, state;
        int clears;
    } cases[] = {{1, 5, 1}, {3, 2, 1}, {1, 2, 1}, {1, 3, 0}};
    for (const auto& c : cases) {
        MarketStateRecord r{c.type, c.state};
        di->OnNotifyMarketState(&r);
        EXPECT_EQ(PostLog::Get().Count(DU_BOURSE_CLEARED), c.clears) << int(c.type) << "/" << int(c.state);
        // Count leaves the posts in the log, so without this each case would also count those of
        // the cases before it.
        PostLog::Get().Clear();
    }
    EXPECT_EQ(di->OnDataSrcState(1), 0);
    EXPECT_TRUE(Kinds().empty());
    di->OnDataSrcState(0);
    EXPECT_EQ(Kinds(), (std::vector<int>{DU_DATASRC_LOST}));
}

// A client's reader thread reports the link up (which logs in again) just as the program leaves:
// leaving waits for that thread, and must not hold what the thread's login needs.
class ClientReportingAtExit : public FakeClient {
public:
    // Joining inside the call makes leaving last as long as the reader's login. If the caller held
    // a lock that OnServerState needs, neither thread could go on.
    int InformExit() override {
        ++exits;
        std::thread reader([] {
            ServerStateRecord connected{1, 1, 0};
            CDataInterface::GetInstance()->OnServerState(&connected);
        });
        reader.join();
        return 1;
    }
};

TEST_F(StateTest, LeavingWaitsForAReaderThatLogsInMeanwhile) {
    ClientReportingAtExit reporting;
    CDataInterface::GetInstance()->SetInterfaces(&history, &reporting);
    // Leaving runs on a detached thread, so a deadlock fails the wait below instead of hanging the
    // test run. The thread shares ownership of the promise, which therefore outlives the test body
    // if that returns first.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> left = done->get_future();
    std::thread([done] {
        CDataInterface::GetInstance()->InformExit();
        done->set_value();
    }).detach();
    ASSERT_EQ(left.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "leaving waits on itself";
    EXPECT_EQ(reporting.exits, 1);
    EXPECT_EQ(history.exits, 1);
    EXPECT_EQ(reporting.logins.size(), 1u) << "the reader's login went through";
    // The local client is about to be destroyed, so the interface is pointed back at the fixture's
    // own.
    CDataInterface::GetInstance()->SetInterfaces(&history, &market);
}

}  // namespace
