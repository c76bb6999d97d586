// Small pieces shared by the intraday and tick charts and their lists: pixel rounding, point
// distances for hit tests, the rubber-band colour, the value rounding of the scales, and the
// scoped pens, fonts and tags their painters use.
#pragma once

#include "core/ColorManager.h"
#include "core/Config.h"
#include "platform/Brush.h"
#include "platform/CString.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/GdiTypes.h"
#include "platform/Pen.h"

int ToIntWithTolerance(double v);
double PointDistance(int px, int py, int x, int y);
double PointToSegmentDistance(int px, int py, int x1, int y1, int x2, int y2);
COLORREF XorColor(COLORREF a, COLORREF b);
// v rounded to `digits` decimals: mode 0 truncates, > 0 rounds up, < 0 rounds down; a remainder
// within 0.02 of a whole unit counts as that unit.
float RoundToDigits(double v, int digits, int mode);

namespace chartpaint {

// Colour kind k of the current skin.
inline COLORREF Kind(int k) { return CColorManager::GetInstance()->GetColor(k); }
// Chart colour e; the entries a skin switch fills from colour kinds are read as those kinds, so
// the charts follow the skin even before a scheme was applied.
COLORREF Colour(int e);

// Chart font `index` of the configuration (a 12-pixel semi-bold face where it is unset).
LOGFONTW ChartFont(int index);

// A chart font of the configuration selected into a DC for the scope; with `fitText` and
// `fitWidth` the font shrinks until the text fits that width.
class FontScope {
public:
    FontScope(CDC* dc, int index);
    FontScope(CDC* dc, int index, const CString& fitText, int fitWidth);
    ~FontScope() { m_dc->SelectObject(m_old); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old;
};

class PenScope {
public:
    PenScope(CDC* dc, int style, int width, COLORREF c) : m_dc(dc) {
        m_pen.CreatePen(style, width, c);
        m_old = dc->SelectObject(&m_pen);
    }
    ~PenScope() { m_dc->SelectObject(m_old); }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    CDC* m_dc;
    CPen m_pen;
    CPen* m_old;
};

// A price or crosshair tag: rounded box in kind 69 filled with chart colour 20, text in kind 52.
void Tag(CDC* dc, const RECT& r, const CString& text, UINT align = DT_CENTER);
// Text on one line, vertically centred, not clipped.
void Text(CDC* dc, const CString& text, RECT r, COLORREF c, UINT align = DT_LEFT);
void HLine(CDC* dc, int x1, int x2, int y, COLORREF c, int style = PS_SOLID);
void VLine(CDC* dc, int x, int y1, int y2, COLORREF c);
// A formula's box (STICKLINE): filled, or its frame; a box one pixel thin is its one line.
void StickBox(CDC* dc, const RECT& r, COLORREF c, bool hollow);

}  // namespace chartpaint
