// The notification base: posts in registration order, to duplicates twice, nothing without
// windows, and one freed record per window for K-line requests.
#include "data/DataBase.h"
#include "platform/MessageQueue.h"
#include "platform/Wnd.h"

#include "DataTestUtil.h"

namespace {

class DataBaseTest : public DataFixture {};

TEST_F(DataBaseTest, PostsToEveryWindowInOrder) {
    CDataBase store;
    store.Notify(DU_PRODUCT, 7);
    EXPECT_TRUE(PostLog::Get().Take().empty()) << "no window, no post";
    store.AddWnd(FakeWnd(1));
    store.AddWnd(FakeWnd(2));
    store.AddWnd(FakeWnd(1));
    store.Notify(DU_PRODUCT, 7);
    const auto posts = PostLog::Get().Take();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].wnd, FakeWnd(1));
    EXPECT_EQ(posts[1].wnd, FakeWnd(2));
    EXPECT_EQ(posts[2].wnd, FakeWnd(1));
    EXPECT_EQ(posts[0].kind, DU_PRODUCT);
    EXPECT_EQ(posts[0].lp, 7);
    store.RemoveWnd(FakeWnd(1));
    store.Notify(DU_SNAPSHOT, 1);
    EXPECT_EQ(PostLog::Get().Take().size(), 1u);
}

TEST_F(DataBaseTest, KLineRequestRecordPerWindow) {
    CDataBase store;
    store.AddWnd(FakeWnd(1));
    store.AddWnd(FakeWnd(2));
    store.NotifyKLineRequest({5, 100, -1});
    const auto posts = PostLog::Get().Take();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].kind, DU_KLINE_REQUEST);
    EXPECT_NE(posts[0].lp, posts[1].lp) << "each window gets its own record";
}

// A window that keeps the data updates it is sent, the K-line request's record taken over.
class UpdateWindow : public CWnd {
public:
    struct Got {
        int kind;
        LPARAM lp;
        KLineRequestNote note;
    };
    std::vector<Got> got;

    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_DATA_UPDATE) {
            Got g{static_cast<int>(w), l, {}};
            if (w == DU_KLINE_REQUEST) g.note = *platform::TakePayload<KLineRequestNote>(l);
            got.push_back(g);
            return 0;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

TEST_F(DataBaseTest, RealWindowsGetTheMessageAndGoneWindowsAreSkipped) {
    CDataBase::SetPostHook(nullptr);
    UpdateWindow live, gone;
    ASSERT_TRUE(live.CreateEx(0, u"KvzDataSink", u"live", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(gone.CreateEx(0, u"KvzDataSink", u"gone", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    const HWND goneHandle = gone.m_hWnd;
    gone.DestroyWindow();
    CDataBase store;
    // Gone and never-made windows stand first: the live one behind them still gets every notice.
    store.AddWnd(goneHandle);
    store.AddWnd(reinterpret_cast<HWND>(0x7777));
    store.AddWnd(live.m_hWnd);
    store.Notify(DU_PRODUCT, 1);
    store.NotifyKLineRequest({1, 2, 1});  // the undelivered records are freed (checked by LeakSanitizer)
    ASSERT_TRUE(platform::PumpUntil([&] { return live.got.size() >= 2; }));
    platform::PumpPending();
    ASSERT_EQ(live.got.size(), 2u);
    EXPECT_EQ(live.got[0].kind, DU_PRODUCT);
    EXPECT_EQ(live.got[0].lp, 1);
    EXPECT_EQ(live.got[1].kind, DU_KLINE_REQUEST);
    EXPECT_EQ(live.got[1].note.productId, 1);
    EXPECT_EQ(live.got[1].note.pos, 2);
    EXPECT_EQ(live.got[1].note.direction, 1);
    EXPECT_TRUE(gone.got.empty()) << "a destroyed window is not called";

    // A window destroyed while its notices wait drops them (its record freed) and the rest go on.
    UpdateWindow late;
    ASSERT_TRUE(late.CreateEx(0, u"KvzDataSink", u"late", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    store.RemoveWnd(goneHandle);
    store.AddWnd(late.m_hWnd);
    live.got.clear();
    store.NotifyKLineRequest({3, 4, -1});
    late.DestroyWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return !live.got.empty(); }));
    platform::PumpPending();
    ASSERT_EQ(live.got.size(), 1u);
    EXPECT_EQ(live.got[0].note.productId, 3);
    EXPECT_TRUE(late.got.empty());
    live.DestroyWindow();
    CDataBase::SetPostHook(&PostLog::Hook);
}

}  // namespace
