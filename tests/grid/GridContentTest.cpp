// Content operations on cells and rows: colours, alternating rows, extra texts, placeholders,
// sizing.
#include <gtest/gtest.h>

#include "controls/PublicDraw.h"
#include "grid/GridTestUtil.h"

// Changes a grid through its public calls and reads back the cell state and sizes they leave; the
// skin test also renders the grid and checks a pixel. Each test builds its own GridFixture, so
// cell state does not carry over. Row 0 is the header, and the row count given to the fixture
// comes on top of it, so the data rows start at 1. An index of -1 addresses a whole row or column.
TEST(GridContent, AlternateColoursFollowTheRowFlagsFromRowOne) {
    GridFixture f(4, 2);
    CGridCtrl& g = *f.grid;
    g.SetFixedRowCount(2);
    g.SetAlternateRowColours(TRUE, RGB(1, 1, 1), RGB(2, 2, 2));
    // Cleared before the colours are applied, so the pass below leaves row 3 at its default.
    g.SetRowColourFlag(3, FALSE);
    g.ApplyRowColours(-1);
    EXPECT_EQ(g.GetItemBkColour(0, 0), CLR_DEFAULT) << "row 0 is never recoloured";
    EXPECT_EQ(g.GetItemBkColour(1, 0), RGB(1, 1, 1)) << "row 1 is, even while fixed";
    EXPECT_EQ(g.GetItemBkColour(2, 1), RGB(2, 2, 2));
    EXPECT_EQ(g.GetItemBkColour(3, 0), CLR_DEFAULT) << "rows without the flag keep their colour";

    g.InsertRow(u"new");
    // Odd rows take the first colour and even rows the second, so row 5 matches row 1.
    EXPECT_EQ(g.GetItemBkColour(5, 0), RGB(1, 1, 1)) << "an appended row takes the colour of its parity";
}

TEST(GridContent, ExtraTextNeedsEveryCellToChangeTheDelay) {
    GridFixture f(3, 2);
    CGridCtrl& g = *f.grid;
    EXPECT_TRUE(g.SetItemExtraText(-1, 1, TRUE, u"提示", 900));
    EXPECT_EQ(g.GetExtraTipDelay(), 900);
    for (int r = 1; r < 4; ++r) {
        EXPECT_TRUE(g.GetCell(r, 1)->HasExtraText());
        EXPECT_EQ(g.GetCell(r, 1)->GetExtraText(), CString(u"提示"));
    }
    // There is no column 7 in a grid of two, so the call fails and its delay of 100 is not taken
    // over.
    EXPECT_FALSE(g.SetItemExtraText(1, 7, TRUE, u"x", 100));
    EXPECT_EQ(g.GetExtraTipDelay(), 900) << "a missing cell leaves the delay";
}

TEST(GridContent, PlaceholdersNoHighlightAndItems) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    EXPECT_TRUE(g.SetRowPlaceholder(2));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.GetItemText(2, c), CString(u"---"));
    EXPECT_TRUE(g.GetItemState(2, 1) & GVIS_MODIFIED);
    EXPECT_FALSE(g.SetRowPlaceholder(9));

    // SetRowPlaceholder marks cells as modified; clearing row 1 here means a mark found below
    // could only come from SetItemNoHighlight.
    for (int c = 0; c < 3; ++c) g.SetItemState(1, c, g.GetItemState(1, c) & ~GVIS_MODIFIED);
    EXPECT_TRUE(g.SetItemNoHighlight(1, -1));
    EXPECT_FALSE(g.GetCell(1, 2)->GetSelHighlight());
    EXPECT_FALSE(g.GetItemState(1, 2) & GVIS_MODIFIED) << "the whole-row form marks nothing";

    GV_ITEM item;
    item.row = 3;
    item.col = 0;
    // Only the fields named in the mask are applied; the background is left out, which the last
    // check relies on.
    item.mask = GVIF_TEXT | GVIF_PARAM | GVIF_FGCLR | GVIF_FORMAT;
    item.strText = u"黄金";
    item.lParam = 42;
    item.crFgClr = RGB(9, 8, 7);
    item.nFormat = DT_RIGHT;
    ASSERT_TRUE(g.SetItem(&item));
    EXPECT_EQ(g.GetItemText(3, 0), CString(u"黄金"));
    EXPECT_EQ(g.GetItemData(3, 0), 42);
    EXPECT_EQ(g.GetItemFgColour(3, 0), RGB(9, 8, 7));
    EXPECT_EQ(g.GetCell(3, 0)->GetFormat(), static_cast<DWORD>(DT_RIGHT));
    EXPECT_EQ(g.GetItemBkColour(3, 0), CLR_DEFAULT) << "unmasked fields stay";
}

TEST(GridContent, ExpandColumnsFillsTheClientWidth) {
    GridFixture f(2, 3, 600, 200);
    CGridCtrl& g = *f.grid;
    g.ExpandColumnsToFit();
    const int total = g.GetColumnWidth(0) + g.GetColumnWidth(1) + g.GetColumnWidth(2);
    // The columns may stay up to 20 pixels short of the 600 wide window but may not pass it.
    EXPECT_GE(total, 600 - 20);
    EXPECT_LE(total, 600);

    for (int c = 0; c < 3; ++c) {
        g.SetColumnExpand(c, FALSE);
        // Three columns of 50 leave most of the width free, so any stretching would show.
        g.SetColumnWidth(c, 50);
    }
    g.ExpandColumnsToFit();
    EXPECT_EQ(g.GetColumnWidth(1), 50) << "without expand flags nothing changes";
}

TEST(GridContent, AutoSizeColumnMeasuresTheTexts) {
    GridFixture f(2, 2);
    CGridCtrl& g = *f.grid;
    g.SetItemText(1, 1, u"a rather long text for the column");
    ASSERT_TRUE(g.AutoSizeColumn(1));
    EXPECT_GT(g.GetColumnWidth(1), 100);
    // A width of 0 is what hides a column.
    g.SetColumnWidth(0, 0);
    EXPECT_FALSE(g.AutoSizeColumn(0)) << "hidden columns are not sized";
}

TEST(GridContent, TakesTheSharedSkinOfTheDialogs) {
    GridFixture f(4, 3);
    CGridCtrl& g = *f.grid;
    CPublicDraw::GetInstance()->ApplyGridSkin(&g);
    EXPECT_EQ(g.GetGridLines(), 7);
    EXPECT_EQ(g.m_crGridLineColour, 0xDE9A69u);
    EXPECT_EQ(g.m_crGridBkColour, 0xFFFFFFu);
    EXPECT_EQ(g.GetDefaultCell(FALSE, FALSE)->GetBackClr(), 0xDADADAu);
    EXPECT_TRUE(g.GetAlternateRowColours());
    const auto pic = f.Picture();
    // Reads a point where the background shows, which proves the skin reaches the drawing and not
    // just the getters.
    EXPECT_EQ(pic.At(390, 290), 0xFFFFFFu) << "the skin's grid background";
}
