/*
 * Exercises the platform layer's Win32-style message queue through real windows: posts and sends
 * across threads, payload ownership, peeking, pre-translation, coalesced posts and the quit loop.
 * The test thread plays the UI thread: it creates the windows and runs the pump itself, so posted
 * messages wait until a test pumps, which lets a test inspect the queue first. Windows record the
 * messages named to Watch in seen, or answer through onMessage. The queue is shared between tests,
 * so the fixture settles it before and after each one.
 */
#include <atomic>
#include <thread>

#include "WndTestUtil.h"
#include "platform/PostCoalesced.h"

namespace {

constexpr UINT kMsgA = WM_USER + 1;
constexpr UINT kMsgB = WM_USER + 2;

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override { SettleQueue(); }
    void TearDown() override {
        // The hook set by the pre-translation test captures that test's locals by reference, so it
        // has to be gone before the queue is touched again.
        platform::SetAppPreTranslate(nullptr);
        SettleQueue();
    }
};

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderFromManyThreads) {
    RecordingWnd w;
    w.Watch({kMsgA});
    ASSERT_TRUE(w.CreatePopup());
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) ::PostMessage(w.m_hWnd, kMsgA, static_cast<WPARAM>(t), i);
        });
    for (auto& th : threads) th.join();
    // The senders are joined, so all 4 * 200 = 800 posts have been made before the first one is
    // delivered.
    ASSERT_TRUE(platform::PumpUntil([&] { return w.seen.size() == kThreads * kPerThread; }));
    // Per sender the order is kept.
    std::vector<LPARAM> last(kThreads, -1);
    // Senders may interleave, so each has its own counter: wParam is the thread number and lParam
    // its running index. Starting at -1 makes 0 the first index expected; a lost, doubled or
    // swapped message breaks the +1 step.
    for (const Seen& s : w.seen) {
        EXPECT_EQ(s.l, last[s.w] + 1);
        last[s.w] = s.l;
    }
}

TEST_F(MessageQueueTest, SendFromWorkerReturnsHandlerResultOnUiThread) {
    RecordingWnd w;
    std::thread::id handlerThread;
    w.onMessage = [&](UINT m, WPARAM wp, LPARAM lp, bool* handled) -> LRESULT {
        if (m != kMsgA) return 0;
        *handled = true;
        handlerThread = std::this_thread::get_id();
        return static_cast<LRESULT>(wp * 10 + static_cast<WPARAM>(lp));
    };
    ASSERT_TRUE(w.CreatePopup());
    // -1 means no answer yet; the handler's 4 * 10 + 2 = 42 cannot be mistaken for it.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = ::SendMessage(w.m_hWnd, kMsgA, 4, 2); });
    // The worker stays blocked in SendMessage until this thread runs the handler, so the pump must
    // come before the join. Joining first would leave the two threads waiting for each other.
    ASSERT_TRUE(platform::PumpUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    // On the UI thread the call is direct.
    EXPECT_EQ(::SendMessage(w.m_hWnd, kMsgA, 1, 5), 15);
}

TEST_F(MessageQueueTest, SendFromWorkerReturnsZeroWhenUiShutsDown) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreatePopup());
    std::atomic<bool> done{false};
    std::atomic<LRESULT> result{-1};
    // Nobody pumps: the UI thread is "busy" until it starts shutting down.
    std::thread worker([&] {
        result = ::SendMessage(w.m_hWnd, kMsgA, 0, 0);
        done = true;
    });
    // Gives the worker time to get into its send. A slow start cannot fail the next check, because
    // done is still false then too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done.load());
    // Shutdown alone must release the blocked sender: nothing pumps before the join, so a send
    // that kept waiting would hang the test here.
    platform::BeginShutdown();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(::SendMessage(w.m_hWnd, kMsgA, 0, 0), 0) << "UI thread still answers itself";
    // The result is already 0, so a second 0 would prove nothing; adding 7 shows that this send
    // really came back.
    std::thread late([&] { result = ::SendMessage(w.m_hWnd, kMsgA, 0, 0) + 7; });
    late.join();
    EXPECT_EQ(result.load(), 7) << "a send after shutdown returns at once";
}

TEST_F(MessageQueueTest, MessagesToDestroyedWindowAreNoOps) {
    auto* w = new RecordingWnd;
    ASSERT_TRUE(w->CreatePopup());
    // Copied while the object lives, since the checks below need the handle after w is deleted.
    const HWND h = w->m_hWnd;
    int freed = 0;
    struct Payload {
        int* counter;
        // Writes through counter, so counter must be set before a payload can be destroyed.
        ~Payload() { ++*counter; }
    };
    auto payload = std::make_unique<Payload>();
    payload->counter = &freed;
    ASSERT_TRUE(platform::PostPayload(h, kMsgA, 0, std::move(payload)));
    delete w;  // destroys the window with the message still queued
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(::PostMessage(h, kMsgA, 0, 0));
    EXPECT_EQ(::SendMessage(h, kMsgA, 0, 0), 0);
    // This thread goes straight into the join without pumping, so a send to a dead window must
    // return without waiting for the UI thread.
    std::thread worker([&] { EXPECT_EQ(::SendMessage(h, kMsgA, 0, 0), 0); });
    worker.join();
    platform::PumpPending();
    // Counted after a pump, so it does not matter whether the payload goes with the window or when
    // its message comes up. Exactly 1 rules out both a leak and a double free.
    EXPECT_EQ(freed, 1) << "the undelivered payload is freed by the queue";
    // Every other call on the stale handle is harmless too.
    RECT rc{1, 2, 3, 4};
    EXPECT_FALSE(GetClientRect(h, &rc));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_FALSE(SetWindowTextW(h, u"x"));
    EXPECT_EQ(GetParent(h), nullptr);
    EXPECT_EQ(CWnd::FromHandle(h), nullptr);
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1234)));
}

TEST_F(MessageQueueTest, PayloadReachesReceiverWhoFreesIt) {
    RecordingWnd w;
    CString got;
    w.onMessage = [&](UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
        if (m != kMsgA) return 0;
        *handled = true;
        // The lParam carries the payload, which is taken once here; got keeps the text for the
        // check after the pump.
        got = *platform::TakePayload<CString>(lp);
        return 0;
    };
    ASSERT_TRUE(w.CreatePopup());
    std::thread worker([&] { platform::PostString(w.m_hWnd, kMsgA, 0, CString(u"行情 ok")); });
    // Joining before the pump works here because a post, unlike a send, does not wait for the
    // receiver.
    worker.join();
    ASSERT_TRUE(platform::PumpUntil([&] { return !got.IsEmpty(); }));
    EXPECT_EQ(got, CString(u"行情 ok"));
}

TEST_F(MessageQueueTest, PeekMessageRemovesByRangeOnly) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreatePopup());
    RecordingWnd other;
    ASSERT_TRUE(other.CreatePopup());
    // Queue without letting the UI run.
    ::PostMessage(w.m_hWnd, kMsgA, 1, 0);
    ::PostMessage(w.m_hWnd, WM_USER + 50, 2, 0);
    ::PostMessage(other.m_hWnd, kMsgA, 3, 0);
    ::PostMessage(w.m_hWnd, kMsgB, 4, 0);

    MSG m{};
    // PM_NOREMOVE leaves the message queued, so the loop below meets it again: it removes wParam 1
    // and 4, skipping WM_USER + 50 (out of range) and 3 (the other window).
    EXPECT_TRUE(PeekMessage(&m, w.m_hWnd, kMsgA, kMsgB, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    int removed = 0;
    while (PeekMessage(&m, w.m_hWnd, kMsgA, kMsgB, PM_REMOVE)) ++removed;
    EXPECT_EQ(removed, 2) << "only w's messages within the range";
    EXPECT_FALSE(PeekMessage(&m, w.m_hWnd, kMsgA, kMsgB, PM_NOREMOVE));
    // The rest is still delivered, in order.
    w.Watch({kMsgA, kMsgB, WM_USER + 50});
    other.Watch({kMsgA});
    platform::PumpPending();
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0].msg, WM_USER + 50u);
    ASSERT_EQ(other.seen.size(), 1u);
    EXPECT_EQ(other.seen[0].w, 3u);
}

class PreTranslatingWnd : public RecordingWnd {
public:
    std::vector<UINT> pre;
    UINT swallow = 0;
    // Records the message before deciding, so a swallowed one still shows in pre. A nonzero result
    // stops the message from being dispatched.
    BOOL PreTranslateMessage(MSG* msg) override {
        pre.push_back(msg->message);
        return msg->message == swallow;
    }
};

TEST_F(MessageQueueTest, PostedMessagesPassPreTranslateAppFirstThenWindowChain) {
    PreTranslatingWnd top;
    ASSERT_TRUE(top.CreatePopup());
    PreTranslatingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 100, CRect(0, 0, 50, 50)));
    child.Watch({kMsgA, kMsgB});
    std::vector<std::string> order;
    top.swallow = kMsgB;
    // The window chain is walked from inside the hook, which is why "app" is noted before any
    // window sees the message. Passing the walk's result on is what lets top's refusal of kMsgB
    // stop its delivery to child.
    platform::SetAppPreTranslate([&](MSG* m) -> BOOL {
        order.push_back("app");
        return platform::WalkPreTranslateTree(m);
    });
    ::PostMessage(child.m_hWnd, kMsgA, 0, 0);
    ::PostMessage(child.m_hWnd, kMsgB, 0, 0);
    platform::PumpPending();
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(child.pre, (std::vector<UINT>{kMsgA, kMsgB}));
    EXPECT_EQ(top.pre, (std::vector<UINT>{kMsgA, kMsgB})) << "the chain climbs to the parent";
    EXPECT_EQ(child.Messages(), (std::vector<UINT>{kMsgA})) << "the parent swallowed B";
    // A sent message does not go through pre-translation.
    ::SendMessage(child.m_hWnd, kMsgA, 0, 0);
    EXPECT_EQ(child.pre.size(), 2u);
}

// Coalesced posts from several threads: one waiting message per window, id and values; the mark
// goes when the message leaves the queue (handled, peeked out or dropped), before its handler runs,
// so a post made by the handler itself is queued again.
TEST_F(MessageQueueTest, CoalescedPostsQueueOncePerWindowIdAndValuesUntilTaken) {
    RecordingWnd w, other;
    ASSERT_TRUE(w.CreatePopup());
    ASSERT_TRUE(other.CreatePopup());
    w.Watch({kMsgA, kMsgB});
    other.Watch({kMsgA});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Nothing pumps meanwhile, so the first post of each kind keeps waiting and later ones
            // merge into it: 4 * 500 posts to w shrink to three (lParam 0, 1 and 2), and as many
            // to other shrink to one. A merged post still reports success.
            for (int i = 0; i < 500; ++i) {
                EXPECT_TRUE(platform::PostCoalesced(w.m_hWnd, kMsgA, 1, i % 3));
                EXPECT_TRUE(platform::PostCoalesced(other.m_hWnd, kMsgA, 1, 0));
            }
        });
    for (auto& th : threads) th.join();
    platform::PostCoalesced(w.m_hWnd, kMsgB, 1, 0);
    EXPECT_EQ(platform::CountPosted(w.m_hWnd, kMsgA), 3u) << "one per lParam";
    // Message 0 counts every id: three kMsgA and one kMsgB. A null window counts every window: w's
    // three kMsgA and other's one.
    EXPECT_EQ(platform::CountPosted(w.m_hWnd, 0), 4u);
    EXPECT_EQ(platform::CountPosted(nullptr, kMsgA), 4u);
    ::PostMessage(w.m_hWnd, kMsgA, 1, 0);  // a plain post is never merged
    EXPECT_EQ(platform::CountPosted(w.m_hWnd, kMsgA), 4u);

    // The handler posts its own message again: queued anew and handled once more.
    int again = 1;
    w.onMessage = [&](UINT msg, WPARAM, LPARAM l, bool*) -> LRESULT {
        // The counter lets the first kMsgB post once more and the second one not; without it the
        // handler would feed the pump forever.
        if (msg == kMsgB && again-- > 0) {
            EXPECT_TRUE(platform::PostCoalesced(w.m_hWnd, kMsgB, 1, l));
        }
        return 0;
    };
    platform::PumpPending();
    EXPECT_EQ(platform::CountPosted(nullptr, 0), 0u);
    int a = 0, b = 0;
    for (const Seen& s : w.seen) (s.msg == kMsgA ? a : b) += 1;
    // Three merged posts and the plain one make 4; kMsgB and its repost make 2.
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(other.seen.size(), 1u);

    // Taken out by PeekMessage or dropped with the queue: the next post is queued again.
    platform::PostCoalesced(w.m_hWnd, kMsgA, 1, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, w.m_hWnd, kMsgA, kMsgA, PM_REMOVE));
    // Had the peek left the mark behind, this post would merge into a message no longer queued and
    // the count would be 0. The reset below is checked the same way.
    platform::PostCoalesced(w.m_hWnd, kMsgA, 1, 0);
    EXPECT_EQ(platform::CountPosted(w.m_hWnd, kMsgA), 1u);
    platform::ResetMessageQueue();
    platform::PostCoalesced(w.m_hWnd, kMsgA, 1, 0);
    EXPECT_EQ(platform::CountPosted(w.m_hWnd, kMsgA), 1u);
    // A window that is gone gets nothing.
    const HWND gone = other.m_hWnd;
    other.DestroyWindow();
    EXPECT_FALSE(platform::PostCoalesced(gone, kMsgA, 1, 0));
    EXPECT_EQ(platform::CountPosted(gone, 0), 0u);
}

TEST_F(MessageQueueTest, GetMessageLoopEndsOnQuit) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreatePopup());
    std::thread worker([&] {
        ::PostMessage(w.m_hWnd, kMsgA, 7, 0);
        // Called on the worker, yet it must end the loop on the test thread, so the quit request
        // is not tied to the thread that makes it.
        PostQuitMessage(3);
    });
    worker.join();
    MSG m{};
    std::vector<UINT> got;
    // GetMessage returns FALSE for WM_QUIT but still fills m, so the exit code 3 can be read from
    // wParam after the loop. The message posted before the quit is delivered first.
    while (GetMessage(&m, nullptr, 0, 0)) {
        got.push_back(m.message);
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(got, (std::vector<UINT>{kMsgA}));
}

}  // namespace
