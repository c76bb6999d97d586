// Painting of the chart: the order of one paint over the layers, the main pane (bars in seven
// styles, overlay products, reference lines, extreme labels, quote lines and labels, the title
// row) and the indicator panes (every line kind and draw style of the formula engine).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/KLineWnd.h"
#include "chart/ChartHelpers.h"
#include "chart/DrawLineMgr.h"
#include "chart/KlineTradeLineMgr.h"
#include "chart/TGraphics.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/DcBatch.h"
#include "platform/Pen.h"

namespace {

// The formula language's icons 1-14 (bitmaps, drawn with magenta see-through).
constexpr UINT kDrawIcons[14] = {468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481};

COLORREF KLineWndPaintKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
// Entries a change of skin overwrites with colour kinds are read as those kinds, so the chart
// follows the skin even before a scheme was applied.
COLORREF KLineWndPaintScheme(int e) {
    // These entries bypass the scheme array and are answered with colour kinds. The entries 5, 7
    // and 23 share one kind, so they cannot differ from each other here.
    switch (e) {
        case 0: return KLineWndPaintKind(48);
        case 2: return KLineWndPaintKind(49);
        case 3: return KLineWndPaintKind(51);
        case 4: return KLineWndPaintKind(66);
        case 5: case 7: case 23: return KLineWndPaintKind(84);
        case 20: return KLineWndPaintKind(68);
        default: break;
    }
    // The remaining entries come from the configured scheme. An index outside 0 to kSchemeColours
    // - 1 gives 0, which is black as a COLORREF, instead of a read past the array.
    CConfig* c = CConfig::GetInstance();
    return e >= 0 && e < kSchemeColours ? c->m_aColours[e] : 0;
}
// The index is not checked here, so the caller must pass one that lies inside m_aOptions.
int Option(int e) { return CConfig::GetInstance()->m_aOptions[e]; }

// A chart font of the configuration selected into a DC for the scope.
class ChartFontScope {
public:
    // Builds the font from a copy of the configured LOGFONT and selects it. The old font is kept
    // for the destructor, so scopes on the same DC must end in the reverse order of their start,
    // which nested blocks give for free.
    ChartFontScope(CDC* dc, int index) : m_dc(dc) {
        LOGFONTW lf = CConfig::GetInstance()->m_aFonts[index];
        // A height of 0 is taken as an entry that was not filled in, and a fixed 12-unit semi-bold
        // font replaces it. The face name stays as configured. The change is made on the local
        // copy, so the configuration is left as it was.
        if (lf.lfHeight == 0) {
            lf.lfHeight = -12;
            lf.lfWeight = 600;
            lf.lfCharSet = 134;
        }
        m_font.CreateFontIndirect(&lf);
        m_old = dc->SelectObject(&m_font);
    }
    // The destructor body runs before the member m_font is destroyed, so the font is out of the DC
    // by the time it is deleted. The DC must still be valid here, which is why callers that borrow
    // a DC close this scope in an inner block before they release it.
    ~ChartFontScope() { m_dc->SelectObject(m_old); }

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old;
};

// A pen made and selected for the length of a scope, with the same rules as the font scope: the
// old pen goes back before the new one is deleted, and scopes on one DC must nest. DrawIndicator
// relies on this nesting when a coloured segment pen is opened inside a line's own pen.
class KLineWndPaintPenScope {
public:
    KLineWndPaintPenScope(CDC* dc, int style, int width, COLORREF c) : m_dc(dc) {
        m_pen.CreatePen(style, width, c);
        m_old = dc->SelectObject(&m_pen);
    }
    ~KLineWndPaintPenScope() { m_dc->SelectObject(m_old); }

private:
    CDC* m_dc;
    CPen m_pen;
    CPen* m_old;
};

// Puts the edges in order, since an axis position may grow or shrink with the price and callers
// pass the two ends as they come. For example {10, 50, 14, 30} becomes {10, 30, 14, 50}. Equal
// edges stay equal, so callers that need at least one row add 1 to the bottom afterwards.
RECT Normalized(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Draws a one-pixel border and leaves the inside untouched, because the stock null brush is
// selected while Rectangle runs. Right and bottom are exclusive, so the border lies inside r.
// Brush and pen are both put back, so the caller's selection survives.
void Outline(CDC* dc, const RECT& r, COLORREF c) {
    KLineWndPaintPenScope p(dc, PS_SOLID, 1, c);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&r);
    dc->SelectObject(oldBrush ? oldBrush->GetSafeHandle() : nullptr);
}

// The border of a non-empty rectangle with the selected pen: the pixels Rectangle draws with a
// null brush, without making a pen and a shape per bar.
void Frame(CDC* dc, const RECT& r) {
    // An empty or inverted rectangle draws nothing, so callers normalize it first.
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Right and bottom are exclusive, hence the - 1, and the first point is repeated because
    // Polyline does not close a figure. For example {10, 20, 15, 30} runs through (10,20),
    // (14,20), (14,29), (10,29) and back to (10,20).
    const POINT pts[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
    dc->Polyline(pts, 5);
}

// Fills a rounded box and centres the text in it. The rectangle is taken by value, so the caller's
// copy stays as measured. The brush is deselected before it is destroyed at the end of the
// function, while the text colour stays changed on the DC.
void LabelBox(CDC* dc, RECT r, const CString& text) {
    KLineWndPaintPenScope p(dc, PS_SOLID, 1, KLineWndPaintKind(69));
    CBrush b;
    b.CreateSolidBrush(KLineWndPaintScheme(20));
    CBrush* old = dc->SelectObject(&b);
    dc->RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
    dc->SelectObject(old);
    dc->SetTextColor(KLineWndPaintKind(52));
    dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The exclusive end of a line's valid range (the engine keeps `last` inclusive).
int LineEnd(const ZhiBiaoLine& l) { return l.line.last + 1; }

// Decides which lines own a button in a title row: plain lines, and those with a per-bar draw
// style. Other drawing kinds with style 0, such as icons or texts, have none. Layout, title
// painting and DrawIndicator count with this same test, so the n-th titled line belongs to button
// n, button 0 being the indicator's name. A change here shifts them together.
bool Titled(const ZhiBiaoLine& l) { return l.drawStyle != 0 || l.line.kind == FORMULA_DRAW_LINE; }

// True when the line has a usable number at bar i. A missing array, an index outside the allocated
// range, NaN and infinity all give false, which callers treat as a gap, so the value can be read
// without further checks after a true.
bool FiniteAt(const ZhiBiaoLine& l, int i) {
    return l.line.line && i >= 0 && i < l.GetAllocated() && std::isfinite(l.line.line[i]);
}

}  // namespace

// ---- one paint

void CKLineWnd::Draw(int layer, CDC* dc) {
    // The axes' labels and titles share one painter instead of opening one each.
    const platform::DcBatch batch(layer >= 0 ? dc : nullptr);
    // Texts are drawn over the pixels already there, so labels that need a plain ground fill it
    // themselves first.
    dc->SetBkMode(TRANSPARENT);
    if (layer == 0) {
        // Layer 0 is painted from back to front: the background, the axes, the main pane and then
        // the indicator panes. The time axis is laid out before it is drawn.
        LayoutTimeAxis(dc);
        FillBackground(dc);
        DrawTimeAxis(dc);
        DrawMainPane(dc);
        for (int p = 1; p <= 4; ++p) {
            DrawPriceAxis(dc, p);
            DrawIndicator(dc, PaneSet(p), p, 0);
        }
        // The selection marks come after the bars and indicators, since they would otherwise be
        // covered by the lines they mark.
        DrawOverlaySelectionMarks(dc);
        DrawIndicatorSelectionMarks(dc);
        // The partial repaint request is used up by this paint. RepaintFrom reads a value of 0 or
        // less as a full repaint, so the next paint covers the whole pane unless a positive start
        // is set again. Hidden panes keep their value.
        for (auto& p : m_vecPane)
            if (p->visible) p->nRepaintFrom = -2;
    } else if (layer == 1) {
        // The trade lines stand over the drawn ones.
        DrawExtremeLabels(dc);
        // Trade lines need the full set of five panes and a visible main pane. The size is tested
        // first because m_vecPane[0] may not exist before the panes are built.
        for (CDrawLineMgr* m : ShownDrawLineMgrs()) m->Draw(dc);
        if (m_vecPane.size() == 5 && m_vecPane[0]->visible && m_pTradeLineMgr) m_pTradeLineMgr->Draw(dc);
    } else if (layer == 2) {
        // In this layer later calls cover earlier ones. The quote lines lie lowest, and the main
        // pane's price axis is painted before the price tags and the last price label, because
        // that label sits inside the axis strip and the axis would otherwise paint over it.
        if (m_bData) DrawQuoteLines(dc);
        DrawPriceAxis(dc, 0);
        if (m_vecPane.size() == 5 && m_vecPane[0]->visible && m_pTradeLineMgr) m_pTradeLineMgr->DrawPriceTags(dc);
        DrawLastPriceLabel(dc);
        DrawBidAskLabels(dc);
        DrawMainTitleRow(dc);
        for (int p = 1; p <= 4; ++p) DrawSubTitleRow(dc, PaneSet(p), p);
        // The cross, the information box and the loading animation come last, so they stand over
        // the lines, labels and titles of this layer.
        DrawCrossLabels(dc);
        DrawCrossLines(dc);
        PaintInfoBox(dc);
        DrawLoadingAnimation(dc);
    } else if (layer == -1) {
        // For layer -1 no shared batch is opened on the DC. The trade line overlay is again drawn
        // after the tracking of the drawn lines.
        for (CDrawLineMgr* m : ShownDrawLineMgrs()) m->DrawTracking(dc);
        if (m_vecPane.size() == 5 && m_vecPane[0]->visible && m_pTradeLineMgr) m_pTradeLineMgr->DrawOverlay(dc);
    }
}

// Tied to the smooth lines of DrawIndicator: with option 14 on, that method may write straight
// into the bits of layer 0 instead of going through the DC. The two tests of option 14 must stay
// in step.
BOOL CKLineWnd::KeepsOffLayerPixels() const { return Option(14) == 0; }

// Gives the number of visible bars, counted from the first visible one, that a repaint may skip at
// the left of a pane; 0 means paint the whole pane. The pane must be an element of m_vecPane,
// because its position is found by comparing addresses.
int CKLineWnd::RepaintFrom(const KLinePane& pane, CDC* dc) const {
    if (pane.nRepaintFrom <= 0) return 0;
    int p = 0;
    while (p < static_cast<int>(m_vecPane.size()) && m_vecPane[static_cast<std::size_t>(p)].get() != &pane) ++p;
    const int top = GetPaneRectTop(p);
    // The skipped part is the strip from the window's left edge to the column of the first bar to
    // repaint. With the first visible bar 100 and a request of 58, it ends at IndexToX(158). If
    // some of that strip lies in the clip region, its old pixels cannot be counted on and the
    // request falls back to 0; otherwise 58 is returned.
    const RECT left{0, top, IndexToX(FirstVisible() + pane.nRepaintFrom), top + pane.height};
    return dc->RectVisible(&left) ? 0 : pane.nRepaintFrom;
}

// ---- main pane

void CKLineWnd::DrawMainPane(CDC* dc) {
    // HasBars is tested before the pane is touched; without bars there is no price scale to draw
    // against.
    if (!HasBars() || !m_vecPane[0]->visible) return;
    // Reference lines go under the bars, so a candle covers the line it crosses.
    DrawReferenceLines(dc);
    DrawBars(dc, m_Series, -1);
    // Overlay products and main-pane indicators exclude each other: as soon as one product is
    // overlaid, the indicator sets are not drawn. DrawMainTitleRow makes the same choice for its
    // texts, so the two must be changed together.
    if (m_vecOverlay.empty()) {
        // k is the set's place in m_listOverlaySet and picks its row in m_vecTitleButtons, so it
        // advances for each set, even one that draws nothing.
        int k = 0;
        for (auto& s : m_listOverlaySet) DrawIndicator(dc, s.get(), 0, k++);
    } else {
        for (std::size_t i = 0; i < m_vecOverlay.size(); ++i)
            if (m_vecOverlay[i]->series.shownCount > 0) DrawBars(dc, m_vecOverlay[i]->series, static_cast<int>(i));
    }
    // The marks are blitted last as opaque bitmaps.
    DrawExRightsMarks(dc);
}

// Puts a small bitmap under the bars whose time is among the keys stored for this product. The
// modes 1 and 2 show marks, each with its own bitmap; other modes return before the data is asked
// for.
void CKLineWnd::DrawExRightsMarks(CDC* dc) {
    const int mode = CConfig::GetInstance()->m_nExRightsMode;
    if (!HasBars() || (mode != 1 && mode != 2)) return;
    std::vector<int> times;
    // A failed lookup and an empty list are handled alike: there is nothing to mark.
    if (!CData::GetInstance()->GetKLineData().GetProductKeys(m_nId, &times) || times.empty()) return;
    CBitmap bmp;
    if (!bmp.LoadBitmap(mode == 1 ? 269 : 268)) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bmp);
    // The match is on the exact bar time, so a key that falls between two bar times shows no mark.
    // The list is searched once per visible bar, which stays cheap while the list is short.
    for (int i = FirstVisible(); i < FirstVisible() + VisibleCount(); ++i)
        if (std::find(times.begin(), times.end(), Bar(i).time) != times.end())
            dc->BitBlt(IndexToX(i), GetPlotBottom(0), 16, 13, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

// Draws one series in the current bar style. An overlayIndex of -1 means the main series; 0 and up
// names an overlay product. The columns come from the main series in both cases, and an overlay's
// bars are matched to them by time.
void CKLineWnd::DrawBars(CDC* dc, const KLineSeries& series, int overlayIndex) {
    if (!HasBars() || !m_vecPane[0]->visible) return;
    const bool overlay = overlayIndex >= 0;
    // An overlay is drawn in one colour for rise, fall and flat, taken from scheme entry 12 plus
    // its index, so that products can be told apart. The title row uses the same entry for the
    // product's name.
    const COLORREF oc = overlay ? KLineWndPaintScheme(12 + overlayIndex) : 0;
    const COLORREF rise = overlay ? oc : KLineWndPaintKind(172), fall = overlay ? oc : KLineWndPaintKind(173), flat = overlay ? oc : KLineWndPaintScheme(36);
    const COLORREF lineC = overlay ? oc : KLineWndPaintKind(70);
    CPen risePen, fallPen, flatPen, linePen;
    risePen.CreatePen(PS_SOLID, 1, rise);
    fallPen.CreatePen(PS_SOLID, 1, fall);
    flatPen.CreatePen(PS_SOLID, 1, flat);
    linePen.CreatePen(PS_SOLID, 1, lineC);
    CPen* oldPen = dc->SelectObject(&linePen);
    // With the null brush selected, Rectangle draws hollow bodies. Filled bodies go through
    // FillSolidRect and do not depend on it.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const KLinePane& pane0 = *m_vecPane[0];
    const int w = m_nBarWidth;
    const int first = FirstVisible(), end = first + VisibleCount();
    int start = first;
    // Overlays are drawn over the full visible range, since the partial start is worked out for
    // the main series alone.
    const int from = overlay ? 0 : RepaintFrom(pane0, dc);
    const bool incremental = from > 0;
    if (incremental) start = first + from;
    const int seriesIdx = overlay ? overlayIndex : -1;
    // The scale is fetched once for the whole loop. With coordinate type 0 a price is its own axis
    // value; other types convert it first, and seriesIdx tells the conversion which series the
    // price belongs to.
    const AxisScale scale = GetAxisScale(0);
    auto Y = [&](float v) {
        return ToIntWithTolerance(scale.ToY(m_nCoordType == 0 ? v : static_cast<float>(PriceToAxis(v, 0, seriesIdx))));
    };
    // Tower state.
    bool hasState = false;
    double P = 0, Tn = 0, Cp = 0;
    int S = 0, D = 0;
    // A tower block depends on the blocks before it, so a partial repaint cannot begin without
    // their outcome. It takes up the state stored by an earlier paint; a full paint starts with no
    // state, and its first bar opens the tower.
    if (m_nKlineType == KT_TOWER && incremental && start > first) {
        hasState = true;
        P = m_dTowerOther;
        Tn = m_dTowerTurn;
        Cp = m_dTowerClose;
        S = m_nTowerState;
        D = m_nTowerDir;
    }
    bool started = false;
    // Overlay bars are walked with a cursor that moves forward only, so both series must be in
    // ascending time order. oEnd is the exclusive end of the overlay's shown bars.
    int cursor = overlay ? series.firstShownIndex : 0;
    const int oEnd = overlay ? series.firstShownIndex + series.shownCount : 0;
    // The two options are independent: rising candles are hollow unless option 18 is set, and
    // falling candles are filled unless option 17 is set.
    const bool solidRise = Option(18) != 0, hollowFall = Option(17) != 0;
    // Starts as linePen because that pen was selected above. Later pen changes go through select,
    // which skips the call when the pen is already in the DC, so a direct SelectObject inside the
    // loop would leave this record wrong.
    const CPen* selected = &linePen;
    auto select = [&](CPen* pen) {
        if (pen != selected) dc->SelectObject(pen);
        selected = pen;
    };
    // The wick buffers are members, so their memory is reused from paint to paint; clear empties
    // them but keeps the capacity.
    std::vector<POINT>& riseWicks = m_vecRiseWicks;
    std::vector<POINT>& fallWicks = m_vecFallWicks;
    riseWicks.clear();
    fallWicks.clear();
    for (int i = start; i < end; ++i) {
        const KLineBar* b = &Bar(i);
        if (overlay) {
            while (cursor < oEnd && CompareBarTime(series.bars[static_cast<std::size_t>(cursor)].time, Bar(i).time) < 0) ++cursor;
            // The overlay has no more bars, so the columns to the right stay without it.
            if (cursor >= oEnd) break;
            // The overlay has no bar for this time, so the column is left out. With main bars at
            // 9:30, 9:31 and 9:32 and overlay bars at 9:30 and 9:32, the middle column stays empty
            // and the cursor waits on the 9:32 bar.
            if (CompareBarTime(series.bars[static_cast<std::size_t>(cursor)].time, Bar(i).time) > 0) continue;
            b = &series.bars[static_cast<std::size_t>(cursor)];
        }
        // xc is the column in which the wick stands. With a width of 5 it is x + 2, the exact
        // middle; an even width puts it right of the middle.
        const int x = IndexToX(i), xc = x + w / 2;
        const float O = b->open, H = b->high, L = b->low, C = b->close;
        // The close is taken into the extremes, so the wick reaches the close even if the stored
        // high or low does not. The open is not considered.
        const float T = std::max(H, C), Bm = std::min(L, C);
        switch (m_nKlineType) {
            case KT_CANDLE: {
                // A candle without a usable open or close is skipped as a whole, since its body
                // would have no valid edge.
                if (!std::isfinite(O) || !std::isfinite(C) || IsNoValue(O) || IsNoValue(C)) break;
                // Close and open may come in either order on the screen, hence the normalizing.
                // The extra row at the bottom makes both end rows part of the body: with the close
                // at y 40 and the open at y 60 it covers the rows 40 to 60, and a body whose ends
                // round to the same row still gets one.
                RECT body = Normalized(RECT{x, Y(C), x + w, Y(O)});
                body.bottom += 1;
                // A filled body covers the wick between its ends, so the wick is one line under it.
                // The filled bars' wicks are drawn together at the end, one call per colour: bars
                // never share a column, and a wick over its own body leaves the same pixels.
                if (C > O) {
                    if (solidRise) {
                        riseWicks.push_back(POINT{xc, Y(T)});
                        riseWicks.push_back(POINT{xc, Y(Bm)});
                        dc->FillSolidRect(&body, rise);
                    } else {
                        // A hollow body would show a wick running through it, so the wick is drawn
                        // in two pieces: from the top to the close and from the open to the
                        // bottom.
                        select(&risePen);
                        dc->Rectangle(&body);
                        dc->MoveTo(xc, Y(T));
                        dc->LineTo(xc, Y(C));
                        dc->MoveTo(xc, Y(O));
                        dc->LineTo(xc, Y(Bm));
                    }
                } else if (C == O) {
                    // Open equals close, so there is no body: a horizontal stroke across the
                    // column and one vertical line. LineTo leaves out its end pixel, so the stroke
                    // covers x to x + w - 1.
                    select(&flatPen);
                    dc->MoveTo(x, Y(C));
                    dc->LineTo(x + w, Y(C));
                    dc->MoveTo(xc, Y(T));
                    dc->LineTo(xc, Y(Bm));
                } else {
                    if (hollowFall) {
                        // The two wick pieces are mirrored against the hollow rising bar: the
                        // upper one ends at the open and the lower one starts at the close.
                        select(&fallPen);
                        dc->Rectangle(&body);
                        dc->MoveTo(xc, Y(T));
                        dc->LineTo(xc, Y(O));
                        dc->MoveTo(xc, Y(C));
                        dc->LineTo(xc, Y(Bm));
                    } else {
                        fallWicks.push_back(POINT{xc, Y(T)});
                        fallWicks.push_back(POINT{xc, Y(Bm)});
                        dc->FillSolidRect(&body, fall);
                    }
                }
                break;
            }
            case KT_BAR:
                // A vertical line from top to bottom, with the open as a tick to the left of it
                // and the close as a tick to the right.
                select(C > O ? &risePen : C == O ? &flatPen : &fallPen);
                dc->MoveTo(xc, Y(T));
                dc->LineTo(xc, Y(Bm));
                dc->MoveTo(x, Y(O));
                dc->LineTo(xc, Y(O));
                dc->MoveTo(xc, Y(C));
                dc->LineTo(x + w - 1, Y(C));
                break;
            case KT_TOWER: {
                // Stores the state as it is before bar end - 2 is worked out, so it fits a partial
                // repaint that starts at exactly that bar; the last two bars are then rebuilt from
                // it.
                if (i == end - 2) {
                    m_dTowerOther = P;
                    m_dTowerTurn = Tn;
                    m_dTowerClose = Cp;
                    m_nTowerState = S;
                    m_nTowerDir = D;
                }
                // f says which colour takes the row at a turning price: 0 for rise, 1 for fall. A
                // turn below sets it anew. It is kept in D, and the next bar uses it to decide on
                // which side a close equal to the turning price falls.
                int f = C < O ? 1 : 0;
                double E = O, turn = 0;
                char block;
                // Set on each bar before the states are looked at, so the comparisons with Tn in
                // the states 2 and 3 use this bar's open. A block that turns stores its turning
                // price in Tn further down.
                Tn = O;
                // The first block of a tower has no predecessor: it runs from the open to the
                // close and takes its colour from them, with an equal close counting as rise.
                if (!hasState) {
                    E = O;
                    block = C >= O ? 'X' : 'Y';
                } else {
                    // The span of the previous block's start and close. S tells how that block
                    // ended: 0 for X, 1 for Y, 2 for Z and 3 for W. X is one rising piece and Y
                    // one falling piece; Z and W are two-coloured, Z turning down and W turning
                    // up.
                    const double lo = std::min(P, Cp), hi = std::max(P, Cp);
                    switch (S) {
                        case 0:
                            // After a rising block the new one starts at the upper end of the old.
                            // With a span of 10 to 12, a close of 13 gives a rise block from 12 to
                            // 13, and a close of 11 still a rise block, from 12 to 11. A close of
                            // 9 breaks the low end: rise colour from 12 to 10, then fall colour
                            // from 10 to 9.
                            E = hi;
                            if (C >= lo) block = 'X';
                            else { block = 'Z'; turn = lo; f = 0; }
                            break;
                        case 1:
                            // The mirror image after a falling block. With a span of 10 to 12, a
                            // close of 11 stays a fall block starting at 10, while a close of 13
                            // breaks the high end: fall colour from 10 to 12, then rise colour
                            // from 12 to 13.
                            E = lo;
                            if (C <= hi) block = 'Y';
                            else { block = 'W'; turn = hi; f = 1; }
                            break;
                        case 3:
                            // After an upward turn the block starts at the previous close. The
                            // branches differ in the equal case: with D 0 a close equal to Tn
                            // continues the rise, with D 1 it turns down.
                            E = Cp;
                            if (D == 0) {
                                if (C >= Tn) block = 'X';
                                else { block = 'Z'; turn = Tn; f = 0; }
                            } else {
                                if (C > Tn) block = 'X';
                                else { block = 'Z'; turn = Tn; f = 1; }
                            }
                            break;
                        default:
                            // State 2, after a downward turn. The equal case is again settled by
                            // D: with 1 a close equal to Tn continues the fall, with 0 it turns
                            // up.
                            E = Cp;
                            if (D == 1) {
                                if (C <= Tn) block = 'Y';
                                else { block = 'W'; turn = Tn; f = 1; }
                            } else {
                                if (C >= Tn) { block = 'W'; turn = Tn; f = 0; }
                                else block = 'Y';
                            }
                            break;
                    }
                }
                // Paints the part of a block between the prices a and bb, both end rows included.
                // Two-coloured blocks call it twice with the turning price as bb, and the shift
                // makes one part give up the shared row, so the other part's colour shows there.
                auto fill = [&](double a, double bb, COLORREF c, int shiftEdgeOfB) {
                    RECT r{x, Y(static_cast<float>(a)), x + w, Y(static_cast<float>(bb))};
                    // Move the edge at b one pixel toward a.
                    if (shiftEdgeOfB) r.bottom += r.bottom > r.top ? -1 : 1;
                    // The shift is made before the edges are ordered, because up to here r.bottom
                    // is still the edge at bb, whichever side it lies on. With a at y 40 and bb at
                    // y 60 the shifted part covers the rows 40 to 59, and the other part keeps row
                    // 60.
                    r = Normalized(r);
                    r.bottom += 1;
                    dc->FillSolidRect(&r, c);
                };
                if (block == 'X') {
                    S = 0;
                    fill(E, C, rise, 0);
                } else if (block == 'Y') {
                    S = 1;
                    fill(E, C, fall, 0);
                } else if (block == 'Z') {
                    S = 2;
                    Tn = turn;
                    // With f 0 the falling part is shortened, so the row at the turning price
                    // keeps the rise colour; with f 1 the rising part is shortened instead.
                    fill(E, turn, rise, f == 1);
                    fill(C, turn, fall, f == 0);
                } else {
                    S = 3;
                    Tn = turn;
                    // The same rule as for Z: f 0 leaves the turning row to the rise colour, f 1
                    // to the fall colour.
                    fill(E, turn, fall, f == 0);
                    fill(C, turn, rise, f == 1);
                }
                // The start and close of this block become the span the next bar is measured
                // against, so these lines must come after the drawing.
                P = E;
                Cp = C;
                D = f;
                hasState = true;
                break;
            }
            default: {
                // The remaining styles are a single line through one value per bar. High and low
                // use the extremes widened by the close; a style that is not named here falls to
                // the low.
                const float v = m_nKlineType == KT_OPEN ? O : m_nKlineType == KT_CLOSE ? C : m_nKlineType == KT_HIGH ? T : Bm;
                select(&linePen);
                // The first drawn bar sets the pen position and the later ones extend the line. An
                // overlay column that was skipped does not reset this, so the line bridges the
                // gap.
                if (!started)
                    dc->MoveTo(xc, Y(v));
                else
                    dc->LineTo(xc, Y(v));
                started = true;
                break;
            }
        }
    }
    // One call per colour draws the collected wicks. Each wick is a polyline of two points, so
    // three rising candles give six points and the counts {2, 2, 2}. A colour without wicks is
    // skipped. Hollow candles have drawn theirs already.
    for (auto [wicks, pen] : {std::pair{&riseWicks, &risePen}, std::pair{&fallWicks, &fallPen}}) {
        if (wicks->empty()) continue;
        select(pen);
        m_vecWickCounts.assign(wicks->size() / 2, 2);
        dc->PolyPolyline(wicks->data(), m_vecWickCounts.data(), static_cast<int>(m_vecWickCounts.size()));
    }
    // The local pens are destroyed when the function returns, so none of them may stay selected in
    // the DC.
    dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush->GetSafeHandle());
}

// Draws each stored price level that lies in the price range of the series, with its price in a
// small box at the right end of the line.
void CKLineWnd::DrawReferenceLines(CDC* dc) {
    if (!HasBars() || m_listRefLine.empty()) return;
    ChartFontScope font(dc, 1);
    const int R = GetChartRight();
    for (float p : m_listRefLine) {
        // A level outside the low to high range is left out as a whole, neither clamped nor
        // labelled. The pane's scale is not widened for it here.
        if (p < m_Series.lowPrice || p > m_Series.highPrice) continue;
        const int y = ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(p, 0, -1)), 0));
        {
            KLineWndPaintPenScope pen(dc, PS_SOLID, 1, 0x474747);
            dc->MoveTo(GetChartLeft(), y);
            dc->LineTo(R - 1, y);
        }
        const CString text = FormatFloatPrice(m_nDigits, p, true);
        const CSize sz = dc->GetTextExtent(text);
        // The box stands on the line, ends 7 pixels before the chart's right edge and is exactly
        // as large as the text.
        RECT r{R - sz.cx - 7, y - sz.cy, R - 7, y};
        // A box that sticks out is moved back into the pane while its line stays in place. With
        // the pane top at 10, a line at y 20 and a text height of 14, the box 6 to 20 moves down
        // by 4 to 10 to 24.
        if (r.top < GetPaneTop(0)) OffsetRect(&r, 0, GetPaneTop(0) - r.top);
        if (r.bottom > GetPlotBottom(0)) OffsetRect(&r, 0, GetPlotBottom(0) - r.bottom);
        // The fill hides the piece of line under the text, so it must come before the border and
        // the text.
        dc->FillSolidRect(&r, KLineWndPaintScheme(20));
        Outline(dc, r, 0x474747);
        dc->SetTextColor(KLineWndPaintScheme(3));
        dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// Adds the areas that the labels of the highest high and lowest low cover. The choice of bars and
// the rectangles must follow DrawExtremeLabels step by step, or the areas would no longer match
// the labels.
void CKLineWnd::CollectExtremeLabelRects(std::vector<RECT>& list) {
    if (!HasBars() || !m_vecPane[0]->visible) return;
    // Both searches start at the first visible bar and compare strictly, so among equal extremes
    // the leftmost bar gets the label.
    int hb = FirstVisible(), lb = FirstVisible();
    for (int i = FirstVisible(); i < FirstVisible() + VisibleCount(); ++i) {
        if (Bar(i).high > Bar(hb).high) hb = i;
        if (Bar(i).low < Bar(lb).low) lb = i;
    }
    const int w = m_nBarWidth;
    auto Y = [&](float v) { return ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(v, 0, -1)), 0)); };
    const int yh = Y(Bar(hb).high), yl = Y(Bar(lb).low);
    // The label lies on the outer side of the bar: the high above and the low below. With a
    // reversed axis the high is the lowest point on the screen, so the sides are swapped.
    RECT h = m_bReverse ? RECT{IndexToX(hb), yh, IndexToX(hb) + w, yh + 9} : RECT{IndexToX(hb), yh - 9, IndexToX(hb) + w, yh};
    RECT l = m_bReverse ? RECT{IndexToX(lb), yl - 9, IndexToX(lb) + w, yl} : RECT{IndexToX(lb), yl, IndexToX(lb) + w, yl + 9};
    // The label text is right-aligned and not clipped: widen the rectangle leftwards by the text.
    CDC* dc = m_pScreen ? m_pScreen->GetWndDC(1, this) : nullptr;
    for (RECT* r : {&h, &l}) {
        if (r->right > GetChartRight()) OffsetRect(r, GetChartRight() - r->right, 0);
        // The text width is needed for the wide area. Without a DC only the bar-wide rectangles
        // are added.
        if (dc) {
            ChartFontScope f(dc, 0);
            const CSize sz = dc->GetTextExtent(FormatFloatPrice(m_nDigits, r == &h ? Bar(hb).high : Bar(lb).low, false));
            // The same shift as in the drawing code, made before the wide area is derived from the
            // right edge.
            KeepLabelInside(*r, sz.cx);
            // Covers the text with a margin around it. For a rectangle with right 30, top 91 and
            // bottom 100, and a text of 28 by 12, this gives left 1, top 88, right 31 and bottom
            // 103.
            RECT wide{r->right - sz.cx - 1, (r->top + r->bottom) / 2 - sz.cy / 2 - 1, r->right + 1,
                      (r->top + r->bottom) / 2 + sz.cy / 2 + 2};
            list.push_back(wide);
        }
        list.push_back(*r);
    }
    // The font scopes inside the loop have ended by now, so the DC goes back with its own font
    // selected.
    if (dc) m_pScreen->ReleaseWndDC(1, dc);
}

// Writes the highest high and lowest low of the visible bars next to those bars. It searches anew
// at each paint, so it needs no state from CollectExtremeLabelRects, but must choose the same
// bars.
void CKLineWnd::DrawExtremeLabels(CDC* dc) {
    if (!HasBars() || !m_vecPane[0]->visible) return;
    int hb = FirstVisible(), lb = FirstVisible();
    for (int i = FirstVisible(); i < FirstVisible() + VisibleCount(); ++i) {
        if (Bar(i).high > Bar(hb).high) hb = i;
        if (Bar(i).low < Bar(lb).low) lb = i;
    }
    ChartFontScope font(dc, 0);
    dc->SetTextColor(KLineWndPaintKind(51));
    const int w = m_nBarWidth;
    auto Y = [&](float v) { return ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(v, 0, -1)), 0)); };
    const int yh = Y(Bar(hb).high), yl = Y(Bar(lb).low);
    RECT h = m_bReverse ? RECT{IndexToX(hb), yh, IndexToX(hb) + w, yh + 9} : RECT{IndexToX(hb), yh - 9, IndexToX(hb) + w, yh};
    RECT l = m_bReverse ? RECT{IndexToX(lb), yl - 9, IndexToX(lb) + w, yl} : RECT{IndexToX(lb), yl, IndexToX(lb) + w, yl + 9};
    // The right edge is corrected first and the left edge after it, so for a text too wide for the
    // chart the left correction wins and its beginning stays visible.
    if (h.right > GetChartRight()) OffsetRect(&h, GetChartRight() - h.right, 0);
    if (l.right > GetChartRight()) OffsetRect(&l, GetChartRight() - l.right, 0);
    const CString high = FormatFloatPrice(m_nDigits, Bar(hb).high, false), low = FormatFloatPrice(m_nDigits, Bar(lb).low, false);
    KeepLabelInside(h, dc->GetTextExtent(high).cx);
    KeepLabelInside(l, dc->GetTextExtent(low).cx);
    // The rectangle is only as wide as the bar and 9 pixels high. The text is aligned to its right
    // edge and runs out of it to the left, which is why clipping must be off.
    dc->DrawText(high, &h, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    dc->DrawText(low, &l, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

// A right-aligned label over a bar at the chart's left edge would run out of the window and show
// only its last digits: it is moved right until all of it shows.
void CKLineWnd::KeepLabelInside(RECT& r, int textWidth) const {
    // With the chart's left edge at 0, a text 40 wide and a right edge at 25, the rectangle moves
    // by 15, so the text begins at 0. A label that fits is not touched.
    if (r.right - textWidth < GetChartLeft()) OffsetRect(&r, GetChartLeft() + textWidth - r.right, 0);
}

// Refuses the no-value mark, NaN, infinity and prices that are zero once rounded to four decimals:
// 0.00004 rounds to 0 and is refused, 0.0001 passes. The quote lines, their labels and the
// collected areas share this test.
static bool QuotePriceOk(float p) { return !IsNoValue(p) && std::isfinite(p) && std::fabs(std::round(p * 10000.0) / 10000.0) > 1e-5; }

void CKLineWnd::DrawQuoteLines(CDC* dc) {
    (void)dc;
    // The lines show the current quote, so they appear only while the shown series reaches the
    // newest bar; after scrolling back into history there are none.
    if (!HasBars() || !m_Series.endsAtNewest || !m_Quote.valid || !m_vecPane[0]->visible) return;
    auto Y = [&](float v) { return ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(v, 0, -1)), 0)); };
    const int top = GetPaneRectTop(0), height = m_vecPane[0]->height;
    const COLORREF c = KLineWndPaintKind(67);
    // The last price line has no limit check here, unlike the buy and sell lines below.
    if (QuotePriceOk(m_Quote.quote.price)) DrawLineOverBackground(dc, GetChartLeft(), GetChartRight(), Y(m_Quote.quote.price), c, 2);
    for (int k = 0; k < 2; ++k) {
        const bool show = k == 0 ? m_bShowBuyLine : m_bShowSellLine;
        const float p = k == 0 ? m_Quote.quote.buy : m_Quote.quote.sell;
        if (!show || !QuotePriceOk(p)) continue;
        const int y = Y(p);
        // Buy and sell lines are kept clear of the title row and the pane's lower edge. For a pane
        // at top 0 with a height of 300, a line is drawn for y from 23 to 290.
        if (top + 22 < y && y < top + height - 9) DrawLineOverBackground(dc, GetChartLeft(), GetChartRight(), y, c, 2);
    }
}

// Works out the text and box of one quote label: 0 for the last price, 1 for buy, 2 for sell.
// Drawing and area collection both use it, so they agree. The label font must already be selected
// in dc, since the text is measured with it. The outputs mean something only when the result is
// true, because text is already set before the later tests.
bool CKLineWnd::QuoteLabelRect(CDC* dc, int label, RECT& box, CString& text) const {
    if (!HasBars() || !m_Series.endsAtNewest || !m_Quote.valid || !m_vecPane[0]->visible) return false;
    const float buy = m_Quote.quote.buy, sell = m_Quote.quote.sell;
    const float p = label == 0 ? m_Quote.quote.price : label == 1 ? buy : sell;
    if (!QuotePriceOk(p)) return false;
    text = FormatFloatPrice(m_nDigits, p, false);
    const CSize sz = dc->GetTextExtent(text);
    const int y = ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(p, 0, -1)), 0));
    if (label == 0) {
        // The last price label stands in the axis strip, centred on its price. If it leaves the
        // allowed band it is moved to the band's edge, so it stays readable when the price lies
        // off the pane.
        box = RECT{GetAxisLeft() + 7, y - sz.cy / 2, GetAxisLeft() + 7 + sz.cx, y - sz.cy / 2 + sz.cy};
        const int top = GetPaneRectTop(0) + 22, bottom = GetPaneRectBottom(0) - 9;
        if (box.top < top) OffsetRect(&box, 0, top - box.top);
        if (box.bottom > bottom) OffsetRect(&box, 0, bottom - box.bottom);
        // Five more pixels give the text some room in its box; the position was settled with the
        // bare text width.
        box.right += 5;
        return true;
    }
    // Both prices must be usable even though one label is asked for, so a one-sided quote shows
    // neither box. The switch of the line in question must be on as well.
    if (!QuotePriceOk(buy) || !QuotePriceOk(sell) || !(label == 1 ? m_bShowBuyLine : m_bShowSellLine)) return false;
    const int top0 = GetPaneRectTop(0), h0 = m_vecPane[0]->height;
    // Buy stands above its line and sell below it, and a reversed axis swaps them, so the two
    // boxes point away from each other in both cases.
    const bool above = (label == 1) != (m_bReverse != 0);
    // With the line at y 100 and a text height of 12, the upper box covers 87 to 99 and the lower
    // one 102 to 114, so neither touches the line.
    const int t = above ? y - sz.cy - 1 : y + 2;
    box = RECT{GetChartRight() - sz.cx - 3, t, GetChartRight() - 3, t + sz.cy};
    box.right += 5;
    // Unlike the last price label, these boxes are not moved into the band: a box that lies wholly
    // outside it is dropped.
    return top0 + 22 < box.bottom && box.top < top0 + h0 - 9;
}

// The font is selected before the rectangle is worked out, because QuoteLabelRect measures with
// it; the same font then draws the text.
void CKLineWnd::DrawLastPriceLabel(CDC* dc) {
    ChartFontScope font(dc, 1);
    RECT r{};
    CString text;
    if (QuoteLabelRect(dc, 0, r, text)) LabelBox(dc, r, text);
}

void CKLineWnd::DrawBidAskLabels(CDC* dc) {
    ChartFontScope font(dc, 1);
    for (int k = 1; k <= 2; ++k) {
        RECT r{};
        CString text;
        if (QuoteLabelRect(dc, k, r, text)) LabelBox(dc, r, text);
    }
}

// The boxes of the labels as they would be painted now, at most three, in the order last price,
// buy, sell. It selects the font the drawing uses, so the sizes are the same.
std::vector<RECT> CKLineWnd::QuoteLabelRects(CDC* dc) const {
    std::vector<RECT> boxes;
    ChartFontScope font(dc, 1);
    for (int k = 0; k <= 2; ++k) {
        RECT r{};
        CString text;
        if (QuoteLabelRect(dc, k, r, text)) boxes.push_back(r);
    }
    return boxes;
}

// Adds the areas that the quote lines and their labels may cover. It asks neither for the newest
// bar nor for the buy and sell switches, so the result can be larger than what is painted, which
// does no harm for areas to be redrawn.
void CKLineWnd::CollectQuoteMarkRects(std::vector<RECT>& list) {
    if (!HasBars() || !m_Quote.valid || !m_vecPane[0]->visible) return;
    CDC* dc = m_pScreen ? m_pScreen->GetWndDC(2, this) : nullptr;
    if (!dc) return;
    {
        ChartFontScope font(dc, 1);
        const float prices[3] = {m_Quote.quote.price, m_Quote.quote.buy, m_Quote.quote.sell};
        for (float p : prices) {
            if (!QuotePriceOk(p)) continue;
            const int y = ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(p, 0, -1)), 0));
            const CSize sz = dc->GetTextExtent(FormatFloatPrice(m_nDigits, p, false));
            list.push_back(RECT{GetChartLeft(), y, GetChartRight(), y + 1});
            // The axis label (clamped into the pane) and the buy/sell boxes beside the axis.
            list.push_back(RECT{GetAxisLeft(), std::max(y - sz.cy - 2, GetPaneRectTop(0)), GetAxisRight(),
                                std::min(y + sz.cy + 2, GetPaneRectBottom(0))});
            // Reaches from above to below the line, so it holds the buy or sell box on either
            // side, whichever way the axis runs, with a pixel to spare around the boxes of
            // QuoteLabelRect.
            list.push_back(RECT{GetChartRight() - sz.cx - 4, y - sz.cy - 2, GetChartRight() + 3, y + sz.cy + 3});
        }
    }
    // The font scope has been closed by the block above, so the DC is released with its old font.
    m_pScreen->ReleaseWndDC(2, dc);
}

// Places the buttons of the main title row: for each indicator set one row with the name first and
// then one button per titled line. DrawMainTitleRow, DrawIndicator and HitMainIndicatorTitle read
// the result. With bKeep the switches set by the user survive the new layout.
void CKLineWnd::LayoutMainTitleRow(BOOL bKeep) {
    if (!m_bData || m_vecPane.size() != 5 || !m_vecPane[0]->visible) return;
    CDC* dc = m_pScreen ? m_pScreen->GetWndDC(2, this) : nullptr;
    if (!dc) return;
    // The old rows are moved aside, so the member starts empty and is filled in the order of
    // m_listOverlaySet.
    std::vector<std::vector<TitleButton>> old;
    old.swap(m_vecTitleButtons);
    {
        ChartFontScope font(dc, 0);
        static const char16_t* kShort[7] = {u"K", u"BAR", u"TWR", u"OPEN", u"CLOSE", u"HIGH", u"LOW"};
        // The same start as in DrawMainTitleRow: the short name of the bar style plus 10 pixels.
        // Both tables of names and both gaps must stay equal, or the buttons would not sit beside
        // the style name.
        int x = GetChartLeft() + dc->GetTextExtent(kShort[std::clamp(m_nKlineType, 0, 6)]).cx + 10;
        const int t = GetPaneRectTop(0);
        // The width of line buttons starts at 100 and can only grow, also from one set to the
        // next. A text 95 wide raises it to 115, and a following text 50 wide still gets 115.
        int s = 100;
        std::size_t k = 0;
        for (auto& set : m_listOverlaySet) {
            std::vector<TitleButton> row;
            const CString title = IndicatorTitle(set.get());
            const int tw = dc->GetTextExtent(title).cx;
            TitleButton nb;
            nb.rect = RECT{x, t, x + tw + 10, t + 13};
            nb.params = 1;
            nb.laidOut = nb.shown = 1;
            row.push_back(nb);
            x += tw + 10;
            for (int l = 0; l < std::max(set->lineCount, 0); ++l) {
                const ZhiBiaoLine& line = set->lines[static_cast<std::size_t>(l)];
                if (!Titled(line)) continue;
                // Measured with the value 0 in place of the real one, so the layout does not
                // depend on the bar under the cross.
                const CString text = line.line.text + u":" + FormatIndicatorValue(set.get(), 0);
                s = std::max(s, static_cast<int>(dc->GetTextExtent(text).cx) + 20);
                TitleButton b;
                b.rect = RECT{x, t, x + s, t + 13};
                b.laidOut = b.shown = 1;
                row.push_back(b);
                x += s;
            }
            // The old flags are carried over only if the row has as many buttons as before, since
            // buttons are matched by position. The whole old button is copied and then given its
            // new rectangle.
            if (bKeep && k < old.size() && old[k].size() == row.size() && !row.empty())
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const RECT r = row[i].rect;
                    row[i] = old[k][i];
                    row[i].rect = r;
                }
            m_vecTitleButtons.push_back(std::move(row));
            ++k;
        }
    }
    m_pScreen->ReleaseWndDC(2, dc);
}

// Builds the name with its parameters for the current period, such as NAME(12,26,9). Values are
// written without decimals, so a fractional parameter appears rounded. An unknown formula, or one
// without parameters, gives the bare name.
CString CKLineWnd::IndicatorTitle(const ZhiBiaoLineSet* set) const {
    CString title = set->name;
    CFormularContent* f = CData::GetInstance()->GetKLineData().FindFormular(set->name);
    if (f && f->ParamCount() > 0) {
        title += u"(";
        for (int i = 0; i < f->ParamCount(); ++i) {
            CString v;
            v.Format(u"%.0f", static_cast<double>(GetFormularParamValue(i, m_nPeriod, f)));
            if (i) title += u",";
            title += v;
        }
        title += u")";
    }
    return title;
}

// Known indicators use their own number of decimals; others, and a null set, are written like
// prices of the product.
CString CKLineWnd::FormatIndicatorValue(const ZhiBiaoLineSet* set, double v) const {
    const IndicatorInfo* info = set ? FindIndicatorInfo(set->name) : nullptr;
    if (info) return FormatChartNumber(info->valueDecimals, static_cast<float>(v), m_nDigits);
    return FormatFloatPrice(m_nDigits, static_cast<float>(v), true);
}

// Writes the title row: the bar style, then either the overlaid products or the indicator sets
// with their values. It uses the rectangles of LayoutMainTitleRow and falls back to a running x
// where a button is missing.
void CKLineWnd::DrawMainTitleRow(CDC* dc) {
    if (!m_bData || m_vecPane.size() != 5 || !m_vecPane[0]->visible) return;
    ChartFontScope font(dc, 0);
    dc->SetTextColor(KLineWndPaintKind(51));
    static const char16_t* kShort[7] = {u"K", u"BAR", u"TWR", u"OPEN", u"CLOSE", u"HIGH", u"LOW"};
    const CString style = kShort[std::clamp(m_nKlineType, 0, 6)];
    const int t = GetPaneRectTop(0);
    RECT r{GetChartLeft(), t, GetChartRight(), t + 13};
    dc->DrawText(style, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    int x = GetChartLeft() + dc->GetTextExtent(style).cx + 10;
    // With overlaid products the row names them in the colours of their bars and ends there, since
    // DrawMainPane draws no indicators in that case. A product that is not found leaves an empty
    // name, but the gap is still added.
    if (!m_vecOverlay.empty()) {
        CString label = LANG_TEXT(20784);
        RECT lr{x, t, GetChartRight(), t + 13};
        dc->DrawText(label, &lr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += dc->GetTextExtent(label).cx + 10;
        for (std::size_t i = 0; i < m_vecOverlay.size(); ++i) {
            SymbolInfo info;
            CString name;
            if (CData::GetInstance()->GetDict().GetSymbolInfo(m_vecOverlay[i]->id, &info)) name = info.strName;
            dc->SetTextColor(KLineWndPaintScheme(12 + static_cast<int>(i)));
            RECT nr{x, t, GetChartRight(), t + 13};
            dc->DrawText(name, &nr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            x += dc->GetTextExtent(name).cx + 10;
        }
        return;
    }
    if (!HasBars()) return;
    // The values are those of the last visible bar, or of the bar under the cross when the mouse
    // is over a visible one.
    int D = FirstVisible() + VisibleCount() - 1;
    if (m_bCross) {
        const int c = XToIndex(m_ptMouse.x);
        if (c >= FirstVisible() && c < FirstVisible() + VisibleCount()) D = c;
    }
    std::size_t k = 0;
    for (auto& set : m_listOverlaySet) {
        // There may be fewer button rows than sets if the layout has not run for them, so a
        // missing row is a null pointer and is tested before each use.
        const std::vector<TitleButton>* row = k < m_vecTitleButtons.size() ? &m_vecTitleButtons[k] : nullptr;
        ++k;
        const CString title = IndicatorTitle(set.get());
        dc->SetTextColor(KLineWndPaintKind(51));
        RECT tr = row && !row->empty() && (*row)[0].laidOut ? (*row)[0].rect : RECT{x, t, GetChartRight(), t + 13};
        if (row && !row->empty() && (*row)[0].hover) Outline(dc, tr, KLineWndPaintKind(51));
        dc->DrawText(title, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += dc->GetTextExtent(title).cx + 10;
        // Counts the titled lines from 1, because slot 0 of the row is the name. Lines without a
        // title are passed over before counting, as in the layout.
        int n = 0;
        for (int l = 0; l < std::max(set->lineCount, 0); ++l) {
            const ZhiBiaoLine& line = set->lines[static_cast<std::size_t>(l)];
            if (!Titled(line)) continue;
            ++n;
            CString text = line.line.text;
            // Where the line has no valid number at bar D, its name stands alone without a value.
            if (D >= line.line.first && D < LineEnd(line) && FiniteAt(line, D))
                text = line.line.text + u":" + FormatIndicatorValue(set.get(), line.line.line[D]);
            dc->SetTextColor(static_cast<COLORREF>(line.color));
            const TitleButton* b = row && n < static_cast<int>(row->size()) ? &(*row)[static_cast<std::size_t>(n)] : nullptr;
            if (b && b->laidOut) {
                const RECT br = b->rect;
                if (b->hover) Outline(dc, br, KLineWndPaintKind(51));
                // A box of 10 by 10 pixels near the button's left edge. In a row 13 high, (13 -
                // 10) / 2 + 1 is 2, so it covers the rows 2 to 11 counted from the top.
                const RECT box{br.left + 3, br.top + (br.bottom - br.top - 10) / 2 + 1, br.left + 13,
                               br.top + (br.bottom - br.top - 10) / 2 + 11};
                Outline(dc, box, static_cast<COLORREF>(line.color));
                // A shown line gets a filled square inside the box. A hidden one leaves the box
                // empty and shows dashes in place of the value, and DrawIndicator skips it through
                // the same flag.
                if (b->shown)
                    dc->FillSolidRect(box.left + 2, box.top + 2, 6, 6, static_cast<COLORREF>(line.color));
                else
                    text = line.line.text + u":---";
                RECT txt{box.right + 1, br.top, br.right, br.bottom};
                dc->DrawText(text, &txt, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            } else {
                RECT txt{x, t, GetChartRight(), t + 13};
                dc->DrawText(text, &txt, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            // Moves on even when buttons give the positions, so that a later line without a button
            // still finds a place.
            x += dc->GetTextExtent(text).cx + 10;
        }
    }
}

// Adds the laid-out buttons and then the whole row, because style names, product names and
// fallback texts are drawn outside the buttons.
void CKLineWnd::CollectMainTitleRects(std::vector<RECT>& list) {
    for (const auto& row : m_vecTitleButtons)
        for (const TitleButton& b : row)
            if (b.laidOut) list.push_back(b.rect);
    if (m_bData && m_vecPane.size() == 5 && m_vecPane[0]->visible) {
        const int t = GetPaneRectTop(0);
        list.push_back(RECT{GetChartLeft(), t, GetChartRight(), t + 13});
    }
}

// Puts small squares on the closes of the selected overlay product, spread evenly over the visible
// bars.
void CKLineWnd::DrawOverlaySelectionMarks(CDC* dc) {
    if (!m_pSelOverlay || !HasBars() || !m_vecPane[0]->visible) return;
    int idx = -1;
    // The index is needed because PriceToAxis converts a price by the series it belongs to. A
    // selection that is not in the list gives no marks.
    for (std::size_t i = 0; i < m_vecOverlay.size(); ++i)
        if (m_vecOverlay[i].get() == m_pSelOverlay) idx = static_cast<int>(i);
    const KLineSeries& s = m_pSelOverlay->series;
    if (idx < 0 || s.shownCount <= 0) return;
    // The number of bars divided by 10 and rounded up, so there are at most ten marks: 95 bars
    // give a step of 10, 101 bars a step of 11. With at least one visible bar it is 1 or more, so
    // the modulo below is defined.
    const int k = (VisibleCount() + 9) / 10;
    int cursor = s.firstShownIndex;
    const int oEnd = s.firstShownIndex + s.shownCount;
    for (int i = FirstVisible(); i < FirstVisible() + VisibleCount(); ++i) {
        while (cursor < oEnd && CompareBarTime(s.bars[static_cast<std::size_t>(cursor)].time, Bar(i).time) < 0) ++cursor;
        if (cursor >= oEnd) break;
        if (CompareBarTime(s.bars[static_cast<std::size_t>(cursor)].time, Bar(i).time) > 0) continue;
        // Tested after the cursor has been moved on, so skipped columns still keep the two series
        // in step. A marked column in which the product has no bar gets no square.
        if ((i - FirstVisible()) % k != 0) continue;
        const int xc = IndexToX(i) + m_nBarWidth / 2;
        const int y = ToIntWithTolerance(
            AxisToY(static_cast<float>(PriceToAxis(s.bars[static_cast<std::size_t>(cursor)].close, 0, idx)), 0));
        dc->FillSolidRect(xc - 2, y - 2, 4, 4, KLineWndPaintKind(51));
    }
}

void CKLineWnd::DrawLoadingAnimation(CDC* dc) {
    // Shown while m_bData is set and the bar count is still negative. A count of 0 or more, even
    // with no bars, ends the animation.
    if (!m_bData || m_Series.shownCount >= 0 || !m_pScreen) return;
    const SIZE sz = m_Gif.GetFrameSize();
    if (sz.cx <= 0) return;
    // The target is centred in this window but given in the coordinates of the virtual screen,
    // hence the added origin. In a window 400 wide, a frame 32 wide starts at origin + 184.
    const POINT o = m_pScreen->GetWndOrigin(this);
    const RECT r{o.x + (m_nWidth - sz.cx) / 2, o.y + (m_nHeight - sz.cy) / 2, o.x + (m_nWidth + sz.cx) / 2,
                 o.y + (m_nHeight + sz.cy) / 2};
    const HWND key = m_pScreen->GetSafeHwnd();
    m_Gif.SetTargetRect(key, r);
    // The target rectangle already contains the window's origin, so the DC's own offset is set to
    // zero for this call; otherwise it would be added twice. It is put back right after.
    const CPoint org = dc->SetViewportOrg(0, 0);
    m_Gif.DrawTarget(key, dc);
    dc->SetViewportOrg(org);
}

// ---- indicator panes

void CKLineWnd::DrawIndicator(CDC* dc, ZhiBiaoLineSet* set, int pane, int overlayIndex) {
    // Draws one indicator set into a pane, 0 being the main one. There overlayIndex chooses the
    // row of title buttons; the panes 1 to 4 use their own. Nothing is drawn for a missing set,
    // without bars or in a hidden pane.
    if (!set || !HasBars() || pane < 0 || pane > 4 || !m_vecPane[static_cast<std::size_t>(pane)]->visible) return;
    KLinePane& kp = *m_vecPane[static_cast<std::size_t>(pane)];
    const int T = GetPaneRectTop(pane);
    // The frame of the active pane appears only while pane 2 is visible. It is drawn before the
    // clipping, since it spans the whole window width and not just the chart.
    if (pane == m_nActivePane && m_vecPane[2]->visible) Outline(dc, RECT{0, T, m_nWidth, T + kp.height}, KLineWndPaintScheme(4));
    const int f = FirstVisible(), end = f + VisibleCount();
    // Bars left of start keep their pixels from the previous paint; RepaintFrom gives 0 when that
    // cannot be relied on.
    const int start = f + RepaintFrom(kp, dc);
    const int w = m_nBarWidth;
    // The scale and the bar columns are found once: a pane maps thousands of values.
    const AxisScale scale = GetAxisScale(pane);
    // Indicator panes map values directly. In the main pane a value is a price and must follow the
    // chosen coordinate type, just as the bars do.
    const bool plainAxis = pane != 0 || m_nCoordType == 0;
    auto Y = [&](double v) {
        const double a = plainAxis ? static_cast<double>(static_cast<float>(v)) : PriceToAxis(static_cast<float>(v), 0, -1);
        return ToIntWithTolerance(scale.ToY(static_cast<float>(a)));
    };
    // Columns are worked out from the first column and the distance between two, so IndexToX must
    // stay linear in the index.
    const int x0 = IndexToX(0), pitch = IndexToX(1) - x0;
    auto X = [&](int i) { return x0 + pitch * i; };
    auto XC = [&](int i) { return x0 + pitch * i + w / 2; };
    const COLORREF rise = KLineWndPaintKind(172), fall = KLineWndPaintKind(173), flat = KLineWndPaintKind(174);
    // For these two names the columns are taken from the bars themselves, so they are drawn even
    // if the set has no lines.
    const bool volLike = set->name == u"VOL" || set->name == u"AMOUNT";
    // Clip to the pane so that values outside its scale never spill over a neighbour.
    const int saved = dc->SaveDC();
    // The RestoreDC at the end takes back both this clip region and the pens selected below.
    // Nothing may leave the function in between, or the clip would stay in force for later
    // painting.
    dc->IntersectClipRect(0, T, GetChartRight(), T + kp.height);
    CPen risePen(PS_SOLID, 1, rise), flatPen(PS_SOLID, 1, flat);
    if (volLike) {
        const bool vol = set->name == u"VOL";
        const int y0 = Y(0);
        for (int i = start; i < end; ++i) {
            const KLineBar& b = Bar(i);
            // Each column runs from the value to the zero line, and the extra row at the bottom
            // includes the zero row itself.
            RECT r = Normalized(RECT{X(i), Y(vol ? b.volume : b.amount), X(i) + w, y0});
            r.bottom += 1;
            // Rising and unchanged bars are outlined, falling ones filled. Frame needs the pen in
            // the DC, while FillSolidRect takes its colour directly.
            if (b.close >= b.open) {
                dc->SelectObject(b.close > b.open ? &risePen : &flatPen);
                Frame(dc, r);
            } else {
                dc->FillSolidRect(&r, fall);
            }
        }
    }
    const std::vector<TitleButton>* buttons = nullptr;
    if (pane == 0) {
        if (overlayIndex >= 0 && overlayIndex < static_cast<int>(m_vecTitleButtons.size()))
            buttons = &m_vecTitleButtons[static_cast<std::size_t>(overlayIndex)];
    } else {
        buttons = &kp.titleButtons;
    }
    // Smooth lines are given up while the chart is dragged, and they need the screen, because they
    // are written into its layer.
    const bool smooth = Option(14) != 0 && !m_bDragging && m_pScreen;
    // Raised before the first continue in the loop, so a line that is out of view or hidden still
    // uses up its slot and the later lines keep their own buttons.
    int titled = 0;
    for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
        ZhiBiaoLine& line = set->lines[static_cast<std::size_t>(k)];
        const ARRAY_BE& a = line.line;
        const bool isTitled = Titled(line);
        if (isTitled) ++titled;
        // The bars to draw lie in from to to - 1: those to be repainted, inside the line's valid
        // range and visible.
        const int from = std::max(start, a.first), to = std::min(LineEnd(line), end);
        if (from >= to || !a.line) continue;
        // A line without a button is drawn; only a button that exists and is switched off hides
        // it.
        if (isTitled && buttons && titled < static_cast<int>(buttons->size()) &&
            !(*buttons)[static_cast<std::size_t>(titled)].shown)
            continue;
        const COLORREF colour = static_cast<COLORREF>(line.color);
        // One field carries both width and style: 1 to 100 is a solid width, above 100 means
        // dotted with width 1, and 0 or less is solid with width 1. So 3 gives a solid line three
        // wide and 101 a dotted one.
        const int penWidth = line.lineWidth > 0 && line.lineWidth <= 100 ? line.lineWidth : 1;
        const int penStyle = line.lineWidth > 100 ? PS_DOT : PS_SOLID;
        KLineWndPaintPenScope pen(dc, penStyle, penWidth, colour);
        auto inRange = [&](int i) { return i >= from && i < to; };
        // Style 0 leaves the form to the line's kind. The other styles draw one shape per bar and
        // are handled after this block.
        if (line.drawStyle == 0) {
            switch (a.kind) {
                case FORMULA_DRAW_LINE: {
                    // Start one bar early on an incremental repaint so the segment into the strip is drawn.
                    const int s0 = std::max(from - (from > a.first && from > f ? 1 : 0), a.first);
                    // Only thin solid lines are smoothed; wide and dotted ones go through the DC
                    // even with the option on.
                    if (smooth && penWidth == 1 && penStyle == PS_SOLID) {
                        // Writes straight into the pixels of layer 0, past the DC. The window's
                        // origin must therefore be passed along as an offset.
                        const VirtualLayerBits bits = m_pScreen->GetLayerBits(0);
                        CTGraphics g;
                        g.m_pBits = static_cast<std::uint32_t*>(bits.bits);
                        g.m_nWidth = bits.width;
                        g.m_nHeight = bits.height;
                        const POINT o = m_pScreen->GetWndOrigin(this);
                        g.m_nOffsetX = o.x;
                        g.m_nOffsetY = o.y;
                        int px = 0, py = 0;
                        bool have = false;
                        for (int i = s0; i < to; ++i) {
                            if (!FiniteAt(line, i)) {
                                have = false;
                                continue;
                            }
                            // The DC's clip region does not hold back direct writes, so y is
                            // clamped to the pane; a value far off the scale runs along the pane's
                            // edge instead of into its neighbour.
                            const int x = XC(i), y = std::clamp(Y(a.line[i]), T, T + kp.height - 1);
                            if (have) g.DrawLine(px, py, x, y, colour);
                            px = x;
                            py = y;
                            have = true;
                        }
                    } else if (penWidth == 1 && penStyle == PS_SOLID) {
                        // One polyline per unbroken run: the same pixels as segment by segment.
                        // The points go into a buffer sized once (a pane maps thousands).
                        std::vector<POINT>& pts = m_vecLinePoints;
                        // The buffer only grows. Its size is therefore no measure for the number
                        // of points, which n keeps.
                        if (pts.size() < static_cast<std::size_t>(to - s0)) pts.resize(static_cast<std::size_t>(to - s0));
                        POINT* const out = pts.data();
                        const double* const values = a.line;
                        // The part of the run that is backed by memory. Bars outside lo to valid -
                        // 1 are treated as gaps.
                        const int lo = std::max(s0, 0), valid = std::min(to, line.GetAllocated());
                        // A plain axis maps the whole run at once.
                        std::vector<int>& ys = m_vecLineYs;
                        bool allFinite = false;
                        if (plainAxis && valid > lo) {
                            if (ys.size() < static_cast<std::size_t>(valid - lo)) ys.resize(static_cast<std::size_t>(valid - lo));
                            // Fills ys for the whole range, with entry 0 standing for bar lo. The
                            // result chooses the short path below, but the longer path reads the
                            // same entries for the bars that are finite.
                            allFinite = scale.ToIntYs(values + lo, valid - lo, ys.data());
                        }
                        int n = 0;
                        auto flush = [&] {
                            // A run of a single point draws nothing, as a polyline needs two. The
                            // count is reset in either case, so the next run starts at the front
                            // of the buffer.
                            if (n > 1) dc->Polyline(out, n);
                            n = 0;
                        };
                        if (allFinite && s0 >= lo && to <= valid) {
                            // One unbroken run (the usual line): its points without a test each.
                            const int* const y = ys.data() + (s0 - lo);
                            const int xs = XC(s0);
                            n = to - s0;
                            for (int k = 0; k < n; ++k) out[k] = POINT{xs + pitch * k, y[k]};
                        } else {
                            for (int i = s0; i < to; ++i) {
                                // A gap closes the run and the next finite value opens a new one,
                                // so no line is drawn across missing values. On an axis that is
                                // not plain ys was not filled, and the value is converted here.
                                if (i >= lo && i < valid && std::isfinite(values[i]))
                                    out[n++] = POINT{XC(i), plainAxis ? ys[static_cast<std::size_t>(i - lo)] : Y(values[i])};
                                else
                                    flush();
                            }
                        }
                        flush();
                    } else {
                        // Wide and dotted pens are drawn segment by segment; a gap makes the next
                        // value a new starting point.
                        bool have = false;
                        for (int i = s0; i < to; ++i) {
                            if (!FiniteAt(line, i)) {
                                have = false;
                                continue;
                            }
                            if (have)
                                dc->LineTo(XC(i), Y(a.line[i]));
                            else
                                dc->MoveTo(XC(i), Y(a.line[i]));
                            have = true;
                        }
                    }
                    break;
                }
                case FORMULA_DRAW_DRAWLINE:
                    // The points come in pairs, one pair per line, and a single point left over is
                    // ignored. A pair is drawn only if both of its bars are in range.
                    for (std::size_t p = 0; p + 1 < a.points.size(); p += 2) {
                        const LooseValue& p1 = a.points[p];
                        const LooseValue& p2 = a.points[p + 1];
                        if (!inRange(p1.bar) || !inRange(p2.bar)) continue;
                        int x1 = XC(p1.bar), y1 = Y(p1.value), x2 = XC(p2.bar), y2 = Y(p2.value);
                        // The original ends are kept because the left extension overwrites x1 and
                        // y1 before the right one is worked out; both must use the slope of the
                        // given pair.
                        const int oy1 = y1, oy2 = y2, ox1 = x1, ox2 = x2;
                        // The text says how to extend the line: 10 to the left, 1 to the right, 11
                        // to both sides; other texts leave it as it is.
                        const bool left = a.text == u"10" || a.text == u"11";
                        const bool right = a.text == u"1" || a.text == u"11";
                        // A vertical line has no slope to extend along, and the division below
                        // would be by zero.
                        if (ox1 != ox2) {
                            if (left) {
                                x1 = XC(f);
                                // Follows the line to the first visible column. For the points
                                // (100,50) and (120,40) and a column at 80, y is 50 + 10 * (80 -
                                // 100) / (100 - 120) = 60. To the right, at 140, the same formula
                                // gives 30. The integer division cuts off fractions.
                                y1 = oy1 + (oy1 - oy2) * (x1 - ox1) / (ox1 - ox2);
                            }
                            if (right) {
                                x2 = XC(end - 1);
                                y2 = oy1 + (oy1 - oy2) * (x2 - ox1) / (ox1 - ox2);
                            }
                        }
                        dc->MoveTo(x1, y1);
                        dc->LineTo(x2, y2);
                    }
                    break;
                case FORMULA_DRAW_POLYLINE: {
                    bool have = false;
                    for (const LooseValue& p : a.points) {
                        // A point outside the range is passed over without breaking the line, so
                        // its neighbours are joined directly.
                        if (!inRange(p.bar)) continue;
                        if (have)
                            dc->LineTo(XC(p.bar), Y(p.value));
                        else
                            dc->MoveTo(XC(p.bar), Y(p.value));
                        have = true;
                    }
                    break;
                }
                case FORMULA_DRAW_STICKLINE:
                    for (const LooseValue& p : a.points) {
                        const int i = p.bar;
                        // The stick runs from the point's value to the line's value at the same
                        // bar, so both are needed.
                        if (!inRange(i) || !FiniteAt(line, i)) continue;
                        // The width may be given per bar and is cut to whole pixels; without an
                        // entry it is 1, and a result of 0 or less also becomes 1, so the stick
                        // stays visible.
                        int s = i < static_cast<int>(a.floatPerBar.size()) ? static_cast<int>(a.floatPerBar[static_cast<std::size_t>(i)]) : 1;
                        if (s <= 0) s = 1;
                        RECT r = Normalized(RECT{X(i), Y(p.value), X(i) + s, Y(a.line[i])});
                        r.bottom += 1;
                        // Centres the stick in its column, as left - right is the negative width.
                        // In a column 7 wide, a stick of 3 moves by (7 - 3) / 2 = 2 pixels.
                        OffsetRect(&r, (w + r.left - r.right) / 2, 0);
                        chartpaint::StickBox(dc, r, colour, a.hollow != 0);
                    }
                    break;
                case FORMULA_DRAW_ICON: {
                    // The icon number is the line's text. atoi gives 0 for a text that is no
                    // number, which the clamp turns into icon 1; the table is read with n - 1.
                    int n = std::atoi(platform::Utf16ToUtf8(a.text.GetString()).c_str());
                    n = std::clamp(n, 1, 14);
                    // Declared before mem, so at the end of the block the memory DC is destroyed
                    // first, while the bitmap selected into it still exists. If the bitmap cannot
                    // be loaded, small squares in the line's colour take its place.
                    CBitmap bmp;
                    const bool have = bmp.LoadBitmap(kDrawIcons[n - 1]) != 0;
                    CDC mem;
                    if (have) {
                        mem.CreateCompatibleDC(dc);
                        mem.SelectObject(&bmp);
                    }
                    for (const LooseValue& p : a.points) {
                        if (!inRange(p.bar)) continue;
                        if (have)
                            TransparentBlt(dc->GetSafeHdc(), XC(p.bar), Y(p.value), 15, 15, mem.GetSafeHdc(), 0, 0, 15, 15, 0xFF00FF);
                        else
                            dc->FillSolidRect(XC(p.bar), Y(p.value), 6, 6, colour);
                    }
                    break;
                }
                case FORMULA_DRAW_TEXT: {
                    ChartFontScope font(dc, 0);
                    dc->SetTextColor(colour);
                    // The same text is drawn at each point, so one measurement serves them all. It
                    // starts at the middle of the bar, with its top at the value.
                    const CSize sz = dc->GetTextExtent(a.text);
                    for (const LooseValue& p : a.points) {
                        if (!inRange(p.bar)) continue;
                        RECT r{XC(p.bar), Y(p.value), XC(p.bar) + sz.cx, Y(p.value) + sz.cy};
                        dc->DrawText(a.text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
                    }
                    break;
                }
                case FORMULA_DRAW_PARTLINE:
                    for (std::size_t p = 0; p + 1 < a.points.size(); ++p) {
                        const LooseValue& p1 = a.points[p];
                        const LooseValue& p2 = a.points[p + 1];
                        if (!inRange(p1.bar) || !inRange(p2.bar)) continue;
                        // Each segment takes the colour stored for the bar at its end, and the
                        // line's colour if there is none. The pen lives for one segment, after
                        // which the line's own pen is back in the DC.
                        const COLORREF c = p2.bar < static_cast<int>(a.intPerBar.size())
                                               ? static_cast<COLORREF>(a.intPerBar[static_cast<std::size_t>(p2.bar)])
                                               : colour;
                        KLineWndPaintPenScope seg(dc, PS_SOLID, 1, c);
                        dc->MoveTo(XC(p1.bar), Y(p1.value));
                        dc->LineTo(XC(p2.bar), Y(p2.value));
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        // Zero may lie outside the pane's scale; the clip region then cuts the shapes that reach
        // for it.
        const int zeroY = Y(0);
        for (int i = from; i < to; ++i) {
            if (!FiniteAt(line, i)) continue;
            const double v = a.line[i];
            const KLineBar& b = Bar(i);
            switch (line.drawStyle) {
                case 1: {
                    // The columns of these two sets were already drawn from the bars above.
                    if (volLike) break;
                    // Runs down to the bottom of the plot and not to zero, so no extra row is
                    // added. The bar's direction, not the value, decides between outline and fill.
                    const RECT r = Normalized(RECT{X(i), Y(v), X(i) + w, GetPlotBottom(pane)});
                    if (b.close >= b.open) {
                        // The pen of the line's scope is kept and put back after the frame, so the
                        // scope finds its own pen selected when it ends.
                        CPen* const inLine = dc->SelectObject(b.close > b.open ? &risePen : &flatPen);
                        Frame(dc, r);
                        dc->SelectObject(inLine);
                    } else {
                        dc->FillSolidRect(&r, KLineWndPaintScheme(37));
                    }
                    break;
                }
                case 3: {
                    CGdiObject* ob = dc->SelectStockObject(NULL_BRUSH);
                    // The box is five pixels wide and high around the point, as its right and
                    // bottom edges are exclusive.
                    dc->Ellipse(XC(i) - 2, Y(v) - 2, XC(i) + 3, Y(v) + 3);
                    if (ob) dc->SelectObject(ob->GetSafeHandle());
                    break;
                }
                case 4:
                    dc->MoveTo(XC(i), Y(v));
                    dc->LineTo(XC(i), zeroY);
                    break;
                case 6: {
                    // The sign of the value decides the colour, independent of the bar's
                    // direction, and exactly 0 takes the fall colour. With the extra row a value
                    // of 0 still leaves a flat mark on the zero line.
                    RECT r = Normalized(RECT{X(i), Y(v), X(i) + w, zeroY});
                    r.bottom += 1;
                    dc->FillSolidRect(&r, v > 0 ? rise : fall);
                    break;
                }
                default:
                    break;
            }
        }
    }
    // Takes the local pens out of the DC before they are destroyed at the end of the function.
    dc->RestoreDC(saved);
}

void CKLineWnd::DrawIndicatorSelectionMarks(CDC* dc) {
    // A negative m_nSelPane means that no indicator is selected, so the range is tested before it
    // is used as an index.
    if (m_nSelPane < 0 || !m_pSelSet || !HasBars() || m_nSelPane > 4 || !m_vecPane[static_cast<std::size_t>(m_nSelPane)]->visible)
        return;
    const int k = (VisibleCount() + 9) / 10;
    const int f = FirstVisible(), end = f + VisibleCount();
    for (int l = 0; l < std::max(m_pSelSet->lineCount, 0); ++l) {
        const ZhiBiaoLine& line = m_pSelSet->lines[static_cast<std::size_t>(l)];
        for (int j = std::max(f, line.line.first); j < std::min(LineEnd(line), end); ++j) {
            // Counted from the first visible bar and not from the start of the line, so the marks
            // of all lines of the set stand in the same columns. Gaps get no mark.
            if ((j - f) % k != 0 || !FiniteAt(line, j)) continue;
            // In the main pane the value is a price and needs the conversion by coordinate type,
            // as in DrawIndicator.
            const double a = m_nSelPane == 0 ? PriceToAxis(static_cast<float>(line.line.line[j]), 0, -1) : line.line.line[j];
            const int y = ToIntWithTolerance(AxisToY(static_cast<float>(a), m_nSelPane));
            const int xc = IndexToX(j) + m_nBarWidth / 2;
            dc->FillSolidRect(xc - 2, y - 2, 4, 4, KLineWndPaintKind(70));
        }
    }
}

// Places the buttons of one indicator pane: the name first, then one per titled line.
// DrawSubTitleRow and DrawIndicator read them by the same numbering.
void CKLineWnd::LayoutSubTitleRow(ZhiBiaoLineSet* set, int pane, BOOL bKeep) {
    if (!m_bData || !set || pane < 1 || pane > 4 || !m_vecPane[static_cast<std::size_t>(pane)]->visible) return;
    KLinePane& kp = *m_vecPane[static_cast<std::size_t>(pane)];
    std::vector<TitleButton> old;
    // The old buttons are taken out first, so an unknown formula or a missing screen leaves the
    // pane without buttons and DrawSubTitleRow falls back to its running positions.
    old.swap(kp.titleButtons);
    if (!CData::GetInstance()->GetKLineData().FindFormular(set->name) || !m_pScreen) return;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return;
    {
        ChartFontScope font(dc, 0);
        const int T = GetPaneRectTop(pane);
        const CString title = IndicatorTitle(set);
        TitleButton nb;
        nb.rect = RECT{GetChartLeft(), T, GetChartLeft() + static_cast<int>(dc->GetTextExtent(title).cx) + 10, T + 13};
        nb.params = 1;
        nb.laidOut = nb.shown = 1;
        kp.titleButtons.push_back(nb);
        int x = nb.rect.right;
        for (int l = 0; l < std::max(set->lineCount, 0); ++l) {
            if (!Titled(set->lines[static_cast<std::size_t>(l)])) continue;
            TitleButton b;
            // Line buttons have a fixed width of 100 here, unlike the growing width in the main
            // title row.
            b.rect = RECT{x, T, x + 100, T + 13};
            b.laidOut = b.shown = 1;
            kp.titleButtons.push_back(b);
            x += 100;
        }
    }
    m_pScreen->ReleaseWndDC(2, dc);
    // The user's switches are kept by position, so only if the number of buttons has not changed;
    // the rectangles are the new ones.
    if (bKeep && !old.empty() && old.size() == kp.titleButtons.size())
        for (std::size_t i = 0; i < old.size(); ++i) {
            const RECT r = kp.titleButtons[i].rect;
            kp.titleButtons[i] = old[i];
            kp.titleButtons[i].rect = r;
        }
}

void CKLineWnd::DrawSubTitleRow(CDC* dc, ZhiBiaoLineSet* set, int pane) {
    if (!m_bData || !set || pane < 1 || pane > 4 || !m_vecPane[static_cast<std::size_t>(pane)]->visible) return;
    // The same test as in the layout, so a set whose formula is not found shows neither a name nor
    // values.
    if (!CData::GetInstance()->GetKLineData().FindFormular(set->name)) return;
    KLinePane& kp = *m_vecPane[static_cast<std::size_t>(pane)];
    ChartFontScope font(dc, 0);
    const int T = GetPaneRectTop(pane);
    const CString title = IndicatorTitle(set);
    dc->SetTextColor(KLineWndPaintKind(51));
    RECT tr = !kp.titleButtons.empty() && kp.titleButtons[0].laidOut ? kp.titleButtons[0].rect : RECT{GetChartLeft(), T, GetChartRight(), T + 13};
    if (!kp.titleButtons.empty() && kp.titleButtons[0].hover) Outline(dc, tr, KLineWndPaintKind(51));
    dc->DrawText(title, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    int x = GetChartLeft() + dc->GetTextExtent(title).cx + 10;
    // The name is written even without bars; the values below need one.
    if (!HasBars()) return;
    int D = FirstVisible() + VisibleCount() - 1;
    if (m_bCross) {
        const int c = XToIndex(m_ptMouse.x);
        if (c >= FirstVisible() && c < FirstVisible() + VisibleCount()) D = c;
    }
    // Slot 0 is the name, so the first titled line is number 1, as in LayoutSubTitleRow.
    int n = 0;
    for (int l = 0; l < std::max(set->lineCount, 0); ++l) {
        const ZhiBiaoLine& line = set->lines[static_cast<std::size_t>(l)];
        if (!Titled(line)) continue;
        ++n;
        CString text = line.line.text;
        if (D >= line.line.first && D < LineEnd(line) && FiniteAt(line, D))
            text = line.line.text + u":" + FormatIndicatorValue(set, line.line.line[D]);
        dc->SetTextColor(static_cast<COLORREF>(line.color));
        const TitleButton* b = n < static_cast<int>(kp.titleButtons.size()) ? &kp.titleButtons[static_cast<std::size_t>(n)] : nullptr;
        if (b && b->laidOut) {
            const RECT br = b->rect;
            if (b->hover) Outline(dc, br, KLineWndPaintKind(51));
            const RECT box{br.left + 3, br.top + (br.bottom - br.top - 10) / 2 + 1, br.left + 13, br.top + (br.bottom - br.top - 10) / 2 + 11};
            Outline(dc, box, static_cast<COLORREF>(line.color));
            // The filled square and the value stand for a shown line, dashes for a hidden one. The
            // flag is the one DrawIndicator tests.
            if (b->shown)
                dc->FillSolidRect(box.left + 2, box.top + 2, 6, 6, static_cast<COLORREF>(line.color));
            else
                text = line.line.text + u":---";
            RECT txt{box.right + 1, br.top, br.right, br.bottom};
            dc->DrawText(text, &txt, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        } else {
            RECT txt{x, T, GetChartRight(), T + 13};
            dc->DrawText(text, &txt, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        x += dc->GetTextExtent(text).cx + 10;
    }
    // A volume or amount set without lines of its own would show no number, so the value is read
    // from bar D itself, the last visible bar or the one under the cross.
    if (set->lineCount <= 0 && (set->name == u"VOL" || set->name == u"AMOUNT")) {
        const bool vol = set->name == u"VOL";
        CString text = vol ? CString(u"VOL:") + FormatVolume(Bar(D).volume) : CString(u"AMOUNT:") + FormatVolumeEx(Bar(D).amount);
        dc->SetTextColor(KLineWndPaintScheme(12));
        RECT r{x, T, GetChartRight(), T + 13};
        dc->DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

void CKLineWnd::CollectSubTitleRects(std::vector<RECT>& list, int pane) {
    if (pane < 1 || pane > 4 || m_vecPane.size() != 5 || !m_vecPane[static_cast<std::size_t>(pane)]->visible) return;
    const KLinePane& kp = *m_vecPane[static_cast<std::size_t>(pane)];
    for (const TitleButton& b : kp.titleButtons) list.push_back(b.rect);
    const int T = GetPaneRectTop(pane);
    // The whole row is added besides the buttons, because texts without a button are drawn up to
    // the chart's right edge.
    list.push_back(RECT{GetChartLeft(), T, GetChartRight(), T + 13});
}

// ---- hit tests

static int PointSegmentDistance(int px, int py, int x1, int y1, int x2, int y2) {
    // The point is projected onto the line: t is 0 at the first end and 1 at the second. For the
    // point (5,3) and the segment (0,0) to (10,0), t is 0.5, the nearest point is (5,0) and the
    // distance 3.
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    double fx = x1, fy = y1;
    // A segment of length 0 has no direction, so the distance to its single point is used; callers
    // rely on this to test one point. For t of 0 or less the first end stays the nearest.
    if (len2 > 0) {
        const double t = ((px - x1) * dx + (py - y1) * dy) / len2;
        if (t >= 1) {
            fx = x2;
            fy = y2;
        } else if (t > 0) {
            fx = static_cast<int>(x1 + t * dx);
            fy = static_cast<int>(y1 + t * dy);
        }
    }
    // The fraction is cut off, so a limit of 5 at the callers accepts distances just below 6.
    return static_cast<int>(std::hypot(px - fx, py - fy));
}

// Tells whether a window position lies on something the set draws in this pane. The shapes are
// rebuilt with the formulas of DrawIndicator, so a changed shape there needs the same change here.
// It covers the whole visible range, whatever part was repainted last. Icons and texts are not
// tested.
BOOL CKLineWnd::HitIndicatorLines(ZhiBiaoLineSet* set, int pane, int x, int y) {
    if (!set || !HasBars()) return FALSE;
    const int f = FirstVisible(), end = f + VisibleCount(), w = m_nBarWidth;
    auto Y = [&](double v) {
        const double a = pane == 0 ? PriceToAxis(static_cast<float>(v), 0, -1) : v;
        return ToIntWithTolerance(AxisToY(static_cast<float>(a), pane));
    };
    auto XC = [&](int i) { return IndexToX(i) + w / 2; };
    const bool volLike = set->name == u"VOL" || set->name == u"AMOUNT";
    if (volLike)
        for (int i = f; i < end; ++i) {
            const float v = set->name == u"VOL" ? Bar(i).volume : Bar(i).amount;
            // The same column as drawn, tested over its full area, so the inside of an outlined
            // bar counts as well.
            RECT r = Normalized(RECT{IndexToX(i), Y(0), IndexToX(i) + w, Y(v)});
            r.bottom += 1;
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
        }
    for (int k = 0; k < std::max(set->lineCount, 0); ++k) {
        const ZhiBiaoLine& line = set->lines[static_cast<std::size_t>(k)];
        const ARRAY_BE& a = line.line;
        const int from = std::max(f, a.first), to = std::min(LineEnd(line), end);
        if (from >= to || !a.line) continue;
        if (line.drawStyle == 0) {
            if (a.kind == FORMULA_DRAW_LINE) {
                for (int i = from; i + 1 < to; ++i)
                    if (FiniteAt(line, i) && FiniteAt(line, i + 1) &&
                        PointSegmentDistance(x, y, XC(i), Y(a.line[i]), XC(i + 1), Y(a.line[i + 1])) <= 5)
                        return TRUE;
                // With one bar in range there is no segment for the loop above, so the single
                // value is tested as a point.
                if (to - from == 1 && FiniteAt(line, from) && PointSegmentDistance(x, y, XC(from), Y(a.line[from]), XC(from), Y(a.line[from])) <= 5)
                    return TRUE;
            } else if (a.kind == FORMULA_DRAW_DRAWLINE || a.kind == FORMULA_DRAW_POLYLINE || a.kind == FORMULA_DRAW_PARTLINE) {
                // DRAWLINE holds separate pairs, so the walk goes from pair to pair; the other two
                // kinds join each point with the next.
                const int stepBy = a.kind == FORMULA_DRAW_DRAWLINE ? 2 : 1;
                for (std::size_t p = 0; p + 1 < a.points.size(); p += static_cast<std::size_t>(stepBy)) {
                    const LooseValue& p1 = a.points[p];
                    const LooseValue& p2 = a.points[p + 1];
                    if (p1.bar < from || p1.bar >= to || p2.bar < from || p2.bar >= to) continue;
                    if (PointSegmentDistance(x, y, XC(p1.bar), Y(p1.value), XC(p2.bar), Y(p2.value)) <= 5) return TRUE;
                }
            } else if (a.kind == FORMULA_DRAW_STICKLINE) {
                for (const LooseValue& p : a.points) {
                    if (p.bar < from || p.bar >= to || !FiniteAt(line, p.bar)) continue;
                    int s = p.bar < static_cast<int>(a.floatPerBar.size()) ? static_cast<int>(a.floatPerBar[static_cast<std::size_t>(p.bar)]) : 1;
                    if (s <= 0) s = 1;
                    // Repeats the width rule and the centring of the drawn stick; a hollow stick
                    // is hit on its inside too.
                    RECT r = Normalized(RECT{IndexToX(p.bar), Y(p.value), IndexToX(p.bar) + s, Y(a.line[p.bar])});
                    r.bottom += 1;
                    OffsetRect(&r, (w + r.left - r.right) / 2, 0);
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
                }
            }
            continue;
        }
        for (int i = from; i < to; ++i) {
            if (!FiniteAt(line, i)) continue;
            const double v = a.line[i];
            switch (line.drawStyle) {
                case 1: {
                    // These columns were tested above from the bars.
                    if (volLike) break;
                    const RECT r = Normalized(RECT{IndexToX(i), Y(v), IndexToX(i) + w, GetPlotBottom(pane)});
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
                    break;
                }
                case 3:
                    if (PointSegmentDistance(x, y, XC(i), Y(v), XC(i), Y(v)) <= 5) return TRUE;
                    break;
                // Stems and columns are both tested against their centre line from the value to
                // zero, so the reach is the same five pixels however wide the column is.
                case 4:
                case 6:
                    if (PointSegmentDistance(x, y, XC(i), Y(v), XC(i), Y(0)) <= 5) return TRUE;
                    break;
                default:
                    break;
            }
        }
    }
    return FALSE;
}

// Measures the title anew instead of using the button, whose width includes 10 pixels of padding;
// only the text itself counts as a hit. The height is the 13 pixels of the title row.
BOOL CKLineWnd::HitSubIndicatorTitle(ZhiBiaoLineSet* set, int pane, int x, int y) {
    if (!set || pane < 1 || pane > 4 || !m_pScreen) return FALSE;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return FALSE;
    int width = 0;
    {
        ChartFontScope font(dc, 0);
        width = dc->GetTextExtent(IndicatorTitle(set)).cx;
    }
    // Released after the font scope has ended, so the DC goes back with its old font.
    m_pScreen->ReleaseWndDC(2, dc);
    const int T = GetPaneRectTop(pane);
    return x >= GetChartLeft() && x < GetChartLeft() + width && y >= T && y < T + 13;
}

// Finds the main-pane indicator whose name is at the position. It reads the rectangles of
// LayoutMainTitleRow, so that must have run for the current list of sets, as rows and sets are
// matched by position.
BOOL CKLineWnd::HitMainIndicatorTitle(int x, int y, ZhiBiaoLineSet** hit) {
    std::size_t k = 0;
    for (auto& s : m_listOverlaySet) {
        if (k < m_vecTitleButtons.size() && !m_vecTitleButtons[k].empty()) {
            const RECT& r = m_vecTitleButtons[k][0].rect;
            // The button is 10 pixels wider than its text, and this padding does not count. The
            // caller may pass a null hit if it only wants the answer.
            if (x >= r.left && x < r.right - 10 && y >= r.top && y < r.bottom) {
                if (hit) *hit = s.get();
                return TRUE;
            }
        }
        // Advances even when a set has no row, so the following sets keep their own rows.
        ++k;
    }
    return FALSE;
}
