/*
 * Turns text into doubles and back with a point as the decimal mark, independent of the
 * environment's locale when reading. The strict readers check each character themselves and return
 * nullopt for a bad one; the lenient ones take the number the text starts with and fall back to 0.
 * Both end in Leading, which does the conversion. The narrow overloads widen ASCII to UTF-16
 * first, so the rules are written once.
 */
#include "platform/DecimalText.h"

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The ASCII of the text with the comma rule applied; a character beyond ASCII ends it.
std::string Ascii(std::u16string_view text) {
    // The comma rule sees the whole text before the cut: "1,234,567" keeps its commas, so Leading
    // stops at the first one and gives 1.
    const std::u16string t = WithDecimalPoint(text);
    std::string out;
    out.reserve(t.size());
    for (const char16_t c : t) {
        if (c >= 0x80) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The longest number at the start of s (after spaces): sign, digits, point, digits, exponent.
// Read with from_chars, which never follows the locale.
double Leading(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(static_cast<char16_t>(s[i]))) ++i;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off here and applied to the result.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    double v = 0;
    const char* first = s.data() + i;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v, std::chars_format::general);
    // The general format also accepts "inf" and "nan", and a number out of range sets ec; these
    // become 0, like text with no number.
    if (ec != std::errc() || end == first || !std::isfinite(v)) return 0.0;
    return negative ? -v : v;
}

}  // namespace

std::u16string WithDecimalPoint(std::u16string_view text) {
    std::u16string out(text);
    const std::size_t comma = out.find(u',');
    // "1,5" becomes "1.5", but "1,234,567" and "1,234.5" stay as they are, since a comma there may
    // group digits.
    if (comma != std::u16string::npos && out.find(u',', comma + 1) == std::u16string::npos &&
        out.find(u'.') == std::u16string::npos)
        out[comma] = u'.';
    return out;
}

std::optional<double> ParseDecimal(std::u16string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    std::string s;
    std::size_t i = b;
    if (i < e && (text[i] == u'+' || text[i] == u'-')) s.push_back(static_cast<char>(text[i++]));
    int digits = 0, marks = 0;
    // Digits and one mark pass, so "1e5" and "1,234.5" are refused, while "12," reaches Leading as
    // "12.".
    for (; i < e; ++i) {
        const char16_t c = text[i];
        if (IsDigit(c)) {
            ++digits;
            s.push_back(static_cast<char>(c));
        } else if ((c == u'.' || c == u',') && ++marks == 1) {
            s.push_back('.');
        } else {
            return std::nullopt;
        }
    }
    // Refuses empty or blank text and a sign or mark standing alone.
    if (digits == 0) return std::nullopt;
    const double v = Leading(s);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<double> ParseKeptDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    // Tested after spaces and sign, so "-05" is refused while "0" and "0.5" go on to ParseDecimal.
    if (i + 1 < text.size() && text[i] == u'0' && IsDigit(text[i + 1])) return std::nullopt;
    return ParseDecimal(text);
}

std::optional<double> ParseDecimal(std::string_view text) {
    std::u16string wide;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        wide.push_back(static_cast<char16_t>(c));
    }
    return ParseDecimal(std::u16string_view(wide));
}

double LeadingDecimal(std::u16string_view text) { return Leading(Ascii(text)); }

double LeadingDecimal(std::string_view text) {
    std::u16string wide;
    for (const char c : text) {
        // A byte beyond ASCII ends the number here, where the strict overload refuses the whole
        // text.
        if (static_cast<unsigned char>(c) >= 0x80) break;
        wide.push_back(static_cast<char16_t>(c));
    }
    return LeadingDecimal(std::u16string_view(wide));
}

void UseProgramNumbers() {
    // setlocale acts on the whole process and can race with threads reading the locale, so this
    // belongs at startup.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

std::string FormatDecimal(double value, int decimals) {
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
        return buf;
    }
    // to_chars writes no terminating zero, so the string is built from the range it filled.
    return std::string(buf, end);
}

}  // namespace platform
