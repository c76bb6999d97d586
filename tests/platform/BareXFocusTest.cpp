// The keyboard focus on an X server without a window manager, driven through the X server itself
// (the XTest extension). A press on a window that is not the focused one makes the toolkit ask the
// X server to focus it before the press is handed over:
// - when that press hides the window (a palette's close box) the X server gives its focus to the
//   root window; the owner must take the keys back, or no window of the program gets a key until
//   one is clicked;
// - when the window is held by a modal box, the box keeps the keys, as a click on a disabled owner
//   leaves them with its box on Windows;
// - a window pressed once, which later hides while another program has the keys, leaves them there.
// Each test starts its own X server and runs its case in a child process of this program on it.
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "ChildProcess.h"
#include "EventWait.h"
#include "WndTestUtil.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/MessageQueue.h"

namespace {

// A connection of the test's own to the X server, beside the toolkit's: it moves and presses the
// server's pointer and keyboard and asks where the server's focus is.
class XDriver {
public:
    XDriver() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_test_id);
        ok_ = ext && ext->present;
    }
    ~XDriver() { xcb_disconnect(c_); }
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    bool Ok() const { return ok_; }
    xcb_window_t Root() const { return root_; }

    void Fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0) {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, x, y, 0);
        xcb_flush(c_);
    }
    void MoveTo(int x, int y) { Fake(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)); }
    // The top-level window under the pointer (no window manager: a child of the root itself).
    xcb_window_t UnderPointer() {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        const xcb_window_t w = r ? r->child : XCB_NONE;
        std::free(r);
        return w;
    }
    xcb_window_t Focus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        std::free(r);
        return w;
    }
    // Whether `w` is `top` or one of its descendants.
    bool Within(xcb_window_t w, xcb_window_t top) {
        while (w != XCB_NONE && w != root_ && w != XCB_INPUT_FOCUS_POINTER_ROOT) {
            if (w == top) return true;
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
            w = r ? r->parent : XCB_NONE;
            std::free(r);
        }
        return false;
    }
    // The key code the server's keyboard map gives the keysym (0 when none does).
    std::uint8_t KeyCode(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        std::uint8_t code = 0;
        if (r) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
            for (int k = 0; k < count && !code; ++k)
                if (syms[k * r->keysyms_per_keycode] == keysym) code = static_cast<std::uint8_t>(setup->min_keycode + k);
            std::free(r);
        }
        return code;
    }

    // A window of another program: mapped and given the server's focus, as a person switching to
    // that program gives it.
    xcb_window_t OtherProgramTakesTheKeys(int x, int y, int w, int h) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t win = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, root_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c_, win);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, win, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // done by the server
        return win;
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        Fake(XCB_BUTTON_PRESS, 1);
        Fake(XCB_BUTTON_RELEASE, 1);
    }
    void Type(std::uint8_t code) {
        Fake(XCB_KEY_PRESS, code);
        Fake(XCB_KEY_RELEASE, code);
    }
    // The top-level window at a point of the screen, once one other than `not` shows there.
    xcb_window_t ShownAt(int x, int y, xcb_window_t other = XCB_NONE) {
        MoveTo(x, y);
        xcb_window_t w = XCB_NONE;
        platform::PumpUntil([&] { return (w = UnderPointer()) != XCB_NONE && w != other; }, kEventWaitMs);
        return w != other ? w : XCB_NONE;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    bool ok_ = false;
};

// The presses the toolkit hands to the program's windows, as they come from the X server.
class PressCounter : public QObject {
public:
    PressCounter() { qApp->installEventFilter(this); }
    ~PressCounter() override { qApp->removeEventFilter(this); }
    PressCounter(const PressCounter&) = delete;
    PressCounter& operator=(const PressCounter&) = delete;
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && e->spontaneous()) ++presses;
        return false;
    }
};

// The runs on the bare X server (each started by its test below, with --gtest_also_run_disabled_tests).
TEST(DISABLED_BareXFocus, AnOwnedToolWindowHiddenByThePressOnItHandsTheKeysToItsOwner) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    XDriver x;
    ASSERT_TRUE(x.Ok()) << "the X server has no XTest extension";
    RecordingWnd owner, palette;
    ASSERT_TRUE(owner.CreateEx(0, u"KvzTest", u"owner", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    // As the drawing palette: a tool window owned by the main window, hiding at the press on it.
    ASSERT_TRUE(palette.CreateEx(WS_EX_TOOLWINDOW, u"KvzTest", u"palette", WS_POPUP | WS_BORDER, CRect(500, 100, 700, 250),
                                 &owner, 0));
    int presses = 0;
    palette.onMessage = [&](UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (msg != WM_LBUTTONDOWN) return 0;
        ++presses;
        palette.ShowWindow(SW_HIDE);
        *handled = true;
        return 0;
    };
    owner.ShowWindow(SW_SHOW);
    palette.ShowWindow(SW_SHOWNOACTIVATE);

    // The owner takes the focus by a click on it, as the user gives it.
    xcb_window_t ownerX = XCB_NONE, paletteX = XCB_NONE;
    x.MoveTo(200, 150);
    ASSERT_TRUE(platform::PumpUntil([&] { return (ownerX = x.UnderPointer()) != XCB_NONE; }, kEventWaitMs)) << "the owner never showed";
    x.MoveTo(600, 180);
    ASSERT_TRUE(platform::PumpUntil([&] { return (paletteX = x.UnderPointer()) != XCB_NONE && paletteX != ownerX; }, kEventWaitMs))
        << "the palette never showed";
    x.MoveTo(200, 150);
    x.Fake(XCB_BUTTON_PRESS, 1);
    x.Fake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return x.Within(x.Focus(), ownerX); }, kEventWaitMs)) << "the click on the owner did not focus it";

    // The press on the palette hides it.
    x.MoveTo(600, 180);
    x.Fake(XCB_BUTTON_PRESS, 1);
    x.Fake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return presses == 1 && !palette.IsWindowVisible(); }, kEventWaitMs)) << "the press never reached the palette";
    ASSERT_TRUE(platform::PumpUntil([&] { return x.UnderPointer() != paletteX; }, kEventWaitMs)) << "the palette stays on the screen";

    // The focus settles on the owner, not on the root window.
    xcb_window_t focus = XCB_NONE;
    ASSERT_TRUE(platform::PumpUntil([&] { return x.Within(focus = x.Focus(), ownerX); }, kEventWaitMs))
        << "the X focus is on window 0x" << std::hex << focus << " (root 0x" << x.Root() << ", owner 0x" << ownerX << ")";

    // And a key typed next reaches the owner.
    const std::uint8_t a = x.KeyCode('a');
    ASSERT_NE(a, 0) << "the keyboard map has no 'a'";
    owner.Watch({WM_KEYDOWN});
    x.Fake(XCB_KEY_PRESS, a);
    x.Fake(XCB_KEY_RELEASE, a);
    EXPECT_TRUE(platform::PumpUntil([&] { return !owner.seen.empty(); }, kEventWaitMs)) << "the key reached no window";
    if (!owner.seen.empty()) {
        EXPECT_EQ(owner.seen.front().w, static_cast<WPARAM>('A'));
    }
    palette.DestroyWindow();
    owner.DestroyWindow();
}

// As an order window's refusal: a modal box holds its owner; a press on the owner's button is held
// (nothing happens to the owner) and the key typed next reaches the box, which it answers.
TEST(DISABLED_BareXFocus, APressOnAWindowHeldByAModalBoxLeavesTheKeysWithTheBox) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    XDriver x;
    ASSERT_TRUE(x.Ok()) << "the X server has no XTest extension";
    const std::uint8_t enter = x.KeyCode(0xff0d);  // Return
    ASSERT_NE(enter, 0) << "the keyboard map has no Return";
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"KvzTest", u"order", WS_POPUP, CRect(0, 0, 700, 500), nullptr, 0));
    CButton cancel;
    ASSERT_TRUE(cancel.Create(u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 440, 140, 480), &owner, IDCANCEL));
    owner.ShowWindow(SW_SHOW);
    const xcb_window_t ownerX = x.ShownAt(80, 460);
    ASSERT_NE(ownerX, XCB_NONE) << "the owner never showed";
    x.Click(80, 460);  // the user is in the owner
    ASSERT_TRUE(platform::PumpUntil([&] { return x.Within(x.Focus(), ownerX); }, kEventWaitMs)) << "the click on the owner did not focus it";
    owner.Watch({WM_KEYDOWN, WM_CHAR, WM_COMMAND});

    // The box, centred over the owner, takes the keys; its Return answers OK.
    class Box : public CDialog {
    public:
        std::function<void()> run;
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            SetTimer(1, 1, nullptr);
            return TRUE;
        }
        void OnTimer(UINT_PTR id) override {
            KillTimer(id);
            run();
        }
    } box;
    box.m_pParentWnd = &owner;
    PressCounter counter;
    int pressesBefore = 0;
    std::string failure;
    box.run = [&] {
        const auto fail = [&](const std::string& why) {
            failure = why;
            box.EndDialog(IDABORT);
        };
        xcb_window_t boxX = XCB_NONE;
        if ((boxX = x.ShownAt(350, 250, ownerX)) == XCB_NONE) return fail("the box never showed");
        if (!platform::PumpUntil([&] { return x.Within(x.Focus(), boxX); }, kEventWaitMs)) return fail("the box never took the focus");
        if (owner.IsWindowEnabled()) return fail("the box does not hold the owner");
        // The press on the held owner's button: the toolkit asks the X server to focus the owner.
        pressesBefore = counter.presses;
        x.Click(80, 460);
        if (!platform::PumpUntil([&] { return counter.presses > pressesBefore; }, kEventWaitMs)) return fail("the press never came");
        // The keys typed next go where the window system has put the focus by then: the box.
        if (!platform::PumpUntil([&] {
                const QWindow* f = QGuiApplication::focusWindow();
                return x.Within(x.Focus(), boxX) && f && f->winId() == boxX;
            }, kEventWaitMs))
            return fail("the focus did not come back to the box");
        x.MoveTo(350, 250);
        x.Type(enter);
        if (!platform::PumpUntil([&] { return !box.ContinueModal(); }, kEventWaitMs)) {
            xcb_window_t focus = x.Focus();
            QWindow* qf = QGuiApplication::focusWindow();
            QWidget* aw = QApplication::activeWindow();
            QWidget* fw = QApplication::focusWidget();
            const auto name = [&](QWidget* w) { return !w ? std::string("none") : w->window()->winId() == boxX ? std::string("box") : w->window()->winId() == ownerX ? std::string("owner") : std::string("other"); };
            return fail("the box never took the Return; the X focus is on window " + std::to_string(focus) +
                        (x.Within(focus, ownerX) ? " (the owner)" : x.Within(focus, boxX) ? " (the box)" : "") +
                        " qtfocuswin=" + (qf ? std::to_string(qf->winId()) : std::string("none")) + " active=" + name(aw) + " focuswidget=" + name(fw));
        }
    };
    const INT_PTR answer = box.DoModal();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer, IDOK) << "the Return reached the box";
    EXPECT_TRUE(owner.seen.empty()) << "the owner took " << owner.seen.size() << " messages (a key or its button)";
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(owner.IsWindowVisible());
    owner.DestroyWindow();
}

// A window the user pressed, which hides later while another program has the keys (the user moved
// on to it): the other program keeps them, and no window of this program asks for them.
TEST(DISABLED_BareXFocus, AWindowPressedOnceThatHidesWhileAnotherProgramHasTheKeysLeavesThemThere) {
    ASSERT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    XDriver x;
    ASSERT_TRUE(x.Ok()) << "the X server has no XTest extension";
    RecordingWnd owner, owned;
    ASSERT_TRUE(owner.CreateEx(0, u"KvzTest", u"main", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(owned.CreateEx(0, u"KvzTest", u"order", WS_POPUP | WS_BORDER, CRect(450, 50, 650, 250), &owner, 0));
    owner.ShowWindow(SW_SHOW);
    owned.ShowWindow(SW_SHOWNOACTIVATE);
    const xcb_window_t ownerX = x.ShownAt(200, 150);
    ASSERT_NE(ownerX, XCB_NONE) << "the owner never showed";
    const xcb_window_t ownedX = x.ShownAt(550, 150, ownerX);
    ASSERT_NE(ownedX, XCB_NONE) << "the owned window never showed";
    x.Click(200, 150);
    ASSERT_TRUE(platform::PumpUntil([&] { return x.Within(x.Focus(), ownerX); }, kEventWaitMs)) << "the click on the owner did not focus it";
    // The press on the owned window, which is not the focused one, focuses it.
    x.Click(550, 150);
    ASSERT_TRUE(platform::PumpUntil([&] { return x.Within(x.Focus(), ownedX); }, kEventWaitMs)) << "the press did not focus the owned window";
    ASSERT_TRUE(platform::PumpUntil([&] { return owned.GetSafeHwnd() == ::GetActiveWindow(); }, kEventWaitMs));

    // The user moves on to another program; once the toolkit has heard so, and has seen the pointer
    // pass over the owner since (the X server then takes the toolkit's requests as newer than that
    // program's focus), the owned window hides.
    const xcb_window_t other = x.OtherProgramTakesTheKeys(0, 350, 300, 200);
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == nullptr; }, kEventWaitMs)) << "the program never heard it lost the keys";
    owner.Watch({WM_MOUSEMOVE});
    x.MoveTo(100, 100);
    x.MoveTo(120, 110);
    ASSERT_TRUE(platform::PumpUntil([&] { return !owner.seen.empty(); }, kEventWaitMs)) << "the pointer never reached the owner";
    owned.ShowWindow(SW_HIDE);
    platform::PumpPending();
    const xcb_window_t focus = x.Focus();
    EXPECT_EQ(focus, other) << "the X focus moved to 0x" << std::hex << focus << (x.Within(focus, ownerX) ? " (the owner)" : "");
    owner.DestroyWindow();
    owned.DestroyWindow();
}

// Starts an X server of its own and runs the case of DISABLED_BareXFocus named `testCase` on it.
void RunOnBareX(const std::string& testCase) {
    const char* const xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb here";
    // A display number no other server holds: a server that finds its number taken ends, and the
    // next is tried; the server is ours once its lock file names it.
    std::string name;
    std::unique_ptr<ChildProcess> server;
    for (int display = 420; display < 700 && name.empty(); ++display) {
        const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
        if (std::filesystem::exists(lock)) continue;
        server = std::make_unique<ChildProcess>(std::vector<std::string>{xvfb, ":" + std::to_string(display), "-screen", "0",
                                                                         "800x600x24", "-nolisten", "tcp"},
                                                std::map<std::string, std::string>{});
        ASSERT_TRUE(server->Started());
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        const auto ours = [&] {
            std::ifstream in(lock);
            long pid = 0;
            return in >> pid && pid == server->Pid() && std::filesystem::exists(socket);
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
        while (!ours() && !server->Wait(20) && std::chrono::steady_clock::now() < end) {
        }
        if (ours()) name = ":" + std::to_string(display);
    }
    ASSERT_FALSE(name.empty()) << "the X server did not come up";
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ChildProcess run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_BareXFocus." + testCase},
                     {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.Wait(4 * kEventWaitMs)) << "the run on the X server did not end";
    EXPECT_EQ(run.ExitCode(), 0) << "see the child's output above";
    server->Signal(SIGTERM);
    server->Wait(kEventWaitMs);
}

TEST(BareXFocus, AnOwnedToolWindowHiddenByThePressOnItHandsTheKeysToItsOwner) {
    RunOnBareX("AnOwnedToolWindowHiddenByThePressOnItHandsTheKeysToItsOwner");
}

TEST(BareXFocus, APressOnAWindowHeldByAModalBoxLeavesTheKeysWithTheBox) {
    RunOnBareX("APressOnAWindowHeldByAModalBoxLeavesTheKeysWithTheBox");
}

TEST(BareXFocus, AWindowPressedOnceThatHidesWhileAnotherProgramHasTheKeysLeavesThemThere) {
    RunOnBareX("AWindowPressedOnceThatHidesWhileAnotherProgramHasTheKeysLeavesThemThere");
}

}  // namespace
