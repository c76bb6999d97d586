// The grid's data model without a window: counts, rows, cells, sizes, sorting.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "grid/GridCtrl.h"

namespace {

// A grid of one header row and n data rows whose column 0 holds the given texts.
void Fill(CGridCtrl& g, const std::vector<CString>& texts, int cols = 2) {
    // The columns are set first so that each inserted row gets its full number of cells; a row put
    // into a grid without columns would create just one.
    g.SetColumnCount(cols);
    // The grid has no rows yet, so asking for one fixed row creates row 0, and the texts land from
    // row 1 on.
    g.SetFixedRowCount(1);
    for (const CString& t : texts) {
        const int r = g.InsertRow(u"");
        g.SetItemText(r, 0, t.GetString());
    }
}

// Collects the texts of one column from top to bottom, leaving out the fixed rows so that the
// result can be compared with data alone. It reads through GetItemText, so a stale row is written
// before its text is taken.
std::vector<CString> Column(const CGridCtrl& g, int col) {
    std::vector<CString> out;
    for (int r = g.GetFixedRowCount(); r < g.GetRowCount(); ++r) out.push_back(g.GetItemText(r, col));
    return out;
}

}  // namespace

TEST(GridModel, InsertAndDeleteKeepCountsAndFocus) {
    CGridCtrl g;
    EXPECT_EQ(g.InsertRow(u"a"), 0);
    EXPECT_EQ(g.GetColumnCount(), 1) << "a grid without columns receives exactly one";
    // Row "a" becomes the header here, which leaves "b" and "c" to follow as rows 1 and 2.
    g.SetFixedRowCount(1);
    g.InsertRow(u"b");
    g.InsertRow(u"c");
    ASSERT_EQ(g.GetRowCount(), 3);

    EXPECT_EQ(g.InsertRow(u"x", 0), -1) << "rows cannot go into the fixed band";
    EXPECT_EQ(g.InsertRow(u"first", 1), 1);
    EXPECT_EQ(g.GetItemText(1, 0), CString(u"first"));
    // An index equal to the row count is still valid and appends: with four rows the new one gets
    // index 4. Index 9 lies beyond that and is refused.
    EXPECT_EQ(g.InsertRow(u"last", g.GetRowCount()), 4);
    EXPECT_EQ(g.InsertRow(u"x", 9), -1);

    // The rows are now a, first, b, c, last, so the focus sits on "b", which the next insert
    // pushes from 2 to 3.
    g.SetFocusCell(2, 0);
    g.InsertRow(u"before", 1);
    EXPECT_EQ(g.GetFocusCell(), CCellID(3, 0)) << "inserting before the focus keeps the same cell";
    EXPECT_EQ(g.GetItemText(3, 0), CString(u"b"));
    EXPECT_TRUE(g.GetItemState(3, 0) & GVIS_FOCUSED);

    EXPECT_TRUE(g.DeleteRow(3));
    EXPECT_EQ(g.GetFocusCell(), CCellID(-1, -1)) << "deleting the focus row leaves no focus";
    EXPECT_FALSE(g.DeleteRow(99));
    EXPECT_FALSE(g.DeleteRow(-1));
    EXPECT_TRUE(g.DeleteRow(0));
    EXPECT_EQ(g.GetFixedRowCount(), 0) << "a deleted fixed row lowers the fixed count";
}

TEST(GridModel, OutOfRangeAccessIsHarmless) {
    CGridCtrl g(3, 2, 1, 0);
    EXPECT_EQ(g.GetCell(3, 0), nullptr);
    EXPECT_EQ(g.GetCell(0, 2), nullptr);
    EXPECT_EQ(g.GetCell(-1, 0), nullptr);
    // The last row and column of the 3 by 2 grid, just inside the limits tried above.
    EXPECT_NE(g.GetCell(2, 1), nullptr);
    // A missing row or column answers -1, because 0 is a real size that hides a column.
    EXPECT_EQ(g.GetRowHeight(3), -1);
    EXPECT_EQ(g.GetColumnWidth(-1), -1);
    EXPECT_FALSE(g.SetRowHeight(5, 10));
    EXPECT_FALSE(g.SetColumnWidth(0, -1));
    EXPECT_FALSE(g.SetItemText(9, 9, u"x"));
    EXPECT_EQ(g.GetItemText(9, 9), CString());
    // Column -1 stands for the whole row, but row 9 does not exist, so the call still fails.
    EXPECT_FALSE(g.SetItemBkColour(9, -1, 0));
}

TEST(GridModel, FixedRowsAndColumns) {
    CGridCtrl g(4, 3, 0, 0);
    g.SetFixedRowCount(2);
    EXPECT_EQ(g.GetItemState(1, 2) & (GVIS_FIXED | GVIS_FIXEDROW), GVIS_FIXED | GVIS_FIXEDROW);
    EXPECT_EQ(g.GetItemState(2, 2) & GVIS_FIXED, 0u);
    // Lowering the count has to take the fixed flags off row 1 again, not just leave them off new
    // rows.
    g.SetFixedRowCount(1);
    EXPECT_EQ(g.GetItemState(1, 2) & (GVIS_FIXED | GVIS_FIXEDROW), 0u);
    EXPECT_TRUE(g.GetItemState(0, 0) & GVIS_FIXEDROW);

    g.SetFixedColumnCount(2);
    EXPECT_EQ(g.GetFixedColumnCount(), 0) << "the grid keeps no fixed columns";

    g.SetFixedRowCount(6);
    EXPECT_EQ(g.GetRowCount(), 6) << "more fixed rows than rows grows the grid";
    // Cutting the grid below its six fixed rows pulls the fixed count down to the three rows that
    // remain.
    g.SetRowCount(3);
    EXPECT_EQ(g.GetFixedRowCount(), 3);
}

TEST(GridModel, ColumnCountResizesEveryRow) {
    CGridCtrl g(3, 2, 1, 0);
    g.SetItemText(2, 1, u"keep");
    g.SetColumnCount(4);
    EXPECT_NE(g.GetCell(2, 3), nullptr);
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"keep"));
    // An added column starts with text comparison and may be sized, without any call to set this.
    EXPECT_EQ(g.GetColumnCompareKind(3), GVCMP_TEXT);
    EXPECT_TRUE(g.GetColumnExpand(3));
    g.SetColumnCount(1);
    EXPECT_EQ(g.GetCell(2, 1), nullptr);
    // Column 1 is gone, so its kind is answered as 0 and not as the text default.
    EXPECT_EQ(g.GetColumnCompareKind(1), 0);
}

TEST(GridModel, HiddenColumnsTakeNoSpace) {
    CGridCtrl g(2, 3, 1, 0);
    for (int c = 0; c < 3; ++c) g.SetColumnWidth(c, 50);
    g.SetColumnWidth(1, 0);
    // Three columns of 50 make 150, less the hidden one.
    EXPECT_EQ(g.GetVirtualWidth(), 100);
    EXPECT_NE(g.GetCell(1, 1), nullptr) << "a hidden column keeps its cells";
}

TEST(GridModel, WholeRowSetterStopsAtMissingCell) {
    CGridCtrl g(2, 3, 1, 0);
    // Take the third cell out of the row by hand, as an owner's cell swap may leave it.
    CGridCellBase* third = g.GetCell(1, 2);
    g.SetCell(1, 2, nullptr);
    // The setter goes from left to right and gives up at the gap. Columns 0 and 1 keep the new
    // colour although the answer is false, so a false result does not mean an unchanged row.
    EXPECT_FALSE(g.SetItemBkColour(1, -1, 0x123456));
    EXPECT_EQ(g.GetItemBkColour(1, 0), 0x123456u);
    EXPECT_EQ(g.GetItemBkColour(1, 1), 0x123456u);
    // Puts the kept cell back so that the row is whole again before the grid is destroyed.
    g.SetCell(1, 2, third);
}

TEST(GridCompare, RulesOfTheCompareKinds) {
    CGridCell a, b;
    // The compare functions take cell pointers passed as LPARAM, so the two cells are reused and
    // only their texts change from case to case.
    const auto cmp = [&](auto fn, const char16_t* x, const char16_t* y) {
        a.SetText(x);
        b.SetText(y);
        return fn(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b), 0);
    };
    EXPECT_EQ(cmp(&CGridCtrl::CompareText, u"ab", u"abc"), -1) << "a prefix is smaller";
    EXPECT_EQ(cmp(&CGridCtrl::CompareText, u"B", u"a"), -1) << "code units, not case-folded";
    EXPECT_EQ(cmp(&CGridCtrl::CompareText, u"中", u"a"), 1);
    // As text "10" would come before "9"; as numbers it comes after.
    EXPECT_EQ(cmp(&CGridCtrl::CompareInteger, u"10", u"9"), 1);
    EXPECT_EQ(cmp(&CGridCtrl::CompareInteger, u"12abc", u"12"), 0) << "leading digits only";
    // A text without leading digits counts as 0, hence equal to "0".
    EXPECT_EQ(cmp(&CGridCtrl::CompareInteger, u"x", u"0"), 0);
    EXPECT_EQ(cmp(&CGridCtrl::CompareReal, u"1.00001", u"1.00002"), 0) << "within 0.0001";
    EXPECT_EQ(cmp(&CGridCtrl::CompareReal, u"1.5", u"1.2"), 1);
    EXPECT_EQ(cmp(&CGridCtrl::CompareReal, u"-3", u"2"), -1);
    // Taken as a signed 32-bit number this value would be -1 and sort below 1.
    a.SetData(static_cast<LPARAM>(0xFFFFFFFFu));
    b.SetData(1);
    EXPECT_EQ(CGridCtrl::CompareData(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b), 0), 1)
        << "user data compares unsigned";
    // A null cell compares as equal instead of being read.
    EXPECT_EQ(CGridCtrl::CompareText(0, reinterpret_cast<LPARAM>(&b), 0), 0);
}

TEST(GridSort, SortsByColumnKindBothWays) {
    CGridCtrl g;
    Fill(g, {u"10", u"9", u"100", u"9.5", u"1"});
    g.SetColumnCompareKind(0, GVCMP_REAL);
    EXPECT_TRUE(g.SortItems(0, TRUE));
    EXPECT_EQ(Column(g, 0), (std::vector<CString>{u"1", u"9", u"9.5", u"10", u"100"}));
    EXPECT_TRUE(g.SortItems(0, FALSE));
    EXPECT_EQ(Column(g, 0), (std::vector<CString>{u"100", u"10", u"9.5", u"9", u"1"}));
    // The same rows under text rules: "10" and "100" now stand before "9", because the first
    // character decides.
    g.SetColumnCompareKind(0, GVCMP_TEXT);
    EXPECT_TRUE(g.SortItems(0, TRUE));
    EXPECT_EQ(Column(g, 0), (std::vector<CString>{u"1", u"10", u"100", u"9", u"9.5"}));
    EXPECT_EQ(g.GetSortColumn(), 0);
}

TEST(GridSort, RowsMoveWholeWithHeightsAndFlags) {
    CGridCtrl g;
    Fill(g, {u"b", u"a", u"c"});
    for (int r = 1; r < 4; ++r) g.SetItemText(r, 1, CString(g.GetItemText(r, 0) + u"!").GetString());
    // Height and colour flag are set on row 1, which holds "b". The sort gives a, b, c, so both
    // must turn up at row 2, while row 1 shows the default flag that came with "a".
    g.SetRowHeight(1, 33);
    g.SetRowColourFlag(1, FALSE);
    g.SortItems(0, TRUE);
    EXPECT_EQ(g.GetItemText(2, 0), CString(u"b"));
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"b!"));
    EXPECT_EQ(g.GetRowHeight(2), 33);
    EXPECT_FALSE(g.GetRowColourFlag(2));
    EXPECT_TRUE(g.GetRowColourFlag(1));
}

TEST(GridSort, RefusalsAndNoSortColumns) {
    CGridCtrl g;
    Fill(g, {u"b", u"a"});
    g.SetColumnCompareKind(1, GVCMP_NONE);
    EXPECT_FALSE(g.SortItems(1, TRUE)) << "kind 0 is not sortable";
    // Column 0 still has a sortable kind, so the flag on its header cell alone must cause the
    // refusal.
    static_cast<CGridCell*>(g.GetCell(0, 0))->SetNoSort(TRUE);
    EXPECT_FALSE(g.SortItems(0, TRUE));
    EXPECT_EQ(Column(g, 0), (std::vector<CString>{u"b", u"a"}));

    CGridCtrl one;
    Fill(one, {u"z"});
    EXPECT_FALSE(one.SortItems(0, TRUE)) << "fewer than two data rows answer false";
}

TEST(GridSort, SortByIdOnlyRecordsTheOrder) {
    CGridCtrl g;
    Fill(g, {u"b", u"a"});
    // The id recorded by the sort comes from the item data of the column's header cell.
    g.SetItemData(0, 0, 7);
    g.m_bSortById = TRUE;
    EXPECT_TRUE(g.SortItems(0, FALSE));
    EXPECT_EQ(Column(g, 0), (std::vector<CString>{u"b", u"a"})) << "the owner sorts";
    EXPECT_EQ(g.GetSortColumnId(), 7);
    EXPECT_FALSE(g.GetSortAscending());
}

TEST(GridSort, LargeRandomSortIsOrdered) {
    CGridCtrl g;
    std::vector<CString> texts;
    // A fixed start value gives the same texts in every run, so a failure can be repeated.
    unsigned seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // The product is meant to wrap, which is well defined for unsigned numbers.
        seed = seed * 1103515245u + 12345u;
        CString t;
        // The values run from 0 to 499, so 2000 rows must hold many equal ones, and the order
        // check below has to allow equal neighbours.
        t.Format(u"%d", static_cast<int>((seed >> 8) % 500));
        texts.push_back(t);
    }
    Fill(g, texts);
    g.SetColumnCompareKind(0, GVCMP_INTEGER);
    ASSERT_TRUE(g.SortItems(0, TRUE));
    const auto col = Column(g, 0);
    // Rules out lost or added rows, which an ordered column alone would not reveal.
    ASSERT_EQ(col.size(), texts.size());
    for (std::size_t i = 1; i < col.size(); ++i)
        ASSERT_LE(std::stoi(std::string(CStringA(col[i - 1]).GetString())), std::stoi(std::string(CStringA(col[i]).GetString())));
}

TEST(GridRequest, DefaultsAndHeaderIds) {
    CGridCtrl g;
    Fill(g, {u"a", u"b"});
    const GridRowRequest* r = g.GetRequestRange();
    // Row 1 is the first data row below the header.
    EXPECT_EQ(r->first, 1);
    EXPECT_EQ(r->count, 1024);
    EXPECT_EQ(r->sortId, 0);
    EXPECT_EQ(r->direction, 1);

    g.SetItemData(0, 0, 5);
    g.SetItemData(0, 1, 9);
    g.SetSortColumnById(9);
    EXPECT_EQ(g.GetSortColumn(), 1);
    EXPECT_EQ(g.GetSortColumnId(), 9);
    // No header cell carries this id, so the earlier sort column is dropped instead of kept.
    g.SetSortColumnById(42);
    EXPECT_EQ(g.GetSortColumn(), -1);
}

// Rows an owner marks stale are written by its writer before anything of them is read, and the
// marks travel with their rows through inserts, deletes and sorts.
TEST(GridModel, StaleRowsAreWrittenBeforeAnyReadAndTravelWithTheirRows) {
    CGridCtrl g;
    Fill(g, {u"a", u"b", u"c", u"d"});
    std::map<std::u16string, CString> latest;
    std::map<std::u16string, int> writes;
    g.MarkRowStale(1);
    EXPECT_FALSE(g.IsRowStale(1)) << "without a writer nothing is left unwritten";
    // The writer finds its row by the key in column 0 and fills column 1 from the latest figures.
    // Its own GetItemText call is a read of the same row, so a mark still set at that point would
    // call for the writer again.
    g.SetStaleRowWriter([&](int row) {
        EXPECT_FALSE(g.IsRowStale(row)) << "the mark is gone before the writer reads the row";
        const std::u16string key(g.GetItemText(row, 0).view());
        ++writes[key];
        g.SetItemText(row, 1, latest[key].GetString());
    });
    // Rows change places during the test, so they are looked up by key; -1 means no row has it.
    auto rowOf = [&](const char16_t* key) {
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.GetCell(r, 0) && std::u16string(g.GetCell(r, 0)->GetText()) == key) return r;
        return -1;
    };

    latest[u"b"] = u"2";
    g.MarkRowStale(2);
    // Marking a row twice must leave one mark, hence a count of 1.
    g.MarkRowStale(2);
    EXPECT_EQ(g.GetStaleRowCount(), 1);
    EXPECT_EQ(writes[u"b"], 0) << "marking writes nothing";
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"2"));
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"2"));
    EXPECT_EQ(writes[u"b"], 1) << "written once, at the first read";
    EXPECT_EQ(g.GetStaleRowCount(), 0);

    // Inserted and deleted rows move the marks with the rows they belong to.
    latest[u"c"] = u"3";
    latest[u"d"] = u"4";
    g.MarkRowStale(3);
    g.MarkRowStale(4);
    latest[u"c"] = u"33";  // the figure moves again before anyone looks
    // The new row at 1 pushes "c" from 3 to 4 and "d" from 4 to 5, and row 3 now holds "b", which
    // was never marked.
    g.InsertRow(u"new", 1);
    EXPECT_FALSE(g.IsRowStale(1));
    EXPECT_FALSE(g.IsRowStale(3));
    EXPECT_TRUE(g.IsRowStale(4));
    EXPECT_TRUE(g.IsRowStale(5));
    g.DeleteRow(1);
    EXPECT_TRUE(g.IsRowStale(3));
    EXPECT_TRUE(g.IsRowStale(4));
    // Row 4 is "d" again after the delete above, so it goes with its mark and is never written,
    // while "c" stays stale at row 3.
    g.DeleteRow(4);
    EXPECT_EQ(g.GetStaleRowCount(), 1) << "a deleted stale row takes its mark along";
    EXPECT_EQ(writes[u"d"], 0);

    // A sort compares the figures as they stand when it runs.
    g.InsertRow(u"");
    g.SetItemText(4, 0, u"d");
    latest[u"a"] = u"1";
    latest[u"d"] = u"4";
    g.MarkRowStale(rowOf(u"a"));
    g.MarkRowStale(rowOf(u"d"));
    g.SetColumnCompareKind(1, GVCMP_TEXT);
    // Three rows are stale here: "a", "d" and, from before, "c". It gets "33" and not "3", because
    // the writer fetches the figure when it runs, not when the row was marked.
    ASSERT_TRUE(g.SortItems(1, FALSE));
    EXPECT_EQ(Column(g, 1), (std::vector<CString>{u"4", u"33", u"2", u"1"})) << "sorted on the figures written for the sort";
    EXPECT_EQ(Column(g, 0), (std::vector<CString>{u"d", u"c", u"b", u"a"}));
    EXPECT_EQ(g.GetStaleRowCount(), 0);

    // Only the asked rows are written at once (the rows in sight before a paint); a copy of the
    // whole grid reads the others current.
    latest[u"a"] = u"10";
    latest[u"d"] = u"40";
    g.MarkRowStale(rowOf(u"a"));
    g.MarkRowStale(rowOf(u"d"));
    // The sort left d, c, b, a in rows 1 to 4. Writing rows 1 and 2 therefore settles "d" and
    // leaves "a" at row 4 stale.
    g.WriteStaleRows(1, 2);
    EXPECT_EQ(g.GetStaleRowCount(), 1);
    EXPECT_TRUE(g.IsRowStale(4));
    g.SelectAllCells();
    // The copy reads row 4 as well, which forces its write, so "10" appears and no mark remains.
    const std::string copied = g.CopyTextFromGrid();
    EXPECT_NE(copied.find("40"), std::string::npos) << copied;
    EXPECT_NE(copied.find("10"), std::string::npos) << copied;
    EXPECT_EQ(g.GetStaleRowCount(), 0);

    // A range marks each row once, however many of them were marked already; the fixed row
    // and rows past the end are left alone.
    g.MarkRowStale(2);
    // Of the rows asked for only 1 to 4 can take a mark, and row 2 has one already, so the count
    // is 4 and not 5.
    g.MarkRowsStale(0, 99);
    EXPECT_EQ(g.GetStaleRowCount(), 4);
    EXPECT_FALSE(g.IsRowStale(0));
    latest[u"b"] = u"22";
    EXPECT_EQ(g.GetItemText(rowOf(u"b"), 1), CString(u"22"));
    // Both ends belong to the range; the header in it has no mark and the row already read has
    // lost its own.
    g.WriteStaleRows(0, g.GetRowCount() - 1);
    EXPECT_EQ(g.GetStaleRowCount(), 0);
}
