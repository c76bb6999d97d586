// The notice pop-up: the category caption, the description reduced to plain text, the third line
// cut, the corner placement, one pop-up reused for every push, and its button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Gold/GoldTrader/PushNotice.h"
#include "core/TextConvert.h"
#include "platform/LayeredWindow.h"
#include "platform/OpenLink.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "platform/WndTestUtil.h"
#include "web/NewPopDlg.h"
#include "web/WebNoticeMgr.h"

namespace {

// Covers the notice pop-up in two layers: the text functions that shape caption and description,
// called directly, and the window that shows them. The window tests go through ShowPushNoticePopup
// and the functions that count, find and close pop-ups, which share one list for the whole
// process. Closing only hides a pop-up and keeps it in that list for reuse, until CloseNoticePopup
// or the teardown removes it. Links are caught by a hook and no browser opens.
std::string NewPopDlgU8(const CString& s) { return CStringToUtf8(s); }

// Falls back to a folder under the working directory when the variable is not set, and creates the
// folder first so that the picture can be written.
std::string NewPopDlgArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/web";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

TEST(NoticePopupText, CategoryCaptions) {
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::CategoryTitle(8)), "Service Notice");
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::CategoryTitle(99)), "My Message");
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::CategoryTitle(10)), "Latest Notice");
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::CategoryTitle(0)), "Latest Notice");
}

// A line break tag becomes a newline, &nbsp; a blank, and images and paragraph tags vanish. Only
// the first opening link tag is removed, while both closing ones go, as the case with two links
// shows. A tag that never closes stays as it is, so no text after it is lost.
TEST(NoticePopupText, DescriptionBecomesPlainText) {
    struct Case {
        const char16_t* html;
        const char* text;
    } cases[] = {
        {u"a<br/>b&nbsp;c<img src=\"x.png\"/>d", "a\nb cd"},
        {u"<p>x</p>", "x"},
        {u"see <a href=\"http://h\">here</a> now", "see here now"},
        {u"<a href=\"1\">one</a> <a href=\"2\">two</a>", "one <a href=\"2\">two"},
        {u"tail <img src=never-closed", "tail <img src=never-closed"},
        {u"<a no-close", "<a no-close"},
    };
    for (const Case& c : cases) EXPECT_EQ(NewPopDlgU8(CNewPopDlg::ReduceHtml(c.html)), c.text) << NewPopDlgU8(c.html);
}

// Long text is cut to at most 20 characters plus dots. A space from index 11 on moves the cut back
// to it, so that no word is split; an earlier space, such as the one at index 3 in the last case,
// would waste too much of the line and is ignored.
TEST(NoticePopupText, ThirdLineIsCutAtASpace) {
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::ThirdLine(u"aaaaaaaaaaaaaaa bbbbbbbbb")), "aaaaaaaaaaaaaaa...");
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::ThirdLine(u"aaaaaaaaaaaaaaaaaaaaaaaaa")), "aaaaaaaaaaaaaaaaaaaa...");
    EXPECT_EQ(NewPopDlgU8(CNewPopDlg::ThirdLine(u"aaa bbbbbbbbbbbbbbbbbbbbb")), "aaa bbbbbbbbbbbbbbbb...") << "space before index 11";
}

class NoticePopup : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetOpenWebLinkHook([this](const CString& u) { opened.push_back(NewPopDlgU8(u)); });
    }
    // The pop-ups outlive a single test, so they are destroyed here; otherwise the next test would
    // find a reused window and a wrong count.
    void TearDown() override {
        DestroyAllNoticePopups();
        platform::SetOpenWebLinkHook(nullptr);
        // A click sends a usage event from a worker; it must not outlive the test process's exit.
        platform::WaitForWorkerThreads(20000);
    }
    static PushNotice Notice(int id, const char16_t* url) {
        PushNotice n;
        n.dataId = id;
        n.subColumn = 8;
        n.title = u"Server maintenance tonight";
        // Reduces to three lines, the last one long enough to be cut.
        n.description = u"<p>Trading pauses from 02:00 to 04:00.</p><br/>Orders stay in the book.<br/>Third line of the "
                        u"notice text runs long";
        n.url = url;
        return n;
    }
    std::vector<std::string> opened;
};

TEST_F(NoticePopup, OnePopupInTheCornerIsReused) {
    ShowPushNoticePopup(Notice(1, u""));
    ASSERT_EQ(NoticePopupCount(), 1);
    CNewPopDlg* pop = FindOldestNoticePopup();
    ASSERT_TRUE(pop && pop->IsWindowVisible());
    CString caption;
    pop->GetWindowText(caption);
    EXPECT_EQ(NewPopDlgU8(caption), "Service Notice");
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    CRect rc;
    pop->GetWindowRect(&rc);
    EXPECT_EQ(rc.right, work.right);
    EXPECT_EQ(rc.bottom, work.bottom);
    EXPECT_EQ(rc.Width(), CNewPopDlg::kWidth);

    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(pop->GetSafeHwnd(), img));
    EXPECT_EQ(img.Pixel(3, 3), RGB(0x1A, 0x1A, 0x1A));
    EXPECT_EQ(img.Pixel(216, 121), RGB(0x49, 0x47, 0x49)) << "the button";
    // Counts the pixels that differ from the background colour. The limit of 50 shows that
    // something was drawn there without depending on the exact font rendering.
    auto inked = [&](const CRect& r) {
        const int area = r.Width() * r.Height();
        return area - img.CountColour(r, RGB(0x1A, 0x1A, 0x1A));
    };
    EXPECT_GT(inked(CRect(10, 13, 285, 32)), 50) << "the title is drawn";
    EXPECT_GT(inked(CRect(13, 54, 285, 72)), 50) << "body line 1";
    EXPECT_GT(inked(CRect(13, 90, 285, 110)), 50) << "body line 3";
    platform::RenderWindowToPng(pop->GetSafeHwnd(), NewPopDlgArtefact("notice_popup"));

    ShowPushNoticePopup(Notice(2, u""));
    EXPECT_EQ(NoticePopupCount(), 1);
    // The same window object takes the second notice; only its content and notice id change.
    EXPECT_EQ(FindOldestNoticePopup(), pop);
    EXPECT_EQ(pop->m_nNoticeId, 2);
}


// A pop-up made without a parent tells the session window that it closed, so it can go for good.
TEST_F(NoticePopup, AClosedPopupTellsItsOwner) {
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreatePopup());
    owner.Watch({WM_PUSH_CLOSE});
    SetNoticePopupOwner(owner.GetSafeHwnd());
    ShowPushNoticePopup(Notice(3, u""));
    CNewPopDlg* pop = FindOldestNoticePopup();
    ASSERT_TRUE(pop);
    const HWND hwnd = pop->GetSafeHwnd();
    pop->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(pop->IsWindowVisible());
    // The message to the owner is recorded only once the queue has been pumped.
    platform::PumpPending();
    ASSERT_EQ(owner.seen.size(), 1u);
    EXPECT_EQ(owner.seen[0].w, reinterpret_cast<WPARAM>(hwnd));
    // Hiding left the window in the list; this call, made with the handle from the message, is
    // what removes it.
    CloseNoticePopup(hwnd);
    EXPECT_EQ(NoticePopupCount(), 0);
    // Cleared before the owner is destroyed, so that no later pop-up reports to a dead window.
    SetNoticePopupOwner(nullptr);
    owner.DestroyWindow();
}

TEST_F(NoticePopup, ButtonOpensTheWebPageOrTheMessageCentre) {
    ShowPushNoticePopup(Notice(3, u"https://broker.example/n/3"));
    CNewPopDlg* pop = FindOldestNoticePopup();
    ASSERT_TRUE(pop);
    using namespace platform::testinput;
    // The point lies on the button; the one used further down has the same height but lies to the
    // left of it.
    SendMouse(pop->GetSafeHwnd(), Mouse::Press, Button::Left, {240, 120}, 0);
    SendMouse(pop->GetSafeHwnd(), Mouse::Release, Button::Left, {240, 120}, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://broker.example/n/3");
    EXPECT_FALSE(pop->IsWindowVisible()) << "closed after the click, kept for the next notice";
    EXPECT_EQ(NoticePopupCount(), 1);

    // Without an address and without a notice manager: only closes.
    ASSERT_EQ(CWebNoticeMgr::GetInstance(), nullptr);
    ShowPushNoticePopup(Notice(4, u""));
    pop->ClickButton();
    // opened keeps growing through the test, so 1 still means the first click alone.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(pop->IsWindowVisible());
    // A click beside the button does nothing.
    ShowPushNoticePopup(Notice(5, u"https://broker.example/n/5"));
    SendMouse(pop->GetSafeHwnd(), Mouse::Press, Button::Left, {20, 120}, 0);
    SendMouse(pop->GetSafeHwnd(), Mouse::Release, Button::Left, {20, 120}, 0);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(pop->IsWindowVisible());
    CloseNoticePopup(pop->GetSafeHwnd());
    EXPECT_EQ(NoticePopupCount(), 0);
}

}  // namespace
