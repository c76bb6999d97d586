// Pane geometry, coordinate conversions, scales, and moving through the bars.
#include <algorithm>
#include <cmath>

#include "chart/KLineWnd.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "platform/Cursor.h"
#include "platform/Keyboard.h"

// Turns the window size, the pane weights and the bars in view into pixels and scales, and moves
// that view. LayoutPanes sets heights and tops, the plot limits follow from them, and CalcScales
// sets the value range that AxisToY and YToAxis map onto those limits. Prices pass through
// PriceToAxis first, as pane 0 may show plain, percentage or logarithmic values. Scrolling and
// zooming pick an anchor bar and load the bars again, after which older bar indices no longer
// hold.
bool IsSameWeek(const TimeParts& a0, const TimeParts& b0) {
    if (std::abs(a0.year - b0.year) >= 2) return false;
    if (a0.year == b0.year) {
        const TimeParts& a = a0.yearDay <= b0.yearDay ? a0 : b0;
        const TimeParts& b = a0.yearDay <= b0.yearDay ? b0 : a0;
        // Less than seven days apart is not enough: the later day's weekday must not be smaller
        // either. Weekday 5 and, four days later, weekday 2 are close but lie in different weeks.
        return b.yearDay - a.yearDay < 7 && b.weekday >= a.weekday;
    }
    const TimeParts& a = a0.year < b0.year ? a0 : b0;
    const TimeParts& b = a0.year < b0.year ? b0 : a0;
    // Across a year's end only December and January can share a week. 30 December and 2 January
    // give 2 - 30 + 31 = 3 days.
    return a.month == 12 && b.month == 1 && (b.day - a.day + 31) < 7 && b.weekday >= a.weekday;
}

// Pane p uses entry p - 1. Pane 0 yields null because its indicators are in the overlay list.
ZhiBiaoLineSet* CKLineWnd::PaneSet(int pane) const {
    if (pane < 1 || pane > 4 || static_cast<int>(m_vecSubSet.size()) < pane) return nullptr;
    return m_vecSubSet[static_cast<std::size_t>(pane - 1)].get();
}

int CKLineWnd::FirstVisibleSubPane() const {
    for (int p = 1; p <= 4 && p < static_cast<int>(m_vecPane.size()); ++p)
        if (m_vecPane[static_cast<std::size_t>(p)]->visible) return p;
    return -1;
}

// Shares the height among visible panes by weight, then places them from the top down. Splitter
// ranges and title rows come last because they depend on the heights and tops set here.
void CKLineWnd::LayoutPanes() {
    if (m_vecPane.size() != 5) return;
    int available = m_nHeight - 16;
    double total = 0;
    int last = -1;
    for (int p = 0; p < 5; ++p) {
        KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
        if (!pane.visible) continue;
        if (pane.hasSplitter) --available;
        total += pane.weight;
        last = p;
    }
    for (int p = 0; p < 5; ++p) {
        KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
        if (!pane.visible) continue;
        // Each pane takes its share of what is left, and both the height and the weight left
        // shrink as it goes. At height 500 with weights 3 and 1 and one splitter, 483 pixels are
        // shared: pane 0 gets 362, and after the 15 for the time axis 106 are left for pane 1.
        int h = total > 0 ? static_cast<int>(available * pane.weight / total) : available;
        h = std::max(h, 34);
        pane.height = h;
        available -= h;
        if (p == 0) available -= 15;
        total -= pane.weight;
    }
    if (last >= 0) {
        KLinePane& lp = *m_vecPane[static_cast<std::size_t>(last)];
        // The last visible pane absorbs what rounding and the 34 pixel minimum left over or
        // overdrew, but it keeps that minimum itself.
        lp.height = std::max(lp.height + available, 34);
    }
    int y = 0;
    for (int p = 0; p < 5; ++p) {
        KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
        if (!pane.visible) continue;
        if (pane.hasSplitter) {
            pane.splitterY = y;
            if (m_pScreen && pane.splitter) m_pScreen->MoveWnd(pane.splitter.get(), RECT{0, y, m_nWidth, y + 1});
            ++y;
        }
        y += pane.height;
        if (p == 0) y += 15;
    }
    m_nTimeAxisY = m_vecPane[0]->height + 1;
    LayoutSplitterRanges();
    LayoutSubTitleRows();
    LayoutMainTitleRow(TRUE);
}

void CKLineWnd::LayoutSubTitleRows() {
    for (int p = 1; p <= 4; ++p) {
        KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
        if (!pane.visible) continue;
        if (HasBars()) {
            LayoutSubTitleRow(PaneSet(p), p, TRUE);
            continue;
        }
        // A row laid out before the panes moved would stay where its pane was, off the pane (or
        // off the chart) once the bars are back, since nothing lays it out again then.
        if (pane.titleButtons.empty()) continue;
        // The first button tells where the row was laid out; all buttons shift by the same amount.
        // A row at 301 whose pane now starts at 281 moves by -20.
        const int dy = GetPaneRectTop(p) - pane.titleButtons[0].rect.top;
        for (TitleButton& b : pane.titleButtons) {
            b.rect.top += dy;
            b.rect.bottom += dy;
        }
    }
}

void CKLineWnd::LayoutSplitterRanges() {
    for (int p = 1; p < 5; ++p) {
        KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
        if (!pane.visible || !pane.splitter) continue;
        // The neighbour above is the nearest visible pane, since hidden ones take up no space.
        int q = p - 1;
        while (q >= 0 && !m_vecPane[static_cast<std::size_t>(q)]->visible) --q;
        if (q < 0) continue;
        // The limits are distances from the splitter's present place, not positions. With 200
        // pixels above and 100 below it may move from -166 to 66, which leaves 34 on either side.
        // They have to be set again after any height change.
        pane.splitter->m_nLowerLimit = 34 - m_vecPane[static_cast<std::size_t>(q)]->height;
        pane.splitter->m_nUpperLimit = pane.height - 34;
    }
}

void CKLineWnd::OnSplitterMoved(UINT id) {
    const int p = static_cast<int>(id);
    if (p < 1 || p > 4 || !m_pScreen) return;
    KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
    int q = p - 1;
    while (q >= 0 && !m_vecPane[static_cast<std::size_t>(q)]->visible) --q;
    if (q < 0 || !pane.splitter) return;
    KLinePane& above = *m_vecPane[static_cast<std::size_t>(q)];
    const RECT r = m_pScreen->GetWndRect(pane.splitter.get());
    const POINT o = m_pScreen->GetWndOrigin(this);
    const int newY = r.top - o.y;
    // The heights still describe the old place, so the move is the difference between the
    // splitter's new position in this window and the stored splitterY. Only the two panes that
    // meet there change.
    const int delta = newY - pane.splitterY;
    const int qOld = above.height, pOld = pane.height;
    above.height += delta;
    pane.height -= delta;
    // Weights follow the heights so that the next LayoutPanes keeps the user's split. Heights 200
    // and 100 with weights 2 and 1 become 220 and 80 after a move of 20, with weights 2.2 and 0.8.
    if (qOld > 0) above.weight *= static_cast<double>(above.height) / qOld;
    if (pOld > 0) pane.weight *= static_cast<double>(pane.height) / pOld;
    pane.splitterY = newY;
    m_nTimeAxisY = m_vecPane[0]->height + 1;
    WriteChartState(nullptr);
    LayoutSplitterRanges();
    LayoutSubTitleRows();
    Redraw();
}

// Does nothing if the pane is already in the wanted state. Hiding clears a selection inside the
// pane and hands the active role to the first visible sub pane, or to -1 if none is left. It lays
// the panes out but doesn't repaint, so callers follow with Redraw.
void CKLineWnd::ShowPane(int p, BOOL bShow) {
    if (p < 0 || p > 4) return;
    KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
    if ((pane.visible != 0) == (bShow != 0)) return;
    pane.visible = bShow;
    WriteChartState(nullptr);
    if (pane.splitter && m_pScreen) m_pScreen->ShowWnd(pane.splitter.get(), bShow);
    if (!bShow) {
        if (p == 0) m_pSelOverlay = nullptr;
        if (m_nSelPane == p) {
            m_nSelPane = -1;
            m_pSelSet = nullptr;
        }
        if (m_nActivePane == p) m_nActivePane = FirstVisibleSubPane();
    }
    LayoutPanes();
}

void CKLineWnd::OnSize(int cx, int cy) {
    const bool widthChanged = cx != m_nWidth;
    m_nWidth = cx;
    m_nHeight = cy;
    LayoutPanes();
    // The width decides how many bars fit, so only a change of width calls for a reload.
    if (m_bData && widthChanged) m_bReloadPending = TRUE;
    for (auto& p : m_vecPane)
        if (p->visible) p->nRepaintFrom = -1;
    const int cap = GetVisibleCapacity();
    // The blank space at the right must leave room for at least one bar: with room for 20 bars, a
    // space of 25 is cut to 19.
    if (cap > 1 && cap - m_nRightSpace < 1) m_nRightSpace = cap - 1;
}

// Gives the left edge of the bar; half of m_nBarWidth has to be added for its middle, as CrossKey
// does.
int CKLineWnd::IndexToX(int i) const { return GetChartLeft() + (m_nBarWidth + m_nBarGap) * (i - FirstVisible()); }

int CKLineWnd::XToIndex(int x) const {
    const int pitch = std::max(m_nBarWidth + m_nBarGap, 1);
    // A column is the bar plus the gap to its right. The result isn't limited to the visible bars,
    // so callers check or clamp it before using it as an index. Division drops the fraction
    // towards zero, so a point just left of the chart also gives the first visible bar.
    return (x - GetChartLeft()) / pitch + FirstVisible();
}

int CKLineWnd::GetVisibleCapacity() const {
    if (m_nWidth < m_nAxisWidth + 1) return 1;
    // The last bar needs no gap after it, so one gap is added before dividing. With 439 usable
    // pixels, width 5 and gap 2, 441 / 7 gives 63 bars, which fill exactly 439.
    return std::max((m_nWidth - m_nAxisWidth - 1 + m_nBarGap) / std::max(m_nBarWidth + m_nBarGap, 1), 1);
}

int CKLineWnd::GetPaneRectTop(int pane) const {
    if (pane < 0 || pane > 4 || m_vecPane.size() != 5) return 0;
    const KLinePane& p = *m_vecPane[static_cast<std::size_t>(pane)];
    // The splitter takes the single row above its pane. A pane without one is taken to start at
    // the top of the window.
    return p.hasSplitter ? p.splitterY + 1 : 0;
}

int CKLineWnd::GetPaneRectBottom(int pane) const {
    if (pane < 0 || pane > 4 || m_vecPane.size() != 5) return 0;
    return GetPaneRectTop(pane) + m_vecPane[static_cast<std::size_t>(pane)]->height;
}

int CKLineWnd::GetPaneTop(int pane) const { return GetPaneRectTop(pane) + (pane == 0 ? 22 : 13); }

int CKLineWnd::GetPlotBottom(int pane) const { return GetPaneRectBottom(pane) - (pane == 0 ? 9 : 5); }

int CKLineWnd::GetPlotHeight(int pane) const {
    if (pane < 0 || pane > 4 || m_vecPane.size() != 5) return 0;
    // The 31 and 18 are the top and bottom margins added up, 22 + 9 from GetPaneTop and
    // GetPlotBottom for pane 0 and 13 + 5 for the others. They must change together, and
    // CalcScales uses the 31 too.
    return m_vecPane[static_cast<std::size_t>(pane)]->height - (pane == 0 ? 31 : 18);
}

// A series below 0 is the chart's own product, otherwise it is an index into m_vecOverlay. Sub
// panes and coordinate type 0 pass the value through. Type 2 is the base 10 logarithm, with 0 for
// values that have none.
double CKLineWnd::PriceToAxis(float v, int pane, int series) const {
    if (pane != 0 || m_nCoordType == 0) return v;
    if (m_nCoordType == 2) return v > 0 ? std::log10(v) : 0;
    // Percentage against the reference bar's open.
    float open = 0;
    if (series < 0) {
        if (HasBars()) open = Bar(FirstVisible()).open;
    } else if (series < static_cast<int>(m_vecOverlay.size()) && HasBars()) {
        const KLineSeries& s = m_vecOverlay[static_cast<std::size_t>(series)]->series;
        if (s.shownCount > 0) {
            int oi = s.firstShownIndex, wi = FirstVisible();
            const int oEnd = s.firstShownIndex + s.shownCount, wEnd = FirstVisible() + VisibleCount();
            int ref = oi;
            // Both series run forward in time, so whichever bar is earlier moves on until two
            // times match. The overlay's open at that first common bar becomes its 0 percent.
            // Without a match, the overlay bar reached last serves instead.
            while (oi < oEnd && wi < wEnd) {
                ref = oi;
                const int c = CompareBarTime(s.bars[static_cast<std::size_t>(oi)].time, Bar(wi).time);
                if (c == 0) break;
                if (c < 0)
                    ++oi;
                else
                    ++wi;
            }
            if (oi >= oEnd) ref = oEnd - 1;
            open = s.bars[static_cast<std::size_t>(ref)].open;
        }
    }
    if (std::fabs(open) < 1e-12f) return 0;
    // With an open of 50, a price of 55 gives 10 and 45 gives -10. An open of practically zero was
    // turned away above, as it can't be divided by.
    return (static_cast<double>(v) / open - 1.0) * 100.0;
}

static bool PaneFlipped(const CKLineWnd& w, int pane) {
    // The main pane follows m_bReverse alone; a sub pane turns over only if m_bSubReverse is set
    // as well.
    return (pane == 0 && w.m_bReverse) || (pane > 0 && w.m_bReverse && w.m_bSubReverse);
}

CKLineWnd::AxisScale CKLineWnd::GetAxisScale(int pane) const {
    AxisScale s;
    if (pane < 0 || pane > 4 || m_vecPane.size() != 5) return s;
    const KLinePane& p = *m_vecPane[static_cast<std::size_t>(pane)];
    s.bottom = GetPlotBottom(pane) - 1;
    s.top = GetPaneTop(pane);
    s.height = GetPlotHeight(pane);
    s.min = p.min;
    s.range = p.max - p.min;
    s.flipped = PaneFlipped(*this, pane);
    s.valid = true;
    return s;
}

double CKLineWnd::AxisToY(float a, int pane) const { return GetAxisScale(pane).ToY(a); }

float CKLineWnd::YToAxis(double y, int pane) const {
    if (pane < 0 || pane > 4 || m_vecPane.size() != 5) return 0;
    const KLinePane& p = *m_vecPane[static_cast<std::size_t>(pane)];
    // The first and last plot rows stand for the two ends of the range, so the span is one less
    // than the plot height. For 101 rows and a range of 10 to 20, the row 50 above the bottom is
    // 15. The minimum of 1 avoids dividing by zero.
    const int B = GetPlotBottom(pane) - 1, P = GetPaneTop(pane), h = std::max(GetPlotHeight(pane) - 1, 1);
    const double range = p.max - p.min;
    if (PaneFlipped(*this, pane)) return static_cast<float>((y - P) / h * range + p.min);
    return static_cast<float>((B - y) / h * range + p.min);
}

// Undoes PriceToAxis for the chart's own product. In percentage mode that uses the first visible
// bar's open, the same reference, so the answer changes as the chart scrolls.
float CKLineWnd::YToPrice(double y, int pane) const {
    const float a = YToAxis(y, pane);
    if (pane != 0) return a;
    if (m_nCoordType == 2) return static_cast<float>(std::pow(10.0, a));
    if (m_nCoordType == 1) return HasBars() ? static_cast<float>((a / 100.0 + 1) * Bar(FirstVisible()).open) : a;
    return a;
}

// Gives area 0 for the value axis, 1 for the top 13 rows, 3 for the plot, and 2 for the rest of
// the pane. Splitters and the time axis belong to no pane and give FALSE. The pane is written
// before the side margins are ruled out, so its value counts only when the result is TRUE.
BOOL CKLineWnd::HitTest(int x, int y, int* pane, int* area) const {
    if (x < 0 || x >= m_nWidth || m_vecPane.size() != 5) return FALSE;
    int found = -1;
    for (int p = 0; p < 5; ++p) {
        if (!m_vecPane[static_cast<std::size_t>(p)]->visible) continue;
        if (y >= GetPaneRectTop(p) && y < GetPaneRectBottom(p)) {
            found = p;
            break;
        }
    }
    if (found < 0) return FALSE;
    if (pane) *pane = found;
    const int T = GetPaneRectTop(found);
    int a;
    if (x >= GetAxisLeft() && x < GetAxisRight())
        a = 0;
    else if (x < GetChartLeft() || x >= GetChartRight())
        return FALSE;
    else if (y < T + 13)
        a = 1;
    else if (y >= T + 22 && y < GetPlotBottom(found))
        a = 3;
    else
        a = 2;
    if (area) *area = a;
    return TRUE;
}

// Rounds away from the range's inside to d decimals, so the rounded limits still enclose the data.
// 12.341 with two decimals goes up to 12.35 and down to 12.34, and -1.234 goes down to -1.24. A
// remainder within 0.01 of a whole step counts as that step, so calculation noise doesn't widen
// the scale.
static double RoundOut(double value, int d, bool up) {
    const double f = std::pow(10.0, d);
    const float vf = static_cast<float>(value * f);
    double t = static_cast<double>(static_cast<long long>(vf));
    const double r = static_cast<double>(vf) - t;
    if (std::fabs(r - 1) <= 0.01)
        t += 1;
    else if (std::fabs(r + 1) <= 0.01)
        t -= 1;
    else if (std::fabs(r) > 0.01 && !up && r < 0)
        t -= 1;
    else if (std::fabs(r) > 0.01 && up && r > 0)
        t += 1;
    return t / f;
}

static bool HasZeroStyle(const ZhiBiaoLineSet& s) {
    for (int k = 0; k < std::max(s.lineCount, 0); ++k) {
        const int st = s.lines[static_cast<std::size_t>(k)].drawStyle;
        if (st == 1 || st == 4 || st == 6) return true;
    }
    return false;
}

void CKLineWnd::CalcScales(int pane) {
    if (pane < 0 || pane > 4 || m_vecPane.size() != 5) return;
    KLinePane& p = *m_vecPane[static_cast<std::size_t>(pane)];
    if (!p.visible) return;
    double mn = 0, mx = 0;
    if (pane == 0) {
        if (!HasBars()) return;
        // The main product's range is the start; the overlays can only widen it. Overlay
        // indicators count only while no other product is laid over the chart.
        mn = PriceToAxis(m_Series.lowPrice, 0, -1);
        mx = PriceToAxis(m_Series.highPrice, 0, -1);
        if (m_vecOverlay.empty()) {
            for (const auto& s : m_listOverlaySet) {
                if (s->lineCount <= 0 || !s->valid) continue;
                mn = std::min(mn, PriceToAxis(static_cast<float>(s->minValue), 0, -1));
                mx = std::max(mx, PriceToAxis(static_cast<float>(s->maxValue), 0, -1));
                if (HasZeroStyle(*s)) {
                    // Zero is converted like any price, so in percentage mode it lands at -100 and
                    // not at 0.
                    const double z = PriceToAxis(0, 0, -1);
                    mn = std::min(mn, z);
                    mx = std::max(mx, z);
                }
            }
        } else {
            for (std::size_t i = 0; i < m_vecOverlay.size(); ++i) {
                const KLineSeries& s = m_vecOverlay[i]->series;
                if (s.shownCount <= 0) continue;
                float hi = -1e30f, lo = 1e30f;
                for (int k = s.firstShownIndex; k < s.firstShownIndex + s.shownCount; ++k) {
                    hi = std::max(hi, s.bars[static_cast<std::size_t>(k)].high);
                    lo = std::min(lo, s.bars[static_cast<std::size_t>(k)].low);
                }
                // The overlay's own index goes in here because in percentage mode it has its own
                // reference open.
                mn = std::min(mn, PriceToAxis(lo, 0, static_cast<int>(i)));
                mx = std::max(mx, PriceToAxis(hi, 0, static_cast<int>(i)));
            }
        }
    } else {
        ZhiBiaoLineSet* s = PaneSet(pane);
        if (s && s->lineCount > 0 && s->valid) {
            mn = s->minValue;
            mx = s->maxValue;
            const IndicatorInfo* info = FindIndicatorInfo(s->name);
            CFormularContent* f = CData::GetInstance()->GetKLineData().FindFormular(s->name);
            if (info && info->refCount > 0) {
                // Only the first and last reference values are looked at, so this table is taken
                // to run from low to high. The formula's reference lines below are tried at both
                // ends for both limits, which works in either direction.
                mn = std::min(mn, static_cast<double>(info->refValues[0]));
                mx = std::max(mx, static_cast<double>(info->refValues[info->refCount - 1]));
            } else if (const int lines = f ? f->ReferenceLineCount() : 0; lines > 0) {
                const int lastRef = lines - 1;
                mn = std::min(mn, static_cast<double>(f->data.referenceLines[0]));
                mx = std::max(mx, static_cast<double>(f->data.referenceLines[lastRef]));
                mn = std::min(mn, static_cast<double>(f->data.referenceLines[lastRef]));
                mx = std::max(mx, static_cast<double>(f->data.referenceLines[0]));
            }
            if (HasZeroStyle(*s)) {
                mn = std::min(mn, 0.0);
                mx = std::max(mx, 0.0);
            }
        } else if (s && s->name == u"VOL") {
            mn = 0;
            mx = m_Series.highVolume;
        } else if (s && s->name == u"AMOUNT") {
            mn = 0;
            mx = m_Series.highAmount;
        }
    }
    const int d = GetPaneDigits(pane, FALSE);
    // RoundOut casts to a whole number, which has no defined result for infinite or far too large
    // values. Those reset the scale to 0 to 0.
    if (std::isfinite(mn) && std::isfinite(mx) && std::fabs(mn) < 1e15 && std::fabs(mx) < 1e15) {
        mn = RoundOut(mn, d, false);
        mx = RoundOut(mx, d, true);
    } else {
        mn = mx = 0;
    }
    p.min = mn;
    p.max = mx;
    if (pane == 0) {
        // One grid step per 30 pixels of plot. A pane height of 331 gives 10 steps and 11 lines;
        // for 20 to 30 the step is 1 and the base 20. Below a height of 61 there is a single line
        // at the minimum.
        const int n = (p.height - 31) / 30;
        if (n <= 0) {
            p.gridLines = 1;
            p.gridBase = mn;
            p.gridStep = 0;
        } else {
            const double step = (mx - mn) / n;
            const int k = step > 0 ? ToIntWithTolerance(mn / step) : 0;
            p.gridLines = n + 1;
            p.gridBase = k * step;
            p.gridStep = step;
        }
    }
}

int CKLineWnd::GetPaneDigits(int pane, BOOL bAxis) const {
    if (pane == 0) return m_nCoordType == 1 ? 2 : m_nDigits;
    if (pane < 1 || pane > 4) return 0;
    const ZhiBiaoLineSet* s = PaneSet(pane);
    const IndicatorInfo* info = s ? FindIndicatorInfo(s->name) : nullptr;
    if (!info) return m_nDigits;
    const int v = bAxis ? info->axisDecimals : info->valueDecimals;
    // Negative entries are codes, not digit counts: -2 and -3 mean whole numbers, -1 means the
    // chart's own digits.
    if (v == -2 || v == -3) return 0;
    if (v == -1) return m_nDigits;
    return v;
}

// ---- moving through the bars

void CKLineWnd::MoveBackward() {
    if (!HasBars()) return;
    // The anchor is the middle visible bar, so the view moves by about half a screen, where the
    // page methods anchor on the outermost bar. The last argument is FALSE for going back and TRUE
    // for going forward.
    if (Reload(Bar(FirstVisible() + VisibleCount() / 2).time, TRUE, FALSE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::MoveForward() {
    if (!HasBars() || m_Series.endsAtNewest) return;
    if (Reload(Bar(FirstVisible() + VisibleCount() / 2).time, TRUE, TRUE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::PageBackward() {
    if (!HasBars()) return;
    if (Reload(Bar(FirstVisible()).time, TRUE, FALSE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::PageForward() {
    if (!HasBars() || m_Series.endsAtNewest) return;
    if (Reload(Bar(FirstVisible() + VisibleCount() - 1).time, TRUE, TRUE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::ZoomIn() {
    if (!m_bData || m_nBarWidth >= 65 || GetVisibleCapacity() <= 10) return;
    m_nBarWidth += 2;
    // The gap follows the width, so a width of 5 with gap 2 becomes 7 with gap 3, and a bar's
    // pitch grows from 7 to 10. Zooming in stops at width 65 or when only 10 bars fit.
    m_nBarGap = m_nBarWidth / 2;
    WriteChartState(nullptr);
    if (LoadData(0, TRUE, TRUE, TRUE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::ZoomOut() {
    if (!m_bData || m_nBarWidth <= 1) return;
    m_nBarWidth -= 2;
    m_nBarGap = m_nBarWidth / 2;
    WriteChartState(nullptr);
    if (LoadData(0, TRUE, TRUE, TRUE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::OnMouseWheel(int delta) {
    // Only the sign of the low 16 bits matters; a large turn reported in one go is still one zoom
    // step.
    const short d = static_cast<short>(delta);
    if (d > 0)
        ZoomIn();
    else if (d < 0)
        ZoomOut();
}

void CKLineWnd::SetRightMargin(int n) {
    BOOL loaded = FALSE;
    if (m_nRightSpace == 0) {
        if (HasBars() && !m_Series.endsAtNewest) {
            loaded = Reload(0, FALSE, FALSE);
        } else {
            m_nRightSpace = n;
            const int c = std::max(GetVisibleCapacity() - n, 1);
            // Too few bars to fill the part left of the margin means no margin is needed.
            // Otherwise the view starts later: with room for 60, n = 10 and 60 bars shown, 50
            // remain and the first 10 drop out.
            if (VisibleCount() < c)
                m_nRightSpace = 0;
            else if (HasBars())
                loaded = Reload(Bar(FirstVisible() + VisibleCount() - c).time, FALSE, TRUE);
        }
    } else if (n < m_nRightSpace) {
        m_nRightSpace = n;
        if (HasBars()) loaded = Reload(Bar(FirstVisible() + VisibleCount() - 1).time, FALSE, FALSE);
    } else {
        m_nRightSpace = n;
    }
    if (loaded) UpdateInfoBox();
}

void CKLineWnd::TimeAxisDrag(int x) {
    if (!HasBars()) return;
    const int pitch = std::max(m_nBarWidth + m_nBarGap, 1);
    const int n = (x - m_nDragX) / pitch;
    if (n == 0) return;
    // Only whole bars are used up and the leftover pixels count towards the next move. At a pitch
    // of 7, a drag of 17 pixels moves 2 bars and carries 3 pixels over.
    m_nDragX += n * pitch;
    const int firstTime = Bar(FirstVisible()).time;
    const BOOL forward = n > 0;
    // The same direction with the same first bar as before the previous step means that step
    // didn't shift the view, so loading again is skipped.
    if (forward == m_bDragForward && firstTime == m_nDragFirstTime) return;
    m_bDragForward = forward;
    m_nDragFirstTime = firstTime;
    BOOL loaded = FALSE;
    const int count = VisibleCount();
    const int first = FirstVisible();
    if (n > 0) {
        // Dragging right goes back in time, and the blank space at the right is used up before
        // older bars are brought in.
        if (m_nRightSpace > 0) {
            m_nRightSpace = std::max(m_nRightSpace - n, 0);
            loaded = Reload(Bar(first + count - 1).time, FALSE, FALSE);
            if (!loaded) loaded = Reload(0, FALSE, FALSE);
        } else if (n >= count) {
            PageBackward();
            return;
        } else {
            loaded = Reload(Bar(first + count - n - 1).time, FALSE, FALSE);
        }
    } else if (m_Series.endsAtNewest) {
        const int cap = GetVisibleCapacity();
        // At the newest bar there is nothing later to load, so dragging left opens blank space
        // instead, capped so that one bar still fits.
        m_nRightSpace += -n;
        if (m_nRightSpace >= cap)
            m_nRightSpace = cap - 1;
        else {
            const int idx = std::min(first - n, first + count - 1);
            loaded = Reload(Bar(idx).time, FALSE, TRUE);
            if (!loaded) loaded = Reload(0, FALSE, FALSE);
        }
    } else if (-n >= count) {
        PageForward();
        return;
    } else {
        loaded = Reload(Bar(first - n).time, FALSE, TRUE);
    }
    if (loaded) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::CrossKey(bool left) {
    if (!HasBars()) return;
    // GetKeyState is negative while the key is held; with Ctrl the arrows move by whole pages.
    if (GetKeyState(VK_CONTROL) < 0) {
        if (left)
            PageBackward();
        else
            PageForward();
        return;
    }
    const int first = FirstVisible(), last = FirstVisible() + VisibleCount() - 1;
    int c;
    bool moved = false;
    if (!m_bCross) {
        m_bCross = TRUE;
        WriteChartState(nullptr);
        // The first arrow key only opens the crosshair, at the last visible bar for left and the
        // first for right.
        c = left ? last : first;
    } else {
        c = XToIndex(m_ptMouse.x);
        if (left) {
            if (c < first || c > last)
                c = last;
            else if (c == first) {
                // At the edge the view shifts by one bar by anchoring on the last bar but one.
                // With a single visible bar there is no such neighbour, so the bar itself is the
                // anchor with the second argument TRUE.
                const BOOL ok = VisibleCount() > 1 ? Reload(Bar(last - 1).time, FALSE, FALSE) : Reload(Bar(last).time, TRUE, FALSE);
                if (!ok) return;
                moved = true;
                // The reload changed the visible range, so the index is read afresh; first and
                // last still describe the old one.
                c = FirstVisible();
            } else {
                --c;
            }
        } else {
            if (c < first || c > last)
                c = last;
            else if (c == last) {
                if (m_Series.endsAtNewest) return;
                const BOOL ok = VisibleCount() > 1 ? Reload(Bar(first + 1).time, FALSE, TRUE) : Reload(Bar(first).time, TRUE, TRUE);
                if (!ok) return;
                moved = true;
                c = FirstVisible() + VisibleCount() - 1;
            } else {
                ++c;
            }
        }
    }
    if (!HasBars()) return;
    c = std::clamp(c, FirstVisible(), FirstVisible() + VisibleCount() - 1);
    if (!moved) InvalidateCross();
    m_dCrossY = AxisToY(static_cast<float>(PriceToAxis(Bar(c).close, 0, -1)), 0);
    m_ptMouse = POINT{IndexToX(c) + m_nBarWidth / 2, static_cast<int>(m_dCrossY)};
    m_bMouseIn = TRUE;
    UpdateInfoBox();
    if (moved)
        Redraw();
    else
        InvalidateCross();
    if (m_pScreen) {
        // The real mouse pointer follows the crosshair to the middle of the bar at its close. A
        // mouse move reported at that same point is dropped by OnMouseMove, as it equals the
        // stored position.
        const POINT s = m_pScreen->WndToScreen(this, m_ptMouse.x, m_ptMouse.y);
        POINT pt = s;
        m_pScreen->ClientToScreen(&pt);
        SetCursorPos(pt.x, pt.y);
    }
}

int CKLineWnd::CompareBarTime(int t1, int t2) const {
    // Period 8 compares years and period 7 months, so bars of two products match even when they
    // carry different days. December 2023 gives 24288 and January 2024 gives 24289, so months stay
    // in order across the year's end.
    if (m_nPeriod == 8 || m_nPeriod == 7) {
        TimeParts a, b;
        SplitUserTime(t1, &a);
        SplitUserTime(t2, &b);
        const int ka = m_nPeriod == 8 ? a.year : a.year * 12 + a.month;
        const int kb = m_nPeriod == 8 ? b.year : b.year * 12 + b.month;
        return ka < kb ? -1 : ka > kb ? 1 : 0;
    }
    return t1 < t2 ? -1 : t1 > t2 ? 1 : 0;
}

void CKLineWnd::AssignDefaultColors(ZhiBiaoLineSet* set) const {
    if (!set) return;
    CColorManager* cm = CColorManager::GetInstance();
    for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
        ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(k)];
        // A colour of -1 means none was set, and any other is kept. The first six lines use
        // entries 72 to 77, later ones share 80.
        if (l.color == -1) l.color = static_cast<int>(cm->GetColor(k <= 5 ? 72 + k : 80));
    }
}

COLORREF CKLineWnd::GetRiseFallColor(double value, double reference) const {
    const int d = m_nDigits;
    // A difference must exceed a tenth of the last shown digit to count as a move. With two digits
    // that is 0.001, so noise in the values still gets the unchanged colour.
    const double tol = std::pow(10.0, -(d + 1));
    CColorManager* cm = CColorManager::GetInstance();
    if (value - reference > tol) return cm->GetColor(172);
    if (value - reference < -tol) return cm->GetColor(173);
    return cm->GetColor(174);
}

void CKLineWnd::FillBackground(CDC* dc) {
    const COLORREF bg = CColorManager::GetInstance()->GetColor(48);
    if (m_vecTimeGrid.empty()) {
        dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, bg);
        return;
    }
    // The time axis's tall grid lines are drawn band by band right after each band's fill, while
    // its rows are still in the cache: the same pixels as the whole fill and then the lines.
    CPen grid(PS_SOLID, 1, m_crTimeGrid);
    CPen* old = dc->SelectObject(&grid);
    constexpr int kBand = 32;
    for (int top = 0; top < m_nHeight; top += kBand) {
        const int bottom = std::min(top + kBand, m_nHeight);
        dc->FillSolidRect(0, top, m_nWidth, bottom - top, bg);
        m_vecBandGrid.clear();
        for (std::size_t i = 0; i + 1 < m_vecTimeGrid.size(); i += 2) {
            // The rows a line draws, its end point left out, whichever way it runs.
            const int y0 = m_vecTimeGrid[i].y, y1 = m_vecTimeGrid[i + 1].y;
            // An upward line from 100 to 60 covers rows 61 to 100, so it becomes the span 61 up to
            // but not including 101, cut to the band. In the band from 64 to 96 that leaves 64 to
            // 96.
            const int from = std::max(y0 < y1 ? y0 : y1 + 1, top), to = std::min(y0 < y1 ? y1 : y0 + 1, bottom);
            if (from >= to) continue;
            m_vecBandGrid.push_back(POINT{m_vecTimeGrid[i].x, from});
            m_vecBandGrid.push_back(POINT{m_vecTimeGrid[i].x, to});
        }
        if (m_vecBandGrid.empty()) continue;
        m_vecBandGridCounts.assign(m_vecBandGrid.size() / 2, 2);
        dc->PolyPolyline(m_vecBandGrid.data(), m_vecBandGridCounts.data(), static_cast<int>(m_vecBandGridCounts.size()));
    }
    // The old pen goes back before grid is destroyed at the end of the method, as a pen must not
    // be deleted while it is selected.
    dc->SelectObject(old);
}

// Relies on the background having been filled with the same colour entry, 48, that FillBackground
// uses. If one of the two changed alone, no pixel would match and the line would not appear.
void CKLineWnd::DrawLineOverBackground(CDC* dc, int x1, int x2, int y, COLORREF colour, int style) {
    // Behind what the layer holds so far: only the background's pixels take the line's colour.
    dc->RecolorRow(y, x1, x2, CColorManager::GetInstance()->GetColor(48), colour, style == 2 ? 3 : 0);
}
