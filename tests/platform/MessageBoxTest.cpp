#include <atomic>
#include <thread>

#include "WndTestUtil.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ShownMessageBoxes.h"
#include "platform/Resource.h"

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { SettleQueue(); }
    void TearDown() override {
        platform::SetMessageBoxHook(nullptr);
        SettleQueue();
    }
};

TEST_F(MessageBoxTest, HookSeesTheRequestAndGivesTheAnswer) {
    std::vector<platform::MessageBoxRequest> seen;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        seen.push_back(r);
        return IDNO;
    });
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreatePopup());
    EXPECT_EQ(owner.MessageBox(u"确认平仓?", u"提示", MB_YESNO | MB_ICONQUESTION), IDNO);
    platform::Resource::RegisterString(61234, CString(u"保证金不足"));
    EXPECT_EQ(AfxMessageBox(61234u, MB_OKCANCEL), IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].owner, owner.m_hWnd);
    EXPECT_EQ(seen[0].text, CString(u"确认平仓?"));
    EXPECT_EQ(seen[0].caption, CString(u"提示"));
    EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].text, CString(u"保证金不足"));
    // A stale owner is dropped, not passed on.
    owner.DestroyWindow();
    MessageBoxW(reinterpret_cast<HWND>(0x10000), u"x", nullptr, MB_OK);
    EXPECT_EQ(seen.back().owner, nullptr);
}

TEST_F(MessageBoxTest, WithoutAHookAHeadlessBoxAnswersItsDefaultButton) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first one
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_ICONERROR, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
    // A hook that declines (0) falls back to the same.
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return 0; });
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(MessageBoxTest, BoxFromAWorkerIsAnsweredOnTheUiThread) {
    std::atomic<bool> hookOnUi{false};
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
        hookOnUi = platform::IsUiThread();
        return IDRETRY;
    });
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = MessageBoxW(nullptr, u"连接断开", nullptr, MB_RETRYCANCEL); });
    EXPECT_TRUE(platform::PumpUntil([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDRETRY);
    EXPECT_TRUE(hookOnUi.load());
}

// A box a hook puts on the screen waits there, its owner's messages running meanwhile, until the
// session's end takes it away: it then answers as its Escape key would (Cancel where it has one).
TEST_F(MessageBoxTest, ABoxOnTheScreenEndsWithItsEscapeAnswer) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_OK | MB_ICONWARNING, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},  // no way out: its default button
    };
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreatePopup());
    for (const auto& c : cases) {
        int shownWhileWaiting = -1, ended = -1;
        platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
            // Runs once the box waits: queued from another thread, it comes after the showing.
            std::thread([&] {
                platform::RunOnUiThread([&] {
                    shownWhileWaiting = platform::ShownMessageBoxCount();
                    ended = platform::EndShownMessageBoxes();
                });
            }).join();
            return platform::kShowMessageBox;
        });
        EXPECT_EQ(owner.MessageBox(u"确认平仓?", u"提示", c.type), c.answer) << c.type;
        EXPECT_EQ(shownWhileWaiting, 1) << c.type;
        EXPECT_EQ(ended, 1) << c.type;
        EXPECT_EQ(platform::ShownMessageBoxCount(), 0);
        EXPECT_EQ(platform::OpenMessageBoxCount(), 0);
    }
}

// A box on the screen covers the windows under it, whichever of ours is on top there: what lies
// under the pointer is the box (its owner's handle stands for it), not a window behind it.
TEST_F(MessageBoxTest, AShownBoxIsTheWindowUnderThePointerOverItsArea) {
    RecordingWnd owner, above;
    ASSERT_TRUE(owner.CreatePopup(400, 300, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(above.CreatePopup(400, 300, WS_POPUP | WS_VISIBLE));
    CRect rc;
    owner.GetWindowRect(&rc);
    const POINT centre = rc.CenterPoint();
    ASSERT_EQ(::WindowFromPoint(centre), above.m_hWnd);
    HWND underBox = nullptr;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
        std::thread([&] {
            platform::RunOnUiThread([&] {
                underBox = ::WindowFromPoint(centre);
                platform::EndShownMessageBoxes();
            });
        }).join();
        return platform::kShowMessageBox;
    });
    owner.MessageBox(u"确认平仓?", u"提示", MB_OKCANCEL);
    EXPECT_EQ(underBox, owner.m_hWnd);
    EXPECT_EQ(::WindowFromPoint(centre), above.m_hWnd) << "the box gone, the window on top again";
}

}  // namespace
