// Dialogs: nested modal loops, keyboard defaults, data exchange and layouts from resources.
#include <functional>
#include <memory>
#include <thread>

#include "WndTestUtil.h"
#include "platform/Button.h"
#include "platform/CtrlTypes.h"
#include "platform/Dialog.h"
#include "platform/RenderWindow.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"
#include "platform/TestInput.h"
#include "platform/WinApp.h"

namespace {

constexpr UINT kStep = WM_USER + 50;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { SettleQueue(); }
    void TearDown() override { SettleQueue(); }
};

// A dialog whose OnInitDialog runs a test step.
class StepDialog : public CDialog {
public:
    std::function<void(StepDialog&)> onInit;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (onInit) onInit(*this);
        return TRUE;
    }
};

TEST_F(DialogTest, EndingTheOuterDialogInsideAnInnerLoopEndsTheOuterOneAfterTheInnerReturns) {
    RecordingWnd driver;
    ASSERT_TRUE(driver.CreatePopup());
    StepDialog outer;
    StepDialog inner;
    std::vector<std::string> events;
    driver.onMessage = [&](UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (m != kStep) return 0;
        *handled = true;
        if (w == 1) {
            const INT_PTR r = inner.DoModal();
            events.push_back("inner returned " + std::to_string(r));
        } else if (w == 2) {
            outer.EndDialog(7);  // the outer loop is not the innermost one
            events.push_back(outer.IsInModalLoop() ? "outer still waiting" : "outer gone");
            driver.PostMessage(kStep, 3);
        } else if (w == 3) {
            events.push_back(inner.IsInModalLoop() ? "inner still running" : "inner ended early");
            inner.EndDialog(3);
        }
        return 0;
    };
    outer.onInit = [&](StepDialog&) { driver.PostMessage(kStep, 1); };
    inner.onInit = [&](StepDialog&) { driver.PostMessage(kStep, 2); };
    const INT_PTR r = outer.DoModal();
    events.push_back("outer returned " + std::to_string(r));
    EXPECT_EQ(events, (std::vector<std::string>{"outer still waiting", "inner still running", "inner returned 3",
                                                "outer returned 7"}));
    EXPECT_FALSE(IsWindow(outer.m_hWnd));
    EXPECT_FALSE(IsWindow(inner.m_hWnd));
}

TEST_F(DialogTest, EndDialogDuringInitReturnsAtOnceAndTheOwnerIsEnabledAgain) {
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
    StepDialog dlg;
    dlg.m_pParentWnd = &owner;
    bool ownerDisabledWhileOpen = false;
    dlg.onInit = [&](StepDialog& d) { d.EndDialog(IDRETRY); };
    EXPECT_EQ(dlg.DoModal(), IDRETRY);
    EXPECT_TRUE(owner.IsWindowEnabled());

    RecordingWnd* ownerPtr = &owner;
    // The timer runs inside the modal loop: the owner is disabled then.
    class TimerDialog : public StepDialog {
    public:
        RecordingWnd* owner = nullptr;
        bool* seenDisabled = nullptr;
        bool dialogEnabled = false, buttonEnabled = false;
        CButton okButton;
        void OnTimer(UINT_PTR) override {
            KillTimer(1);
            *seenDisabled = !owner->IsWindowEnabled();
            // Disabling the owner leaves the window it owns (and its controls) taking input.
            dialogEnabled = IsWindowEnabled() != FALSE;
            buttonEnabled = GetDlgItem(IDOK) && GetDlgItem(IDOK)->IsWindowEnabled();
            EndDialog(IDOK);
        }
    } timed;
    timed.m_pParentWnd = &owner;
    timed.owner = ownerPtr;
    timed.seenDisabled = &ownerDisabledWhileOpen;
    timed.onInit = [&timed](StepDialog& d) {
        timed.okButton.Create(u"OK", WS_CHILD | WS_VISIBLE, CRect(5, 5, 80, 30), &d, IDOK);
        d.SetTimer(1, 1, nullptr);
    };
    EXPECT_EQ(timed.DoModal(), IDOK);
    EXPECT_TRUE(ownerDisabledWhileOpen);
    EXPECT_TRUE(timed.dialogEnabled);
    EXPECT_TRUE(timed.buttonEnabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

// The window a modal dialog holds takes no clicks, not even in windows of the program's own, while
// its controls keep their own state: they draw enabled (a dark page does not flash light disabled
// faces), and one disabled meanwhile stays disabled once the dialog is gone.
TEST_F(DialogTest, TheOwnersControlsKeepTheirOwnStateWhileADialogHoldsTheOwner) {
    RecordingWnd owner;
    std::vector<UINT> drawnStates;
    owner.onMessage = [&drawnStates](UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
        if (m != WM_DRAWITEM) return 0;
        drawnStates.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemState);
        *handled = true;
        return TRUE;
    };
    ASSERT_TRUE(owner.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
    CButton drawn, plain;
    ASSERT_TRUE(drawn.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(5, 5, 85, 35), &owner, 21));
    ASSERT_TRUE(plain.Create(u"Go", WS_CHILD | WS_VISIBLE, CRect(5, 45, 85, 75), &owner, 22));
    RecordingWnd pad;  // a window of the program's own, not a Qt control
    ASSERT_TRUE(pad.CreateChild(&owner, 23, CRect(100, 5, 200, 105)));
    pad.Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});

    struct Observed {
        bool ownerDisabled = false, drawnEnabled = false, drawnStyleDisabled = true, plainWasDisabled = true;
        std::size_t padClicks = 99;
        std::vector<UINT> states;
    } seen;
    using namespace platform::testinput;
    class TimerDialog : public StepDialog {
    public:
        std::function<void()> step;
        void OnTimer(UINT_PTR) override {
            KillTimer(1);
            step();
            EndDialog(IDOK);
        }
    } dlg;
    dlg.m_pParentWnd = &owner;
    dlg.step = [&] {
        seen.ownerDisabled = !owner.IsWindowEnabled();
        seen.drawnEnabled = drawn.IsWindowEnabled() != FALSE;
        seen.drawnStyleDisabled = (drawn.GetStyle() & WS_DISABLED) != 0;
        drawnStates.clear();
        platform::WindowImage img;
        platform::RenderWindow(owner.m_hWnd, img);
        seen.states = drawnStates;
        // Disabled while its window is held: Win32 answers that it was enabled.
        seen.plainWasDisabled = plain.EnableWindow(FALSE) != FALSE;
        // A click on the held window reaches none of its windows.
        SendMouse(pad.m_hWnd, Mouse::Press, Button::Left, POINT{10, 10}, MK_LBUTTON);
        SendMouse(pad.m_hWnd, Mouse::Release, Button::Left, POINT{10, 10});
        platform::PumpPending();
        seen.padClicks = pad.seen.size();
    };
    dlg.onInit = [](StepDialog& d) { d.SetTimer(1, 1, nullptr); };
    ASSERT_EQ(dlg.DoModal(), IDOK);

    EXPECT_TRUE(seen.ownerDisabled);
    EXPECT_TRUE(seen.drawnEnabled);
    EXPECT_FALSE(seen.drawnStyleDisabled);
    ASSERT_FALSE(seen.states.empty());
    for (UINT s : seen.states) EXPECT_EQ(s & ODS_DISABLED, 0u);
    EXPECT_FALSE(seen.plainWasDisabled);
    EXPECT_EQ(seen.padClicks, 0u);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(drawn.IsWindowEnabled());
    EXPECT_FALSE(plain.IsWindowEnabled());
    EXPECT_NE(plain.GetStyle() & WS_DISABLED, 0u);
    const auto clicks = [&owner] {
        return std::count_if(owner.seen.begin(), owner.seen.end(), [](const ::Seen& m) {
            return m.msg == WM_COMMAND && LOWORD(m.w) == 22 && HIWORD(m.w) == BN_CLICKED;
        });
    };
    const POINT inside{10, 10};
    SendMouse(plain.m_hWnd, Mouse::Press, Button::Left, inside, MK_LBUTTON);
    SendMouse(plain.m_hWnd, Mouse::Release, Button::Left, inside);
    platform::PumpPending();
    EXPECT_EQ(clicks(), 0);
    plain.EnableWindow(TRUE);
    SendMouse(plain.m_hWnd, Mouse::Press, Button::Left, inside, MK_LBUTTON);
    SendMouse(plain.m_hWnd, Mouse::Release, Button::Left, inside);
    platform::PumpPending();
    EXPECT_EQ(clicks(), 1);
    SendMouse(pad.m_hWnd, Mouse::Press, Button::Left, POINT{10, 10}, MK_LBUTTON);
    SendMouse(pad.m_hWnd, Mouse::Release, Button::Left, POINT{10, 10});
    platform::PumpPending();
    EXPECT_EQ(pad.Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    owner.DestroyWindow();
}

TEST_F(DialogTest, DestroyingTheDialogEndsItsLoopWithMinusOne) {
    StepDialog dlg;
    dlg.onInit = [](StepDialog& d) { d.PostMessage(WM_USER + 9); };
    class Killer : public StepDialog {
    public:
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_USER + 9) {
                DestroyWindow();
                return 0;
            }
            return StepDialog::WindowProc(m, w, l);
        }
    } killer;
    killer.onInit = dlg.onInit;
    EXPECT_EQ(killer.DoModal(), -1);
}

TEST_F(DialogTest, EnterEscapeAndCloseGoThroughOkAndCancel) {
    class Counting : public StepDialog {
    public:
        int ok = 0, cancel = 0;
        void OnOK() override { ++ok; }
        void OnCancel() override { ++cancel; }
    } dlg;
    ASSERT_TRUE(dlg.Create(0u, nullptr));
    using namespace platform::testinput;
    TypeKey(dlg.m_hWnd, VK_RETURN);
    TypeKey(dlg.m_hWnd, VK_ESCAPE);
    dlg.SendMessage(WM_CLOSE);
    EXPECT_EQ(dlg.ok, 1);
    EXPECT_EQ(dlg.cancel, 2);
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));  // WM_CLOSE does not destroy a dialog by itself
    // The default button id moves Enter elsewhere.
    dlg.SetDefID(IDRETRY);
    TypeKey(dlg.m_hWnd, VK_RETURN);
    EXPECT_EQ(dlg.ok, 1);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, ModelessEndDialogHidesWithoutDestroying) {
    StepDialog dlg;
    ASSERT_TRUE(dlg.Create(0u, nullptr));
    dlg.ShowWindow(SW_SHOW);
    dlg.EndDialog(IDOK);
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
}

class ExchangeDialog : public CDialog {
public:
    int number = 42;
    CString name = u"黄金 gold";
    double price = 1.25;
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 100, number);
        DDV_MinMaxInt(pDX, number, 0, 1000);
        DDX_Text(pDX, 101, name);
        DDX_Text(pDX, 102, price);
    }
    BOOL OnInitDialog() override {
        for (int id = 100; id <= 102; ++id) {
            auto* c = new CWnd;
            c->Create(u"Static", u"", WS_CHILD | WS_VISIBLE, CRect(0, id - 100, 10, id - 99), this,
                      static_cast<UINT>(id));
            owned.emplace_back(c);
        }
        return CDialog::OnInitDialog();
    }
    std::vector<std::unique_ptr<CWnd>> owned;
};

TEST_F(DialogTest, DataExchangeFillsControlsAndRejectsBadNumbersWithoutTouchingLaterMembers) {
    ExchangeDialog dlg;
    ASSERT_TRUE(dlg.Create(0u, nullptr));
    CString text;
    dlg.GetDlgItem(100)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"42"));
    dlg.GetDlgItem(101)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"黄金 gold"));

    dlg.GetDlgItem(100)->SetWindowText(u" 77 ");
    dlg.GetDlgItem(101)->SetWindowText(u"白银");
    dlg.GetDlgItem(102)->SetWindowText(u"2.5");
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.number, 77);
    EXPECT_EQ(dlg.name, CString(u"白银"));
    EXPECT_DOUBLE_EQ(dlg.price, 2.5);

    const struct {
        const char16_t* text;
    } bad[] = {{u"abc"}, {u"12x"}, {u""}, {u"5000"}};
    for (const auto& c : bad) {
        dlg.name = u"kept";
        dlg.GetDlgItem(100)->SetWindowText(c.text);
        dlg.GetDlgItem(101)->SetWindowText(u"changed");
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << &c - bad;
        EXPECT_EQ(dlg.name, CString(u"kept"));  // the exchange stops at the first failure
    }
    dlg.DestroyWindow();
}

TEST(DialogTemplateTest, ParsesLayoutsAndRejectsBrokenOnes) {
    platform::DialogTemplate t;
    std::string err;
    ASSERT_TRUE(platform::DialogTemplate::Parse(
        "# login\nDIALOG 0 0 320 200 0x80C80000 \"Log in\"\n"
        "CONTROL Edit 1001 10 10 100 20 0x50010080 0x200\n"
        "CONTROL Button 1 10 40 60 24 0x50010001 \"OK \\\"now\\\"\"\n",
        t, &err))
        << err;
    EXPECT_EQ(t.cx, 320);
    EXPECT_EQ(t.style, 0x80C80000u);
    EXPECT_EQ(t.caption, CString(u"Log in"));
    ASSERT_EQ(t.items.size(), 2u);
    EXPECT_EQ(t.items[0].className, CString(u"Edit"));
    EXPECT_EQ(t.items[0].exStyle, 0x200u);
    EXPECT_EQ(t.items[1].id, 1u);
    EXPECT_EQ(t.items[1].text, CString(u"OK \"now\""));

    const char* broken[] = {
        "",                                                    // no dialog
        "CONTROL Edit 1 0 0 1 1 0\nDIALOG 0 0 10 10 0",        // control first
        "DIALOG 0 0 10 10",                                    // style missing
        "DIALOG 0 0 10 10 0\nCONTROL Edit x 0 0 1 1 0",        // id not a number
        "DIALOG 0 0 10 10 0 \"open",                           // unclosed quote
        "DIALOG 0 0 -5 10 0",                                  // negative size
        "WINDOW 0 0 10 10 0",                                  // unknown line
    };
    for (const char* b : broken) EXPECT_FALSE(platform::DialogTemplate::Parse(b, t)) << b;
}

TEST_F(DialogTest, LayoutResourceCreatesControlsThatMembersCanBindTo) {
    const std::string layout =
        "DIALOG 0 0 240 120 0x80C80000 \"\"\n"
        "CONTROL Static 200 10 10 100 20 0x50000000 \"abc\"\n"
        "CONTROL Static 201 10 40 100 20 0x40000000\n";
    platform::Resource::Register(platform::ResType::Dialog, 31001, std::vector<std::uint8_t>(layout.begin(), layout.end()));
    class Bound : public CDialog {
    public:
        Bound() : CDialog(31001) {}
        CWnd label;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 200, label); }
    } dlg;
    ASSERT_TRUE(dlg.Create(31001));
    CRect rc;
    dlg.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 240);
    ASSERT_NE(dlg.label.m_hWnd, nullptr);
    EXPECT_EQ(dlg.label.GetDlgCtrlID(), 200);
    CString text;
    dlg.label.GetWindowText(text);
    EXPECT_EQ(text, CString(u"abc"));
    EXPECT_EQ(dlg.GetDlgItem(200), &dlg.label);
    EXPECT_TRUE(dlg.GetDlgItem(200)->IsWindowVisible() || !dlg.IsWindowVisible());
    EXPECT_FALSE(::GetWindowLong(dlg.GetDlgItem(201)->m_hWnd, GWL_STYLE) & WS_VISIBLE);
    const std::size_t before = platform::LiveWindowCount();
    dlg.DestroyWindow();
    EXPECT_EQ(platform::LiveWindowCount(), before - 3);
    EXPECT_EQ(dlg.label.m_hWnd, nullptr);
}

}  // namespace

// A window owned by another stays above it, as on Windows. Inside a modal dialog (an indicator
// manager over the main window), a second modal dialog owned by the main window is asked while a
// file picker of its own has the activation; the picker is gone when the question ends, so the
// activation falls back to the question's owner, the held main window. The manager stays on top
// of it and takes the keyboard; the main window stays held.
TEST_F(DialogTest, AQuestionOwnedByAHeldWindowEndsWithTheDialogHoldingItOnTopAndActive) {
    RecordingWnd main;
    ASSERT_TRUE(main.CreatePopup(600, 400, WS_POPUP | WS_VISIBLE));
    main.SetForegroundWindow();
    RecordingWnd driver;
    ASSERT_TRUE(driver.CreatePopup());
    StepDialog manager, question;
    manager.m_pParentWnd = &main;
    question.m_pParentWnd = &main;
    RecordingWnd picker;
    bool mainHeld = false;
    HWND managerWnd = nullptr;
    HWND activeAfter = nullptr;
    bool managerOnTop = false;
    driver.onMessage = [&](UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (m != kStep) return 0;
        *handled = true;
        if (w == 1) {
            // The file picker: a window of its own, active while the question opens.
            EXPECT_TRUE(picker.CreatePopup(200, 100, WS_POPUP));
            picker.ShowWindow(SW_SHOW);
            platform::PumpPending();
            question.DoModal();
            platform::PumpPending();
            mainHeld = !main.IsWindowEnabled();
            activeAfter = ::GetActiveWindow();
            managerWnd = manager.m_hWnd;
            CRect rc;
            manager.GetWindowRect(&rc);
            const HWND at = ::WindowFromPoint(rc.CenterPoint());
            managerOnTop = at == managerWnd || ::IsChild(managerWnd, at);
            // The user presses Escape in the window that has the keyboard.
            platform::testinput::TypeKey(::GetActiveWindow(), VK_ESCAPE);
        } else if (w == 2) {
            picker.DestroyWindow();
            question.EndDialog(IDCANCEL);  // "Cancel All"
        }
        return 0;
    };
    manager.onInit = [&](StepDialog& d) {
        d.MoveWindow(100, 100, 300, 200);
        driver.PostMessage(kStep, 1);
    };
    question.onInit = [&](StepDialog&) { driver.PostMessage(kStep, 2); };
    EXPECT_EQ(manager.DoModal(), IDCANCEL) << "the manager took the Escape key";
    EXPECT_TRUE(mainHeld);
    EXPECT_EQ(activeAfter, managerWnd) << "the manager has the keyboard";
    EXPECT_TRUE(managerOnTop) << "the manager stays above the main window";
    EXPECT_TRUE(main.IsWindowEnabled());
}

namespace {

// Where a top-level window stands among the others (0: the bottom).
int StackingOf(HWND h) {
    int at = -1, i = 0;
    EnumWindows([&](HWND w) {
        if (w == h) at = i;
        ++i;
        return TRUE;
    });
    return at;
}

}  // namespace

// A dialog asked for without an owner (a refusal of an order window's request) belongs to the
// window the user is in over the main window: the main window's last active popup, or the main
// window itself when that is where the user is, the popup is gone or the active window is none of
// its own (the login window passing). The owner is held and told to the window system as the
// window the box stands above, and the main window under it is held too.
TEST_F(DialogTest, ADialogWithoutAnOwnerBelongsToTheWindowTheUserIsInOverTheMainWindowAndHoldsIt) {
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    RecordingWnd main;
    ASSERT_TRUE(main.CreatePopup(800, 600, WS_POPUP | WS_VISIBLE));
    AfxGetApp()->m_pMainWnd = &main;
    // The order window: a modeless dialog made without a parent, with its Cancel button.
    StepDialog order;
    ASSERT_TRUE(order.Create(0u, nullptr));
    order.MoveWindow(200, 150, 300, 200);
    CButton cancel;
    ASSERT_TRUE(cancel.Create(u"Cancel", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 40), &order, IDCANCEL));
    RecordingWnd login;  // a window of no owner, active while it passes
    ASSERT_TRUE(login.CreatePopup(300, 200));
    EXPECT_EQ(::GetWindow(order.m_hWnd, GW_OWNER), main.m_hWnd);
    EXPECT_EQ(platform::testinput::TransientParentOf(main.m_hWnd), nullptr);

    using namespace platform::testinput;
    const POINT onCancel{20, 20};
    struct Case {
        const char* what;
        std::function<void()> before;
        bool orderOwns;
    };
    const std::vector<Case> cases = {
        {"the order window shown", [&] { order.ShowWindow(SW_SHOW); }, true},
        {"the main window clicked", [&] { SendUserClick(main.m_hWnd, POINT{5, 5}); }, false},
        {"the login window passing over the main window", [&] {
             login.ShowWindow(SW_SHOW);
             login.SetForegroundWindow();
         }, false},
        {"the order window clicked again", [&] { SendUserClick(order.m_hWnd, POINT{150, 150}); }, true},
        {"the login window passing over the order window", [&] { login.SetForegroundWindow(); }, true},
        {"the order window hidden", [&] {
             login.ShowWindow(SW_HIDE);
             order.SetForegroundWindow();
             order.ShowWindow(SW_HIDE);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        platform::PumpPending();
        struct Seen {
            HWND owner = nullptr, transientFor = nullptr;
            bool ownerHeld = false, mainHeld = false, orderStays = false, above = false, aboveAfterRaise = false;
        } seen;
        class BoxDialog : public StepDialog {
        public:
            std::function<void()> step;
            void OnTimer(UINT_PTR) override {
                KillTimer(1);
                step();
                EndDialog(IDOK);
            }
        } box;
        box.step = [&] {
            const HWND self = box.m_hWnd;
            seen.owner = ::GetWindow(self, GW_OWNER);
            seen.transientFor = TransientParentOf(self);
            seen.ownerHeld = !::IsWindowEnabled(seen.owner);
            seen.mainHeld = !main.IsWindowEnabled();
            seen.above = StackingOf(self) > StackingOf(seen.owner) && StackingOf(seen.owner) >= StackingOf(main.m_hWnd);
            if (c.orderOwns) {
                // The user clicks the order window's Cancel under its refusal: nothing happens.
                SendUserClick(cancel.m_hWnd, onCancel);
                platform::PumpPending();
                seen.orderStays = order.IsWindowVisible() != FALSE;
            }
            main.SetForegroundWindow();
            seen.aboveAfterRaise = StackingOf(self) > StackingOf(seen.owner) && StackingOf(self) > StackingOf(main.m_hWnd);
        };
        box.onInit = [](StepDialog& d) { d.SetTimer(1, 1, nullptr); };
        ASSERT_EQ(box.DoModal(), IDOK);
        const HWND want = c.orderOwns ? order.m_hWnd : main.m_hWnd;
        EXPECT_EQ(seen.owner, want);
        EXPECT_EQ(seen.transientFor, want) << "the window system keeps the box above its owner";
        EXPECT_TRUE(seen.ownerHeld);
        EXPECT_TRUE(seen.mainHeld);
        EXPECT_TRUE(seen.above);
        EXPECT_TRUE(seen.aboveAfterRaise);
        if (c.orderOwns) {
            EXPECT_TRUE(seen.orderStays) << "the held order window took the click on its Cancel";
            EXPECT_EQ(platform::testinput::TransientParentOf(order.m_hWnd), main.m_hWnd);
        }
        EXPECT_TRUE(main.IsWindowEnabled());
        EXPECT_TRUE(order.IsWindowEnabled());
    }
    AfxGetApp()->m_pMainWnd = savedMain;
    order.DestroyWindow();
    login.DestroyWindow();
    main.DestroyWindow();
}

namespace {

const char* KindName(platform::testinput::WindowKind k) {
    switch (k) {
    case platform::testinput::WindowKind::Normal: return "normal";
    case platform::testinput::WindowKind::Dialog: return "dialog";
    case platform::testinput::WindowKind::Tool: return "tool";
    case platform::testinput::WindowKind::None: return "none";
    default: return "other";
    }
}

}  // namespace

// What the window system is told of a top-level window follows its owner and extended styles as
// the Windows taskbar and window manager read them: an application window is a window of its own
// with a taskbar button whoever owns it (the mini window, the disclaimer, both owned by the
// hidden main window); a tool window is a utility window no taskbar lists, above its owner; any
// other owned window a dialog above its owner without a button; an unowned one a window of its
// own with one. A style changed before the window shows, or while it shows, is told as well.
TEST_F(DialogTest, TheWindowSystemSeesApplicationAndToolWindowsAsTheirStylesSayWhoeverOwnsThem) {
    using platform::testinput::WindowKind;
    RecordingWnd main;
    ASSERT_TRUE(main.CreatePopup(800, 600, WS_POPUP | WS_CAPTION | WS_VISIBLE));
    struct Case {
        const char* what;
        bool owned;
        DWORD exStyle;     // at creation
        DWORD remove, add; // then, before it shows (or after, when whileShown)
        bool whileShown;
        WindowKind kind;
        bool above, listed;
    };
    const Case cases[] = {
        {"unowned", false, 0, 0, 0, false, WindowKind::Normal, false, true},
        {"owned", true, 0, 0, 0, false, WindowKind::Dialog, true, false},
        {"owned application window", true, WS_EX_APPWINDOW, 0, 0, false, WindowKind::Normal, false, true},
        {"unowned application window", false, WS_EX_APPWINDOW, 0, 0, false, WindowKind::Normal, false, true},
        {"owned tool window", true, WS_EX_TOOLWINDOW, 0, 0, false, WindowKind::Tool, true, false},
        {"unowned tool window", false, WS_EX_TOOLWINDOW, 0, 0, false, WindowKind::Tool, false, false},
        {"owned, made an application window before it shows", true, 0, 0, WS_EX_APPWINDOW, false, WindowKind::Normal, false, true},
        {"owned tool window made an application window", true, WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, false,
         WindowKind::Normal, false, true},
        {"owned tool window made an application window while it shows", true, WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, true,
         WindowKind::Normal, false, true},
        {"owned application window made a tool window while it shows", true, WS_EX_APPWINDOW, WS_EX_APPWINDOW, WS_EX_TOOLWINDOW, true,
         WindowKind::Tool, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWnd w;
        ASSERT_TRUE(w.CreateEx(c.exStyle, u"KvzTest", u"window", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(50, 50, 350, 250),
                               c.owned ? &main : nullptr, 0));
        CRect at;
        w.GetWindowRect(&at);
        if (!c.whileShown) w.ModifyStyleEx(c.remove, c.add);
        w.ShowWindow(SW_SHOW);
        if (c.whileShown) w.ModifyStyleEx(c.remove, c.add);
        platform::PumpPending();
        EXPECT_TRUE(w.IsWindowVisible());
        EXPECT_STREQ(KindName(platform::testinput::WindowKindOf(w.m_hWnd)), KindName(c.kind));
        EXPECT_EQ(platform::testinput::TransientParentOf(w.m_hWnd), c.above ? main.m_hWnd : nullptr);
        EXPECT_EQ(platform::testinput::ListedOnTaskbar(w.m_hWnd), c.listed);
        // The owner stays its owner for the program, whatever the window system is told.
        EXPECT_EQ(::GetWindow(w.m_hWnd, GW_OWNER), c.owned ? main.m_hWnd : nullptr);
        CRect now;
        w.GetWindowRect(&now);
        EXPECT_EQ(now, at) << "the window stays where it was";
        w.DestroyWindow();
    }
    main.DestroyWindow();
}
