// The live-room pop-up: the schedule read and the session found, the folded card and the unfolded
// window with its banner at their places, the hover areas and the clicks of the banner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TextFaults.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/TextConvert.h"
#include "lang/TextRes.h"
#include "platform/LayeredWindow.h"
#include "controls/TextFitter.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "platform/web/WebBrowser.h"
#include "web/DlgLiveRoom.h"

namespace {

// getenv returns null for an unset variable, which must not reach the std::string constructor; the
// relative folder "artefacts" is used then. The folder is made on each call, and one that already
// exists is no error.
std::string DlgLiveRoomArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/web";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Fills the minute fields as ParseSchedule would, because the search for a session compares those
// and not the texts: "20:00" to "21:00" becomes 1200 to 1260.
LIVEROOM_INFO Session(const char* start, const char* end, const char* title) {
    LIVEROOM_INFO i;
    i.startTime = start;
    i.endTime = end;
    i.lecturer = "Lee";
    i.title = title;
    i.startMinutes = CDlgLiveRoom::Minutes(start);
    i.endMinutes = CDlgLiveRoom::Minutes(end);
    return i;
}

TEST(LiveRoomSchedule, ReadsSessionsWithALecturer) {
    // The pieces join into one document with four array elements. The one with an empty lecturer
    // and the bare number 7 are skipped without spoiling the rest, which leaves two. Times become
    // minutes after midnight: 09:30 is 9 * 60 + 30 = 570.
    const auto list = CDlgLiveRoom::ParseSchedule(
        R"({"result":0,"data":[{"startTime":"09:30","endTime":"10:15","lecturer":"Lee","title":"Gold"},)"
        R"({"startTime":"11:00","endTime":"12:00","lecturer":"","title":"nobody"},7,)"
        R"({"startTime":"20:00","endTime":"21:00","lecturer":"Wu","title":"Silver"}]})");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].startMinutes, 570);
    EXPECT_EQ(list[0].endMinutes, 615);
    EXPECT_EQ(list[1].title, "Silver");
    EXPECT_TRUE(CDlgLiveRoom::ParseSchedule(R"({"result":1,"data":[]})").empty()) << "not a success";
    EXPECT_TRUE(CDlgLiveRoom::ParseSchedule("{\"result\":0,\"data\":[").empty());
    // The hour needs its leading zero: this text gives 0, not 570.
    EXPECT_EQ(CDlgLiveRoom::Minutes("9:30"), 0) << "four characters or fewer";
}

TEST(LiveRoomSchedule, RunningBeforeNext) {
    // The list is out of order on purpose of the search: at 570 the session from 540 to 600 runs,
    // at 601 none does and the start at 720 wins over the one at 1200, although that stands first
    // in the list. At 1261 everything is over and the search fails; it does not go round to the
    // next morning.
    const std::vector<LIVEROOM_INFO> list = {Session("20:00", "21:00", "late"), Session("09:00", "10:00", "early"),
                                             Session("12:00", "13:00", "noon")};
    LIVEROOM_INFO found;
    bool running = false;
    ASSERT_TRUE(CDlgLiveRoom::FindSession(list, 9 * 60 + 30, found, running));
    EXPECT_TRUE(running);
    EXPECT_EQ(found.title, "early");
    ASSERT_TRUE(CDlgLiveRoom::FindSession(list, 10 * 60 + 1, found, running));
    EXPECT_FALSE(running);
    EXPECT_EQ(found.title, "noon") << "the nearest later start";
    EXPECT_FALSE(CDlgLiveRoom::FindSession(list, 21 * 60 + 1, found, running));
}

class LiveRoomPopup : public ::testing::Test {
protected:
    // The language is set before the window is created, and the work area is read because the
    // expected window positions are measured from its bottom edge.
    void SetUp() override {
        CTextRes::GetInstance()->SetLangType(0);
        ASSERT_TRUE(dlg.Create(nullptr));
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    }
    // The window has to go before the dialog object that handles its messages is destroyed with
    // the fixture.
    void TearDown() override { dlg.DestroyWindow(); }
    CDlgLiveRoom dlg;
    RECT work{};
};

TEST_F(LiveRoomPopup, FoldedCardAboveTheBottomLeftCorner) {
    dlg.SetLiveInfo(FALSE, FALSE, Session("20:00", "21:00", "Gold outlook for the week"));
    dlg.ApplyFoldState();
    dlg.ShowWindow(SW_SHOW);
    CRect rc;
    dlg.GetWindowRect(&rc);
    // The card is 260 by 90 pixels, 5 from the left and 25 above the bottom of the work area: with
    // a bottom of 1040 it spans 925 to 1015.
    EXPECT_EQ(rc, CRect(5, work.bottom - 90 - 25, 265, work.bottom - 25));
    EXPECT_FALSE(dlg.m_view.GetSafeHwnd()) << "no browser (and no engine) for the folded card";
    const CDlgLiveRoom::Layout& l = dlg.GetLayout();
    EXPECT_EQ(l.fold, CRect(209, 5, 232, 28));
    EXPECT_EQ(l.subject, CRect(50, 65, 250, 85));
    // The points are in client coordinates. (100, 75) lies in the subject's rectangle and (220,
    // 10) in the fold button's, while (240, 10) is just right of the latter, whose right edge is
    // 232.
    EXPECT_EQ(dlg.HitArea(CPoint(100, 75)), 1);
    EXPECT_EQ(dlg.HitArea(CPoint(200, 45)), 2);
    EXPECT_EQ(dlg.HitArea(CPoint(240, 10)), 4);
    EXPECT_EQ(dlg.HitArea(CPoint(220, 10)), 3);
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    EXPECT_EQ(img.Pixel(0, 45), RGB(0x99, 0x99, 0x99)) << "the frame";
    EXPECT_EQ(img.Pixel(150, 5), RGB(255, 255, 255));
    // Each comparison adds 1 for a pixel that is not white. The area has 200 by 20 = 4000 pixels,
    // so the limit of 50 asks for real text but not for a certain font.
    int subject = 0;
    for (int x = l.subject.left; x < l.subject.right; ++x)
        for (int y = l.subject.top; y < l.subject.bottom; ++y) subject += img.Pixel(x, y) != RGB(255, 255, 255);
    EXPECT_GT(subject, 50) << "the subject is drawn";
    // The fold and close buttons show their pictures on the blue band, not a dark face.
    EXPECT_EQ(img.Pixel(l.fold.left + 2, l.fold.top + 2), static_cast<COLORREF>(0x308FBB));
    EXPECT_EQ(img.Pixel(l.close.left + 11, l.close.top + 11), RGB(255, 255, 255)) << "the close cross";
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), DlgLiveRoomArtefact("live_room_folded"));
}

TEST_F(LiveRoomPopup, StartedBannerUnfoldsAndItsButtonsAct) {
    // A started session unfolds the window by itself; ApplyFoldState is not called here.
    dlg.SetLiveInfo(TRUE, TRUE, Session("20:00", "21:00", "Gold outlook for the week"));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_FALSE(dlg.m_bFolded);
    CRect rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(5, work.bottom - 420 - 25, 825, work.bottom - 25));
    platform::PumpPending();
    const CDlgLiveRoom::Layout& l = dlg.GetLayout();
    // 820 x 420: the banner box centred below the band.
    EXPECT_EQ(l.banner, CRect(238, 159, 581, 313));
    EXPECT_EQ(dlg.HitArea(l.watchNow.CenterPoint()), 7);
    EXPECT_EQ(dlg.HitArea(l.later.CenterPoint()), 8);
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    EXPECT_EQ(img.Pixel(400, 10), static_cast<COLORREF>(0x308FBB)) << "the band";
    // A COLORREF holds its bytes as blue, green, red, so this value means red DF, green 64 and
    // blue 0.
    EXPECT_EQ(img.Pixel(l.watchNow.left + 5, l.watchNow.top + 5), static_cast<COLORREF>(0x0064DF));
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), DlgLiveRoomArtefact("live_room_started"));
    // "Later" hides it.
    using namespace platform::testinput;
    // Copied, because l refers to the dialog's own layout, which the click may change.
    const CPoint later = l.later.CenterPoint();
    // Both events go to the dialog itself, which finds the button through its hit areas. The
    // window is hidden by the time the release returns, so nothing is pumped before the checks.
    SendMouse(dlg.GetSafeHwnd(), Mouse::Press, Button::Left, {later.x, later.y}, 0);
    SendMouse(dlg.GetSafeHwnd(), Mouse::Release, Button::Left, {later.x, later.y}, 0);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.m_bShowStarted);
}

TEST_F(LiveRoomPopup, FoldButtonSwitchesAndAClickOnWatchNowWhileFoldedDoesNothing) {
    dlg.SetLiveInfo(FALSE, FALSE, Session("20:00", "21:00", "Gold"));
    dlg.ApplyFoldState();
    dlg.ShowWindow(SW_SHOW);
    const CRect watchNow = dlg.GetLayout().watchNow;
    // The rectangle is filled in even while the card is folded, so HitArea has to look at the fold
    // state as well and not at the rectangles alone.
    EXPECT_NE(dlg.HitArea(watchNow.CenterPoint()), 7) << "area 7 exists only unfolded";
    // The count covers the whole process, so the checks compare with the value found here and not
    // with zero.
    const int viewsBefore = CWebBrowser::LivePageViews();
    // SendMessage returns after the handler has run, so the new fold state and size can be read at
    // once.
    dlg.SendMessage(CDlgLiveRoom::kFoldMsg, 0, 0);
    EXPECT_FALSE(dlg.m_bFolded);
    CRect rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 820);
    EXPECT_EQ(CWebBrowser::LivePageViews(), viewsBefore + 1) << "unfolded, the room's page shows";
    dlg.SendMessage(CDlgLiveRoom::kCloseMsg, 0, 0);
    EXPECT_FALSE(dlg.IsWindowVisible());
    // Closed, the card keeps no engine page.
    EXPECT_TRUE(platform::PumpUntil([&] { return CWebBrowser::LivePageViews() == viewsBefore; }, 30000))
        << CWebBrowser::LivePageViews() << " views alive";
}

// A language switch while the card shows redraws its texts in the new language: a mark drawn
// over the title is painted over.
TEST_F(LiveRoomPopup, ALanguageSwitchRedrawsTheCard) {
    // The switch goes through CLangPublic, which makes the open window follow. The starting
    // language is set here too, so that the later change to 2 is a real one.
    CLangPublic::GetInstance()->SetLang(0);
    dlg.SetLiveInfo(FALSE, FALSE, Session("20:00", "21:00", "Gold"));
    dlg.ApplyFoldState();
    dlg.ShowWindow(SW_SHOW);
    // Paints still waiting are done before the mark is drawn. One left over would wipe the mark,
    // and the test would pass without the language switch having redrawn anything.
    platform::PumpPending();
    dlg.UpdateWindow();
    const CRect title = dlg.GetLayout().title;
    constexpr COLORREF kMark = RGB(1, 2, 3);
    {
        // The inner block releases this device context before the switch. The mark covers three by
        // three pixels, and its middle one is read back to make sure that it arrived.
        CClientDC dc(&dlg);
        dc.FillSolidRect(title.left + 1, title.top + 1, 3, 3, kMark);
        ASSERT_EQ(dc.GetPixel(title.left + 2, title.top + 2), kMark);
    }
    CLangPublic::GetInstance()->SetLang(2);
    platform::PumpPending();
    CClientDC dc(&dlg);
    EXPECT_NE(dc.GetPixel(title.left + 2, title.top + 2), kMark);
    CString watch;
    ASSERT_TRUE(dlg.GetDlgItem(790));
    dlg.GetDlgItem(790)->GetWindowText(watch);
    EXPECT_EQ(watch, LANG_TEXT(11901));
    EXPECT_EQ(watch, CString(u"Watch the tutorial video?"));
    CLangPublic::GetInstance()->SetLang(0);
}

// Every text keeps its place: a long one is drawn smaller, and one that is cut even at the
// smallest size has a tip with the whole text (Vietnamese labels, a long subject from the broker).
TEST_F(LiveRoomPopup, TextsFitTheirPlacesOrCarryATipInEveryLanguage) {
    const char* longSubject = "Gold and silver outlook for the week ahead, with the central banks' decisions";
    // Counts labels that are drawn smaller but whole. A single one over all languages is enough
    // for the check at the end.
    int shrunk = 0;
    for (int lang = 0; lang < 4; ++lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        for (const bool started : {false, true}) {
            SCOPED_TRACE(testing::Message() << "language " << lang << (started ? " started" : " folded"));
            dlg.SetLiveInfo(started, started, Session("20:00", "21:00", longSubject));
            if (!started) {
                // The started round of the language before leaves the window unfolded, so the
                // folded state is set by hand before the layout is applied.
                dlg.m_bFolded = TRUE;
                dlg.ApplyFoldState();
            }
            dlg.ShowWindow(SW_SHOW);
            platform::PumpPending();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            if (lang == 3)
                platform::RenderWindowToPng(dlg.GetSafeHwnd(), DlgLiveRoomArtefact(started ? "live_room_started_vi" : "live_room_folded_vi"));
            const CDlgLiveRoom::Layout& l = dlg.GetLayout();
            const CString subject = StringToCString(longSubject);
            // The id is the key under which a label's tip is looked up; the subject is not a
            // resource text and uses 1. The font is the one the label has at full size, where the
            // fitting starts.
            struct Label {
                UINT_PTR id;
                CString text;
                CRect rect;
                const CFont* font;
            };
            std::vector<Label> labels = {{11877, LANG_TEXT(11877), l.title, &dlg.TitleFont()}};
            if (started) {
                labels.push_back({11881, LANG_TEXT(11881), l.bannerTitle, &dlg.TitleFont()});
                labels.push_back({11885, LANG_TEXT(11885), l.liveLabel, &dlg.TextFont()});
                labels.push_back({1, subject, l.liveSubject, &dlg.TextFont()});
                labels.push_back({11889, LANG_TEXT(11889), l.watchNow, &dlg.TextFont()});
            } else {
                labels.push_back({11897, LANG_TEXT(11897), l.startLabel, &dlg.TextFont()});
                labels.push_back({11905, LANG_TEXT(11905), l.subjectLabel, &dlg.TextFont()});
                labels.push_back({1, subject, l.subject, &dlg.TextFont()});
            }
            CClientDC dc(&dlg);
            for (const Label& label : labels) {
                LOGFONTW lf{};
                label.font->GetLogFont(&lf);
                // lfHeight is negative when it gives the character height, so the size is its
                // absolute value.
                const int full = std::abs(lf.lfHeight);
                // Returns the size at which the text fits the width, or 0 when it is cut even at
                // the smallest. Only 0 calls for a tip with the whole text; a size between 0 and
                // full means shrunk but readable, and then a tip would be wrong.
                const int size = CTextFitter::FittingSize(dc, label.text, label.rect.Width(), lf, full);
                CString tip;
                // The tip window may not exist yet, in which case tip stays empty, as it should
                // for a text that fits.
                if (dlg.Tips().GetSafeHwnd()) dlg.Tips().GetText(tip, &dlg, label.id);
                if (size == 0) EXPECT_EQ(tip, label.text) << "cut without a tip: " << label.id;
                else EXPECT_TRUE(tip.IsEmpty()) << "a tip on a whole text: " << label.id;
                shrunk += size != 0 && size < full;
            }
            // The subject is too long for its place in each round, so at least one tip is needed
            // and the window must exist.
            EXPECT_FALSE(dlg.Tips().GetSafeHwnd() == nullptr) << "the long subject is cut";
        }
    }
    EXPECT_GT(shrunk, 0) << "some Vietnamese label is drawn smaller rather than cut";
    // The language belongs to a singleton, so it is put back for the tests that follow.
    CTextRes::GetInstance()->SetLangType(0);
}

// The folded card's labels stand apart from the start time and the subject after them in every
// language: a longer label ("Chủ đề:") takes the room it needs instead of running into its value.
TEST_F(LiveRoomPopup, FoldedLabelsStandApartFromTheirValuesInEveryLanguage) {
    for (int lang = 0; lang < 4; ++lang) {
        SCOPED_TRACE(testing::Message() << "language " << lang);
        CTextRes::GetInstance()->SetLangType(lang);
        dlg.SetLiveInfo(FALSE, FALSE, Session("20:00", "21:00", "Gold weekly"));
        dlg.m_bFolded = TRUE;
        dlg.ApplyFoldState();
        dlg.ShowWindow(SW_SHOW);
        platform::PumpPending();
        // The watch has to stand before the rendering, since it records text lines as they are
        // drawn.
        platform::TextWatch watch;
        ASSERT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), DlgLiveRoomArtefact("live_room_folded_" + std::to_string(lang))));
        const std::vector<platform::DrawnLine> lines = watch.Take();
        EXPECT_EQ(kvz3test::TextFaults(lines), std::vector<std::string>{});
        const auto label = std::find_if(lines.begin(), lines.end(), [](const platform::DrawnLine& l) {
            return CString(l.text.c_str()) == LANG_TEXT(11905);
        });
        // This must stop the test, because the next check reads through the iterator.
        ASSERT_NE(label, lines.end()) << "the subject's label is drawn";
        // Equality passes: a right edge is exclusive, so a label ending at the subject's left edge
        // does not overlap it.
        EXPECT_LE(label->box.right, dlg.GetLayout().subject.left) << "the label ends before the subject";
    }
    CTextRes::GetInstance()->SetLangType(0);
}

}  // namespace

// When the pop-up comes: a session still to come is only waited for (the pop-up stays hidden at
// the start), its start brings the started banner unfolded; a session running at the start is
// not announced; a schedule with nothing running and nothing to come shows the room unfolded.
TEST_F(LiveRoomPopup, TheScheduleShowsThePopupOnlyWhenASessionBegins) {
    // The schedule is set directly, with the later session first, so the outcome cannot rest on
    // the order of the list.
    dlg.m_schedule = {Session("20:00", "21:00", "Gold outlook for the week"), Session("09:00", "10:00", "Morning")};
    // At 720 the morning session, which ended at 600, is over and the one starting at 1200 is the
    // next. It is armed but nothing is shown.
    dlg.ApplySchedule(12 * 60);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "nothing shows at the start for a later session";
    ASSERT_TRUE(dlg.IsNextArmed());
    EXPECT_EQ(dlg.NextSession().title, "Gold outlook for the week");

    // 1200 is exactly the start, so the first minute of the session already counts as begun.
    dlg.OnScheduleTimer(20 * 60);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.m_bFolded);
    EXPECT_TRUE(dlg.m_bShowStarted) << "the started banner";
    EXPECT_EQ(dlg.m_strSubject, CString(u"Gold outlook for the week"));
    // Hidden by hand, so that the checks below show that ApplySchedule does not bring the window
    // up for a running session.
    dlg.ShowWindow(SW_HIDE);

    dlg.ApplySchedule(9 * 60 + 30);  // the morning session runs, the evening one is next
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsNextArmed());
    // At 1230 the last session runs and none follows, so nothing is armed. That differs from an
    // empty schedule, which shows the room although it has no session to wait for either.
    dlg.ApplySchedule(20 * 60 + 30);  // the last session runs
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsNextArmed());

    dlg.m_schedule.clear();
    dlg.ApplySchedule(12 * 60);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "nothing scheduled: the room itself";
    EXPECT_FALSE(dlg.m_bFolded);
    EXPECT_FALSE(dlg.m_bShowStarted);
}

// The fold and close buttons answer a person's mouse: the pointer comes over the button, which
// is pressed and released.
TEST_F(LiveRoomPopup, FoldAndCloseButtonsAnswerTheMouse) {
    using namespace platform::testinput;
    dlg.SetLiveInfo(FALSE, FALSE, Session("20:00", "21:00", "Gold"));
    dlg.ApplyFoldState();
    dlg.ShowWindow(SW_SHOW);
    platform::PumpPending();
    // A failed ASSERT leaves only this lambda, and the test goes on with its next check. The
    // pointer is moved and messages are pumped before the click, so the button is in its hover
    // state when the press arrives, as with a real mouse.
    auto click = [](CWnd& button) {
        ASSERT_TRUE(button.GetSafeHwnd());
        CRect rc;
        button.GetClientRect(&rc);
        const POINT c{rc.CenterPoint().x, rc.CenterPoint().y};
        SendMouse(button.GetSafeHwnd(), Mouse::Move, Button::None, c);
        platform::PumpPending();
        SendClick(button.GetSafeHwnd(), c);
        platform::PumpPending();
    };
    click(dlg.m_btnFold);
    EXPECT_FALSE(dlg.m_bFolded) << "the fold button unfolds";
    CRect rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 820);
    // The same control serves both directions. The click point is taken from the button's own
    // client area each time, so it holds although the window has changed its size.
    click(dlg.m_btnFold);
    EXPECT_TRUE(dlg.m_bFolded) << "and folds again";
    click(dlg.m_btnClose);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "the close button hides the pop-up";
}
