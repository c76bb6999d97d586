/*
 * Turns a printf-style format and an array of typed arguments into text. The work is done in
 * UTF-16 for both format widths: literal text is copied across, each conversion is parsed into a
 * Spec, and arguments are taken strictly in order. Strings and characters are cut and padded here,
 * while numbers go to the C library through a rebuilt narrow specification, with the thread
 * switched to the "C" locale for that call. The wide entry point returns the result as it is; the
 * narrow one converts it to UTF-8 at the end.
 */
#include "platform/CString.h"

#include <clocale>
#include <cstdio>
#include <cstring>

#include <locale.h>

#include "platform/Utf.h"

namespace platform {


namespace {

// One parsed conversion. Width and precision hold -1 while absent, because 0 is a real value:
// "%.0f" must differ from "%f".
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool longLong = false;
    bool shortArg = false;
    bool longArg = false;  // 'l': wide in a narrow format, narrow text stays narrow
    char conv = 0;
};

// Pads a UTF-16 text to the width with the flags ('-' left-justifies).
std::u16string Pad(std::u16string text, const Spec& sp) {
    // Counts UTF-16 units, and pads with spaces whatever the other flags say: "ab" at width 5
    // becomes three spaces and "ab". The test also keeps the subtraction below from wrapping.
    if (sp.width > 0 && static_cast<int>(text.size()) < sp.width) {
        const std::u16string fill(static_cast<std::size_t>(sp.width) - text.size(), u' ');
        if (sp.flags.find('-') != std::string::npos)
            text += fill;
        else
            text = fill + text;
    }
    return text;
}

// Numbers are written as the program writes them, a point for the decimal mark, whatever locale
// the process or the thread runs in.
class CLocaleScope {
public:
    // uselocale changes the calling thread only and returns the locale it replaces, which the
    // destructor puts back on every way out of the scope.
    CLocaleScope() : old_(uselocale(Locale())) {}
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t Locale() {
        // Created on first use and kept for the life of the process, so no scope can be left with
        // a freed locale.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t old_;
};

// Formats one number. spec arrives without length modifier or conversion letter, and both are
// added here to match the 64-bit or double value really passed: "%08" with 'X' becomes "%08llX".
std::string Snprintf(const std::string& spec, const FormatArg& a, char conv) {
    const CLocaleScope cLocale;
    char buf[512];
    int n = 0;
    switch (conv) {
        case 'd':
        case 'i': {
            long long v = a.kind == FormatArg::Kind::Int ? a.i : static_cast<long long>(a.u);
            // A floating argument under an integer conversion is converted, not reinterpreted: 3.9
            // prints as 3.
            if (a.kind == FormatArg::Kind::Double) v = static_cast<long long>(a.d);
            n = std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), v);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v = a.kind == FormatArg::Kind::UInt ? a.u : static_cast<unsigned long long>(a.i);
            if (a.kind == FormatArg::Kind::Double) v = static_cast<unsigned long long>(a.d);
            n = std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), v);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // Integers are widened to double because the C library reads a double for these
            // letters; 5 under "%.2f" gives "5.00".
            double v = a.kind == FormatArg::Kind::Double ? a.d
                       : a.kind == FormatArg::Kind::Int  ? static_cast<double>(a.i)
                                                          : static_cast<double>(a.u);
            n = std::snprintf(buf, sizeof buf, (spec + conv).c_str(), v);
            break;
        }
        case 'p':
            n = std::snprintf(buf, sizeof buf, "%p", a.p);
            break;
        default:
            // An unknown letter yields no text, although FormatCore has already taken an argument
            // for it.
            return std::string();
    }
    if (n < 0) return std::string();
    // snprintf returns the length it needed without the terminator, so 511 still fits the buffer
    // and 512 does not.
    if (static_cast<std::size_t>(n) >= sizeof buf) {
        // A huge width or precision: format again into a buffer of the right size.
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        if (conv == 'd' || conv == 'i')
            std::snprintf(big.data(), big.size(), (spec + "lld").c_str(), a.kind == FormatArg::Kind::Int ? a.i : static_cast<long long>(a.u));
        else if (conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G' || conv == 'a' || conv == 'A')
            std::snprintf(big.data(), big.size(), (spec + conv).c_str(), a.kind == FormatArg::Kind::Double ? a.d : static_cast<double>(a.i));
        else
            std::snprintf(big.data(), big.size(), (spec + "ll" + conv).c_str(), a.kind == FormatArg::Kind::UInt ? a.u : static_cast<unsigned long long>(a.i));
        // Drops the extra byte that held the terminator.
        big.resize(static_cast<std::size_t>(n));
        return big;
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

// Formats into UTF-16; `wideDefault` says whether %s means a wide string (wide format) or narrow.
template <class CharT>
std::u16string FormatCore(std::basic_string_view<CharT> fmt, const FormatArg* args, std::size_t count, bool wideDefault) {
    std::u16string out;
    std::size_t next = 0;
    // Hands out the arguments in order. Past the end it gives an integer 0, so a missing "%d"
    // prints 0 and a missing "%s" prints nothing.
    auto take = [&]() -> FormatArg {
        if (next < count) return args[next++];
        ++next;
        return FormatArg{FormatArg::Kind::Int};
    };
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        const CharT c = fmt[i];
        if (c != '%') {
            if constexpr (std::is_same_v<CharT, char16_t>) {
                out.push_back(c);
            } else {
                // Copy the run of narrow text at once so multi-byte UTF-8 converts correctly.
                std::size_t j = i;
                while (j < fmt.size() && fmt[j] != '%') ++j;
                out += Utf8ToUtf16(std::string_view(fmt.data() + i, j - i));
                // Stops one short, since the loop's own increment then lands on the '%' or the
                // end.
                i = j - 1;
            }
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        Spec sp;
        // k reads ahead while i stays on the '%', so an unfinished conversion can still be copied
        // out from its start.
        std::size_t k = i + 1;
        while (k < fmt.size() && std::strchr("-+ #0", static_cast<char>(fmt[k])) && fmt[k] != 0) sp.flags.push_back(static_cast<char>(fmt[k++]));
        if (k < fmt.size() && fmt[k] == '*') {
            const FormatArg a = take();
            sp.width = static_cast<int>(a.kind == FormatArg::Kind::Int ? a.i : static_cast<std::int64_t>(a.u));
            // A negative '*' width means left-justified: -8 becomes the '-' flag with width 8.
            if (sp.width < 0) {
                sp.flags.push_back('-');
                sp.width = -sp.width;
            }
            ++k;
        } else {
            while (k < fmt.size() && fmt[k] >= '0' && fmt[k] <= '9') sp.width = (sp.width < 0 ? 0 : sp.width) * 10 + (fmt[k++] - '0');
        }
        if (k < fmt.size() && fmt[k] == '.') {
            ++k;
            // A point without digits means precision 0. A negative value from '*' fails the later
            // >= 0 tests and so counts as absent.
            sp.precision = 0;
            if (k < fmt.size() && fmt[k] == '*') {
                const FormatArg a = take();
                sp.precision = static_cast<int>(a.kind == FormatArg::Kind::Int ? a.i : static_cast<std::int64_t>(a.u));
                ++k;
            } else {
                while (k < fmt.size() && fmt[k] >= '0' && fmt[k] <= '9') sp.precision = sp.precision * 10 + (fmt[k++] - '0');
            }
        }
        // Length modifiers: h, hh, l, ll, L, I64, I32, I, z, j, t.
        while (k < fmt.size()) {
            const CharT m = fmt[k];
            if (m == 'h') {
                sp.shortArg = true;
                ++k;
            } else if (m == 'l') {
                if (sp.longArg) sp.longLong = true;
                sp.longArg = true;
                ++k;
            } else if (m == 'L' || m == 'z' || m == 'j' || m == 't' || m == 'q') {
                sp.longLong = true;
                ++k;
            } else if (m == 'I') {
                ++k;
                // In "%I64d" this steps over "64" and leaves 'd' as the conversion letter.
                if (k + 1 < fmt.size() && ((fmt[k] == '6' && fmt[k + 1] == '4') || (fmt[k] == '3' && fmt[k + 1] == '2'))) k += 2;
            } else {
                break;
            }
        }
        if (k >= fmt.size()) {
            // A dangling '%' prints as is.
            for (std::size_t j = i; j < fmt.size(); ++j) out.push_back(static_cast<char16_t>(fmt[j]));
            break;
        }
        sp.conv = static_cast<char>(fmt[k]);
        // Moves i onto the conversion letter, so the loop goes on with the character after it.
        i = k;
        switch (sp.conv) {
            case 's':
            case 'S': {
                const FormatArg a = take();
                // 's' in a wide format (or with 'l') is wide; 'S' flips it; 'h' forces narrow.
                std::u16string text;
                // The kind captured from the argument's C++ type picks the decoding. Kinds other
                // than text leave the string empty.
                if (a.kind == FormatArg::Kind::Wide)
                    text = a.w ? std::u16string(a.w) : std::u16string(u"(null)");
                else if (a.kind == FormatArg::Kind::Narrow)
                    text = a.n ? Utf8ToUtf16(a.n) : std::u16string(u"(null)");
                // Precision cuts before padding, so "%5.3s" of "abcdef" gives two spaces and
                // "abc".
                if (sp.precision >= 0 && static_cast<int>(text.size()) > sp.precision) text.resize(static_cast<std::size_t>(sp.precision));
                out += Pad(text, sp);
                break;
            }
            case 'c':
            case 'C': {
                const FormatArg a = take();
                const auto v = a.kind == FormatArg::Kind::Int ? static_cast<std::uint64_t>(a.i) : a.u;
                out += Pad(std::u16string(1, static_cast<char16_t>(v)), sp);
                break;
            }
            case 'n':
                // Writes nothing, but uses up its argument so that later conversions stay lined up
                // with theirs.
                take();
                break;
            default: {
                // Rebuilt from the parsed parts, so '*' values become digits: "%-*.*f" with 8 and
                // 2 is passed on as "%-8.2f" once Snprintf adds the letter.
                std::string spec = "%" + sp.flags;
                if (sp.width >= 0) spec += std::to_string(sp.width);
                if (sp.precision >= 0) spec.append(".").append(std::to_string(sp.precision));
                FormatArg a = take();
                // Keeps the low 16 bits with their sign: 70000 under "%hd" prints as 4464.
                if (sp.shortArg && (sp.conv == 'd' || sp.conv == 'i') && a.kind == FormatArg::Kind::Int) a.i = static_cast<short>(a.i);
                // A 32-bit conversion of a negative value printed as unsigned wraps like on Windows.
                if (!sp.longLong && !sp.longArg && (sp.conv == 'u' || sp.conv == 'x' || sp.conv == 'X' || sp.conv == 'o') &&
                    a.kind == FormatArg::Kind::Int && a.i < 0 && a.i >= INT32_MIN) {
                    // For -1, "%x" thus prints ffffffff; the 64-bit value would give sixteen
                    // digits.
                    a.kind = FormatArg::Kind::UInt;
                    a.u = static_cast<std::uint32_t>(static_cast<std::int32_t>(a.i));
                }
                const std::string s = Snprintf(spec, a, sp.conv);
                out += Utf8ToUtf16(s);
                break;
            }
        }
        (void)wideDefault;
    }
    return out;
}

}  // namespace

std::u16string FormatWide(std::u16string_view fmt, const FormatArg* args, std::size_t count) {
    return FormatCore<char16_t>(fmt, args, count, true);
}

// Width and precision count UTF-16 units here too, not UTF-8 bytes, since the conversion to narrow
// text comes last.
std::string FormatNarrow(std::string_view fmt, const FormatArg* args, std::size_t count) {
    return Utf16ToUtf8(FormatCore<char>(fmt, args, count, false));
}

}  // namespace platform
