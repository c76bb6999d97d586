#include "Gold/GoldTrader/RetCodeText.h"

#include "lang/TextRes.h"

unsigned RetCodeTextId(int code) {
    if (code == 1) return 8009;
    if (code == 13) return 7997;
    if (code == 14) return 8013;
    if ((code >= 2 && code <= 12) || (code >= 15 && code <= 100)) return static_cast<unsigned>(code * 4 + 9454);
    if (code == 102) return 9702;
    if (code == 105) return 9858;
    if (code == 108 || code == 109) return 9862;
    return 0;
}

namespace {

// A refusal whose code has no text of its own is still told as a refusal, with its code.
constexpr unsigned kPlainRefusal = 47500;

unsigned TextIdOf(int code) {
    const unsigned id = RetCodeTextId(code);
    return id != 0 || code == 0 ? id : kPlainRefusal;
}

}  // namespace

CString GetRetCodeText(int code) {
    const unsigned id = TextIdOf(code);
    CString text = id ? CTextRes::GetInstance()->LoadStringW(id, 1) : CString();
    CString suffix;
    suffix.Format(u"(%d)", code);
    return text + suffix;
}

CString GetRetCodeTextEn(int code, CString& english) {
    const unsigned id = TextIdOf(code);
    // The English text of a group sits two ids above its base, whatever the interface language.
    english = id ? CTextRes::GetInstance()->LoadStringEx(id + 2) : CString();
    CString suffix;
    suffix.Format(u"(%d)", code);
    return english + suffix;
}

namespace {

// 10^n for n >= 0 by repeated squaring.
double PowTen(unsigned n) {
    double result = 1, base = 10;
    while (n) {
        if (n & 1u) result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

}  // namespace

bool IsPriceEqual(int digits, double a, double b) {
    const double e = digits >= 0 ? 1.0 / PowTen(static_cast<unsigned>(digits) + 1) : PowTen(static_cast<unsigned>(-digits) - 1);
    return a > b - e && a < b + e;
}
