// Mouse and keyboard through the real input path, and what the owner hears.
#include <gtest/gtest.h>

#include "grid/GridTestUtil.h"
#include "platform/Keyboard.h"
#include "platform/TestInput.h"

using namespace platform::testinput;

namespace {

// Drives a grid inside a recording parent window with mouse and key input, then checks the grid's
// state and the notifications the parent collected. Each test builds its own GridFixture, which
// empties the host's lists at the end of its setup, so the recorded codes start with the test's
// first input. Row 0 is the header, so data rows count from 1. The host's codes, cells and extras
// grow together, which lets one index read all three.
std::vector<int> Codes(const GridHost& h) { return h.codes; }

}  // namespace

TEST(GridInput, ClickSelectsAndNotifiesAroundTheChange) {
    GridFixture f(5, 3);
    CGridCtrl& g = *f.grid;
    SendClick(g.GetSafeHwnd(), f.Centre(2, 1));
    platform::PumpPending();
    EXPECT_EQ(g.GetFocusCell(), CCellID(2, 1));
    EXPECT_TRUE(g.IsCellSelected(2, 1));
    EXPECT_EQ(g.GetSelectedCount(), 1);
    // Ends the test when fewer than two notifications came, since the lines below index into the
    // lists.
    ASSERT_GE(f.host->codes.size(), 2u);
    // The changing notice comes first and already names the cell that is about to be selected.
    EXPECT_EQ(f.host->codes[0], GVN_SELCHANGING);
    EXPECT_EQ(f.host->cells[0], CCellID(2, 1));
    EXPECT_EQ(f.host->codes[1], GVN_SELCHANGED);
}

TEST(GridInput, ListModeSelectsWholeRowsAndCtrlClickDeselects) {
    GridFixture f(5, 3);
    CGridCtrl& g = *f.grid;
    g.m_bListMode = TRUE;
    // The click lands in column 1, yet columns 0 and 2 must be selected too.
    SendClick(g.GetSafeHwnd(), f.Centre(2, 1));
    EXPECT_TRUE(g.IsCellSelected(2, 0));
    EXPECT_TRUE(g.IsCellSelected(2, 2));
    // Shift-click extends rows from the selection start.
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Left, f.Centre(4, 0), MK_LBUTTON | MK_SHIFT);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Left, f.Centre(4, 0), MK_SHIFT);
    // Row 2 is still the start set by the plain click, so rows 2 to 4 are selected, across columns
    // 0 to 2 although the press was in column 0.
    EXPECT_EQ(g.GetSelectedCellRange(), CCellRange(2, 0, 4, 2));
    // Ctrl-click on a selected row deselects that row only.
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Left, f.Centre(3, 1), MK_LBUTTON | MK_CONTROL);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Left, f.Centre(3, 1), MK_CONTROL);
    // Row 3 lies between two selected rows, so both neighbours are checked to show that neither
    // side was lost.
    EXPECT_FALSE(g.IsCellSelected(3, 1));
    EXPECT_TRUE(g.IsCellSelected(2, 1));
    EXPECT_TRUE(g.IsCellSelected(4, 1));
}

TEST(GridInput, SingleRowListDragSelectsOnlyTheRowUnderTheMouse) {
    GridFixture f(6, 3);
    CGridCtrl& g = *f.grid;
    g.m_bListMode = TRUE;
    g.m_bSingleRowSelection = TRUE;
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Left, f.Centre(1, 0), MK_LBUTTON);
    // No button changes during a drag step, so the held button is given only in the key flags.
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, f.Centre(4, 0), MK_LBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Left, f.Centre(4, 0), 0);
    // The drag began in row 1, but the range starts and ends at row 4: the selection follows the
    // mouse instead of growing from the press.
    EXPECT_EQ(g.GetSelectedCellRange(), CCellRange(4, 0, 4, 2));
}

TEST(GridInput, KeysMoveTheFocusAndStopAtTheEdges) {
    GridFixture f(5, 3);
    CGridCtrl& g = *f.grid;
    g.SetFocus();
    SendClick(g.GetSafeHwnd(), f.Centre(1, 0));
    // The click has sent its own notifications; without this clear the empty check after Up would
    // fail.
    f.host->Clear();
    // Row 1 is the first data row and only the header lies above it, so Up leaves the focus where
    // it is.
    TypeKey(g.GetSafeHwnd(), VK_UP);
    EXPECT_EQ(g.GetFocusCell(), CCellID(1, 0));
    EXPECT_TRUE(f.host->codes.empty()) << "a move onto the same cell sends nothing";
    TypeKey(g.GetSafeHwnd(), VK_DOWN);
    EXPECT_EQ(g.GetFocusCell(), CCellID(2, 0));
    EXPECT_EQ(Codes(*f.host), (std::vector<int>{GVN_SELCHANGING, GVN_SELCHANGED}));
    EXPECT_TRUE(g.IsCellSelected(2, 0));
    EXPECT_FALSE(g.IsCellSelected(1, 0));
    // From column 0 the three presses lead to 1, 2 and again 2, since column 2 is the last.
    TypeKey(g.GetSafeHwnd(), VK_RIGHT);
    TypeKey(g.GetSafeHwnd(), VK_RIGHT);
    TypeKey(g.GetSafeHwnd(), VK_RIGHT);
    EXPECT_EQ(g.GetFocusCell(), CCellID(2, 2));
    TypeKey(g.GetSafeHwnd(), VK_TAB);
    EXPECT_EQ(g.GetFocusCell(), CCellID(3, 0)) << "Tab wraps to the next row";
    // Width 0 hides the column, so Right from column 0 must land on column 2.
    g.SetColumnWidth(1, 0);
    TypeKey(g.GetSafeHwnd(), VK_RIGHT);
    EXPECT_EQ(g.GetFocusCell(), CCellID(3, 2)) << "hidden columns are skipped";
}

TEST(GridInput, HeaderClicksBySortIdAndRightClicks) {
    GridFixture f(4, 3);
    CGridCtrl& g = *f.grid;
    g.m_bSortOnClick = TRUE;
    // The item data of a header cell is its sort id; 26 and 27 sit on either side of the limit
    // between the two behaviours.
    g.SetItemData(0, 0, 26);
    g.SetItemData(0, 1, 27);
    SendClick(g.GetSafeHwnd(), f.Centre(0, 0));
    EXPECT_EQ(f.host->codes.back(), GVN_CLICK) << "ids up to 26 only notify a click";
    f.host->Clear();
    SendClick(g.GetSafeHwnd(), f.Centre(0, 1));
    EXPECT_NE(std::find(f.host->codes.begin(), f.host->codes.end(), GVN_SELCHANGING), f.host->codes.end())
        << "id 27 goes on like a data cell";

    f.host->Clear();
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Right, f.Centre(0, 2), MK_RBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Right, f.Centre(0, 2), 0);
    EXPECT_EQ(g.GetSelectedCount(), 0) << "a right click on a header selects nothing";
    ASSERT_FALSE(f.host->codes.empty());
    EXPECT_EQ(f.host->codes.back(), GVN_RCLICK);
}

TEST(GridInput, HeaderDoubleClickSortsAndFlips) {
    GridFixture f(4, 2);
    CGridCtrl& g = *f.grid;
    g.m_bSortOnClick = TRUE;
    g.SetItemData(0, 0, 3);
    g.SetItemText(1, 0, u"b");
    g.SetItemText(2, 0, u"d");
    g.SetItemText(3, 0, u"a");
    g.SetItemText(4, 0, u"c");
    SendDoubleClick(g.GetSafeHwnd(), f.Centre(0, 0));
    EXPECT_EQ(g.GetSortColumn(), 0);
    // The first direction is left open: if it is ascending, row 1 holds "a" and the second
    // double-click brings "d", otherwise the reverse.
    const bool asc = g.GetSortAscending() != FALSE;
    EXPECT_EQ(g.GetItemText(1, 0), CString(asc ? u"a" : u"d"));
    SendDoubleClick(g.GetSafeHwnd(), f.Centre(0, 0));
    EXPECT_EQ(g.GetItemText(1, 0), CString(asc ? u"d" : u"a"));
}

TEST(GridInput, CheckCellsToggleAndSingleCheck) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.InitCheckColumn(0);
    SendClick(g.GetSafeHwnd(), f.Centre(1, 0));
    EXPECT_TRUE(g.IsItemChecked(1, 0));
    // The double-click hits column 1, not the check column itself.
    SendDoubleClick(g.GetSafeHwnd(), f.Centre(2, 1));
    EXPECT_TRUE(g.IsItemChecked(2, 0)) << "double-clicking a row checks its column-0 box";
    EXPECT_FALSE(g.IsItemChecked(1, 0)) << "single check unchecks the others";
    // Row 2 is checked and row 3 no longer counts, so the unchecked row 1 alone keeps the answer
    // false.
    g.GetCell(3, 0)->SetCheckDisabled(TRUE);
    EXPECT_FALSE(g.AreAllChecked());
    // Setting a check by code must leave row 2 checked, or the next answer would stay false.
    g.SetItemCheck(1, 0, TRUE);
    EXPECT_TRUE(g.AreAllChecked()) << "disabled rows are skipped";
}

TEST(GridInput, StatePictureClicksReportOnAndOff) {
    CBitmap pic;  // outlives the grid that shows it
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    pic.CreateCompatibleBitmap(&dc, 16, 32);
    g.GetCell(2, 2)->SetStatePicture(7, &pic, 2, TRUE);
    SendClick(g.GetSafeHwnd(), f.Centre(2, 2));
    SendClick(g.GetSafeHwnd(), f.Centre(2, 2));
    // Only the extra values of state picture notices are kept, so other notices in between cannot
    // disturb the expected 1, then 0.
    std::vector<int> extras;
    for (std::size_t i = 0; i < f.host->codes.size(); ++i)
        if (f.host->codes[i] == GVN_STATEPICTURE) extras.push_back(f.host->extras[i]);
    EXPECT_EQ(extras, (std::vector<int>{1, 0}));
}

TEST(GridInput, CharactersDoNotEditWhileTheButtonIsDown) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    SendClick(g.GetSafeHwnd(), f.Centre(1, 1));
    f.host->Clear();
    const POINT p = f.Centre(1, 1);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    // Single messages are sent here because the character has to arrive between the press and the
    // release.
    g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    g.SendMessage(WM_CHAR, '5', 0);
    EXPECT_EQ(std::find(f.host->codes.begin(), f.host->codes.end(), GVN_BEGINLABELEDIT), f.host->codes.end());
    g.SendMessage(WM_LBUTTONUP, 0, at);
    // The same character is sent again, so the released button is the only difference.
    g.SendMessage(WM_CHAR, '5', 0);
    EXPECT_NE(std::find(f.host->codes.begin(), f.host->codes.end(), GVN_BEGINLABELEDIT), f.host->codes.end())
        << "after the release a character starts editing";
}

TEST(GridInput, ColumnDividerSizesOnlyExpandableColumns) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    // Column 0 starts at 0 and is 80 wide, so x = 79 is its last pixel, where the divider can be
    // grabbed.
    const POINT divider{79, 10};
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, divider, 0);
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Left, divider, MK_LBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, POINT{120, 10}, MK_LBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Left, POINT{120, 10}, 0);
    EXPECT_EQ(g.GetColumnWidth(0), 120);

    g.SetColumnExpand(1, FALSE);
    // Column 1 now covers x 120 to 199, so 199 is its right edge; 119 is that of column 0, which
    // may still be sized.
    EXPECT_FALSE(g.IsOverColumnDivider(CPoint(199, 10)));
    EXPECT_TRUE(g.IsOverColumnDivider(CPoint(119, 10)));
}

TEST(GridInput, ColumnMoveKeepsTheOtherColumnsInOrder) {
    GridFixture f(2, 4);
    CGridCtrl& g = *f.grid;
    g.m_bAllowColumnMove = TRUE;
    g.SetSortColumn(2);
    // H0, H1, H2, H3 becomes H2, H0, H1, H3; a plain swap of columns 0 and 2 would put H1 before
    // H0.
    g.MoveColumn(2, 0);
    EXPECT_EQ(g.GetItemText(0, 0), CString(u"H2"));
    EXPECT_EQ(g.GetItemText(0, 1), CString(u"H0"));
    EXPECT_EQ(g.GetItemText(0, 2), CString(u"H1"));
    EXPECT_EQ(g.GetSortColumn(), 0) << "the sort column moves with its column";
    g.MoveColumn(1, 1);
    EXPECT_EQ(g.GetItemText(0, 1), CString(u"H0")) << "dropping on its own column moves nothing";
}

TEST(GridInput, RowMoveTellsTheOwner) {
    GridFixture f(5, 2);
    CGridCtrl& g = *f.grid;
    g.m_bListMode = TRUE;
    g.m_bAllowRowMove = TRUE;
    SendMouse(g.GetSafeHwnd(), Mouse::Press, Button::Left, f.Centre(1, 0), MK_LBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Move, Button::None, f.Centre(3, 0), MK_LBUTTON);
    SendMouse(g.GetSafeHwnd(), Mouse::Release, Button::Left, f.Centre(3, 0), 0);
    ASSERT_EQ(f.host->moved.size(), 1u);
    // The pair holds the row's old index and the row it was dropped on.
    EXPECT_EQ(f.host->moved[0].first, 1u);
    EXPECT_EQ(f.host->moved[0].second, 3);

    f.host->Clear();
    SendClick(g.GetSafeHwnd(), f.Centre(2, 0));
    EXPECT_TRUE(f.host->moved.empty()) << "a row dropped on itself sends nothing";
}
