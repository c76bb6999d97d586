// What a person would see: windows with children rendered to images and PNG files offscreen.
#include <filesystem>

#include "TempDir.h"
#include "WndTestUtil.h"
#include "platform/Dialog.h"
#include "platform/RenderWindow.h"
#include "platform/SysColor.h"
#include "platform/PaintDc.h"
#include "platform/UpdateRect.h"

namespace {

class FilledWnd : public CWnd {
public:
    COLORREF colour = RGB(255, 0, 0);
    int paints = 0;
    void OnPaint() override {
        CPaintDC dc(this);
        ++paints;
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, colour);
    }
};

class RenderWindowTest : public ::testing::Test {
protected:
    void SetUp() override { SettleQueue(); }
    void TearDown() override { SettleQueue(); }
};

TEST_F(RenderWindowTest, DialogWithChildrenRendersToPngWithEveryPartInPlace) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(0u, nullptr));
    dlg.MoveWindow(0, 0, 200, 120);
    FilledWnd red, blue, hidden;
    blue.colour = RGB(0, 0, 255);
    hidden.colour = RGB(0, 255, 0);
    ASSERT_TRUE(red.Create(u"Box", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &dlg, 1));
    ASSERT_TRUE(blue.Create(u"Box", u"", WS_CHILD | WS_VISIBLE, CRect(100, 50, 150, 100), &dlg, 2));
    ASSERT_TRUE(hidden.Create(u"Box", u"", WS_CHILD, CRect(160, 10, 190, 40), &dlg, 3));

    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.m_hWnd, img));  // the dialog itself was never shown
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 120);
    EXPECT_EQ(img.Pixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(img.Pixel(59, 39), RGB(255, 0, 0));
    EXPECT_EQ(img.Pixel(60, 40), GetSysColor(COLOR_BTNFACE));  // right and bottom edges excluded
    EXPECT_EQ(img.CountColour(CRect(100, 50, 150, 100), RGB(0, 0, 255)), 50 * 50);
    EXPECT_EQ(img.CountColour(CRect(0, 0, 200, 120), RGB(0, 255, 0)), 0);  // hidden child not drawn
    EXPECT_EQ(img.Pixel(5, 110), GetSysColor(COLOR_BTNFACE));

    TempDir dir;
    const std::string path = dir.Utf8("dialog.png");
    ASSERT_TRUE(platform::RenderWindowToPng(dlg.m_hWnd, path));
    CBitmap back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("dialog.png").GetString()));
    BITMAP bm{};
    back.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 200);
    EXPECT_EQ(bm.bmHeight, 120);
    if (const char* artefacts = std::getenv("KVZ3_TEST_ARTEFACTS")) {
        std::filesystem::create_directories(artefacts);
        platform::RenderWindowToPng(dlg.m_hWnd, std::string(artefacts) + "/render-dialog.png");
    }

    EXPECT_FALSE(platform::RenderWindowToPng(dlg.m_hWnd, dir.Utf8("no/such/folder/x.png")));
    dlg.DestroyWindow();
    EXPECT_FALSE(platform::RenderWindow(dlg.m_hWnd, img));
}

TEST_F(RenderWindowTest, ClientDcDrawingShowsWithoutRepaintUntilInvalidated) {
    FilledWnd w;
    w.colour = RGB(255, 255, 255);
    ASSERT_TRUE(w.CreateEx(0, u"Box", u"", WS_POPUP, CRect(0, 0, 40, 30), nullptr, 0));
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(w.m_hWnd, img));
    const int paintsBefore = w.paints;
    {
        CClientDC dc(&w);
        dc.FillSolidRect(5, 5, 10, 10, RGB(0, 128, 0));
    }
    ASSERT_TRUE(platform::RenderWindow(w.m_hWnd, img));
    EXPECT_EQ(img.Pixel(6, 6), RGB(0, 128, 0));
    EXPECT_EQ(w.paints, paintsBefore);  // shown as drawn, no WM_PAINT in between
    w.Invalidate();
    ASSERT_TRUE(platform::RenderWindow(w.m_hWnd, img));
    EXPECT_EQ(img.Pixel(6, 6), RGB(255, 255, 255));

    HDC hdc = ::GetDC(w.m_hWnd);
    ASSERT_NE(hdc, nullptr);
    CDC::FromHandle(hdc)->FillSolidRect(0, 0, 2, 2, RGB(1, 2, 3));
    EXPECT_EQ(::ReleaseDC(w.m_hWnd, hdc), 1);
    EXPECT_EQ(::ReleaseDC(w.m_hWnd, hdc), 0);  // given back twice: ignored
    ASSERT_TRUE(platform::RenderWindow(w.m_hWnd, img));
    EXPECT_EQ(img.Pixel(1, 1), RGB(1, 2, 3));
}

// A window that grows and is drawn through a window DC before its next paint (a board ticking while
// the page beside it gives up room) still paints the part it grew by; it showed the bare white
// background there until something invalidated it.
TEST_F(RenderWindowTest, TheGrownPartOfAWindowDrawnThroughAClientDcIsPainted) {
    FilledWnd w;
    w.colour = RGB(20, 20, 20);
    ASSERT_TRUE(w.CreateEx(0, u"Box", u"", WS_POPUP, CRect(0, 0, 40, 30), nullptr, 0));
    w.ShowWindow(SW_SHOW);
    w.UpdateWindow();
    SettleQueue();
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(w.m_hWnd, img));
    w.MoveWindow(0, 0, 40, 90);
    {
        CClientDC dc(&w);
        dc.FillSolidRect(2, 2, 4, 4, RGB(0, 128, 0));
    }
    // What the screen gets: the paints the window system asks for, not a fresh picture.
    platform::PumpPending();
    ASSERT_TRUE(platform::KeptWindowImage(w.m_hWnd, img));
    ASSERT_EQ(img.height, 90);
    EXPECT_EQ(img.CountColour(CRect(0, 30, 40, 90), RGB(20, 20, 20)), 40 * 60);
    EXPECT_EQ(img.Pixel(3, 3), RGB(0, 128, 0));
    w.DestroyWindow();
}

// A window invalidated and then drawn on (or only measured with) through a window DC before its
// paint comes still gets that paint: the quote board's headers kept the old language, and its
// header and empty area the old skin, when a cell was drawn between the change and the paint.
TEST_F(RenderWindowTest, AnInvalidatedWindowDrawnThroughAClientDcBeforeItsPaintIsStillPainted) {
    FilledWnd w;
    w.colour = RGB(20, 20, 20);
    ASSERT_TRUE(w.CreateEx(0, u"Box", u"", WS_POPUP, CRect(0, 0, 40, 30), nullptr, 0));
    w.ShowWindow(SW_SHOW);
    w.UpdateWindow();
    SettleQueue();
    const int paints = w.paints;
    // The new look asked for, then one cell drawn at once, before the queue runs.
    w.colour = RGB(200, 200, 200);
    w.Invalidate();
    {
        CClientDC dc(&w);
        dc.FillSolidRect(2, 2, 4, 4, RGB(0, 128, 0));
    }
    platform::PumpPending();
    EXPECT_GT(w.paints, paints);
    platform::WindowImage img;
    ASSERT_TRUE(platform::KeptWindowImage(w.m_hWnd, img));
    EXPECT_EQ(img.CountColour(CRect(0, 10, 40, 30), RGB(200, 200, 200)), 40 * 20) << "the whole window in its new look";
    // A part invalidated after the window DC's drawing is painted too, the rest kept as drawn.
    w.colour = RGB(50, 60, 70);
    {
        CClientDC dc(&w);
        dc.FillSolidRect(2, 2, 4, 4, RGB(0, 128, 0));
    }
    w.InvalidateRect(CRect(0, 20, 40, 30));
    platform::PumpPending();
    ASSERT_TRUE(platform::KeptWindowImage(w.m_hWnd, img));
    EXPECT_EQ(img.CountColour(CRect(0, 20, 40, 30), RGB(50, 60, 70)), 40 * 10);
    EXPECT_EQ(img.Pixel(3, 3), RGB(0, 128, 0));
    w.DestroyWindow();
}

// Two small invalidated corners: one paint, clipped to the two corners and not to the box around
// them, so the rest of the window keeps what it showed (as Win32's update region does).
TEST_F(RenderWindowTest, UpdateWindowPaintsTheInvalidatedRegionNotTheBoxAroundIt) {
    class RegionWnd : public FilledWnd {
    public:
        bool middleVisible = true, cornerVisible = false;
        CRect paintBox;
        void OnPaint() override {
            CPaintDC dc(this);
            ++paints;
            const CRect middle(18, 12, 22, 16), corner(1, 1, 3, 3);
            middleVisible = dc.RectVisible(&middle) != FALSE;
            cornerVisible = dc.RectVisible(&corner) != FALSE;
            paintBox = dc.m_ps.rcPaint;
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, colour);
        }
    } w;
    w.colour = RGB(255, 255, 255);
    ASSERT_TRUE(w.CreateEx(0, u"Box", u"", WS_POPUP, CRect(0, 0, 40, 30), nullptr, 0));
    w.ShowWindow(SW_SHOW);
    w.UpdateWindow();
    SettleQueue();
    const int before = w.paints;
    w.colour = RGB(255, 0, 0);
    const CRect a(0, 0, 5, 5), b(30, 20, 40, 30);
    w.InvalidateRect(&a, FALSE);
    w.InvalidateRect(&b, FALSE);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, before + 1);
    EXPECT_EQ(w.paintBox, CRect(0, 0, 40, 30));
    EXPECT_TRUE(w.cornerVisible);
    EXPECT_FALSE(w.middleVisible);
    CClientDC dc(&w);
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(35, 25), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(20, 15), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(35, 2), RGB(255, 255, 255));
    w.DestroyWindow();
}

// Windows painted together: each one waiting is painted once, clipped to its own invalidated
// part, whichever top-level window it lies in; one with nothing waiting, or hidden, is not.
TEST_F(RenderWindowTest, UpdateWindowsPaintsEachWaitingWindowOnceAndNoOther) {
    FilledWnd top, other;
    ASSERT_TRUE(top.CreateEx(0, u"Box", u"", WS_POPUP, CRect(0, 0, 160, 60), nullptr, 0));
    ASSERT_TRUE(other.CreateEx(0, u"Box", u"", WS_POPUP, CRect(200, 0, 240, 30), nullptr, 0));
    FilledWnd kids[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(kids[i].Create(u"Box", u"", WS_CHILD | (i == 3 ? 0 : WS_VISIBLE), CRect(i * 30, 10, i * 30 + 25, 50), &top, 10 + i));
    FilledWnd* all[] = {&top, &other, &kids[0], &kids[1], &kids[2], &kids[3], &kids[4]};
    for (FilledWnd* w : all) w->colour = RGB(255, 255, 255);
    top.ShowWindow(SW_SHOW);
    other.ShowWindow(SW_SHOW);
    for (FilledWnd* w : all) w->UpdateWindow();
    SettleQueue();
    kids[4].SetRedraw(FALSE);
    const struct {
        FilledWnd* wnd;
        const char* name;
        CRect invalid;  // empty: nothing waits
        bool painted;
    } cases[] = {
        {&kids[0], "first child", CRect(0, 0, 10, 10), true},
        {&kids[1], "child with nothing waiting", CRect(), false},
        {&kids[2], "last child", CRect(15, 30, 25, 40), true},
        {&kids[3], "hidden child", CRect(0, 0, 25, 40), false},
        {&top, "their parent", CRect(140, 0, 160, 8), true},
        {&other, "another top-level window", CRect(0, 0, 8, 8), true},
        // Last of its top-level window: the others are painted all the same.
        {&kids[4], "child kept from drawing", CRect(0, 0, 25, 40), false},
    };
    std::vector<int> before;
    std::vector<HWND> hwnds;
    for (const auto& c : cases) {
        before.push_back(c.wnd->paints);
        hwnds.push_back(c.wnd->m_hWnd);
        c.wnd->colour = RGB(255, 0, 0);
        if (!c.invalid.IsRectEmpty()) c.wnd->InvalidateRect(&c.invalid, FALSE);
    }
    ::UpdateWindows(hwnds.data(), static_cast<int>(hwnds.size()));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.wnd->paints, before[i] + (c.painted ? 1 : 0)) << c.name;
        if (!c.painted) continue;
        EXPECT_FALSE(::GetUpdateRect(c.wnd->m_hWnd, nullptr, FALSE)) << c.name;
        CClientDC dc(c.wnd);
        EXPECT_EQ(dc.GetPixel(c.invalid.left + 1, c.invalid.top + 1), RGB(255, 0, 0)) << c.name;
        // Outside its invalidated part the window keeps what it showed.
        const CPoint outside = c.invalid.left > 0 ? CPoint(1, 1) : CPoint(c.invalid.right + 2, c.invalid.bottom + 2);
        EXPECT_EQ(dc.GetPixel(outside.x, outside.y), RGB(255, 255, 255)) << c.name;
    }
    top.DestroyWindow();
    other.DestroyWindow();
}

}  // namespace
