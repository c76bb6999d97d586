/*
 * Draws the annotation tools of a chart pane (lines, fans, levels, regressions, arrows, text) and
 * finds the one under the mouse. DrawLines passes the stored lines to DrawShownLine, which clips
 * to the pane and picks a drawing method by type. HitTest walks the same list through HitLine,
 * which repeats the drawing geometry, so a changed formula has to change in both. Sloped tools
 * compute with the origin at the pane's bottom left and y upward; ClipSlopeLineToPane converts
 * back to screen points. A successful HitTest sets m_curLine, which MoveShownLine consults, and
 * GetMarkIndex needs marks computed or drawn beforehand.
 */
#include "chart/DrawLineRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/Pen.h"

namespace {

// Multipliers applied to the slope between the two anchors. The 1.0 entry is the line through both
// anchors, and DrawFan compares against exactly 1.0f to draw it solid. FanRatios reports the
// lengths of both tables as plain numbers, so a new entry needs its count raised there too.
constexpr float kGannRatios[] = {0.125f, 0.25f, 0.33f, 0.5f, 1.0f, 2.0f, 3.03f, 4.0f, 8.0f};
constexpr float kSpeedRatios[] = {0.333f, 0.667f, 1.0f};

// One proportion row: ratio is the distance from the second anchor as a fraction of the height
// between the anchors, so 0 is the second anchor's row, 1 the first's, and more than 1 lies beyond
// the first.
struct LevelRow {
    double ratio;
    const char16_t* label;
};
// Rows run from the largest ratio to the smallest in all three level tables; Levels relies on this
// to return its rows from top to bottom.
constexpr LevelRow kFibLevels[] = {{2.618, u"261.8%"}, {1.618, u"161.8%"}, {0.618, u"61.8%"}, {0.5, u"50%"}, {0.382, u"38.2%"}};
// Here the label counts from the first anchor while the ratio counts from the second, so 0.75 is
// labelled 25%. The Fibonacci labels above show the ratio itself.
constexpr LevelRow kPercentLevels[] = {{0.75, u"25%"}, {0.5, u"50%"}, {0.25, u"75%"}};
constexpr LevelRow kComplexLevels[] = {{0.875, u"12.5%"}, {0.75, u"25%"},  {0.667, u"33.3%"}, {0.625, u"37.5%"}, {0.5, u"50%"},
                                       {0.375, u"62.5%"}, {0.333, u"66.7%"}, {0.25, u"75%"},   {0.125, u"87.5%"}};

// Day steps for each calendar column, added one after another and not each to the base: the first
// column shows the base plus 25, 35 and 43 days in its first three rows.
constexpr int kCalendarDays[4][9] = {{25, 10, 8, 13, 15, 19, 25, 31, 40},
                                     {29, 12, 10, 15, 17, 23, 29, 37, 47},
                                     {87, 37, 28, 44, 52, 69, 86, 109, 140},
                                     {58, 24, 19, 30, 34, 46, 57, 73, 93}};
// Column headings, in the same order as the rows of kCalendarDays.
constexpr const char16_t* kCalendarHeads[4] = {u"Sun", u"Moon", u"Mer2", u"Mer1"};

// Arrow polygons in their 16 x 16 box.
constexpr POINT kArrows[6][7] = {
    {{4, 6}, {8, 2}, {12, 6}, {10, 6}, {10, 14}, {6, 14}, {6, 6}},       // 19 up
    {{4, 10}, {6, 10}, {6, 2}, {10, 2}, {10, 10}, {12, 10}, {8, 14}},    // 20 down
    {{7, 2}, {14, 2}, {14, 9}, {12, 7}, {5, 14}, {2, 11}, {9, 4}},       // 29 up-right
    {{2, 9}, {2, 2}, {9, 2}, {7, 4}, {14, 11}, {11, 14}, {4, 7}},        // 30 up-left
    {{13, 7}, {13, 14}, {6, 14}, {8, 12}, {1, 5}, {4, 2}, {11, 9}},      // 31 down-right
    {{9, 14}, {2, 14}, {2, 7}, {4, 9}, {11, 2}, {14, 5}, {7, 12}},       // 32 down-left
};

// Division rounding toward minus infinity (d > 0).
std::int64_t FloorDiv(std::int64_t a, std::int64_t d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }

// Maps a tool type to its row in kArrows, or -1 for a type that is no arrow. IsArrow and DrawArrow
// both depend on the -1, and the returned numbers must follow the order of the table.
int ArrowRow(int kind) {
    switch (kind) {
        case 19: return 0;
        case 20: return 1;
        case 29: return 2;
        case 30: return 3;
        case 31: return 4;
        case 32: return 5;
        default: return -1;
    }
}

bool IsArrow(int kind) { return ArrowRow(kind) >= 0; }
// For these types DrawMarks returns before touching the mark rectangles and GetMarkIndex reports
// no mark.
bool HasNoMarks(int kind) { return IsArrow(kind) || kind == 22; }

// Keeps coordinates handed to the painter within a range it draws quickly.
int Clamp16(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -1000000, 1000000)); }

// Selects a one-pixel pen for the length of a scope and puts the previous pen back at the end, so
// early returns in the drawing methods can't leave it selected.
struct DrawLineRoutinesPenScope {
    CDC* dc;
    CPen pen;
    // Must stay declared after pen: members are initialised in declaration order, and this one
    // gets its value by selecting the finished pen.
    CPen* old;
    DrawLineRoutinesPenScope(CDC* d, int style, COLORREF c) : dc(d), pen(style, 1, c), old(d->SelectObject(&pen)) {}
    // The destructor body runs before the pen member is destroyed, so the pen is out of the DC by
    // the time its GDI object goes away.
    ~DrawLineRoutinesPenScope() { dc->SelectObject(old); }
    // A copy would put the old pen back a second time, so copying is ruled out.
    DrawLineRoutinesPenScope(const DrawLineRoutinesPenScope&) = delete;
    DrawLineRoutinesPenScope& operator=(const DrawLineRoutinesPenScope&) = delete;
};

void Line(CDC* dc, POINT a, POINT b) {
    dc->MoveTo(Clamp16(a.x), Clamp16(a.y));
    dc->LineTo(Clamp16(b.x), Clamp16(b.y));
}

}  // namespace

CDrawLineRoutines::CDrawLineRoutines() {
    m_fib[0] = m_fib[1] = 1;
    // Gives 1, 1, 2, 3, 5 and so on up to 6765 at index 19. DrawFibonacciTime and HitLine start at
    // index 1 so that the doubled 1 counts once.
    for (int i = 2; i < 20; ++i) m_fib[i] = m_fib[i - 1] + m_fib[i - 2];
    m_labelFont.lfHeight = 12;
    m_labelFont.lfWeight = 300;
    m_labelFont.lfCharSet = 136;
    m_labelFont.lfQuality = PROOF_QUALITY;
    m_labelFont.lfPitchAndFamily = FF_SWISS;
    const char16_t face[] = u"Arial";
    // The range of the array includes the terminating zero, so the face name is ended properly.
    std::copy(std::begin(face), std::end(face), m_labelFont.lfFaceName);
}

// Without a chart the tools behave as on a K-line chart.
int CDrawLineRoutines::ChartKind() const { return m_pChart ? m_pChart->ChartKind() : DCK_KLINE; }

COLORREF CDrawLineRoutines::Background() const {
    return m_pChart ? m_pChart->Background() : CColorManager::GetInstance()->GetColor(48);
}

int CDrawLineRoutines::IsInPane(int x, int y) const {
    // All four borders count as inside, unlike PtInRect and the test in DrawArrow, which leave out
    // the right and bottom edges.
    return x >= m_rcPane.left && x <= m_rcPane.right && y >= m_rcPane.top && y <= m_rcPane.bottom ? 1 : 0;
}

// Takes over text and font alone; type, anchors, colour and the hasText flag of dst stay as they
// were.
void CDrawLineRoutines::CopyTextFont(ShownLine& dst, const ShownLine& src) {
    dst.text = src.text;
    dst.font = src.font;
}

// ---- line list

void CDrawLineRoutines::AddShownLine(POINT b, POINT e, int type, COLORREF colour, int hasText, const CString* text,
                                     const LOGFONTW* font) {
    // A null text or font leaves the default of the new entry. The line goes to the end of the
    // list, so it is drawn after the earlier ones, and HitTest prefers an earlier line where two
    // overlap.
    ShownLine l;
    l.type = type;
    l.x1 = b.x;
    l.y1 = b.y;
    l.x2 = e.x;
    l.y2 = e.y;
    l.colour = colour;
    l.hasText = hasText ? 1 : 0;
    if (text) l.text = *text;
    if (font) l.font = *font;
    m_shownLines.push_back(l);
}

// Identifies a line by type and both anchors, ignoring colour, text and font. Of several equal
// entries the first one goes. Returning straight after the erase matters, because erasing
// invalidates the iterator.
int CDrawLineRoutines::RemoveShownLine(const ShownLine& line) {
    for (auto it = m_shownLines.begin(); it != m_shownLines.end(); ++it)
        if (it->type == line.type && it->x1 == line.x1 && it->y1 == line.y1 && it->x2 == line.x2 && it->y2 == line.y2) {
            m_shownLines.erase(it);
            return 1;
        }
    return 0;
}

// ---- clipping

void CDrawLineRoutines::ClipSlopeLineToPane(float k, int c, POINT* b, POINT* e) const {
    // Intersects y = k * x + c with the pane's borders, where x runs from 0 to W and y from 0 at
    // the bottom to H at the top. Crossings are collected in a fixed order, left, top, right,
    // bottom, and the choice of the second end below depends on that order.
    const int W = m_rcPane.right - m_rcPane.left, H = m_rcPane.bottom - m_rcPane.top;
    POINT found[4];
    int n = 0;
    bool bottomAtZero = false;
    if (c >= 0 && c <= H) found[n++] = POINT{0, c};
    // A level line never meets the top or bottom at a single point, and the division by k would
    // fail.
    if (k != 0) {
        const int xt = TruncSat((static_cast<float>(H) - static_cast<float>(c)) / k);
        if (xt >= 0 && xt <= W) found[n++] = POINT{xt, H};
    }
    const int yr = TruncSat(static_cast<double>(c) + static_cast<double>(TruncSat(static_cast<float>(W) * k)));
    if (yr >= 0 && yr <= H) found[n++] = POINT{W, yr};
    if (k != 0) {
        const int xb = TruncSat(-static_cast<float>(c) / k);
        if (xb >= 0 && xb <= W) {
            // Set when the line passes through the bottom left corner, where the left and the
            // bottom border report the same point.
            bottomAtZero = xb == 0;
            found[n++] = POINT{xb, 0};
        }
    }
    // The line misses the pane: both ends come back equal, which gives the caller a line of no
    // length.
    if (n == 0) {
        *b = *e = POINT{0, c};
        return;
    }
    // Back from local to screen coordinates: x is offset by the left edge, and y is flipped
    // against the bottom edge.
    auto back = [&](POINT p) { return POINT{m_rcPane.left + p.x, m_rcPane.bottom - p.y}; };
    *b = back(found[0]);
    // Three or four crossings mean that a corner was reported by two borders. With W = H = 100, k
    // = -1, c = 100 the list is (0,100), (0,100), (100,0), (100,0), so the third entry is the far
    // end. For k = 1, c = 0 the duplicate of the start is the last entry, found through the bottom
    // border, and the second entry (100,100) is the far end.
    if (n == 1)
        *e = *b;
    else if (n >= 3 && !bottomAtZero)
        *e = back(found[2]);
    else
        *e = back(found[1]);
}

// Replaces b and e by the points where their line meets the pane's borders. Mode 0 uses the line
// through both points; modes 1 and -1 use a 45 degree line through b, rising or falling to the
// right. Since the input is overwritten, callers that still need their anchors pass copies.
void CDrawLineRoutines::ClipLineToPane(POINT* b, POINT* e, int mode) const {
    // Vertical lines are settled first because the slope below divides by x2 - x1. Two identical
    // points also end up here and yield a vertical line, so callers check for that case
    // themselves.
    if (mode == 0 && b->x == e->x) {
        *b = POINT{b->x, m_rcPane.top};
        *e = POINT{b->x, m_rcPane.bottom};
        return;
    }
    if (mode == 0 && b->y == e->y) {
        *b = POINT{m_rcPane.left, b->y};
        *e = POINT{m_rcPane.right, b->y};
        return;
    }
    const double x1 = ToLocalX(b->x), y1 = ToLocalY(b->y), x2 = ToLocalX(e->x), y2 = ToLocalY(e->y);
    const float k = mode == 1 ? 1.0f : mode == -1 ? -1.0f : static_cast<float>((y2 - y1) / (x2 - x1));
    // The height at which the line crosses the pane's left edge, where local x is 0.
    const int c = TruncSat(static_cast<float>(y1) - static_cast<float>(x1) * k);
    ClipSlopeLineToPane(k, c, b, e);
}

// ---- point-defined tools

void CDrawLineRoutines::DrawSegment(CDC* dc, COLORREF c, POINT b, POINT e) {
    if (b.x == e.x && b.y == e.y) return;
    const bool inB = IsInPane(b.x, b.y), inE = IsInPane(e.x, e.y);
    // At least one anchor has to be in the pane; the code below relies on it when it takes the
    // inside anchor as the start.
    if (!inB && !inE) return;
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    if (inB && inE) {
        Line(dc, b, e);
        return;
    }
    // One anchor is outside: the full line is cut at the pane's borders, and the part from the
    // inside anchor toward the other one is kept. With a pane from 0 to 100 and anchors at x = 50
    // and x = 150, the border points are at 0 and 100, and 100 is the one between the anchors.
    POINT p = b, q = e;
    ClipLineToPane(&p, &q, 0);
    const POINT a = inB ? b : e;
    // The border point between the anchors: judged along x unless the line is vertical (a level
    // line has both border points between its anchors' heights).
    const bool between = b.x != e.x ? (std::min(b.x, e.x) <= p.x && p.x <= std::max(b.x, e.x))
                                    : (std::min(b.y, e.y) <= p.y && p.y <= std::max(b.y, e.y));
    Line(dc, a, between ? p : q);
}

void CDrawLineRoutines::DrawStraight(CDC* dc, POINT* b, POINT* e, COLORREF c) {
    // Two equal anchors define no direction.
    if (b->x == e->x && b->y == e->y) return;
    POINT p = *b, q = *e;
    ClipLineToPane(&p, &q, 0);
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    Line(dc, p, q);
}

// Uses just the y of b, so callers may pass any x. A row outside the pane is skipped.
void CDrawLineRoutines::DrawHorizontal(CDC* dc, int style, COLORREF c, POINT b) {
    if (b.y < m_rcPane.top || b.y > m_rcPane.bottom) return;
    DrawLineRoutinesPenScope pen(dc, style, c);
    Line(dc, POINT{m_rcPane.left, b.y}, POINT{m_rcPane.right, b.y});
}

// Uses just the x of b; the cycle and time tools pass a y of 0 for that reason.
void CDrawLineRoutines::DrawVertical(CDC* dc, int style, COLORREF c, POINT b) {
    if (b.x < m_rcPane.left || b.x > m_rcPane.right) return;
    DrawLineRoutinesPenScope pen(dc, style, c);
    Line(dc, POINT{b.x, m_rcPane.top}, POINT{b.x, m_rcPane.bottom});
}

namespace {
// Of two border points, the one the ray from b takes: above b (up), below it (down), or the
// right one when both lie level with b.
POINT RayTarget(POINT b, POINT p, POINT q, int dir) {
    if (dir < 0) {
        if (p.y < b.y) return p;
        if (q.y < b.y) return q;
    } else if (dir > 0) {
        if (p.y > b.y) return p;
        if (q.y > b.y) return q;
    }
    // Reached for dir 0, and also when neither point lies strictly on the wanted side, as when b
    // sits on the border the ray would run to.
    return p.x >= q.x ? p : q;
}
}  // namespace

// Draws a ray rising to the right from b. An anchor outside the pane gives no visible start, so
// the whole stretch across the pane is drawn instead.
void CDrawLineRoutines::DrawUp45(CDC* dc, COLORREF c, POINT b) {
    POINT p = b, q = b;
    ClipLineToPane(&p, &q, 1);
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    if (!IsInPane(b.x, b.y))
        Line(dc, p, q);
    else
        Line(dc, b, RayTarget(b, p, q, -1));
}

// Mirror image of DrawUp45, falling to the right; the second anchor is ignored.
void CDrawLineRoutines::DrawDown45(CDC* dc, POINT* b, POINT*, COLORREF c) {
    POINT p = *b, q = *b;
    ClipLineToPane(&p, &q, -1);
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    if (!IsInPane(b->x, b->y))
        Line(dc, p, q);
    else
        Line(dc, *b, RayTarget(*b, p, q, 1));
}

void CDrawLineRoutines::DrawParallel(CDC* dc, POINT* b, POINT* e, COLORREF c) {
    // A vertical pair has no finite slope, and nothing is drawn for it.
    if (b->x == e->x) return;
    const int x1 = ToLocalX(b->x), y1 = ToLocalY(b->y), x2 = ToLocalX(e->x), y2 = ToLocalY(e->y);
    const float k = static_cast<float>(static_cast<double>(y1 - y2) / static_cast<double>(x1 - x2));
    // Intercepts of three lines with the same slope: through both anchors, through (x1, y2) and
    // through (x2, y1). The outer two therefore lie y2 - y1 to either side of the first. Local
    // anchors (10,20) and (30,40) give k = 1 and intercepts 10, 30 and -10. HitLine repeats this
    // calculation.
    const int cs[3] = {y1 - TruncSat(static_cast<float>(x1) * k), y2 - TruncSat(static_cast<float>(x1) * k),
                       y1 - TruncSat(static_cast<float>(x2) * k)};
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    for (int ci : cs) {
        POINT p{}, q{};
        ClipSlopeLineToPane(k, ci, &p, &q);
        Line(dc, p, q);
    }
}

void CDrawLineRoutines::DrawRectangle(CDC* dc, POINT* b, POINT* e, COLORREF c) {
    if (b->x == e->x && b->y == e->y) return;
    RECT r{std::min(b->x, e->x), std::min(b->y, e->y), std::max(b->x, e->x), std::max(b->y, e->y)};
    // With an anchor outside, the rectangle is cut to the pane, so its outline then runs along the
    // pane's border on the cut sides. If nothing with an area remains, nothing is drawn.
    if (!(IsInPane(b->x, b->y) && IsInPane(e->x, e->y))) {
        r.left = std::max(r.left, m_rcPane.left);
        r.top = std::max(r.top, m_rcPane.top);
        r.right = std::min(r.right, m_rcPane.right);
        r.bottom = std::min(r.bottom, m_rcPane.bottom);
        if (r.left >= r.right || r.top >= r.bottom) return;
    }
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    // The hollow brush keeps the chart visible inside the outline.
    CGdiObject* ob = dc->SelectStockObject(HOLLOW_BRUSH);
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
    dc->SelectObject(ob);
}

// Renders the text on a black bitmap and XORs that onto the chart. Black leaves the chart as it
// is, and drawing the same text twice at one place removes it again. On a K-line chart c is the
// colour wanted on screen; on others c goes into the XOR unchanged, so DrawLevels and
// DrawFibonacciTime combine it with the background beforehand.
void CDrawLineRoutines::DrawXorText(CDC* dc, POINT* p, const CString& text, const LOGFONTW* font, COLORREF c) {
    CDC mem;
    if (!mem.CreateCompatibleDC(dc)) return;
    // Glyphs without smoothing: an edge pixel blended toward black would come out of the XOR
    // as a darker shade of the colour, not the colour, and the text would read dark and blurred.
    CFont f;
    CFont* of = nullptr;
    LOGFONTW sharp{};
    if (font) {
        sharp = *font;
        sharp.lfQuality = NONANTIALIASED_QUALITY;
    }
    if (font && f.CreateFontIndirect(&sharp)) of = mem.SelectObject(&f);
    const CSize sz = mem.GetTextExtent(text);
    // Stored before the visibility test, so it is current even for text outside the pane.
    // DrawLevels reads it after each call to place the next label.
    m_textSize = SIZE{sz.cx, sz.cy};
    if (sz.cx > 0 && sz.cy > 0) {
        const RECT box{p->x, p->y, p->x + sz.cx, p->y + sz.cy};
        RECT part{};
        if (IsInPane(p->x, p->y) || IntersectRect(&part, &box, &m_rcPane)) {
            CBitmap bmp;
            if (bmp.CreateCompatibleBitmap(dc, sz.cx, sz.cy)) {
                CBitmap* ob = mem.SelectObject(&bmp);
                mem.FillSolidRect(0, 0, sz.cx, sz.cy, 0);
                // XORing with the background here cancels against the background in the blit,
                // which leaves c on plain background.
                mem.SetTextColor(IsKLine() ? XorRgb(c, Background()) : c);
                mem.SetBkMode(TRANSPARENT);
                mem.TextOut(0, 0, text);
                if (IsInPane(p->x, p->y) && IsInPane(box.right, box.bottom)) {
                    // Text wholly inside the pane is copied in one piece; otherwise just the
                    // overlapping part is copied, with the source shifted to match. If the box
                    // starts 10 pixels left of the pane, the copy starts at source column 10.
                    dc->BitBlt(p->x, p->y, sz.cx, sz.cy, &mem, 0, 0, SRCINVERT);
                } else if (IntersectRect(&part, &box, &m_rcPane)) {
                    dc->BitBlt(part.left, part.top, part.right - part.left, part.bottom - part.top, &mem, part.left - p->x,
                               part.top - p->y, SRCINVERT);
                }
                // The bitmap, and the font further down, have to leave the memory DC before their
                // own destructors run, which happens ahead of that of mem.
                mem.SelectObject(ob);
            }
        }
    }
    if (of) mem.SelectObject(of);
}

void CDrawLineRoutines::DrawArrow(CDC* dc, int kind, POINT* b, COLORREF c) {
    const int row = ArrowRow(kind);
    if (row < 0) return;
    // The anchor is the top left corner of the 16 x 16 box and has to lie in the pane. The box
    // itself may reach past the edge, where the clip region set by DrawShownLine cuts it.
    if (!(b->x >= m_rcPane.left && b->x < m_rcPane.right && b->y >= m_rcPane.top && b->y < m_rcPane.bottom)) return;
    CDC mem;
    if (!mem.CreateCompatibleDC(dc)) return;
    CBitmap bmp;
    if (!bmp.CreateCompatibleBitmap(dc, 16, 16)) return;
    CBitmap* ob = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 16, 16, 0);
    {
        // The inner block ends the use of pen and brush on the memory DC before the bitmap is
        // copied out.
        DrawLineRoutinesPenScope pen(&mem, PS_SOLID, c);
        CBrush brush;
        brush.CreateSolidBrush(c);
        CBrush* obr = mem.SelectObject(&brush);
        mem.Polygon(kArrows[row], 7);
        mem.SelectObject(obr);
    }
    dc->BitBlt(b->x, b->y, 16, 16, &mem, 0, 0, SRCINVERT);
    mem.SelectObject(ob);
}

void CDrawLineRoutines::DrawPolyline(CDC* dc, const std::vector<POINT>& pts, int style, COLORREF c) {
    if (pts.size() < 2) return;
    DrawLineRoutinesPenScope pen(dc, style, c);
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
}

// Draws a wave over the full pane width, one point per column. From the first to the second anchor
// it covers a quarter of a period, so the second anchor is a crest or trough. Anchors (100,200)
// and (140,150) give 150 at x = 140, about 200 at 180 and about 250 at 220.
void CDrawLineRoutines::DrawSine(CDC* dc, POINT* b, POINT* e, COLORREF c) {
    if (m_rcPane.right - m_rcPane.left < 1) return;
    std::vector<POINT> pts;
    pts.reserve(static_cast<std::size_t>(m_rcPane.right - m_rcPane.left));
    const int x1 = b->x, y1 = b->y, x2 = e->x, y2 = e->y;
    for (int x = m_rcPane.left; x < m_rcPane.right; ++x) {
        // Anchors in one column would divide by zero; t = 0 turns the wave into a level line at
        // y1.
        const float t = x1 == x2 ? 0.0f : static_cast<float>(x - x1) / static_cast<float>(x2 - x1);
        const double y = y1 + static_cast<double>(y2 - y1) * std::sin(t * 3.14159 * 0.5);
        pts.push_back(POINT{x, Clamp16(TruncSat(y))});
    }
    DrawPolyline(dc, pts, PS_SOLID, c);
}

void CDrawLineRoutines::DrawArc(CDC* dc, POINT* b, POINT* e, COLORREF c) {
    // Draws half an ellipse that starts at the first anchor and passes through the second at its
    // middle. The 64-bit values keep the differences and doubled distances from overflowing.
    const std::int64_t x1 = b->x, y1 = b->y, x2 = e->x, y2 = e->y;
    const std::int64_t dx = std::llabs(x1 - x2), dy = std::llabs(y1 - y2);
    if (dx == 0 && dy == 0) return;
    // An ellipse far larger than any screen shows as straight lines at best; it is not drawn.
    if (dx > 100000 || dy > 100000) return;
    // Bounding box and end point for the four directions in which the second anchor can lie. Arc
    // runs counter-clockwise, so each case picks the end point opposite the start that puts the
    // second anchor on the drawn half. For (100,100) and (140,70) the box is 60 to 140 by 40 to
    // 100, and the arc runs from (100,100) through (140,70) to (100,40).
    std::int64_t l, t, r, bt, ex, ey;
    if (y2 <= y1 && x2 >= x1) {
        l = x1 - dx, t = y1 - 2 * dy, r = x1 + dx, bt = y1, ex = x1, ey = y1 - 2 * dy;
    } else if (y2 <= y1) {
        l = x1 - 2 * dx, t = y1 - dy, r = x1, bt = y1 + dy, ex = x1 - 2 * dx, ey = y1;
    } else if (x2 <= x1) {
        l = x1 - dx, t = y1, r = x1 + dx, bt = y1 + 2 * dy, ex = x1, ey = y1 + 2 * dy;
    } else {
        l = x1, t = y1 - dy, r = x1 + 2 * dx, bt = y1 + dy, ex = x1 + 2 * dx, ey = y1;
    }
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    dc->Arc(Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(bt), Clamp16(x1), Clamp16(y1), Clamp16(ex), Clamp16(ey));
}

// ---- proportion tools

std::vector<CDrawLineRoutines::Level> CDrawLineRoutines::Levels(int kind, int y1, int y2, bool forHit) {
    // Any other type leaves n at 0 and gives an empty result.
    const LevelRow* rows = nullptr;
    int n = 0;
    if (kind == DLT_FIBONACCI) {
        rows = kFibLevels;
        n = 5;
    } else if (kind == DLT_PERCENT) {
        rows = kPercentLevels;
        n = 3;
    } else if (kind == DLT_COMPLEX_PERCENT) {
        rows = kComplexLevels;
        n = 9;
    }
    std::vector<Level> out;
    const double d = std::fabs(static_cast<double>(y2) - static_cast<double>(y1));
    // Turns the distance so that ratios lead from the second anchor toward the first, whichever of
    // them is higher on screen.
    const int s = y1 < y2 ? -1 : 1;
    for (int i = 0; i < n; ++i) {
        // Reading the table backwards when the first anchor is lower makes the result run from top
        // to bottom in both cases. A Fibonacci tool from y = 100 to 200 gives -61, 39, 139, 150,
        // 162; from 200 to 100 it gives 138, 150, 161, 261, 361. DrawLevels compares neighbours
        // and needs this order.
        const LevelRow& row = rows[y1 > y2 ? n - 1 - i : i];
        int y;
        // For hit tests the percent tools measure from the first anchor instead, and truncation
        // can then move a row by a pixel. From y = 100 to 201, the 25% row is drawn at 126 and
        // tested at 125, well within the tolerance of HitLine.
        if (forHit && kind != DLT_FIBONACCI)
            y = TruncSat(static_cast<double>(y1) - s * static_cast<double>(TruncSat(d * (1.0 - row.ratio))));
        else
            y = TruncSat(static_cast<double>(y2) + s * static_cast<double>(TruncSat(d * row.ratio)));
        out.push_back(Level{y, row.label});
    }
    return out;
}

void CDrawLineRoutines::DrawLevels(CDC* dc, int kind, POINT* b, POINT* e, COLORREF c) {
    // DrawXorText mixes in the background itself on a K-line chart; on other charts it has to be
    // done here.
    const COLORREF label = IsKLine() ? c : XorRgb(c, Background());
    const int top = m_rcPane.top, bottom = m_rcPane.bottom;
    // The anchors' solid rows come last: the labels are XORed onto the chart, and a label that
    // reaches an anchor row (a short tool) would otherwise invert that row's pixels under its
    // glyphs and leave the row broken.
    auto anchors = [&] {
        if (top < b->y && b->y < bottom) DrawHorizontal(dc, PS_SOLID, c, *b);
        if (top < e->y && e->y < bottom) DrawHorizontal(dc, PS_SOLID, c, *e);
    };
    // Without a height between the anchors all levels would fall on one row, so just that row is
    // drawn.
    if (b->y == e->y) {
        anchors();
        return;
    }
    const std::vector<Level> levels = Levels(kind, b->y, e->y, false);
    // Every level inside the pane is labelled. Labels drawn over each other in XOR would cancel
    // out into a smear, so a level closer than a text row to the one before moves its labels
    // along the row: the percentage past the earlier ones to the right, the price to the left.
    const int row = std::abs(static_cast<int>(m_labelFont.lfHeight)) + 2;
    int lastY = 0, shiftRight = 0, shiftLeft = 0;
    bool first = true;
    for (const Level& l : levels) {
        if (!(top < l.y && l.y < bottom)) continue;
        // A level far enough from the previous one starts again at the pane's edges. In a run of
        // close levels the shifts add up, since lastY moves along with each level.
        if (first || std::abs(l.y - lastY) >= row) shiftRight = shiftLeft = 0;
        first = false;
        lastY = l.y;
        POINT at{m_rcPane.left + shiftRight, l.y + 1};
        DrawXorText(dc, &at, CString(l.label), &m_labelFont, label);
        // Moves past the label just drawn plus a gap of 6 pixels: after a 36 pixel wide label, the
        // next close one starts 42 pixels further right.
        shiftRight += static_cast<int>(m_textSize.cx) + 6;
        const float price = m_pChart ? m_pChart->YToPrice(l.y, m_nPane) : 0.0f;
        CString text;
        text.Format(u"%.3f", static_cast<double>(price));
        at = POINT{m_rcPane.right - 100 - shiftLeft, l.y + 1};
        DrawXorText(dc, &at, text, &m_labelFont, label);
        shiftLeft += static_cast<int>(m_textSize.cx) + 6;
    }
    for (const Level& l : levels)
        if (top < l.y && l.y < bottom) DrawHorizontal(dc, PS_DOT, c, POINT{m_rcPane.left, l.y});
    anchors();
}

// Returns a table that lives for the whole program and sets count to its length. Any type other
// than the Gann fan gets the speed ratios.
const float* CDrawLineRoutines::FanRatios(int kind, int* count) {
    if (kind == DLT_GANN_FAN) {
        *count = 9;
        return kGannRatios;
    }
    *count = 3;
    return kSpeedRatios;
}

void CDrawLineRoutines::DrawFan(CDC* dc, int kind, COLORREF c, POINT b, POINT e) {
    // The first anchor must be the left one, because the rays are meant to run to the right. A
    // K-line chart swaps the anchors to get there; other charts skip a fan drawn right to left.
    if (IsKLine()) {
        if (b.x == e.x) return;
        if (e.x < b.x) std::swap(b, e);
    } else if (!(b.x < e.x)) {
        return;
    }
    const int x1 = ToLocalX(b.x), y1 = ToLocalY(b.y), x2 = ToLocalX(e.x), y2 = ToLocalY(e.y);
    const float k = static_cast<float>(static_cast<double>(y1 - y2) / static_cast<double>(x1 - x2));
    int n = 0;
    const float* ratios = FanRatios(kind, &n);
    // Keeps the gaps of the dotted pen from being filled with the background colour.
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    const bool inside = IsInPane(b.x, b.y);
    for (int i = 0; i < n; ++i) {
        const float kr = ratios[i] * k;
        // Chosen so that the line with the scaled slope still passes through the first anchor: all
        // lines of the fan meet there.
        const int cr = TruncSat(static_cast<float>(y1) - static_cast<float>(TruncSat(kr * static_cast<float>(x1))));
        POINT p{}, q{};
        ClipSlopeLineToPane(kr, cr, &p, &q);
        DrawLineRoutinesPenScope pen(dc, ratios[i] == 1.0f ? PS_SOLID : PS_DOT, c);
        if (!inside)
            Line(dc, p, q);
        else
            Line(dc, b, RayTarget(b, p, q, e.y < b.y ? -1 : e.y > b.y ? 1 : 0));
    }
    dc->SetBkMode(oldBk);
}

// ---- regression and time tools

bool CDrawLineRoutines::FitRegression(int* x1, int* x2, float* slope, int* cLo, int* c, int* cHi, double* exactSlope,
                                      double* exact) const {
    // The swap reaches the caller even if the fit then fails, which is why callers pass copies of
    // the anchors.
    if (IsKLine() && *x2 < *x1) std::swap(*x1, *x2);
    if (!m_pChart) return false;
    std::vector<POINT> pts;
    m_pChart->GetPricePoints(*x1, *x2, 1, pts);
    if (pts.empty()) return false;
    // Least squares in screen pixels: the slope is the sum of products of the x and y deviations
    // from their means, divided by the sum of squared x deviations. Points (0,10), (10,20),
    // (20,30) give 200 / 200 = 1 and an intercept of 10.
    std::int64_t sx = 0, sy = 0;
    for (const POINT& p : pts) {
        sx += p.x;
        sy += p.y;
    }
    const double n = static_cast<double>(pts.size());
    const double xm = static_cast<double>(sx) / n, ym = static_cast<double>(sy) / n;
    double num = 0, den = 0;
    for (const POINT& p : pts) {
        num += (p.x - xm) * (p.y - ym);
        den += (p.x - xm) * (p.x - xm);
    }
    // All points in one column: a level line through their mean.
    const double k = den == 0 ? 0.0 : num / den;
    const double mid = ym - k * xm;
    // The outer lines keep the fitted slope and move until they touch the furthest point of their
    // own set. They start at the middle line, so lo <= mid <= hi holds even if a set is empty.
    // With slope 1 and intercept 10, a point (10,14) in the second set moves lo to 4.
    double lo = mid, hi = mid;
    pts.clear();
    m_pChart->GetPricePoints(*x1, *x2, 2, pts);
    for (const POINT& p : pts) lo = std::min(lo, p.y - p.x * k);
    pts.clear();
    m_pChart->GetPricePoints(*x1, *x2, 3, pts);
    for (const POINT& p : pts) hi = std::max(hi, p.y - p.x * k);
    *slope = static_cast<float>(k);
    *cLo = TruncSat(lo);
    *c = TruncSat(mid);
    *cHi = TruncSat(hi);
    // The optional unrounded values are for drawing; hit tests and marks work with the float slope
    // and truncated intercepts.
    if (exactSlope) *exactSlope = k;
    if (exact) {
        exact[0] = lo;
        exact[1] = mid;
        exact[2] = hi;
    }
    return true;
}

void CDrawLineRoutines::DrawRegression(CDC* dc, int kind, POINT* b, POINT* e, COLORREF c) {
    if (b->x == e->x && b->y == e->y) return;
    // Only a K-line chart accepts anchors given right to left, matching the swap in FitRegression.
    if (!IsKLine() && e->x < b->x) return;
    int x1 = b->x, x2 = e->x, lo = 0, mid = 0, hi = 0;
    float slope = 0;
    double k = 0, cs[3] = {};
    if (!FitRegression(&x1, &x2, &slope, &lo, &mid, &hi, &k, cs)) return;
    // Middle line first, then the lower and the higher intercept, as indices into cs.
    const int order[3] = {1, 0, 2};
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    for (int i : order) {
        POINT p, q;
        // The two types round differently: the band truncates the finished sum, the channel
        // truncates x * k before adding the intercept, so their rows can differ by a pixel.
        if (kind == DLT_REGRESSION_BAND) {
            p = POINT{x1, TruncSat(x1 * k + cs[i])};
            q = POINT{x2, TruncSat(x2 * k + cs[i])};
        } else {
            p = POINT{x1, TruncSat(TruncSat(x1 * k) + cs[i])};
            q = POINT{x2, TruncSat(TruncSat(x2 * k) + cs[i])};
        }
        DrawSegment(dc, c, p, q);
        // The channel continues as a dotted line from its right end to the pane's border. The end
        // must be visible, and the two ends must differ to give a direction.
        if (kind == DLT_REGRESSION_CHANNEL && IsInPane(q.x, q.y) && !(p.x == q.x && p.y == q.y)) {
            POINT a = p, z = q;
            ClipLineToPane(&a, &z, 0);
            const POINT border = a.x > z.x ? a : z;
            if (border.x > q.x) {
                DrawLineRoutinesPenScope pen(dc, PS_DOT, c);
                Line(dc, q, border);
            }
        }
    }
    dc->SetBkMode(oldBk);
}

void CDrawLineRoutines::DrawCycleLines(CDC* dc, POINT* b, POINT* e, COLORREF c) {
    if (b->x == e->x && b->y == e->y) return;
    // The distance between the anchors is the period; lines repeat from the left anchor to the
    // pane's right edge. In 64 bits neither the difference nor the running x can overflow.
    std::int64_t x1 = b->x, x2 = e->x;
    if (x2 < x1) {
        if (!IsKLine()) return;
        std::swap(x1, x2);
    }
    const std::int64_t d = x2 - x1, left = m_rcPane.left, right = m_rcPane.right;
    // A zero period would never advance the loop below, so one line at the anchor is drawn.
    if (d == 0) {
        if (left < x1 && x1 < right) DrawVertical(dc, PS_SOLID, c, POINT{static_cast<int>(x1), 0});
        return;
    }
    if (x1 > right) return;
    // Start at the first line that can show, so far-away anchors cost nothing.
    std::int64_t n = x1 < left ? (left - x1) / d : 0;
    // The division rounds down, so the first x may still lie at or left of the edge and is skipped
    // by the test. With the anchor at -1000, a period of 30 and the left edge at 0, n is 33, x
    // starts at -10, and the first line appears at 20.
    for (std::int64_t x = x1 + n * d; x <= right; x += d)
        if (left < x && x < right) DrawVertical(dc, PS_SOLID, c, POINT{static_cast<int>(x), 0});
}

void CDrawLineRoutines::DrawFibonacciTime(CDC* dc, COLORREF c, POINT b) {
    const COLORREF label = IsKLine() ? c : XorRgb(c, Background());
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    lf.lfCharSet = 134;
    // The step is kept in the member because HitLine uses it later: hits match the spacing of the
    // last drawing. A K-line chart uses whole pixels.
    if (m_pChart) m_timeZoneStep = IsKLine() ? static_cast<int>(m_pChart->DataStep()) : m_pChart->DataStep();
    const int left = m_rcPane.left, right = m_rcPane.right, top = m_rcPane.top;
    if (left < b.x && b.x < right) {
        DrawVertical(dc, PS_SOLID, c, b);
        POINT at{b.x, top + 1};
        DrawXorText(dc, &at, CString(u"0"), &lf, label);
    }
    if (b.x > right) return;
    for (int i = 1; i < 20; ++i) {
        // Lines stand at the anchor plus 1, 2, 3, 5, 8 and so on steps. With a step of 8 and the
        // anchor at 100 they fall on 108, 116, 124, 140.
        const double xd = b.x + m_fib[i] * m_timeZoneStep;
        if (xd >= right) break;
        const int x = TruncSat(xd);
        if (left < x && x < right) {
            DrawVertical(dc, PS_DOT, c, POINT{x, 0});
            CString t;
            t.Format(u"%d", m_fib[i]);
            POINT at{x, top + 1};
            DrawXorText(dc, &at, t, &lf, label);
        }
    }
}

// Formats in local time as year, month and day, then keeps the last eight characters, which drops
// the century from a four-digit year.
CString CDrawLineRoutines::CalendarDate(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm parts{};
    localtime_r(&tt, &parts);
    char buf[32] = {};
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &parts);
    const CString s(buf);
    return s.GetLength() > 8 ? s.Right(8) : s;
}

void CDrawLineRoutines::DrawCalendar(CDC* dc, std::int64_t base, COLORREF c) {
    // Nothing is drawn while the chart's window is hidden. If the chart, its screen or its window
    // is missing, the check is passed over.
    if (m_pChart && m_pChart->Screen() && m_pChart->Wnd() && !m_pChart->Screen()->IsWndShown(m_pChart->Wnd())) return;
    // A base of 0 stands for the current time.
    if (base == 0) base = static_cast<std::int64_t>(std::time(nullptr));
    const int left = m_rcPane.left, top = m_rcPane.top;
    DrawLineRoutinesPenScope pen(dc, PS_SOLID, c);
    CGdiObject* ob = dc->SelectStockObject(HOLLOW_BRUSH);
    // The frame holds four columns of 53 pixels, giving 212, and eleven rows of 13: the base date,
    // the headings and nine dates, plus one pixel for the border.
    dc->Rectangle(left, top, left + 212, top + 144);
    dc->SelectObject(ob);
    CFont f;
    f.CreateFontIndirect(&m_labelFont);
    CFont* of = dc->SelectObject(&f);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(c);
    const UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    RECT r{left, top, left + 212, top + 13};
    dc->DrawText(CalendarDate(base), &r, fmt);
    for (int col = 0; col < 4; ++col) {
        RECT h{left + 53 * col, top + 13, left + 53 * col + 53, top + 26};
        dc->DrawText(CString(kCalendarHeads[col]), &h, fmt);
        std::int64_t t = base;
        for (int row = 0; row < 9; ++row) {
            // t carries over from row to row, so the table entries are steps from the date above.
            t += static_cast<std::int64_t>(kCalendarDays[col][row]) * 86400;
            RECT cell{left + 53 * col, top + 26 + 13 * row, left + 53 * col + 53, top + 39 + 13 * row};
            dc->DrawText(CalendarDate(t), &cell, fmt);
        }
    }
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldBk);
    // The font must leave the DC before f is destroyed at the end of the method.
    dc->SelectObject(of);
}

// ---- dispatch

void CDrawLineRoutines::DrawLines(CDC* dc) {
    // The calendar comes first, so the tools are drawn over it, and just pane 0 shows it.
    if (IsKLine() && CalendarShown && m_nPane == 0) DrawCalendar(dc, CalendarTime, CConfig::GetInstance()->SchemeColour(5));
    for (const ShownLine& l : m_shownLines) DrawShownLine(dc, l);
}

void CDrawLineRoutines::DrawShownLine(CDC* dc, ShownLine l) {
    // A fan that starts to the right of the last data is not shown. This return comes before
    // SaveDC, so no saved state is left behind.
    if ((l.type == DLT_SPEED_RESISTANCE || l.type == DLT_GANN_FAN) && m_pChart && l.x1 > m_pChart->DataEndX()) return;
    const int saved = dc->SaveDC();
    // Confines all drawing to the pane. Methods that don't cut their own shapes, such as
    // DrawArrow, DrawSine and DrawArc, depend on it, and RestoreDC lifts the limit again.
    dc->IntersectClipRect(&m_rcPane);
    POINT b{l.x1, l.y1}, e{l.x2, l.y2};
    const COLORREF c = l.colour;
    switch (l.type) {
        case DLT_SEGMENT: DrawSegment(dc, c, b, e); break;
        case DLT_HORIZONTAL: DrawHorizontal(dc, PS_SOLID, c, b); break;
        case DLT_VERTICAL: DrawVertical(dc, PS_SOLID, c, b); break;
        case DLT_UP45: DrawUp45(dc, c, b); break;
        case DLT_PARALLEL: DrawParallel(dc, &b, &e, c); break;
        case DLT_SPEED_RESISTANCE:
        case DLT_GANN_FAN: DrawFan(dc, l.type, c, b, e); break;
        case DLT_FIBONACCI:
        case DLT_PERCENT:
        case DLT_COMPLEX_PERCENT: DrawLevels(dc, l.type, &b, &e, c); break;
        case DLT_REGRESSION_BAND:
        case DLT_REGRESSION_CHANNEL: DrawRegression(dc, l.type, &b, &e, c); break;
        case DLT_CYCLE: DrawCycleLines(dc, &b, &e, c); break;
        case DLT_FIBONACCI_TIME: DrawFibonacciTime(dc, c, b); break;
        case DLT_UP_ARROW:
        case DLT_DOWN_ARROW:
        case DLT_UP_RIGHT_ARROW:
        case DLT_UP_LEFT_ARROW:
        case DLT_DOWN_RIGHT_ARROW:
        case DLT_DOWN_LEFT_ARROW: DrawArrow(dc, l.type, &b, c); break;
        case DLT_RECTANGLE: DrawRectangle(dc, &b, &e, c); break;
        case DLT_TEXT: DrawXorText(dc, &b, l.text, &l.font, c); break;
        case DLT_STRAIGHT: DrawStraight(dc, &b, &e, c); break;
        case DLT_DOWN45: DrawDown45(dc, &b, &e, c); break;
        case DLT_SINE: DrawSine(dc, &b, &e, c); break;
        case DLT_ARC: DrawArc(dc, &b, &e, c); break;
        default: break;
    }
    dc->RestoreDC(saved);
}

// ---- hit tests

int CDrawLineRoutines::TextExtentHit(const ShownLine& l, int mx, int my) {
    // Measures the text afresh in its own font on a memory DC, so no drawing has to come first.
    // The edges of the box don't count as a hit.
    CDC mem;
    if (!mem.CreateCompatibleDC(nullptr)) return 0;
    CFont f;
    CFont* of = f.CreateFontIndirect(&l.font) ? mem.SelectObject(&f) : nullptr;
    const CSize sz = mem.GetTextExtent(l.text);
    if (of) mem.SelectObject(of);
    return l.x1 < mx && mx < l.x1 + sz.cx && l.y1 < my && my < l.y1 + sz.cy ? 1 : 0;
}

bool CDrawLineRoutines::HitLine(const ShownLine& l, int mx, int my) {
    const int x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
    const int lx = ToLocalX(mx), ly = ToLocalY(my);
    const int lx1 = ToLocalX(x1), ly1 = ToLocalY(y1), lx2 = ToLocalX(x2), ly2 = ToLocalY(y2);
    // Distance to the line through the anchors, with a tolerance of 3 pixels. Flat lines are
    // measured vertically and steep ones horizontally: at a slope of 10, a mouse 2 pixels beside
    // the line is already 20 pixels off vertically. The split also keeps a slope of 0 out of the
    // division.
    auto lineDistance = [&](bool limitX) {
        if (x1 == x2) return std::abs(mx - x1) < 4;
        const float k = static_cast<float>(static_cast<double>(ly2 - ly1) / static_cast<double>(lx2 - lx1));
        const int c = ly1 - TruncSat(static_cast<float>(lx1) * k);
        const long long d = std::fabs(k) <= 1 ? static_cast<long long>(ly) - (TruncSat(static_cast<float>(lx) * k) + c)
                                             : static_cast<long long>(lx) - TruncSat((static_cast<float>(ly) - static_cast<float>(c)) / k);
        if (std::llabs(d) >= 4) return false;
        // A segment ends at its anchors, so the mouse must also be between them along x; the
        // straight line goes on without limit.
        return !limitX || (std::min(x1, x2) <= mx && mx <= std::max(x1, x2));
    };
    switch (l.type) {
        case DLT_SEGMENT: return lineDistance(true);
        case DLT_STRAIGHT: return lineDistance(false);
        case DLT_HORIZONTAL: return my == y1;
        case DLT_VERTICAL: return mx == x1;
        // The ray exists to the right of its anchor only. In local coordinates y grows upward, so
        // rising means adding the x distance.
        case DLT_UP45: return mx > x1 && std::abs(ly - (ly1 + (lx - lx1))) < 4;
        case DLT_DOWN45: return mx > x1 && std::abs(ly - (ly1 - (lx - lx1))) < 4;
        case DLT_PARALLEL: {
            if (x1 == x2) return false;
            const float k = static_cast<float>(static_cast<double>(ly1 - ly2) / static_cast<double>(lx1 - lx2));
            const int cs[3] = {ly1 - TruncSat(static_cast<float>(lx1) * k), ly2 - TruncSat(static_cast<float>(lx1) * k),
                               ly1 - TruncSat(static_cast<float>(lx2) * k)};
            for (int ci : cs)
                if (std::llabs(static_cast<long long>(ly) - (TruncSat(static_cast<float>(lx) * k) + ci)) < 4) return true;
            return false;
        }
        // Only the outline responds, with a tolerance of 1 pixel; a click inside the rectangle is
        // no hit.
        case DLT_RECTANGLE: {
            const int xl = std::min(x1, x2), xr = std::max(x1, x2);
            if (xl <= mx && mx <= xr && (std::abs(my - y1) < 2 || std::abs(my - y2) < 2)) return true;
            if (std::min(y1, y2) <= my && my <= std::max(y1, y2) && (std::abs(mx - xl) < 2 || std::abs(mx - xr) < 2)) return true;
            return false;
        }
        case DLT_TEXT: return TextExtentHit(l, mx, my) != 0;
        case DLT_UP_ARROW:
        case DLT_DOWN_ARROW:
        case DLT_UP_RIGHT_ARROW:
        case DLT_UP_LEFT_ARROW:
        case DLT_DOWN_RIGHT_ARROW:
        // The whole inside of the 16 x 16 box counts, not just the arrow's shape.
        case DLT_DOWN_LEFT_ARROW: return x1 < mx && mx < x1 + 16 && y1 < my && my < y1 + 16;
        case DLT_SINE: {
            const float t = x1 == x2 ? 0.0f : static_cast<float>(mx - x1) / static_cast<float>(x2 - x1);
            const int y = TruncSat(y1 + static_cast<double>(y2 - y1) * std::sin(t * 3.14159 * 0.5));
            return std::llabs(static_cast<long long>(my) - y) < 4;
        }
        case DLT_ARC: {
            const double dx = std::fabs(static_cast<double>(x1) - x2), dy = std::fabs(static_cast<double>(y1) - y2);
            // Centre of the ellipse and the columns covered by the arc, for the same four
            // directions as in DrawArc.
            double cx, cy, from, to;
            if (y2 <= y1 && x2 >= x1) {
                cx = x1, cy = y2, from = x1, to = x2;
            } else if (y2 <= y1) {
                cx = x2, cy = y1, from = TruncSat(x1 - 2 * dx), to = x1;
            } else if (x2 <= x1) {
                cx = x1, cy = y2, from = x2, to = x1;
            } else {
                cx = x2, cy = y1, from = x1, to = TruncSat(x1 + 2 * dx);
            }
            if (mx < from || mx > to) return false;
            double root = 0;
            // Half the height of the ellipse in the mouse's column. The lower bound of 0 guards
            // the root against a slightly negative rounding result at the ends, and a width of 0
            // skips the division.
            if (dx > 0) root = std::sqrt(std::max(0.0, dy * dy - dy * dy * (mx - cx) * (mx - cx) / (dx * dx)));
            // An ellipse has two rows per column; the mouse's side of the centre decides which one
            // is compared.
            const double s = my > cy ? 1 : my < cy ? -1 : 0;
            return std::llabs(static_cast<long long>(my) - TruncSat(cy + s * root)) < 4;
        }
        case DLT_FIBONACCI:
        case DLT_PERCENT:
        case DLT_COMPLEX_PERCENT: {
            if (std::abs(my - y1) < 4 || std::abs(my - y2) < 4) return true;
            for (const Level& lv : Levels(l.type, y1, y2, true))
                if (std::llabs(static_cast<long long>(my) - lv.y) < 4) return true;
            return false;
        }
        case DLT_SPEED_RESISTANCE:
        case DLT_GANN_FAN: {
            if (x1 == x2) return std::abs(mx - x1) < 4;
            int bx = lx1, by = ly1, ex = lx2, ey = ly2;
            // Same swap as in DrawFan, so that the lines are taken to start from the left anchor.
            if (IsKLine() && x2 < x1) {
                std::swap(bx, ex);
                std::swap(by, ey);
            }
            const float k = static_cast<float>(static_cast<double>(by - ey) / static_cast<double>(bx - ex));
            if (!(lx > std::min(lx1, lx2))) return false;
            int n = 0;
            const float* ratios = FanRatios(l.type, &n);
            for (int i = 0; i < n; ++i) {
                const float kr = ratios[i] * k;
                const int cr = TruncSat(static_cast<float>(by) - static_cast<float>(TruncSat(kr * static_cast<float>(bx))));
                long long d;
                if (std::fabs(kr) <= 1)
                    d = static_cast<long long>(ly) - (cr + static_cast<long long>(TruncSat(static_cast<float>(lx) * kr)));
                else
                    d = static_cast<long long>(lx) - TruncSat((static_cast<float>(ly) - static_cast<float>(cr)) / kr);
                if (std::llabs(d) < 4) return true;
            }
            return false;
        }
        case DLT_REGRESSION_BAND:
        case DLT_REGRESSION_CHANNEL: {
            int a = x1, z = x2, lo = 0, mid = 0, hi = 0;
            float k = 0;
            if (!FitRegression(&a, &z, &k, &lo, &mid, &hi)) return false;
            // The band ends at its anchors, while the channel goes on to the right, as its dotted
            // extension does.
            const bool inX = l.type == DLT_REGRESSION_BAND ? (a < mx && mx < z) : mx > a;
            if (!inX) return false;
            for (int i : {lo, mid, hi})
                if (std::llabs(static_cast<long long>(my) - (i + static_cast<long long>(TruncSat(static_cast<float>(mx) * k)))) < 4)
                    return true;
            return false;
        }
        case DLT_CYCLE: {
            const std::int64_t d = std::llabs(static_cast<std::int64_t>(x1) - x2);
            if (d == 0) return std::abs(mx - x1) < 4;
            // Every n whose line lies within 3 px of the mouse: with a period under 4 px that is
            // more than the nearest three, and left of the first line only n = 0 can qualify.
            const std::int64_t maxN = (m_rcPane.right - m_rcPane.left) / d;
            // Adding d - 1 before rounding down makes this a rounding up, so from and to enclose
            // exactly the n with a line within 3 pixels. With x1 = 100, d = 50 and the mouse at
            // 202, both are 2, which is the line at 200.
            const std::int64_t from = std::max<std::int64_t>(0, FloorDiv(static_cast<std::int64_t>(mx) - 3 - x1 + d - 1, d));
            const std::int64_t to = std::min(maxN, FloorDiv(static_cast<std::int64_t>(mx) + 3 - x1, d));
            for (std::int64_t n = from; n <= to; ++n)
                if (x1 + n * d <= m_rcPane.right) return true;
            return false;
        }
        case DLT_FIBONACCI_TIME: {
            if (std::abs(mx - x1) < 4) return true;
            for (int i = 1; i < 20; ++i)
                if (std::llabs(static_cast<long long>(mx) - TruncSat(x1 + m_fib[i] * m_timeZoneStep)) < 4) return true;
            return false;
        }
        default: return false;
    }
}

int CDrawLineRoutines::HitTest(int x, int y) {
    // Outside the pane the selection stays as it is.
    if (!IsInPane(x, y)) return 0;
    const int kind = ChartKind();
    for (const ShownLine& l : m_shownLines) {
        // Written for each line tried, so after a hit it holds the line that was found.
        SelDrawLine[kind] = l;
        if (HitLine(l, x, y)) {
            m_curLine = l;
            return 1;
        }
    }
    // Nothing was hit: the attempts above overwrote this entry, so it goes back to the current
    // line.
    SelDrawLine[kind] = m_curLine;
    return 0;
}

// ---- selection marks

int CDrawLineRoutines::GetMarkIndex(const ShownLine& line, POINT pt, int* which) const {
    // Tests against the rectangles left by the last ComputeMarks or DrawMarks call; line supplies
    // just its type. Where both marks overlap the first one wins, and which stays untouched if
    // none is hit.
    if (HasNoMarks(line.type)) return 0;
    for (int i = 0; i < 2; ++i)
        if (PtInRect(&m_rcMark[i], pt)) {
            *which = i;
            return 1;
        }
    return 0;
}

void CDrawLineRoutines::ComputeMarks(const ShownLine& line) {
    POINT b{line.x1, line.y1}, e{line.x2, line.y2};
    // The anchors of a regression need not lie on the fitted line, so its marks are moved onto the
    // middle line. The fit gets copies of the x values, because it may swap them; this keeps mark
    // 0 with the first anchor. Should the fit fail, the marks stay at the anchors.
    if (line.type == DLT_REGRESSION_BAND || line.type == DLT_REGRESSION_CHANNEL) {
        int a = line.x1, z = line.x2, lo = 0, mid = 0, hi = 0;
        float k = 0;
        if (FitRegression(&a, &z, &k, &lo, &mid, &hi)) {
            b.y = TruncSat(static_cast<double>(TruncSat(static_cast<float>(b.x) * k)) + mid);
            e.y = TruncSat(static_cast<double>(TruncSat(static_cast<float>(e.x) * k)) + mid);
        }
    }
    m_rcMark[0] = RECT{b.x - 3, b.y - 3, b.x + 3, b.y + 3};
    m_rcMark[1] = RECT{e.x - 3, e.y - 3, e.x + 3, e.y + 3};
}

void CDrawLineRoutines::DrawMarks(CDC* dc, const ShownLine& line) {
    if (HasNoMarks(line.type)) return;
    POINT b{line.x1, line.y1}, e{line.x2, line.y2};
    if (line.type == DLT_REGRESSION_BAND || line.type == DLT_REGRESSION_CHANNEL) {
        int a = line.x1, z = line.x2, lo = 0, mid = 0, hi = 0;
        float k = 0;
        if (FitRegression(&a, &z, &k, &lo, &mid, &hi)) {
            b.y = TruncSat(static_cast<double>(TruncSat(static_cast<float>(b.x) * k)) + mid);
            e.y = TruncSat(static_cast<double>(TruncSat(static_cast<float>(e.x) * k)) + mid);
        }
    }
    // Refreshes the rectangles while drawing, so GetMarkIndex afterwards matches what is on
    // screen. The calculation is the one in ComputeMarks and has to stay equal to it.
    m_rcMark[0] = RECT{b.x - 3, b.y - 3, b.x + 3, b.y + 3};
    m_rcMark[1] = RECT{e.x - 3, e.y - 3, e.x + 3, e.y + 3};
    POINT p0{m_rcMark[0].left, m_rcMark[0].top}, q0{m_rcMark[0].right, m_rcMark[0].bottom};
    DrawRectangle(dc, &p0, &q0, kDrawColourNone);
    const int t = line.type;
    // These types show their first mark alone, although both rectangles have been set.
    if (t == 1 || t == 2 || t == 3 || t == 15 || t == 25) return;
    // Coinciding marks are drawn once: in the XOR mode of DrawMarksXor a second drawing would
    // erase the first.
    if (m_rcMark[1].left != m_rcMark[0].left || m_rcMark[1].top != m_rcMark[0].top) {
        POINT p1{m_rcMark[1].left, m_rcMark[1].top}, q1{m_rcMark[1].right, m_rcMark[1].bottom};
        DrawRectangle(dc, &p1, &q1, kDrawColourNone);
    }
}

void CDrawLineRoutines::DrawMarksXor(CDC* dc, const ShownLine& line) {
    // In this mode a second call with the same line and pane restores the pixels, so one method
    // both shows and removes the marks. Afterwards the DC is left in R2_COPYPEN, whatever mode it
    // had before.
    dc->SetROP2(R2_NOTXORPEN);
    DrawMarks(dc, line);
    dc->SetROP2(R2_COPYPEN);
}

void CDrawLineRoutines::MoveShownLine(POINT* b, POINT* e, int fx, int fy, int tx, int ty) const {
    // Moves both anchors by the mouse's path from (fx, fy) to (tx, ty). Only the height is then
    // held inside the pane, one pixel from its borders; x may leave it.
    const int dx = tx - fx, dy = ty - fy;
    b->x += dx;
    b->y += dy;
    e->x += dx;
    e->y += dy;
    const int top = m_rcPane.top, bottom = m_rcPane.bottom;
    // Taken before any correction, so that pushing one anchor back takes the other along and the
    // shape is kept. In a pane from 0 to 100, heights 10 and 40 moved up by 20 become -10 and 20,
    // then 1 and 31.
    const int gap = e->y - b->y;
    if (b->y < top + 1) {
        b->y = top + 1;
        e->y = b->y + gap;
    } else if (b->y > bottom - 1) {
        b->y = bottom - 1;
        e->y = b->y + gap;
    }
    // The type comes from m_curLine and not from the arguments, so the line being moved has to be
    // the current one. For one-anchor types the second point has moved along but needs no limit of
    // its own.
    if (IsOneAnchorKind(m_curLine.type)) return;
    // The second anchor is corrected last and so takes priority: with a gap larger than the pane,
    // it ends inside and the first one outside.
    if (e->y < top + 1) {
        e->y = top + 1;
        b->y = e->y - gap;
    } else if (e->y > bottom - 1) {
        e->y = bottom - 1;
        b->y = e->y - gap;
    }
}
