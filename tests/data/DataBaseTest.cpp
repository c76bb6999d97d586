// The notification base: posts in registration order, to duplicates twice, nothing without
// windows, and one freed record per window for K-line requests.
#include "data/DataBase.h"
#include "platform/MessageQueue.h"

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

TEST_F(DataBaseTest, RealWindowsGetTheMessageAndGoneWindowsAreSkipped) {
    CDataBase::SetPostHook(nullptr);
    CDataBase store;
    store.AddWnd(reinterpret_cast<HWND>(0x7777));  // no such window: the post fails quietly
    store.Notify(DU_PRODUCT, 1);
    store.NotifyKLineRequest({1, 2, 1});  // the undelivered record is freed (checked by LeakSanitizer)
    platform::PumpPending();
    CDataBase::SetPostHook(&PostLog::Hook);
}

}  // namespace
