// The intraday chart's painting (the static picture on layer 0, titles, crosshair and information
// box on layer 2), its information rows, and its mouse and keys.
#include <algorithm>
#include <cmath>

#include "chart/ChartHelpers.h"
#include "chart/FenShiWnd.h"
#include "chart/DrawLineMgr.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/SystemIntegration.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/Wnd.h"

using namespace chartpaint;

namespace {

CString Fmt(const char16_t* f, int a, int b) {
    CString s;
    s.Format(f, a, b);
    return s;
}

}  // namespace

// ---- layer dispatch

void CFenShiWnd::Draw(int layer, CDC* dc) {
    // The code below addresses panes 0 to 4, the main pane and four sub-panes, so nothing is
    // painted until all five exist. Layer 0 goes from back to front: background, axis and grids,
    // price lines, indicators, then selection marks. Without data it stops after the background,
    // so an old picture is still wiped.
    if (m_panes.size() != 5) return;
    dc->SetBkMode(TRANSPARENT);
    if (layer == 0) {
        DrawBackground(dc);
        if (!m_bData) return;
        DrawTimeAxis(dc);
        DrawMainGrid(dc);
        DrawLastPriceLine(dc);
        DrawPriceLines(dc);
        DrawBidAskTags(dc);
        for (auto& o : m_overlays) DrawIndicatorSet(dc, o.get(), 0);
        for (int p = 1; p <= 4; ++p) {
            DrawSubPaneGrid(dc, p);
            DrawIndicatorSet(dc, PaneSet(p), p);
        }
        DrawSelectionMarks(dc);
    } else if (layer == 1) {
        for (CDrawLineMgr* m : ShownLineMgrs()) m->Draw(dc);
    } else if (layer == -1) {
        for (CDrawLineMgr* m : ShownLineMgrs()) m->DrawTracking(dc);
    } else if (layer == 2) {
        DrawMainTitle(dc);
        for (int p = 1; p <= 4; ++p) DrawSubTitle(dc, PaneSet(p), p);
        DrawCrossTags(dc);
        DrawCrossLines(dc);
        PaintInfoBox(dc);
    }
}

// ---- layer 0

void CFenShiWnd::DrawBackground(CDC* dc) { dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, Colour(0)); }

void CFenShiWnd::DrawTimeAxis(CDC* dc) {
    // Counts of -1 and 0 both mean there is no day to label. Past this test the single-day branch
    // reads m_sessions.front() and therefore needs a non-empty session list.
    if (m_nDayCount == -1 || m_nDayCount == 0) return;
    FontScope font(dc, 1);
    const int zone = GetUserTimeZone();
    // A time line is drawn pane by pane between the plot top and plot bottom, so it does not run
    // through the title strips between the panes.
    auto grid = [&](int x) {
        for (int p = 0; p < 5; ++p)
            if (Pane(p).visible) VLine(dc, x, GetPaneTop(p), GetPlotBottom(p), Colour(2));
    };
    auto label = [&](const CString& t, int x, int right) {
        Text(dc, t, RECT{x, m_nPanesBottom, right, m_nPanesBottom + 15}, Colour(3));
    };
    if (m_nDayCount == 1) {
        const Session& first = m_sessions.front();
        const int x0 = IndexToX(0);
        grid(x0);
        // The double modulo keeps the hour within 0 to 23 for negative and large sums. Hour 2 in
        // zone -5 gives -3 and shows 21; an end hour of 26, from a session that runs past
        // midnight, shows 02 in zone 0. The zone shifts whole hours, the minutes stay as they are.
        label(Fmt(u"%02d:%02d", ((first.startHour + zone) % 24 + 24) % 24, first.startMinute), x0, m_nWidth);
        int lastLabel = x0;
        int c = 0;
        for (const Session& s : m_sessions) {
            const int start = s.startHour * 60 + s.startMinute;
            const int end = s.endHour * 60 + s.endMinute;
            // The first mark is the next half or full hour strictly after the start: 9:00 and 9:15
            // give 9:30, and 9:30 gives 10:00. The start itself needs no mark, because x0 or the
            // end of the session before already has a line there.
            int mark = s.startMinute < 30 ? s.startHour * 60 + 30 : (s.startHour + 1) * 60;
            for (; mark < end; mark += 30) {
                // c is the number of trading minutes in the sessions already passed, so breaks
                // take no width. With 9:30-11:30 and 13:00-15:00, the 13:30 mark has c = 120 and
                // falls on index 120 + 810 - 780 = 150.
                const int x = IndexToX(c + mark - start);
                grid(x);
                // Half hours get a line but no text. A full hour gets text if it starts at least
                // 40 pixels after the last label, which keeps the labels from running into each
                // other on a narrow chart.
                if (mark % 60 == 0 && x - lastLabel >= 40) {
                    label(Fmt(u"%02d:%02d", ((mark / 60 + zone) % 24 + 24) % 24, 0), x, m_nWidth);
                    lastLabel = x;
                }
            }
            c += end - start;
            const int x = IndexToX(c);
            grid(x);
            if (x - lastLabel >= 40) {
                const CString t = Fmt(u"%02d:%02d", ((s.endHour + zone) % 24 + 24) % 24, s.endMinute);
                // The session end may sit at the right edge, so the text rectangle is extended
                // past the window by the label's own width and does not cut the text itself.
                label(t, x, m_nWidth + dc->GetTextExtent(t).cx);
                lastLabel = x;
            }
        }
        return;
    }
    for (int d = m_nDayCount - 1; d >= 0; --d) {
        const int x = IndexToX(m_dayFirstPoint[static_cast<std::size_t>(d)]);
        grid(x);
        TimeParts t;
        // Half a day is added before the conversion to user time, so that a zone shift of less
        // than twelve hours cannot turn the label into the date of a neighbouring day.
        SplitUserTime(m_days->days[d].dayStart + 43200, &t);
        label(Fmt(u"%02d/%02d", t.month, t.day), x, m_nWidth);
    }
}

void CFenShiWnd::DrawMainGrid(CDC* dc) {
    if (m_nDayCount == -1 || !Pane(0).visible) return;
    const int d = m_nDigits;
    const double p = m_fPreClose;
    // A previous close that is zero at the shown precision stops the grid, since the percentages
    // divide by it. With two digits the limit is 0.0001.
    if (std::fabs(p) < std::pow(10.0, -(d + 2))) return;
    const FenShiPane& P = Pane(0);
    FontScope font(dc, 1);
    const int h = dc->GetTextExtent(CString(u"0")).cy;
    CString f;
    // Builds the number format from the digit count: d = 2 gives the string %0.2f, which the lower
    // rows then use.
    f.Format(u"%%0.%df", d);
    const int left = m_nAxisWidth + 1, right = m_nWidth - m_nAxisWidth - 2;
    // One grid row: the line at the value's height, the price right-aligned in the left axis strip
    // and the percentage in the right one. Both texts are moved up by half the text height so that
    // they centre on the line.
    auto row = [&](double v, COLORREF pen, const CString& l, const CString& r, COLORREF tc) {
        const int y = ToIntWithTolerance(PriceToY(static_cast<float>(v), 0));
        HLine(dc, left, right, y, pen);
        Text(dc, l, RECT{0, y - h / 2, m_nAxisWidth - 3, y - h / 2 + h}, tc, DT_RIGHT);
        Text(dc, r, RECT{m_nWidth - m_nAxisWidth + 3, y - h / 2, m_nWidth, y - h / 2 + h}, tc);
    };
    // Five equal steps from the scale's lower end up to just below the previous close. With p =
    // 100 and scaleMin = 95, k = 5 gives 95 and 5.00%, k = 1 gives 99 and 1.00%. The fall is shown
    // as a magnitude, without a sign.
    for (int k = 5; k >= 1; --k) {
        const double v = RoundToDigits(p - (p - P.scaleMin) * k / 5, d, 0);
        CString l, r;
        // A value that rounds to nothing is replaced by a plain zero, so that a tiny negative does
        // not print as -0.00.
        l.Format(f.GetString(), std::fabs(v) < 1e-8 ? 0.0 : v);
        r.Format(u"%0.2f%%", std::fabs(v - p) * 100 / p);
        row(v, Colour(2), l, r, Kind(173));
    }
    row(p, 0x474747, FormatFloatPrice(d, static_cast<float>(p), false), CString(u"0.00%"), Kind(174));
    for (int k = 1; k <= 5; ++k) {
        const double v = RoundToDigits(p + (P.scaleMax - p) * k / 5, d, 0);
        CString r;
        r.Format(u"%0.2f%%", (v - p) * 100 / p);
        row(v, Colour(2), FormatFloatPrice(d, static_cast<float>(v), false), r, Kind(172));
    }
}

void CFenShiWnd::DrawLastPriceLine(CDC* dc) {
    if (m_nDayCount == -1 || m_points.empty() || !Pane(0).visible) return;
    float last = 0;
    // A past day ends at its last stored point. The latest day uses the live quote instead, and
    // without a valid, non-zero price neither the line nor the buy and sell lines are drawn.
    if (!IsLatestDay()) {
        last = m_points.back()->price;
    } else {
        const float q = m_quote.quote.price;
        if (!m_quote.valid || IsNoValue(q) || std::fabs(RoundFloat(4, q)) <= 1e-5) return;
        last = q;
    }
    const int left = m_nAxisWidth + 1, right = m_nWidth - m_nAxisWidth - 2;
    const int top = GetPaneTop(0), bottom = GetPlotBottom(0);
    const int y = ToIntWithTolerance(PriceToY(last, 0));
    HLine(dc, left, right, y, Kind(67), PS_DOT);
    auto side = [&](int flag, float v) {
        if (!flag || IsNoValue(v) || !m_quote.valid) return;
        const int yy = ToIntWithTolerance(PriceToY(v, 0));
        // The buy and sell lines must lie strictly inside the plot; one that would fall on or
        // beyond its edge is left out rather than moved.
        if (yy > top && yy < bottom) HLine(dc, left, right, yy, Kind(67), PS_DOT);
    };
    side(m_bShowBuyLine, m_quote.quote.buy);
    side(m_bShowSellLine, m_quote.quote.sell);
    FontScope font(dc, 1);
    const CString t = FormatFloatPrice(m_nDigits, last, false);
    const CSize sz = dc->GetTextExtent(t);
    RECT r{m_nWidth - m_nAxisWidth + 3, y - sz.cy, m_nWidth - m_nAxisWidth + 3 + sz.cx, y};
    // The tag normally stands on the line. Near the top or bottom of the plot it is shifted as a
    // whole, so its size stays the same. The five pixels of extra width come afterwards and play
    // no part in this.
    if (r.top < top) OffsetRect(&r, 0, top - r.top);
    else if (r.bottom > bottom) OffsetRect(&r, 0, bottom - r.bottom);
    r.right += 5;
    Tag(dc, r, t, DT_LEFT);
}

void CFenShiWnd::DrawPriceLines(CDC* dc) {
    if (m_nDayCount == -1 || m_points.empty() || !Pane(0).visible) return;
    std::vector<POINT> pts(m_points.size());
    for (std::size_t i = 0; i < m_points.size(); ++i)
        pts[i] = POINT{IndexToX(static_cast<int>(i)), ToIntWithTolerance(PriceToY(m_points[i]->price, 0))};
    {
        PenScope pen(dc, PS_SOLID, 1, Kind(81));
        dc->Polyline(pts.data(), static_cast<int>(pts.size()));
    }
    // The x positions from the price line are kept and just the heights are replaced, as both
    // lines have one value per point.
    for (std::size_t i = 0; i < m_points.size(); ++i) pts[i].y = ToIntWithTolerance(PriceToY(m_points[i]->average, 0));
    PenScope pen(dc, PS_SOLID, 1, Kind(76));
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
}

void CFenShiWnd::DrawBidAskTags(CDC* dc) {
    if (m_nDayCount == -1 || m_points.empty() || !Pane(0).visible) return;
    const float buy = m_quote.quote.buy, sell = m_quote.quote.sell;
    auto ok = [](float v) { return !IsNoValue(v) && std::fabs(RoundFloat(4, v)) > 1e-5; };
    // Both prices must be present and non-zero. If one is missing, neither tag is drawn, even when
    // the flag for the other is set.
    if (!m_quote.valid || !ok(buy) || !ok(sell)) return;
    FontScope font(dc, 1);
    const int top = GetPaneTop(0), bottom = GetPlotBottom(0);
    auto tag = [&](int flag, float v, bool above) {
        if (!flag) return;
        const CString t = FormatFloatPrice(m_nDigits, v, false);
        const CSize sz = dc->GetTextExtent(t);
        const int y = ToIntWithTolerance(PriceToY(v, 0));
        RECT r;
        // The tag ends at the plot's right side, not in the axis strip: right comes to m_nWidth -
        // m_nAxisWidth + 1 whatever the text width. The test further down accepts a tag that
        // overlaps the plot partly.
        r.left = m_nWidth - (m_nAxisWidth + sz.cx + 4);
        r.right = r.left + sz.cx + 5;
        r.top = above ? y - sz.cy - 1 : y + 2;
        r.bottom = r.top + sz.cy;
        if (top < r.bottom && r.top < bottom) Tag(dc, r, t);
    };
    tag(m_bShowBuyLine, buy, true);
    tag(m_bShowSellLine, sell, false);
}

void CFenShiWnd::DrawIndicatorSet(CDC* dc, ZhiBiaoLineSet* set, int pane) {
    if (!set || m_nDayCount <= 0 || !Pane(pane).visible || m_points.empty()) return;
    const int n = static_cast<int>(m_points.size());
    auto Y = [&](double v) { return ToIntWithTolerance(PriceToY(static_cast<float>(v), pane)); };
    // Volume sets get their bars straight from the minute points, one per point down to zero. For
    // AMOUNT the height is volume times average price: 200 at an average of 10.5 gives 2100.
    // Formula lines the set may also have are drawn over the bars.
    if (IsVolSet(set)) {
        const bool amount = set->name == CString(u"AMOUNT");
        PenScope pen(dc, PS_SOLID, 1, 0x00C0C0);
        const int y0 = Y(0);
        for (int i = 0; i < n; ++i) {
            const MinutePoint& p = *m_points[static_cast<std::size_t>(i)];
            const double v = amount ? static_cast<double>(p.volume) * p.average : p.volume;
            const int x = IndexToX(i);
            dc->MoveTo(x, Y(v));
            dc->LineTo(x, y0);
        }
    }
    const FenShiPane& P = Pane(pane);
    int counted = 0;
    for (int li = 0; li < set->lineCount; ++li) {
        const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
        const bool titled = Titled(l);
        // Titled lines are matched to the title items by order, starting at item 1: the third
        // titled line looks at item 3. Lines without a title do not advance the count. A line
        // whose item has not been built yet is drawn; an unchecked item hides its line. The main
        // pane has no such check.
        if (pane > 0 && titled) {
            const std::size_t item = static_cast<std::size_t>(counted + 1);
            ++counted;
            if (item < P.titleItems.size() && !P.titleItems[item].checked) continue;
        }
        const int from = std::max(l.line.first, 0);
        // The range is half open and limited three ways: by the line's own first and last index,
        // by the number of points on screen and by the allocated values. An empty range or a
        // missing value array skips the line.
        const int to = std::min({l.line.last + 1, n, l.GetAllocated()});
        if (from >= to || !l.line.line) continue;
        const COLORREF c = static_cast<COLORREF>(l.color);
        const int y0 = Y(0);
        switch (l.drawStyle) {
            case 0: {
                if (l.line.kind == FORMULA_DRAW_STICKLINE) {
                    DrawBoxes(dc, l, from, to, [&](int i) { return IndexToX(i); }, Y);
                    break;
                }
                if (l.line.kind != FORMULA_DRAW_LINE && l.line.kind != 0) break;
                DrawCurve(dc, l, from, to, [&](int i, double v) { return POINT{IndexToX(i), Y(v)}; });
                break;
            }
            case 1:
            case 4:
            case 6: {
                // Style 1 in a volume set is skipped because the bars were already drawn from the
                // points above.
                if (l.drawStyle == 1 && IsVolSet(set)) break;
                for (int i = from; i < to; ++i) {
                    const double v = l.line.line[i];
                    if (!std::isfinite(v)) continue;
                    // Style 6 ignores the line's colour and picks one by sign for each value. Zero
                    // counts as not positive and takes Colour(9).
                    const COLORREF cc = l.drawStyle == 6 ? (v > 0 ? Colour(8) : Colour(9)) : c;
                    PenScope pen(dc, PS_SOLID, 1, cc);
                    dc->MoveTo(IndexToX(i), Y(v));
                    dc->LineTo(IndexToX(i), y0);
                }
                break;
            }
            case 3: {
                PenScope pen(dc, PS_SOLID, 1, c);
                CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
                for (int i = from; i < to; ++i) {
                    const double v = l.line.line[i];
                    if (!std::isfinite(v)) continue;
                    // The right and bottom bounds of an ellipse are exclusive, so -2 and +3 give a
                    // ring of five pixels centred on the value.
                    dc->Ellipse(IndexToX(i) - 2, Y(v) - 2, IndexToX(i) + 3, Y(v) + 3);
                }
                // The previous brush goes back into the DC, otherwise later painters on the same
                // DC would go on with the hollow one.
                dc->SelectObject(old ? old->GetSafeHandle() : nullptr);
                break;
            }
            default:
                break;
        }
    }
}

void CFenShiWnd::DrawSubPaneGrid(CDC* dc, int pane) {
    if (m_nDayCount <= 0 || !Pane(pane).visible) return;
    if (std::fabs(m_fPreClose) < std::pow(10.0, -(m_nDigits + 2))) return;
    const FenShiPane& P = Pane(pane);
    const ZhiBiaoLineSet* set = PaneSet(pane);
    const IndicatorInfo* row = set ? FindIndicatorInfo(set->name) : nullptr;
    CFormularContent* f = set ? CData::GetInstance()->GetKLineData().FindFormular(set->name) : nullptr;
    // The grid values come from the first source that has them: the reference values of the
    // indicator's info row, then the formula's own reference lines, of which there are at most
    // seven and the first one below -1e20 ends the list, and last an even division of the scale.
    std::vector<double> values;
    if (row && row->refCount > 0 && row->refValues) {
        for (int i = 0; i < row->refCount; ++i) values.push_back(row->refValues[i]);
    } else if (f && f->data.referenceLines[0] >= -1e20f) {
        for (int i = 0; i < 7 && f->data.referenceLines[i] >= -1e20f; ++i) values.push_back(f->data.referenceLines[i]);
    } else {
        // At least two labels are used, so n - 1 cannot be zero. With a scale of 0 to 100 and five
        // labels the values are 0, 25, 50, 75 and 100.
        const int n = std::max(P.labelCount, 2);
        for (int i = 0; i < n; ++i) values.push_back(P.scaleMin + (P.scaleMax - P.scaleMin) * i / (n - 1));
    }
    const int d = GetPaneDigits(pane);
    FontScope font(dc, 1);
    const int h = dc->GetTextExtent(CString(u"0")).cy;
    for (double v0 : values) {
        // A reference value outside the scale is drawn at the nearer end, and its label shows that
        // end. std::clamp requires that scaleMin is not above scaleMax.
        const double v = std::clamp(static_cast<double>(RoundToDigits(v0, d, 0)), P.scaleMin, P.scaleMax);
        const int y = ToIntWithTolerance(PriceToY(static_cast<float>(v), pane));
        HLine(dc, m_nAxisWidth + 1, m_nWidth - m_nAxisWidth - 2, y, Colour(2));
        const CString t = row ? FormatChartNumber(row->axisDecimals, static_cast<float>(v), m_nDigits)
                              : FormatFloatPrice(d, static_cast<float>(v), true);
        Text(dc, t, RECT{0, y - h / 2, m_nAxisWidth - 3, y - h / 2 + h}, Colour(3), DT_RIGHT);
    }
}

void CFenShiWnd::DrawSelectionMarks(CDC* dc) {
    if (m_nSelPane < 0 || !m_pSelSet || !Pane(m_nSelPane).visible || m_nDayCount <= 0) return;
    // The integer division gives 1 for one to ten days, so the marks then stand 20 points apart;
    // eleven days would make it 40.
    const int s = 20 * ((m_nDayCount + 9) / 10);
    const int n = static_cast<int>(m_points.size());
    for (int li = 0; li < m_pSelSet->lineCount; ++li) {
        const ZhiBiaoLine& l = m_pSelSet->lines[static_cast<std::size_t>(li)];
        for (int i = std::max(l.line.first, 0); i < std::min(l.line.last + 1, n); ++i) {
            double v = 0;
            // The spacing counts from point 0, not from the line's first value. A line that starts
            // at index 25 gets its first mark at 40. Points without a value get none.
            if (i % s != 0 || !ValueAt(l, i, &v)) continue;
            const int x = IndexToX(i), y = ToIntWithTolerance(PriceToY(static_cast<float>(v), m_nSelPane));
            dc->FillSolidRect(x - 2, y - 2, 4, 4, Kind(70));
        }
    }
}

// ---- titles

int CFenShiWnd::ValueIndex() const {
    const int n = static_cast<int>(m_points.size());
    // The titles show the values of this point: the one under the crosshair if there is one, else
    // the last. -1 tells the callers that there are no points and that names are to be shown
    // without values.
    if (n == 0) return -1;
    if (m_bCross && m_fCrossX >= 0) {
        const int i = XToIndex(m_fCrossX);
        if (i >= 0 && i < n) return i;
    }
    return n - 1;
}

CString CFenShiWnd::MainTitleDayText() const {
    if (m_nDayCount == -1) return CString();
    if (m_nDayCount == 1) {
        TimeParts t;
        SplitUserTime(m_days->days[0].dayStart + 43200, &t);
        CString s;
        s.Format(u"%d-%02d-%02d", t.year, t.month, t.day);
        // The date is followed by an extra text when the previous close is zero at the shown
        // precision, the same test that makes DrawMainGrid leave out its rows.
        if (std::fabs(m_fPreClose) < std::pow(10.0, -(m_nDigits + 2))) {
            s += u" ";
            s += LANG_TEXT(26348);
        }
        return s;
    }
    CString s;
    s.Format(LANG_TEXT(20788).GetString(), m_nDayCount);
    return s;
}

void CFenShiWnd::DrawMainTitle(CDC* dc) { LayoutMainTitle(dc, true, nullptr); }

// The title line of the main pane, drawn or only measured; the overlays' name boxes are what a
// click on the title selects.
void CFenShiWnd::LayoutMainTitle(CDC* dc, bool draw, std::vector<std::pair<RECT, ZhiBiaoLineSet*>>* names) {
    if (!m_bData || !Pane(0).visible) return;
    FontScope font(dc, 0);
    const int right = m_nWidth - m_nAxisWidth - 1;
    int x = m_nAxisWidth + 1;
    // Places one text and returns its box. The next text starts 10 pixels after the full width,
    // while the box ends at the plot's right side: with x = 61 and a width of 50, the box is 61 to
    // 111 and the next x is 121. Text that starts beyond the right side gets a box that no point
    // can hit.
    auto put = [&](const CString& t, COLORREF c) {
        RECT r{x, 0, right, 13};
        if (draw) {
            dc->SetTextColor(c);
            dc->DrawText(t, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        const int w = dc->GetTextExtent(t).cx;
        r.right = std::min(x + w, right);  // drawn clipped at the plot's right
        x += w + 10;
        return r;
    };
    put(LANG_TEXT(20572), Kind(51));
    const CString day = MainTitleDayText();
    if (!day.IsEmpty()) put(day, Kind(51));
    const int vi = ValueIndex();
    for (auto& o : m_overlays) {
        const RECT name = put(SetTitle(o.get()), Kind(51));
        // The boxes of the overlay names alone are collected, so a click on a value in the title
        // line selects nothing. The set pointers are borrowed from m_overlays and are valid as
        // long as the overlay stays in that list.
        if (names) names->emplace_back(name, o.get());
        if (vi < 0) continue;
        for (int li = 0; li < o->lineCount; ++li) {
            const ZhiBiaoLine& l = o->lines[static_cast<std::size_t>(li)];
            if (!Titled(l)) continue;
            CString name = l.line.text;
            double v = 0;
            if (ValueAt(l, vi, &v)) name = name + u":" + FormatSetValue(o.get(), v);
            put(name, static_cast<COLORREF>(l.color));
        }
    }
}

void CFenShiWnd::DrawSubTitle(CDC* dc, ZhiBiaoLineSet* set, int pane) {
    if (!m_bData || !set || !Pane(pane).visible) return;
    const int vi = ValueIndex();
    CString extra;
    // A volume set without formula lines has no titled line to show a value, so its figure is
    // computed here from the minute point and passed on as extra text.
    if (vi >= 0 && set->lineCount <= 0 && IsVolSet(set)) {
        const MinutePoint& p = Point(vi);
        extra = set->name == CString(u"AMOUNT") ? CString(u"AMOUNT:") + FormatVolumeEx(p.volume * p.average)
                                                : CString(u"VOL:") + FormatVolume(p.volume);
    }
    // vi is captured by value. Without a point an empty function is passed instead, so the lambda
    // is not called with index -1.
    auto value = [vi](const ZhiBiaoLine& l, double* v) { return ValueAt(l, vi, v); };
    DrawSetTitle(dc, set, pane, GetPaneY(pane), m_nAxisWidth + 1, m_nWidth - m_nAxisWidth - 1,
                 vi >= 0 ? std::function<bool(const ZhiBiaoLine&, double*)>(value) : nullptr, extra);
}

void CFenShiWnd::BuildSubTitleItems(ZhiBiaoLineSet* set, int pane, bool bKeepChecks) {
    if (pane < 1 || pane > 4) return;
    BuildTitleItems(set, pane, m_nAxisWidth + 1, GetPaneY(pane) - 2, m_nWidth - m_nAxisWidth - 1, !m_points.empty(),
                    bKeepChecks);
}

// ---- crosshair and information box

bool CFenShiWnd::CrossInPlot(int* pane) const {
    // This test works on the mouse pixel in m_ptMouse and accepts area 2, the plot.
    // CrossPointShown works on m_fCrossX instead. Code that moves the crosshair has to set both,
    // as OnMouseMove and OnKeyDown do.
    int p = -1, area = -1;
    if (!HitTest(m_ptMouse.x, m_ptMouse.y, &p, &area) || area != 2) return false;
    if (pane) *pane = p;
    return true;
}

bool CFenShiWnd::CrossPointShown(int* index) const {
    const int i = XToIndex(m_fCrossX);
    if (m_fCrossX < 0 || i < 0 || i >= static_cast<int>(m_points.size())) return false;
    if (index) *index = i;
    return true;
}

// The tags do not depend on m_bCross: they follow the mouse over a plot even when the crosshair
// lines and the information box are switched off. AddCrossTagRects must keep the same conditions.
void CFenShiWnd::DrawCrossTags(CDC* dc) {
    int pane = 0, i = 0;
    if (!m_bData || m_nDayCount == -1 || !CrossInPlot(&pane) || !CrossPointShown(&i)) return;
    FontScope font(dc, 1);
    const float v = YToPrice(m_fCrossY, pane);
    const ZhiBiaoLineSet* set = PaneSet(pane);
    const CString vt = pane > 0 && set ? FormatSetValue(set, v) : FormatFloatPrice(m_nDigits, v, true);
    CSize sz = dc->GetTextExtent(vt);
    RECT r{m_nWidth - m_nAxisWidth + 3, m_ptMouse.y - sz.cy, m_nWidth - m_nAxisWidth + 3 + sz.cx, m_ptMouse.y};
    if (r.top < GetPaneTop(pane)) OffsetRect(&r, 0, GetPaneTop(pane) - r.top);
    else if (r.bottom > GetPlotBottom(pane)) OffsetRect(&r, 0, GetPlotBottom(pane) - r.bottom);
    r.right += 5;
    Tag(dc, r, vt);
    TimeParts t;
    SplitUserTime(Point(i).time, &t);
    CString tt;
    // With one day on screen the time is enough; with several days side by side the date is needed
    // to tell them apart.
    if (m_nDayCount == 1)
        tt.Format(u"%02d:%02d", t.hour, t.minute);
    else
        tt.Format(u"%02d/%02d %02d:%02d", t.month, t.day, t.hour, t.minute);
    sz = dc->GetTextExtent(tt);
    RECT tr{m_ptMouse.x, m_nPanesBottom, m_ptMouse.x + sz.cx, m_nPanesBottom + 15};
    // A time tag that would pass the right side is moved left by the excess. The value tag above
    // is likewise kept between the plot top and bottom of its pane.
    if (tr.right > m_nWidth) OffsetRect(&tr, m_nWidth - tr.right, 0);
    tr.right += 5;
    Tag(dc, tr, tt);
}

void CFenShiWnd::DrawCrossLines(CDC* dc) {
    if (!m_bData || m_nDayCount == -1 || !m_bCross || !CrossInPlot(nullptr)) return;
    HLine(dc, m_nAxisWidth + 1, m_nWidth - m_nAxisWidth - 2, m_ptMouse.y, Kind(58));
    VLine(dc, m_ptMouse.x, 0, m_nPanesBottom - 1, Kind(58));
}

void CFenShiWnd::PaintInfoBox(CDC* dc) {
    if (!m_bData || m_nDayCount == -1 || !m_bCross || !CrossInPlot(nullptr) || !CrossPointShown(nullptr)) return;
    m_nInfoBoxMode = 0;
    DrawInfoBox(dc);
}

// Gives the box's corner and, in mode 0, may also switch m_bInfoBoxLeft, so both the painter and
// AddInfoBoxRect can change the side. The box stays where it is until the mouse reaches it. With a
// width of 800 and an axis of 60, a box on the left moves to x = 679 once the mouse is at 121 or
// less, and returns to 61 once it is at 679 or more.
POINT CFenShiWnd::GetInfoBoxOrigin(int mode) {
    const int y = GetPaneY(0);
    if (mode != 0) return POINT{0, y};
    const int left = m_nAxisWidth + 1, right = m_nWidth - 2 * m_nAxisWidth - 1;
    if (m_bInfoBoxLeft) {
        if (m_ptMouse.x <= 2 * m_nAxisWidth + 1) {
            m_bInfoBoxLeft = 0;
            return POINT{right, y};
        }
        return POINT{left, y};
    }
    if (m_ptMouse.x >= right) {
        m_bInfoBoxLeft = 1;
        return POINT{left, y};
    }
    return POINT{right, y};
}

void CFenShiWnd::DrawInfoBox(CDC* dc) { DrawInfoRows(dc, GetInfoBoxOrigin(0)); }

// Rebuilds the rows for the point under the crosshair. They are cleared first, so a hidden box
// leaves none behind. AddInfoBoxRect takes its height from the row count, so this has to run after
// the crosshair has moved and before the new region is collected.
void CFenShiWnd::UpdateInfoBox() {
    m_infoRows.clear();
    int i = 0;
    if (!m_bData || m_nDayCount <= 0 || !m_bCross || !CrossInPlot(nullptr) || !CrossPointShown(&i)) return;
    const MinutePoint& p = Point(i);
    const COLORREF label = Kind(56), value = Kind(57);
    // Label and value are separate rows, one below the other. The full box has 16 of them, and 10
    // when the volume part is left out.
    auto add = [&](const CString& t, COLORREF c) { m_infoRows.push_back(InfoRow{t, c}); };
    add(LANG_TEXT(20888), label);
    add(m_days->name, value);
    add(LANG_TEXT(20556), value);
    TimeParts t;
    SplitUserTime(p.time, &t);
    add(Fmt(u"%02d:%02d", t.hour, t.minute), value);
    add(LANG_TEXT(20560), value);
    const COLORREF pc = GetChangeColour(p.price, m_fPreClose);
    add(FormatFloatPrice(m_nDigits, p.price, false), pc);
    add(LANG_TEXT(20892), value);
    add(FormatFloatPrice(m_nDigits, p.price - m_fPreClose, true), pc);
    add(LANG_TEXT(20896), 0x1F8EC7);
    CString pct = u"---";
    // With a price of 10.50 and a previous close of 10.00 this gives 5.00%. Without a previous
    // close the dashes stay, as there is nothing to divide by.
    if (std::fabs(m_fPreClose) > 1e-8) pct.Format(u"%.2f%%", (p.price - m_fPreClose) * 100.0 / m_fPreClose);
    add(pct, pc);
    const int kind = m_days->marketKey[2];
    // Kinds 4 and 8 show neither volume, average nor amount. For the other kinds the label of the
    // amount depends on whether the kind is 1.
    if (kind != 4 && kind != 8) {
        add(LANG_TEXT(20568), value);
        add(FormatVolume(p.volume), value);
        add(LANG_TEXT(20564), value);
        add(FormatFloatPrice(m_nDigits, p.average, false), GetChangeColour(p.average, m_fPreClose));
        add(LANG_TEXT(kind == 1 ? 20900 : 20904), value);
        add(FormatVolumeEx(p.volume * p.average), value);
    }
}

// ---- regions of layer 2

void CFenShiWnd::AddMainTitleRect(std::vector<RECT>& list) {
    if (!m_bData || !Pane(0).visible) return;
    list.push_back(RECT{m_nAxisWidth + 1, 0, m_nWidth - m_nAxisWidth - 1, 13});
}

void CFenShiWnd::AddSubTitleRects(std::vector<RECT>& list, ZhiBiaoLineSet* set, int pane) {
    if (!m_bData || !set || !Pane(pane).visible) return;
    const int t = GetPaneY(pane);
    list.push_back(RECT{m_nAxisWidth + 1, t - 2, m_nWidth - m_nAxisWidth - 1, t + 13});
}

void CFenShiWnd::AddCrossTagRects(std::vector<RECT>& list) {
    int pane = 0;
    if (!m_bData || m_nDayCount == -1 || !CrossInPlot(&pane) || !CrossPointShown(nullptr)) return;
    // The whole axis strip beside the pane and the whole time strip are taken instead of the tags'
    // own boxes, so text widths need not be measured here.
    list.push_back(RECT{m_nWidth - m_nAxisWidth, GetPaneY(pane), m_nWidth, GetPlotBottom(pane) + 1});
    list.push_back(RECT{0, m_nPanesBottom, m_nWidth, m_nPanesBottom + 16});
}

void CFenShiWnd::AddCrossLineRects(std::vector<RECT>& list) {
    if (!m_bMouseIn || m_ptMouse.x < 0) return;
    const int x = m_ptMouse.x, y = m_ptMouse.y;
    list.push_back(RECT{m_nAxisWidth + 1, y, m_nWidth - m_nAxisWidth - 1, y + 1});
    list.push_back(RECT{x, 0, x + 1, m_nHeight - 1});
    list.push_back(RECT{m_nWidth - m_nAxisWidth + 3, y - 100, m_nWidth + 3, y});
    list.push_back(RECT{m_nAxisWidth + 1, m_nPanesBottom - 3, m_nWidth - m_nAxisWidth - 1, m_nPanesBottom + 97});
}

void CFenShiWnd::AddInfoBoxRect(std::vector<RECT>& list) {
    if (!m_bData || m_nDayCount == -1 || !m_bCross || !CrossInPlot(nullptr) || !CrossPointShown(nullptr) || !m_pScreen)
        return;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return;
    int h = 14;
    {
        // The inner block ends the font scope before the DC is released, so the old font is
        // restored while the DC is still held.
        FontScope font(dc, 0);
        h = dc->GetTextExtent(CString(u"0")).cy;
    }
    m_pScreen->ReleaseWndDC(2, dc);
    const POINT o = GetInfoBoxOrigin(m_nInfoBoxMode);
    // The size follows the rows: 16 rows of 14 pixels give a height of 225, one pixel more than
    // the text.
    list.push_back(RECT{o.x, o.y, o.x + m_nAxisWidth + 1, o.y + static_cast<int>(m_infoRows.size()) * h + 1});
}

// Collects what moves with the mouse on layer 2. The result depends on the current m_ptMouse,
// crosshair and rows, so it has to be called once before and once after a change to cover both the
// old and the new place.
void CFenShiWnd::CollectDynamic(std::vector<RECT>& list) {
    AddMainTitleRect(list);
    for (int p = 1; p <= 4; ++p) AddSubTitleRects(list, PaneSet(p), p);
    AddCrossTagRects(list);
    AddCrossLineRects(list);
    AddInfoBoxRect(list);
}

// ---- selection

bool CFenShiWnd::HitTestIndicator(ZhiBiaoLineSet* set, int pane, int x, int y) const {
    if (!set) return false;
    const int n = static_cast<int>(m_points.size());
    auto Y = [&](double v) { return ToIntWithTolerance(PriceToY(static_cast<float>(v), pane)); };
    const int y0 = Y(0);
    for (int li = 0; li < set->lineCount; ++li) {
        const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
        // The same limits as in DrawIndicatorSet, so values that are not drawn cannot be hit.
        const int from = std::max(l.line.first, 0), to = std::min({l.line.last + 1, n, l.GetAllocated()});
        if (!l.line.line) continue;
        if (l.drawStyle == 0 && l.line.kind == FORMULA_DRAW_STICKLINE) {
            // Boxes: each at one point, between its two values, with its own width.
            if (ForEachBox(l, from, to, [&](int i) { return IndexToX(i); }, Y,
                           [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }))
                return true;
            continue;
        }
        for (int i = from; i < to; ++i) {
            const double v = l.line.line[i];
            if (!std::isfinite(v)) continue;
            const int xi = IndexToX(i), yi = Y(v);
            switch (l.drawStyle) {
                case 0:
                    // A curve is hit within 5 pixels of the segment to the next value. A gap,
                    // where one of the two values is not finite, has no segment.
                    if (i + 1 < to && std::isfinite(l.line.line[i + 1]) &&
                        PointToSegmentDistance(x, y, xi, yi, IndexToX(i + 1), Y(l.line.line[i + 1])) <= 5)
                        return true;
                    // The last value has no segment after it and is tested as a single point,
                    // which also makes a curve of one value selectable.
                    if (i + 1 == to && PointDistance(x, y, xi, yi) <= 5) return true;
                    break;
                case 1:
                    // In a volume set style 1 is not drawn as a formula line, so it is passed over
                    // here; the bars themselves are tested after the loop.
                    if (IsVolSet(set)) break;
                    [[fallthrough]];
                case 4:
                case 6:
                    if (PointToSegmentDistance(x, y, xi, yi, xi, y0) <= 5) return true;
                    break;
                case 3:
                    if (PointDistance(x, y, xi, yi) <= 5) return true;
                    break;
                default:
                    break;
            }
        }
    }
    if (IsVolSet(set)) {
        const bool amount = set->name == CString(u"AMOUNT");
        for (int i = 0; i < n; ++i) {
            const MinutePoint& p = Point(i);
            const double v = amount ? static_cast<double>(p.volume) * p.average : p.volume;
            const int xi = IndexToX(i);
            if (PointToSegmentDistance(x, y, xi, Y(v), xi, GetPlotBottom(pane)) <= 5) return true;
        }
    }
    return false;
}

ZhiBiaoLineSet* CFenShiWnd::HitTestMainTitle(int x, int y) {
    if (!m_pScreen) return nullptr;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return nullptr;
    std::vector<std::pair<RECT, ZhiBiaoLineSet*>> names;
    // Measures without drawing, in the same routine and on the same layer's DC as the painter, so
    // the boxes match the names on screen.
    LayoutMainTitle(dc, false, &names);
    m_pScreen->ReleaseWndDC(2, dc);
    for (const auto& [r, set] : names)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return set;
    return nullptr;
}

// Sets the selection anew from a press; one that hits nothing leaves it empty. m_pSelSet is a
// plain pointer, and for overlays m_overlays owns the set, so the selection has to be cleared
// before a selected overlay is destroyed.
void CFenShiWnd::SelectAt(int x, int y) {
    ClearSelection();
    int pane = -1, area = -1;
    if (!HasPoints() || !HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area)) return;
    if (pane >= 1) {
        if (HitTestIndicator(PaneSet(pane), pane, x, y)) {
            m_nSelPane = pane;
            m_pSelSet = PaneSet(pane);
        }
        // A press anywhere in a sub-pane makes it the active one, whether or not it hit the
        // indicator, and the owner's tabs are rebuilt to follow it.
        m_nActiveSub = pane;
        if (m_pOwner) m_pOwner->RebuildSwitchTabs();
        return;
    }
    if (area == 1) {
        if (ZhiBiaoLineSet* set = HitTestMainTitle(x, y)) {
            m_nSelPane = 0;
            m_pSelSet = set;
        }
        return;
    }
    if (area == 2)
        for (auto& o : m_overlays)
            if (HitTestIndicator(o.get(), 0, x, y)) {
                m_nSelPane = 0;
                m_pSelSet = o.get();
                return;
            }
}

// ---- mouse and keys

void CFenShiWnd::OnMouseEnter() {
    m_bMouseIn = 1;
    for (CDrawLineMgr* m : ShownLineMgrs()) m->ClipCursorToPane();
}

BOOL CFenShiWnd::OnSetCursor(int x, int y) {
    BOOL taken = FALSE;
    for (CDrawLineMgr* m : ShownLineMgrs())
        if (m->OnSetCursor()) taken = TRUE;
    return taken;
}

void CFenShiWnd::OnMouseLeave() {
    m_bMouseIn = 0;
    if (m_pScreen) m_pScreen->InvalidateWnd(2, this);
}

void CFenShiWnd::OnMouseMove(int x, int y) {
    m_bMouseIn = 1;
    // A move to the same pixel is dropped. This also keeps the position set by the arrow keys,
    // because the cursor move they cause reports the pixel already stored in m_ptMouse.
    if (!HasPoints() || (x == m_ptMouse.x && y == m_ptMouse.y)) return;
    for (CDrawLineMgr* m : ShownLineMgrs()) m->OnMouseMove(x, y);
    for (int p = 1; p <= 4; ++p) {
        if (!Pane(p).visible) continue;
        for (TitleItem& it : Pane(p).titleItems) {
            const bool in = x >= it.rect.left && x < it.rect.right && y >= it.rect.top && y < it.rect.bottom;
            // Just the items whose hover state changes are updated and invalidated, so moving
            // within one title item causes no repaint of it.
            if ((it.hovered != 0) != in) {
                it.hovered = in;
                if (m_pScreen) m_pScreen->InvalidateWnd(2, this, &it.rect);
            }
        }
    }
    // The order matters: the regions at the old position are collected first, then position and
    // rows change, then the new regions are added to the same list. Without the first pass the old
    // lines, tags and box would stay on screen.
    std::vector<RECT> rects;
    CollectDynamic(rects);
    m_ptMouse = POINT{x, y};
    m_fCrossX = x;
    m_fCrossY = y;
    UpdateInfoBox();
    CollectDynamic(rects);
    InvalidateList(2, rects);
}

void CFenShiWnd::OnMouseWheel(int delta) {
    // The cast takes the low 16 bits as a signed number, so a delta that arrives as 65416 counts
    // as -120 and steps forward.
    if (static_cast<std::int16_t>(delta) > 0)
        StepBack();
    else if (delta != 0)
        StepForward();
}

// The number of days is kept within 1 to 6. The chart is redrawn even if loading fails, but the
// information rows are rebuilt only after a successful load.
void CFenShiWnd::SetDays(int n) {
    m_nDays = std::clamp(n, 1, 6);
    if (LoadData(true, false)) UpdateInfoBox();
    Redraw();
}

// A past day is shown when the window asked for one (m_nDay); the store holds the days.
void CFenShiWnd::StepForward() {
    if (!m_bData || m_nDayCount <= 0) return;
    if (!IsLatestDay()) {
        // The next trading day the store has after the shown one, else back to today.
        const std::uint32_t shown = m_days->days[0].dayStart;
        std::uint32_t next = 0;
        // Looks at the following ten calendar days one at a time, 86400 seconds each, which
        // bridges weekends and short holidays. From a Friday with nothing stored for the weekend,
        // the third step finds Monday.
        for (std::uint32_t d = shown + 86400; d <= shown + 86400u * 10; d += 86400)
            if (CData::GetInstance()->GetUptrendData().HasDay(m_nId, d)) {
                next = d;
                break;
            }
        // If no later day was found, next is still 0, and m_nDay = 0 means the latest day, so
        // stepping forward past the last stored day returns to the live chart.
        m_nDay = static_cast<int>(next);
        m_nDays = 1;
        if (LoadData(true, false)) UpdateInfoBox();
        Redraw();
        return;
    }
    // On the latest day a step forward adds a day to the chart instead. It counts from the days
    // really shown, not from the number last asked for.
    if (m_nDayCount < 6) SetDays(m_nDayCount + 1);
}

void CFenShiWnd::StepBack() {
    if (!m_bData || m_nDayCount <= 0) return;
    if (!IsLatestDay()) {
        if (m_nDayCount >= 1) {
            const std::uint32_t shown = m_days->days[0].dayStart;
            // The mirror of StepForward, but without a fallback: if the ten days before hold
            // nothing, m_nDay stays and the same day is loaded again.
            for (std::uint32_t d = shown - 86400; d >= shown - 86400u * 10; d -= 86400)
                if (CData::GetInstance()->GetUptrendData().HasDay(m_nId, d)) {
                    m_nDay = static_cast<int>(d);
                    break;
                }
            m_nDays = 1;
            if (LoadData(true, false)) UpdateInfoBox();
            Redraw();
        }
        return;
    }
    // On the latest day a step back takes one day off, down to a single day; it does not go on to
    // past days.
    if (m_nDayCount > 1) SetDays(m_nDayCount - 1);
}

void CFenShiWnd::OnLButtonDblClk(int x, int y) {
    // The crosshair switch belongs to the chart state, so the process-wide last state is rewritten
    // at once. The rows are rebuilt next because they depend on m_bCross.
    m_bCross = !m_bCross;
    WriteChartState(nullptr);
    UpdateInfoBox();
    ClearSelection();
    int pane = -1, area = -1;
    if (!HasPoints() || !HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area)) return;
    ZhiBiaoLineSet* hit = nullptr;
    if (pane == 0 && area == 1) {
        hit = HitTestMainTitle(x, y);
    } else if (pane == 0 && area == 2) {
        for (auto& o : m_overlays)
            if (HitTestIndicator(o.get(), 0, x, y)) {
                hit = o.get();
                break;
            }
    } else if (pane >= 1) {
        if (HitTestIndicator(PaneSet(pane), pane, x, y)) hit = PaneSet(pane);
        m_nActiveSub = pane;
        if (m_pOwner) m_pOwner->RebuildSwitchTabs();
    }
    if (hit) {
        // The selection is set before the command is posted, so that the view finds the
        // double-clicked indicator as the selected one when it handles the command.
        m_nSelPane = pane;
        m_pSelSet = hit;
        if (m_pOwner) m_pOwner->PostViewCommand(33416);
    }
    Redraw();
    if (m_pScreen) m_pScreen->InvalidateWnd(2, this);
}

void CFenShiWnd::OnLButtonDown(int x, int y) {
    if (!HasPoints()) return;
    // The selection follows every press, a press that draws or takes a line as well: Delete then
    // acts on the line, not on an indicator selected before.
    const ZhiBiaoLineSet* selectedBefore = m_pSelSet;
    SelectAt(x, y);
    bool drawing = false;
    for (CDrawLineMgr* m : ShownLineMgrs())
        if (m->OnLButtonDown(x, y)) drawing = true;
    for (int p = 1; p <= 4; ++p) {
        if (!Pane(p).visible) continue;
        auto& items = Pane(p).titleItems;
        for (std::size_t i = 0; i < items.size(); ++i) {
            TitleItem& it = items[i];
            if (x < it.rect.left || x >= it.rect.right || y < it.rect.top || y >= it.rect.bottom) continue;
            if (it.nameItem) {
                // A click on the name selects the pane's set and posts the same command as a
                // double-click on an indicator. The break ends the search in this pane's items.
                m_nSelPane = p;
                m_pSelSet = PaneSet(p);
                if (m_pOwner) m_pOwner->PostViewCommand(33416);
                break;
            }
            // DrawIndicatorSet reads this flag on layer 0, so the line appears or disappears with
            // the Redraw below, not with the repaint of layer 2.
            it.checked = !it.checked;
        }
    }
    // A press that draws keeps the chart as it is, unless a selection mark has to go.
    if (!drawing || m_pSelSet != selectedBefore) Redraw();
    if (m_pScreen) m_pScreen->InvalidateWnd(2, this);
}

void CFenShiWnd::OnRButtonDown(int x, int y) {
    SelectAt(x, y);
    Redraw();
}

void CFenShiWnd::OnLButtonUp(int x, int y) {
    if (!HasPoints()) return;
    for (CDrawLineMgr* m : ShownLineMgrs()) m->OnLButtonUp(x, y);
}

void CFenShiWnd::OnRButtonUp(int x, int y) {
    if (!HasPoints()) return;
    for (CDrawLineMgr* m : ShownLineMgrs())
        if (m->OnRButtonUp(x, y)) return;
    if (m_pOwner) m_pOwner->ShowContextMenu(x, y);
}

void CFenShiWnd::OnKeyDown(UINT vk) {
    if (CommonKey(vk)) return;
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT: {
            if (!HasPoints()) return;
            const int n = static_cast<int>(m_points.size());
            int i = 0;
            if (m_bCross) {
                i = XToIndex(m_fCrossX);
                // A crosshair that stands on no point starts again at the last one, for either
                // key.
                if (m_fCrossX < 0 || i < 0 || i >= n) i = n - 1;
                else if (vk == VK_LEFT) {
                    // At the first or last point the key does nothing; the crosshair does not wrap
                    // round to the other end.
                    if (i == 0) return;
                    --i;
                } else {
                    if (i == n - 1) return;
                    ++i;
                }
            } else {
                m_bCross = 1;
                WriteChartState(nullptr);
                // With the crosshair off, the first press turns it on and starts at the end the
                // key moves away from: Left at the last point, Right at the first.
                i = vk == VK_LEFT ? n - 1 : 0;
            }
            // The exact position is kept as a fraction and m_ptMouse gets the whole pixel. With a
            // scale of 2.5, an axis of 60 and i = 7, m_fCrossX is 78.5 and the pixel 78. The
            // height is that of the point's price in the main pane.
            m_fCrossX = i * m_fXScale + m_nAxisWidth + 1;
            m_fCrossY = PriceToY(Point(i).price, 0);
            // Must be set before UpdateInfoBox, because CrossInPlot reads m_ptMouse, and before
            // the cursor is moved, so that the mouse message that follows is recognised as no
            // change.
            m_ptMouse = POINT{static_cast<int>(m_fCrossX), static_cast<int>(m_fCrossY)};
            UpdateInfoBox();
            if (m_pScreen) {
                m_pScreen->InvalidateWnd(2, this);
                // The real cursor follows the crosshair. The point is converted in two steps, from
                // the pane to the screen object's window and from there to the desktop, which is
                // what SetCursorPos expects.
                POINT pt = m_pScreen->WndToScreen(this, m_ptMouse.x, m_ptMouse.y);
                m_pScreen->ClientToScreen(&pt);
                ::SetCursorPos(pt.x, pt.y);
            }
            return;
        }
        case VK_UP:
            StepBack();
            return;
        case VK_DOWN:
            StepForward();
            return;
        default:
            return;
    }
}
