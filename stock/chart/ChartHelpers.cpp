/*
 * Provides distances for hit tests, decimal rounding for the scales, and short GDI painting calls.
 * Chart colours are resolved through Colour, which reads either the skin's colour kinds or the
 * configured table, while pens and fonts are held by scope objects. Those scopes put the earlier
 * object back into the DC when they end, so the DC has to outlive them.
 */
#include "chart/ChartHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double PointDistance(int px, int py, int x, int y) {
    const double dx = px - x, dy = py - y;
    return std::sqrt(dx * dx + dy * dy);
}

double PointToSegmentDistance(int px, int py, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return PointDistance(px, py, x1, y1);
    // The line is a*x + b*y + l = 0 and (fx, fy) is the foot of the perpendicular on it, in whole
    // pixels. The numerators are cubic in the coordinates, so 32 bits would overflow from about
    // 1300 pixels. For (0,0)-(10,0) and the point (13,4) the foot (13,0) lies past the end, is
    // moved to (10,0), and the distance is 5.
    const long long a = y1 - y2, b = x2 - x1;
    const long long h = static_cast<long long>(py) * a - static_cast<long long>(px) * b;
    const long long l = static_cast<long long>(x1) * y2 - static_cast<long long>(y1) * x2;
    const long long den = a * a + b * b;
    const long long fx = (h * b + a * l) / -den;
    const long long fy = (a * h - l * b) / den;
    long long nx = fx, ny = fy;
    // A vertical segment has a single x, so whether the foot lies beyond an end shows in y alone.
    if (x1 == x2) {
        if (fy < y1 && fy < y2) {
            nx = x1;
            ny = std::min(y1, y2);
        } else if (fy > y1 && fy > y2) {
            nx = x1;
            ny = std::max(y1, y2);
        }
    } else if (fx < x1 && fx < x2) {
        nx = x1 < x2 ? x1 : x2;
        ny = x1 < x2 ? y1 : y2;
    } else if (fx > x1 && fx > x2) {
        nx = x1 > x2 ? x1 : x2;
        ny = x1 > x2 ? y1 : y2;
    }
    return PointDistance(px, py, static_cast<int>(nx), static_cast<int>(ny));
}

COLORREF XorColor(COLORREF a, COLORREF b) { return (a ^ b) & 0x00FFFFFFu; }

float RoundToDigits(double v, int digits, int mode) {
    const double s = digits >= 0 ? std::pow(10.0, digits) : 1.0 / std::pow(10.0, -digits);
    // f keeps the sign of v. A remainder near a whole unit is absorbed first: 2.3 * 100 comes out
    // just under 230 and would otherwise truncate to 229. With 2 digits and mode 1, 1.231 gives n
    // = 123, f = 0.1 and so 1.24.
    double n = std::trunc(v * s);
    double f = v * s - n;
    if (std::fabs(f - 1) <= 0.02) {
        n += 1;
        f = 0;
    } else if (std::fabs(f + 1) <= 0.02) {
        n -= 1;
        f = 0;
    } else if (std::fabs(f) <= 0.02) {
        f = 0;
    }
    if (mode > 0 && f > 0) return static_cast<float>((n + 1) / s);
    if (mode < 0 && f < 0) return static_cast<float>((n - 1) / s);
    return static_cast<float>(n / s);
}

namespace chartpaint {

COLORREF Colour(int e) {
    switch (e) {
        case 0: return Kind(48);
        case 2: return Kind(49);
        case 3: return Kind(51);
        case 4: return Kind(66);
        case 5:
        case 7:
        case 23: return Kind(84);
        case 20: return Kind(68);
        case 35:
        case 36:
        case 37: {
            // Until a colour scheme is loaded (none ships; a user saves one) these entries are 0,
            // black on the black skin: the skin's rise, text and fall colours stand in.
            const CConfig* cfg = CConfig::GetInstance();
            if (cfg->m_listDefaultSchemes.empty() && cfg->m_listUserSchemes.empty())
                return e == 35 ? Kind(172) : e == 37 ? Kind(173) : Kind(64);
            break;
        }
        default: break;
    }
    return e >= 0 && e < kSchemeColours ? CConfig::GetInstance()->m_aColours[e] : 0;
}

LOGFONTW ChartFont(int index) {
    LOGFONTW lf = CConfig::GetInstance()->m_aFonts[index];
    if (lf.lfHeight == 0) {
        lf.lfHeight = -12;
        lf.lfWeight = 600;
        lf.lfCharSet = 134;
    }
    return lf;
}

FontScope::FontScope(CDC* dc, int index) : m_dc(dc) {
    const LOGFONTW lf = ChartFont(index);
    m_font.CreateFontIndirect(&lf);
    m_old = dc->SelectObject(&m_font);
}

FontScope::FontScope(CDC* dc, int index, const CString& fitText, int fitWidth) : m_dc(dc) {
    LOGFONTW lf = ChartFont(index);
    m_font.CreateFontIndirect(&lf);
    m_old = dc->SelectObject(&m_font);
    // Down to 8 pixels at most; a text that still does not fit is cut by its box.
    while (std::abs(lf.lfHeight) > 8 && dc->GetTextExtent(fitText).cx > fitWidth) {
        // The height moves one pixel towards zero whichever its sign, and width 0 lets the face
        // keep its proportions. The old font goes back into the DC first because a selected font
        // must not be deleted.
        lf.lfHeight += lf.lfHeight < 0 ? 1 : -1;
        lf.lfWidth = 0;
        dc->SelectObject(m_old);
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&lf);
        dc->SelectObject(&m_font);
    }
}

void Tag(CDC* dc, const RECT& r, const CString& text, UINT align) {
    PenScope p(dc, PS_SOLID, 1, Kind(69));
    CBrush b;
    b.CreateSolidBrush(Colour(20));
    CBrush* old = dc->SelectObject(&b);
    dc->RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
    // The brush has to leave the DC before b is destroyed at the end of the function.
    dc->SelectObject(old);
    dc->SetTextColor(Kind(52));
    RECT t = r;
    dc->DrawText(text, &t, align | DT_VCENTER | DT_SINGLELINE);
}

void Text(CDC* dc, const CString& text, RECT r, COLORREF c, UINT align) {
    dc->SetTextColor(c);
    dc->DrawText(text, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

void HLine(CDC* dc, int x1, int x2, int y, COLORREF c, int style) {
    PenScope p(dc, style, 1, c);
    dc->MoveTo(x1, y);
    dc->LineTo(x2, y);
}

void VLine(CDC* dc, int x, int y1, int y2, COLORREF c) {
    PenScope p(dc, PS_SOLID, 1, c);
    dc->MoveTo(x, y1);
    dc->LineTo(x, y2);
}

void StickBox(CDC* dc, const RECT& r, COLORREF c, bool hollow) {
    if (!hollow) {
        dc->FillSolidRect(&r, c);
        return;
    }
    PenScope p(dc, PS_SOLID, 1, c);
    if (r.right - r.left == 1) {
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.left, r.bottom);
    } else if (r.bottom - r.top == 1) {
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.top);
    } else {
        // Ending at right - 1 and bottom - 1 makes the frame cover the same pixels as the filled
        // box, whose right and bottom edges are exclusive.
        const POINT pts[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
        dc->Polyline(pts, 5);
    }
}

}  // namespace chartpaint
