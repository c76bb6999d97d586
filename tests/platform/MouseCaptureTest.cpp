// Capture routes the mouse to the capturing window; leave tracking; parent colours for controls.
#include "ControlTestUtil.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Edit.h"
#include "platform/RenderWindow.h"
#include "platform/Static.h"
#include "platform/TestInput.h"

using namespace platform::testinput;

namespace {

class MouseCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { SettleQueue(); }
    void TearDown() override {
        // Capture outlives a test that stops at a failed ASSERT, and would then divert the next
        // test's mouse input.
        ReleaseCapture();
        SettleQueue();
    }
};

TEST_F(MouseCaptureTest, CapturedWindowGetsTheMouseOverOtherWindowsInItsOwnCoordinates) {
    RecordingWnd top;
    ASSERT_TRUE(top.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
    RecordingWnd left, right;
    ASSERT_TRUE(left.CreateChild(&top, 1, CRect(0, 0, 100, 100)));
    ASSERT_TRUE(right.CreateChild(&top, 2, CRect(150, 0, 250, 100)));
    left.Watch({WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED});
    right.Watch({WM_MOUSEMOVE, WM_LBUTTONUP});
    left.SetCapture();
    // The point is in right's client coordinates. With right starting at x = 150 and left at 0 in
    // the same parent, x = 10 reaches left as 160, while y stays 20.
    SendMouse(right.m_hWnd, Mouse::Move, Button::None, POINT{10, 20}, MK_LBUTTON);
    SendMouse(right.m_hWnd, Mouse::Release, Button::Left, POINT{10, 20});
    EXPECT_TRUE(right.seen.empty());
    ASSERT_EQ(left.Messages(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(CPoint(left.seen[0].l), CPoint(160, 20));  // relative to the capturing window
    ReleaseCapture();
    // No pump runs between the release and this check, so the notice has to arrive during
    // ReleaseCapture itself.
    EXPECT_EQ(left.Messages().back(), WM_CAPTURECHANGED);
    SendMouse(right.m_hWnd, Mouse::Move, Button::None, POINT{10, 20});
    EXPECT_EQ(right.Messages(), (std::vector<UINT>{WM_MOUSEMOVE}));
}

TEST_F(MouseCaptureTest, LeaveIsPostedWhenTheMouseMovesIntoAChild) {
    RecordingWnd top;
    ASSERT_TRUE(top.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&top, 1, CRect(100, 100, 200, 150)));
    top.Watch({WM_MOUSELEAVE});
    // Asks for one leave notice: once it has been delivered, the window must ask again to get
    // another.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, top.m_hWnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    // (10, 10) lies in top and outside the child, so tracking stays armed and nothing is reported.
    SendMouse(top.m_hWnd, Mouse::Move, Button::None, POINT{10, 10});
    platform::PumpPending();
    EXPECT_TRUE(top.seen.empty());
    // (5, 5) in the child is (105, 105) in top, still within top's rectangle. It counts as leaving
    // because the mouse is now over another window. The notice is posted, hence the pump before
    // the check.
    SendMouse(child.m_hWnd, Mouse::Move, Button::None, POINT{5, 5});
    platform::PumpPending();
    EXPECT_EQ(top.Messages(), (std::vector<UINT>{WM_MOUSELEAVE}));
    SendMouse(child.m_hWnd, Mouse::Move, Button::None, POINT{6, 6});  // tracking ended with it
    platform::PumpPending();
    EXPECT_EQ(top.seen.size(), 1u);
}

TEST_F(MouseCaptureTest, ParentColoursStaticTextThroughCtlColor) {
    NoteParent parent;
    ASSERT_TRUE(parent.CreatePopup(200, 100, WS_POPUP | WS_VISIBLE));
    CBrush back;
    back.CreateSolidBrush(RGB(0, 0, 128));
    // Copied before the handler is replaced, so the new one can pass on what it does not answer.
    // Reading parent.onMessage inside the lambda instead would make it call itself without end.
    auto notes = parent.onMessage;
    parent.onMessage = [&back, notes](UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        if (m == WM_CTLCOLORSTATIC) {
            // wParam is the control's device context: the text colour is set on it, while the
            // background goes back as the returned brush. The brush must therefore outlive the
            // rendering.
            CDC::FromHandle(reinterpret_cast<HDC>(w))->SetTextColor(RGB(255, 255, 0));
            *handled = true;
            return reinterpret_cast<LRESULT>(back.GetSafeHandle());
        }
        return notes(m, w, l, handled);
    };
    CStatic label;
    // Full-block characters give solid areas of the text colour, so exact yellow pixels can be
    // counted despite smoothed glyph edges.
    ASSERT_TRUE(label.Create(u"█████", WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 30), &parent, 5));
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(label.m_hWnd, img));
    // A third of 150 * 30 = 4500 pixels is 1500; the bound is loose because the text covers part
    // of the ground.
    EXPECT_GT(img.CountColour(CRect(0, 0, 150, 30), RGB(0, 0, 128)), 150 * 30 / 3);  // the parent's brush
    EXPECT_GT(img.CountColour(CRect(0, 0, 150, 30), RGB(255, 255, 0)), 20);            // and its text colour
}

}  // namespace

namespace {

TEST(CtlColorTest, ParentHandlerAndTheControlsOwnAnswerColourTheControls) {
    SettleQueue();
    class Parent : public CWnd {
    public:
        CBrush brush;
        std::vector<UINT> kinds;
        // Answers for control 1 itself and leaves the others to the base class, the route by which
        // a control's own ReflectCtlColor gets its say. Each query is recorded first, whoever
        // answers it.
        HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override {
            kinds.push_back(ctlColor);
            if (wnd && wnd->GetDlgCtrlID() == 1) {
                dc->SetTextColor(RGB(255, 255, 255));
                return static_cast<HBRUSH>(brush.GetSafeHandle());
            }
            return CWnd::OnCtlColor(dc, wnd, ctlColor);
        }
    } parent;
    parent.brush.CreateSolidBrush(RGB(128, 0, 0));
    ASSERT_TRUE(parent.CreateEx(0, u"P", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    class SelfColoured : public CStatic {
    public:
        CBrush own;
        // Reached for control 2, as the parent has no answer of its own for that id.
        HBRUSH ReflectCtlColor(CDC* dc, UINT) override {
            dc->SetTextColor(RGB(0, 0, 0));
            return static_cast<HBRUSH>(own.GetSafeHandle());
        }
    } second;
    second.own.CreateSolidBrush(RGB(0, 128, 0));
    CStatic first;
    ASSERT_TRUE(first.Create(u"a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 30), &parent, 1));
    ASSERT_TRUE(second.Create(u"b", WS_CHILD | WS_VISIBLE, CRect(150, 0, 250, 30), &parent, 2));
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(parent.m_hWnd, img));
    // Each control is 100 * 30 = 3000 pixels, so more than 1500 must show its brush: the parent's
    // red on the first, its own green on the second.
    EXPECT_GT(img.CountColour(CRect(0, 0, 100, 30), RGB(128, 0, 0)), 100 * 30 / 2);
    EXPECT_GT(img.CountColour(CRect(150, 0, 250, 30), RGB(0, 128, 0)), 100 * 30 / 2);
    ASSERT_FALSE(parent.kinds.empty());
    EXPECT_EQ(parent.kinds.front(), CTLCOLOR_STATIC);
    // Destroyed while the controls and brushes are still alive; there is no fixture here, so the
    // test also settles the queue itself.
    parent.DestroyWindow();
    SettleQueue();
}

// A disabled edit looks it: its text is greyed even where the parent answers a text colour, so a
// box that takes no digits is not mistaken for one that does.
TEST(CtlColorTest, ADisabledEditGreysTheTextItsParentColours) {
    SettleQueue();
    class Parent : public CWnd {
    public:
        CBrush brush;
        // Gives the same black text and white ground whether the edit is enabled or not, so any
        // greying has to come from the edit.
        HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override {
            if (wnd && wnd->GetDlgCtrlID() == 1) {
                dc->SetTextColor(RGB(0, 0, 0));
                return static_cast<HBRUSH>(brush.GetSafeHandle());
            }
            return CWnd::OnCtlColor(dc, wnd, ctlColor);
        }
    } parent;
    parent.brush.CreateSolidBrush(RGB(255, 255, 255));
    ASSERT_TRUE(parent.CreateEx(0, u"P", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 60), nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 50), &parent, 1));
    edit.SetWindowText(u"8888");
    const CRect box(10, 10, 190, 50);
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(parent.m_hWnd, img));
    EXPECT_GT(img.CountColour(box, RGB(0, 0, 0)), 4) << "enabled: the parent's black text";
    edit.EnableWindow(FALSE);
    // The image is a snapshot, so the new state shows only after rendering again.
    ASSERT_TRUE(platform::RenderWindow(parent.m_hWnd, img));
    EXPECT_EQ(img.CountColour(box, RGB(0, 0, 0)), 0) << "disabled: no text in the enabled colour";
    // 127 is halfway between the parent's black text and white ground (255 / 2, rounded down).
    EXPECT_GT(img.CountColour(box, RGB(127, 127, 127)), 4) << "disabled: greyed text";
    // The box is 180 * 40 = 7200 pixels, and more than 3600 must remain the parent's white.
    EXPECT_GT(img.CountColour(box, RGB(255, 255, 255)), 180 * 40 / 2) << "the ground stays";
    parent.DestroyWindow();
    SettleQueue();
}

}  // namespace

// A frameless window that answers WM_NCHITTEST with an edge is resized from that edge by the mouse:
// the dragged edges follow it, the opposite ones stay, WM_GETMINMAXINFO's track sizes hold and
// WM_SIZING sees (and may change) every step.
TEST(EdgeResizeTest, PressOnAnAnsweredEdgeResizesWithinTheLimits) {
    // The window starts 300 x 200, and the edge moves by the difference between to and press.
    // HTRIGHT from 299 to 349 adds 50, so right becomes 450, and the vertical movement is ignored.
    // HTBOTTOMRIGHT by (-100, -80) gives 200 x 120; the height is raised to 160, so bottom is 260.
    // HTTOPLEFT would leave 10 x 10, so left stops at 400 - 200 = 200 and top at 300 - 160 = 140.
    struct Case {
        int hit;
        POINT press, to;  // client points
        CRect expected;   // window rectangle after the drag, from (100, 100, 400, 300)
    } cases[] = {
        {HTRIGHT, {299, 100}, {349, 150}, CRect(100, 100, 450, 300)},
        {HTLEFT, {0, 100}, {-40, 150}, CRect(60, 100, 400, 300)},
        {HTBOTTOM, {150, 199}, {200, 229}, CRect(100, 100, 400, 330)},
        {HTTOP, {150, 0}, {150, 20}, CRect(100, 120, 400, 300)},
        {HTBOTTOMRIGHT, {299, 199}, {199, 119}, CRect(100, 100, 300, 260)},  // stopped at 200 x 160
        {HTTOPLEFT, {0, 0}, {290, 190}, CRect(200, 140, 400, 300)},           // the minimum, right/bottom kept
        {HTRIGHT, {299, 100}, {999, 100}, CRect(100, 100, 600, 300)},          // at most 500 wide
    };
    for (const Case& c : cases) {
        // A new window for each case, so every drag starts from the same rectangle.
        RecordingWnd w;
        ASSERT_TRUE(w.CreateEx(0, u"KvzTest", u"edge", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
        std::vector<UINT> sizingEdges;
        w.onMessage = [&](UINT m, WPARAM wp, LPARAM lp, bool* handled) -> LRESULT {
            // Gives the same edge wherever the mouse is, so the press point merely sets where the
            // drag is measured from.
            if (m == WM_NCHITTEST) {
                *handled = true;
                return c.hit;
            }
            if (m == WM_GETMINMAXINFO) {
                auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
                mm->ptMinTrackSize = POINT{200, 160};
                mm->ptMaxTrackSize = POINT{500, 400};
                *handled = true;
                return 0;
            }
            // Notes the edge and accepts the proposed rectangle unchanged, so the expected sizes
            // come from the drag and the track limits alone.
            if (m == WM_SIZING) {
                sizingEdges.push_back(static_cast<UINT>(wp));
                *handled = true;
                return TRUE;
            }
            return 0;
        };
        w.Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
        SendMouse(w.m_hWnd, Mouse::Press, Button::Left, c.press, MK_LBUTTON);
        SendMouse(w.m_hWnd, Mouse::Move, Button::None, c.to, MK_LBUTTON);
        SendMouse(w.m_hWnd, Mouse::Release, Button::Left, c.to, 0);
        CRect rc;
        w.GetWindowRect(&rc);
        EXPECT_EQ(rc, c.expected) << "hit " << c.hit;
        ASSERT_FALSE(sizingEdges.empty()) << "hit " << c.hit;
        // The HT and WMSZ edge codes run in the same order, from HTLEFT = 10 and WMSZ_LEFT = 1.
        // HTRIGHT, 11, gives 2, which is WMSZ_RIGHT.
        EXPECT_EQ(sizingEdges.back(), static_cast<UINT>(c.hit - HTLEFT + 1)) << "WMSZ_ edge of hit " << c.hit;
        EXPECT_TRUE(w.seen.empty()) << "the press and release belong to the resize, not the client";
        // Afterwards the mouse moves nothing.
        SendMouse(w.m_hWnd, Mouse::Move, Button::None, POINT{5, 5}, 0);
        CRect after;
        w.GetWindowRect(&after);
        // The handler still answers an edge here, so this shows that the release ended the drag
        // and a bare move starts none.
        EXPECT_EQ(after, rc);
        w.DestroyWindow();
    }
}

TEST(EdgeResizeTest, WmSizingHasTheLastWordAndTheClientKeepsItsClicks) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreateEx(0, u"KvzTest", u"edge", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
    w.onMessage = [](UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
        if (m == WM_NCHITTEST) {
            *handled = true;
            // WM_NCHITTEST carries screen coordinates. The window starts at x = 100, so the press
            // at client x 298 is tested at 398 and hits the edge, while the later click at 50 is
            // tested at 150 and falls in the client.
            const CPoint p(lp);
            return p.x >= 395 ? HTRIGHT : HTCLIENT;
        }
        if (m == WM_SIZING) {  // widths snap to tens
            auto* rc = reinterpret_cast<RECT*>(lp);
            // Integer division rounds the width down. The drag of 335 - 298 = 37 proposes 337,
            // which becomes 330, so right ends at 100 + 330 = 430.
            rc->right = rc->left + (rc->right - rc->left) / 10 * 10;
            *handled = true;
            return TRUE;
        }
        return 0;
    };
    SendMouse(w.m_hWnd, Mouse::Press, Button::Left, POINT{298, 50}, MK_LBUTTON);
    SendMouse(w.m_hWnd, Mouse::Move, Button::None, POINT{335, 50}, MK_LBUTTON);
    SendMouse(w.m_hWnd, Mouse::Release, Button::Left, POINT{335, 50}, 0);
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(100, 100, 430, 300));
    // Watched from here on, so the record holds the click and nothing of the drag before it.
    w.Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
    SendClick(w.m_hWnd, POINT{50, 50});
    platform::PumpPending();
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(100, 100, 430, 300)) << "a click inside resizes nothing";
}

TEST(EdgeResizeTest, AWindowWithoutLimitsStillResizesWhereTheSystemCannot) {
    RecordingWnd w;
    ASSERT_TRUE(w.CreateEx(0, u"KvzTest", u"edge", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
    // Leaves WM_GETMINMAXINFO and WM_SIZING unanswered, so the resize has to work without limits
    // or corrections from the window.
    w.onMessage = [](UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_NCHITTEST) return 0;
        *handled = true;
        return HTBOTTOM;
    };
    SendMouse(w.m_hWnd, Mouse::Press, Button::Left, POINT{150, 199}, MK_LBUTTON);
    SendMouse(w.m_hWnd, Mouse::Move, Button::None, POINT{150, 99}, MK_LBUTTON);
    SendMouse(w.m_hWnd, Mouse::Release, Button::Left, POINT{150, 99}, 0);
    CRect rc;
    w.GetWindowRect(&rc);
    // The edge moved by 99 - 199 = -100, taking bottom from 300 to 200 and halving the height.
    EXPECT_EQ(rc, CRect(100, 100, 400, 200));
}
