/*
 * Tests the scope guard, the critical section and the semaphore, first apart and then together.
 * FakeLock replaces a real lock where a failed wait or the number of releases has to be observed.
 * The thread tests check exclusion by its effects: a flag not yet set, a counter with no lost
 * step, a queue whose entries each arrive once.
 */
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyAutoLock.h"
#include "core/MyCriticalSection.h"
#include "core/MySemaphore.h"

namespace {

// A lock whose wait can be told to fail, counting the Unlock calls it receives.
class FakeLock : public CMySyncObject {
public:
    explicit FakeLock(bool lockResult) : m_result(lockResult) {}
    bool Lock(DWORD) override { return m_result; }
    bool Unlock(LONG) override {
        ++unlocks;
        return true;
    }
    int unlocks = 0;

private:
    bool m_result;
};

TEST(CriticalSection, IsReentrantForItsOwnerAndExcludesOthers) {
    CMyCriticalSection cs;
    std::atomic<bool> otherEntered{false};
    std::thread other;
    {
        CMyAutoLock outer(cs);
        {
            CMyAutoLock inner(cs);  // a store method calling another of the same store
            EXPECT_TRUE(inner.IsLocked());
        }
        other = std::thread([&] {
            CMyAutoLock lock(cs);
            otherEntered = true;
        });
        // Gives the other thread time to get in, which it could do if the inner guard had released
        // the section. A slow start can only hide a failure, not cause one.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(otherEntered.load()) << "the section was released by the inner guard";
    }
    // Joined after the outer guard is gone; inside its scope the join would wait forever.
    other.join();
    EXPECT_TRUE(otherEntered.load());
}

TEST(CriticalSection, GuardsACounterUnderContention) {
    CMyCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CMyAutoLock lock(cs);
                // The pointer form of the guard, entered again while the section is held. counter
                // is a plain long, so broken exclusion would tend to show as a sum below 160000.
                CMyAutoLock again(&cs);
                ++counter;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 8L * 20000);
}

TEST(AutoLock, UnlocksOnlyWhatItLocked) {
    FakeLock failing(false);
    { CMyAutoLock guard(failing); EXPECT_FALSE(guard.IsLocked()); }
    EXPECT_EQ(failing.unlocks, 0);

    FakeLock working(true);
    try {
        CMyAutoLock guard(working);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(working.unlocks, 1) << "an exception must release the guarded block";
}

TEST(Semaphore, RefusesCountsBelowOneAndBeyondTheMaximum) {
    CMySemaphore sem(0, 2);
    EXPECT_FALSE(sem.Unlock(0));
    EXPECT_FALSE(sem.Unlock(-3));
    // A zero wait only asks whether a count is there.
    EXPECT_FALSE(sem.Lock(0)) << "a refused Unlock must not add a count";

    EXPECT_TRUE(sem.Unlock(2));
    EXPECT_FALSE(sem.Unlock(1)) << "beyond the maximum count";
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_FALSE(sem.Lock(0));
}

TEST(Semaphore, TimedWaitFailsAtOnceOrWaitsForARelease) {
    CMySemaphore sem;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sem.Lock(20));
    // Five milliseconds of slack for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));

    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sem.Unlock(1);
    });
    EXPECT_TRUE(sem.Lock(INFINITE));
    producer.join();
}

// The trade command queue: the semaphore counts the entries pushed under the section.
TEST(Semaphore, QueuePatternDeliversEveryEntryOnce) {
    CMyCriticalSection cs;
    CMySemaphore sem;
    std::deque<int> queue;
    constexpr int kProducers = 4, kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                CMyAutoLock lock(cs);
                queue.push_back(p * kEach + i);
                // Released while the section is held, so the entry and its count appear together
                // to the consumer.
                ASSERT_TRUE(sem.Unlock(1));
            }
        });
    std::vector<int> seen(kProducers * kEach, 0);
    int taken = 0;
    while (taken < kProducers * kEach) {
        CMyAutoLock lock(cs);
        if (queue.empty()) continue;
        // Cannot block: a non-empty queue seen under the section has its count already. Waiting
        // here with an empty queue would lock the producers out.
        ASSERT_TRUE(sem.Lock(INFINITE));
        // Values do not overlap between producers: number 1 pushes 2000 to 3999.
        ++seen[static_cast<std::size_t>(queue.front())];
        queue.pop_front();
        ++taken;
    }
    for (auto& th : producers) th.join();
    EXPECT_FALSE(sem.Lock(0));
    for (int v : seen) ASSERT_EQ(v, 1);
}

}  // namespace
