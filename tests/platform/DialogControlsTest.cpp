// A dialog made of platform controls from a layout resource: data exchange, keyboard defaults,
// owner drawing, and what it looks like rendered to a PNG.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ControlTestUtil.h"
#include "TempDir.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "platform/DataExchange.h"
#include "platform/Edit.h"
#include "platform/MessageBox.h"
#include "platform/ListBox.h"
#include "platform/OwnerDraw.h"
#include "platform/RenderWindow.h"
#include "platform/Resource.h"
#include "platform/SysColor.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

using namespace platform::testinput;

namespace {

constexpr UINT kLayout = 31501;
constexpr UINT kEditQty = 1001, kCheckRemember = 1002, kComboKind = 1003, kRadioBuy = 1004, kRadioSell = 1005,
               kSwatch = 1006, kList = 1007;

// Registers the layout as text, one control a line: class, id, left, top, width, height, style and
// an optional caption. The tests below rely on these positions for their pixel checks, and on the
// order of the lines for the Tab key.
void RegisterLayout() {
    const std::string layout =
        "DIALOG 0 0 320 220 0x80C80000 \"order\"\n"
        "CONTROL Edit 1001 10 10 120 24 0x50810080\n"           // WS_CHILD|VISIBLE|TABSTOP|BORDER|ES_AUTOHSCROLL
        "CONTROL Button 1002 10 40 120 20 0x50010003 \"r\"\n"   // BS_AUTOCHECKBOX
        "CONTROL ComboBox 1003 10 70 120 200 0x50010003\n"      // CBS_DROPDOWNLIST
        "CONTROL Button 1004 150 10 80 20 0x50030009 \"b\"\n"   // WS_GROUP|BS_AUTORADIOBUTTON
        "CONTROL Button 1005 150 40 80 20 0x50010009 \"s\"\n"
        "CONTROL Button 1006 150 70 60 40 0x5001000B\n"         // BS_OWNERDRAW
        "CONTROL ListBox 1007 240 10 70 120 0x50010011\n"       // LBS_NOTIFY|LBS_OWNERDRAWFIXED
        "CONTROL Button 1 10 180 80 28 0x50010001 \"OK\"\n"     // BS_DEFPUSHBUTTON
        "CONTROL Button 2 100 180 80 28 0x50010000 \"Cancel\"\n";
    platform::Resource::Register(platform::ResType::Dialog, kLayout, std::vector<std::uint8_t>(layout.begin(), layout.end()));
}

// A dialog whose members hold the values its controls show. It also answers the owner-draw
// messages of the swatch and the list itself, so the tests can recognise both by plain colours.
class OrderDialog : public CDialog {
public:
    OrderDialog() : CDialog(kLayout) {}
    // These starting values differ from what empty controls would show, so the tests can tell that
    // they were really carried into the controls.
    int quantity = 5;
    int remember = BST_CHECKED;
    int kind = 1;
    // Position within the radio group that starts at kRadioBuy: 0 is kRadioBuy, 1 is kRadioSell.
    int side = 1;
    CEdit qtyEdit;
    int okCount = 0;
    std::vector<UINT> drawn;  // ids of WM_DRAWITEM requests

    // Runs in both directions: members to controls when the dialog opens, controls to members on
    // UpdateData(TRUE). The range check has to follow the DDX_Text of its own field, because a
    // refusal sends the focus to the control exchanged last. A refusal also ends the exchange, so
    // the fields after it are not read.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kEditQty, qtyEdit);
        DDX_Text(pDX, kEditQty, quantity);
        DDV_MinMaxInt(pDX, quantity, 1, 100);
        DDX_Check(pDX, kCheckRemember, remember);
        DDX_CBIndex(pDX, kComboKind, kind);
        DDX_Radio(pDX, kRadioBuy, side);
    }
    BOOL OnInitDialog() override {
        // The strings go in before the base class call, which carries the members into the
        // controls. With an empty combo box there would be no item 1 for kind to select.
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kComboKind));
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"市价"));
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"限价"));
        for (int i = 0; i < 3; ++i) GetDlgItem(kList)->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
        return CDialog::OnInitDialog();
    }
    void OnOK() override {
        ++okCount;
        CDialog::OnOK();
    }
    // Returning TRUE marks a message as handled here, so the drawing is left to the dialog and not
    // to the control's own class. Everything else goes to the base class.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            drawn.push_back(dis->CtlID);
            CDC* dc = CDC::FromHandle(dis->hDC);
            // Swatch: green; list items: blue for the selected one, yellow otherwise.
            COLORREF c = RGB(0, 160, 0);
            // Both kinds of control send the same message. CtlType tells them apart, and only list
            // rows have a colour for the selected state.
            if (dis->CtlType == ODT_LISTBOX) c = (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(255, 255, 0);
            dc->FillSolidRect(&dis->rcItem, c);
            return TRUE;
        }
        return CDialog::WindowProc(m, w, l);
    }
};

class DialogControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettleQueue();
        RegisterLayout();
    }
    void TearDown() override { SettleQueue(); }
};

TEST_F(DialogControlsTest, DataExchangeMovesValuesBothWaysThroughRealControls) {
    OrderDialog dlg;
    // Creation runs OnInitDialog and with it the first exchange, so the member values can be
    // checked in the controls right away.
    ASSERT_TRUE(dlg.Create(kLayout));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_NE(dlg.qtyEdit.m_hWnd, nullptr);  // bound by DDX_Control
    CString text;
    dlg.qtyEdit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"5"));
    EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, kCheckRemember), BST_CHECKED);
    EXPECT_EQ(dlg.GetDlgItem(kComboKind)->SendMessage(CB_GETCURSEL), 1);
    // side is 1, which counts from kRadioBuy (1004) to the second button of the group, kRadioSell
    // (1005).
    EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, kRadioSell), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, kRadioBuy), BST_UNCHECKED);

    dlg.qtyEdit.SetWindowText(u"42");
    CheckDlgButton(dlg.m_hWnd, kCheckRemember, BST_UNCHECKED);
    // A real click, not a set state: the automatic radio button checks itself and clears its
    // neighbour, which is why side reads back as 0.
    SendClick(dlg.GetDlgItem(kRadioBuy)->m_hWnd, POINT{5, 5});
    dlg.GetDlgItem(kComboKind)->SendMessage(CB_SETCURSEL, 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.quantity, 42);
    EXPECT_EQ(dlg.remember, BST_UNCHECKED);
    EXPECT_EQ(dlg.kind, 0);
    EXPECT_EQ(dlg.side, 0);

    dlg.qtyEdit.SetWindowText(u"500");  // out of the allowed range
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(::GetFocus(), dlg.qtyEdit.m_hWnd);
    dlg.DestroyWindow();
}

// A refused value is told with the prompt the program registered for its failure, the bounds
// filled in, before the focus goes back to the control; the save stops at the first failure.
TEST_F(DialogControlsTest, ARefusedValueIsToldWithItsPromptAndBounds) {
    // The prompts are registered for the whole process, so the end of the test sets both back to
    // empty strings for the tests that follow.
    platform::Resource::RegisterString(AFX_IDP_PARSE_INT, u"Whole number, please.");
    platform::Resource::RegisterString(AFX_IDP_PARSE_INT_RANGE, u"From %1 to %2, please.");
    std::vector<std::pair<std::string, HWND>> told;
    // The hook answers in place of a message box, as if OK had been pressed. It notes the text and
    // which window has the focus at that moment, which is how the order of message and focus
    // change can be checked afterwards.
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        told.emplace_back(platform::Utf16ToUtf8(r.text.view()), ::GetFocus());
        return IDOK;
    });
    OrderDialog dlg;
    ASSERT_TRUE(dlg.Create(kLayout));
    dlg.ShowWindow(SW_SHOW);
    for (const char16_t* typed : {u"500", u"five"}) {
        // The focus starts away from the edit in each round. Otherwise the edit would already have
        // it, and neither the move nor its order could be seen.
        dlg.GetDlgItem(kComboKind)->SetFocus();
        dlg.qtyEdit.SetWindowText(typed);
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        EXPECT_EQ(::GetFocus(), dlg.qtyEdit.m_hWnd) << "the keyboard goes to the value at fault";
    }
    dlg.qtyEdit.SetWindowText(u"42");
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    // The hook refers to the local list, so it is taken away before that list goes out of scope.
    platform::SetMessageBoxHook(nullptr);
    // Two refused texts gave two messages: 500 lies outside 1 to 100, and "five" is no number. The
    // valid 42 added none.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].first, "From 1 to 100, please.");
    EXPECT_EQ(told[1].first, "Whole number, please.") << "one message for a text that is no number";
    EXPECT_NE(told[0].second, dlg.qtyEdit.m_hWnd) << "told before the focus moves";
    EXPECT_EQ(dlg.quantity, 42);
    dlg.DestroyWindow();
    platform::Resource::RegisterString(AFX_IDP_PARSE_INT, CString());
    platform::Resource::RegisterString(AFX_IDP_PARSE_INT_RANGE, CString());
}

TEST_F(DialogControlsTest, EnterInTheEditPressesTheDefaultButtonAndEndsTheModalDialog) {
    OrderDialog dlg;
    INT_PTR result = 0;
    RecordingWnd driver;
    ASSERT_TRUE(driver.CreatePopup());
    // DoModal does not return until the dialog ends, so the typing has to happen from inside its
    // message loop. This window's handler does it when its private message is dispatched there.
    driver.onMessage = [&](UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_USER + 77) return 0;
        *handled = true;
        dlg.qtyEdit.SetFocus();
        // The edit opens with "5" from the first exchange. It is emptied so that the typed digits
        // make exactly 12.
        dlg.qtyEdit.SetWindowText(u"");
        TypeText(dlg.qtyEdit.m_hWnd, u"12");
        TypeKey(dlg.qtyEdit.m_hWnd, VK_RETURN);
        return 0;
    };
    // Posted before DoModal, the message waits in the queue until the dialog's loop takes it, when
    // the dialog and its edit exist.
    driver.PostMessage(WM_USER + 77);
    result = dlg.DoModal();
    EXPECT_EQ(result, IDOK);
    // Enter reached OnOK once through the default button, and the base class then saved the 12
    // into quantity.
    EXPECT_EQ(dlg.okCount, 1);
    EXPECT_EQ(dlg.quantity, 12);
}

TEST_F(DialogControlsTest, RenderedDialogShowsItsControlsAndTheParentsOwnerDrawing) {
    OrderDialog dlg;
    ASSERT_TRUE(dlg.Create(kLayout));
    // Selects the second row, so that one row shows each of the two list colours.
    dlg.GetDlgItem(kList)->SendMessage(LB_SETCURSEL, 1);
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.m_hWnd, img));
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 220);
    // The owner-drawn swatch is the parent's green, edge to edge.
    EXPECT_EQ(img.CountColour(CRect(150, 70, 210, 110), RGB(0, 160, 0)), 60 * 40);
    EXPECT_NE(std::find(dlg.drawn.begin(), dlg.drawn.end(), kSwatch), dlg.drawn.end());
    // Owner-drawn list items at the height WM_MEASUREITEM gave: yellow, the selected one blue.
    CRect list;
    dlg.GetDlgItem(kList)->GetWindowRect(&list);
    // GetWindowRect answers in screen coordinates, while the picture starts at the dialog's own
    // corner.
    dlg.ScreenToClient(&list);
    EXPECT_GT(img.CountColour(CRect(list.left, list.top, list.right, list.top + 20), RGB(255, 255, 0)), 0);
    EXPECT_GT(img.CountColour(CRect(list.left, list.top + 20, list.right, list.top + 40), RGB(0, 0, 255)), 0);
    // The edit's white field and the dialog face colour around the controls.
    EXPECT_GT(img.CountColour(CRect(12, 12, 128, 32), RGB(255, 255, 255)), 50 * 10);
    // The controls start at x = 10, so this point at x = 5 shows bare dialog.
    EXPECT_EQ(img.Pixel(5, 150), GetSysColor(COLOR_BTNFACE));
    // The push buttons are drawn (something other than the face colour inside them).
    EXPECT_LT(img.CountColour(CRect(10, 180, 90, 208), GetSysColor(COLOR_BTNFACE)), 80 * 28);

    TempDir dir;
    ASSERT_TRUE(platform::RenderWindowToPng(dlg.m_hWnd, dir.Utf8("order.png")));
    EXPECT_GT(std::filesystem::file_size(dir.path() / "order.png"), 500u);
    // With this variable set, a copy of the picture is kept outside the temporary folder, to be
    // looked at after the run.
    if (const char* artefacts = std::getenv("KVZ3_TEST_ARTEFACTS")) {
        std::filesystem::create_directories(artefacts);
        platform::RenderWindowToPng(dlg.m_hWnd, std::string(artefacts) + "/order-dialog.png");
    }

    // The control of a layout is an object of its wrapper class.
    EXPECT_NE(dynamic_cast<CListBox*>(dlg.GetDlgItem(kList)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(kSwatch)), nullptr);
    dlg.DestroyWindow();
}

}  // namespace

namespace {

TEST(OwnerDrawButtonTest, PressDrawsSelectedAndReleaseInsideClicks) {
    SettleQueue();
    NoteParent parent;
    std::vector<UINT> states;
    ASSERT_TRUE(parent.CreatePopup(200, 100, WS_POPUP | WS_VISIBLE));
    // The handler that NoteParent came with is kept and still gets each message except
    // WM_DRAWITEM, which is answered here.
    auto record = parent.onMessage;
    parent.onMessage = [&states, record](UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        if (m == WM_DRAWITEM) {
            // Only the selected bit is kept, so focus or other state bits cannot disturb the
            // comparisons.
            states.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemState & ODS_SELECTED);
            *handled = true;
            return TRUE;
        }
        return record(m, w, l, handled);
    };
    CButton b;
    ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 50, 30), &parent, 9));
    platform::WindowImage img;
    // Rendering makes the button ask its parent for a drawing, which gives the state before the
    // press.
    platform::RenderWindow(b.m_hWnd, img);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), 0u);
    SendMouse(b.m_hWnd, Mouse::Press, Button::Left, POINT{5, 5}, MK_LBUTTON);
    platform::PumpPending();
    platform::RenderWindow(b.m_hWnd, img);
    EXPECT_EQ(states.back(), ODS_SELECTED);
    // While pressed, the button holds the mouse capture, so it also hears of a release outside its
    // own area.
    EXPECT_EQ(::GetCapture(), b.m_hWnd);
    SendMouse(b.m_hWnd, Mouse::Release, Button::Left, POINT{5, 5});
    EXPECT_EQ(parent.Count(9, BN_CLICKED), 1);
    EXPECT_EQ(::GetCapture(), nullptr);
    // Released outside: no click.
    SendMouse(b.m_hWnd, Mouse::Press, Button::Left, POINT{5, 5}, MK_LBUTTON);
    platform::PumpPending();
    // The button is 50 x 30, so (80, 80) lies outside it. The click count stays at the 1 from the
    // first press.
    SendMouse(b.m_hWnd, Mouse::Release, Button::Left, POINT{80, 80});
    EXPECT_EQ(parent.Count(9, BN_CLICKED), 1);
    parent.DestroyWindow();
    SettleQueue();
}

}  // namespace

namespace {

TEST(DialogKeyboardTest, TabMovesTheFocusThroughTheControlsInOrder) {
    SettleQueue();
    RegisterLayout();
    OrderDialog dlg;
    ASSERT_TRUE(dlg.Create(kLayout));
    dlg.ShowWindow(SW_SHOW);
    // The starting point is set by hand, so the test does not depend on which control gets the
    // focus when the dialog opens.
    dlg.GetDlgItem(kEditQty)->SetFocus();
    ASSERT_EQ(::GetFocus(), dlg.GetDlgItem(kEditQty)->m_hWnd);
    // Each key goes to the window that has the focus at that moment, as from a keyboard. The
    // expected order is that of the layout lines: 1001, 1002, 1003.
    TypeKey(::GetFocus(), VK_TAB);
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(kCheckRemember)->m_hWnd);
    TypeKey(::GetFocus(), VK_TAB);
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(kComboKind)->m_hWnd);
    dlg.DestroyWindow();
    SettleQueue();
}

}  // namespace

namespace {

TEST(OwnerDrawReflectionTest, ControlsDrawThemselvesWhenTheParentLeavesItToThem) {
    SettleQueue();
    // A plain CWnd answers no owner-draw messages, so they must come back to the controls and end
    // in their own DrawItem and MeasureItem.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"P", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    class RedButton : public CButton {
    public:
        void DrawItem(LPDRAWITEMSTRUCT dis) override {
            CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(90, 0, 0) : RGB(200, 0, 0));
        }
    } button;
    class Rows : public CListBox {
    public:
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 25; }
        void DrawItem(LPDRAWITEMSTRUCT dis) override {
            // Even rows are cyan and odd rows blue, so neighbouring rows can be told apart and a
            // wrong row height shows up as the wrong colour.
            CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, dis->itemID % 2 ? RGB(0, 0, 200) : RGB(0, 200, 200));
        }
    } rows;
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 60, 30), &parent, 1));
    ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(100, 0, 200, 100), &parent, 2));
    for (int i = 0; i < 3; ++i) rows.AddString(u"");
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(parent.m_hWnd, img));
    EXPECT_EQ(img.CountColour(CRect(0, 0, 60, 30), RGB(200, 0, 0)), 60 * 30);
    EXPECT_EQ(rows.GetItemHeight(0), 25);
    // A row covers at most 100 * 25 = 2500 pixels. The bound of 1600 proves the fill without
    // requiring every pixel of it.
    EXPECT_GT(img.CountColour(CRect(100, 0, 200, 25), RGB(0, 200, 200)), 80 * 20);
    EXPECT_GT(img.CountColour(CRect(100, 25, 200, 50), RGB(0, 0, 200)), 80 * 20);
    CRect item;
    ASSERT_EQ(rows.GetItemRect(1, &item), 0);
    EXPECT_EQ(item.top, 25);
    EXPECT_EQ(item.Height(), 25);
    // Starts as TRUE, so the FALSE checked below must have been written by the call.
    BOOL outside = TRUE;
    // With rows 25 high, y = 60 falls in the third one, which covers 50 to 75 and has index 2.
    EXPECT_EQ(rows.ItemFromPoint(CPoint(10, 60), outside), 2u);
    EXPECT_FALSE(outside);
    // The three rows end at 75. A point at 95 is still within the list, which is 100 high, but
    // below its last row.
    rows.ItemFromPoint(CPoint(10, 95), outside);
    EXPECT_TRUE(outside);
    parent.DestroyWindow();
    SettleQueue();
}

}  // namespace
