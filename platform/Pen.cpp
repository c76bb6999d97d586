/*
 * Builds pens as shared PenData records entered in the GDI handle table. Both CPen::CreatePen
 * overloads and the free CreatePen go through NewPen, which normalises the values; the class
 * versions then pass the handle to Own, while the free function returns it bare.
 */
#include "platform/Pen.h"

#include "platform/qt/GdiData.h"

using namespace platform::gdi;

namespace {
HGDIOBJ NewPen(int style, int width, COLORREF color, int count, const DWORD* styles) {
    auto p = std::make_shared<PenData>();
    p->style = style;
    // A negative width becomes 0, and the colour keeps its low 24 bits: 0x02FF8000 is stored as
    // 0x00FF8000.
    p->width = width < 0 ? 0 : width;
    p->color = color & 0x00FFFFFF;
    // Dash lengths are kept only for PS_USERSTYLE, and at most 16 of them.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE && styles && count > 0)
        for (int i = 0; i < count && i < 16; ++i) p->user.push_back(styles[i]);
    return Register(p);
}
}  // namespace

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Own(NewPen(style, width, color, 0, nullptr)); }

BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles) {
    if (!brush) return FALSE;
    const COLORREF c = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
    // A null brush gives a null pen; the bits outside the style mask, such as PS_GEOMETRIC, are
    // kept.
    const int st = brush->lbStyle == BS_NULL ? ((style & ~PS_STYLE_MASK) | PS_NULL) : style;
    return Own(NewPen(st, width, c, styleCount, styles));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lp) {
    return lp ? CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : FALSE;
}

int CPen::GetLogPen(LOGPEN* lp) const { return GetObject(sizeof(LOGPEN), lp); }

CPen* CPen::FromHandle(HPEN h) {
    // The kind is checked before the cast, so a brush's handle gives null.
    auto d = LookupAs<PenData>(h, Kind::Pen);
    return d ? static_cast<CPen*>(Wrapper(h)) : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) { return static_cast<HPEN>(NewPen(style, width, color, 0, nullptr)); }
