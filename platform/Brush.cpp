/*
 * Creates brushes as BrushData records registered behind GDI handles. Solid, hatched and null
 * brushes go through NewBrush, while a pattern brush fills its record from a bitmap's image.
 * CBrush methods own the handle they make; the free functions return bare handles.
 */
#include "platform/Brush.h"

#include "platform/Bitmap.h"
#include "platform/SysColor.h"
#include "platform/qt/GdiData.h"

using namespace platform::gdi;

namespace {
HGDIOBJ NewBrush(UINT style, int hatch, COLORREF color) {
    auto b = std::make_shared<BrushData>();
    b->style = style;
    b->hatch = hatch;
    // Keeps the three colour bytes and clears the top one: 0x02FF8000 is stored as 0x00FF8000.
    b->color = color & 0x00FFFFFF;
    return Register(b);
}
}  // namespace

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Own(NewBrush(BS_SOLID, 0, color)); }

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return FALSE;
    return Own(NewBrush(BS_HATCHED, hatch, color));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    auto src = bitmap ? LookupAs<BitmapData>(bitmap->m_hObject, Kind::Bitmap) : nullptr;
    if (!src || src->image.isNull()) return FALSE;
    auto b = std::make_shared<BrushData>();
    b->style = BS_PATTERN;
    // The brush holds its own QImage, so the pattern outlives the bitmap object.
    b->pattern = src->image.convertToFormat(QImage::Format_RGB32);
    return Own(Register(b));
}

// Styles other than hatched and null become a solid brush of lbColor.
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return FALSE;
    if (lb->lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    if (lb->lbStyle == BS_NULL) return Own(NewBrush(BS_NULL, 0, 0));
    return CreateSolidBrush(lb->lbColor);
}

BOOL CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

int CBrush::GetLogBrush(LOGBRUSH* lb) const { return GetObject(sizeof(LOGBRUSH), lb); }

CBrush* CBrush::FromHandle(HBRUSH h) {
    auto d = LookupAs<BrushData>(h, Kind::Brush);
    return d ? static_cast<CBrush*>(Wrapper(h)) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(NewBrush(BS_SOLID, 0, color)); }

// The colour is read on the first call for an index and then kept. The handle is shared between
// callers, so none of them may delete it.
HBRUSH GetSysColorBrush(int index) {
    // One brush per index for the life of the program, as Windows keeps them.
    static HGDIOBJ brushes[32] = {};
    if (index < 0 || index >= 32) return nullptr;
    if (!brushes[index]) brushes[index] = NewBrush(BS_SOLID, 0, GetSysColor(index));
    return static_cast<HBRUSH>(brushes[index]);
}
