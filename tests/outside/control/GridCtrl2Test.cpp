// The trade-list grid of the control library on top of the program's grid.
#include <gtest/gtest.h>

#include <memory>

#include "outside/control/GridCtrl2.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"

namespace {

// Stands in for the window that owns the grid. It keeps a copy of each edit record, so a test can
// still read the edits after the posted record is freed.
class ListOwner : public CWnd {
public:
    std::vector<CtrlDll::GridEditEnd> edits;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CtrlDll::WM_GRID2_EDITEND) {
            auto* rec = reinterpret_cast<CtrlDll::GridEditEnd*>(lParam);
            edits.push_back(*rec);
            delete rec;  // the receiver frees the record
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct ListFixture {
    std::unique_ptr<ListOwner> owner = std::make_unique<ListOwner>();
    std::unique_ptr<CtrlDll::CGridCtrl2> grid = std::make_unique<CtrlDll::CGridCtrl2>(0, 0, 0, 0);
    // Row 0 becomes the fixed header, so the first data row is row 1. The columns and rows must
    // exist before their texts are set.
    ListFixture() {
        owner->CreateEx(0, u"ListOwner", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0);
        grid->Create(CRect(0, 0, 400, 200), owner.get(), 1376, nullptr);
        grid->SetColumnCount(3);
        grid->SetRowCount(1);
        grid->SetFixedRowCount(1);
        grid->SetItemText(0, 0, u"Product");
        grid->SetItemText(0, 1, u"Price");
        grid->SetItemText(0, 2, u"Volume");
    }
    // The grid goes first, while its parent window still exists. The pump then drains what is
    // still queued before the next test.
    ~ListFixture() {
        grid.reset();
        owner->DestroyWindow();
        platform::PumpPending();
    }
};

}  // namespace

TEST(GridCtrl2, RowsInsertUnderTheHeaderOrAtTheEnd) {
    ListFixture f;
    auto& g = *f.grid;
    EXPECT_EQ(g.InsertRow(u"XAUUSD", -1), 1);
    // XAUUSD moves down to row 2, which is the row the item data below is stored on.
    EXPECT_EQ(g.InsertRow(u"XAGUSD", 1), 1) << "position 1 is right under the header";
    EXPECT_EQ(g.GetItemText(1, 0), CString(u"XAGUSD"));
    EXPECT_TRUE(g.FindItem(0, u"XAUUSD"));
    EXPECT_FALSE(g.FindItem(0, u"Product")) << "the header is not a row";
    g.SetItemData(2, 1, 0x1234);
    EXPECT_EQ(g.GetItemData(2, 1), 0x1234);
    g.DeleteNonFixedRows();
    EXPECT_EQ(g.GetRowCount(), 1);
    EXPECT_EQ(g.GetItemText(0, 1), CString(u"Price"));
}

TEST(GridCtrl2, AutoSizeColumnsFitsTheTextPlusExtra) {
    ListFixture f;
    auto& g = *f.grid;
    g.InsertRow(u"a", -1);
    g.SetItemText(1, 2, u"a much longer volume text");
    g.AutoSizeColumns(0, 20);
    EXPECT_GT(g.GetColumnWidth(2), g.GetColumnWidth(0));
    const int before = g.GetColumnWidth(2);
    // The extra is added to the measured text width, not to the current column width: going from
    // 20 to 40 widens the column by 20. If extras piled up, it would grow by 40.
    g.AutoSizeColumns(0, 40);
    EXPECT_EQ(g.GetColumnWidth(2), before + 20);
}

TEST(GridCtrl2, DeleteColumnShiftsTheRest) {
    ListFixture f;
    auto& g = *f.grid;
    // The odd width marks column 2, so the test can see it move to index 1 together with its
    // header text.
    g.SetColumnWidth(2, 77);
    ASSERT_TRUE(g.DeleteColumn(1));
    EXPECT_EQ(g.GetColumnCount(), 2);
    EXPECT_EQ(g.GetItemText(0, 1), CString(u"Volume"));
    EXPECT_EQ(g.GetColumnWidth(1), 77);
    EXPECT_FALSE(g.DeleteColumn(5));
}

TEST(GridCtrl2, SelectedTextColourAndWholeRowColours) {
    ListFixture f;
    auto& g = *f.grid;
    g.InsertRow(u"XAUUSD", -1);
    for (int c = 0; c < 3; ++c) g.SetColumnWidth(c, 100);
    g.SetRowHeight(1, 24);
    // Column -1 addresses the whole row; the pixel checks below read the result back from column
    // 1.
    EXPECT_TRUE(g.SetItemBkColour(1, -1, RGB(0, 0, 200)));
    EXPECT_TRUE(g.SetItemSelectedBkColour(1, -1, RGB(200, 0, 0)));
    g.Invalidate();
    platform::WindowImage before;
    platform::RenderWindow(g.GetSafeHwnd(), before);
    CRect r;
    g.GetCellRect(1, 1, &r);
    // The inserted text sits in column 0, so this point near the cell's top right corner shows
    // plain background.
    EXPECT_EQ(before.Pixel(r.right - 5, r.top + 5), RGB(0, 0, 200));
    g.SelectRow(1);
    g.Invalidate();
    platform::WindowImage after;
    platform::RenderWindow(g.GetSafeHwnd(), after);
    EXPECT_EQ(after.Pixel(r.right - 5, r.top + 5), RGB(200, 0, 0)) << "a selected cell takes its selected colour";
}

TEST(GridCtrl2, EndOfAnEditIsPostedToTheOwner) {
    ListFixture f;
    auto& g = *f.grid;
    g.InsertRow(u"1", -1);
    // The grid posts the record instead of sending it, so the owner has nothing until the queue is
    // pumped.
    g.OnEndEditCell(1, 2, u"5");
    platform::PumpPending();
    ASSERT_EQ(f.owner->edits.size(), 1u);
    EXPECT_EQ(f.owner->edits[0].row, 1);
    EXPECT_EQ(f.owner->edits[0].column, 2);
}
