// The acknowledgement queue between the gateway client's thread and the user-interface thread,
// and the register that matches answers to requests by sequence number.
#include <atomic>
#include <set>
#include <thread>

#include "TradeFixture.h"

namespace {

// Drives the acknowledgement queue from several threads and the request register from one, telling
// items apart by sequence number. A pushed command belongs to the queue until PopCmd hands it
// back, and then the reader deletes it. The number packs producer and position as producer *
// 100000 + n, so command 2999 of producer 3 is 302999; n must stay below 100000 or the numbers of
// two producers would overlap.
struct NumberedCmd : kvz3::CAckCmd {
    NumberedCmd(int producer, int n) : kvz3::CAckCmd(kvz3::CMD_ORDER_ADD, static_cast<std::uint32_t>(producer * 100000 + n)) {}
};

}  // namespace

using TradeQueueTest = TradeStoreTest;

TEST_F(TradeQueueTest, ConcurrentPushAndPopLoseAndDuplicateNothing) {
    constexpr int kProducers = 4, kEach = 3000;
    // Holds the producers back until the readers have been created too, so that pushing and
    // popping overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            while (!go) std::this_thread::yield();
            for (int n = 0; n < kEach; ++n) store.PushCmd(new NumberedCmd(p, n));
        });
    }
    // Two readers drain at the same time, as a second message may arrive while one drains.
    std::mutex m;
    std::vector<std::uint32_t> seen;
    std::atomic<int> total{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            // Each reader collects into its own vector and takes the lock once at the end. A lock
            // around every pop would make the readers take turns and hide the contention under
            // test.
            std::vector<std::uint32_t> mine;
            // A null from PopCmd only means the queue is empty at that moment, as producers may
            // still be pushing, so the readers stop on the shared count of 12000 instead.
            while (total < kProducers * kEach) {
                if (kvz3::CAckCmd* c = store.PopCmd()) {
                    mine.push_back(c->GetSeq());
                    delete c;
                    ++total;
                } else {
                    std::this_thread::yield();
                }
            }
            std::lock_guard<std::mutex> g(m);
            seen.insert(seen.end(), mine.begin(), mine.end());
        });
    }
    go = true;
    for (auto& t : producers) t.join();
    for (auto& t : readers) t.join();

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kProducers * kEach));
    // One command lost and another delivered twice would leave the size right, but the set would
    // then hold fewer than 12000 numbers.
    std::set<std::uint32_t> unique(seen.begin(), seen.end());
    EXPECT_EQ(unique.size(), seen.size());
    EXPECT_EQ(store.PopCmd(), nullptr);
    EXPECT_EQ(store.QueuedCommandCount(), 0u);
}

// Order is checked with a single reader, because two readers could record their commands in a
// different order from the one they were popped in.
TEST_F(TradeQueueTest, OneReaderGetsEachProducersCommandsInPushOrder) {
    std::thread producer([&] {
        for (int n = 0; n < 2000; ++n) store.PushCmd(new NumberedCmd(1, n));
    });
    int expected = 0;
    while (expected < 2000) {
        if (kvz3::CAckCmd* c = store.PopCmd()) {
            // Producer 1 numbers its commands from 100000, so the first is 100000 and the last
            // 101999.
            ASSERT_EQ(c->GetSeq(), static_cast<std::uint32_t>(100000 + expected));
            delete c;
            ++expected;
        }
    }
    producer.join();
}

TEST_F(TradeQueueTest, DrainingAppliesEveryQueuedCommandAndEmptyPopReturnsAtOnce) {
    EXPECT_EQ(store.PopCmd(), nullptr);
    // Producer 0 adds no offset, so the sequence numbers are simply 0, 1 and 2.
    for (int n = 0; n < 3; ++n) store.PushCmd(new NumberedCmd(0, n));
    std::vector<std::uint32_t> got;
    while (kvz3::CAckCmd* c = store.PopCmd()) {
        got.push_back(c->GetSeq());
        delete c;
    }
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(store.PopCmd(), nullptr);
    store.PushCmd(nullptr);  // a null command is not queued
    EXPECT_EQ(store.QueuedCommandCount(), 0u);
}

// Neither clearing call may empty the queue. An acknowledgement can therefore outlive its request,
// and code that handles it must expect FindRequest to give null.
TEST_F(TradeQueueTest, ClearingTheListsForgetsRequestsButKeepsQueuedCommands) {
    store.AddRequest(300, TRADE_REQ_MARKET);
    store.PushCmd(new NumberedCmd(0, 7));
    store.ClearTradeLists();
    store.ClearAll();
    EXPECT_EQ(store.FindRequest(300), nullptr);
    kvz3::CAckCmd* c = store.PopCmd();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetSeq(), 7u);
    delete c;
}

TEST_F(TradeQueueTest, RegisterMatchesAnswersBySequenceNumber) {
    store.AddRequest(257, TRADE_REQ_MARKET);
    store.AddRequest(258, TRADE_REQ_PEND);
    store.AddRequest(259, TRADE_REQ_CANCEL);
    store.AddRequest(257, TRADE_REQ_SLTP);  // a repeated sequence keeps its first kind

    struct Case {
        std::uint32_t seq;
        std::int32_t kind;  // 0 = not registered
    } cases[] = {{257, TRADE_REQ_MARKET}, {258, TRADE_REQ_PEND}, {259, TRADE_REQ_CANCEL}, {256, 0}, {0, 0}};
    for (const auto& c : cases) {
        const TradeRequest* r = store.FindRequest(c.seq);
        if (c.kind == 0) {
            EXPECT_EQ(r, nullptr) << c.seq;
        } else {
            ASSERT_NE(r, nullptr) << c.seq;
            EXPECT_EQ(r->seq, c.seq);
            EXPECT_EQ(r->kind, c.kind);
        }
    }
    store.RemoveRequest(258);
    store.RemoveRequest(999);  // unknown: nothing
    EXPECT_EQ(store.FindRequest(258), nullptr);
    EXPECT_NE(store.FindRequest(259), nullptr);
    // 257 and 259 remain: the repeated 257 was never stored twice, and removing the unknown 999
    // changed nothing.
    EXPECT_EQ(store.GetRequestCount(), 2u);
}

TEST_F(TradeQueueTest, SessionSlotsKeepValuesAndResetCounters) {
    store.SetPassword(u"secret");
    store.SetServerTime(1700000000);
    store.SetServerTime(0);  // ignored
    EXPECT_EQ(store.GetLoginPassword(), CString(u"secret"));
    EXPECT_EQ(store.GetSessionServerTime(), 1700000000);

    store.m_dTotals[0] = 5;
    store.m_nFirstServerTime = 9;
    store.m_bConnected = 1;
    // Unlike the other counters, which go back to 0, the session user id goes back to 1.
    store.m_nSessionUserId = 42;
    EXPECT_TRUE(store.ResetCounters());
    EXPECT_EQ(store.m_dTotals[0], 0);
    EXPECT_EQ(store.m_nFirstServerTime, 0);
    EXPECT_EQ(store.m_bConnected, 0);
    EXPECT_EQ(store.m_nSessionUserId, 1u);
    EXPECT_EQ(store.GetOrderOwner(), 0u);
}

TEST_F(TradeQueueTest, NotifyPostsToEveryWindowInRegistrationOrder) {
    // Only the addresses matter, as window handles to compare; the recording callback never looks
    // behind them.
    int a = 0, b = 0;
    store.AddWnd(&a);
    store.AddWnd(&b);
    store.AddWnd(&a);  // twice registered, twice told
    store.Notify(DU_TRADE_SYMBOL_ADD, 12);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].wnd, &a);
    EXPECT_EQ(posted[1].wnd, &b);
    EXPECT_EQ(posted[2].wnd, &a);
    for (const auto& p : posted) {
        EXPECT_EQ(p.msg, WM_DATA_UPDATE);
        // The update kind travels in wp and its value in lp, the same pair for each registration.
        EXPECT_EQ(p.wp, static_cast<WPARAM>(DU_TRADE_SYMBOL_ADD));
        EXPECT_EQ(p.lp, 12);
    }
}
