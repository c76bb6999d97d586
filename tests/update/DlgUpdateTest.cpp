// The update window as a person sees it, rendered offscreen: its size and title, the buttons of
// each step, the notes page, the progress and the status line; and the skinned button.
#include <gtest/gtest.h>

#include <cstdlib>

#include "EventWait.h"
#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "update/DlgUpdate.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSettings.h"
#include "update/UpdateTexts.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

// Works from screen positions back to the parent's client area, so the expected rectangles do not
// depend on where the window was placed.
CRect ClientRectOf(CWnd& child, CWnd& parent) {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

// Writes a picture only when KVZ3_TEST_ARTEFACTS names a folder. No test result depends on it.
void SaveArtefact(HWND h, const std::string& name) {
    if (const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS")) {
        fs::create_directories(dir);
        platform::RenderWindowToPng(h, std::string(dir) + "/" + name);
    }
}

// Opens a fresh window for each test against an installation in a temporary folder. dir stands
// before dlg, so the folder outlives the window object.
struct DlgFixture : ::testing::Test {
    TempDir dir;
    CDlgUpdate dlg;
    void SetUp() override {
        // The settings are filled before Create, because the window that opens already shows texts
        // in the chosen language and has written its notes page from the version and the comment.
        // Language 2 gives the English texts the tests expect.
        CUpdateSettings& s = CUpdateSettings::Instance();
        s.Reset();
        s.language = 2;
        s.ownFolder = CString(dir.path().string() + "/");
        s.installFolder = CString((dir.path() / "install").string());
        s.releaseVersion = u"2.4.0";
        s.releaseComment = u"Faster <b>charts</b> and 新 features";
        // The installed version equals the announced 2.4.0, so the completion text names just one
        // version unless a test changes either of them.
        WriteFile(dir.path() / "install/config/zpsvr.ini", "[Version]\nMajor=2\nMinor=4\nThirdVer=0\n");
        // A failed assertion here makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(dlg.Create(CDlgUpdate::IDD));
        dlg.ShowWindow(SW_SHOW);
        platform::PumpPending();
    }
    // The window goes first and its remaining messages are handled while the settings still hold
    // this test's values; only then are they reset.
    void TearDown() override {
        dlg.DestroyWindow();
        platform::PumpPending();
        CUpdateSettings::Instance().Reset();
    }
    CSize Size() {
        CRect r;
        dlg.GetWindowRect(&r);
        return r.Size();
    }
};

}  // namespace

// Besides the texts, this fixes the layout of the short window. The buttons are 80 by 26 and start
// 32 above the lower edge (205 - 32 = 173); the tall window keeps that distance (322 - 32 = 290).
TEST_F(DlgFixture, OpensCollapsedReadyToUpgrade) {
    EXPECT_EQ(Size(), CSize(385, 205));
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(U8(title), "VAZ Automatic Updates");
    EXPECT_EQ(dlg.m_nStep, 1);
    EXPECT_TRUE(dlg.m_btnUpgrade.IsWindowVisible());
    EXPECT_TRUE(dlg.m_btnCancel.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnRetry.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnRestart.IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), &dlg.m_btnUpgrade);
    EXPECT_EQ(U8(dlg.m_strStatus), "Successfully loaded the upgrade script！");
    EXPECT_EQ(U8(dlg.m_strNotesLabel), "Update Details");
    CString text;
    dlg.m_btnUpgrade.GetWindowText(text);
    EXPECT_EQ(U8(text), "Upgrade");
    EXPECT_EQ(ClientRectOf(dlg.m_btnUpgrade, dlg), CRect(210, 173, 290, 199));
    EXPECT_EQ(ClientRectOf(dlg.m_btnCancel, dlg), CRect(300, 173, 380, 199));
    // The page was written from the command line: version and comment, UTF-8 without a BOM.
    const std::string page = ReadFile(dir.path() / "updateInfo.html");
    // rfind with position 0 can match only at the very start, so a byte order mark in front of the
    // tag would fail here.
    EXPECT_EQ(page.rfind("<html", 0), 0u);
    EXPECT_NE(page.find("2.4.0"), std::string::npos);
    EXPECT_NE(page.find("新 features"), std::string::npos);

    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.m_hWnd, img));
    SaveArtefact(dlg.m_hWnd, "update_window_ready.png");
    EXPECT_EQ(img.width, 385);
    EXPECT_EQ(img.height, 205);
    // Counts pure white pixels and asks for more than 20: enough to prove that text was drawn,
    // without depending on the exact shape of the letters.
    EXPECT_GT(img.CountColour(CRect(9, 123, 385, 147), RGB(255, 255, 255)), 20);  // the status line
    EXPECT_GT(img.CountColour(CRect(48, 5, 320, 27), RGB(255, 255, 255)), 20);    // the title
    EXPECT_NE(img.Pixel(100, 70), RGB(255, 0, 255));                               // the banner
    // The point lies inside the button's 210 to 290 by 173 to 199, only three rows below its top
    // edge, so that the caption does not cover it.
    EXPECT_EQ(img.Pixel(250, 176), RGB(226, 230, 238));                            // Upgrade's face
}

// A window of its own on the taskbar, with icon 128 (the program's mark) as its big and small icon.
TEST_F(DlgFixture, IsAnApplicationWindowWithTheProgramsIcon) {
    EXPECT_EQ(platform::testinput::WindowKindOf(dlg.m_hWnd), platform::testinput::WindowKind::Normal);
    EXPECT_TRUE(platform::testinput::ListedOnTaskbar(dlg.m_hWnd));
    // Both icon slots are asked for separately, and both must hold a 64 by 64 picture.
    for (const BOOL big : {TRUE, FALSE}) {
        SCOPED_TRACE(big ? "big" : "small");
        const HICON icon = dlg.GetIcon(big);
        ASSERT_NE(icon, nullptr);
        BITMAP bm{};
        // GetObject returns the number of bytes it filled in, so equality means the whole BITMAP
        // is valid before its size is read.
        ASSERT_EQ(GetObject(static_cast<HGDIOBJ>(icon), sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 64);
        EXPECT_EQ(bm.bmHeight, 64);
    }
}

TEST_F(DlgFixture, NotesToggleGrowsTheWindowAndShowsThePage) {
    // The page counts as hidden when it is invisible or has no width, so either way of putting it
    // aside passes.
    EXPECT_FALSE(dlg.m_notes.IsWindowVisible() && ClientRectOf(dlg.m_notes, dlg).Width() > 0);
    // The toggle keeps its distance of 18 from the lower edge: y is 187 in the short window and
    // 304 in the tall one, hence the different point for the second click.
    platform::testinput::SendClick(dlg.m_hWnd, CPoint(16, 205 - 18));
    platform::PumpPending();
    EXPECT_FALSE(dlg.m_bCollapsed);
    EXPECT_EQ(Size(), CSize(385, 322));
    EXPECT_EQ(ClientRectOf(dlg.m_btnUpgrade, dlg).top, 290);
    EXPECT_EQ(ClientRectOf(dlg.m_notes, dlg), CRect(9, 162, 376, 285));
    // The plain text has lost the markup, so "<b>charts</b>" from the comment is found as
    // "charts", while the Chinese character comes through unchanged.
    const std::string shown = U8(dlg.m_notes.GetPlainText());
    EXPECT_NE(shown.find("Version： 2.4.0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Faster charts and 新 features"), std::string::npos) << shown;
    SaveArtefact(dlg.m_hWnd, "update_window_notes.png");
    platform::testinput::SendClick(dlg.m_hWnd, CPoint(16, 322 - 18));
    platform::PumpPending();
    EXPECT_EQ(Size(), CSize(385, 205));
}

// Drives the window through its steps with the messages a job would send, without a download: 2 is
// downloading, 3 completed, 4 failed. Each step decides which buttons show and which status texts
// are let in.
TEST_F(DlgFixture, ProgressAndSteps) {
    dlg.SetStep(2);
    EXPECT_EQ(U8(dlg.m_strStatus), "Downloading update packages ...");
    EXPECT_EQ(U8(dlg.m_strPercent), "0%");
    EXPECT_TRUE(dlg.m_btnCancel.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnUpgrade.IsWindowVisible());
    // wParam is the total and lParam the part done. A total of 0 gives no percentage and must not
    // be divided by; 1 of 3 below gives 33.
    dlg.SendMessage(WM_UPD_PROGRESS, 0, 5);  // no total: nothing changes
    EXPECT_EQ(U8(dlg.m_strPercent), "0%");
    dlg.SendMessage(WM_UPD_PROGRESS, 3, 1);
    EXPECT_EQ(U8(dlg.m_strPercent), "33%");
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.m_hWnd, img));
    SaveArtefact(dlg.m_hWnd, "update_window_progress.png");
    // A third of the bar is filled, the rest is the bar's dark colour.
    EXPECT_NE(img.Pixel(60, 154), RGB(19, 39, 66));
    // The bar runs from about x 9 to 376, so a third of it ends near 131: x 60 is in the filled
    // part and x 300 well past it.
    EXPECT_EQ(img.Pixel(300, 154), RGB(19, 39, 66));

    // Enter while downloading does nothing; Escape never closes the window.
    platform::testinput::TypeKey(dlg.m_hWnd, VK_RETURN);
    platform::testinput::TypeKey(dlg.m_hWnd, VK_ESCAPE);
    platform::PumpPending();
    EXPECT_EQ(dlg.m_nStep, 2);
    EXPECT_TRUE(dlg.IsWindowVisible());

    // A job's status text shows while downloading; without the error flag it is ignored later.
    dlg.SendMessage(WM_UPD_STATUS, 0, reinterpret_cast<LPARAM>(u"step text"));
    EXPECT_EQ(U8(dlg.m_strStatus), "step text");
    // The end message alone moves the window to step 3 and makes it compose the completion text. A
    // plain status that comes after it would overwrite that text, which is why it is dropped.
    dlg.SendMessage(WM_UPD_DONE, 0, 0);
    EXPECT_EQ(dlg.m_nStep, 3);
    EXPECT_EQ(U8(dlg.m_strStatus), "Upgrade Completed, Updated to 2.4.0");
    EXPECT_TRUE(dlg.m_btnRestart.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnCancel.IsWindowVisible());
    dlg.SendMessage(WM_UPD_STATUS, 0, reinterpret_cast<LPARAM>(u"late"));
    EXPECT_EQ(U8(dlg.m_strStatus), "Upgrade Completed, Updated to 2.4.0");
    // With wParam 1 the text gets through in step 3 as well, so an error that arrives late is not
    // lost.
    dlg.SendMessage(WM_UPD_STATUS, 1, reinterpret_cast<LPARAM>(u"error text"));
    EXPECT_EQ(U8(dlg.m_strStatus), "error text");

    // A failure is accepted even after completion: the window goes to step 4 and swaps Restart for
    // Retry and Cancel.
    dlg.SendMessage(WM_UPD_FAILED, 0, 0);
    EXPECT_EQ(dlg.m_nStep, 4);
    EXPECT_TRUE(dlg.m_btnRetry.IsWindowVisible());
    EXPECT_TRUE(dlg.m_btnCancel.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnRestart.IsWindowVisible());
}

TEST_F(DlgFixture, CancelAndCloseBoxEndTheWindow) {
    // The point is relative to the button, the middle of its 80 by 26. The close box further down
    // is part of the window itself, so that click uses the window's own coordinates.
    platform::testinput::SendClick(dlg.m_btnCancel.m_hWnd, CPoint(40, 13));
    platform::PumpPending();
    EXPECT_FALSE(dlg.IsWindowVisible());
    // The window object can be shown again after Cancel, which lets one test try both ways of
    // closing.
    dlg.ShowWindow(SW_SHOW);
    platform::testinput::SendClick(dlg.m_hWnd, CPoint(367, 8));  // the close box
    platform::PumpPending();
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(DlgFixture, CompletionNamesTheInstalledVersionAndTheAnnouncedOneWhenTheyDiffer) {
    CUpdateSettings::Instance().releaseVersion = u"9.9.9";
    // Rewritten after the window opened, so the completion text must read the file when the job
    // ends. Missing Minor and ThirdVer count as 0, which makes it 1.0.0.
    WriteFile(dir.path() / "install/config/zpsvr.ini", "[Version]\nMajor=1\n");
    dlg.SetStep(2);
    dlg.SendMessage(WM_UPD_DONE, 0, 0);
    EXPECT_EQ(U8(dlg.m_strStatus), "Upgrade Completed, Updated to 1.0.0 (the release announced 9.9.9)");
}

// A refused package in every language: the whole text shows in the window, no bar claims a
// finished download, the window says what Cancel does, and Cancel brings the terminal back.
TEST_F(DlgFixture, RefusalIsToldWholeWithoutASuccessBarAndCancelStartsTheTerminal) {
    const fs::path marker = dir.path() / "started.txt";
    // A small script takes the terminal's place; the file it writes proves that it was started.
    WriteFile(dir.path() / "install/KVZ3", "#!/bin/sh\necho started > '" + marker.string() + "'\n");
    ::chmod((dir.path() / "install/KVZ3").c_str(), 0755);
    CUpdateSettings::Instance().restartName = u"KVZ3";
    for (int language = 0; language <= 2; ++language) {
        SCOPED_TRACE(language);
        CUpdateSettings::Instance().language = language;
        CString space;
        // This text has two places for figures, so it is filled in before it joins the fixed ones
        // and is measured at a realistic length.
        space.Format(UpdateTextIn(IDS_UPD_NO_SPACE, language).GetString(), u"123456", u"65432");
        for (const CString& refusal :
             {UpdateTextIn(IDS_UPD_CHECKSUM_FAILED, language), UpdateTextIn(IDS_UPD_TOO_LARGE, language),
              UpdateTextIn(IDS_UPD_REFUSED_ENTRY, language), UpdateTextIn(IDS_UPD_NETWORK_ERROR, language), space}) {
            SCOPED_TRACE(U8(refusal));
            dlg.SetStep(2);
            // Fills the bar to its end first; otherwise a bar left standing after the refusal
            // might go unnoticed.
            dlg.SendMessage(WM_UPD_PROGRESS, 100, 100);  // the package arrived whole
            dlg.SendMessage(WM_UPD_FAILED, 0, 0);
            dlg.SendMessage(WM_UPD_STATUS, 1, reinterpret_cast<LPARAM>(refusal.GetString()));
            // The window adds the second line itself: the message carries only the reason, and the
            // sentence that nothing was changed follows in the same language.
            EXPECT_EQ(dlg.m_strStatus, refusal + u"\n" + UpdateTextIn(IDS_UPD_NOTHING_CHANGED, language));
            // Compares the height the wrapped text needs with the room it has, so a longer
            // translation that would be cut off fails here.
            EXPECT_LE(dlg.FailureTextHeight(), dlg.FailureTextRect().Height());
            EXPECT_EQ(Size(), CSize(385, 322));  // the tall window, its notes page out of the way
            EXPECT_FALSE(dlg.m_notes.IsWindowVisible() && ClientRectOf(dlg.m_notes, dlg).Width() > 0);
            EXPECT_EQ(ClientRectOf(dlg.m_btnCancel, dlg).top, 290);
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.m_hWnd, img));
            // No bar: the place where the filled bar stood shows no fill from end to end.
            EXPECT_EQ(img.CountColour(CRect(9, 147, 376, 161), RGB(19, 39, 66)), 0);
            int light = 0;  // the text goes on below, where the bar stood
            // Counts points whose green is above 160, which takes in the softened edges of letters
            // but not the dark ground.
            for (int y = 147; y < 171; ++y)
                for (int x = 9; x < 376; ++x) light += GetGValue(img.Pixel(x, y)) > 160;
            EXPECT_GT(light, 20);
        }
    }
    SaveArtefact(dlg.m_hWnd, "update_window_refused.png");
    EXPECT_TRUE(dlg.m_btnRetry.IsWindowVisible());
    // Pressed once, after all the refusals, because it closes the window the loop still needs.
    platform::testinput::SendClick(dlg.m_btnCancel.m_hWnd, CPoint(40, 13));
    platform::PumpPending();
    EXPECT_FALSE(dlg.IsWindowVisible());
    // The script runs as a process of its own, so the test waits for it. Comparing the full line
    // keeps it from passing on a file that exists but is still empty.
    ASSERT_TRUE(platform::PumpUntil([&] { return ReadFile(marker) == "started\n"; }, kEventWaitMs));
}

TEST(SkinButton, StretchesTheMiddleAndKeepsTheEnds) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzSkinHost", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    // It is never opened as a window; constructing it is enough, and it must come before
    // LoadBitmap asks for the skin.
    CDlgUpdate images;  // loads the skin bitmaps
    CBitmap skin;
    ASSERT_TRUE(skin.LoadBitmap(136));
    updater::CSkinButtonEx button;
    // The button is 80 by 26. The last argument is the message it posts to the parent for a click,
    // and the checks below look for exactly that one.
    ASSERT_TRUE(button.Create(u"", CRect(10, 10, 90, 36), &parent, 5, WM_USER + 77));
    button.m_pSkin = &skin;
    // With margins of 8, the skin's middle of 72 - 16 = 56 columns is stretched to 80 - 16 = 64,
    // while the ends keep their width. Each state is a band 22 high.
    button.m_nImageWidth = 72;
    button.m_nStateHeight = 22;
    button.m_nLeftMargin = button.m_nRightMargin = 8;
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(button.m_hWnd, img));
    EXPECT_EQ(img.width, 80);
    EXPECT_EQ(img.Pixel(0, 0), RGB(82, 81, 82));       // the skin's transparent corner shows the fill
    EXPECT_EQ(img.Pixel(40, 13), RGB(226, 230, 238));  // the stretched middle
    EXPECT_EQ(img.Pixel(76, 13), RGB(226, 230, 238));  // the right end

    // A press dragged off the button posts nothing.
    MSG msg;
    // Empties the queue of this message, so that what is found later comes from the clicks below.
    while (PeekMessage(&msg, parent.m_hWnd, WM_USER + 77, WM_USER + 77, PM_REMOVE)) {
    }
    platform::testinput::SendMouse(button.m_hWnd, platform::testinput::Mouse::Press, platform::testinput::Button::Left,
                                   CPoint(5, 5), MK_LBUTTON);
    // x 150 is beyond the button's width of 80, so the release counts as outside although it is
    // sent to the button.
    platform::testinput::SendMouse(button.m_hWnd, platform::testinput::Mouse::Release, platform::testinput::Button::Left,
                                   CPoint(150, 5));
    EXPECT_FALSE(PeekMessage(&msg, parent.m_hWnd, WM_USER + 77, WM_USER + 77, PM_NOREMOVE));
    platform::testinput::SendClick(button.m_hWnd, CPoint(5, 5));
    // Takes the message out as well, or the check on the disabled button would find this one.
    EXPECT_TRUE(PeekMessage(&msg, parent.m_hWnd, WM_USER + 77, WM_USER + 77, PM_REMOVE));

    // Disabled: the fourth band, and presses are ignored.
    button.EnableWindow(FALSE);
    // States count from 0, so 3 is the fourth band, which starts at row 3 * 22 = 66 of the skin.
    EXPECT_EQ(button.StateIndex(), 3);
    ASSERT_TRUE(platform::RenderWindow(button.m_hWnd, img));
    EXPECT_EQ(img.Pixel(40, 13), RGB(160, 160, 160));
    platform::testinput::SendClick(button.m_hWnd, CPoint(5, 5));
    EXPECT_FALSE(PeekMessage(&msg, parent.m_hWnd, WM_USER + 77, WM_USER + 77, PM_NOREMOVE));
    parent.DestroyWindow();
}
