// Numbers as the program reads and writes them: a point whatever the locale, a comma read as the
// point, and kept amounts that do not read back as written refused.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>

#include <locale.h>

#include "platform/CString.h"
#include "platform/DecimalText.h"
#include "platform/Utf.h"

namespace {

TEST(DecimalText, ReadingTable) {
    const struct {
        const char16_t* text;
        std::optional<double> whole;  // ParseDecimal
        std::optional<double> kept;   // ParseKeptDecimal
        double leading;               // LeadingDecimal
    } cases[] = {
        {u"0.10", 0.10, 0.10, 0.10},
        {u"0,10", 0.10, 0.10, 0.10},
        {u"1,00", 1.0, 1.0, 1.0},
        {u",5", 0.5, 0.5, 0.5},
        {u" -2200,50 ", -2200.5, -2200.5, -2200.5},
        {u"+3", 3.0, 3.0, 3.0},
        {u"010", 10.0, std::nullopt, 10.0},  // what a lost comma left: never a kept amount
        {u"-05.5", -5.5, std::nullopt, -5.5},
        {u"0", 0.0, 0.0, 0.0},
        {u"1.000,50", std::nullopt, std::nullopt, 1.0},  // two marks: no number of ours
        {u"1,2,3", std::nullopt, std::nullopt, 1.0},
        {u"12kg", std::nullopt, std::nullopt, 12.0},
        {u"1e5", std::nullopt, std::nullopt, 100000.0},
        {u"0x10", std::nullopt, std::nullopt, 0.0},       // never hexadecimal
        {u"nan", std::nullopt, std::nullopt, 0.0},
        {u"inf", std::nullopt, std::nullopt, 0.0},
        {u"", std::nullopt, std::nullopt, 0.0},
        {u".", std::nullopt, std::nullopt, 0.0},
        {u"-", std::nullopt, std::nullopt, 0.0},
        {u"２", std::nullopt, std::nullopt, 0.0},          // a full-width digit is no digit here
    };
    for (const auto& c : cases) {
        const std::u16string_view t(c.text);
        const std::string name = platform::Utf16ToUtf8(t);
        EXPECT_EQ(platform::ParseDecimal(t), c.whole) << name;
        EXPECT_EQ(platform::ParseKeptDecimal(t), c.kept) << name;
        EXPECT_DOUBLE_EQ(platform::LeadingDecimal(t), c.leading) << name;
    }
}

// Whatever locale the thread runs in, the program writes a point and reads its own writing back.
TEST(DecimalText, WritingIgnoresTheLocale) {
    locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(comma, static_cast<locale_t>(nullptr)) << "de_DE.UTF-8 is not installed: scripts/install-deps.sh generates it";
    const locale_t old = uselocale(comma);
    CString s;
    s.Format(u"%.2f|%f|%g|%d", 1.0, 0.1, 2.5, 7);
    const std::string formatted = platform::FormatDecimal(2200.5, 2);
    uselocale(old);
    freelocale(comma);
    EXPECT_EQ(platform::Utf16ToUtf8(s.view()), "1.00|0.100000|2.5|7");
    EXPECT_EQ(formatted, "2200.50");
    EXPECT_EQ(platform::FormatDecimal(0.1, 2), "0.10");
    EXPECT_EQ(platform::FormatDecimal(-3, 0), "-3");
    // The process's numbers stay in the C locale once the application object has been made.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
