// The grid side of editing and the clipboard: limits, owner refusals, copy, cut and paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TextConvert.h"
#include "grid/GridCellCombo.h"
#include "grid/GridTestUtil.h"
#include "grid/InPlaceEdit.h"
#include "grid/InPlaceList.h"
#include "platform/ComboBox.h"
#include "platform/PdfPrintDC.h"
#include "platform/PrintJob.h"
#include "platform/Printer.h"
#include "platform/ClipboardText.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

// Exercises editing, clipboard and printing of the grid. EndEdit builds the notification an
// in-place editor sends to its grid when it closes, with the closing key in lParam, so limits and
// owner refusals can be tested without opening an editor. Other tests open real editors and type
// into them; they pump pending messages after a closing key before looking at the cell. The host
// plays the grid's owner: it records the notification codes it receives and refuses the one stored
// in refuseCode. The print tests draw the grid into PDF documents and compare page counts or
// pixels.
GV_DISPINFO EndEdit(int row, int col, const char16_t* text, UINT key = VK_RETURN) {
    GV_DISPINFO info{};
    info.hdr.idFrom = IDC_INPLACE_CONTROL;
    info.hdr.code = static_cast<UINT>(GVN_ENDLABELEDIT);
    info.item.row = row;
    info.item.col = col;
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.strText = text;
    info.item.lParam = static_cast<LPARAM>(key);
    return info;
}

}  // namespace

TEST(GridEdit, EndOfEditChecksLimitsAndTheOwner) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    g.SetNumericRange(0.0f, 100.0f);
    g.SetItemText(1, 1, u"5");

    auto in = EndEdit(1, 1, u"42");
    // SendMessage returns only after the grid has handled the notification, so passing the address
    // of a local structure is fine.
    g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&in));
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"42"));
    EXPECT_TRUE(g.GetItemState(1, 1) & GVIS_MODIFIED);
    // The grid passes the end of the edit on to its owner, which is where a refusal can come from.
    EXPECT_EQ(f.host->codes.back(), GVN_ENDLABELEDIT);

    auto over = EndEdit(1, 1, u"150");
    g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&over));
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"42")) << "outside the range the old text stays";

    f.host->refuseCode = GVN_ENDLABELEDIT;
    // 7 lies inside the range, so only the owner's refusal can keep the 42.
    auto refused = EndEdit(1, 1, u"7");
    g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&refused));
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"42")) << "a refusing owner keeps the old text";
    EXPECT_FALSE(g.IsEditingCell());
}

TEST(GridEdit, TabAtTheEndOfAnEditMovesOn) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(2);
    g.SetNumericRange(0.0f, 1000.0f);
    // Column 2 is the last one, so moving on has to leave row 1 and start at column 0 of row 2.
    g.SetFocusCell(1, 2);
    auto in = EndEdit(1, 2, u"9", VK_TAB);
    g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&in));
    EXPECT_EQ(g.GetFocusCell(), CCellID(2, 0)) << "Tab wraps to the next row";
}

TEST(GridEdit, NumericCheckAnswersTheEditor) {
    GridFixture f(2, 2);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    g.SetNumericRange(0.0f, 10.0f);
    g.SetItemText(1, 1, u"1");
    GV_DISPINFO info = EndEdit(1, 1, u"5");
    // The same structure serves as a check during typing; only the code differs from an end of
    // edit.
    info.hdr.code = static_cast<UINT>(GVN_NUMERICCHECK);
    // The answer has three values: 1 when the text is accepted and stored, 0 when it equals what
    // the cell holds, and -1 when the owner refuses it.
    EXPECT_EQ(g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"5"));
    info.item.strText = u"5";
    EXPECT_EQ(g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&info)), 0) << "unchanged";
    f.host->refuseCode = GVN_NUMERICCHECK;
    // 6 is within the range and differs from the stored 5, so neither the limit nor the unchanged
    // case can explain the -1.
    info.item.strText = u"6";
    EXPECT_EQ(g.SendMessage(WM_NOTIFY, IDC_INPLACE_CONTROL, reinterpret_cast<LPARAM>(&info)), -1);
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"5"));
}

TEST(GridClipboard, CopyKeepsTabsOfUnselectedCellsAndChineseText) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetItemText(1, 0, u"黄金");
    g.SetItemText(1, 2, u"1.5");
    g.SetItemText(2, 1, u"白银");
    // The flag is added to the present state, which leaves the cell's other state bits as they
    // were.
    g.SetItemState(1, 0, g.GetItemState(1, 0) | GVIS_SELECTED);
    g.SetItemState(1, 2, g.GetItemState(1, 2) | GVIS_SELECTED);
    g.SetItemState(2, 1, g.GetItemState(2, 1) | GVIS_SELECTED);
    const std::string bytes = g.CopyTextFromGrid();
    ASSERT_FALSE(bytes.empty());
    // The zero byte is part of the string's own contents, so size() counts it as well.
    EXPECT_EQ(bytes.back(), '\0');
    // Unselected cells inside the selection's columns become empty fields. Row 1 has nothing
    // selected in column 1, hence two tabs in a row; row 2 has only its middle cell, hence a tab
    // on either side. Rows are joined by CR LF, with none after the last.
    EXPECT_EQ(StringToCString(bytes), CString(u"黄金\t\t1.5\r\n\t白银\t"));
}

TEST(GridClipboard, PasteSplitsLinesAndFieldsAndSkipsHiddenRows) {
    GridFixture f(5, 4);
    CGridCtrl& g = *f.grid;
    // All columns accept edits and the range is wide, so neither rule can hold back a pasted value
    // here.
    for (int c = 0; c < 4; ++c) g.SetNumericEditColumn(c);
    g.SetNumericRange(-1e9f, 1e9f);
    // A height of 0 hides the row.
    g.SetRowHeight(3, 0);
    // Both a comma and a tab separate fields. The first line fills (2, 1) and (2, 2); the second
    // would go to row 3 but lands in row 4.
    ASSERT_TRUE(g.PasteTextToGrid(CCellID(2, 1), CStringToString(u"1,2\r\n3\t4"), FALSE));
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"1"));
    EXPECT_EQ(g.GetItemText(2, 2), CString(u"2"));
    EXPECT_EQ(g.GetItemText(4, 1), CString(u"3")) << "the hidden row 3 is skipped";
    EXPECT_EQ(g.GetItemText(4, 2), CString(u"4"));
    // The fixture fills its cells with their own "row,column" text, so this value means the cell
    // was not touched.
    EXPECT_EQ(g.GetItemText(3, 1), CString(u"3,1"));

    // Builds a buffer with a terminator in the middle and leftover bytes behind it, so the
    // string's size is not the length of its text.
    std::string withTail = CStringToString(u"9");
    withTail.push_back('\0');
    withTail += "junk";
    g.PasteTextToGrid(CCellID(1, 1), withTail, FALSE);
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"9")) << "bytes after the terminator are not pasted";
    EXPECT_EQ(g.GetItemText(1, 2), CString(u"1,2"));
}

TEST(GridClipboard, RoundTripThroughTheDesktopClipboard) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    g.SetNumericRange(-1e9f, 1e9f);
    g.SetItemText(1, 1, u"价格 1");
    g.SetItemText(2, 1, u"2.5");
    g.SelectCellRange(1, 1, 2, 1, FALSE, TRUE);
    g.SetFocusCell(1, 1);
    g.OnEditCopy();
    CString clip;
    // Reads the clipboard itself rather than the grid's copy buffer, so the text must really have
    // left the grid.
    ASSERT_TRUE(platform::GetClipboardText(&clip));
    // The selection spans column 1 alone, so there are no tabs: columns outside the span add no
    // empty fields.
    EXPECT_EQ(clip, CString(u"价格 1\r\n2.5"));

    g.OnEditCut();
    EXPECT_EQ(g.GetItemText(1, 1), CString());
    EXPECT_EQ(g.GetItemText(2, 1), CString());
    // With the selection gone, the focus cell alone marks where the paste begins; it then fills
    // downwards, one line to a row.
    g.ResetSelectedRange();
    g.SetFocusCell(1, 1);
    g.OnEditPaste();
    // This text is not a number, yet it has to come back whole: a paste is not held to the
    // column's numeric range the way a finished edit is.
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"价格 1"));
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"2.5"));
}

TEST(GridClipboard, CutAndDeleteActOnlyInTheEditableColumn) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    // The selected cell is in column 0 while only column 1 takes edits, so the cut must leave its
    // text in place.
    g.SelectCellRange(1, 0, 1, 0, FALSE, TRUE);
    g.SetFocusCell(1, 0);
    g.CutSelectedText();
    EXPECT_EQ(g.GetItemText(1, 0), CString(u"1,0"));
}

TEST(GridPrint, PagesToPdf) {
    GridFixture f(120, 4);
    CGridCtrl& g = *f.grid;
    // The PDF goes to the directory named by the environment variable, or to /tmp when it is
    // unset, and stays there after the test.
    const std::string dir = std::getenv("KVZ3_TEST_ARTEFACTS") ? std::getenv("KVZ3_TEST_ARTEFACTS") : "/tmp";
    const CString path(std::string(dir + "/grid-print.pdf").c_str());
    ASSERT_TRUE(g.PrintToPdf(path.GetString()));
    // Kept as the yardstick for the second print, which differs only in the height of row 60.
    const int pages = g.GetPageCount();
    EXPECT_GT(pages, 1) << "120 rows do not fit on one page at the grid's own width";

    // A row taller than a page still starts a page of its own.
    g.SetRowHeight(60, 5000);
    CPdfPrintDC preview;
    ASSERT_TRUE(preview.StartDoc(nullptr));
    EXPECT_GT(g.PrintToDC(&preview), pages) << "the tall row takes a page of its own";
    preview.EndDoc();
    CBitmap first;
    // The page images are fetched after EndDoc, when the document is complete.
    ASSERT_TRUE(preview.GetPageImage(0, &first));
    BITMAP bm{};
    first.GetBitmap(&bm);
    EXPECT_GT(bm.bmHeight, bm.bmWidth) << "pages keep the paper's shape";
}

TEST(GridPrint, PagesCarryTheGridDrawing) {
    GridFixture f(120, 4);
    CGridCtrl& g = *f.grid;
    CPdfPrintDC preview;
    ASSERT_TRUE(preview.StartDoc(nullptr));
    ASSERT_GT(g.PrintToDC(&preview), 1);
    preview.EndDoc();
    CBitmap first;
    ASSERT_TRUE(preview.GetPageImage(0, &first));
    BITMAP bm{};
    first.GetBitmap(&bm);
    // One 32-bit value per pixel with no padding between rows. The width is widened before
    // multiplying, so a large page cannot overflow int.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
    first.GetBitmapBits(static_cast<DWORD>(px.size() * 4), px.data());
    // The logical page is stretched over the paper: ink reaches beyond the top left corner.
    int inkRows = 0;
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            // The mask drops the top byte, which holds no colour, so a pixel counts as paper when
            // its three colour bytes are white.
            if ((px[static_cast<std::size_t>(y) * bm.bmWidth + x] & 0xFFFFFF) != 0xFFFFFF) {
                ++inkRows;
                // One mark is enough for a row. Leaving the inner loop here makes inkRows a count
                // of rows, at most bmHeight, and not of pixels.
                break;
            }
        }
    }
    EXPECT_GT(inkRows, bm.bmHeight / 4) << "the page is drawn over the paper, not into a corner";
}

TEST(GridPrint, AnyStartedJobTakesThePages) {
    GridFixture f(120, 4);
    CGridCtrl& g = *f.grid;
    const std::string dir = std::getenv("KVZ3_TEST_ARTEFACTS") ? std::getenv("KVZ3_TEST_ARTEFACTS") : "/tmp";
    const CString path(std::string(dir + "/grid-print-job.pdf").c_str());
    platform::PrintJob job;
    // PrintToJob does not start the job itself; the caller has to do that first, or no page is
    // taken.
    EXPECT_EQ(g.PrintToJob(&job), 0) << "a job not started takes nothing";
    ASSERT_TRUE(job.StartPdf(path, u"grid"));
    const int pages = g.PrintToJob(&job);
    EXPECT_GT(pages, 1);
    // The job was empty before, so its own count must equal the number the grid reports.
    EXPECT_EQ(job.GetPageCount(), pages);
    EXPECT_TRUE(job.EndDoc());
    EXPECT_EQ(g.PrintToJob(nullptr), 0);
}

TEST(GridPrint, WithoutAPrinterNothingIsPrinted) {
    GridFixture f(20, 4);
    CGridCtrl& g = *f.grid;
    // The override replaces the desktop's answer: false means no default printer and true claims
    // that there is one.
    platform::SetDefaultPrinterOverride(false);
    EXPECT_FALSE(g.Print());
    // The desktop claims a printer but none can be opened (headless): still a clean failure.
    platform::SetDefaultPrinterOverride(true);
    // Checked only where no printer name is found. With a real printer present, Print could start
    // a real job.
    if (platform::GetDefaultPrinterName().IsEmpty()) { EXPECT_FALSE(g.Print()); }
    // The override outlives this test, so it is lifted here; otherwise later tests in the same
    // process would still see a claimed printer.
    platform::SetDefaultPrinterOverride(std::nullopt);
    // The grid still prints to a file afterwards.
    CPdfPrintDC preview;
    ASSERT_TRUE(preview.StartDoc(nullptr));
    EXPECT_GT(g.PrintToDC(&preview), 0);
}

TEST(GridInPlaceEdit, CommitAndCancel) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    g.SetNumericRange(0.0f, 1000.0f);
    g.SetItemText(1, 1, u"12");
    g.SetFocusCell(1, 1);

    g.OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
    ASSERT_TRUE(g.IsEditingCell());
    // The cell hands out the window of its current edit. The pointer is good for that edit only,
    // which is why it is fetched again for the second one.
    CWnd* edit = g.GetCell(1, 1)->GetEditWnd();
    ASSERT_NE(edit, nullptr);
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"12"));
    edit->SetWindowText(u"345");
    platform::testinput::TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
    platform::PumpPending();
    EXPECT_FALSE(g.IsEditingCell());
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"345"));

    // Forgets the codes of the first edit, so the GVN_BEGINLABELEDIT found at the end must come
    // from the second.
    f.host->Clear();
    g.OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
    edit = g.GetCell(1, 1)->GetEditWnd();
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText(u"9");
    platform::testinput::TypeKey(edit->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
    platform::PumpPending();
    EXPECT_EQ(g.GetItemText(1, 1), CString(u"345")) << "Esc puts the text of the start back";
    EXPECT_NE(std::find(f.host->codes.begin(), f.host->codes.end(), GVN_BEGINLABELEDIT), f.host->codes.end());
}

TEST(GridInPlaceEdit, RefusedBeginLeavesTheCellAlone) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    // Set before the edit is asked for, because the owner is consulted before any editor window
    // exists.
    f.host->refuseCode = GVN_BEGINLABELEDIT;
    g.OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
    EXPECT_FALSE(g.IsEditingCell());
    EXPECT_EQ(g.GetCell(1, 1)->GetEditWnd(), nullptr);
}

TEST(GridInPlaceEdit, TypingStartsAnEditWithThatKey) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    g.SetNumericRange(0.0f, 1000.0f);
    g.SetFocusCell(2, 1);
    // The character goes to the grid and not to an editor; the grid opens the editor on its focus
    // cell and hands the key on.
    g.SendMessage(WM_CHAR, '8', 0);
    platform::PumpPending();
    CWnd* edit = g.GetCell(2, 1)->GetEditWnd();
    ASSERT_NE(edit, nullptr);
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"8")) << "the key replaces the old text";
}

// Keys typed quickly after the one that opened the editor reach it before anything else runs:
// they follow the first key, whatever the cell held ("123" typed over "60" was "231").
TEST(GridInPlaceEdit, KeysTypedQuicklyAfterTheFirstFollowIt) {
    GridFixture f(3, 3);
    CGridCtrl& g = *f.grid;
    g.SetNumericEditColumn(1);
    g.SetNumericRange(0.0f, 1000.0f);
    g.SetItemText(2, 1, u"60");
    g.SetFocusCell(2, 1);
    g.SendMessage(WM_CHAR, '1', 0);
    // Messages are not pumped between the first key and the next ones. A pump would let pending
    // work finish and hide a wrong order of the characters.
    CWnd* edit = g.GetCell(2, 1)->GetEditWnd();
    ASSERT_NE(edit, nullptr);
    platform::testinput::TypeText(edit->GetSafeHwnd(), u"23");
    platform::PumpPending();
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"123"));
    platform::testinput::TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
    platform::PumpPending();
    EXPECT_EQ(g.GetItemText(2, 1), CString(u"123"));
}

// The editor a double click opens puts the caret after the text with nothing selected; Ctrl+A
// selects the whole text, also after the caret moved, so what is typed then replaces the old
// value; a typed first key replaces it too.
TEST(GridInPlaceEdit, TypingOverTheOpenedCellReplacesItsValue) {
    struct Case {
        const char* name;
        bool byDoubleClick;
        // Read only when byDoubleClick is true.
        bool caretMovedThenCtrlA;
    };
    const Case cases[] = {{"double click, Ctrl+A", true, false},
                          {"typed first key", false, false},
                          {"Ctrl+A after moving the caret", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, so all of them start from the same "1.00".
        GridFixture f(3, 3);
        CGridCtrl& g = *f.grid;
        g.SetNumericEditColumn(1);
        g.SetNumericRange(0.0f, 1000.0f);
        g.SetItemText(1, 1, u"1.00");
        CRect cell;
        ASSERT_TRUE(g.GetCellRect(1, 1, &cell));
        CWnd* edit = nullptr;
        if (c.byDoubleClick) {
            platform::testinput::SendDoubleClick(g.GetSafeHwnd(), cell.CenterPoint());
            platform::PumpPending();
            edit = g.GetCell(1, 1)->GetEditWnd();
            ASSERT_NE(edit, nullptr);
            // Starts outside the valid positions, so a GetSel that wrote nothing could not pass.
            // "1.00" has four characters, so the caret after the text is at 4.
            int start = -1, end = -1;
            static_cast<CInPlaceEdit*>(edit)->GetSel(start, end);
            EXPECT_EQ(start, 4) << "the caret after the text";
            EXPECT_EQ(end, 4) << "nothing selected";
            if (c.caretMovedThenCtrlA) {
                // Moves the caret away from the end, so Ctrl+A has to select from the start and
                // not from where the caret stands.
                platform::testinput::TypeKey(edit->GetSafeHwnd(), VK_HOME);
                platform::PumpPending();
                static_cast<CInPlaceEdit*>(edit)->GetSel(start, end);
                ASSERT_EQ(start, 0);
                ASSERT_EQ(end, 0) << "Home leaves nothing selected";
            }
            // With Ctrl held, the A key yields the control character 1, which is sent along as a
            // keyboard would.
            platform::testinput::TypeKey(edit->GetSafeHwnd(), 'A', u"\x01", platform::testinput::kCtrl);
            platform::PumpPending();
            static_cast<CInPlaceEdit*>(edit)->GetSel(start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 4);
            platform::testinput::TypeText(edit->GetSafeHwnd(), u"0.5");
        } else {
            platform::testinput::SendUserClick(g.GetSafeHwnd(), cell.CenterPoint());
            platform::PumpPending();
            // The click only focuses the cell, so the first character goes to the grid and opens
            // the editor; the rest must go to the editor's own window.
            platform::testinput::TypeText(g.GetSafeHwnd(), u"0");
            edit = g.GetCell(1, 1)->GetEditWnd();
            ASSERT_NE(edit, nullptr);
            platform::testinput::TypeText(edit->GetSafeHwnd(), u".5");
        }
        platform::PumpPending();
        CString shown;
        edit->GetWindowText(shown);
        EXPECT_EQ(shown, CString(u"0.5"));
        platform::testinput::TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        platform::PumpPending();
        EXPECT_FALSE(g.IsEditingCell());
        EXPECT_EQ(g.GetItemText(1, 1), CString(u"0.5"));
    }
}

TEST(GridInPlaceEdit, ComboCellsEditThroughTheirList) {
    auto host = std::make_unique<GridHost>();
    host->CreateEx(0, u"GridHost", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0);
    auto grid = std::make_unique<CGridCtrl>();
    // Set before the rows and columns are added, so the cells those calls create are combo cells.
    grid->SetDefaultCellType(&CGridCellCombo::CreateObject);
    grid->Create(CRect(0, 0, 300, 200), host.get(), 7);
    grid->SetColumnCount(2);
    grid->SetRowCount(3);
    grid->SetFixedRowCount(1);
    grid->SetNumericEditColumn(1);
    grid->SetNumericRange(0.0f, 100.0f);
    auto* cell = dynamic_cast<CGridCellCombo*>(grid->GetCell(1, 1));
    ASSERT_NE(cell, nullptr);
    cell->SetOptions({u"1.5", u"2.5", u"10"});
    grid->OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
    ASSERT_TRUE(grid->IsEditingCell());
    ASSERT_NE(cell->GetEditWnd(), nullptr);
    // The edit window is a child of the combo box, so the box is reached through its parent.
    auto* list = dynamic_cast<CComboBox*>(cell->GetEditWnd()->GetParent());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    // Entries count from 0, so this picks "2.5"; Enter then writes it to the cell.
    list->SetCurSel(1);
    platform::testinput::TypeKey(list->GetSafeHwnd(), VK_RETURN, u"\r");
    platform::PumpPending();
    EXPECT_FALSE(grid->IsEditingCell());
    EXPECT_EQ(grid->GetItemText(1, 1), CString(u"2.5"));
    // The grid goes first, while its parent window still exists; the last pump handles what the
    // destruction left in the queue.
    grid.reset();
    host->DestroyWindow();
    platform::PumpPending();
}

namespace {

// A grid of combo cells whose column 1 is typed into; cell (1, 1) starts at "2.5".
struct ComboGrid {
    // Declared before the grid, so it is built first and, as a member, destroyed last.
    std::unique_ptr<GridHost> host = std::make_unique<GridHost>();
    std::unique_ptr<CGridCtrl> grid = std::make_unique<CGridCtrl>();
    ComboGrid() {
        host->CreateEx(0, u"GridHost", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0);
        grid->SetDefaultCellType(&CGridCellCombo::CreateObject);
        grid->Create(CRect(0, 0, 300, 200), host.get(), 7);
        grid->SetColumnCount(3);
        grid->SetRowCount(3);
        grid->SetFixedRowCount(1);
        grid->SetNumericEditColumn(1);
        grid->SetNumericRange(0.0f, 10000.0f);
        // Row 0 is the fixed header, so only rows 1 and 2 get a text and a list. The text matches
        // entry 1 of the options.
        for (int r = 1; r < 3; ++r) {
            grid->SetItemText(r, 1, u"2.5");
            Cell(r)->SetOptions({u"1.5", u"2.5", u"10"});
        }
    }
    ~ComboGrid() {
        // Releases the grid before its parent window is destroyed, then empties the queue so
        // nothing reaches the next test.
        grid.reset();
        host->DestroyWindow();
        platform::PumpPending();
    }
    // Null if the cell is of another type; the callers here use the result unchecked, relying on
    // the default cell type set in the constructor.
    CGridCellCombo* Cell(int row) { return dynamic_cast<CGridCellCombo*>(grid->GetCell(row, 1)); }
    // Opens (row, 1) as a click would; answers its edit part.
    CWnd* Open(int row = 1, UINT key = VK_LBUTTON) {
        grid->SetFocus();
        grid->SetFocusCell(row, 1);
        grid->OnEditCell(row, 1, CPoint(-1, -1), key);
        platform::PumpPending();
        // Null for a cell in drop-list style, which has no edit part, even though the edit has
        // begun.
        return Cell(row)->GetEditWnd();
    }
    // Finds the box through its edit part, so it answers null for a drop-list cell; the drop-list
    // test takes the box from the focus instead.
    CInPlaceList* List(CWnd* edit) { return edit ? dynamic_cast<CInPlaceList*>(edit->GetParent()) : nullptr; }
};

}  // namespace

// The edit part keeps the box's typing rules (two decimals, no letters, no leading zeros) and
// ends the edit on the key-up of Enter, Tab or Esc (Esc puts the old text back), or when the
// focus leaves it; Ctrl with an arrow leaves the cell that way.
TEST(GridInPlaceEdit, ComboCellEditPartTypesByTheBoxRulesAndEndsOnItsKeys) {
    using namespace platform::testinput;
    const struct {
        const char16_t* typed;
        UINT key;  // 0: the focus goes back to the grid
        const char16_t* cell;
        // Where the grid's focus cell must be once the edit has ended.
        CCellID focus;
    } cases[] = {
        {u"1.234", VK_RETURN, u"1.23", CCellID(1, 1)},  // a third decimal is refused
        {u"4x", VK_RETURN, u"4", CCellID(1, 1)},        // letters never reach it
        {u".5", VK_RETURN, u"0.5", CCellID(1, 1)},      // a point first shows "0."
        {u"007", VK_RETURN, u"7", CCellID(1, 1)},       // leading zeros go
        {u"1.2.3", VK_RETURN, u"1.2", CCellID(1, 1)},   // one point only, and nothing joins after it
        {u"7", VK_ESCAPE, u"2.5", CCellID(1, 1)},       // Esc keeps the old text
        {u"3", VK_TAB, u"3", CCellID(1, 2)},            // Tab moves on
        {u"6", 0, u"6", CCellID(1, 1)},                 // the focus leaving keeps the text
    };
    for (const auto& c : cases) {
        ComboGrid g;
        CWnd* edit = g.Open();
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(::GetFocus(), edit->GetSafeHwnd()) << "the edit part holds the keyboard";
        EXPECT_EQ(edit->GetDlgCtrlID(), IDC_COMBO_EDIT);
        // Selects the whole "2.5", so the typed text replaces it and is not joined to it.
        edit->SendMessage(EM_SETSEL, 0, -1);
        TypeText(edit->GetSafeHwnd(), c.typed);
        if (c.key == VK_RETURN) TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        else if (c.key == VK_ESCAPE) TypeKey(edit->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
        else if (c.key == VK_TAB) TypeKey(edit->GetSafeHwnd(), VK_TAB, u"\t");
        else g.grid->SetFocus();
        platform::PumpPending();
        // Names the failing case in the messages, turned into UTF-8 to be readable in the test
        // output.
        const std::string what = platform::Utf16ToUtf8(std::u16string_view(c.typed));
        EXPECT_FALSE(g.grid->IsEditingCell()) << what;
        EXPECT_EQ(g.grid->GetItemText(1, 1), CString(c.cell)) << what;
        EXPECT_EQ(g.grid->GetFocusCell(), c.focus) << what;
    }
}

TEST(GridInPlaceEdit, ComboCellArrowsMoveTheChoiceAndCtrlArrowsLeaveTheCell) {
    using namespace platform::testinput;
    ComboGrid g;
    CWnd* edit = g.Open();
    ASSERT_NE(edit, nullptr);
    CInPlaceList* list = g.List(edit);
    ASSERT_NE(list, nullptr);
    // The options are "1.5", "2.5" and "10", and the cell holds "2.5", so the choice starts at
    // index 1 and one Down reaches "10".
    EXPECT_EQ(list->GetCurSel(), 1) << "the cell's text is the chosen entry";
    TypeKey(edit->GetSafeHwnd(), VK_DOWN);
    EXPECT_TRUE(g.grid->IsEditingCell());
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(u"10"));
    // Alt with a digit is a menu key, never text.
    TypeKey(edit->GetSafeHwnd(), '5', u"5", kAlt);
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(u"10"));
    // With Ctrl held, the arrow no longer moves the choice: it ends this edit, keeps "10" in the
    // cell and opens the cell below.
    TypeKey(edit->GetSafeHwnd(), VK_DOWN, nullptr, kCtrl);
    platform::PumpPending();
    EXPECT_EQ(g.grid->GetItemText(1, 1), CString(u"10"));
    EXPECT_EQ(g.grid->GetFocusCell(), CCellID(2, 1)) << "Ctrl+Down leaves for the cell below";
    EXPECT_TRUE(g.grid->IsEditingCell()) << "and edits it";
    // The second cell has an editor of its own, so the next key must go to that window and not to
    // the first one.
    ASSERT_NE(g.Cell(2)->GetEditWnd(), nullptr);
    TypeKey(g.Cell(2)->GetEditWnd()->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
    platform::PumpPending();
    EXPECT_FALSE(g.grid->IsEditingCell());
}

// The list drops at the width of its widest entry (a scroll bar and a "0" more, 200 pixels at
// most), worked out again at every drop.
TEST(GridInPlaceEdit, ComboCellListDropsAtTheWidthOfItsEntriesEachTime) {
    using namespace platform::testinput;
    ComboGrid g;
    CWnd* edit = g.Open();
    ASSERT_NE(edit, nullptr);
    CInPlaceList* list = g.List(edit);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->GetDroppedState()) << "the list opens with the edit";
    CRect box;
    list->GetWindowRect(&box);
    const auto dropped = [&] {
        CRect open;
        list->GetDroppedControlRect(&open);
        return open;
    };
    // The width for the three short starting entries, which the first added entry has to exceed.
    const int first = list->GetCorrectDropWidth();
    // The list never drops narrower than the box, so the larger of the two widths counts.
    EXPECT_EQ(list->GetDroppedWidth(), std::max(first, box.Width()));
    EXPECT_GE(dropped().Width(), std::max(first, box.Width()));

    const struct {
        const char16_t* entry;
        bool capped;
    } steps[] = {{u"1234567.89 lots of gold", false}, {u"a very long entry that no list of 200 pixels holds whole", true}};
    int last = first;
    for (const auto& s : steps) {
        // Adding an entry while the list is open is not enough; closing and dropping it again is
        // what works the width out anew.
        list->AddString(s.entry);
        TypeKey(edit->GetSafeHwnd(), VK_F1 + 3);  // F4 closes the list
        ASSERT_FALSE(list->GetDroppedState());
        TypeKey(edit->GetSafeHwnd(), VK_F1 + 3);  // and opens it again
        ASSERT_TRUE(list->GetDroppedState());
        const int width = list->GetCorrectDropWidth();
        // The second step must still grow, so the first added entry has to measure less than the
        // 200 pixel limit.
        EXPECT_GT(width, last);
        if (s.capped) {
            EXPECT_EQ(width, 200);
        }
        EXPECT_EQ(list->GetDroppedWidth(), std::max(width, box.Width()));
        const CRect open = dropped();
        EXPECT_GE(open.Width(), width);
        // Up to 12 pixels over the asked width are accepted. The bound ignores the box, so it also
        // needs the entries to be wider than the box itself.
        EXPECT_LE(open.Width(), width + 12) << "the list is as wide as asked, not wider";
        last = width;
    }
    TypeKey(edit->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
    platform::PumpPending();
    EXPECT_FALSE(g.grid->IsEditingCell());
}

// A drop-list cell has no edit part: the list itself holds the keys, an entry is chosen with the
// arrows and kept with Enter, and the focus leaving it ends the edit.
TEST(GridInPlaceEdit, DropListComboCellChoosesWithTheKeysAndEndsWhenTheFocusLeaves) {
    using namespace platform::testinput;
    ComboGrid g;
    // Set before the cell is opened, so that the box created for the edit already has this style.
    for (int r = 1; r < 3; ++r) g.Cell(r)->SetStyle(CBS_DROPDOWNLIST);
    EXPECT_EQ(g.Open(), nullptr) << "no edit part to hand out";
    ASSERT_TRUE(g.grid->IsEditingCell());
    // There is no edit part to start from, so the box is found as the window that holds the focus.
    auto* list = dynamic_cast<CInPlaceList*>(CWnd::GetFocus());
    ASSERT_NE(list, nullptr) << "the list holds the keyboard";
    // An ordinary combo box would have its edit part as a child window here.
    EXPECT_EQ(list->GetWindow(GW_CHILD), nullptr);
    EXPECT_LE(list->GetCorrectDropWidth(), 200);
    // Moves the choice from "2.5" to "10"; nothing is kept until Enter.
    TypeKey(list->GetSafeHwnd(), VK_DOWN);
    TypeKey(list->GetSafeHwnd(), VK_RETURN, u"\r");
    platform::PumpPending();
    EXPECT_FALSE(g.grid->IsEditingCell());
    EXPECT_EQ(g.grid->GetItemText(1, 1), CString(u"10"));

    EXPECT_EQ(g.Open(2), nullptr);
    ASSERT_TRUE(g.grid->IsEditingCell());
    // Gives the focus to the host, outside the grid. No entry was chosen in row 2, so its text
    // must stay "2.5".
    g.host->SetFocus();
    platform::PumpPending();
    EXPECT_FALSE(g.grid->IsEditingCell()) << "the focus leaving the list ends the edit";
    EXPECT_EQ(g.grid->GetItemText(2, 1), CString(u"2.5"));
}
