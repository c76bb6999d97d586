// List view, tree, rich edit, scroll bar, up-down, month calendar and tooltips.
#include "EventWait.h"
#include "ControlTestUtil.h"
#include "platform/DateTimeCtrl.h"
#include "platform/Dc.h"
#include "platform/Edit.h"
#include "platform/ImageList.h"
#include "platform/RenderWindow.h"
#include "platform/ListCtrl.h"
#include "platform/MonthCalCtrl.h"
#include "platform/OwnerDraw.h"
#include "platform/RichEditCtrl.h"
#include "platform/ScrollBar.h"
#include "platform/SpinButtonCtrl.h"
#include "platform/TabCtrl.h"
#include "platform/TestInput.h"
#include "platform/ToolTipCtrl.h"
#include "platform/TreeCtrl.h"

using namespace platform::testinput;

namespace {

// Gives every test a new visible parent window that receives the notifications of its controls.
// Tests read them back from parent.notes, or by control id through Count and Codes, so each
// control here has its own id.
class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettleQueue();
        ASSERT_TRUE(parent.CreatePopup(500, 400, WS_POPUP | WS_VISIBLE));
    }
    void TearDown() override {
        parent.DestroyWindow();
        SettleQueue();
    }
    NoteParent parent;
};

// Reads one column from top to bottom in the current display order, so a single comparison checks
// both the texts and the result of a sort or deletion.
std::vector<CString> Column(CListCtrl& l, int col) {
    std::vector<CString> v;
    for (int i = 0; i < l.GetItemCount(); ++i) v.push_back(l.GetItemText(i, col));
    return v;
}

TEST_F(CommonControlsTest, ListViewColumnsItemsAndSorting) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 400, 300), &parent, 601));
    EXPECT_EQ(list.InsertColumn(0, u"代码", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, u"价格", LVCFMT_RIGHT, 90), 1);
    const struct {
        const char16_t* code;
        const char16_t* price;
    } rows[] = {{u"XAU", u"1900.5"}, {u"XAG", u"23.1"}, {u"CL", u"75.0"}};
    for (int i = 0; i < 3; ++i) {
        // The returned index, not i, addresses the new row, so the price and the data land on the
        // right item even if the control places it elsewhere.
        const int at = list.InsertItem(i, rows[i].code);
        list.SetItemText(at, 1, rows[i].price);
        // The data are 100, 101 and 102 in insertion order. They travel with the item and serve as
        // its sort key below.
        list.SetItemData(at, static_cast<DWORD_PTR>(100 + i));
    }
    // A column put in front moves the texts along.
    EXPECT_EQ(list.InsertColumn(0, u"#", LVCFMT_LEFT, 30), 0);
    EXPECT_EQ(list.GetColumnCount(), 3);
    // With the new column in front, the code has moved from column 0 to 1 and the price from 1 to
    // 2. Deleting column 0 moves them back.
    EXPECT_EQ(list.GetItemText(1, 1), CString(u"XAG"));
    EXPECT_EQ(list.GetItemText(1, 2), CString(u"23.1"));
    EXPECT_EQ(list.GetColumnWidth(2), 90);
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetItemText(1, 0), CString(u"XAG"));

    // The callback gets the item data, not row indexes. b - a sorts downwards, so 102, 101, 100
    // puts CL first and XAU last.
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0);
    EXPECT_EQ(Column(list, 0), (std::vector<CString>{u"CL", u"XAG", u"XAU"}));
    EXPECT_EQ(list.GetItemData(0), 102u);
    // Only rows 0 to 2 exist. Writing to row 7 reports failure, and reading it gives an empty
    // string.
    EXPECT_FALSE(list.SetItemText(7, 0, u"x"));
    EXPECT_EQ(list.GetItemText(7, 0), CString());
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(Column(list, 0), (std::vector<CString>{u"CL", u"XAU"}));
}

TEST_F(CommonControlsTest, ListViewSelectionIsReportedForTheProgramAndTheMouse) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &parent, 602));
    list.InsertColumn(0, u"a", LVCFMT_LEFT, 100);
    for (int i = 0; i < 5; ++i) list.InsertItem(i, u"row");
    // The second argument is the new state and the third the mask of bits to change, so other
    // state bits such as the focus stay as they are.
    EXPECT_TRUE(list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED));
    // A selection made by the program is reported here too, unlike the tab and calendar controls
    // below, which stay silent for it.
    ASSERT_EQ(parent.Count(602, LVN_ITEMCHANGED), 1);
    EXPECT_EQ(parent.notes.back().item, 3);
    EXPECT_EQ(parent.notes.back().newState & LVIS_SELECTED, LVIS_SELECTED);
    // This list lacks LVS_SINGLESEL, so selecting row 1 adds to row 3 instead of replacing it.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    std::vector<int> selected;
    // GetNextSelectedItem advances pos itself, and a null pos ends the loop. Rows come in index
    // order, so 1 precedes 3 although 3 was selected first.
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));

    CRect rc;
    ASSERT_TRUE(list.GetItemRect(4, &rc, LVIR_BOUNDS));
    EXPECT_EQ(list.HitTest(rc.CenterPoint()), 4);
    // The point at y = 295 is inside the control but below the last of the five rows, so it hits
    // no item.
    EXPECT_EQ(list.HitTest(CPoint(5, 295)), -1);
    // Drops the notes from the selections above, so that the order checked below comes from the
    // click alone.
    parent.notes.clear();
    SendClick(list.m_hWnd, rc.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    // Searching from -1 starts before row 0, so the first row can be found as well.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
    // Items 1 and 3 lost the selection, 4 gained it, then the click itself.
    std::vector<std::pair<int, bool>> changes;
    for (const Note& n : parent.notes)
        if (n.code == LVN_ITEMCHANGED) changes.push_back({n.item, (n.newState & LVIS_SELECTED) != 0});
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, false}, {3, false}, {4, true}}));
    ASSERT_FALSE(parent.notes.empty());
    EXPECT_EQ(parent.notes.back().code, NM_CLICK);
    EXPECT_EQ(parent.notes.back().item, 4);
    SendDoubleClick(list.m_hWnd, rc.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(parent.Count(602, NM_DBLCLK), 1);
    EXPECT_EQ(parent.Count(602, LVN_ITEMACTIVATE), 1);
}

TEST_F(CommonControlsTest, TreeHandlesNavigationAndStaleItems) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 300), &parent, 701));
    const HTREEITEM sys = tree.InsertItem(u"系统指标");
    const HTREEITEM user = tree.InsertItem(u"用户指标");
    const HTREEITEM ma = tree.InsertItem(u"MA", sys);
    const HTREEITEM boll = tree.InsertItem(u"BOLL", sys, TVI_FIRST);
    // The children are BOLL and MA at this point, because TVI_FIRST put BOLL ahead of the older
    // MA. TVI_SORT places KDJ by its text between them.
    const HTREEITEM kdj = tree.InsertItem(u"KDJ", sys, TVI_SORT);
    tree.SetItemData(ma, 42);
    // Children count even while their parent is collapsed: two roots and three children.
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), sys);
    EXPECT_EQ(tree.GetNextSiblingItem(sys), user);
    EXPECT_EQ(tree.GetChildItem(sys), boll);
    EXPECT_EQ(tree.GetNextSiblingItem(boll), kdj);  // sorted in between
    EXPECT_EQ(tree.GetNextSiblingItem(kdj), ma);
    EXPECT_EQ(tree.GetParentItem(ma), sys);
    EXPECT_TRUE(tree.ItemHasChildren(sys));
    EXPECT_FALSE(tree.ItemHasChildren(user));

    EXPECT_TRUE(tree.SelectItem(ma));
    ASSERT_EQ(parent.Count(701, TVN_SELCHANGED), 1);
    // For this notification the note's item holds the cause of the change. TVC_UNKNOWN means
    // neither mouse nor keyboard made it; the param is the data of the newly selected item.
    EXPECT_EQ(parent.notes.back().item, static_cast<int>(TVC_UNKNOWN));
    EXPECT_EQ(parent.notes.back().param, 42);
    EXPECT_EQ(tree.GetSelectedItem(), ma);
    EXPECT_TRUE(tree.GetItemState(sys, TVIS_EXPANDED));  // selecting opened the parent

    // Deleting a parent removes its whole branch, here sys with ma, boll and kdj, which leaves one
    // of five items.
    EXPECT_TRUE(tree.DeleteItem(sys));
    EXPECT_EQ(tree.GetCount(), 1u);
    // Handles of the deleted items are stale now: every call on them does nothing.
    EXPECT_EQ(tree.GetItemText(ma), CString());
    EXPECT_FALSE(tree.SetItemText(kdj, u"x"));
    // A stale parent makes the insertion fail. It does not fall back to the root level, which is
    // why user is still the root item below.
    EXPECT_EQ(tree.InsertItem(u"orphan", boll), nullptr);
    EXPECT_FALSE(tree.SelectItem(ma));
    EXPECT_EQ(tree.GetRootItem(), user);
}

TEST_F(CommonControlsTest, RichEditFormatsAndReportsChangesOnlyWhenAsked) {
    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), &parent, 801));
    rich.SetWindowText(u"MA5:MA(CLOSE,5);\nMA10:MA(CLOSE,10);");
    EXPECT_EQ(rich.GetLineCount(), 2);
    // The first line has 16 characters and its newline counts as one, so the second line starts at
    // index 17 and index 20 lies in it.
    EXPECT_EQ(rich.LineIndex(1), 17);
    EXPECT_EQ(rich.LineFromChar(20), 1);
    // The end of a selection is exclusive: indexes 4 and 5 hold the MA after the colon.
    rich.SetSel(4, 6);
    EXPECT_EQ(rich.GetSelText(), CString(u"MA"));
    CHARFORMAT cf{};
    cf.cbSize = sizeof(cf);
    // dwMask names the fields that apply. Size and font name are left out, so the zeros in cf do
    // not overwrite them.
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.crTextColor = RGB(255, 0, 0);
    cf.dwEffects = CFE_BOLD;
    EXPECT_TRUE(rich.SetSelectionCharFormat(cf));
    CHARFORMAT back{};
    back.cbSize = sizeof(back);
    // An empty selection inside the coloured run reads the format at the caret, which shows that
    // the format was stored with the text and not just with the earlier selection.
    rich.SetSel(5, 5);
    rich.GetSelectionCharFormat(back);
    EXPECT_EQ(back.crTextColor, RGB(255, 0, 0));
    EXPECT_TRUE(back.dwEffects & CFE_BOLD);

    rich.SetFocus();
    TypeText(rich.m_hWnd, u"x");
    EXPECT_EQ(parent.Count(801, EN_CHANGE), 0);  // no ENM_CHANGE yet
    rich.SetEventMask(ENM_CHANGE);
    TypeText(rich.m_hWnd, u"y");
    EXPECT_EQ(parent.Count(801, EN_CHANGE), 1);
    // The mask is on by now, yet replacing the text from the program adds no EN_CHANGE: the count
    // stays at the one from typing y.
    rich.SetWindowText(u"program text");
    EXPECT_EQ(parent.Count(801, EN_CHANGE), 1);
}

TEST_F(CommonControlsTest, ScrollBarKeepsWindowsRangeRulesAndWaitsForTheParent) {
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 16, 200), &parent, 901));
    // The fields after the mask are minimum 0, maximum 99, page 10 and position 95. The position
    // is too high and gets pulled back to 99 - 10 + 1 = 90.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 95, 0};
    bar.SetScrollInfo(&si);
    EXPECT_EQ(bar.GetScrollPos(), 90);  // the last page starts at max - page + 1
    EXPECT_EQ(bar.GetScrollLimit(), 90);
    // The return value is the previous position, 90, while the requested -5 is clamped to the
    // minimum 0.
    EXPECT_EQ(bar.SetScrollPos(-5), 90);
    EXPECT_EQ(bar.GetScrollPos(), 0);

    // A line step asks the parent; the thumb stays until the parent moves it.
    std::vector<UINT> codes;
    parent.onMessage = [&](UINT m, WPARAM w, LPARAM l, bool*) -> LRESULT {
        // WM_VSCROLL carries the step code in the low word of wParam and the sending bar in
        // lParam. The handler records the code but moves nothing, so the thumb has to stay put.
        if (m == WM_VSCROLL && reinterpret_cast<HWND>(l) == bar.m_hWnd) codes.push_back(LOWORD(w));
        return 0;
    };
    // The bar is 200 high, so y = 195 falls on the arrow at its lower end. Only the first code is
    // checked, as more may follow on release.
    SendMouse(bar.m_hWnd, Mouse::Press, Button::Left, POINT{8, 195}, MK_LBUTTON);
    SendMouse(bar.m_hWnd, Mouse::Release, Button::Left, POINT{8, 195});
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), SB_LINEDOWN);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    bar.SetScrollPos(1);
    EXPECT_EQ(bar.GetScrollPos(), 1);
}

TEST_F(CommonControlsTest, UpDownStepsTheBuddyWithinItsRangeUnlessTheParentRefuses) {
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &parent, 1001));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, CRect(0, 0, 16, 24), &parent, 1002));
    spin.SetBuddy(&buddy);
    CRect b, s;
    buddy.GetWindowRect(&b);
    spin.GetWindowRect(&s);
    // Both rectangles are read after SetBuddy, since it is that call which narrows the edit and
    // places the spin against it.
    EXPECT_EQ(s.right, b.right + s.Width());  // the buddy made room at its right edge
    spin.SetRange(1, 3);
    // UDS_SETBUDDYINT makes the control write its position into the buddy, so the edit shows 2
    // without being set directly.
    spin.SetPos(2);
    CString text;
    buddy.GetWindowText(text);
    EXPECT_EQ(text, CString(u"2"));
    spin.Step(1);
    spin.Step(1);  // stops at the top of the range
    buddy.GetWindowText(text);
    EXPECT_EQ(text, CString(u"3"));
    // The second step is announced even though the range stops it. Its note carries the position
    // before the step, 3, and the requested change, 1.
    ASSERT_EQ(parent.Count(1002, UDN_DELTAPOS), 2);
    EXPECT_EQ(parent.notes.back().item, 3);
    EXPECT_EQ(parent.notes.back().param, 1);

    buddy.SetWindowText(u"1");  // what the user typed counts
    EXPECT_EQ(spin.GetPos32(), 1);
    // A nonzero answer to UDN_DELTAPOS refuses the step. The position stays at 1 although 2 would
    // be within the range.
    parent.answerNotify = [](NMHDR* h) -> LRESULT { return h->code == UDN_DELTAPOS ? 1 : 0; };
    spin.Step(1);
    EXPECT_EQ(spin.GetPos32(), 1);
}

TEST_F(CommonControlsTest, MonthCalendarKeepsItsRangeAndReportsOnlyTheUser) {
    CMonthCalCtrl cal;
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 250, 200), &parent, 1101));
    SYSTEMTIME lo{}, hi{}, day{};
    lo.wYear = 2024, lo.wMonth = 1, lo.wDay = 1;
    hi.wYear = 2024, hi.wMonth = 12, hi.wDay = 31;
    ASSERT_TRUE(cal.SetRange(&lo, &hi));
    // 2024 is a leap year, so 29 February is a real date within the range. The weekday is left at
    // zero here and has to be worked out by the control, counting from Sunday as 0.
    day.wYear = 2024, day.wMonth = 2, day.wDay = 29;
    EXPECT_TRUE(cal.SetCurSel(&day));
    SYSTEMTIME got{};
    ASSERT_TRUE(cal.GetCurSel(&got));
    EXPECT_EQ(got.wYear, 2024);
    EXPECT_EQ(got.wMonth, 2);
    EXPECT_EQ(got.wDay, 29);
    EXPECT_EQ(got.wDayOfWeek, 4);  // a Thursday
    day.wYear = 2025;
    // 29 February does not exist in 2025, so the day changes as well. 1 February 2025 is a valid
    // date and can be refused only for lying outside the range.
    day.wDay = 1;
    EXPECT_FALSE(cal.SetCurSel(&day));
    // Neither the accepted nor the refused call is reported, since both came from the program.
    EXPECT_EQ(parent.Count(1101, MCN_SELCHANGE), 0);
}

TEST_F(CommonControlsTest, ToolTipShowsTheToolUnderTheMouseAfterTheDelay) {
    RecordingWnd area;
    ASSERT_TRUE(area.CreateChild(&parent, 1201, CRect(0, 0, 200, 100)));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    // Two tools share one window and are told apart by rectangle and id. They meet at x = 100, so
    // the mouse at x = 150 belongs to tool 2.
    const CRect left(0, 0, 100, 100), right(100, 0, 200, 100);
    ASSERT_TRUE(tip.AddTool(&area, u"买入", &left, 1));
    ASSERT_TRUE(tip.AddTool(&area, u"卖出", &right, 2));
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.SetDelayTime(TTDT_INITIAL, 10);

    MSG m{area.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 50), 0, POINT{0, 0}};
    tip.RelayEvent(&m);
    EXPECT_FALSE(tip.IsWindowVisible());  // not before the initial delay
    // The tip appears from the message loop once the delay has passed, so the test has to pump
    // messages instead of just sleeping.
    ASSERT_TRUE(platform::PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, kEventWaitMs));
    TOOLINFO ti{};
    ASSERT_TRUE(tip.GetCurrentTool(&ti));
    EXPECT_EQ(ti.uId, 2u);
    CString text;
    tip.GetText(text, &area, 2);
    EXPECT_EQ(text, CString(u"卖出"));

    tip.UpdateTipText(u"平仓", &area, 2);
    tip.GetText(text, &area, 2);
    EXPECT_EQ(text, CString(u"平仓"));
    // Pressing a button hides the tip at once, with no pumping in between.
    m.message = WM_LBUTTONDOWN;
    tip.RelayEvent(&m);
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DelTool(&area, 2);
    EXPECT_EQ(tip.GetToolCount(), 1);
    // Tool 1 still covers the point (10, 10), so only the deactivation can keep the tip hidden.
    tip.Activate(FALSE);
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(10, 10);
    tip.RelayEvent(&m);
    // The condition is never true, so this pumps for the full 50 ms, five times the initial delay,
    // giving an unwanted tip time to show up.
    platform::PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(tip.IsWindowVisible());
}

// The maximum tip width wraps a longer text at that width and leaves a shorter one on one line.
TEST_F(CommonControlsTest, ToolTipWrapsOnlyATextWiderThanItsMaximumWidth) {
    RecordingWnd area;
    ASSERT_TRUE(area.CreateChild(&parent, 1202, CRect(0, 0, 200, 100)));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    const CRect all(0, 0, 200, 100);
    ASSERT_TRUE(tip.AddTool(&area, u"Double Click", &all, 1));
    tip.SetDelayTime(TTDT_INITIAL, 0);
    tip.SetTitle(3, u"");
    // Shows the tip afresh and returns its window rectangle. The press hides the current tip, the
    // move to (500, 500) leaves the 200 x 100 tool, and the move back enters it again. Without
    // these steps the wait could succeed at once on the tip from the previous measurement.
    const auto shownRect = [&] {
        MSG away{area.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(50, 50), 0, POINT{0, 0}};
        tip.RelayEvent(&away);
        MSG off{area.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(500, 500), 0, POINT{0, 0}};
        tip.RelayEvent(&off);
        MSG m{area.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50), 0, POINT{0, 0}};
        tip.RelayEvent(&m);
        CRect r;
        if (platform::PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, kEventWaitMs)) tip.GetWindowRect(&r);
        return r;
    };
    // Measured before a maximum width is set, so this height is that of a single line and serves
    // as the yardstick for the cases below.
    const CRect oneLine = shownRect();
    ASSERT_GT(oneLine.Height(), 0);
    tip.SetMaxTipWidth(150);
    for (const char16_t* text : {u"Double Click", u"Nhấp đúp"}) {
        // Names the text in the failure output, as both pass through the same checks.
        SCOPED_TRACE(CStringA(CString(text)).GetString());
        tip.UpdateTipText(text, &area, 1);
        const CRect r = shownRect();
        EXPECT_EQ(r.Height(), oneLine.Height()) << "a short text wrapped";
        EXPECT_LE(r.Width(), 150 + 8);
    }
    tip.UpdateTipText(u"Double click a position to close it at the market price at once", &area, 1);
    const CRect wrapped = shownRect();
    // More than one and a half times the single-line height proves a second line without fixing
    // the exact number of lines or the padding.
    EXPECT_GT(wrapped.Height(), oneLine.Height() * 3 / 2) << "a long text on one line";
    EXPECT_LE(wrapped.Width(), 150 + 8);
    // A width of at least 100 rules out a tip that breaks after every word or so while still
    // staying under the maximum.
    EXPECT_GE(wrapped.Width(), 150 * 2 / 3) << "wrapped narrower than the width";
}

TEST_F(CommonControlsTest, TabsReportTheUsersChoiceAndTheParentMayRefuseIt) {
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 1301));
    EXPECT_EQ(tabs.InsertItem(0, u"持仓", 11), 0);
    EXPECT_EQ(tabs.InsertItem(1, u"挂单", 12), 1);
    EXPECT_EQ(tabs.InsertItem(2, u"成交", 13), 2);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // SetCurSel returns the tab that was selected before, so 0 here means success, not the new
    // index.
    EXPECT_EQ(tabs.SetCurSel(2), 0);
    EXPECT_EQ(parent.Count(1301, TCN_SELCHANGE), 0);  // the program's choice
    TCITEM item{};
    WCHAR buf[16] = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // The caller provides the text buffer and states its size in cchTextMax. The control fills it,
    // and lParam returns the value given at insertion.
    item.pszText = buf;
    item.cchTextMax = 16;
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_EQ(CString(buf), CString(u"挂单"));
    EXPECT_EQ(item.lParam, 12);

    CRect r;
    ASSERT_TRUE(tabs.GetItemRect(1, &r));
    EXPECT_EQ(tabs.HitTest(r.CenterPoint()), 1);
    SendClick(tabs.m_hWnd, r.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // The question comes before the report: TCN_SELCHANGING lets the parent object, TCN_SELCHANGE
    // follows once the tab has changed. The list holds one pair only, so the earlier SetCurSel
    // sent neither.
    EXPECT_EQ(parent.Codes(1301), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // A nonzero answer to TCN_SELCHANGING keeps the current tab, so the click on tab 0 below
    // leaves tab 1 selected.
    parent.answerNotify = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING ? 1 : 0; };
    ASSERT_TRUE(tabs.GetItemRect(0, &r));
    SendClick(tabs.m_hWnd, r.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 1);  // refused
    CRect page(0, 0, 300, 200);
    // FALSE turns the window rectangle into the page area below the tabs, TRUE does the reverse.
    // Going there and back must give the starting rectangle exactly.
    tabs.AdjustRect(FALSE, &page);
    EXPECT_GT(page.top, 10);
    CRect back = page;
    tabs.AdjustRect(TRUE, &back);
    EXPECT_EQ(back, CRect(0, 0, 300, 200));
}

TEST_F(CommonControlsTest, DateTimePickerKeepsValueNoneAndRange) {
    CDateTimeCtrl pick;
    // DTS_SHOWNONE permits the state without a date. SetTime(nullptr) below relies on it.
    ASSERT_TRUE(pick.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(0, 0, 200, 24), &parent, 1401));
    SYSTEMTIME t{};
    t.wYear = 2024, t.wMonth = 3, t.wDay = 15, t.wHour = 9, t.wMinute = 30;
    ASSERT_TRUE(pick.SetTime(&t));
    SYSTEMTIME got{};
    ASSERT_EQ(pick.GetTime(&got), GDT_VALID);
    EXPECT_EQ(got.wDay, 15);
    EXPECT_EQ(got.wDayOfWeek, 5);  // a Friday
    ASSERT_TRUE(pick.SetTime(nullptr));
    EXPECT_EQ(pick.GetTime(&got), GDT_NONE);
    // t still holds 15 March, as clearing the control did not touch it. The range becomes 15 to 20
    // March, and the 25th is refused.
    SYSTEMTIME lo = t, hi = t;
    hi.wDay = 20;
    pick.SetRange(&lo, &hi);
    t.wDay = 25;
    EXPECT_FALSE(pick.SetTime(&t));
    EXPECT_EQ(parent.Count(1401, DTN_DATETIMECHANGE), 0);
    // The quoted parts are literal text around the date fields. Only acceptance of the format is
    // checked, not the text shown.
    EXPECT_TRUE(pick.SetFormat(u"yyyy'年'MM'月'dd'日' HH:mm"));
}

TEST_F(CommonControlsTest, TreeAndListShowTheirImageListIcons) {
    // Two 16x16 images: red and blue, each with a magenta (masked) corner.
    CBitmap strip;
    {
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        strip.CreateCompatibleBitmap(&mem, 32, 16);
        CBitmap* old = mem.SelectObject(&strip);
        mem.FillSolidRect(0, 0, 16, 16, RGB(255, 0, 0));
        mem.FillSolidRect(16, 0, 16, 16, RGB(0, 0, 255));
        // Covers 4 x 4 = 16 pixels of the red image, so it must come after the red fill.
        mem.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 255));
        // Takes the strip out of the device context before the image list reads it, since a bitmap
        // still selected there may not be usable elsewhere.
        mem.SelectObject(old);
    }
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0));
    // The 32 pixel wide strip is cut into two images of 16. The result is the index of the first
    // one, so red is 0 and blue is 1.
    ASSERT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 1501));
    tree.SetImageList(&images, 0);
    // The two numbers are the image for the normal and for the selected state. Using the same one
    // keeps the icon independent of the selection.
    tree.InsertItem(u"red", 0, 0);
    tree.InsertItem(u"blue", 1, 1);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 110, 200, 210), &parent, 1502));
    list.InsertColumn(0, u"c", LVCFMT_LEFT, 150);
    list.InsertItem(0, u"blue", 1);
    list.SetImageList(&images, 1);  // given after the item: the icon follows
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(parent.m_hWnd, img));
    // Red has 256 - 16 masked pixels = 240, and blue has the full 256. Both checks allow 10 pixels
    // of loss, so they need more than 230 and 246.
    EXPECT_GT(img.CountColour(CRect(0, 0, 200, 100), RGB(255, 0, 0)), 16 * 16 - 16 - 10);
    EXPECT_GT(img.CountColour(CRect(0, 0, 200, 100), RGB(0, 0, 255)), 16 * 16 - 10);
    EXPECT_EQ(img.CountColour(CRect(0, 0, 200, 210), RGB(255, 0, 255)), 0);  // the mask colour never shows
    EXPECT_GT(img.CountColour(CRect(0, 110, 200, 210), RGB(0, 0, 255)), 16 * 16 - 10);
}

TEST_F(CommonControlsTest, ListViewRowsTakeTheParentsCustomColoursOrItsOwnDrawing) {
    // The first list asks the parent for colours through NM_CUSTOMDRAW, while the second has
    // LVS_OWNERDRAWFIXED and leaves the drawing of its rows to WM_DRAWITEM.
    CListCtrl list, drawn;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 150), &parent, 1601));
    ASSERT_TRUE(drawn.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(210, 0, 410, 150), &parent, 1602));
    for (CListCtrl* l : {&list, &drawn}) {
        l->InsertColumn(0, u"a", LVCFMT_LEFT, 100);
        l->InsertColumn(1, u"b", LVCFMT_LEFT, 80);
        // The texts are blanks so that no glyph covers the background colours counted below. The
        // item data equal the row number, which the custom draw handler compares.
        for (int i = 0; i < 3; ++i) l->SetItemData(l->InsertItem(i, u"   "), static_cast<DWORD_PTR>(i));
    }
    parent.answerNotify = [](NMHDR* h) -> LRESULT {
        if (h->code != NM_CUSTOMDRAW) return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        // Custom drawing goes in stages. Answering the first with CDRF_NOTIFYITEMDRAW asks for a
        // call per row; without it the row stage below would not be reached.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.lItemlParam == 1) cd->clrTextBk = RGB(0, 200, 0);
        return CDRF_DODEFAULT;
    };
    // Keeps a copy of the present handler, so that the replacement can pass on every message
    // except WM_DRAWITEM.
    auto record = parent.onMessage;
    parent.onMessage = [record](UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        if (m == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, dis->itemID == 2 ? RGB(200, 0, 200) : RGB(250, 250, 0));
            *handled = true;
            return TRUE;
        }
        return record(m, w, l, handled);
    };
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(parent.m_hWnd, img));
    CRect row1, row2;
    ASSERT_TRUE(list.GetItemRect(1, &row1, LVIR_BOUNDS));
    EXPECT_GT(img.CountColour(row1, RGB(0, 200, 0)), row1.Width() * row1.Height() / 2);
    ASSERT_TRUE(list.GetItemRect(2, &row2, LVIR_BOUNDS));
    // The colour set for row 1 must not carry over to the row drawn after it.
    EXPECT_EQ(img.CountColour(row2, RGB(0, 200, 0)), 0);
    ASSERT_TRUE(drawn.GetItemRect(2, &row2, LVIR_BOUNDS));
    // Item rectangles are relative to their list, but the image shows the parent. The second list
    // starts at x = 210, so its row has to be shifted; the first starts at 0 and needs no shift.
    row2.OffsetRect(210, 0);
    EXPECT_GT(img.CountColour(row2, RGB(200, 0, 200)), row2.Width() * row2.Height() / 2);
}

}  // namespace
