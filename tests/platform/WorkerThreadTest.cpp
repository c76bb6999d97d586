// Worker threads: the wait for the workers returns once their threads have ended, thread-local
// objects included (a TLS library frees its per-thread state there; a process that went on to
// exit before it reported that state as leaked).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/WorkerThread.h"

namespace {

std::atomic<int> g_cleaned{0};

struct PerThreadState {
    int uses = 0;
    ~PerThreadState() {
        // A slow end of the thread, as on a loaded machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        g_cleaned.fetch_add(1);
    }
};

TEST(WorkerThread, TheWaitEndsAfterTheWorkersThreadLocalStateIsGone) {
    g_cleaned = 0;
    constexpr int kWorkers = 6;
    std::atomic<int> ran{0};
    for (int i = 0; i < kWorkers; ++i) {
        ASSERT_TRUE(platform::StartWorkerThread([&ran] {
            thread_local PerThreadState state;
            ++state.uses;
            ran.fetch_add(1);
        }));
    }
    ASSERT_TRUE(platform::WaitForWorkerThreads(60000));
    EXPECT_EQ(ran.load(), kWorkers);
    EXPECT_EQ(g_cleaned.load(), kWorkers);
    EXPECT_EQ(platform::RunningWorkerThreads(), 0);

    // Workers started after the others ended, the ended ones joined on the way.
    for (int i = 0; i < kWorkers; ++i) ASSERT_TRUE(platform::StartWorkerThread([&ran] { ran.fetch_add(1); }));
    ASSERT_TRUE(platform::WaitForWorkerThreads(60000));
    EXPECT_EQ(ran.load(), 2 * kWorkers);
}

}  // namespace
