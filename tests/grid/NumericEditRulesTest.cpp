// The numeric entry rules of the in-place editor, change by change as a person types.
#include <gtest/gtest.h>

#include "grid/NumericEditRules.h"

namespace {

using Rules = CNumericEditRules;

// Types `keys` one character at a time into an editor holding `start`, applying the rules the
// way the editor does; returns the text the editor shows at the end.
CString Type(const Rules::Options& o, const CString& start, const char16_t* keys, bool* sawSelect = nullptr) {
    // `window` is what the editor shows and `last` is the last accepted text, which a refusal puts
    // back. They differ while a key is being judged.
    CString window = start, last = start;
    for (const char16_t* k = keys; *k; ++k) {
        if (!Rules::PassesFilter(*k, o, false)) continue;
        CString typed = window;
        if (sawSelect && *sawSelect) typed.Empty();  // a selected text is replaced by the key
        // The flag works both ways: on entry it says whether the text is selected, and on return
        // whether it was left selected. A key uses the selection up, and the rules may set it
        // again below.
        if (sawSelect) *sawSelect = false;
        if (*k == VK_BACK)
            typed = typed.Left(typed.GetLength() - 1);
        else
            typed += *k;
        window = typed;
        auto out = Rules::CheckChange(typed, last, o, nullptr);
        // When the rules change the text they can ask to judge the result again. The limit of four
        // rounds keeps a rule that always asks for another from hanging the test.
        for (int guard = 0; guard < 4; ++guard) {
            if (out.kind == Rules::Outcome::Refuse) {
                window = last;
                break;
            }
            if (out.kind == Rules::Outcome::Keep) break;
            if (out.kind == Rules::Outcome::Replace) window = out.text;
            if (out.select && sawSelect) *sawSelect = true;
            // The accepted text is recorded before the window is emptied, so `last` can hold
            // something while nothing is shown.
            last = out.last;
            if (out.emptyWindow) window.Empty();
            if (!out.recheck) break;
            out = Rules::CheckChange(window, last, o, nullptr);
        }
    }
    return window;
}

Rules::Options Decimal2() {
    Rules::Options o;
    o.numeric = true;
    o.decimalPoint = true;
    o.decimals = 2;
    return o;
}

}  // namespace

TEST(NumericEditRules, TypingCases) {
    struct Case {
        const char16_t* keys;
        const char16_t* shows;
        const char* why;
    };
    // Each key is judged as it comes. For 007, the second zero makes 00, which is refused and
    // leaves 0; the 7 then makes 07, which is cut to 7. For 1.2.3, the text 1.2. is refused and
    // goes back to 1.2, so the 3 gives 1.23.
    const Case cases[] = {
        {u"1.234", u"1.23", "decimals beyond two are cut"},
        {u".5", u"0.5", "a lone point becomes 0. and goes on"},
        {u"00", u"0", "the second zero is refused"},
        {u"007", u"7", "after the refused zero the leading zero is dropped"},
        {u"07", u"7", "a leading zero is dropped"},
        {u"1.2.3", u"1.23", "a second point is refused"},
        {u"12a4", u"124", "letters do not pass"},
        {u"123456789", u"123456789", "the default range takes any non-negative number"},
        {u"0,10", u"0.10", "a comma is the decimal point"},
        {u",5", u"0.5", "a lone comma becomes 0. as the point does"},
        {u"1,2,3", u"1.23", "a second mark is refused, never dropped to join the digits"},
        {u"1,234", u"1.23", "decimals after a comma are cut as after a point"},
    };
    for (const Case& c : cases) EXPECT_EQ(Type(Decimal2(), u"", c.keys), CString(c.shows)) << c.why;
}

TEST(NumericEditRules, OutOfRangeReformatsToTheMinimum) {
    Rules::Options o;
    o.numeric = true;
    o.decimalPoint = true;
    o.decimals = 1;
    o.maximum = 100;
    o.reformat = true;
    bool selected = false;
    // 1 and 15 are within 100 and stay. 150 is over it, so the text becomes the minimum written
    // with one decimal, 0.0.
    EXPECT_EQ(Type(o, u"", u"150", &selected), CString(u"0.0"));
    EXPECT_TRUE(selected) << "the minimum is selected so the next key replaces it";
}

TEST(NumericEditRules, BelowTheMinimumWithoutReformatEmpties) {
    Rules::Options o;
    o.numeric = true;
    o.minimum = 10;
    // The text is judged as it stands, so a 5 is cleared at once although it could be the start of
    // 50.
    EXPECT_EQ(Type(o, u"", u"5"), CString());
}

TEST(NumericEditRules, FilterByOptions) {
    // The third argument is the edit control's number style. It limits plain options to digits,
    // while the calls with false leave the choice to the options.
    Rules::Options plain;
    EXPECT_TRUE(Rules::PassesFilter('x', plain, false)) << "not numeric: everything";
    EXPECT_FALSE(Rules::PassesFilter('x', plain, true)) << "the number style: digits";
    Rules::Options letters;
    letters.letters = true;
    EXPECT_TRUE(Rules::PassesFilter('x', letters, false));
    EXPECT_FALSE(Rules::PassesFilter('-', letters, false));
    Rules::Options whole;
    whole.numeric = true;
    whole.decimalPoint = true;
    whole.decimals = 0;
    EXPECT_FALSE(Rules::PassesFilter('.', whole, false)) << "no decimals: no point";
    // Backspace arrives as a character like the others, so the filter has to let it through or
    // nothing could be deleted.
    EXPECT_TRUE(Rules::PassesFilter(VK_BACK, whole, false));
}

TEST(NumericEditRules, ParentRefusalRestoresTheLastText) {
    Rules::Options o = Decimal2();
    o.askParent = true;
    // The callback stands in for the parent window and rejects exactly 12, so the refusal comes
    // from the parent and not from the number rules, which take 13 just below.
    const auto out = Rules::CheckChange(u"12", u"1", o, [](const CString& t) { return t != CString(u"12"); });
    EXPECT_EQ(out.kind, Rules::Outcome::Refuse);
    EXPECT_EQ(out.text, CString(u"1"));
    const auto ok = Rules::CheckChange(u"13", u"1", o, [](const CString&) { return true; });
    EXPECT_EQ(ok.kind, Rules::Outcome::Accept);
    // On acceptance the new text becomes the one that a later refusal would restore.
    EXPECT_EQ(ok.last, CString(u"13"));
}
