// What the grid looks like and how it scrolls, painted offscreen and read at chosen pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ColorManager.h"
#include "grid/GridPublic.h"
#include "grid/GridScrollBar.h"
#include "grid/GridTestUtil.h"
#include "platform/ImageList.h"
#include "platform/SysColor.h"

namespace {

// Saves a picture for viewing by eye, and only when the environment variable names a folder;
// otherwise it does nothing. The checks never depend on it. With the folder /tmp/a, "regions" goes
// to /tmp/a/grid/regions.png.
template <typename Pic>
void Keep(const Pic& pic, const char* name) {
    if (const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS")) pic.SavePng(std::string(dir) + "/grid/" + name + ".png");
}

}  // namespace

TEST(GridView, RegionsLinesAndBackground) {
    GridFixture f(5, 3);  // 3 columns of 80: cells end at x = 240, rows end at y = 120
    CGridCtrl& g = *f.grid;
    g.SetItemBkColour(2, 1, RGB(10, 200, 30));
    const auto pic = f.Picture();
    Keep(pic, "regions");
    ASSERT_EQ(pic.width, 400);

    const COLORREF face = ::GetSysColor(COLOR_3DFACE);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(pic.At(5, 3), face) << "header band";
    EXPECT_EQ(pic.At(60, 45), window) << "data cell";
    // With columns of 80 and rows of 20 under the header, x = 140 lies in column 1 (80 to 159) and
    // y = 45 in row 2 (40 to 59), the cell that was coloured.
    EXPECT_EQ(pic.At(140, 45), RGB(10, 200, 30)) << "a cell's own back colour";
    // A grid line takes the last pixel of its cell: column 0 covers 0 to 79, so its line is at x =
    // 79, and row 1 covers 20 to 39, so its line is at y = 39.
    EXPECT_EQ(pic.At(79, 50), g.m_crGridLineColour) << "vertical line between data columns";
    EXPECT_EQ(pic.At(40, 39), g.m_crGridLineColour) << "horizontal line under a data row";
    EXPECT_EQ(pic.At(300, 50), g.m_crGridBkColour) << "right of the last column is grid background";
    EXPECT_EQ(pic.At(100, 200), g.m_crGridBkColour) << "below the last row is grid background";
    EXPECT_EQ(g.GetVScrollMax(), 0) << "everything fits: no vertical range";
    EXPECT_FALSE(g.GetVScrollBar()->IsWindowVisible());
}

// The points at y = 50 fall in row 2, which is selected, and those at y = 90 in row 4 (80 to 99),
// where only column 0 is marked. The second column of row 4 shows that a mark colours its own cell
// and not the row.
TEST(GridView, FocusSelectionAndMarkFills) {
    GridFixture f(5, 3);
    CGridCtrl& g = *f.grid;
    g.m_bListMode = TRUE;
    g.SelectRow(2);
    g.SetItemMarked(4, 0);
    auto pic = f.Picture();
    Keep(pic, "selection");
    EXPECT_EQ(pic.At(140, 50), RGB(32, 32, 32)) << "selected cell of the row";
    EXPECT_EQ(pic.At(60, 50), RGB(32, 32, 32)) << "the focus cell, selected too";
    EXPECT_EQ(pic.At(60, 90), g.m_crMarkColour) << "marked cell";
    EXPECT_EQ(pic.At(140, 90), ::GetSysColor(COLOR_WINDOW));

    // Only the cell in column 1 opts out of the highlight. Column 2 of the same row, read at x =
    // 220, must still be drawn as selected.
    g.SetItemNoHighlight(2, 1);
    pic = f.Picture();
    EXPECT_EQ(pic.At(140, 50), ::GetSysColor(COLOR_WINDOW)) << "no highlight shows the normal back colour";
    EXPECT_EQ(pic.At(220, 50), RGB(32, 32, 32));
}

TEST(GridView, ListSetUpInBothSkins) {
    CGridPublic pub;
    pub.LoadResources();
    for (int skin : {0, 1}) {
        // The skin is set before the list is built, and the expected colours are read afterwards
        // from the same manager, so the loop body holds for either skin.
        CColorManager::GetInstance()->m_nSkin = skin;
        GridFixture f(3, 2);
        // Gives the grid a row to lose: after the set-up a count of 1 means that just the header
        // row is left.
        f.grid->InsertRow(u"old");
        pub.InitListGrid({u"名称", u"代码", u"价格"}, f.grid.get());
        CGridCtrl& g = *f.grid;
        EXPECT_EQ(g.GetRowCount(), 1) << "rows held before are gone";
        EXPECT_EQ(g.GetColumnCount(), 3);
        EXPECT_EQ(g.GetFixedRowCount(), 1);
        EXPECT_EQ(g.GetRowHeight(0), 25);
        EXPECT_EQ(g.GetItemText(0, 0), CString(u"名称"));
        const COLORREF back = CColorManager::GetInstance()->GetColor(96);
        EXPECT_EQ(g.GetItemBkColour(0, 2), back);
        EXPECT_EQ(g.GetItemFgColour(0, 2), CColorManager::GetInstance()->GetColor(98));
        g.InsertRow(u"一");
        const auto pic = f.Picture();
        Keep(pic, skin == 0 ? "list-black" : "list-white");
        EXPECT_EQ(pic.At(3, 3), back) << "header in the skin's header colour";
        EXPECT_EQ(pic.At(390, 200), back) << "grid background in the skin colour";
        EXPECT_TRUE(g.GetListMode());
    }
    // The colour manager is one shared instance, so a skin left at 1 would change the colours seen
    // by tests that run later.
    CColorManager::GetInstance()->m_nSkin = 0;
}

TEST(GridView, VerticalScrollingMovesTheTopRow) {
    GridFixture f(100, 3);  // 100 rows of 20 under a 20-pixel header in 300 pixels
    CGridCtrl& g = *f.grid;
    // The range counts the data rows alone, without the fixed header, and ends at the last pixel:
    // 100 rows of 20 give positions 0 to 1999.
    EXPECT_EQ(g.GetVScrollMax(), 100 * 20 - 1);
    EXPECT_TRUE(g.GetVScrollBar()->IsWindowVisible());
    EXPECT_EQ(g.GetTopleftNonFixedCell(TRUE), CCellID(1, 0));

    g.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(g.GetScrollPos32(SB_VERT), 0) << "line up at the top does nothing";
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g.GetScrollPos32(SB_VERT), 20);
    EXPECT_EQ(g.GetTopleftNonFixedCell(), CCellID(2, 0));
    // Far more pages than 2000 pixels need, so most of these messages arrive when the position is
    // already at its limit and must leave it there.
    for (int i = 0; i < 200; ++i) g.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(g.GetScrollPos32(SB_VERT), g.GetVScrollMax()) << "page down stops at the maximum";
    g.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(g.GetScrollPos32(SB_VERT), 0);

    g.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    const auto pic = f.Picture();
    // The position is 20, so row 1 is hidden under the header and y = 25, just below the header,
    // belongs to row 2.
    EXPECT_EQ(g.GetCellFromPt(CPoint(10, 25)), CCellID(2, 0));
    EXPECT_FALSE(g.IsCellVisible(1, 0)) << "a row scrolled off the top is not visible";
    (void)pic;
}

TEST(GridView, RowsPaintOnlyInSightAndResizesMoveTheRange) {
    GridFixture f(100, 3);  // rows of 20 under a 20-pixel header in 300 pixels: rows 1-14 in sight
    CGridCtrl& g = *f.grid;
    g.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);  // row 2 on top: rows 2-15 in sight
    // The rows sit on both sides of each edge. Rows 2 to 15 are 14 rows of 20 and fill the 280
    // pixels under the header exactly. Row 0 is fixed and stays in sight, row 100 is the last one,
    // and -1 is no row at all.
    const struct {
        int row;
        bool painted;
    } cases[] = {{0, true}, {1, false}, {2, true}, {15, true}, {16, false}, {99, false}, {100, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(g.RedrawRow(c.row) != FALSE, c.painted) << "row " << c.row;
        EXPECT_EQ(g.IsCellVisible(c.row, 1) != FALSE, c.painted && c.row >= 0) << "row " << c.row;
    }
    const int max = g.GetVScrollMax();
    g.SetRowHeight(50, 20);
    EXPECT_EQ(g.GetVScrollMax(), max) << "the same height leaves the range";
    // Growing row 50 from 20 to 45 adds 25 pixels to the range, although the row itself is out of
    // sight.
    g.SetRowHeight(50, 45);
    EXPECT_EQ(g.GetVScrollMax(), max + 25) << "a taller row lengthens the range";
    // Row 2 takes y = 20 to 39 and row 3 now takes 40 to 239, which leaves 60 pixels for rows 4 to
    // 6. Row 15, in sight before, is pushed below the window.
    g.SetRowHeight(3, 200);
    EXPECT_TRUE(g.RedrawRow(3));
    EXPECT_FALSE(g.RedrawRow(15)) << "a tall row above pushes it out of sight";
}

TEST(GridView, OwnerHostedHorizontalBarHearsEveryReset) {
    GridFixture f(3, 8);  // 8 x 80 = 640 wider than 400
    CGridCtrl& g = *f.grid;
    // Building the fixture may already have reported to the host, so the test counts from here.
    // Two resets in a row with nothing changed between them must each be reported.
    const int before = f.host->hscrollInfos;
    g.ResetScrollBars();
    g.ResetScrollBars();
    EXPECT_EQ(f.host->hscrollInfos, before + 2);
    EXPECT_EQ(g.GetHScrollMax(), 640 - 1);
    // Column 0 covers 0 to 79 and column 1 covers 80 to 159, so position 100 falls inside column
    // 1, which becomes the first column.
    g.SetOwnerHScrollPos(100);
    EXPECT_EQ(g.GetTopleftNonFixedCell(TRUE).col, 1) << "the owner's position counts from the column it reached";
}

TEST(GridView, RequestRangeFollowsTheVisibleRows) {
    GridFixture f(100, 3);
    CGridCtrl& g = *f.grid;
    // The number stored in a header cell serves as that column's id, and the request carries the
    // id of the sort column. That is why 3 comes back below as sortId.
    g.SetItemData(0, 0, 3);
    g.SetSortColumn(0);
    // Copied out of the returned pointer, so the later calls cannot change the results already
    // held.
    const GridRowRequest first = *g.GetRequestRange();
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.count, 1024) << "before any record exists the default comes back";
    const GridRowRequest next = *g.GetRequestRange();
    EXPECT_EQ(next.first, 1);
    EXPECT_EQ(next.count, 14) << "rows 1 .. 14 meet the 300-pixel client";
    EXPECT_EQ(next.sortId, 3);
    g.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    const GridRowRequest moved = *g.GetRequestRange();
    EXPECT_GT(moved.first, 1);
    // After a scroll the top and bottom rows may both be cut, so 280 pixels can touch 15 rows of
    // 20 instead of 14.
    EXPECT_LE(moved.count, 15) << "only what is on screen is asked for";
}

TEST(GridView, RowRequestTimerAndScrollToRow) {
    GridFixture f(20, 3);
    CGridCtrl& g = *f.grid;
    g.SetItemData(0, 0, 5);
    g.SetSortColumn(0);
    // The grid holds 20 rows as a window onto 500, and m_nFirstRowNumber says which of the 500
    // comes first. Row 100 is outside the window, so the scroll has to move it.
    g.m_nTotalRows = 500;
    g.m_nFirstRowNumber = 1;
    g.ScrollToRow(100);
    EXPECT_NE(g.m_nFirstRowNumber, 1);
    // The timer message is sent by hand, so the test need not wait. Exactly one request may have
    // reached the host by then, counting both the scroll and the timer.
    g.SendMessage(WM_TIMER, GRID_TIMER_REQUEST, 0);
    ASSERT_EQ(f.host->requests.size(), 1u);
    EXPECT_EQ(f.host->requests[0].first, g.m_nFirstRowNumber);
    EXPECT_EQ(f.host->requests[0].sortId, 5);

    // Drops the request recorded above, so the empty list below speaks for the call made after it.
    f.host->Clear();
    g.SetSortColumnById(-1);
    g.RequestRows(1, 10);
    EXPECT_TRUE(f.host->requests.empty()) << "nothing is sent while the sort column id is -1";
}

TEST(GridView, MarksClearOnTheTimerInTheMarkColumn) {
    GridFixture f(3, 2);
    CGridCtrl& g = *f.grid;
    g.SetItemMarked(1, 1);
    // The timer clears marks only in the column whose header data is 1. The first message finds no
    // such column; once the header of column 1 is given that id, the same message clears the mark.
    g.SendMessage(WM_TIMER, GRID_TIMER_MARK, 0);
    EXPECT_TRUE(g.GetCell(1, 1)->IsMarked()) << "no column with id 1: marks stay";
    g.SetItemData(0, 1, 1);
    g.SendMessage(WM_TIMER, GRID_TIMER_MARK, 0);
    EXPECT_FALSE(g.GetCell(1, 1)->IsMarked());
}

TEST(GridView, SkinPictureFramesAndStatePicture) {
    GridFixture f(3, 2);
    CGridCtrl& g = *f.grid;
    // A three-frame skin: red, green, blue bands of 10 rows each.
    CBitmap skin;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        skin.CreateCompatibleBitmap(&dc, 20, 30);
        // The bitmap is taken out of the device context again before the context goes, since GDI
        // lets a bitmap be selected into one context at a time and the grid has to draw from it
        // later.
        CBitmap* old = dc.SelectObject(&skin);
        dc.FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0));
        dc.FillSolidRect(0, 10, 20, 10, RGB(0, 255, 0));
        dc.FillSolidRect(0, 20, 20, 10, RGB(0, 0, 255));
        dc.SelectObject(old);
    }
    g.m_pSkinPicture = &skin;
    g.m_bSkinBkAvailable = TRUE;
    ASSERT_TRUE(g.SetItemSkinBk(1, 0));
    auto pic = f.Picture();
    EXPECT_EQ(pic.At(40, 30), RGB(255, 0, 0)) << "normal frame";
    CRect rect;
    g.GetCellRect(1, 0, &rect);
    // The hover state is set on the cell directly, without a mouse message. The cell keeps it, so
    // the next picture uses the second frame of the strip.
    g.GetCell(1, 0)->OnMouseOver(g.GetSafeHwnd(), &rect);
    pic = f.Picture();
    EXPECT_EQ(pic.At(40, 30), RGB(0, 255, 0)) << "hover frame";

    g.m_bSkinBkAvailable = FALSE;
    EXPECT_FALSE(g.SetItemSkinBk(2, 0)) << "without the skin background nothing changes";
    EXPECT_FALSE(g.GetCell(2, 0)->GetSkinBk());
}

TEST(GridView, WheelScrollsByLinesOrPages) {
    GridFixture f(100, 3);
    CGridCtrl& g = *f.grid;
    g.m_nRowsPerWheelNotch = 3;
    // One wheel notch is 120, negative when turned towards the user. The cast keeps the sign bits
    // in the high word of the parameter, where they are read back as a signed number.
    g.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // Pending messages are run before the position is read, so scrolling that was queued is
    // counted as well.
    platform::PumpPending();
    EXPECT_EQ(g.GetScrollPos32(SB_VERT), 3 * 20);
    // A setting of -1 scrolls by a page instead of a number of rows. From position 60 a whole page
    // up would pass the top, so it stops at 0.
    g.m_nRowsPerWheelNotch = -1;
    g.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(120)), 0);
    platform::PumpPending();
    EXPECT_EQ(g.GetScrollPos32(SB_VERT), 0) << "a page up from three rows down reaches the top";
}

// Cell images from the grid's image list: drawn centred in the cell with the colour key showing
// the cell's face; an index the list does not hold, or no list, draws nothing; the text starts
// after the image and the cell's extent counts it.
TEST(GridView, CellImagesComeFromTheGridsImageList) {
    GridFixture f(3, 3);  // columns of 80, rows of 20
    CGridCtrl& g = *f.grid;
    // Two 10 x 10 images: red with a magenta top-left corner, and green.
    CBitmap strip;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        strip.CreateCompatibleBitmap(&dc, 20, 10);
        CBitmap* old = dc.SelectObject(&strip);
        dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
        // The corner is part of image 0 and takes the colour key given to Add below. Red and blue
        // are equal in magenta, so 0xFF00FF and RGB(255, 0, 255) are the same value in either byte
        // order.
        dc.FillSolidRect(0, 0, 3, 3, RGB(255, 0, 255));
        dc.FillSolidRect(10, 0, 10, 10, RGB(0, 255, 0));
        dc.SelectObject(old);
    }
    CImageList images;
    ASSERT_TRUE(images.Create(10, 10, ILC_COLOR24 | ILC_MASK, 0, 2));
    // The strip is 20 wide and the images are 10 wide, so a single Add yields images 0 and 1 and
    // returns the index of the first.
    ASSERT_EQ(images.Add(&strip, static_cast<COLORREF>(0xFF00FF)), 0);
    // The text is emptied so that the pixels read in the middle of the cell can come only from the
    // image or the cell's face.
    g.SetItemText(1, 0, u"");
    g.SetItemImage(1, 0, 0);
    g.SetItemText(2, 0, u"");
    g.SetItemImage(2, 0, 1);
    g.SetItemImage(1, 1, 5);  // not in the list
    CRect cell;
    ASSERT_TRUE(g.GetCellRect(1, 0, &cell));
    const CPoint centre = cell.CenterPoint();
    // Half of the room left over on each axis: in a cell 80 by 20, a 10 by 10 image starts 35
    // pixels in and 5 down.
    const CPoint corner(cell.left + (cell.Width() - 10) / 2, cell.top + (cell.Height() - 10) / 2);

    // Painted before the list is attached, although the cells already carry image indexes, to show
    // that an index alone draws nothing.
    auto pic = f.Picture();
    EXPECT_EQ(pic.At(centre.x, centre.y), ::GetSysColor(COLOR_WINDOW)) << "no list: no image";

    g.SetImageList(&images);
    EXPECT_EQ(g.GetImageList(), &images);
    pic = f.Picture();
    Keep(pic, "cell_images");
    EXPECT_EQ(pic.At(centre.x, centre.y), RGB(255, 0, 0)) << "image 0, centred";
    EXPECT_EQ(pic.At(corner.x + 9, corner.y + 9), RGB(255, 0, 0));
    EXPECT_EQ(pic.At(corner.x, corner.y), ::GetSysColor(COLOR_WINDOW)) << "the colour key shows the cell's face";
    EXPECT_EQ(pic.At(corner.x - 1, corner.y + 5), ::GetSysColor(COLOR_WINDOW)) << "left of the image";
    EXPECT_EQ(pic.At(centre.x, centre.y + 20), RGB(0, 255, 0)) << "image 1 in the next row";

    CGridCellBase* listed = g.GetCell(1, 0);
    CGridCellBase* unlisted = g.GetCell(1, 1);
    const int margin = static_cast<int>(listed->GetMargin());
    CRect text(0, 0, 80, 20);
    listed->GetTextRect(&text);
    // The image's width of 10, one pixel of gap and the cell's margin. The unlisted index below
    // leaves the left edge where it was.
    EXPECT_EQ(text.left, 10 + 1 + margin) << "the text starts after the image";
    text = CRect(0, 0, 80, 20);
    unlisted->GetTextRect(&text);
    EXPECT_EQ(text.left, 0) << "an index the list does not hold takes no room";
    EXPECT_EQ(listed->GetCellExtent(nullptr).cx, listed->GetTextExtent(u"").cx + 10 + 1)
        << "the extent counts the image";
    EXPECT_GE(listed->GetCellExtent(nullptr).cy, 10 + 2 * margin);
}
