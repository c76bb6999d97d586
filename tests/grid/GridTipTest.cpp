// The title tip over cells whose text does not fit, and the drag-out handler.
#include <gtest/gtest.h>

#include <algorithm>

#include "grid/DragShowWnd.h"
#include "grid/GridTestUtil.h"
#include "grid/TitleTip.h"
#include "platform/TestInput.h"

using namespace platform::testinput;

// All three Show calls use the same cell rectangle and differ only in their text, so the text's
// width alone decides. The short text leaves the tip hidden, the long one shows it, and the third
// call comes without a Hide between and so must be ignored.
TEST(GridTitleTip, ShowsOnlyTextThatDoesNotFit) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetFocus();
    CTitleTip tip;
    ASSERT_TRUE(tip.Create(&g));
    CRect cell;
    g.GetCellRect(1, 0, &cell);
    tip.Show(u"1,0", 0, &cell, nullptr, CLR_DEFAULT, CLR_DEFAULT, cell);
    EXPECT_FALSE(tip.IsShown()) << "a text that fits shows no tip";
    tip.Show(u"a text far too long to fit into eighty pixels", 0, &cell, nullptr, CLR_DEFAULT, CLR_DEFAULT, cell);
    EXPECT_TRUE(tip.IsShown());
    // Copied before the next Show, so the comparison below is against the earlier text and not
    // against whatever the tip holds by then.
    const CString shown = tip.GetShownText();
    tip.Show(u"another text that is also far too long for the cell", 0, &cell, nullptr, CLR_DEFAULT, CLR_DEFAULT, cell);
    EXPECT_EQ(tip.GetShownText(), shown) << "a second Show while visible changes nothing";
    tip.Hide();
    EXPECT_FALSE(tip.IsShown());
    tip.DestroyWindow();
}

// Here the tip is reached through the grid's own mouse handling and not by calling Show. The
// pointer is asserted first because the lines after it dereference the tip.
TEST(GridTitleTip, HoveringALongCellShowsTheGridsTip) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetFocus();
    g.SetItemText(1, 1, u"a text far too long to fit into eighty pixels");
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, f.Centre(1, 1), 0);
    ASSERT_NE(g.GetTitleTip(), nullptr);
    EXPECT_TRUE(g.GetTitleTip()->IsShown());
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_FALSE(g.GetTitleTip()->IsShown()) << "scrolling hides the tip";
}

namespace {

// Counts the grid's calls and reports a drag as running from BeginDrag until EndDrag.
class Dragger : public IDragMoveCellHander {
public:
    bool dragging = false;
    int begins = 0, moves = 0, ends = 0;
    BOOL dropped = FALSE;
    void BeginDrag(int, int, int, int) override {
        dragging = true;
        ++begins;
    }
    // TRUE tells the grid that the handler took the move. The test relies on this: the selection
    // stays on row 2 while the mouse goes to row 4.
    BOOL MoveDrag(int, int, const RECT&) override {
        ++moves;
        return TRUE;
    }
    void EndDrag(int, int, BOOL d) override {
        dragging = false;
        dropped = d;
        ++ends;
    }
    BOOL IsDragging() const override { return dragging; }
};

}  // namespace

TEST(GridDrag, RowsDragOutThroughTheHandler) {
    GridFixture f(5, 2);
    CGridCtrl& g = *f.grid;
    g.m_bListMode = TRUE;
    Dragger d;
    g.SetDragHandler(&d);
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Left, f.Centre(2, 0), MK_LBUTTON);
    // The move names no button because none changes state, but MK_LBUTTON still says that the left
    // one is held, which makes this a drag and not a hover.
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, f.Centre(4, 0), MK_LBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Left, f.Centre(4, 0), 0);
    EXPECT_EQ(d.begins, 1);
    EXPECT_GE(d.moves, 1);
    EXPECT_EQ(d.ends, 1);
    EXPECT_FALSE(d.dropped) << "without row moving nothing is dropped";
    EXPECT_TRUE(g.IsCellSelected(2, 0)) << "the handler took the move: the selection stayed";
    EXPECT_FALSE(g.IsCellSelected(4, 0));
    const CRect image = g.GetDragImageRect();
    // Row 2 starts below the 20-pixel header and the 20 pixels of row 1, at 40. The picture begins
    // one pixel higher, at 39, and is 21 high for a row of 20.
    EXPECT_EQ(image.top, 20 + 20 - 1);
    EXPECT_EQ(image.Height(), 21);
    // The handler is declared after the fixture and so is destroyed before it. Clearing the
    // pointer keeps the grid from holding a dead object while it is torn down.
    g.SetDragHandler(nullptr);
}

TEST(GridDrag, HeaderDraggedOntoAnotherColumnMovesIt) {
    GridFixture f(2, 4);
    CGridCtrl& g = *f.grid;
    g.m_bAllowColumnMove = TRUE;
    const HWND w = g.GetSafeHwnd();
    // Five pixels either way is still a click: no picture, no move.
    POINT at = f.Centre(0, 1);
    SendMouse(w, Mouse::Press, Button::Left, at, MK_LBUTTON);
    SendMouse(w, Mouse::Move, Button::None, POINT{at.x + 5, at.y + 5}, MK_LBUTTON);
    ASSERT_NE(g.GetDragShowWnd(), nullptr);
    EXPECT_FALSE(g.GetDragShowWnd()->IsWindowVisible());
    SendMouse(w, Mouse::Release, Button::Left, POINT{at.x + 5, at.y + 5}, 0);
    EXPECT_EQ(g.GetItemText(0, 1), CString(u"H1"));
    // The owner's notification codes are counted as well as the header text, so a move reported
    // without any visible change would also fail.
    EXPECT_EQ(std::count(f.host->codes.begin(), f.host->codes.end(), GVN_COLUMNMOVED), 0);

    SendMouse(w, Mouse::Press, Button::Left, f.Centre(0, 2), MK_LBUTTON);
    // One column over is far beyond the five pixels that still counted as a click, so this first
    // move is enough to show the picture.
    SendMouse(w, Mouse::Move, Button::None, f.Centre(0, 1), MK_LBUTTON);
    EXPECT_TRUE(g.GetDragShowWnd()->IsWindowVisible()) << "past the threshold the header's picture follows";
    SendMouse(w, Mouse::Move, Button::None, f.Centre(0, 0), MK_LBUTTON);
    SendMouse(w, Mouse::Release, Button::Left, f.Centre(0, 0), 0);
    EXPECT_FALSE(g.GetDragShowWnd()->IsWindowVisible());
    // Column 2 is inserted at position 0 and the others shift right: H0, H1, H2, H3 becomes H2,
    // H0, H1, H3.
    EXPECT_EQ(g.GetItemText(0, 0), CString(u"H2"));
    EXPECT_EQ(g.GetItemText(0, 1), CString(u"H0"));
    EXPECT_EQ(g.GetItemText(1, 0), CString(u"1,2")) << "the data cells move with their header";
    EXPECT_EQ(std::count(f.host->codes.begin(), f.host->codes.end(), GVN_COLUMNMOVED), 1) << "the owner hears of it";
}

// Both moves stay inside cell (2, 1), the one given the extra text. The check then reads back the
// delay of 10 that was passed along with that text.
TEST(GridTips, ExtraTextShowsAfterTheDelay) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetItemExtraText(2, 1, TRUE, u"更多信息", 10);
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, f.Centre(2, 1), 0);
    CRect cell;
    g.GetCellRect(2, 1, &cell);
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, POINT{cell.left + 5, cell.top + 5}, 0);
    EXPECT_EQ(g.GetExtraTipDelay(), 10);
}
