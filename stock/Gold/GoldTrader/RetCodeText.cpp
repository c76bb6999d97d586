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

CString GetRetCodeText(int code) {
    const unsigned id = RetCodeTextId(code);
    CString text = id ? CTextRes::GetInstance()->LoadStringW(id, 1) : CString();
    CString suffix;
    suffix.Format(u"(%d)", code);
    return text + suffix;
}
