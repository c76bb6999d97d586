// The trade windows' numeric edit: steps kept inside the range, written with the edit's decimals.
#include <gtest/gtest.h>

#include "lang/TextRes.h"
#include "outside/control/TradeEdit2.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

TEST(TradeEdit2, StepsStayInTheRangeWithTheDecimals) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"EditOwner", u"", WS_POPUP, CRect(0, 0, 200, 50), nullptr, 0));
    CTradeEdit2 edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &owner, 1338));
    const struct {
        double min, max;
        int decimals;
        const char* text;
        double step;  // positive: AddValue, negative: MinusValue
        const char* after;
    } cases[] = {
        {0.01, 5, 2, "1.00", 0.5, "1.50"},
        {0.01, 5, 2, "4.80", 0.5, "5.00"},      // held at the maximum
        {0.01, 5, 2, "0.20", -0.5, "0.01"},     // held at the minimum
        {0.01, 5, 2, "", 0.5, "0.01"},          // nothing typed: the minimum
        {0.01, 5, 2, "  ", -0.5, "0.01"},
        {0, 100, 0, "12abc", 1, "13"},          // the leading number counts
        {0, 100, 0, "abc", 1, "1"},
        {0, 0, 3, "7", 1.5, "8.500"},           // no maximum set
        {1, 99999.999, 3, "2000.5", -0.001, "2000.499"},
    };
    for (const auto& c : cases) {
        edit.SetRange(c.min, c.max);
        edit.SetDecimals(c.decimals);
        edit.SetWindowText(CString(c.text));
        if (c.step > 0) edit.AddValue(c.step);
        else edit.MinusValue(-c.step);
        CString now;
        edit.GetWindowText(now);
        EXPECT_EQ(platform::Utf16ToUtf8(now.view()), c.after) << c.text << " step " << c.step;
    }
    edit.SetWindowText(u"12.5kg");
    EXPECT_DOUBLE_EQ(edit.GetValue(), 12.5);
    edit.DestroyWindow();
    owner.DestroyWindow();
}

// Keys a person types: only a number of the edit's decimals gets in, signed only when the range
// goes below zero; a comma is the decimal point; every refused key is heard and shown under the
// edit, and nothing typed after it joins the text ("0;10" never reads "010", ten lots) until
// Backspace takes the refusal back; text the program sets is not checked.
TEST(TradeEdit2, TypingKeepsToANumberOfItsDecimals) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"EditOwner", u"", WS_POPUP, CRect(0, 0, 200, 50), nullptr, 0));
    owner.ShowWindow(SW_SHOW);
    CTradeEdit2 edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &owner, 1338));
    const struct {
        double min;
        int decimals;
        const char16_t* typed;
        const char* shown;
        double value;
        int beeps;  // keys refused
    } cases[] = {
        {0, 2, u"12.345", "12.34", 12.34, 1},  // a third decimal does not get in
        {0, 2, u"1a2b", "1", 1, 3},            // letters do not, nor what follows them
        {0, 0, u"7.5", "7", 7, 2},             // no decimal point without decimals
        {0, 2, u"-3", "", 0, 2},               // no sign while the range starts at 0
        {-999999.0, 1, u"-3.25", "-3.2", -3.2, 1},
        {0, 3, u"1.2.3", "1.2", 1.2, 2},
        // A comma is the decimal point as many languages write it: never dropped so that the
        // digits around it join ("0,10" once became "010", ten lots).
        {0, 2, u"0,10", "0.10", 0.10, 0},
        {0, 2, u",5", ".5", 0.5, 0},
        {-999999.0, 2, u"-2200,5", "-2200.5", -2200.5, 0},
        {0, 3, u"1,2,3", "1.2", 1.2, 2},
        {0, 2, u"1.2,", "1.2", 1.2, 1},
        {0, 0, u"7,5", "7", 7, 2},  // no decimals: refused, and heard
        {0, 2, u"0;10", "0", 0, 3},
    };
    const auto text = [&] {
        CString now;
        edit.GetWindowText(now);
        return platform::Utf16ToUtf8(now.view());
    };
    for (const auto& c : cases) {
        edit.SetRange(c.min, 999999);
        edit.SetDecimals(c.decimals);
        edit.SetWindowText(u"");
        edit.SetFocus();
        const int beeps = platform::testinput::BeepCount();
        platform::testinput::TypeText(edit.GetSafeHwnd(), c.typed);
        platform::PumpPending();
        const std::string typed = platform::Utf16ToUtf8(std::u16string_view(c.typed));
        EXPECT_EQ(text(), c.shown) << typed;
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << typed;
        EXPECT_EQ(platform::testinput::BeepCount() - beeps, c.beeps) << typed;
        CString title, why;
        EXPECT_EQ(platform::GetBalloonTip(edit.GetSafeHwnd(), &title, &why), c.beeps > 0) << typed;
        if (c.beeps > 0) {
            EXPECT_EQ(title, LANG_TEXT(43200)) << typed;
            EXPECT_EQ(why, LANG_TEXT(c.decimals > 0 ? 43204 : 43208)) << typed;
        }
    }

    // Backspace takes the refused character back and deletes nothing; the typing goes on.
    edit.SetRange(0, 999999);
    edit.SetDecimals(2);
    edit.SetWindowText(u"");
    platform::testinput::TypeText(edit.GetSafeHwnd(), u"0;1");
    platform::PumpPending();
    EXPECT_EQ(text(), "0");
    EXPECT_TRUE(platform::IsTypingRefused(edit.GetSafeHwnd()));
    platform::testinput::TypeKey(edit.GetSafeHwnd(), VK_BACK, u"\b");
    platform::PumpPending();
    EXPECT_EQ(text(), "0");
    EXPECT_FALSE(platform::IsTypingRefused(edit.GetSafeHwnd()));
    EXPECT_FALSE(platform::GetBalloonTip(edit.GetSafeHwnd()));
    platform::testinput::TypeText(edit.GetSafeHwnd(), u",10");
    platform::PumpPending();
    EXPECT_EQ(text(), "0.10");
    // Moving the caret ends the refusal too, and the key moves it.
    platform::testinput::TypeText(edit.GetSafeHwnd(), u"x");
    platform::testinput::TypeKey(edit.GetSafeHwnd(), VK_HOME);
    platform::testinput::TypeText(edit.GetSafeHwnd(), u"1");
    platform::PumpPending();
    EXPECT_EQ(text(), "10.10");

    // The program's own words stay possible, and they are no refusal: no balloon, nothing held,
    // the next key typed goes in (a pending price set over a deviation box once held it).
    edit.SetWindowText(u"None");
    EXPECT_EQ(text(), "None");
    edit.SetSel(0, -1);
    edit.ReplaceSel(u"1199.875");
    platform::PumpPending();
    EXPECT_FALSE(platform::IsTypingRefused(edit.GetSafeHwnd()));
    EXPECT_FALSE(platform::GetBalloonTip(edit.GetSafeHwnd()));
    edit.SetSel(0, -1);
    platform::testinput::TypeText(edit.GetSafeHwnd(), u"1300");
    platform::PumpPending();
    EXPECT_EQ(text(), "1300");
    edit.DestroyWindow();
    owner.DestroyWindow();
}

}  // namespace
