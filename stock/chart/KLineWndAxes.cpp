// Price and time axes, the crosshair with its labels, and the information box.
#include <algorithm>
#include <cmath>

#include "chart/DrawLineTypes.h"
#include "chart/KLineWnd.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/Pen.h"

namespace {

COLORREF KLineWndAxesKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
// As in the painters: the entries a skin change fills from colour kinds follow the skin.
COLORREF KLineWndAxesScheme(int e) {
    switch (e) {
        case 2: return KLineWndAxesKind(49);
        case 3: return KLineWndAxesKind(51);
        case 4: return KLineWndAxesKind(66);
        case 20: return KLineWndAxesKind(68);
        default: break;
    }
    // An index outside the colour table gives 0 instead of reading past m_aColours. The entries
    // handled by the switch never touch the table at all.
    return e >= 0 && e < kSchemeColours ? CConfig::GetInstance()->m_aColours[e] : 0;
}

// Selects a font for the lifetime of the object and puts the former one back at scope end. The
// destructor body runs before m_font is destroyed, so the font is out of the DC by the time its
// handle goes. The DC must outlive the scope.
class KLineWndAxesFontScope {
public:
    KLineWndAxesFontScope(CDC* dc, int index) : m_dc(dc) {
        LOGFONTW lf = CConfig::GetInstance()->m_aFonts[index];
        // A zero height is taken as an entry without a font and gets a fixed fallback. The
        // negative height asks GDI for a character height of 12 rather than a cell height.
        if (lf.lfHeight == 0) {
            lf.lfHeight = -12;
            lf.lfWeight = 600;
            lf.lfCharSet = 134;
        }
        m_font.CreateFontIndirect(&lf);
        m_old = dc->SelectObject(&m_font);
    }
    // Borrows the caller's font: m_font stays empty here, and the font passed in must live until
    // the scope ends.
    KLineWndAxesFontScope(CDC* dc, CFont* font) : m_dc(dc) { m_old = dc->SelectObject(font); }
    ~KLineWndAxesFontScope() { m_dc->SelectObject(m_old); }

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old;
};

// Works by exclusion: a code outside these five counts as a minute period, so a new day-or-longer
// period has to be added here or its labels will show a time of day.
bool MinutePeriod(int p) { return !(p == 5 || p == 6 || p == 7 || p == 8 || p == 15); }

// Draws the rounded frame with the text centred in it. Pen and brush are deselected before they go
// out of scope, but the text colour stays changed on return, so later text on this DC must set its
// own.
void Box(CDC* dc, const RECT& r, const CString& text) {
    CPen pen(PS_SOLID, 1, KLineWndAxesKind(69));
    CBrush brush;
    brush.CreateSolidBrush(KLineWndAxesScheme(20));
    CPen* op = dc->SelectObject(&pen);
    CBrush* ob = dc->SelectObject(&brush);
    dc->RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
    dc->SelectObject(ob);
    dc->SelectObject(op);
    dc->SetTextColor(KLineWndAxesKind(52));
    RECT t = r;
    dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

// ---- price axis

void CKLineWnd::DrawPriceAxis(CDC* dc, int pane) {
    if (!HasBars() || pane < 0 || pane > 4 || !m_vecPane[static_cast<std::size_t>(pane)]->visible) return;
    const KLinePane& kp = *m_vecPane[static_cast<std::size_t>(pane)];
    KLineWndAxesFontScope font(dc, 1);
    dc->SetTextColor(KLineWndAxesKind(51));
    CPen tick(PS_DOT, 1, KLineWndAxesScheme(2));
    CPen* old = dc->SelectObject(&tick);
    const int d = GetPaneDigits(pane, TRUE);
    std::vector<double> values;
    const ZhiBiaoLineSet* set = pane > 0 ? PaneSet(pane) : nullptr;
    const IndicatorInfo* info = set ? FindIndicatorInfo(set->name) : nullptr;
    // The levels come from the first source that has some: the main pane's grid, the indicator's
    // fixed reference values, the formula's reference lines, or else an even split of the pane's
    // range.
    if (pane == 0) {
        for (int e = 0; e < kp.gridLines; ++e) values.push_back(kp.gridBase + e * kp.gridStep);
    } else if (info && info->refCount > 0) {
        for (int e = 0; e < info->refCount; ++e) values.push_back(info->refValues[e]);
    } else {
        CFormularContent* f = set ? CData::GetInstance()->GetKLineData().FindFormular(set->name) : nullptr;
        if (f && f->data.referenceLines[0] >= -1e20f) {
            // The list holds up to seven values and ends early at the first one below -1e20, so a
            // valid value after such an entry is not reached.
            for (int e = 0; e < 7 && f->data.referenceLines[e] >= -1e20f; ++e) values.push_back(f->data.referenceLines[e]);
        } else {
            // At least two levels, so that n - 1 cannot be zero in the division. With min 0, max
            // 100 and five lines the levels are 0, 25, 50, 75 and 100.
            const int n = std::max(kp.gridLines, 2);
            for (int e = 0; e < n; ++e) values.push_back(kp.min + e * (kp.max - kp.min) / (n - 1));
        }
    }
    // The ticks and labels live right of the plot; a repaint left of the axis needs only the grid.
    RECT clip{};
    dc->GetClipBox(&clip);
    const bool axisShown = clip.right > GetAxisLeft() && clip.left < m_nWidth;
    // The trade lines' price tags stand on the main pane's axis: its scale leaves their places free.
    std::vector<RECT> tags;
    // Left empty when the axis is outside the clip, since no label is then drawn that could
    // collide with a tag.
    if (pane == 0 && axisShown && m_vecPane.size() == 5 && m_vecPane[0]->visible && m_pTradeLineMgr)
        tags = m_pTradeLineMgr->PriceTagRects(dc);
    for (double v : values) {
        // Cuts the level to d decimals toward zero, but steps to the next unit when the remainder
        // is within 0.01 of a whole one, which absorbs binary rounding. With d = 2, 1.15 * 100 is
        // just under 115, so the cast gives 114 and the correction restores 115, hence 1.15. A
        // level of 12.347 has remainder 0.7 and becomes 12.34.
        const double m = std::pow(10.0, d);
        const double s = v * m;
        double t = static_cast<double>(static_cast<long long>(s));
        const double r = s - t;
        if (std::fabs(r - 1) <= 0.01)
            t += 1;
        else if (std::fabs(r + 1) <= 0.01)
            t -= 1;
        float vv = static_cast<float>(t / m);
        // A level above the range is pinned to the top edge. One below it is dropped on the main
        // pane but pinned to the bottom on the others, so a reference value outside a sub pane's
        // range still shows a line, labelled with the pane's limit.
        if (vv > kp.max) vv = static_cast<float>(kp.max);
        if (vv < kp.min) {
            if (pane == 0) continue;
            vv = static_cast<float>(kp.min);
        }
        const int y = ToIntWithTolerance(AxisToY(vv, pane));
        // Has to come before the axisShown test: a narrow repaint inside the plot still needs its
        // piece of the grid line.
        DrawLineOverBackground(dc, GetChartLeft(), m_nWidth - m_nAxisWidth - 1, y, KLineWndAxesScheme(2), 0);
        if (!axisShown) continue;
        dc->MoveTo(GetAxisLeft(), y);
        dc->LineTo(GetAxisLeft() + 4, y);
        CString label;
        if (pane == 0 && m_nCoordType == 1) {
            label.Format(u"%.2f", static_cast<double>(vv));
            // Trailing zeros go only when there is a decimal point, and the point itself stops the
            // first trim: 10.00 becomes "10." and then "10", 2.50 becomes "2.5".
            if (label.Find(u'.') >= 0) {
                label.TrimRight(u'0');
                label.TrimRight(u'.');
            }
            label += u"%";
        } else if (pane == 0) {
            if (IsNoValue(vv)) {
                label = u"---";
            } else {
                CString fmt;
                // Builds the format at run time: d = 2 gives "%0.2f". Values closer to zero than
                // 1e-8 are printed as plain 0.0, which avoids a label such as "-0.00".
                fmt.Format(u"%%0.%df", d);
                label.Format(fmt.GetString(), std::fabs(vv) < 1e-8 ? 0.0 : static_cast<double>(vv));
            }
        } else if (info) {
            label = FormatChartNumber(info->axisDecimals, vv, d);
        } else {
            label = FormatFloatPrice(d, vv, true);
        }
        const CSize sz = dc->GetTextExtent(label);
        RECT lr{GetAxisLeft() + 7, y - sz.cy / 2, GetAxisLeft() + m_nAxisWidth, y - sz.cy / 2 + sz.cy};
        // Only the vertical extents are compared, because tags and labels share the axis column.
        // Rectangles that merely touch do not count as overlapping. The grid line and tick of a
        // skipped label are already drawn and stay.
        if (std::any_of(tags.begin(), tags.end(), [&](const RECT& t) { return lr.top < t.bottom && t.top < lr.bottom; })) continue;
        dc->DrawText(label, &lr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    dc->SelectObject(old);
}

// ---- time axis

void CKLineWnd::LayoutTimeAxis(CDC* dc) {
    // The old layout is dropped before the checks, so an early return leaves the flag false and
    // DrawTimeAxis draws nothing. The marks are filtered by this DC's clip, so the layout has to
    // be redone for each differently clipped paint before DrawTimeAxis runs.
    m_vecTimeMarks.clear();
    m_vecTimeGrid.clear();
    m_bTimeAxisLaidOut = false;
    if (!HasBars() || !m_vecPane[0]->visible) return;
    m_bTimeAxisLaidOut = true;
    m_crTimeGrid = KLineWndAxesScheme(2);
    KLineWndAxesFontScope font(dc, 1);
    const int Y = m_nTimeAxisY;
    TimeParts c;
    SplitUserTime(Bar(FirstVisible()).time, &c);
    CString& start = m_strTimeStart;
    if (MinutePeriod(m_nPeriod))
        start.Format(u"%d/%d/%d", c.year, c.month, c.day);
    else if (m_nPeriod == 5 || m_nPeriod == 6 || m_nPeriod == 15)
        start.Format(u"%d/%d", c.year, c.month);
    else
        start.Format(u"%d", c.year);
    // L is the first x at which another label may begin. It starts behind the start date and moves
    // to the end of each label that is accepted.
    int L = GetChartLeft() + dc->GetTextExtent(start).cx;
    const int w = m_nBarWidth;
    // Lines and labels outside the clip are left out (a live bar repaints a narrow strip); the
    // label widths still decide which boundaries get a label, so each text is measured once.
    RECT clip{};
    dc->GetClipBox(&clip);
    // Half-open test: a span that only touches the clip's edge is outside. Ticks pass a span one
    // pixel wide, labels their full text width.
    auto inClip = [&](int x1, int x2) { return x2 > clip.left && x1 < clip.right; };
    std::vector<std::pair<CString, int>> widths;
    auto widthOf = [&](const CString& label) {
        for (const auto& [text, cx] : widths)
            if (text == label) return cx;
        widths.emplace_back(label, dc->GetTextExtent(label).cx);
        return widths.back().second;
    };
    TimeParts p = c;
    for (int i = FirstVisible() + 1; i < FirstVisible() + VisibleCount(); ++i) {
        TimeParts cur;
        SplitUserTime(Bar(i).time, &cur);
        // Marks stand at the middle of the bar, not at its left edge.
        const int xc = IndexToX(i) + w / 2;
        bool boundary = false;
        CString label;
        if (MinutePeriod(m_nPeriod)) {
            if (cur.year != p.year || cur.month != p.month || cur.day != p.day) {
                boundary = true;
                if (cur.year == p.year)
                    label.Format(u"%d/%d", cur.month, cur.day);
                else
                    label.Format(u"%d/%d/%d", cur.year, cur.month, cur.day);
            }
        } else if (m_nPeriod == 5 || m_nPeriod == 15) {
            // A week tick carries no text and does not move L, so it never pushes a later label
            // away. It is left out where it would fall under the preceding label.
            if (!IsSameWeek(p, cur) && xc >= L && inClip(xc, xc + 1)) m_vecTimeMarks.push_back(TimeMark{xc, {}, 0, TimeMark::kWeekTick});
            if (cur.month != p.month || cur.year != p.year) {
                boundary = true;
                if (cur.year == p.year)
                    label.Format(u"%d", cur.month);
                else
                    label.Format(u"%d/%d", cur.year, cur.month);
            }
        } else if (m_nPeriod == 6) {
            if (cur.year != p.year || (cur.month - 1) % 3 != (p.month - 1) % 3) {
                boundary = true;
                if (cur.year == p.year)
                    label.Format(u"%d", cur.month);
                else
                    label.Format(u"%d/%d", cur.year, cur.month);
            }
        } else if (m_nPeriod == 7) {
            if (cur.year != p.year) {
                boundary = true;
                label.Format(u"%d", cur.year);
            }
        }
        // Must be set before the continue below, so that each bar is compared with its direct
        // neighbour even when a boundary is dropped for lack of room.
        p = cur;
        if (!boundary || xc < L) continue;
        const int lw = widthOf(label);
        // A label that would pass the chart's right edge is left out together with its grid line;
        // the tick alone remains.
        const bool fits = xc + lw <= GetChartRight();
        if (inClip(xc, xc + 1)) {
            m_vecTimeMarks.push_back(TimeMark{xc, {}, 0, TimeMark::kTick});
            if (fits) {
                // Two segments as point pairs: from the main pane's top down to the axis, and from
                // below the axis strip to the window's bottom. The 16 pixels between them keep the
                // line out of the label text.
                m_vecTimeGrid.push_back(POINT{xc, GetPaneTop(0)});
                m_vecTimeGrid.push_back(POINT{xc, Y});
                m_vecTimeGrid.push_back(POINT{xc, Y + 16});
                m_vecTimeGrid.push_back(POINT{xc, m_nHeight});
            }
        }
        if (fits && inClip(xc, xc + lw)) m_vecTimeMarks.push_back(TimeMark{xc, label, lw, TimeMark::kLabel});
        // Advances even when the mark lies outside the clip. Otherwise a narrow repaint would
        // choose other boundaries for labels than a full one and leave mismatched text on screen.
        L = xc + lw;
    }
}

void CKLineWnd::DrawTimeAxis(CDC* dc) {
    if (!m_bTimeAxisLaidOut) return;
    KLineWndAxesFontScope font(dc, 1);
    dc->SetTextColor(KLineWndAxesScheme(3));
    const int Y = m_nTimeAxisY;
    const int W = m_nWidth, A = m_nAxisWidth;
    // Uses the strip of 15 pixels below m_nTimeAxisY, the same height as the other labels and the
    // full ticks.
    RECT sr{GetChartLeft(), Y, GetChartLeft() + W - A - 1, Y + 15};
    dc->DrawText(m_strTimeStart, &sr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    {
        CPen border(PS_SOLID, 1, KLineWndAxesScheme(4));
        CPen* op = dc->SelectObject(&border);
        dc->MoveTo(GetChartLeft(), Y + 15);
        dc->LineTo(W - A, Y + 15);
        dc->MoveTo(GetChartLeft(), Y);
        dc->LineTo(W - A, Y);
        dc->SelectObject(op);
    }
    CPen grid(PS_SOLID, 1, m_crTimeGrid);
    CPen* op = dc->SelectObject(&grid);
    for (const TimeMark& m : m_vecTimeMarks) {
        if (m.kind == TimeMark::kLabel) {
            RECT lr{m.x, Y, GetChartRight(), Y + 15};
            dc->DrawText(m.label, &lr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            continue;
        }
        dc->MoveTo(m.x, Y);
        dc->LineTo(m.x, Y + (m.kind == TimeMark::kWeekTick ? 4 : 15));
    }
    dc->SelectObject(op);
}

// ---- crosshair

static bool CrossInPlot(CKLineWnd& w, int* pane) {
    // The pane index is meaningful only when this returns true; HitTest must report area 3 for the
    // crosshair to count as inside a plot.
    int area = 0;
    return w.HasBars() && w.m_bMouseIn && w.HitTest(w.m_ptMouse.x, w.m_ptMouse.y, pane, &area) && area == 3;
}

void CKLineWnd::DrawCrossLines(CDC* dc) {
    int pane = 0;
    if (!m_bCross || !CrossInPlot(*this, &pane)) return;
    CPen pen(PS_SOLID, 1, KLineWndAxesKind(58));
    CPen* op = dc->SelectObject(&pen);
    dc->MoveTo(GetChartLeft(), m_ptMouse.y);
    dc->LineTo(GetChartRight() - 1, m_ptMouse.y);
    // The vertical line runs from the main pane's top to the window's bottom, through all panes
    // and the time axis, while the price label belongs only to the pane under the mouse.
    dc->MoveTo(m_ptMouse.x, GetPaneRectTop(0));
    dc->LineTo(m_ptMouse.x, m_nHeight - 1);
    dc->SelectObject(op);
}

// Minute periods show day and time, period 8 the year alone, the rest a full date with the
// weekday. The weekday texts are four ids apart: weekday 3 reads id 20536.
static CString CrossTimeText(const CKLineWnd& w, int time) {
    TimeParts t;
    SplitUserTime(time, &t);
    CString s;
    if (MinutePeriod(w.m_nPeriod))
        s.Format(u"%d/%d %02d:%02d", t.month, t.day, t.hour, t.minute);
    else if (w.m_nPeriod == 8)
        s.Format(u"%d", t.year);
    else
        s.Format(u"%d/%d/%d(%s)", t.year, t.month, t.day, LANG_TEXT(static_cast<UINT>(20524 + 4 * t.weekday)).GetString());
    return s;
}

void CKLineWnd::DrawCrossLabels(CDC* dc) {
    int pane = 0;
    // Does not look at m_bCross, so the labels can appear without the lines. Away from the bars
    // they are drawn only while the trade line manager is holding, and then only the price.
    if (!CrossInPlot(*this, &pane)) return;
    const int c = XToIndex(m_ptMouse.x);
    const bool onBar = c >= FirstVisible() && c < FirstVisible() + VisibleCount();
    const bool holding = m_pTradeLineMgr && m_pTradeLineMgr->IsHolding();
    if (!onBar && !holding) return;
    KLineWndAxesFontScope font(dc, 1);
    // The price comes from m_dCrossY, whereas the box is placed by the mouse's y.
    const float v = YToPrice(m_dCrossY, pane);
    CString text;
    if (pane == 0) {
        text = FormatFloatPrice(m_nDigits, v, true);
    } else {
        const ZhiBiaoLineSet* set = PaneSet(pane);
        const IndicatorInfo* info = set ? FindIndicatorInfo(set->name) : nullptr;
        text = info ? FormatChartNumber(info->valueDecimals, v, m_nDigits) : FormatFloatPrice(m_nDigits, v, true);
    }
    CSize sz = dc->GetTextExtent(text);
    const int y = m_ptMouse.y;
    RECT r{GetAxisLeft() + 7, y - sz.cy, GetAxisLeft() + 7 + sz.cx, y};
    // The bottom check runs last and wins when the pane is lower than the box. The 5 pixels of
    // padding are added afterwards, as the text is centred: a 40 pixel text gets a 45 pixel box.
    if (r.top < GetPaneTop(pane)) OffsetRect(&r, 0, GetPaneTop(pane) - r.top);
    if (r.bottom > GetPlotBottom(pane)) OffsetRect(&r, 0, GetPlotBottom(pane) - r.bottom);
    r.right += 5;
    Box(dc, r, text);
    if (!onBar) return;
    const CString t = CrossTimeText(*this, Bar(c).time);
    sz = dc->GetTextExtent(t);
    const int Y = m_nTimeAxisY;
    RECT tr{m_ptMouse.x, Y - 1, m_ptMouse.x + sz.cx, Y - 1 + sz.cy};
    // Shifted left so that the text ends at the chart's edge; the padding added next then reaches
    // 5 pixels beyond it. CollectCrossLabelRects allows for this with its wider rectangle.
    if (tr.right > GetChartRight()) OffsetRect(&tr, GetChartRight() - tr.right, 0);
    tr.right += 5;
    Box(dc, tr, t);
}

void CKLineWnd::CollectCrossLabelRects(std::vector<RECT>& list) {
    int pane = 0;
    if (!CrossInPlot(*this, &pane) || !m_pScreen) return;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return;
    {
        // The inner block ends the font scope before ReleaseWndDC, so the old font is selected
        // back while the DC is still held.
        KLineWndAxesFontScope font(dc, &m_font);
        const int A = m_nAxisWidth;
        const int y = m_ptMouse.y;
        list.push_back(RECT{GetAxisLeft(), std::max(y - A, GetPaneRectTop(pane)), GetAxisRight(),
                            std::min(y + A, GetPaneRectBottom(pane))});
        const int c = XToIndex(m_ptMouse.x);
        if (c >= FirstVisible() && c < FirstVisible() + VisibleCount()) {
            const int w = dc->GetTextExtent(CrossTimeText(*this, Bar(c).time)).cx;
            int x = m_ptMouse.x;
            // Keeps the rectangle's right side at most 5 pixels past the chart's edge, since 13 -
            // 8 = 5, which matches the furthest reach of the padded time box.
            if (x + w + 8 > GetChartRight()) x = GetChartRight() - w - 8;
            list.push_back(RECT{x, m_nTimeAxisY - 2, x + w + 13, m_nTimeAxisY + 15});
        }
    }
    m_pScreen->ReleaseWndDC(2, dc);
}

void CKLineWnd::CollectCrossLineRects(std::vector<RECT>& list) {
    if (!m_bMouseIn || m_ptMouse.x < 0) return;
    const int A = m_nAxisWidth, W = m_nWidth;
    const int x = m_ptMouse.x, y = m_ptMouse.y, Y = m_nTimeAxisY, T0 = GetPaneRectTop(0);
    // The label strips have fixed sizes instead of measured ones, so no DC is needed here; the two
    // crossing lines get strips one pixel thick.
    list.push_back(RECT{GetAxisLeft() + 7, y - A, GetAxisLeft() + 7 + A, y - A + 100});
    list.push_back(RECT{GetChartLeft(), y, GetChartLeft() + W - A - 1, y + 1});
    list.push_back(RECT{GetChartLeft(), Y - 3, GetChartLeft() + W - A - 1, Y + 97});
    list.push_back(RECT{x, T0, x + 1, m_nHeight + T0 - 1});
}

void CKLineWnd::CollectRangeSelRects(std::vector<RECT>& list) {
    if (!HasBars() || !m_bRangeSel) return;
    // The drag may run in any direction, so the ends are sorted first. Right and bottom of a RECT
    // are exclusive, hence the + 1: from x = 100 back to 40 the horizontal strips cover 40 up to
    // 101. Only the four edges are listed, not the inside.
    const int l = std::min(m_ptRangeStart.x, m_ptRangeEnd.x), r = std::max(m_ptRangeStart.x, m_ptRangeEnd.x);
    const int t = std::min(m_ptRangeStart.y, m_ptRangeEnd.y), b = std::max(m_ptRangeStart.y, m_ptRangeEnd.y);
    list.push_back(RECT{l, m_ptRangeStart.y, r + 1, m_ptRangeStart.y + 1});
    list.push_back(RECT{l, m_ptRangeEnd.y, r + 1, m_ptRangeEnd.y + 1});
    list.push_back(RECT{m_ptRangeStart.x, t, m_ptRangeStart.x + 1, b + 1});
    list.push_back(RECT{m_ptRangeEnd.x, t, m_ptRangeEnd.x + 1, b + 1});
}

// ---- information box

void CKLineWnd::UpdateInfoBox() {
    // Cleared before any check: an empty list is what tells PaintInfoBox and CollectInfoBoxRect
    // that there is no box.
    m_listInfoRows.clear();
    int pane = 0, area = 0;
    if (!HasBars() || !m_bCross || !HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area) || area != 3) return;
    const int b = XToIndex(m_ptMouse.x);
    if (b < FirstVisible() || b >= FirstVisible() + VisibleCount()) return;
    const KLineBar& bar = Bar(b);
    // The drawing tools' calendar counts from the bar under the crosshair.
    if (CalendarShown && CalendarTime != static_cast<std::int64_t>(bar.time)) {
        CalendarTime = static_cast<std::int64_t>(bar.time);
        if (m_pScreen) {
            const int t0 = GetPaneTop(0);
            const RECT r{GetChartLeft(), t0 + 22, GetChartLeft() + 212, t0 + 166};
            m_pScreen->InvalidateWnd(1, this, &r);
        }
    }
    const bool havePrev = b - 1 >= m_Series.firstFilledIndex;
    // R is the base for the colours and percentages: the previous close, or the bar's own open
    // when no filled bar precedes it. With R = 10, close 10.5, high 10.8 and low 10.2, the change
    // is 0.5 or 5.00% and the range 6.00%.
    const double R = havePrev ? Bar(b - 1).close : bar.open;
    TimeParts t;
    SplitUserTime(bar.time, &t);
    CString date;
    if (MinutePeriod(m_nPeriod))
        date.Format(u"%02d%02d%02d%02d", t.month, t.day, t.hour, t.minute);
    else if (m_nPeriod == 8)
        date.Format(u"%d", t.year);
    else
        date.Format(u"%d%02d%02d", t.year, t.month, t.day);
    const COLORREF label = KLineWndAxesKind(57);
    auto add = [&](const CString& s, COLORREF c) { m_listInfoRows.push_back(InfoRow{s, c}); };
    auto price = [&](float v) { return FormatFloatPrice(m_nDigits, v, false); };
    add(date, KLineWndAxesKind(56));
    add(LANG_TEXT(20476), label);
    // Without a previous bar the open would be compared with itself, so it takes a fixed scheme
    // colour instead.
    add(price(bar.open), havePrev ? GetRiseFallColor(bar.open, Bar(b - 1).close) : KLineWndAxesScheme(36));
    add(LANG_TEXT(20480), label);
    add(price(bar.high), GetRiseFallColor(bar.high, R));
    add(LANG_TEXT(20484), label);
    add(price(bar.low), GetRiseFallColor(bar.low, R));
    add(LANG_TEXT(20488), label);
    add(price(bar.close), GetRiseFallColor(bar.close, R));
    const COLORREF cc = GetRiseFallColor(bar.close, R);
    add(LANG_TEXT(20872), label);
    add(FormatFloatPrice(m_nDigits, static_cast<float>(bar.close - R), true), cc);
    CString pct;
    // A base of practically zero gives 0.00% rather than a division by zero; the range below is
    // guarded the same way.
    pct.Format(u"%.2f%%", std::fabs(R) > 1e-12 ? (bar.close - R) * 100 / R : 0.0);
    add(LANG_TEXT(20876), label);
    add(pct, cc);
    CString range;
    range.Format(u"%.2f%%", std::fabs(R) > 1e-12 ? (bar.high - bar.low) * 100 / R : 0.0);
    add(LANG_TEXT(20880), 0x1F8EC7);
    add(range, label);
    SymbolInfo info;
    // A symbol missing from the dictionary is treated as type 1 and so gets both the volume and
    // the amount rows. Types 4 and 8 get neither.
    const int type = CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info) ? info.ProductClass() : 1;
    if (type != 4 && type != 8) {
        add(LANG_TEXT(20492), label);
        add(FormatVolume(bar.volume), label);
        if (type == 2 || type == 3) {
            add(LANG_TEXT(20884), label);
            add(u"0", label);
        } else {
            add(LANG_TEXT(20496), label);
            add(FormatVolumeEx(bar.amount), label);
        }
    }
}

POINT CKLineWnd::GetInfoBoxOrigin(int placement) {
    const int y = GetPaneRectTop(0);
    const int A = m_nAxisWidth;
    if (placement != 0) return POINT{GetAxisLeft(), y};
    // The box stays on its side until the mouse comes within one axis width of that side, then
    // changes over, so it does not flicker around a single threshold. With a chart from 0 to 800
    // and A = 60 it goes left at x >= 740 and returns right at x <= 60. The call itself updates
    // m_bInfoBoxLeft.
    if (m_bInfoBoxLeft) {
        if (m_ptMouse.x <= GetChartLeft() + A) {
            m_bInfoBoxLeft = FALSE;
            return POINT{GetChartRight() - A, y};
        }
        return POINT{GetChartLeft(), y};
    }
    if (m_ptMouse.x >= GetChartRight() - A) {
        m_bInfoBoxLeft = TRUE;
        return POINT{GetChartLeft(), y};
    }
    return POINT{GetChartRight() - A, y};
}

void CKLineWnd::PaintInfoBox(CDC* dc) {
    if (m_listInfoRows.empty() || !m_bMouseIn) return;
    m_nInfoBoxPlace = 0;
    KLineWndAxesFontScope font(dc, &m_font);
    const int r = dc->GetTextExtent(u"0").cy;
    POINT o = GetInfoBoxOrigin(m_nInfoBoxPlace);
    // As wide as the price axis, or as the widest row when a price does not fit in it.
    int A = m_nAxisWidth;
    for (const InfoRow& row : m_listInfoRows) A = std::max(A, static_cast<int>(dc->GetTextExtent(row.text).cx) + 6);
    // The origin was worked out for a box of axis width. On the right side a wider box must start
    // further left to end at the chart's edge; on the left side it simply grows to the right.
    if (m_nInfoBoxPlace == 0 && o.x > GetChartLeft()) o.x = GetChartRight() - A;
    CPen pen(PS_SOLID, 1, KLineWndAxesKind(54));
    CBrush brush;
    brush.CreateSolidBrush(KLineWndAxesKind(55));
    CPen* op = dc->SelectObject(&pen);
    CBrush* ob = dc->SelectObject(&brush);
    // Each row is as high as the digit "0" in this font, so 19 rows of 14 pixels make a box 266
    // high.
    dc->Rectangle(o.x, o.y, o.x + A, o.y + r * static_cast<int>(m_listInfoRows.size()));
    dc->SelectObject(ob);
    dc->SelectObject(op);
    int k = 0;
    for (const InfoRow& row : m_listInfoRows) {
        RECT rr{o.x, o.y + k * r, o.x + A, o.y + (k + 1) * r};
        dc->SetTextColor(row.colour);
        dc->DrawText(row.text, &rr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ++k;
    }
}

void CKLineWnd::CollectInfoBoxRect(std::vector<RECT>& list) {
    if (m_listInfoRows.empty() || !m_bMouseIn || !m_pScreen) return;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return;
    int r = 0, A = m_nAxisWidth;
    {
        KLineWndAxesFontScope font(dc, &m_font);
        r = dc->GetTextExtent(u"0").cy;
        // Must follow the same font, padding and maximum as PaintInfoBox, or the invalidated area
        // would not match the painted box.
        for (const InfoRow& row : m_listInfoRows) A = std::max(A, static_cast<int>(dc->GetTextExtent(row.text).cx) + 6);
    }
    m_pScreen->ReleaseWndDC(2, dc);
    // Both corners: the box may jump between them with the next move.
    const int y = GetPaneRectTop(0), h = r * static_cast<int>(m_listInfoRows.size());
    list.push_back(RECT{GetChartLeft(), y, GetChartLeft() + A, y + h});
    list.push_back(RECT{GetChartRight() - A, y, GetChartRight(), y + h});
    // Also covers a strip one axis width further left than the right-hand box.
    list.push_back(RECT{GetChartRight() - m_nAxisWidth - A, y, GetChartRight(), y + h});
}

void CKLineWnd::InvalidateCross() {
    std::vector<RECT> list;
    // Titles are included only while the crosshair is on. The rectangles describe the present
    // mouse position and rows; nothing of an earlier position is remembered here.
    if (m_bCross) {
        CollectMainTitleRects(list);
        for (int p = 1; p <= 4; ++p) CollectSubTitleRects(list, p);
    }
    CollectCrossLabelRects(list);
    CollectCrossLineRects(list);
    CollectInfoBoxRect(list);
    // Layer 2 is the one whose DC the label and box collectors measure with.
    InvalidateList(2, list);
}
