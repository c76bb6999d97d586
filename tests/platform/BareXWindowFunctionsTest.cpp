// What a window manager is told it may do with each window (_MOTIF_WM_HINTS, as openbox and the
// other X window managers read it): a window without a sizing frame is not offered a resize, and
// one without a maximise box is not offered maximising (a message box maximised was an empty dark
// window as large as the screen); a box or dialog without a minimise box is not offered
// minimising, and a frame shows the buttons of its boxes only. The main window's kind, with both
// boxes, keeps every function.
// The test starts its own X server and runs the case below in a child process of this program.
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EventWait.h"
#include "WndTestUtil.h"
#include "platform/MessageQueue.h"

namespace {

enum : std::uint32_t { kFunctionsSet = 1, kDecorationsSet = 2 };
enum : std::uint32_t { kAll = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
enum : std::uint32_t { kDecorAll = 1, kDecorTitle = 8, kDecorMinimize = 32, kDecorMaximize = 64 };

// What a window manager reads of one window's hints: the functions it may offer and the frame's
// decorations (all of either when the window names none).
struct Offer {
    std::uint32_t functions = 0, decorations = 0;
};

// What each top-level window of the server is offered, by its title.
std::map<std::string, Offer> WindowOffers() {
    std::map<std::string, Offer> out;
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
            std::uint32_t functions = kAll, decorations = kDecorAll;
            if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], hints, hints, 0, 5), nullptr)) {
                if (r->format == 32 && xcb_get_property_value_length(r) >= 20) {
                    const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
                    if (d[0] & kFunctionsSet) functions = d[1];
                    if (d[0] & kDecorationsSet) decorations = d[2];
                }
                std::free(r);
            }
            if (functions & kAll) functions = kResize | kMove | kMinimize | kMaximize | kClose;
            if (decorations & kDecorAll) decorations = ~kDecorAll;
            out[title] = Offer{functions, decorations};
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return out;
}

// The run on the bare X server (started by the test after it, with --gtest_also_run_disabled_tests).
TEST(DISABLED_BareXWindowFunctions, OnlyASizingFrameOffersResizingAndOnlyAMaximiseBoxMaximising) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    CWnd owner, box, dialog, sized, main, skinned, alone, app, tool;
    ASSERT_TRUE(owner.CreateEx(0, u"Box", u"owner", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU, CRect(0, 0, 300, 200), nullptr, 0));
    // A skinned message box: no caption of the system's, no boxes.
    ASSERT_TRUE(box.CreateEx(0, u"Box", u"message box", WS_POPUP, CRect(20, 20, 320, 160), &owner, 0));
    // A dialog with the system's caption and no sizing frame (Save Page, the disclaimer).
    ASSERT_TRUE(dialog.CreateEx(0, u"Box", u"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(40, 40, 340, 200), &owner, 0));
    ASSERT_TRUE(sized.CreateEx(0, u"Box", u"sized", WS_POPUP | WS_THICKFRAME, CRect(60, 60, 360, 220), &owner, 0));
    ASSERT_TRUE(main.CreateEx(0, u"Box", u"main", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU, CRect(0, 0, 400, 300), nullptr, 0));
    // A skinned dialog made from a template with a sizing frame gives it up before it shows.
    ASSERT_TRUE(skinned.CreateEx(0, u"Box", u"skinned", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CRect(80, 80, 380, 240), &owner, 0));
    skinned.ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
    // The same dialog owned by nobody, a framed window of its own with a minimise box (the
    // login's disclaimer), and a framed tool window.
    ASSERT_TRUE(alone.CreateEx(0, u"Box", u"alone", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(100, 100, 400, 260), nullptr, 0));
    ASSERT_TRUE(app.CreateEx(WS_EX_APPWINDOW, u"Box", u"app", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CRect(120, 120, 420, 280), &owner, 0));
    ASSERT_TRUE(tool.CreateEx(WS_EX_TOOLWINDOW, u"Box", u"tool", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(140, 140, 440, 300), &owner, 0));
    CWnd* all[] = {&owner, &box, &dialog, &sized, &main, &skinned, &alone, &app, &tool};
    for (CWnd* w : all) w->ShowWindow(SW_SHOW);
    const char* titles[] = {"owner", "message box", "dialog", "sized", "main", "skinned", "alone", "app", "tool"};
    std::map<std::string, Offer> offered;
    const auto allThere = [&] {
        for (const char* t : titles)
            if (!offered.count(t)) return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    do {
        platform::PumpPending();
        offered = WindowOffers();
    } while (!allThere() && std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(allThere());
    for (const char* title : {"message box", "dialog", "skinned", "tool"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(offered[title].functions & kResize);
        EXPECT_FALSE(offered[title].functions & kMaximize);
        EXPECT_FALSE(offered[title].functions & kMinimize) << "a box goes with its owner";
        EXPECT_TRUE(offered[title].functions & kMove);
    }
    EXPECT_TRUE(offered["sized"].functions & kResize);
    EXPECT_FALSE(offered["sized"].functions & kMaximize);
    // Frames: a title and the buttons of their boxes only.
    for (const char* title : {"dialog", "alone", "app", "tool"}) {
        SCOPED_TRACE(title);
        const bool minimiseBox = std::string(title) == "app";
        EXPECT_TRUE(offered[title].decorations & kDecorTitle);
        EXPECT_EQ((offered[title].decorations & kDecorMinimize) != 0, minimiseBox);
        EXPECT_FALSE(offered[title].decorations & kDecorMaximize);
        EXPECT_EQ((offered[title].functions & kMinimize) != 0, minimiseBox);
        EXPECT_FALSE(offered[title].functions & kMaximize);
        EXPECT_FALSE(offered[title].functions & kResize);
        EXPECT_TRUE(offered[title].functions & kClose);
    }
    for (const char* title : {"main", "owner"}) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(offered[title].functions & kResize) << "maximising needs resizing";
        EXPECT_TRUE(offered[title].functions & kMaximize);
        EXPECT_TRUE(offered[title].functions & kMinimize);
    }
    // A sizing frame given later is offered at once, and so is a minimise box.
    box.ModifyStyle(0, WS_THICKFRAME | WS_MINIMIZEBOX);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    const auto offers = [] { return WindowOffers()["message box"].functions; };
    while ((offers() & (kResize | kMinimize)) != (kResize | kMinimize) && std::chrono::steady_clock::now() < until)
        platform::PumpPending();
    EXPECT_TRUE(offers() & kResize);
    EXPECT_TRUE(offers() & kMinimize);
    for (auto it = std::rbegin(all); it != std::rend(all); ++it) (*it)->DestroyWindow();
}

// Whether a window manager has named its check window on the root of $DISPLAY.
bool WindowManagerUp() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool up = false;
    if (!xcb_connection_has_error(c)) {
        static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (a) {
            if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
                up = r->format == 32 && xcb_get_property_value_length(r) >= 4;
                std::free(r);
            }
            std::free(a);
        }
    }
    xcb_disconnect(c);
    return up;
}

// What openbox, which reads the hints, lets the user do with each window (_NET_WM_ALLOWED_ACTIONS,
// the actions it writes on the window), by title.
std::map<std::string, std::vector<std::string>> AllowedActions() {
    std::map<std::string, std::vector<std::string>> out;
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
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST"), allowed = atom("_NET_WM_ALLOWED_ACTIONS"), utf8 = atom("UTF8_STRING"),
                     netName = atom("_NET_WM_NAME");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<xcb_window_t> managed;
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, clients, XCB_ATOM_WINDOW, 0, 256), nullptr)) {
        const auto* d = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        if (r->format == 32) managed.assign(d, d + xcb_get_property_value_length(r) / 4);
        std::free(r);
    }
    for (xcb_window_t w : managed) {
        std::string title;
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, netName, utf8, 0, 256), nullptr)) {
            title.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<std::size_t>(xcb_get_property_value_length(r)));
            std::free(r);
        }
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, allowed, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (!r) continue;
        std::vector<std::string> names;
        const auto* d = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; r->format == 32 && i < xcb_get_property_value_length(r) / 4; ++i) {
            if (xcb_get_atom_name_reply_t* n = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, d[i]), nullptr)) {
                names.emplace_back(xcb_get_atom_name_name(n), static_cast<std::size_t>(xcb_get_atom_name_name_length(n)));
                std::free(n);
            }
        }
        std::free(r);
        if (!title.empty() && !names.empty()) out[title] = names;
    }
    xcb_disconnect(c);
    return out;
}

bool Has(const std::vector<std::string>& actions, const char* action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// The run under openbox (started by the test after it): openbox draws its minimise and maximise
// buttons on a titled window and offers minimising whatever the hints say, so a box or dialog
// without those boxes is offered neither by the kind it is given there; minimising a box would
// minimise the whole program with it.
TEST(DISABLED_OpenboxWindowFunctions, ABoxIsOfferedNeitherMinimisingNorMaximising) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    CWnd main, box, dialog, app, sized;
    ASSERT_TRUE(main.CreateEx(0, u"Box", u"main", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(box.CreateEx(0, u"Box", u"message box", WS_POPUP, CRect(20, 20, 320, 160), &main, 0));
    ASSERT_TRUE(dialog.CreateEx(0, u"Box", u"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(40, 40, 340, 200), &main, 0));
    ASSERT_TRUE(app.CreateEx(WS_EX_APPWINDOW, u"Box", u"app", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CRect(120, 120, 420, 280), &main, 0));
    ASSERT_TRUE(sized.CreateEx(0, u"Box", u"sized", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CRect(60, 60, 360, 220), &main, 0));
    CWnd* all[] = {&main, &box, &dialog, &app, &sized};
    for (CWnd* w : all) w->ShowWindow(SW_SHOW);
    std::map<std::string, std::vector<std::string>> allowed;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    do {
        platform::PumpPending();
        allowed = AllowedActions();
    } while (allowed.size() < std::size(all) && std::chrono::steady_clock::now() < end);
    ASSERT_EQ(allowed.size(), std::size(all));
    for (const char* title : {"message box", "dialog", "sized"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(Has(allowed[title], "_NET_WM_ACTION_MINIMIZE"));
        EXPECT_FALSE(Has(allowed[title], "_NET_WM_ACTION_MAXIMIZE_VERT"));
        EXPECT_TRUE(Has(allowed[title], "_NET_WM_ACTION_MOVE"));
        EXPECT_TRUE(Has(allowed[title], "_NET_WM_ACTION_CLOSE"));
    }
    EXPECT_TRUE(Has(allowed["sized"], "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(Has(allowed["dialog"], "_NET_WM_ACTION_RESIZE"));
    EXPECT_TRUE(Has(allowed["app"], "_NET_WM_ACTION_MINIMIZE")) << "its minimise box";
    EXPECT_FALSE(Has(allowed["app"], "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_TRUE(Has(allowed["main"], "_NET_WM_ACTION_MINIMIZE")) << "the main window's kind keeps it";
    for (auto it = std::rbegin(all); it != std::rend(all); ++it) (*it)->DestroyWindow();
}

// Starts an X server of its own (and openbox on it when asked) and runs the named case on it.
void RunOnOwnXServer(const char* filter, bool openbox) {
    const char* const xvfb = "/usr/bin/Xvfb";
    const char* const wm = "/usr/bin/openbox";
    if (::access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb here";
    if (openbox && ::access(wm, X_OK) != 0) GTEST_SKIP() << "no openbox here";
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
    std::unique_ptr<ChildProcess> manager;
    if (openbox) {
        manager = std::make_unique<ChildProcess>(std::vector<std::string>{wm, "--sm-disable"}, std::map<std::string, std::string>{{"DISPLAY", name}});
        ASSERT_TRUE(manager->Started());
        // Openbox names its check window on the root once it manages the screen.
        ::setenv("DISPLAY", name.c_str(), 1);
        bool up = false;
        while (!(up = WindowManagerUp()) && !manager->Wait(20) && std::chrono::steady_clock::now() < end) {
        }
        ::unsetenv("DISPLAY");
        ASSERT_TRUE(up) << "openbox did not come up";
    }
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ChildProcess run({self, "--gtest_also_run_disabled_tests", std::string("--gtest_filter=") + filter},
                     {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Wait(2 * kEventWaitMs)) << "the run on the X server did not end";
    EXPECT_EQ(run.ExitCode(), 0) << "see the child's output above";
    if (manager) {
        manager->Signal(SIGTERM);
        manager->Wait(kEventWaitMs);
    }
    server.Signal(SIGTERM);
    server.Wait(kEventWaitMs);
}

TEST(BareXWindowFunctions, AWindowManagerIsOfferedWhatTheWindowsStylesAllow) {
    RunOnOwnXServer("DISABLED_BareXWindowFunctions.*", false);
}

TEST(BareXWindowFunctions, OpenboxOffersABoxNeitherMinimisingNorMaximising) {
    RunOnOwnXServer("DISABLED_OpenboxWindowFunctions.*", true);
}

}  // namespace
