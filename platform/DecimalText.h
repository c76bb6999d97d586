// Numbers as the program reads and writes them: a decimal point, whatever the environment's locale.
// A person may type a comma for the point (Vietnamese and many other languages write one), so a
// comma in a number the user typed or a file of an earlier build kept is read as the point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// '.' for a typed decimal mark (a point or a comma), else the character itself.
constexpr char16_t AsDecimalPoint(char16_t c) { return c == u',' ? u'.' : c; }

// The text with a comma written for the point, when it has one comma and no point; else as it is.
std::u16string WithDecimalPoint(std::u16string_view text);

// The whole text as a number: spaces around, an optional sign, digits with at most one decimal
// mark (a point, or a comma for it) and a digit on at least one side. Anything else is no number.
std::optional<double> ParseDecimal(std::u16string_view text);
std::optional<double> ParseDecimal(std::string_view text);

// A number the program kept in a file or blob, read back: as ParseDecimal (a comma is the point an
// earlier build wrote under a comma locale), but a text no build writes for an amount - a zero
// before another digit, "010", as a lost comma left it - is no number.
std::optional<double> ParseKeptDecimal(std::u16string_view text);

// The leading number of the text as the C runtime's conversion reads it in the C locale, a comma
// taken for the point as above; 0 when there is none, or when it is not finite.
double LeadingDecimal(std::u16string_view text);
double LeadingDecimal(std::string_view text);

// The toolkit's application object sets the C library's locale from the environment (LANG,
// LC_ALL); right after it is made, numbers go back to the C locale's (a point, no grouping) for the
// C library's conversions and for the toolkit's default locale, so no conversion of the program
// follows the environment. Text and its other categories keep the environment's.
void UseProgramNumbers();

// The value with the decimals, a point for the mark ("%.*f" in the C locale).
std::string FormatDecimal(double value, int decimals);

}  // namespace platform
