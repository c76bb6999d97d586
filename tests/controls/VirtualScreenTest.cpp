#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ControlsTestUtil.h"
#include "controls/VirtualScreen.h"
#include "platform/Button.h"
#include "platform/ScrollBar.h"

namespace {

using Log = std::vector<std::string>;

// A pane that writes every event it receives into a shared log, prefixed by its name.
class ProbePane : public CVirtualWnd {
public:
    ProbePane(std::string name, Log& log, COLORREF colour = RGB(0, 0, 0)) : m_name(std::move(name)), m_log(log), m_colour(colour) {}
    BOOL focusable = TRUE;
    int drawLayer = 0;  // the layer on which it paints its colour
    std::vector<int> draws;
    Log* drawLog = nullptr;  // draw order across panes, when a test wants it

    void Create(CVirtualScreen* screen, int w, int h) override {
        m_screen = screen;
        Note("create " + std::to_string(w) + "x" + std::to_string(h));
    }
    void OnSize(int w, int h) override { Note("size " + std::to_string(w) + "x" + std::to_string(h)); }
    void Draw(int layer, CDC* dc) override {
        draws.push_back(layer);
        if (drawLog) drawLog->push_back(m_name + " draw " + std::to_string(layer));
        if (layer == drawLayer) {
            const RECT r = m_screen->GetWndRect(this);
            dc->FillSolidRect(0, 0, r.right - r.left, r.bottom - r.top, m_colour);
        }
    }
    BOOL CanFocus() override { return focusable; }
    BOOL PaintsWholeBottom() const override { return whole; }
    BOOL KeepsOffLayerPixels() const override { return keepsOff; }
    BOOL whole = FALSE;
    BOOL keepsOff = FALSE;
    void OnMouseEnter() override { Note("enter"); }
    void OnMouseLeave() override { Note("leave"); }
    void OnMouseMove(int x, int y) override { Note("move", x, y); }
    void OnMouseWheel(int d) override { Note("wheel " + std::to_string(d)); }
    void OnLButtonDblClk(int x, int y) override { Note("ldbl", x, y); }
    void OnLButtonDown(int x, int y) override { Note("ldown", x, y); }
    void OnLButtonUp(int x, int y) override { Note("lup", x, y); }
    void OnRButtonDown(int x, int y) override { Note("rdown", x, y); }
    void OnRButtonUp(int x, int y) override { Note("rup", x, y); }
    void OnKeyUp(UINT k) override { Note("keyup " + std::to_string(k)); }
    void OnChar(UINT c) override { Note("char " + std::to_string(c)); }
    void OnScroll(UINT id, int pos) override { Note("scroll " + std::to_string(id) + " " + std::to_string(pos)); }
    void OnTimer(UINT id) override { Note("timer " + std::to_string(id)); }
    void OnMessage(UINT msg, WPARAM, LPARAM) override { Note("msg " + std::to_string(msg)); }

    void Note(const std::string& what) { m_log.push_back(m_name + " " + what); }
    void Note(const std::string& what, int x, int y) { Note(what + " " + std::to_string(x) + "," + std::to_string(y)); }

    CVirtualScreen* m_screen = nullptr;

private:
    std::string m_name;
    Log& m_log;
    COLORREF m_colour;
};

class VirtualScreenTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(400, 300);
        ASSERT_TRUE(screen.CreateScreen(host.get(), CRect(0, 0, 400, 300), 100));
    }
    void TearDown() override {
        screen.DestroyWindow();
        host.reset();
        ControlsTest::TearDown();
    }
    void Paint() {
        screen.UpdateWindow();
        Pump();
    }
    void Move(POINT p) {
        mouse::Move(screen, p);
        Pump();
    }
    void Down(POINT p) {
        mouse::Down(screen, p);
        Pump();
    }
    void Up(POINT p) {
        mouse::Up(screen, p);
        Pump();
    }
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }
    static bool Has(const Log& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

    Log log;
    std::unique_ptr<HostWnd> host;
    CVirtualScreen screen;
};

TEST_F(VirtualScreenTest, FirstAddedSiblingIsHitFirstAndDrawnOnTop) {
    screen.AddLayer(0);
    ProbePane a("A", log, RGB(255, 0, 0)), b("B", log, RGB(0, 0, 255));
    screen.AddWnd(&a, nullptr, TRUE, CRect(10, 10, 110, 110));
    screen.AddWnd(&b, nullptr, TRUE, CRect(60, 60, 160, 160));
    EXPECT_EQ(Take(), (Log{"A create 100x100", "B create 100x100"}));
    Log drawn;
    a.drawLog = b.drawLog = &drawn;
    Paint();
    // Drawn from the last sibling to the first: A ends on top.
    EXPECT_EQ(drawn, (Log{"B draw 0", "A draw 0", "B draw -1", "A draw -1"}));
    const Pic pic = Picture(screen);
    EXPECT_EQ(pic.At(80, 80), RGB(255, 0, 0));
    EXPECT_EQ(pic.At(130, 130), RGB(0, 0, 255));
    a.drawLog = b.drawLog = nullptr;

    Move({80, 80});
    Down({80, 80});
    Up({80, 80});
    EXPECT_EQ(Take(), (Log{"A enter", "A move 70,70", "A ldown 70,70", "A lup 70,70"}));
}

TEST_F(VirtualScreenTest, ChildIsClippedToItsParentForHitsAndDrawing) {
    screen.AddLayer(0);
    ProbePane parent("P", log, RGB(0, 255, 0)), child("C", log, RGB(255, 255, 0));
    screen.AddWnd(&parent, nullptr, TRUE, CRect(0, 0, 100, 100));
    screen.AddWnd(&child, &parent, TRUE, CRect(50, 50, 200, 200));  // reaches past the parent
    EXPECT_EQ(screen.GetWndOrigin(&child).x, 50);
    EXPECT_EQ(CRect(screen.GetWndVisibleRect(&child)), CRect(50, 50, 100, 100));
    Paint();
    const Pic pic = Picture(screen);
    EXPECT_EQ(pic.At(75, 75), RGB(255, 255, 0));
    EXPECT_NE(pic.At(150, 150), RGB(255, 255, 0));
    Take();
    Move({75, 75});
    Move({150, 150});  // outside the parent: nobody
    EXPECT_EQ(Take(), (Log{"C enter", "C move 25,25", "C leave"}));
}

TEST_F(VirtualScreenTest, DragGoesToThePressedPaneWhileHoverFollowsThePointer) {
    ProbePane a("A", log), b("B", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    screen.AddWnd(&b, nullptr, TRUE, CRect(200, 0, 300, 100));
    Take();
    Move({50, 50});
    Down({50, 50});
    Take();
    mouse::SendMouse(screen.GetSafeHwnd(), mouse::Mouse::Move, mouse::Button::None, {250, 20}, MK_LBUTTON);
    Pump();
    Up({250, 20});
    EXPECT_EQ(Take(), (Log{"A leave", "B enter", "A move 250,20", "A lup 250,20"}));
}

TEST_F(VirtualScreenTest, ButtonPressRules) {
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    Take();
    // Not inside yet: a right press is ignored, a left press is delivered.
    mouse::SendMouse(screen.GetSafeHwnd(), mouse::Mouse::Press, mouse::Button::Right, {10, 10}, MK_RBUTTON);
    mouse::SendMouse(screen.GetSafeHwnd(), mouse::Mouse::Release, mouse::Button::Right, {10, 10}, 0);
    Pump();
    EXPECT_TRUE(Take().empty());
    Down({10, 10});
    // While the left button is held, a right press is ignored.
    mouse::SendMouse(screen.GetSafeHwnd(), mouse::Mouse::Press, mouse::Button::Right, {10, 10}, MK_RBUTTON | MK_LBUTTON);
    Pump();
    Up({10, 10});
    EXPECT_EQ(Take(), (Log{"A ldown 10,10", "A lup 10,10"}));
}

TEST_F(VirtualScreenTest, HidingThePressedPaneDropsItsButtonUp) {
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    Move({10, 10});
    Down({10, 10});
    screen.ShowWnd(&a, FALSE);
    Take();
    Up({10, 10});
    EXPECT_TRUE(Take().empty());
}

// A pane swapped for another under a still mouse (the chart for the full tick list and back)
// hears the mouse left it, once: it must not come back drawing what follows the mouse.
TEST_F(VirtualScreenTest, HidingThePaneUnderTheMouseTellsItTheMouseLeft) {
    ProbePane chart("chart", log), list("list", log);
    screen.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, 200, 200));
    screen.AddWnd(&list, nullptr, FALSE, CRect(0, 0, 200, 200));
    Take();
    Move({50, 50});
    EXPECT_EQ(Take(), (Log{"chart enter", "chart move 50,50"}));
    screen.ShowWnd(&chart, FALSE);
    screen.ShowWnd(&list, TRUE);
    EXPECT_EQ(Take(), (Log{"chart leave"}));
    screen.ShowWnd(&list, FALSE);
    screen.ShowWnd(&chart, TRUE);
    EXPECT_TRUE(Take().empty()) << "the list never had the mouse";
    // The mouse goes without moving over the chart again: nothing more to tell.
    screen.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(Take().empty());
    // Hiding a pane the mouse is not over tells nothing.
    Move({60, 60});
    Take();
    screen.ShowWnd(&list, FALSE);
    EXPECT_TRUE(Take().empty());
}

TEST_F(VirtualScreenTest, LosingCaptureMidDragSendsButtonUpAtMinusOne) {
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    Move({10, 10});
    Down({10, 10});
    Take();
    screen.SendMessage(WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(Take(), (Log{"A lup -1,-1", "A leave"}));
    Up({10, 10});  // the button flag is clear: nothing more
    EXPECT_TRUE(Take().empty());
}

TEST_F(VirtualScreenTest, FocusAndKeyboardRouting) {
    ProbePane a("A", log), ctl("K", log);
    ctl.focusable = FALSE;
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    screen.AddWnd(&ctl, nullptr, TRUE, CRect(100, 0, 200, 100));
    screen.SendMessage(WM_CHAR, 'x', 0);  // no focus pane: nothing
    EXPECT_EQ(screen.GetFocusWnd(), nullptr);
    mouse::Click(screen, {10, 10});
    mouse::Click(screen, {150, 10});  // cannot take the focus
    EXPECT_EQ(screen.GetFocusWnd(), &a);
    Take();
    screen.SendMessage(WM_CHAR, 'x', 0);
    screen.SendMessage(WM_KEYUP, VK_RETURN, 0);
    screen.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(150, 10));
    EXPECT_EQ(Take(), (Log{"A char 120", "A keyup 13", "A wheel -120"}));
    screen.SetInitialFocus(&ctl);  // only when there is none
    EXPECT_EQ(screen.GetFocusWnd(), &a);
}

TEST_F(VirtualScreenTest, DoubleClickGoesToTheLastReleasedPane) {
    ProbePane a("A", log), b("B", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    screen.AddWnd(&b, nullptr, TRUE, CRect(100, 0, 200, 100));
    mouse::Click(screen, {10, 10});
    Take();
    screen.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, 10));  // no hit test
    EXPECT_EQ(Take(), (Log{"A ldbl 150,10"}));
}

TEST_F(VirtualScreenTest, TimersAndPrivateMessages) {
    ProbePane a("A", log), b("B", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    screen.AddWnd(&b, nullptr, TRUE, CRect(100, 0, 200, 100));
    Take();
    screen.SetWndTimer(&a, 7, 100000);  // screen timer 1
    screen.SetWndTimer(&a, 7, 100000);  // screen timer 2, same pane id
    screen.SendMessage(WM_TIMER, 1, 0);
    screen.SendMessage(WM_TIMER, 2, 0);
    screen.SendMessage(WM_TIMER, 3, 0);  // nobody's
    EXPECT_EQ(Take(), (Log{"A timer 7", "A timer 7"}));

    UINT high = WM_USER + 205;
    UINT low = WM_USER + 100;
    screen.RegisterWndMessage(&a, high);
    screen.RegisterWndMessage(&b, low);  // a lower number must not cut the earlier one off
    screen.SendMessage(high, 0, 0);
    screen.SendMessage(low, 0, 0);
    screen.SendMessage(WM_USER + 150, 0, 0);  // not registered
    EXPECT_EQ(Take(), (Log{"A msg " + std::to_string(WM_USER + 205), "B msg " + std::to_string(WM_USER + 100)}));
}

// A pane with a command handler for a registered button.
class CommandPane : public ProbePane {
public:
    using ProbePane::ProbePane;
    void OnButton() { Note("button"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandPane, CCmdTarget)
ON_BN_CLICKED(501, &CommandPane::OnButton)
END_MESSAGE_MAP()

TEST_F(VirtualScreenTest, ChildControlsFollowTheirPaneAndRouteCommands) {
    CommandPane parent("P", log);
    ProbePane pane("A", log);
    screen.AddWnd(&parent, nullptr, TRUE, CRect(20, 20, 220, 220));
    screen.AddWnd(&pane, &parent, TRUE, CRect(10, 10, 110, 110));
    CButton button;
    ASSERT_TRUE(button.Create(u"ok", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 10, 10), &screen, 501));
    screen.AddChildCtrl(&parent, &button, 501, TRUE, u"ok", CRect(5, 5, 45, 25));
    CRect wr;
    button.GetWindowRect(&wr);
    screen.ScreenToClient(&wr);
    EXPECT_EQ(wr, CRect(25, 25, 65, 45));
    EXPECT_TRUE(button.IsWindowVisible());

    screen.MoveWnd(&parent, CRect(50, 50, 250, 250));
    button.GetWindowRect(&wr);
    screen.ScreenToClient(&wr);
    EXPECT_EQ(wr.TopLeft(), CPoint(55, 55));

    screen.ShowWnd(&parent, FALSE);
    EXPECT_FALSE(button.IsWindowVisible());
    screen.ShowChildCtrl(&parent, &button, TRUE);  // its own flag alone does not show it
    EXPECT_FALSE(button.IsWindowVisible());
    screen.ShowWnd(&parent, TRUE);
    EXPECT_TRUE(button.IsWindowVisible());

    Take();
    screen.SendMessage(WM_COMMAND, MAKEWPARAM(501, BN_CLICKED), reinterpret_cast<LPARAM>(button.GetSafeHwnd()));
    EXPECT_EQ(Take(), (Log{"P button"}));
    // An unregistered id goes nowhere (and not to the screen's own map).
    EXPECT_FALSE(screen.OnCmdMsg(999, CN_COMMAND, nullptr, nullptr));
}

TEST_F(VirtualScreenTest, RegisteredScrollBarMovesAndClamps) {
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 200, 200));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 16, 100), &screen, 600));
    screen.AddChildCtrl(&a, &bar, 600, TRUE, u"", CRect(180, 0, 196, 100));
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = 100;
    si.nPage = 10;
    si.nPos = 85;
    bar.SetScrollInfo(&si);
    Take();
    const auto send = [&](UINT code, UINT pos = 0) {
        screen.SendMessage(WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar.GetSafeHwnd()));
    };
    send(SB_PAGEDOWN);  // 95 would pass max - page
    send(SB_LINEDOWN);  // already at 90
    send(SB_THUMBTRACK, 90);
    send(SB_TOP);
    send(SB_LINEUP);  // below the minimum
    screen.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);  // the window's own bar
    EXPECT_EQ(Take(), (Log{"A scroll 600 90", "A scroll 600 0"}));
    EXPECT_EQ(bar.GetScrollPos(), 0);
}

// ---- layered painting ---------------------------------------------------------------------

TEST_F(VirtualScreenTest, InvalidatingAHighLayerRecomposesOnlyThatLayerAndAbove) {
    for (int n : {2, 0, 1}) screen.AddLayer(n);
    screen.AddLayer(1);
    EXPECT_EQ(screen.GetLayerNumbers(), (std::vector<int>{0, 1, 2}));
    ProbePane back("B", log, RGB(0, 0, 200)), mid("M", log, RGB(0, 200, 0)), top("T", log, RGB(200, 0, 0));
    back.drawLayer = 0;
    mid.drawLayer = 1;
    top.drawLayer = 2;
    screen.AddWnd(&top, nullptr, TRUE, CRect(300, 0, 350, 50));
    screen.AddWnd(&mid, nullptr, TRUE, CRect(100, 100, 200, 200));
    screen.AddWnd(&back, nullptr, TRUE, CRect(0, 0, 400, 300));
    Paint();
    EXPECT_EQ(back.draws, (std::vector<int>{0, 1, 2, -1}));
    back.draws.clear();
    mid.draws.clear();
    top.draws.clear();

    screen.InvalidateWnd(2, &top);
    EXPECT_EQ(screen.GetLowestDirtyLayer(), 2);
    EXPECT_FALSE(screen.IsWndDirty(2, &mid, nullptr));
    EXPECT_TRUE(screen.IsWndDirty(2, &back, nullptr));  // under the top pane
    Paint();
    EXPECT_EQ(screen.GetLowestDirtyLayer(), -1);
    // The full paint drew layer 1 straight onto layer 2; the first repaint of layer 2 alone
    // rebuilds layer 1's composite under its dirty area, once.
    EXPECT_EQ(top.draws, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(back.draws, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(mid.draws, (std::vector<int>{-1}));  // not under the dirty area
    back.draws.clear();
    mid.draws.clear();
    top.draws.clear();
    screen.InvalidateWnd(2, &top);
    Paint();
    EXPECT_EQ(top.draws, (std::vector<int>{2, -1}));
    EXPECT_EQ(back.draws, (std::vector<int>{2, -1}));
    EXPECT_EQ(mid.draws, (std::vector<int>{-1}));

    // The window kept what the paints drew on it.
    const Pic kept = KeptPicture(screen);
    EXPECT_EQ(kept.At(310, 10), RGB(200, 0, 0));
    EXPECT_EQ(kept.At(150, 150), RGB(0, 200, 0));
    EXPECT_EQ(kept.At(10, 10), RGB(0, 0, 200));
    // Layer 1 holds its composite under the top pane, where it was rebuilt; the top layer's own
    // bitmap is left stale by paints that draw it on the window.
    const auto at = [](const VirtualLayerBits& b, int x, int y) {
        return static_cast<const std::uint32_t*>(b.bits)[y * b.width + x] & 0xFFFFFF;
    };
    const VirtualLayerBits mids = screen.GetLayerBits(1);
    ASSERT_NE(mids.bits, nullptr);
    ASSERT_EQ(mids.width, 400);
    EXPECT_EQ(at(mids, 310, 10), 0x0000C8u);
    // A paint of a part nothing invalidated (the whole window, uncovered) makes the top layer's
    // composite whole: layer 1's mid pane, layer 0's background, layer 2's top pane.
    const Pic pic = Picture(screen);
    EXPECT_EQ(pic.At(310, 10), RGB(200, 0, 0));
    EXPECT_EQ(pic.At(150, 150), RGB(0, 200, 0));
    EXPECT_EQ(pic.At(10, 10), RGB(0, 0, 200));
    const VirtualLayerBits bits = screen.GetLayerBits(2);
    ASSERT_NE(bits.bits, nullptr);
    EXPECT_EQ(at(bits, 150, 150), 0x00C800u);
    EXPECT_EQ(at(bits, 10, 10), 0x0000C8u);
    EXPECT_EQ(at(bits, 310, 10), 0xC80000u);
}

// Repaints of each layer in turn after a full one: the window always holds every layer (both
// what the partial paints left on it and a paint of all of it), and a layer drawn straight onto
// the window is rebuilt only where a later paint needs it.
TEST_F(VirtualScreenTest, MiddleLayerCompositeFollowsRepaintsOfEveryLayer) {
    for (int n : {0, 1, 2}) screen.AddLayer(n);
    ProbePane back("B", log, RGB(0, 0, 200)), mid("M", log, RGB(0, 200, 0)), top("T", log, RGB(200, 0, 0));
    back.drawLayer = 0;
    mid.drawLayer = 1;
    top.drawLayer = 2;
    screen.AddWnd(&top, nullptr, TRUE, CRect(180, 180, 260, 260));  // overlaps the mid pane's corner
    screen.AddWnd(&mid, nullptr, TRUE, CRect(100, 100, 200, 200));
    screen.AddWnd(&back, nullptr, TRUE, CRect(0, 0, 400, 300));
    auto expectPicture = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::size_t drawn = mid.draws.size();
        const Pic kept = KeptPicture(screen);
        ASSERT_EQ(mid.draws.size(), drawn) << "the kept picture is not painted again";
        EXPECT_EQ(kept.At(150, 150), RGB(0, 200, 0));
        EXPECT_EQ(kept.At(190, 190), RGB(200, 0, 0));
        EXPECT_EQ(kept.At(250, 250), RGB(200, 0, 0));
        EXPECT_EQ(kept.At(95, 95), RGB(0, 0, 200));
        EXPECT_EQ(kept.At(210, 150), RGB(0, 0, 200));
        const Pic pic = Picture(screen);
        EXPECT_EQ(pic.At(150, 150), RGB(0, 200, 0));
        EXPECT_EQ(pic.At(190, 190), RGB(200, 0, 0));
        EXPECT_EQ(pic.At(250, 250), RGB(200, 0, 0));
        EXPECT_EQ(pic.At(95, 95), RGB(0, 0, 200));
        EXPECT_EQ(pic.At(210, 150), RGB(0, 0, 200));
        const VirtualLayerBits bits = screen.GetLayerBits(2);
        ASSERT_NE(bits.bits, nullptr);
        const auto* px = static_cast<const std::uint32_t*>(bits.bits);
        EXPECT_EQ(px[150 * bits.width + 150] & 0xFFFFFF, 0x00C800u);
        EXPECT_EQ(px[190 * bits.width + 190] & 0xFFFFFF, 0xC80000u);
    };
    auto clear = [&] {
        for (ProbePane* p : {&back, &mid, &top}) p->draws.clear();
    };
    Paint();
    expectPicture("full paint");
    struct Step {
        int layer;
        RECT area;
        const char* what;
        std::vector<int> midDraws;
        std::vector<int> midDrawsAfterPicture;
    };
    // Each step's paint covers only its area. With `picture`, all of the window is also painted
    // after each step (an uncovered window), which makes every layer's composite whole again.
    const Step steps[] = {
        // Layer 2 over the mid pane after the full paint: layer 1 is rebuilt there first.
        {2, RECT{90, 90, 210, 210}, "top layer over the mid pane", {1, 2, -1}, {1, 2, -1}},
        {2, RECT{90, 90, 210, 210}, "the same again: nothing to rebuild", {2, -1}, {2, -1}},
        // Layer 0 under it all: layers 1 and 2 drawn onto the window.
        {0, RECT{120, 120, 240, 240}, "bottom layer", {0, 1, 2, -1}, {0, 1, 2, -1}},
        {1, RECT{100, 100, 200, 200}, "middle layer", {1, 2, -1}, {1, 2, -1}},
        // Layer 1 was drawn on the window by the steps before (stale in its own bitmap) unless
        // the picture's paint rebuilt it.
        {2, RECT{0, 0, 400, 300}, "top layer everywhere", {1, 2, -1}, {2, -1}},
    };
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with pictures between" : "partial paints only");
        screen.InvalidateLayers(0, RECT{0, 0, 400, 300});
        Paint();
        for (const Step& s : steps) {
            clear();
            screen.InvalidateLayers(s.layer, s.area);
            Paint();
            // Before the picture, which paints layer -1 again.
            EXPECT_EQ(mid.draws, picture ? s.midDrawsAfterPicture : s.midDraws) << s.what;
            if (picture) expectPicture(s.what);
        }
        expectPicture("after the steps");
    }
}

// A pane that paints its whole bottom layer and keeps off the layers' pixels has that layer
// drawn straight onto the window; its own picture is drawn again only where a later paint needs
// it (under a repaint of a higher layer, for an uncovered window, before a scroll), so the window
// always shows every layer. A pane overlapped by another top-level one goes through the picture.
TEST_F(VirtualScreenTest, BottomLayerDrawnStraightIsRebuiltWhereAPaintNeedsIt) {
    for (int n : {0, 1, 2}) screen.AddLayer(n);
    ProbePane back("B", log, RGB(0, 0, 200)), mid("M", log, RGB(0, 200, 0)), top("T", log, RGB(200, 0, 0));
    ProbePane side("S", log, RGB(90, 90, 90));
    back.drawLayer = 0;
    back.whole = back.keepsOff = TRUE;
    mid.drawLayer = 1;
    mid.keepsOff = TRUE;
    top.drawLayer = 2;
    top.keepsOff = TRUE;
    side.drawLayer = 0;
    screen.AddWnd(&back, nullptr, TRUE, CRect(0, 0, 300, 300));
    screen.AddWnd(&side, nullptr, TRUE, CRect(300, 0, 400, 300));
    screen.AddWnd(&top, &back, TRUE, CRect(180, 180, 260, 260));
    screen.AddWnd(&mid, &back, TRUE, CRect(100, 100, 200, 200));
    const auto bottomAt = [&](int x, int y) {
        const VirtualLayerBits b = screen.GetLayerBits(0);
        return static_cast<const std::uint32_t*>(b.bits)[y * b.width + x] & 0xFFFFFF;
    };
    auto expectPicture = [&](const char* when) {
        SCOPED_TRACE(when);
        const Pic kept = KeptPicture(screen);
        EXPECT_EQ(kept.At(150, 150), RGB(0, 200, 0));
        EXPECT_EQ(kept.At(190, 190), RGB(200, 0, 0));
        EXPECT_EQ(kept.At(95, 95), RGB(0, 0, 200));
        EXPECT_EQ(kept.At(350, 150), RGB(90, 90, 90));
        const Pic pic = Picture(screen);
        EXPECT_EQ(pic.At(150, 150), RGB(0, 200, 0));
        EXPECT_EQ(pic.At(190, 190), RGB(200, 0, 0));
        EXPECT_EQ(pic.At(95, 95), RGB(0, 0, 200));
        EXPECT_EQ(pic.At(350, 150), RGB(90, 90, 90));
    };
    Paint();
    // The straight pane's bottom layer went onto the window only; its neighbour's through the picture.
    EXPECT_NE(bottomAt(10, 10), 0x0000C8u);
    EXPECT_EQ(bottomAt(350, 10), 0x5A5A5Au);
    EXPECT_EQ(KeptPicture(screen).At(10, 10), RGB(0, 0, 200));
    // A repaint of the top layer rebuilds the bottom picture under it first, there only.
    back.draws.clear();
    screen.InvalidateLayers(2, RECT{90, 90, 210, 210});
    Paint();
    EXPECT_EQ(back.draws, (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(bottomAt(95, 95), 0x0000C8u);
    EXPECT_NE(bottomAt(10, 10), 0x0000C8u);
    expectPicture("top layer repainted");
    // The picture of an uncovered window made the bottom picture whole.
    EXPECT_EQ(bottomAt(10, 10), 0x0000C8u);
    back.draws.clear();
    screen.InvalidateLayers(2, RECT{90, 90, 210, 210});
    Paint();
    EXPECT_EQ(back.draws, (std::vector<int>{2, -1}));

    // A scroll of a stale part first draws what moves.
    screen.InvalidateLayers(0, RECT{0, 0, 400, 300});
    Paint();
    back.draws.clear();
    screen.ScrollWnd(&back, RECT{0, 0, 300, 300}, 0, 10);
    EXPECT_EQ(back.draws, (std::vector<int>{0}));
    EXPECT_EQ(bottomAt(20, 20), 0x0000C8u);
    Paint();
    expectPicture("after a scroll");

    // Overlapped by another top-level pane, the pane is drawn through the picture.
    screen.MoveWnd(&side, CRect(250, 0, 400, 300));
    screen.InvalidateLayers(0, RECT{0, 0, 400, 300});
    Paint();
    EXPECT_EQ(bottomAt(20, 20), 0x0000C8u);
    EXPECT_EQ(bottomAt(280, 20), 0x0000C8u);
    expectPicture("overlapped");
}

// A pane whose bottom layer shows stripes that move left as its content goes on, as a tick
// chart's page does when ticks arrive.
class StripesPane : public ProbePane {
public:
    using ProbePane::ProbePane;
    int offset = 0;
    static COLORREF Stripe(int k) { return RGB((k * 37) % 256, (k * 91) % 256, 100); }
    COLORREF Expected(int x) const { return Stripe((x + offset) / 10); }
    void Draw(int layer, CDC* dc) override {
        draws.push_back(layer);
        if (layer != 0) return;
        const RECT r = m_screen->GetWndRect(this);
        for (int x = -(offset % 10); x < r.right - r.left; x += 10)
            dc->FillSolidRect(x, 0, 10, r.bottom - r.top, Stripe((x + offset) / 10));
    }
    // The content goes on by dx pixels: what shows moves left, the new part is drawn at the right.
    void Advance(int dx) {
        offset += dx;
        const RECT r = m_screen->GetWndRect(this);
        m_screen->ScrollWnd(this, RECT{0, 0, r.right - r.left, r.bottom - r.top}, -dx, 0);
    }
};

// A screen that goes unpainted (hidden, or shown while nothing paints) while its pane scrolls and
// invalidates parts again and again keeps a bounded few rectangles to repaint, and its next paint
// shows what the pane shows by then, as a screen painted after every step does.
TEST_F(VirtualScreenTest, AnUnpaintedScreenKeepsABoundedRepaintAndPaintsRightAfterwards) {
    screen.AddLayer(0);
    screen.AddLayer(1);
    StripesPane pane("P", log);
    screen.AddWnd(&pane, nullptr, TRUE, CRect(0, 0, 400, 300));
    ProbePane mark("M", log, RGB(200, 0, 0));
    mark.drawLayer = 1;
    screen.AddWnd(&mark, nullptr, TRUE, CRect(350, 10, 390, 30));
    struct Case {
        const char* what;
        bool hidden;       // the host window hidden (the main window in mini mode)
        bool paintEach;    // painted after every step, as a shown window is
    };
    const Case cases[] = {
        {"hidden", true, false},
        {"shown, never painted", false, false},
        {"shown, painted after each step", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paint();
        if (c.hidden) host->ShowWindow(SW_HIDE);
        std::size_t most = 0;
        for (int step = 0; step < 300; ++step) {
            pane.Advance(3 + step % 5);
            // Parts a pane invalidates between scrolls: labels and marks at ever other places.
            const RECT label{(step * 37) % 380, (step * 53) % 280, (step * 37) % 380 + 20, (step * 53) % 280 + 12};
            screen.InvalidateWnd(0, &pane, &label);
            screen.InvalidateWnd(1, &mark);
            const std::size_t now = std::max(screen.GetDirtyRects(0).size(), screen.GetDirtyRects(1).size());
            most = std::max(most, now);
            ASSERT_LE(now, 64u) << "the repaint kept grows at step " << step;
            if (c.paintEach) Paint();
        }
        EXPECT_GE(most, 1u);
        if (c.hidden) host->ShowWindow(SW_SHOW);
        Paint();
        EXPECT_TRUE(screen.GetDirtyRects(0).empty()) << "the paint took all of it";
        const Pic kept = KeptPicture(screen);
        for (int x = 0; x < 340; x += 7) ASSERT_EQ(kept.At(x, 150), pane.Expected(x)) << "x=" << x;
        EXPECT_EQ(kept.At(370, 20), RGB(200, 0, 0));
        EXPECT_EQ(kept.At(370, 150), pane.Expected(370));
        const Pic pic = Picture(screen);
        for (int x = 0; x < 400; x += 7) {
            if (x >= 350 && x < 390) continue;  // the mark
            ASSERT_EQ(pic.At(x, 20), pane.Expected(x)) << "x=" << x;
        }
    }
}

TEST_F(VirtualScreenTest, LayerEdgeCases) {
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    // No layers: only layer -1 is drawn.
    Paint();
    EXPECT_EQ(a.draws, (std::vector<int>{-1}));
    screen.InvalidateLayers(5, CRect(0, 0, 10, 10));
    screen.InvalidateWnd(5, &a);
    EXPECT_EQ(screen.GetLowestDirtyLayer(), -1);
    EXPECT_FALSE(screen.IsLayerRectDirty(5, CRect(0, 0, 10, 10)));
    EXPECT_EQ(screen.GetLayerBits(5).bits, nullptr);

    screen.AddLayer(0);
    Paint();
    // A layer with no queued rectangle counts as dirty everywhere.
    EXPECT_TRUE(screen.IsLayerRectDirty(0, CRect(1, 1, 2, 2)));
    screen.InvalidateLayers(0, CRect(0, 0, 10, 10));
    EXPECT_TRUE(screen.IsLayerRectDirty(0, CRect(5, 5, 20, 20)));
    EXPECT_FALSE(screen.IsLayerRectDirty(0, CRect(50, 50, 60, 60)));
}

TEST_F(VirtualScreenTest, NestedWndDCsShareTheFirstClipAndOrigin) {
    screen.AddLayer(0);
    ProbePane a("A", log), b("B", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(10, 20, 110, 120));
    screen.AddWnd(&b, nullptr, TRUE, CRect(200, 0, 300, 100));
    CDC* first = screen.GetWndDC(0, &a);
    CDC* second = screen.GetWndDC(0, &b);
    ASSERT_EQ(first, second);
    EXPECT_EQ(second->GetViewportOrg(), CPoint(10, 20));
    second->FillSolidRect(0, 0, 5, 5, RGB(1, 2, 3));
    screen.ReleaseWndDC(0, second);
    EXPECT_EQ(first->GetViewportOrg(), CPoint(10, 20));  // still held by the first call
    screen.ReleaseWndDC(0, first);
    EXPECT_EQ(first->GetViewportOrg(), CPoint(0, 0));
    const VirtualLayerBits bits = screen.GetLayerBits(0);
    const auto* px = static_cast<const std::uint32_t*>(bits.bits);
    EXPECT_EQ(px[22 * bits.width + 12] & 0xFFFFFF, 0x010203u);
}

TEST_F(VirtualScreenTest, ResizeRecomposesEveryLayerFromTheBottom) {
    screen.AddLayer(0);
    screen.AddLayer(1);
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    Paint();
    a.draws.clear();
    screen.MoveWindow(0, 0, 300, 200);
    EXPECT_EQ(screen.GetLowestDirtyLayer(), 0);
    EXPECT_EQ(screen.GetLayerBits(1).width, 300);
    Paint();
    EXPECT_EQ(a.draws, (std::vector<int>{0, 1, -1}));
}

TEST_F(VirtualScreenTest, ShowAndMoveInvalidateLayerZero) {
    screen.AddLayer(0);
    screen.AddLayer(1);
    ProbePane a("A", log);
    screen.AddWnd(&a, nullptr, TRUE, CRect(0, 0, 100, 100));
    Paint();
    screen.ShowWnd(&a, TRUE);  // no change on screen: nothing dirty
    EXPECT_EQ(screen.GetLowestDirtyLayer(), -1);
    screen.ShowWnd(&a, FALSE);
    EXPECT_EQ(screen.GetLowestDirtyLayer(), 0);
    EXPECT_TRUE(screen.IsLayerRectDirty(1, CRect(50, 50, 60, 60)));
    Paint();
    screen.MoveWnd(&a, CRect(200, 0, 250, 50));  // hidden: nothing
    EXPECT_EQ(screen.GetLowestDirtyLayer(), -1);
}

}  // namespace
