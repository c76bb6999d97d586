// A captioned window on an X server without a window manager (as under xvfb-run): nothing frames
// it there, so the platform draws its border and caption. Without them a dialog whose ground is
// the ground of the window beneath has no edge and looks as if it were not painted. The test
// starts its own X server and runs the case below in a child process of this program on it.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "EventWait.h"
#include "WndTestUtil.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/SysColor.h"

namespace {

constexpr COLORREF kGround = RGB(26, 26, 26);  // the chart's ground and the dialog's alike

class GroundWnd : public CWnd {
public:
    COLORREF colour = kGround;
    void OnPaint() override {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, colour);
    }
};

// The screen as the X server shows it, once `done` holds for it (or the wait's limit passed).
template <typename Pred>
platform::WindowImage ScreenOnce(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    platform::WindowImage screen;
    do {
        platform::PumpPending();
        platform::RenderScreen(screen);
        if (!screen.Empty() && done(screen)) break;
    } while (std::chrono::steady_clock::now() < end);
    return screen;
}

// The run on the bare X server (started by the test after it, with --gtest_also_run_disabled_tests).
TEST(DISABLED_BareXFrames, ACaptionedWindowIsFramedAndStandsApartFromTheWindowBeneath) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    GroundWnd beneath, dialog;
    ASSERT_TRUE(beneath.CreateEx(0, u"Box", u"", WS_POPUP, CRect(0, 0, 640, 480), nullptr, 0));
    beneath.ShowWindow(SW_SHOW);
    // A plain popup (a captionless skinned window) stays as it is; the captioned one is framed.
    GroundWnd bare;
    bare.colour = RGB(0, 90, 0);
    ASSERT_TRUE(bare.CreateEx(0, u"Box", u"", WS_POPUP, CRect(20, 380, 120, 440), &beneath, 0));
    bare.ShowWindow(SW_SHOW);
    ASSERT_TRUE(dialog.CreateEx(0, u"Box", u"Line Attributes", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(200, 150, 440, 330),
                                &beneath, 0));
    dialog.ShowWindow(SW_SHOW);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const COLORREF border = GetSysColor(COLOR_WINDOWFRAME), bar = GetSysColor(COLOR_ACTIVECAPTION);
    const auto framed = [&](const platform::WindowImage& s, const CRect& at) {
        return s.Pixel(at.left - 1, at.top + 10) == border && s.Pixel(at.right, at.top + 10) == border &&
               s.Pixel(at.left + 10, at.bottom) == border && s.Pixel(at.left + 3, at.top - caption / 2) == bar &&
               s.Pixel(at.left + 10, at.top + 10) == kGround && s.Pixel(30, 390) == RGB(0, 90, 0);
    };
    CRect at(200, 150, 440, 330);
    platform::WindowImage screen = ScreenOnce([&](const platform::WindowImage& s) { return framed(s, at); });
    ASSERT_TRUE(framed(screen, at)) << "left " << std::hex << screen.Pixel(at.left - 1, at.top + 10) << " caption "
                                    << screen.Pixel(at.left + 3, at.top - caption / 2) << " inside "
                                    << screen.Pixel(at.left + 10, at.top + 10);
    // The window's whole client shows its own ground; the caption holds the title's ink.
    EXPECT_EQ(screen.CountColour(at, kGround), at.Width() * at.Height());
    const CRect bar1(at.left, at.top - caption, at.right - caption - 6, at.top);
    EXPECT_GT(bar1.Width() * bar1.Height() - screen.CountColour(bar1, bar), 20) << "the title is written in the caption";
    // Nothing frames the captionless popup.
    EXPECT_EQ(screen.Pixel(20, 379), kGround);
    EXPECT_EQ(screen.Pixel(19, 400), kGround);
    // Nor a dialog that gives up its caption before it shows (one that draws its own caption band):
    // it would otherwise stand under two captions.
    GroundWnd stripped;
    stripped.colour = RGB(90, 0, 0);
    ASSERT_TRUE(stripped.CreateEx(0, u"Box", u"Own caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(480, 60, 600, 120),
                                  &beneath, 0));
    stripped.ModifyStyle(WS_CAPTION | WS_SYSMENU, 0);
    stripped.ShowWindow(SW_SHOW);
    screen = ScreenOnce([&](const platform::WindowImage& s) { return s.Pixel(500, 80) == RGB(90, 0, 0); });
    ASSERT_EQ(screen.Pixel(500, 80), RGB(90, 0, 0));
    EXPECT_EQ(screen.Pixel(479, 80), kGround) << "no border";
    EXPECT_EQ(screen.Pixel(500, 60 - caption / 2), kGround) << "no caption over the dialog's own";
    stripped.DestroyWindow();

    // The frame goes where the window goes, and away with it.
    dialog.MoveWindow(100, 100, 240, 180);
    at = CRect(100, 100, 340, 280);
    screen = ScreenOnce([&](const platform::WindowImage& s) { return framed(s, at) && s.Pixel(440, 200) == kGround; });
    EXPECT_TRUE(framed(screen, at));
    EXPECT_EQ(screen.Pixel(440, 200), kGround) << "no frame left at the old place";
    // A skinned dialog takes its caption off (it draws its own): the frame goes with it, and comes
    // back with the caption.
    dialog.ModifyStyle(WS_CAPTION, 0);
    screen = ScreenOnce([&](const platform::WindowImage& s) { return s.Pixel(at.left - 1, at.top + 10) == kGround; });
    EXPECT_EQ(screen.Pixel(at.left - 1, at.top + 10), kGround);
    EXPECT_EQ(screen.Pixel(at.left + 10, at.top - caption / 2), kGround);
    dialog.ModifyStyle(0, WS_CAPTION);
    screen = ScreenOnce([&](const platform::WindowImage& s) { return framed(s, at); });
    EXPECT_TRUE(framed(screen, at));
    dialog.ShowWindow(SW_HIDE);
    screen = ScreenOnce([&](const platform::WindowImage& s) { return s.Pixel(at.left - 1, at.top + 10) == kGround; });
    EXPECT_EQ(screen.Pixel(at.left - 1, at.top + 10), kGround);
    EXPECT_EQ(screen.Pixel(at.left + 10, at.top - caption / 2), kGround);
    dialog.DestroyWindow();
    bare.DestroyWindow();
    beneath.DestroyWindow();
}

TEST(BareXFrames, ACaptionedWindowOnAnXServerWithoutAWindowManagerIsFramed) {
    const char* const xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb here";
    // A display number no other server holds.
    int display = 150;
    while (display < 400 && std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock")) ++display;
    const std::string name = ":" + std::to_string(display);
    ChildProcess server({xvfb, name, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(server.Started());
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (!std::filesystem::exists(socket) && !server.Wait(20) && std::chrono::steady_clock::now() < end) {
    }
    ASSERT_TRUE(std::filesystem::exists(socket)) << "the X server did not come up";
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ChildProcess run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_BareXFrames.*"},
                     {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Wait(2 * kEventWaitMs)) << "the run on the X server did not end";
    EXPECT_EQ(run.ExitCode(), 0) << "see the child's output above";
    server.Signal(SIGTERM);
    server.Wait(kEventWaitMs);
}

}  // namespace
