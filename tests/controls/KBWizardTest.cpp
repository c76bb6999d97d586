/*
 * Drives CKBWizard inside a popup window and checks which matches it lists, which one it selects,
 * what it reports on Enter and how its rows are drawn. SetEditText leads to FakeSearch, whose
 * entries fill the list; keys go straight to PreTranslateMessage. Enter makes the wizard notify
 * Popup, which copies the current selection for the test to compare. The search has to be set
 * before the first text.
 */
#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "controls/KBWizard.h"
#include "platform/Dc.h"

namespace {

// A popup host that records the wizard's notifications and what was chosen then.
class Popup : public CWnd {
public:
    CKBWizard wizard;
    int notified = 0;
    // No test expects 99, so a notification that never came cannot pass for kind -1 or data 0.
    int kind = 99;
    int data = 99;
    CString text;
    Popup() {
        CreateEx(0, u"KvzPopup", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 170, 230), nullptr, 0);
        wizard.Create(CRect(0, 0, 170, 230), this);
    }
    // Destroys the window while the wizard member and the WindowProc override still exist; in the
    // base destructor both would be gone.
    ~Popup() override { DestroyWindow(); }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == CKBWizard::kNotifyMessage) {
            ++notified;
            kind = wizard.GetCurSelKind();
            data = wizard.GetCurSelData();
            text = wizard.GetCurSelText();
            return 0;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

// Hot keys, then formulas, then products, as the program's searches give them.
void FakeSearch(const CString& text, std::vector<KBWizardEntry>& out, int& found) {
    // The third value tells the kinds apart: -1 for a hot key, 0 for a formula, otherwise a
    // product's number. The tests expect 1001 to come back as kind 1 with data 1001.
    const KBWizardEntry all[] = {
        {u"MA", u"", -1},           {u"MACD", u"Moving average convergence", 0}, {u"MA", u"Moving average", 0},
        {u"MTM", u"Momentum", 0},   {u"M1", u"Micro gold", 1001},
        {u"XAUUSD", u"Spot Gold", 1002},
    };
    found = 0;
    // A match anywhere in the code counts. "M" finds the first five entries but not XAUUSD, "MA"
    // finds three, and "Q" finds none.
    for (const auto& e : all)
        if (e.first.Find(text) >= 0) {
            out.push_back(e);
            ++found;
        }
    // Neither this word nor THIRTEEN occurs in a code above, so the lists get exactly 14 and 13
    // rows.
    if (text == u"MANY") {
        for (int i = 0; i < 14; ++i) out.push_back(KBWizardEntry{u"X", u"", i + 100});
        found = 14;
    }
    if (text == u"THIRTEEN") {
        for (int i = 0; i < 13; ++i) out.push_back(KBWizardEntry{u"X", u"", i + 100});
        found = 13;
    }
}

class KBWizardTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        popup = std::make_unique<Popup>();
        popup->wizard.SetSearch(FakeSearch);
    }
    void TearDown() override {
        // The windows must go before the base class takes down what they run on.
        popup.reset();
        ControlsTest::TearDown();
    }
    // Hands the key to the wizard without the message queue. TRUE means it was consumed; a key
    // answered with FALSE goes no further here, so the edit text stays as it was.
    BOOL Key(UINT vk) {
        MSG msg{popup->wizard.Edit().GetSafeHwnd(), WM_KEYDOWN, vk, 0, 0, {}};
        return popup->wizard.PreTranslateMessage(&msg);
    }
    // Gives -1 when no row is selected.
    int Selected() { return popup->wizard.List().GetNextItem(-1, LVNI_SELECTED); }
    std::unique_ptr<Popup> popup;
};

TEST_F(KBWizardTest, ListsMatchesInOrderAndSelectsAnExactOne) {
    popup->wizard.SetEditText(u"M");
    CCustomListCtrl& list = popup->wizard.List();
    ASSERT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(1, 0), CString(u"MACD"));
    EXPECT_EQ(list.GetItemText(1, 1), CString(u"Moving average convergence"));
    EXPECT_EQ(Selected(), 0);
    popup->wizard.SetEditText(u"MACD");
    ASSERT_EQ(list.GetItemCount(), 1);
    popup->wizard.SetEditText(u"MA");
    // "MA" is both a hot key and a formula: the first exact entry (the hot key) is selected.
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(popup->wizard.GetCurSelKind(), -1);
    EXPECT_EQ(popup->wizard.GetCurSelText(), CString(u"MA"));
}

TEST_F(KBWizardTest, ArrowKeysWrapAndEnterNotifies) {
    popup->wizard.SetEditText(u"M");
    EXPECT_TRUE(Key(VK_UP));  // from the first: the last
    EXPECT_EQ(Selected(), 4);
    EXPECT_TRUE(Key(VK_DOWN));  // from the last: the first
    EXPECT_EQ(Selected(), 0);
    // Wraps from row 0 to row 4, the M1 product, which Enter then reports.
    Key(VK_UP);
    EXPECT_FALSE(Key(VK_RETURN));  // not consumed
    EXPECT_EQ(popup->notified, 1);
    EXPECT_EQ(popup->kind, 1);
    EXPECT_EQ(popup->data, 1001);
    EXPECT_TRUE(popup->text.IsEmpty());  // no text for a product
    EXPECT_FALSE(Key('A'));
}

TEST_F(KBWizardTest, EmptyResultAndEmptyText) {
    popup->wizard.SetEditText(u"Q");
    EXPECT_EQ(popup->wizard.List().GetItemCount(), 0);
    // Enter notifies even with an empty list: kind and data change from 99 to -1 and 0.
    Key(VK_RETURN);
    EXPECT_EQ(popup->kind, -1);
    EXPECT_EQ(popup->data, 0);
    EXPECT_TRUE(popup->IsWindowVisible());
    // An empty text hides the popup, the wizard's parent, whereas a search without matches leaves
    // it open.
    popup->wizard.SetEditText(u"");
    EXPECT_FALSE(popup->IsWindowVisible());
}

TEST_F(KBWizardTest, SecondColumnMakesRoomForTheScrollBar) {
    popup->wizard.SetEditText(u"THIRTEEN");
    // Thirteen rows still fit. The fourteenth brings the scroll bar, and the column gives up 102 -
    // 86 = 16 pixels for it.
    EXPECT_EQ(popup->wizard.List().GetColumnWidth(1), 102);
    popup->wizard.SetEditText(u"MANY");
    EXPECT_EQ(popup->wizard.List().GetColumnWidth(1), 86);
}

TEST_F(KBWizardTest, CustomListRowColours) {
    CCustomListCtrl& list = popup->wizard.List();
    popup->wizard.SetEditText(u"M");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 200, 40);
    dc.SelectObject(&bmp);
    // Row 1 is drawn at y 0 to 19 and row 2 at 20 to 39, so the pixels read at y 5 and 25 belong
    // to different rows. Column 199 lies at the far right, clear of the text.
    for (int row : {1, 2}) {
        DRAWITEMSTRUCT di{};
        di.itemID = static_cast<UINT>(row);
        di.itemAction = ODA_DRAWENTIRE;
        di.hDC = dc.GetSafeHdc();
        di.rcItem = CRect(0, (row - 1) * 20, 200, row * 20);
        list.DrawItem(&di);
    }
    EXPECT_EQ(dc.GetPixel(199, 5), CCustomListCtrl::kOddBack);   // row 1
    EXPECT_EQ(dc.GetPixel(199, 25), CCustomListCtrl::kEvenBack);  // row 2
}

// The rows are drawn in the list's font: a six-letter code stays inside its 60-pixel column,
// with a gap before the name.
TEST_F(KBWizardTest, CodeColumnDrawnInTheListFont) {
    popup->wizard.SetEditText(u"XAU");
    CCustomListCtrl& list = popup->wizard.List();
    ASSERT_EQ(list.GetItemCount(), 1);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 200, 20);
    dc.SelectObject(&bmp);
    DRAWITEMSTRUCT di{};
    di.itemID = 0;
    di.itemAction = ODA_DRAWENTIRE;
    di.hDC = dc.GetSafeHdc();
    di.rcItem = CRect(0, 0, 200, row.Height());
    list.DrawItem(&di);
    // The background is sampled from the row itself, so counting ink does not depend on which row
    // colour was used.
    const COLORREF back = dc.GetPixel(199, 1);
    int codeInk = 0, gapInk = 0;
    for (int y = 0; y < row.Height(); ++y) {
        // Each differing pixel adds 1. Columns 50 and 51 are in neither count, so a glyph edge
        // there does not matter.
        for (int x = 0; x < 50; ++x) codeInk += dc.GetPixel(x, y) != back;
        for (int x = 52; x < 60; ++x) gapInk += dc.GetPixel(x, y) != back;
    }
    EXPECT_GT(codeInk, 20) << "the code is drawn";
    EXPECT_EQ(gapInk, 0) << "the code runs into the name";
}

}  // namespace
