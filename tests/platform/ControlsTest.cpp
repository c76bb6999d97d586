// Standard controls: what the program reads back and which notifications reach the parent.
#include <algorithm>
#include <chrono>

#include "ControlTestUtil.h"
#include "EventWait.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/ListBox.h"
#include "platform/MessageBox.h"
#include "platform/Static.h"
#include "platform/RenderWindow.h"
#include "platform/ShownMessageBoxes.h"
#include "platform/TestInput.h"
#include "platform/detail/WndWidget.h"

using namespace platform::testinput;

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettleQueue();
        ASSERT_TRUE(parent.CreatePopup(400, 300, WS_POPUP | WS_VISIBLE));
    }
    void TearDown() override {
        parent.DestroyWindow();
        SettleQueue();
    }
    NoteParent parent;
};

TEST_F(ControlsTest, EditReportsChangesAndFocusAndKeepsItsRules) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(10, 10, 200, 34), &parent, 101));
    EXPECT_EQ(edit.GetClassName(), CString(u"Edit"));
    edit.SetFocus();
    TypeText(edit.m_hWnd, u"黄金99");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"黄金99"));
    EXPECT_EQ(parent.Count(101, EN_SETFOCUS), 1);
    EXPECT_EQ(parent.Count(101, EN_CHANGE), 4);  // one per character
    EXPECT_TRUE(edit.GetModify());

    // The program's own text also reports EN_CHANGE on a single-line edit.
    parent.notes.clear();
    edit.SetWindowText(u"abc");
    EXPECT_EQ(parent.Count(101, EN_CHANGE), 1);
    EXPECT_FALSE(edit.GetModify());

    edit.SetSel(1, -1);
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    edit.ReplaceSel(u"Z");
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"aZ"));

    edit.SetLimitText(4);
    edit.SetSel(-1, -1);
    TypeText(edit.m_hWnd, u"123");
    edit.GetWindowText(text);
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
}

TEST_F(ControlsTest, EditStylesFilterWhatIsTyped) {
    const struct {
        DWORD style;
        const char16_t* typed;
        const char16_t* result;
    } cases[] = {
        {ES_NUMBER, u"12a3.", u"123"},
        {ES_UPPERCASE, u"abC1", u"ABC1"},
        {ES_LOWERCASE, u"AbC", u"abc"},
        {ES_PASSWORD, u"pw", u"pw"},  // the text is kept, only shown hidden
    };
    UINT id = 200;
    for (const auto& c : cases) {
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(10, 40, 200, 64), &parent, ++id));
        edit.SetFocus();
        TypeText(edit.m_hWnd, c.typed);
        CString text;
        edit.GetWindowText(text);
        EXPECT_EQ(text, CString(c.result)) << c.style;
    }
}

TEST_F(ControlsTest, MultiLineEditCountsLinesAndIgnoresProgramTextForNotification) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(10, 10, 200, 100), &parent, 102));
    edit.SetWindowText(u"one\ntwo lines\nthree");
    EXPECT_EQ(parent.Count(102, EN_CHANGE), 0);
    EXPECT_EQ(edit.GetLineCount(), 3);
    EXPECT_EQ(edit.LineIndex(1), 4);
    EXPECT_EQ(edit.LineLength(5), 9);
    EXPECT_EQ(edit.LineFromChar(15), 2);
    WCHAR buf[32] = {};
    EXPECT_EQ(edit.GetLine(1, buf, 32), 9);
    EXPECT_EQ(CString(buf, 9), CString(u"two lines"));
    EXPECT_EQ(edit.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

TEST_F(ControlsTest, HandlerThatSwallowsCharKeepsItFromTheEdit) {
    // A subclassed edit that filters characters, as numeric edits do.
    class DigitsOnly : public CEdit {
    public:
        void OnChar(UINT ch, UINT repeat, UINT flags) override {
            if (ch >= '0' && ch <= '9') CEdit::OnChar(ch, repeat, flags);
        }
    } edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 34), &parent, 103));
    edit.SetFocus();
    TypeText(edit.m_hWnd, u"a1b2");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"12"));
}

TEST_F(ControlsTest, ButtonsClickCheckAndGroupLikeWindows) {
    CButton push, check, manual, r1, r2, r3, other, tri;
    ASSERT_TRUE(push.Create(u"确定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 80, 24), &parent, 1));
    ASSERT_TRUE(check.Create(u"a", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 80, 50), &parent, 2));
    ASSERT_TRUE(manual.Create(u"b", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, CRect(0, 60, 80, 80), &parent, 3));
    ASSERT_TRUE(r1.Create(u"r1", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(100, 0, 180, 20), &parent, 4));
    ASSERT_TRUE(r2.Create(u"r2", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(100, 30, 180, 50), &parent, 5));
    ASSERT_TRUE(r3.Create(u"r3", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(100, 60, 180, 80), &parent, 6));
    ASSERT_TRUE(other.Create(u"o", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(100, 90, 180, 110), &parent, 7));
    ASSERT_TRUE(tri.Create(u"t", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, CRect(0, 90, 80, 110), &parent, 8));

    SendClick(push.m_hWnd, POINT{10, 10});
    EXPECT_EQ(parent.Count(1, BN_CLICKED), 1);

    SendClick(check.m_hWnd, POINT{5, 5});
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(parent.Count(2, BN_CLICKED), 1);
    check.SetCheck(BST_UNCHECKED);  // by the program: no notification
    EXPECT_EQ(parent.Count(2, BN_CLICKED), 1);
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);

    SendClick(manual.m_hWnd, POINT{5, 5});  // only the program changes a plain check box
    EXPECT_EQ(manual.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(parent.Count(3, BN_CLICKED), 1);

    other.SetCheck(BST_CHECKED);
    SendClick(r1.m_hWnd, POINT{5, 5});
    SendClick(r3.m_hWnd, POINT{5, 5});
    EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r3.GetCheck(), BST_CHECKED);
    EXPECT_EQ(other.GetCheck(), BST_CHECKED);  // another group

    std::vector<int> cycle;
    for (int i = 0; i < 3; ++i) {
        SendClick(tri.m_hWnd, POINT{5, 5});
        cycle.push_back(tri.GetCheck());
    }
    EXPECT_EQ(cycle, (std::vector<int>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));

    push.Click();
    EXPECT_EQ(parent.Count(1, BN_CLICKED), 2);
    push.EnableWindow(FALSE);
    SendClick(push.m_hWnd, POINT{10, 10});
    EXPECT_EQ(parent.Count(1, BN_CLICKED), 2);
    CString text;
    push.GetWindowText(text);
    EXPECT_EQ(text, CString(u"确定"));
}

TEST_F(ControlsTest, ComboBoxSortsFindsAndReportsOnlyTheUsersChoice) {
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(10, 10, 200, 300), &parent, 301));
    CRect rc;
    combo.GetWindowRect(&rc);
    EXPECT_LT(rc.Height(), 60);  // the closed box, not the list's height
    EXPECT_EQ(combo.AddString(u"USDJPY"), 0);
    EXPECT_EQ(combo.AddString(u"eurusd"), 0);
    EXPECT_EQ(combo.AddString(u"XAUUSD"), 2);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.SetItemData(2, 0xABCDEF);
    EXPECT_EQ(combo.GetItemData(2), 0xABCDEFu);
    EXPECT_EQ(combo.FindStringExact(-1, u"EURUSD"), 0);
    EXPECT_EQ(combo.FindString(0, u"u"), 1);
    EXPECT_EQ(combo.FindString(-1, u"zz"), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(parent.Count(301, CBN_SELCHANGE), 0);
    CString text;
    combo.GetLBText(1, text);
    EXPECT_EQ(text, CString(u"USDJPY"));
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"USDJPY"));

    combo.SetFocus();
    TypeKey(combo.m_hWnd, VK_DOWN);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(301, CBN_SELCHANGE), 1);
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.DeleteString(9), CB_ERR);
}

TEST_F(ControlsTest, EditableComboReportsTyping) {
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 200, 300), &parent, 302));
    combo.AddString(u"100");
    combo.SetFocus();
    TypeText(combo.m_hWnd, u"5");
    EXPECT_GE(parent.Count(302, CBN_EDITCHANGE), 1);
    combo.SetWindowText(u"abc");
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"abc"));
}

// The edit part of a combo box is a window of its own, found the ways Win32 code finds it; it
// holds the focus and the keys, and what it tells its box reaches the parent as the box's news.
TEST_F(ControlsTest, EditableComboHasARealEditChild) {
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 200, 300), &parent, 303));
    for (auto s : {u"0.10", u"0.50", u"1.00"}) combo.AddString(s);
    CWnd* edit = combo.GetWindow(GW_CHILD);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetClassName(), CString(u"Edit"));
    EXPECT_EQ(edit->GetDlgCtrlID(), IDC_COMBO_EDIT);
    EXPECT_EQ(edit->GetParent(), &combo);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(combo.GetComboBoxInfo(&info));
    EXPECT_EQ(info.hwndCombo, combo.m_hWnd);
    EXPECT_EQ(info.hwndItem, edit->m_hWnd);
    const CRect item(info.rcItem), button(info.rcButton);
    CRect client;
    combo.GetClientRect(&client);
    EXPECT_TRUE(item.Width() > 0 && item.Height() > 0 && item.right <= button.left && button.right <= client.right);
    EXPECT_EQ(ChildWindowFromPoint(combo.m_hWnd, item.CenterPoint()), edit->m_hWnd);
    EXPECT_EQ(ChildWindowFromPoint(combo.m_hWnd, button.CenterPoint()), combo.m_hWnd);

    // Focus given to the box goes to its edit; typing there is the box's typing.
    combo.SetFocus();
    EXPECT_EQ(::GetFocus(), edit->m_hWnd);
    EXPECT_EQ(parent.Count(303, CBN_SETFOCUS), 1);
    TypeText(combo.m_hWnd, u"0.2");
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"0.2"));
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(u"0.2"));
    EXPECT_EQ(parent.Count(303, CBN_EDITCHANGE), 3);
    EXPECT_EQ(parent.Count(303, CBN_EDITUPDATE), 3);
    EXPECT_EQ(parent.Count(IDC_COMBO_EDIT, EN_CHANGE), 0) << "the edit tells its box, not the box's parent";
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "typed text leaves the list's choice behind";
    DWORD start = 0, end = 0;
    combo.SendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);

    // The program's text for the box is not reported; text put into the edit itself is, as the
    // box cannot tell it from typing.
    parent.notes.clear();
    combo.SetWindowText(u"abc");
    EXPECT_EQ(parent.Count(303, CBN_EDITCHANGE), 0);
    edit->SetWindowText(u"xyz");
    EXPECT_EQ(parent.Count(303, CBN_EDITCHANGE), 1);
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"xyz"));

    // Down moves the choice and shows it in the edit; F4 opens the list without taking the focus
    // from the edit, Esc closes it.
    parent.notes.clear();
    TypeKey(combo.m_hWnd, VK_DOWN);
    EXPECT_EQ(combo.GetCurSel(), 0);
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"0.10"));
    EXPECT_EQ(parent.Count(303, CBN_SELCHANGE), 1);
    TypeKey(combo.m_hWnd, VK_F1 + 3);
    EXPECT_TRUE(combo.GetDroppedState());
    EXPECT_EQ(parent.Count(303, CBN_DROPDOWN), 1);
    EXPECT_EQ(::GetFocus(), edit->m_hWnd) << "an open list leaves the keyboard with the edit";
    TypeKey(combo.m_hWnd, VK_DOWN);
    EXPECT_EQ(combo.GetCurSel(), 1);
    TypeKey(combo.m_hWnd, VK_ESCAPE, u"\x1b");
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(parent.Count(303, CBN_CLOSEUP), 1);
    EXPECT_EQ(parent.Count(303, CBN_KILLFOCUS), 0);
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"0.50"));

    // The edit's colour question goes through the box to the parent, naming the edit.
    parent.Watch({WM_CTLCOLOREDIT});
    platform::WindowImage shot;
    platform::RenderWindow(combo.m_hWnd, shot);
    ASSERT_FALSE(parent.seen.empty());
    EXPECT_NE(std::find_if(parent.seen.begin(), parent.seen.end(),
                           [&](const Seen& m) { return reinterpret_cast<HWND>(m.l) == edit->m_hWnd; }),
              parent.seen.end());
    parent.Watch({});

    // The focus leaving the edit leaves the box.
    parent.SetFocus();
    EXPECT_EQ(parent.Count(303, CBN_KILLFOCUS), 1);

    CComboBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 40, 200, 300), &parent, 304));
    EXPECT_EQ(list.GetWindow(GW_CHILD), nullptr) << "a drop-down list has no edit part";
    ASSERT_TRUE(list.GetComboBoxInfo(&info));
    EXPECT_EQ(info.hwndItem, list.m_hWnd);
}

// A subclass of the edit part sees the keys first: what it keeps never reaches the box.
TEST_F(ControlsTest, SubclassedComboEditTakesTheKeysFirst) {
    struct NoLetters : CEdit {
        void OnChar(UINT ch, UINT repeat, UINT flags) override {
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return;
            CEdit::OnChar(ch, repeat, flags);
        }
    } edit;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 200, 300), &parent, 305));
    ASSERT_TRUE(edit.SubclassWindow(::GetDlgItem(combo.m_hWnd, IDC_COMBO_EDIT)));
    combo.SetFocus();
    TypeText(combo.m_hWnd, u"a1b2");
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"12"));
    EXPECT_EQ(parent.Count(305, CBN_EDITCHANGE), 2);
    // A character the program sends is typed as a key would type it.
    edit.SendMessage(WM_CHAR, '3', 1);
    edit.SendMessage(WM_CHAR, VK_BACK, 1);
    edit.SendMessage(WM_CHAR, '4', 1);
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"124"));
    combo.DestroyWindow();
    EXPECT_EQ(edit.GetSafeHwnd(), nullptr) << "the edit part goes with its box";
}

TEST_F(ControlsTest, ListBoxSelectionsAndNotifications) {
    CListBox single, multi;
    ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT, CRect(10, 10, 150, 200), &parent, 401));
    ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, CRect(160, 10, 300, 200), &parent, 402));
    for (auto s : {u"c", u"a", u"b"}) {
        single.AddString(s);
        multi.AddString(s);
    }
    CString text;
    single.GetText(0, text);
    EXPECT_EQ(text, CString(u"a"));
    multi.GetText(0, text);
    EXPECT_EQ(text, CString(u"c"));  // no LBS_SORT: in order of adding

    EXPECT_EQ(single.SetCurSel(2), 2);
    EXPECT_EQ(single.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(401, LBN_SELCHANGE), 0);  // the program's choice is not reported
    EXPECT_EQ(multi.SetCurSel(1), LB_ERR);           // not for multiple selection

    multi.SetSel(0);
    multi.SetSel(2);
    EXPECT_EQ(multi.GetSelCount(), 2);
    int items[4] = {};
    EXPECT_EQ(multi.GetSelItems(4, items), 2);
    EXPECT_EQ(items[0], 0);
    EXPECT_EQ(items[1], 2);
    multi.SetSel(-1, FALSE);
    EXPECT_EQ(multi.GetSelCount(), 0);

    single.SetItemData(1, 77);
    EXPECT_EQ(single.GetItemData(1), 77u);
    EXPECT_EQ(single.GetItemData(9), static_cast<DWORD_PTR>(LB_ERR));
    CRect item;
    const int h = single.GetItemHeight(0);
    ASSERT_GT(h, 0);
    SendClick(single.m_hWnd, POINT{10, h / 2});
    EXPECT_EQ(single.GetCurSel(), 0);
    EXPECT_EQ(parent.Count(401, LBN_SELCHANGE), 1);
    SendDoubleClick(single.m_hWnd, POINT{10, h + h / 2});
    EXPECT_EQ(parent.Count(401, LBN_DBLCLK), 1);
}

TEST_F(ControlsTest, StaticNotifiesOnlyWithSsNotify) {
    CStatic plain, notify;
    ASSERT_TRUE(plain.Create(u"&Price", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 501));
    ASSERT_TRUE(notify.Create(u"link", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 30, 100, 50), &parent, 502));
    SendClick(plain.m_hWnd, POINT{5, 5});
    SendClick(notify.m_hWnd, POINT{5, 5});
    EXPECT_EQ(parent.Count(501, STN_CLICKED), 0);
    EXPECT_EQ(parent.Count(502, STN_CLICKED), 1);
    CString text;
    plain.GetWindowText(text);
    EXPECT_EQ(text, CString(u"&Price"));  // the text keeps its prefix character
}

}  // namespace

namespace {

TEST(ControlLifetimeTest, ParentDestroyedFromInsideItsControlsNotificationsIsSafe) {
    SettleQueue();
    const struct {
        const char16_t* cls;
        DWORD style;
    } kinds[] = {{u"Button", BS_PUSHBUTTON}, {u"Edit", 0}, {u"ListBox", LBS_NOTIFY}, {u"ComboBox", CBS_DROPDOWNLIST}};
    for (const auto& k : kinds) {
        auto* parent = new NoteParent;
        ASSERT_TRUE(parent->CreatePopup(200, 200, WS_POPUP | WS_VISIBLE));
        parent->onMessage = [parent](UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
            if (m == WM_COMMAND || m == WM_NOTIFY) parent->DestroyWindow();
            return 0;
        };
        CWnd* ctrl = new CWnd;
        ASSERT_TRUE(ctrl->CreateEx(0, k.cls, u"x", WS_CHILD | WS_VISIBLE | k.style, 0, 0, 150, 100, parent->m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr));
        const HWND h = ctrl->m_hWnd;
        ctrl->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
        ctrl->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
        ctrl->SetFocus();
        SendClick(h, POINT{5, 5});
        TypeText(h, u"q");
        TypeKey(h, VK_DOWN);
        platform::PumpPending();
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(IsWindow(parent->m_hWnd));
        delete ctrl;
        delete parent;
        SettleQueue();
    }
}

}  // namespace

namespace {

// An open drop-down list closes when another window comes forward (a key that opens a window, a
// window the program brings to the front), as its box loses the focus on Windows; the choice
// stays as it was.
TEST_F(ControlsTest, AnOpenDropDownListClosesWhenAnotherWindowComesForward) {
    CComboBox zones;
    ASSERT_TRUE(zones.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 300), &parent, 306));
    zones.AddString(u"GMT+8");
    zones.AddString(u"GMT+0");
    zones.SetCurSel(0);
    parent.SetForegroundWindow();
    struct Way {
        const char* what;
        int how;
    };
    for (const Way& way : {Way{"a window shown", 0}, Way{"a window brought to the front", 1}}) {
        parent.notes.clear();
        SendUserClick(zones.m_hWnd, POINT{20, 8});
        ASSERT_TRUE(zones.GetDroppedState()) << way.what;
        RecordingWnd order;
        ASSERT_TRUE(order.CreatePopup(300, 200, WS_POPUP));
        if (way.how == 0) {
            order.ShowWindow(SW_SHOW);
        } else {
            order.ShowWindow(SW_SHOWNA);
            order.SetForegroundWindow();
        }
        platform::PumpPending();
        EXPECT_FALSE(zones.GetDroppedState()) << way.what;
        EXPECT_EQ(parent.Count(306, CBN_CLOSEUP), 1) << way.what;
        EXPECT_EQ(zones.GetCurSel(), 0) << way.what;
        order.DestroyWindow();
        parent.SetForegroundWindow();
        platform::PumpPending();
    }
}

}  // namespace

namespace {

// Keys typed while a drop-down list is open: the list keeps the keys it uses (moving the choice),
// and any other (a function key, a Ctrl chord) closes the list and reaches the program as from the
// box, its hot keys first; F4 that no hot key takes only closes the list.
TEST_F(ControlsTest, AKeyTheOpenListHasNoUseForClosesItAndReachesTheProgram) {
    CComboBox zones;
    ASSERT_TRUE(zones.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 300), &parent, 307));
    for (const char16_t* z : {u"GMT+7", u"GMT+8", u"GMT+9"}) zones.AddString(z);
    zones.SetCurSel(0);
    parent.SetForegroundWindow();
    std::vector<std::pair<HWND, WPARAM>> seen;  // key downs the program's filter saw
    bool takeF5 = false;
    platform::SetAppPreTranslate([&](MSG* m) -> BOOL {
        if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) return FALSE;
        seen.emplace_back(m->hwnd, m->wParam);
        return takeF5 && m->wParam == (VK_F1 + 4);
    });
    const struct {
        const char* what;
        UINT vk;
        DWORD mods;
        bool taken;
        bool staysOpen;
    } cases[] = {
        {"Down moves in the list", VK_DOWN, 0, false, true},
        {"a hot key the program takes", (VK_F1 + 4), 0, true, false},
        {"a function key nobody takes", (VK_F1 + 5), 0, false, false},
        {"F4 nobody takes", (VK_F1 + 3), 0, false, false},
        {"a Ctrl chord", 'P', kCtrl, false, false},
    };
    for (const auto& c : cases) {
        seen.clear();
        takeF5 = c.taken;
        SendUserClick(zones.m_hWnd, POINT{20, 8});
        ASSERT_TRUE(zones.GetDroppedState()) << c.what;
        TypeKey(zones.m_hWnd, c.vk, nullptr, c.mods);
        platform::PumpPending();
        EXPECT_EQ(zones.GetDroppedState() != FALSE, c.staysOpen) << c.what;
        const bool reached = std::count(seen.begin(), seen.end(), std::make_pair(zones.m_hWnd, WPARAM{c.vk})) == 1;
        EXPECT_EQ(reached, !c.staysOpen) << c.what << " seen " << seen.size();
        if (zones.GetDroppedState()) zones.ShowDropDown(FALSE);
        platform::PumpPending();
    }
    platform::SetAppPreTranslate(nullptr);
}

}  // namespace

namespace {

// A window the user closes with Escape, as the New Order window closes: it only hides.
class EscapeHides : public RecordingWnd {
public:
    EscapeHides() {
        onMessage = [this](UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
            if (m == WM_KEYDOWN && w == VK_ESCAPE) {
                *handled = true;
                ShowWindow(SW_HIDE);
            }
            return 0;
        };
    }
};

// F4 is the program's hot key for a window (it acts only while the main window is the active one,
// and lets the key go on, as the program's hot keys do). Whatever closed just before (a window
// hidden by Escape, a message box answered), the main window has the keyboard again: the list of
// its box, opened by a click that activates nothing (as on an X server without a window manager),
// closes on one F4, which opens the hot key's window, and the list does not drop again over it.
// F4 with the closed box holding the focus opens the window without dropping the list either.
TEST_F(ControlsTest, AfterAWindowClosesOneF4ClosesTheListAndReachesTheMainWindowsHotKey) {
    CComboBox zones;
    ASSERT_TRUE(zones.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 300), &parent, 308));
    for (const char16_t* z : {u"GMT+7", u"GMT+8", u"GMT+9"}) zones.AddString(z);
    zones.SetCurSel(0);
    EscapeHides order;
    ASSERT_TRUE(order.CreateEx(0, u"KvzTest", u"New Order", WS_POPUP, CRect(60, 60, 260, 200), &parent, 0));
    int opened = 0;
    struct Unhook {
        ~Unhook() {
            platform::SetMessageBoxHook(nullptr);
            platform::SetAppPreTranslate(nullptr);
        }
    } unhook;
    platform::SetAppPreTranslate([&](MSG* m) -> BOOL {
        if (m->message == WM_KEYDOWN && m->wParam == (VK_F1 + 3) && ::GetActiveWindow() == parent.m_hWnd) {
            ++opened;
            order.ShowWindow(SW_SHOW);
        }
        return FALSE;
    });
    RecordingWnd answerer;  // answers a message box from inside its modal loop
    ASSERT_TRUE(answerer.CreatePopup());
    constexpr UINT kAnswer = WM_USER + 0x2B1;
    std::chrono::steady_clock::time_point giveUp;
    answerer.onMessage = [&](UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == kAnswer) {
            *handled = true;
            // The user presses Escape in the box once it is up with the keyboard.
            if (TypeKeyIntoToolkitDialog(VK_ESCAPE)) return 0;
            if (std::chrono::steady_clock::now() < giveUp) {
                answerer.PostMessage(kAnswer);
            } else {
                ADD_FAILURE() << "the message box never had the keyboard";
                platform::EndShownMessageBoxes();
            }
        }
        return 0;
    };
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::kShowMessageBox; });
    const struct {
        const char* what;
        int before;  // 0: the hot key's window closed by Escape, 1: a message box answered
        bool dropped;
    } cases[] = {
        {"after Escape closed the window, the list open", 0, true},
        {"after a message box, the list open", 1, true},
        {"after Escape closed the window, the list closed", 0, false},
    };
    for (const auto& c : cases) {
        parent.SetForegroundWindow();
        ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == parent.m_hWnd; })) << c.what;
        if (c.before == 0) {
            TypeKey(parent.m_hWnd, VK_F1 + 3);
            ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == order.m_hWnd; })) << c.what;
            TypeKey(order.m_hWnd, VK_ESCAPE);
            ASSERT_FALSE(order.IsWindowVisible()) << c.what;
        } else {
            giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
            answerer.PostMessage(kAnswer);
            parent.MessageBox(u"The connection is back", u"KVZ3", MB_OK);
        }
        platform::PumpPending();
        EXPECT_EQ(::GetActiveWindow(), parent.m_hWnd) << c.what << ": the main window has the keyboard again";
        opened = 0;
        if (c.dropped) {
            SendClick(zones.m_hWnd, POINT{20, 8});
            ASSERT_TRUE(zones.GetDroppedState()) << c.what;
        } else {
            zones.SetFocus();
        }
        TypeKey(zones.m_hWnd, VK_F1 + 3);
        platform::PumpPending();
        EXPECT_EQ(opened, 1) << c.what;
        EXPECT_TRUE(order.IsWindowVisible()) << c.what;
        EXPECT_FALSE(zones.GetDroppedState()) << c.what << ": the list dropped over the new window";
        if (zones.GetDroppedState()) zones.ShowDropDown(FALSE);
        order.ShowWindow(SW_HIDE);
        platform::PumpPending();
    }
    answerer.DestroyWindow();
    order.DestroyWindow();
}

}  // namespace

// A control made or moved in a window that is not shown yet has its size at once, also the
// widget inside that draws it: a page laid out meanwhile (a web view loading its first page
// before the window shows) takes the control's size, not the one it was made with.
TEST(ControlInHiddenWindowTest, TheInnerWidgetTakesTheControlsSizeBeforeTheWindowShows) {
    RecordingWnd hidden;
    ASSERT_TRUE(hidden.CreatePopup(600, 400, WS_POPUP));
    ASSERT_FALSE(hidden.IsWindowVisible());
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 20, 310, 60), &hidden, 101));
    const auto innerSize = [&] {
        platform::detail::WndWidget* host = platform::detail::WidgetOf(edit.GetSafeHwnd());
        QWidget* inner = host ? host->Inner() : nullptr;
        return inner ? inner->size() : QSize();
    };
    EXPECT_EQ(innerSize(), QSize(300, 40)) << "made";
    edit.MoveWindow(0, 0, 520, 70);
    EXPECT_EQ(innerSize(), QSize(520, 70)) << "moved";
    hidden.ShowWindow(SW_SHOW);
    SettleQueue();
    EXPECT_EQ(innerSize(), QSize(520, 70)) << "shown";
    hidden.DestroyWindow();
}
