#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "controls/TradeCombobox.h"
#include "platform/Utf.h"

namespace {

using Kind = CTradeCombobox::EditVerdict::Kind;

struct Handler : ITradeComboboxMessageHandler {
    int changed = 0;
    int killFocus = 0;
    void OnTradeComboChanged(UINT) override { ++changed; }
    void OnTradeComboKillFocus(UINT) override { ++killFocus; }
};

// The trade cells' set-up: two decimals, 0 to 9999.
void PriceRules(CTradeCombobox& c, double min = 0, double max = 9999, int decimals = 2) {
    c.m_dMax = max;
    c.m_dMin = min;
    c.m_nMaxDecimals = decimals;
    c.m_bDecimal = decimals > 0;
    c.m_bNumeric = 1;
}

TEST(TradeComboboxRules, EditTable) {
    struct Case {
        const char16_t* text;
        double min;
        double max;
        int decimals;
        Kind kind;
        const char16_t* replaced;
    };
    const Case cases[] = {
        {u"12.34", 0, 9999, 2, Kind::Report, u""},
        {u"12.345", 0, 9999, 2, Kind::Reject, u""},   // a third decimal
        {u"10000", 0, 9999, 2, Kind::Restore, u""},   // above the maximum
        {u"9999", 0, 9999, 2, Kind::Report, u""},     // the limit itself
        {u".", 0, 9999, 2, Kind::Replace, u"0."},     // a point first shows "0."
        {u"05", 0, 9999, 2, Kind::Replace, u"5"},     // a leading zero is dropped
        {u"00", 0, 9999, 2, Kind::Reject, u""},
        {u"00.", 0, 9999, 2, Kind::Reject, u""},
        {u"0.5", 0, 9999, 2, Kind::Report, u""},
        {u"1.2.", 0, 9999, 2, Kind::Reject, u""},     // a second point
        {u"12a", 0, 9999, 2, Kind::Reject, u""},      // a letter
        {u"-1", 0, 9999, 2, Kind::Reject, u""},       // no sign
        {u"", 0, 9999, 2, Kind::Report, u""},         // emptied: accepted and reported
        {u"1.5", 0, 9999, 0, Kind::Reject, u""},      // no decimals allowed
        {u"0", 1, 9999, 2, Kind::Reject, u""},        // "0" can never reach the minimum 1
        // The minimum is not held against a number still being typed.
        {u"1", 10, 9999, 0, Kind::Pending, u""},
        {u"15", 10, 9999, 0, Kind::Report, u""},
        {u"0", 0.01, 9999, 2, Kind::Pending, u""},
        {u"0.0", 0.01, 9999, 2, Kind::Pending, u""},
        {u"0.05", 0.01, 9999, 2, Kind::Report, u""},
        {u"0.00", 0.01, 9999, 2, Kind::Reject, u""},  // all decimals used, still below
        {u"9", 10, 50, 0, Kind::Reject, u""},         // 90.. passes the maximum
        {u"5", 10, 99, 0, Kind::Pending, u""},        // 50 .. 59 is within
        // A comma is the decimal point as typed in many languages: written as the point.
        {u"0,", 0, 9999, 2, Kind::Replace, u"0."},
        {u"0,1", 0, 9999, 2, Kind::Replace, u"0.1"},
        {u"12,34", 0, 9999, 2, Kind::Replace, u"12.34"},
        {u",", 0, 9999, 2, Kind::Replace, u"0."},
        {u"0,", 0.01, 9999, 2, Kind::Replace, u"0."},  // on its way to the minimum
        {u"12,345", 0, 9999, 2, Kind::Reject, u""},    // a third decimal still
        {u"1.2,", 0, 9999, 2, Kind::Reject, u""},      // a second mark
        {u"1,2,", 0, 9999, 2, Kind::Reject, u""},
        {u"1,5", 0, 9999, 0, Kind::Reject, u""},       // no decimals allowed
    };
    for (const Case& c : cases) {
        CTradeCombobox combo;
        PriceRules(combo, c.min, c.max, c.decimals);
        const CString text(c.text);
        const auto v = combo.CheckEdit(text, text.GetLength());
        EXPECT_EQ(v.kind, c.kind) << platform::Utf16ToUtf8(std::u16string_view(text.GetString())) << " min " << c.min;
        if (c.kind == Kind::Replace) { EXPECT_EQ(v.text, CString(c.replaced)); }
    }
}

TEST(TradeComboboxRules, PasteOfGarbageIsRefusedWhereverTheCaretIs) {
    CTradeCombobox combo;
    PriceRules(combo);
    // The value check reads the leading number, so the character check catches the rest.
    EXPECT_EQ(combo.CheckEdit(u"12x", 3).kind, Kind::Reject);
    EXPECT_EQ(combo.CheckEdit(u"1x2", 2).kind, Kind::Reject);
    EXPECT_EQ(combo.CheckEdit(u"abc", 3).kind, Kind::Reject);
}

TEST(TradeComboboxRules, CharacterRule) {
    CTradeCombobox combo;
    EXPECT_TRUE(combo.IsCharAllowed('x'));  // not numeric: anything
    combo.m_bNumeric = 1;
    EXPECT_TRUE(combo.IsCharAllowed('.'));
    EXPECT_TRUE(combo.IsCharAllowed(','));
    EXPECT_FALSE(combo.IsCharAllowed('x'));
    EXPECT_TRUE(combo.IsCharAllowed(8));
    combo.m_bDecimal = 1;
    combo.m_nMaxDecimals = 0;
    EXPECT_FALSE(combo.IsCharAllowed('.'));
    combo.m_bLetters = 1;
    EXPECT_TRUE(combo.IsCharAllowed('x'));
    EXPECT_FALSE(combo.IsCharAllowed('-'));
}

class TradeComboboxTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(200, 100);
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 150, 200), host.get(), 77));
        PriceRules(combo);
        combo.SetFocus();
    }
    void TearDown() override {
        combo.DestroyWindow();
        host.reset();
        ControlsTest::TearDown();
    }
    CString Text() const {
        CString s;
        combo.GetWindowText(s);
        return s;
    }
    void Type(const char16_t* text) {
        platform::testinput::TypeText(combo.GetSafeHwnd(), text);
        Pump();
    }
    std::unique_ptr<HostWnd> host;
    CTradeCombobox combo;
    Handler handler;
};

TEST_F(TradeComboboxTest, TypingKeepsOnlyValidPricesAndReportsEachAcceptedChange) {
    combo.m_nNotifyMsg = WM_USER + 300;
    Type(u"12.345");
    EXPECT_EQ(Text(), CString(u"12.34"));
    EXPECT_EQ(combo.GetLastText(), CString(u"12.34"));
    EXPECT_EQ(host->Count(WM_USER + 300), 5);  // 1, 12, 12., 12.3, 12.34
}

// "0,10" typed is 0.10, reported as such; a refused key is heard and the text stays.
TEST_F(TradeComboboxTest, ACommaTypedIsTheDecimalPointAndARefusedKeyIsHeard) {
    combo.m_pHandler = &handler;
    Type(u"0,10");
    EXPECT_EQ(Text(), CString(u"0.10"));
    EXPECT_EQ(combo.GetLastText(), CString(u"0.10"));
    combo.SetWindowText(u"");
    Type(u"0");
    const int beeps = platform::testinput::BeepCount();
    Type(u";");
    EXPECT_EQ(Text(), CString(u"0"));
    EXPECT_EQ(platform::testinput::BeepCount(), beeps + 1);
}

TEST_F(TradeComboboxTest, LeadingZeroAndPointFirst) {
    combo.m_pHandler = &handler;
    Type(u"05");
    EXPECT_EQ(Text(), CString(u"5"));
    EXPECT_EQ(handler.changed, 2);  // "0", then "05" written back as "5"
    Type(u"00");  // "500" is fine; a field of "00" is not possible from here
    EXPECT_EQ(Text(), CString(u"500"));
}

TEST_F(TradeComboboxTest, MinimumIsCheckedWhenTypingEnds) {
    combo.m_pHandler = &handler;
    combo.m_dMin = 10;
    combo.m_nMaxDecimals = 0;
    combo.m_bDecimal = 0;
    Type(u"15");
    EXPECT_EQ(Text(), CString(u"15"));
    EXPECT_EQ(handler.changed, 1);  // "1" waits, "15" is reported
    // Now type a lone "3" over it and leave: below the minimum, "15" comes back.
    combo.SetEditSel(0, -1);
    Type(u"3");
    EXPECT_EQ(Text(), CString(u"3"));
    host->SetFocus();
    Pump();
    EXPECT_EQ(Text(), CString(u"15"));
    EXPECT_EQ(handler.killFocus, 1);
}

TEST_F(TradeComboboxTest, SelectionWithAHandlerCallsItOnceAndPostsNothing) {
    combo.m_pHandler = &handler;
    combo.m_nNotifyMsg = WM_USER + 300;
    combo.AddString(u"1.50");
    combo.AddString(u"2.50");
    combo.SetCurSel(1);
    host->SendMessage(WM_COMMAND, MAKEWPARAM(77, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.GetSafeHwnd()));
    Pump();
    EXPECT_EQ(handler.changed, 1);
    EXPECT_EQ(host->Count(WM_USER + 300), 0);
    EXPECT_EQ(combo.GetLastText(), CString(u"2.50"));
}

}  // namespace
