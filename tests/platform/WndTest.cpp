/*
 * Sends synthetic mouse, key and timer input to windows and checks which messages reach them, in
 * what order and with which parameters. A typical test creates RecordingWnd objects, narrows their
 * record with Watch, injects input through the testinput helpers and then reads seen or
 * Messages(). Watch also empties the record, so calling it after creation leaves the creation
 * messages out of the result. Where input or its consequences are queued, the test has to pump
 * before it looks. The windows are locals of the test body, so they are gone before TearDown
 * settles the queue.
 */
#include <functional>
#include <thread>

#include "WndTestUtil.h"
#include "platform/Keyboard.h"
#include "platform/TestInput.h"

using namespace platform::testinput;

namespace {

class WndTest : public ::testing::Test {
protected:
    // Settling here as well as in TearDown gives a test an empty queue whatever ran before it,
    // including tests outside this fixture.
    void SetUp() override { SettleQueue(); }
    void TearDown() override { SettleQueue(); }
};

TEST_F(WndTest, DoubleClickArrivesAsDownUpDblClkUp) {
    RecordingWnd w;
    w.Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    ASSERT_TRUE(w.CreatePopup());
    // The two coordinates differ so that a swap of x and y in lParam would show.
    const POINT p{15, 25};
    SendDoubleClick(w.m_hWnd, p);
    platform::PumpPending();
    // The second press comes as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, so two clicks
    // make four messages and not five.
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    // Stops the test here if nothing was recorded, because the next lines index seen[0].
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(GET_X_LPARAM(w.seen[0].l), 15);
    EXPECT_EQ(GET_Y_LPARAM(w.seen[0].l), 25);
    // Masked because wParam may carry other button and modifier flags beside MK_LBUTTON.
    EXPECT_EQ(w.seen[0].w & MK_LBUTTON, MK_LBUTTON);
    // A lone press is not held back for ever.
    w.seen.clear();
    SendMouse(w.m_hWnd, Mouse::Press, Button::Left, p, MK_LBUTTON);
    platform::PumpPending();
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_LBUTTONDOWN}));
}

// Alt+F4 typed anywhere in a window asks its top-level window to close, as the close box does;
// F4 alone does not, nor Alt+F4 in a window a modal dialog holds.
TEST_F(WndTest, AltF4AsksTheTopLevelWindowToClose) {
    // One way of typing F4: mods are the modifiers held, held disables the top-level window first,
    // and closes is the outcome expected.
    struct Case {
        DWORD mods;
        bool held;
        bool closes;
    };
    for (const Case c : {Case{kAlt, false, true}, {0, false, false}, {kAlt, true, false}}) {
        // Made afresh for each case, since the closing case destroys its window.
        RecordingWnd top, child;
        ASSERT_TRUE(top.CreatePopup(200, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU));
        // The key goes to this child and not to the popup, so the close request has to find its
        // way up to the top-level window.
        ASSERT_TRUE(child.CreateChild(&top, 5, CRect(10, 10, 60, 40)));
        top.ShowWindow(SW_SHOW);
        top.Watch({WM_SYSCOMMAND, WM_CLOSE});
        // A modal dialog disables its owner while it runs; disabling the window directly gives the
        // same state without a dialog.
        if (c.held) top.EnableWindow(FALSE);
        // The function keys are numbered consecutively, so VK_F1 + 3 is F4.
        TypeKey(child.m_hWnd, VK_F1 + 3, nullptr, c.mods);
        platform::PumpPending();
        if (c.closes) {
            ASSERT_EQ(top.Messages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
            // The system uses the low four bits of the WM_SYSCOMMAND wParam itself, so they are
            // masked off before the comparison with SC_CLOSE.
            EXPECT_EQ(top.seen[0].w & 0xFFF0, SC_CLOSE);
            EXPECT_FALSE(::IsWindow(top.m_hWnd)) << "closed as by its close box";
        } else {
            EXPECT_EQ(top.Messages(), std::vector<UINT>{}) << c.mods << " " << c.held;
            top.EnableWindow(TRUE);
            // The window is still open in these cases, so the test has to destroy it; the child
            // goes with it.
            top.DestroyWindow();
        }
    }
}

TEST_F(WndTest, MouseCoordinatesAreClientRelativeInChildren) {
    RecordingWnd top;
    ASSERT_TRUE(top.CreatePopup(300, 200));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 7, CRect(100, 50, 200, 150)));
    child.Watch({WM_MOUSEMOVE});
    SendMouse(child.m_hWnd, Mouse::Move, Button::None, POINT{3, 4});
    // Read without pumping: the move has to be delivered before SendMouse returns.
    ASSERT_EQ(child.seen.size(), 1u);
    EXPECT_EQ(CPoint(child.seen[0].l), CPoint(3, 4));
    CPoint pt(3, 4);
    child.ClientToScreen(&pt);
    CPoint back = pt;
    top.ScreenToClient(&back);
    // Going through the screen cancels the popup's own position and leaves the child's offset: 100
    // + 3 = 103 and 50 + 4 = 54.
    EXPECT_EQ(back, CPoint(103, 54));
}

TEST_F(WndTest, TreeIdsGeometryAndVisibility) {
    RecordingWnd top;
    ASSERT_TRUE(top.CreatePopup(300, 200));
    RecordingWnd a, b;
    ASSERT_TRUE(a.CreateChild(&top, 1001, CRect(0, 0, 10, 10)));
    // Passing WS_CHILD alone leaves out the default WS_VISIBLE, so b starts hidden, which the size
    // and visibility checks below rely on.
    ASSERT_TRUE(b.CreateChild(&top, 1002, CRect(10, 10, 40, 30), WS_CHILD));
    EXPECT_EQ(top.GetDlgItem(1002), &b);
    EXPECT_EQ(top.GetDlgItem(999), nullptr);
    EXPECT_EQ(b.GetDlgCtrlID(), 1002);
    EXPECT_EQ(b.GetParent(), &top);
    EXPECT_TRUE(IsChild(top.m_hWnd, b.m_hWnd));
    // Siblings are walked in creation order here, so b follows a.
    EXPECT_EQ(::GetWindow(a.m_hWnd, GW_HWNDNEXT), b.m_hWnd);

    CRect rc;
    b.GetClientRect(&rc);
    // The client area starts at its own origin: 40 - 10 = 30 wide and 30 - 10 = 20 high.
    EXPECT_EQ(rc, CRect(0, 0, 30, 20));
    b.Watch({WM_SIZE, WM_MOVE, WM_SHOWWINDOW});
    b.MoveWindow(5, 6, 70, 80);
    b.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 70, 80));
    ASSERT_FALSE(b.seen.empty());
    EXPECT_EQ(b.seen[0].msg, WM_SIZE) << "WM_SIZE arrives during MoveWindow even when hidden";
    // WM_SIZE packs the new client width into the low word of lParam and the height into the high
    // word.
    EXPECT_EQ(LOWORD(b.seen[0].l), 70);
    EXPECT_EQ(HIWORD(b.seen[0].l), 80);

    // Visible only when the window and its parents are shown.
    EXPECT_FALSE(b.IsWindowVisible());
    b.ShowWindow(SW_SHOW);
    // ShowWindow has to deliver WM_SHOWWINDOW before it returns, as nothing is pumped in between.
    EXPECT_EQ(b.seen.back().msg, WM_SHOWWINDOW);
    EXPECT_FALSE(b.IsWindowVisible()) << "the popup itself is hidden";
    // The style bit tells of b alone, so it is set while IsWindowVisible, which also asks the
    // parents, still says no.
    EXPECT_TRUE(b.GetStyle() & WS_VISIBLE);
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(b.IsWindowVisible());
    b.EnableWindow(FALSE);
    EXPECT_FALSE(b.IsWindowEnabled());
    EXPECT_TRUE(b.GetStyle() & WS_DISABLED);

    top.SetWindowText(u"行情窗口");
    CString text;
    top.GetWindowText(text);
    EXPECT_EQ(text, CString(u"行情窗口"));
    // Room for three characters and the terminator, one character less than the four-character
    // title needs.
    char16_t small[4];
    EXPECT_EQ(top.GetWindowText(small, 4), 3) << "truncated with a terminator";
    EXPECT_EQ(std::u16string(small), u"行情窗");
    // The popup was created with class KvzTest. A null title matches any title, so the class name
    // alone decides.
    EXPECT_EQ(FindWindowW(u"kvztest", nullptr), top.m_hWnd) << "class names compare without case";
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
}

// Writes "name:step" into a log shared by several windows, so that the order of creation and
// destruction across a whole tree can be compared as one list. Set log and name before creating
// the window, or its create step is missing or unnamed.
class LifecycleWnd : public RecordingWnd {
public:
    // Borrowed, and null turns logging off. The vector has to outlive the windows that write to
    // it; the test below declares it first for that reason.
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Handed back from OnCreate: 0 lets the creation go on, -1 refuses it.
    int createResult = 0;
    int OnCreate(LPCREATESTRUCT) override {
        if (log) log->push_back(name + ":create");
        return createResult;
    }
    void OnDestroy() override {
        if (log) log->push_back(name + ":destroy");
    }
    void PostNcDestroy() override {
        if (log) log->push_back(name + ":ncdestroy");
    }
};

TEST_F(WndTest, DestroyRunsParentFirstAndClearsHandles) {
    std::vector<std::string> log;
    LifecycleWnd top, child, grand;
    top.log = child.log = grand.log = &log;
    top.name = "top";
    child.name = "child";
    grand.name = "grand";
    ASSERT_TRUE(top.CreatePopup());
    ASSERT_TRUE(child.CreateChild(&top, 1, CRect(0, 0, 10, 10)));
    ASSERT_TRUE(grand.CreateChild(&child, 2, CRect(0, 0, 5, 5)));
    // Copied now because destruction sets m_hWnd to null, and the old handle is needed to ask
    // whether it still names a window.
    const HWND hChild = child.m_hWnd;
    // Counted with all three windows alive, so before - 3 below is the number without them.
    const size_t before = platform::LiveWindowCount();
    top.DestroyWindow();
    // The destroy step runs from parent to child, the ncdestroy step back from child to parent. A
    // parent's PostNcDestroy can therefore count on its descendants being finished.
    EXPECT_EQ(log, (std::vector<std::string>{"top:create", "child:create", "grand:create", "top:destroy",
                                             "child:destroy", "grand:destroy", "grand:ncdestroy",
                                             "child:ncdestroy", "top:ncdestroy"}));
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hChild));
    EXPECT_EQ(platform::LiveWindowCount(), before - 3);

    // OnCreate returning -1 fails the creation and leaves no window behind.
    LifecycleWnd refused;
    refused.createResult = -1;
    EXPECT_FALSE(refused.CreatePopup());
    EXPECT_EQ(refused.m_hWnd, nullptr);
    // The same number as after the tree was destroyed, so the refused window has left nothing in
    // the count.
    EXPECT_EQ(platform::LiveWindowCount(), before - 3);
}

TEST_F(WndTest, CreateWindowExOwnsItsObject) {
    const size_t before = platform::LiveWindowCount();
    HWND h = CreateWindowExW(0, u"Plain", u"p", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(h));
    // For a child window the menu argument carries the control id, here 9, which GetDlgItem then
    // finds.
    HWND c = CreateWindowExW(0, u"Plain", u"c", WS_CHILD, 0, 0, 5, 5, h, reinterpret_cast<HMENU>(9), nullptr, nullptr);
    EXPECT_EQ(GetDlgItem(h, 9), c);
    EXPECT_EQ(CreateWindowExW(0, u"Plain", u"", WS_CHILD, 0, 0, 5, 5, reinterpret_cast<HWND>(0x99999), nullptr,
                              nullptr, nullptr),
              nullptr)
        << "a child needs a live parent";
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(c));
    // The test holds bare handles and has no object to delete, so the count returns to its start
    // only if destroying the parent also releases both windows' objects.
    EXPECT_EQ(platform::LiveWindowCount(), before);
}

TEST_F(WndTest, TimersFireOnUiThreadAndStopAfterKill) {
    RecordingWnd w;
    w.Watch({WM_TIMER});
    std::vector<std::thread::id> threads;
    // Leaves the handled flag false, so the returned 0 is ignored and the message still goes on to
    // CWnd::WindowProc.
    w.onMessage = [&](UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        if (m == WM_TIMER) threads.push_back(std::this_thread::get_id());
        return 0;
    };
    ASSERT_TRUE(w.CreatePopup());
    EXPECT_EQ(w.SetTimer(5, 10), 5u);
    EXPECT_EQ(w.SetTimer(6, 10), 6u);
    // Two ticks of each timer show that they repeat and that neither starves the other.
    ASSERT_TRUE(platform::PumpUntil([&] {
        int n5 = 0, n6 = 0;
        // The conditional yields the counter itself, so the increment lands in n5 or n6. The
        // wParam of WM_TIMER is the timer's id.
        for (auto& s : w.seen) (s.w == 5 ? n5 : n6)++;
        return n5 >= 2 && n6 >= 2;
    }));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(w.KillTimer(5));
    EXPECT_FALSE(w.KillTimer(5)) << "already gone";
    // Cleared after the kill, so a tick of timer 5 that was already queued and still delivered
    // would be caught below.
    w.seen.clear();
    platform::PumpUntil([&] { return w.seen.size() >= 3; });
    for (auto& s : w.seen) EXPECT_EQ(s.w, 6u) << "timer 5 no longer fires";
    // Destroying the window stops its timers; a worker may also set one.
    std::thread([&] { ::SetTimer(w.m_hWnd, 8, 10, nullptr); }).join();
    w.seen.clear();
    ASSERT_TRUE(platform::PumpUntil([&] {
        for (auto& s : w.seen)
            if (s.w == 8) return true;
        return false;
    }));
    w.DestroyWindow();
    // Gives a tick still queued for the destroyed window the chance to be dispatched while the
    // test is running.
    platform::PumpPending();
}

TEST_F(WndTest, CaptureChangesAreAnnounced) {
    RecordingWnd a, b;
    a.Watch({WM_CAPTURECHANGED, WM_MOUSEMOVE});
    b.Watch({WM_CAPTURECHANGED, WM_MOUSEMOVE});
    ASSERT_TRUE(a.CreatePopup());
    ASSERT_TRUE(b.CreatePopup());
    a.SetCapture();
    EXPECT_EQ(GetCapture(), a.m_hWnd);
    // While captured, a's window gets the mouse even over b, in a's coordinates.
    SendMouse(b.m_hWnd, Mouse::Move, Button::None, POINT{1, 1});
    // The input was addressed to b, yet the capture sends it to a.
    ASSERT_EQ(a.Messages(), (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_TRUE(b.seen.empty());
    b.SetCapture();
    ASSERT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(a.seen[1].msg, WM_CAPTURECHANGED);
    // The lParam of WM_CAPTURECHANGED names the window that gains the capture.
    EXPECT_EQ(reinterpret_cast<HWND>(a.seen[1].l), b.m_hWnd);
    ReleaseCapture();
    // Nobody takes over on release, but the window that held the capture is still told.
    EXPECT_EQ(b.Messages(), (std::vector<UINT>{WM_CAPTURECHANGED}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WndTest, MouseLeaveIsPostedOnceAfterTracking) {
    RecordingWnd top;
    ASSERT_TRUE(top.CreatePopup(300, 200));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 1, CRect(0, 0, 50, 50)));
    top.Watch({WM_MOUSELEAVE});
    // The request is for one leave message; the last field is the hover time, which TME_LEAVE does
    // not use.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, top.m_hWnd, 0};
    EXPECT_TRUE(TrackMouseEvent(&tme));
    // Entering a child counts as leaving the parent.
    SendMouse(child.m_hWnd, Mouse::Move, Button::None, POINT{2, 2});
    SendLeave(top.m_hWnd);
    platform::PumpPending();
    // Both the move into the child and SendLeave could report the leave. The first one uses up the
    // tracking request, so a single message arrives.
    EXPECT_EQ(top.Messages(), (std::vector<UINT>{WM_MOUSELEAVE}));
}

TEST_F(WndTest, KeysBecomeVirtualKeysAndChars) {
    RecordingWnd w;
    w.Watch({WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    ASSERT_TRUE(w.CreatePopup());
    // text is what the key types, or null for none; msg is the first message expected, and chars
    // is how many WM_CHAR follow it.
    struct Case {
        UINT vk;
        DWORD mods;
        const char16_t* text;
        UINT msg;
        int chars;
    } cases[] = {
        {'A', 0, u"a", WM_KEYDOWN, 1},
        {VK_RETURN, 0, u"\r", WM_KEYDOWN, 1},
        {VK_ESCAPE, 0, u"\x1b", WM_KEYDOWN, 1},
        {VK_DOWN, 0, nullptr, WM_KEYDOWN, 0},
        {VK_F1 + 4, 0, nullptr, WM_KEYDOWN, 0},
        {VK_NUMPAD0 + 5, kKeypad, u"5", WM_KEYDOWN, 1},
        {VK_OEM_PERIOD, 0, u".", WM_KEYDOWN, 1},
        {'X', kAlt, nullptr, WM_SYSKEYDOWN, 0},
    };
    for (const Case& c : cases) {
        w.seen.clear();
        SendKey(w.m_hWnd, c.vk, true, c.text, c.mods);
        ASSERT_FALSE(w.seen.empty()) << c.vk;
        EXPECT_EQ(w.seen[0].msg, c.msg) << c.vk;
        // The key message carries the virtual key and not the character: 'A' is expected although
        // the text typed is "a".
        EXPECT_EQ(w.seen[0].w, c.vk) << c.vk;
        // The first entry is the key message itself. For 'A' two are recorded, 2 - 1 = 1
        // character; for VK_DOWN one, 1 - 1 = 0.
        EXPECT_EQ(static_cast<int>(w.seen.size()) - 1, c.chars) << c.vk;
        SendKey(w.m_hWnd, c.vk, false, c.text, c.mods);
        EXPECT_EQ(w.seen.back().msg, c.msg == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP) << c.vk;
    }
    // The low bit of the key state is the toggle; the VK_NUMPAD0 + 5 case above, sent with
    // kKeypad, has switched it on.
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1) << "keypad digits mean NUM LOCK is on";
    // Key state while a key is held.
    SendKey(w.m_hWnd, VK_CONTROL, true, nullptr, kCtrl);
    // The high bit means that the key is down, unlike the toggle in the low bit.
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    SendKey(w.m_hWnd, VK_CONTROL, false);
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);

    char16_t name[32];
    // GetKeyNameTextW wants the layout of a key message's lParam: scan code from bit 16,
    // extended-key flag in bit 24. Without the flag the scan code would mean the keypad key that
    // shares it with Page Up.
    const LONG lp = static_cast<LONG>(MapVirtualKeyW(VK_PRIOR, MAPVK_VK_TO_VSC) << 16 | (1 << 24));
    EXPECT_GT(GetKeyNameTextW(lp, name, 32), 0);
    EXPECT_EQ(std::u16string(name), u"Page Up");
    const LONG lpa = static_cast<LONG>(MapVirtualKeyW('A', MAPVK_VK_TO_VSC) << 16);
    GetKeyNameTextW(lpa, name, 32);
    EXPECT_EQ(std::u16string(name), u"A");
}

TEST_F(WndTest, PreTranslateSwallowsInputBeforeTheWindow) {
    class Swallowing : public RecordingWnd {
    public:
        // TRUE ends the handling of the message before translation and dispatch, which is why the
        // WM_CHAR for "\r" must not appear either.
        BOOL PreTranslateMessage(MSG* m) override { return m->message == WM_KEYDOWN && m->wParam == VK_RETURN; }
    } w;
    w.Watch({WM_KEYDOWN, WM_CHAR});
    ASSERT_TRUE(w.CreatePopup());
    SendKey(w.m_hWnd, VK_RETURN, true, u"\r");
    EXPECT_TRUE(w.seen.empty()) << "no WM_KEYDOWN and no WM_CHAR after a swallowed key";
}

// The window found under a point is the one on top, whichever was created last: offscreen there is
// no window system to keep the stacking, so the platform keeps it.
TEST_F(WndTest, TheWindowUnderAPointIsTheTopmostNotTheNewest) {
    RecordingWnd older, newer;
    ASSERT_TRUE(older.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(newer.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
    CRect rc;
    older.GetWindowRect(&rc);
    // CreatePopup puts both windows at (10, 10) with the same size, so this point lies in both and
    // stacking alone decides which is found.
    const POINT centre = rc.CenterPoint();
    EXPECT_EQ(::WindowFromPoint(centre), newer.m_hWnd);
    struct Case { const char* how; std::function<void(HWND)> bring; };
    // The last way hides the window first, so that SW_SHOW really changes its state.
    const Case cases[] = {
        {"SetForegroundWindow", [](HWND h) { ::SetForegroundWindow(h); }},
        {"BringWindowToTop", [](HWND h) { ::BringWindowToTop(h); }},
        {"ShowWindow SW_SHOW", [](HWND h) { ::ShowWindow(h, SW_HIDE); ::ShowWindow(h, SW_SHOW); }},
    };
    // Each round raises older and then newer, so the next round starts with newer on top again and
    // raising older is a real change.
    for (const Case& c : cases) {
        c.bring(older.m_hWnd);
        platform::PumpPending();
        EXPECT_EQ(::WindowFromPoint(centre), older.m_hWnd) << c.how;
        c.bring(newer.m_hWnd);
        platform::PumpPending();
        EXPECT_EQ(::WindowFromPoint(centre), newer.m_hWnd) << c.how;
    }
    ::SetWindowPos(newer.m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(::WindowFromPoint(centre), older.m_hWnd) << "sent to the bottom";
    // A topmost window (a tip) stays above a window brought forward after it.
    ::SetWindowPos(newer.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetForegroundWindow(older.m_hWnd);
    platform::PumpPending();
    // The newer window had been at the bottom, so its place above older comes from being topmost
    // and not from a recent raise.
    EXPECT_EQ(::WindowFromPoint(centre), newer.m_hWnd) << "topmost";
    // A hidden window is never found; the one below it is.
    newer.ShowWindow(SW_HIDE);
    EXPECT_EQ(::WindowFromPoint(centre), older.m_hWnd);
}

}  // namespace
