// What a window manager is told it may do with each window (_MOTIF_WM_HINTS, as openbox and the
// other X window managers read it): a window without a sizing frame is not offered a resize, and
// one without a maximise box is not offered maximising (a message box maximised was an empty dark
// window as large as the screen). The main window's kind, with both boxes, keeps every function.
// The test starts its own X server and runs the case below in a child process of this program.
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "ChildProcess.h"
#include "EventWait.h"
#include "WndTestUtil.h"
#include "platform/MessageQueue.h"

namespace {

enum : std::uint32_t { kFunctionsSet = 1 };
enum : std::uint32_t { kAll = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };

// The functions each top-level window of the server offers, by its title (all when it sets none).
std::map<std::string, std::uint32_t> WindowFunctions() {
    std::map<std::string, std::uint32_t> out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return out;
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t hints = atom("_MOTIF_WM_HINTS"), utf8 = atom("UTF8_STRING"), netName = atom("_NET_WM_NAME");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            std::string title;
            if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], netName, utf8, 0, 256), nullptr)) {
                title.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<std::size_t>(xcb_get_property_value_length(r)));
                std::free(r);
            }
            if (title.empty()) continue;
            std::uint32_t functions = kAll;
            if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], hints, hints, 0, 5), nullptr)) {
                if (r->format == 32 && xcb_get_property_value_length(r) >= 20) {
                    const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
                    if (d[0] & kFunctionsSet) functions = d[1];
                }
                std::free(r);
            }
            if (functions & kAll) functions = kResize | kMove | kMinimize | kMaximize | kClose;
            out[title] = functions;
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return out;
}

// The run on the bare X server (started by the test after it, with --gtest_also_run_disabled_tests).
TEST(DISABLED_BareXWindowFunctions, OnlyASizingFrameOffersResizingAndOnlyAMaximiseBoxMaximising) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    CWnd owner, box, dialog, sized, main, skinned;
    ASSERT_TRUE(owner.CreateEx(0, u"Box", u"owner", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU, CRect(0, 0, 300, 200), nullptr, 0));
    // A skinned message box: no caption of the system's, no boxes.
    ASSERT_TRUE(box.CreateEx(0, u"Box", u"message box", WS_POPUP, CRect(20, 20, 320, 160), &owner, 0));
    // A dialog with the system's caption and no sizing frame.
    ASSERT_TRUE(dialog.CreateEx(0, u"Box", u"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(40, 40, 340, 200), &owner, 0));
    ASSERT_TRUE(sized.CreateEx(0, u"Box", u"sized", WS_POPUP | WS_THICKFRAME, CRect(60, 60, 360, 220), &owner, 0));
    ASSERT_TRUE(main.CreateEx(0, u"Box", u"main", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU, CRect(0, 0, 400, 300), nullptr, 0));
    // A skinned dialog made from a template with a sizing frame gives it up before it shows.
    ASSERT_TRUE(skinned.CreateEx(0, u"Box", u"skinned", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CRect(80, 80, 380, 240), &owner, 0));
    skinned.ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
    for (CWnd* w : {&owner, &box, &dialog, &sized, &main, &skinned}) w->ShowWindow(SW_SHOW);
    const char* titles[] = {"owner", "message box", "dialog", "sized", "main", "skinned"};
    std::map<std::string, std::uint32_t> offered;
    const auto allThere = [&] {
        for (const char* t : titles)
            if (!offered.count(t)) return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    do {
        platform::PumpPending();
        offered = WindowFunctions();
    } while (!allThere() && std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(allThere());
    for (const char* title : {"message box", "dialog", "skinned"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(offered[title] & kResize);
        EXPECT_FALSE(offered[title] & kMaximize);
        EXPECT_TRUE(offered[title] & kMove);
    }
    EXPECT_TRUE(offered["sized"] & kResize);
    EXPECT_FALSE(offered["sized"] & kMaximize);
    for (const char* title : {"main", "owner"}) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(offered[title] & kResize) << "maximising needs resizing";
        EXPECT_TRUE(offered[title] & kMaximize);
        EXPECT_TRUE(offered[title] & kMinimize);
    }
    // A sizing frame given later is offered at once.
    box.ModifyStyle(0, WS_THICKFRAME);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (!(WindowFunctions()["message box"] & kResize) && std::chrono::steady_clock::now() < until) platform::PumpPending();
    EXPECT_TRUE(WindowFunctions()["message box"] & kResize);
    for (CWnd* w : {&skinned, &main, &sized, &dialog, &box, &owner}) w->DestroyWindow();
}

TEST(BareXWindowFunctions, AWindowManagerIsOfferedWhatTheWindowsStylesAllow) {
    const char* const xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb here";
    int display = 400;
    while (display < 600 && std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock")) ++display;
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
    ChildProcess run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_BareXWindowFunctions.*"},
                     {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Wait(2 * kEventWaitMs)) << "the run on the X server did not end";
    EXPECT_EQ(run.ExitCode(), 0) << "see the child's output above";
    server.Signal(SIGTERM);
    server.Wait(kEventWaitMs);
}

}  // namespace
