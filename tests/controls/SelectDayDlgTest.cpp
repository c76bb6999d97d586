/*
 * Checks that the day picker opens on the market clock's date and gives back the start of that
 * day, and that a screen capture ends with or without a selection. The day test sets the server
 * time before it builds the dialog, and the teardown resets the clocks so later tests do not
 * inherit it. The capture test prepares the capture window by hand, without a user dragging.
 */
#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "controls/Screenshot.h"
#include "controls/SelectDayDlg.h"
#include "data/MarketClock.h"

namespace {

class SelectDayTest : public ControlsTest {
protected:
    void TearDown() override {
        ResetClocks();
        ControlsTest::TearDown();
    }
};

TEST_F(SelectDayTest, OpensOnTheMarketServersDateAndReturnsItsMidnight) {
    SetMarketServerTime(1700000000);  // 2023-11-14 22:13:20 UTC
    HostWnd host(100, 100);
    CSelectDayDlg dlg(&host);
    ASSERT_TRUE(dlg.Create(CSelectDayDlg::IDD, &host));
    SYSTEMTIME shown{};
    ASSERT_TRUE(dlg.m_calendar.GetCurSel(&shown));
    EXPECT_EQ(shown.wYear, 2023);
    EXPECT_EQ(shown.wMonth, 11);
    EXPECT_EQ(shown.wDay, 14);
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_FALSE(caption.IsEmpty());
    dlg.OnOK();
    // The time of day, 22:13:20 or 80000 seconds, is dropped: 1700000000 - 80000 = 1699920000.
    EXPECT_EQ(dlg.m_time.GetTime(), 1699920000);  // 2023-11-14 00:00:00 UTC
    dlg.DestroyWindow();
}

TEST_F(SelectDayTest, ScreenshotEndsTheCaptureEitherWay) {
    CScreenshot shot;
    EXPECT_EQ(shot.GetBitmap(), nullptr);  // no capture: nothing changes

    auto* capture = new CCaptureWnd;
    ASSERT_TRUE(capture->CreateEx(0, u"KvzCapture", u"", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    CBitmap screen;
    capture->m_dcScreen.CreateCompatibleDC(nullptr);
    screen.CreateCompatibleBitmap(&capture->m_dcScreen, 50, 50);
    capture->m_dcScreen.SelectObject(&screen);
    capture->m_dcScreen.FillSolidRect(10, 10, 5, 5, RGB(1, 2, 3));
    // Ten wide and twenty high; its corner is on the painted square, so that colour lands at (0,
    // 0).
    capture->m_rectSelect = CRect(10, 10, 20, 30);
    shot.m_pCaptureWnd = capture;
    const HBITMAP bmp = shot.GetBitmap();
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(shot.m_pCaptureWnd, nullptr);
    CBitmap* picture = CBitmap::FromHandle(bmp);
    BITMAP info{};
    picture->GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 10);
    EXPECT_EQ(info.bmHeight, 20);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(picture);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(1, 2, 3));
    ::DeleteObject(bmp);

    auto* empty = new CCaptureWnd;
    ASSERT_TRUE(empty->CreateEx(0, u"KvzCapture", u"", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    // No selection is set here, so there is no picture.
    shot.m_pCaptureWnd = empty;
    EXPECT_EQ(shot.GetBitmap(), nullptr);
    EXPECT_EQ(shot.m_pCaptureWnd, nullptr);
}

}  // namespace
