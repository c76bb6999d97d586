/*
 * Manages five fixed panes, addressed by index, for charts that supply their own drawing and state
 * format. Pane p from 1 to 4 uses m_subSets[p - 1], and its splitter carries p as its ID.
 * CreatePanes has to run before the code that calls Pane(), which indexes unchecked.
 * ChangePaneCount alters visibility and formula names, while SpreadPanes turns weights into
 * heights, places the splitters and refreshes their drag limits. BuildTitleItems and DrawSetTitle
 * count titled lines in the same order, so their item numbers agree. Drawn lines leave through
 * PutLineRecords and return through ApplyLineRecord.
 */
#include "chart/PaneChartWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "chart/ChartHelpers.h"
#include "chart/DrawLineMgr.h"
#include "chart/KLineChartState.h"
#include "chart/TGraphics.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "platform/Bitmap.h"

using namespace chartpaint;

namespace {

// The least pane height in pixels, kept both by the layout and by the splitters' drag limits.
constexpr int kMinPane = 34;

CKLineData& PaneChartWndFormulas() { return CData::GetInstance()->GetKLineData(); }

}  // namespace

CPaneChartWnd::~CPaneChartWnd() = default;

bool CPaneChartWnd::IsVolSet(const ZhiBiaoLineSet* s) {
    return s && (s->name == CString(u"VOL") || s->name == CString(u"AMOUNT"));
}

bool CPaneChartWnd::Titled(const ZhiBiaoLine& l) { return l.drawStyle != 0 || l.line.kind == FORMULA_DRAW_LINE; }

// False leaves *v untouched. An index has to lie within the line's own first..last and below its
// allocated length, and a non-finite value counts as no value.
bool CPaneChartWnd::ValueAt(const ZhiBiaoLine& l, int i, double* v) {
    if (!l.line.line || i < std::max(l.line.first, 0) || i > l.line.last || i >= l.GetAllocated()) return false;
    const double x = l.line.line[i];
    if (!std::isfinite(x)) return false;
    *v = x;
    return true;
}

void CPaneChartWnd::CreatePanes(CVirtualScreen* screen, int mainLabels, int subLabels) {
    m_panes.clear();
    for (int i = 0; i < 5; ++i) {
        auto pane = std::make_unique<FenShiPane>();
        // The main pane starts with weight 3.0 against 0.8 for a sub-pane, so with one sub-pane
        // shown it takes 3.0 / 3.8 of the height, about 79 percent.
        pane->labelCount = i == 0 ? mainLabels : subLabels;
        pane->weight = i == 0 ? 3.0 : 0.8;
        pane->visible = i == 0;
        if (i > 0) {
            pane->hasSplitter = 1;
            pane->splitter = std::make_unique<CVirtualSplitterWnd>();
            // The ID is the pane index; SplitterDrag converts it straight back.
            pane->splitter->m_nID = static_cast<UINT>(i);
            pane->splitter->m_pHandler = this;
            pane->splitter->m_color = 0xFFFFFF;
            // The rectangle stays empty until SpreadPanes moves the splitter to its place.
            screen->AddWnd(pane->splitter.get(), this, FALSE, RECT{0, 0, 0, 0});
        }
        m_panes.push_back(std::move(pane));
    }
    m_subSets.clear();
    for (int i = 0; i < 4; ++i) {
        m_subSets.push_back(std::make_unique<ZhiBiaoLineSet>());
        m_subSets.back()->lineCount = 0;
    }
}

// Does nothing when m_nReqId is 0, without a data source or when the product is unknown. The
// message is built from the current m_nId, so call this before switching products. m_nReqId itself
// is not reset here.
void CPaneChartWnd::CancelRequest() {
    if (m_nReqId == 0) return;
    CDataInterface* di = CDataInterface::GetInstance();
    if (!di || (!di->HasHistory() && !di->HasMarket())) return;
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info)) return;
    WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_nReqId, m_nId);
    di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(info.Key()), m_nId, m_nReqId});
}

void CPaneChartWnd::ApplyTheme() {
    const COLORREF c = CConfig::GetInstance()->IsWhiteSkin() ? 0x1A1A1A : 0xFFFFFF;
    // Hidden panes' bars too: a pane shown later must not bring back the old skin's bar.
    for (auto& p : m_panes)
        if (p->splitter) p->splitter->m_color = c;
}

std::vector<CDrawLineMgr*> CPaneChartWnd::ShownLineMgrs() const {
    std::vector<CDrawLineMgr*> out;
    // Before CreatePanes there are no pane records, and Pane() would index an empty vector.
    if (m_panes.size() != 5) return out;
    for (int p = 0; p < 5; ++p)
        if (m_pLineMgrs[p] && Pane(p).visible) out.push_back(m_pLineMgrs[p]);
    return out;
}

int CPaneChartWnd::GetPaneCount() const {
    int n = 0;
    for (auto& p : m_panes) n += p->visible ? 1 : 0;
    return n;
}

int CPaneChartWnd::FirstVisibleSub() const {
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible) return p;
    return -1;
}

// Heights are not recomputed here, so a true result means that the panes need a new SpreadPanes.
// The count is clamped to 1..5, which keeps at least one pane visible.
bool CPaneChartWnd::ChangePaneCount(int n) {
    n = std::clamp(n, 1, 5);
    const int c = GetPaneCount();
    if (c == n) return false;
    if (n < c) {
        int left = c;
        // Goes from the bottom up and stops at the wanted count; with panes 0, 1 and 3 shown and n
        // = 2, pane 3 goes.
        for (int p = 4; p >= 0 && left > n; --p)
            if (Pane(p).visible) {
                Pane(p).visible = 0;
                --left;
            }
    } else {
        std::vector<CString> shown;
        for (int p = 1; p <= 4; ++p)
            if (Pane(p).visible) shown.push_back(PaneSet(p)->name);
        CFormularList& list = PaneChartWndFormulas().GetFormularList();
        // The cursor is shared by the newly shown panes, so each search resumes where the last one
        // ended. With pane 1 showing MACD and the count going from 2 to 4, panes 2 and 3 get the
        // first two suitable formulas other than MACD. Once the list runs out, a pane keeps the
        // name its set already had.
        int cursor = 0, have = c;
        for (int p = 0; p < 5 && have < n; ++p) {
            if (Pane(p).visible) continue;
            Pane(p).visible = 1;
            ++have;
            // The main pane has no entry in m_subSets; PaneSet(0) is null.
            if (p == 0) continue;
            for (; cursor < list.GetCount(); ++cursor) {
                CFormularContent* f = list.At(cursor);
                if (!f || f->data.onMainChart || !f->data.frequentlyUsed) continue;
                if (std::find(shown.begin(), shown.end(), f->name) != shown.end()) continue;
                // Just the name is set; the set's lines are not computed here.
                PaneSet(p)->name = f->name;
                // The break skips the loop's own increment, so without this step the next pane
                // would be offered the same formula again.
                ++cursor;
                break;
            }
        }
    }
    // The selection and the active sub-pane must not point at a hidden pane. With no sub-pane
    // left, m_nActiveSub becomes -1.
    if (m_nSelPane >= 0 && !Pane(m_nSelPane).visible) ClearSelection();
    if (m_nActiveSub < 1 || !Pane(m_nActiveSub).visible) m_nActiveSub = FirstVisibleSub();
    WriteChartState(nullptr);
    for (auto& p : m_panes)
        if (p->splitter && m_pScreen) m_pScreen->ShowWnd(p->splitter.get(), p->visible);
    ApplyTheme();
    return true;
}

// Shares the height by weight, then walks down the panes to place them. With room 500, the main
// pane (3.0) and one sub-pane (0.8), the splitter leaves 499 pixels: the main pane gets int(499 *
// 3 / 3.8) = 393 and the sub-pane 106. With no gap the splitter lies at y = 393 and the sub-pane
// covers 394 to 499. The gap after the main pane is not taken off `room`, so `room` must already
// exclude it.
void CPaneChartWnd::SpreadPanes(int room, int gapAfterMain, int* mainBottom) {
    int a = room;
    double w = 0;
    int last = -1;
    for (int p = 0; p < 5; ++p) {
        if (!Pane(p).visible) continue;
        if (Pane(p).hasSplitter) --a;
        w += Pane(p).weight;
        last = p;
    }
    for (int p = 0; p < 5; ++p) {
        FenShiPane& P = Pane(p);
        if (!P.visible) continue;
        // Dividing what is left by the weights that are left passes rounding losses, and pixels
        // taken by the minimum height, on to the later panes.
        P.height = std::max(w > 0 ? static_cast<int>(a * P.weight / w) : a, kMinPane);
        a -= P.height;
        w -= P.weight;
    }
    // The last pane absorbs the remainder, which is negative when minimum heights used more than
    // there was. It still keeps kMinPane, so in a very small room the panes together are taller
    // than `room`.
    if (last >= 0) Pane(last).height = std::max(Pane(last).height + a, kMinPane);
    int y = 0;
    for (int p = 0; p < 5; ++p) {
        FenShiPane& P = Pane(p);
        if (!P.visible) continue;
        if (P.hasSplitter) {
            P.splitterY = y;
            // The splitter window is one pixel high, matching the pixel subtracted above.
            // splitterY keeps this position as the origin from which SplitterDrag measures.
            if (m_pScreen && P.splitter) m_pScreen->MoveWnd(P.splitter.get(), RECT{0, y, m_nWidth, y + 1});
            ++y;
        }
        y += P.height;
        if (p == 0) {
            if (mainBottom) *mainBottom = y;
            y += gapAfterMain;
        }
    }
    UpdateSplitterLimits();
}

// The limits are offsets from the splitter's present position, negative being upwards. With 393
// pixels above and 106 below they are 34 - 393 = -359 and 106 - 34 = 72, so neither neighbour can
// shrink below kMinPane. They depend on the heights and must be renewed whenever those change.
void CPaneChartWnd::UpdateSplitterLimits() {
    int above = -1;
    for (int p = 0; p < 5; ++p) {
        FenShiPane& P = Pane(p);
        if (!P.visible) continue;
        if (P.hasSplitter && P.splitter && above >= 0) {
            P.splitter->m_nLowerLimit = kMinPane - Pane(above).height;
            P.splitter->m_nUpperLimit = P.height - kMinPane;
        }
        // Hidden panes are skipped, so the neighbour is the nearest visible pane, not simply p -
        // 1.
        above = p;
    }
}

// The result is relative to the last SpreadPanes, since it compares the window's present top with
// splitterY; positive means dragged down. A result of 0 may also be a refusal, which *above = -1
// tells apart.
int CPaneChartWnd::SplitterDrag(UINT id, int* above) const {
    *above = -1;
    const int k = static_cast<int>(id);
    if (k < 1 || k > 4 || !m_pScreen || !Pane(k).splitter) return 0;
    for (int q = k - 1; q >= 0; --q)
        if (Pane(q).visible) {
            *above = q;
            break;
        }
    if (*above < 0) return 0;
    const RECT r = m_pScreen->GetWndRect(Pane(k).splitter.get());
    // Window rectangles are on the screen's scale while splitterY is relative to this chart, hence
    // the subtraction of the chart's own top.
    const RECT me = m_pScreen->GetWndRect(const_cast<CPaneChartWnd*>(this));
    return (r.top - me.top) - Pane(k).splitterY;
}

// Starts from the set's minValue and maxValue, which must have been computed before. The first and
// last reference level stand for the lowest and highest, so both lists need ascending order.
void CPaneChartWnd::SetRange(const ZhiBiaoLineSet* set, double* mn, double* mx) {
    *mn = set->minValue;
    *mx = set->maxValue;
    const IndicatorInfo* info = FindIndicatorInfo(set->name);
    // The built-in table takes precedence; the formula's own levels count when the table has no
    // entry or no levels for this name.
    if (info && info->refCount > 0 && info->refValues) {
        *mn = std::min(*mn, static_cast<double>(info->refValues[0]));
        *mx = std::max(*mx, static_cast<double>(info->refValues[info->refCount - 1]));
    } else if (CFormularContent* f = PaneChartWndFormulas().FindFormular(set->name)) {
        const int n = f->ReferenceLineCount();
        if (n > 0) {
            *mn = std::min(*mn, static_cast<double>(f->data.referenceLines[0]));
            *mx = std::max(*mx, static_cast<double>(f->data.referenceLines[n - 1]));
        }
    }
    // Sticks grow from the zero line, so it has to be inside the range even if the values lie
    // between, say, 5 and 9.
    for (int i = 0; i < set->lineCount; ++i)
        if (StickStyle(set->lines[static_cast<std::size_t>(i)].drawStyle)) {
            *mn = std::min(*mn, 0.0);
            *mx = std::max(*mx, 0.0);
        }
}

CString CPaneChartWnd::SetTitle(const ZhiBiaoLineSet* set) const {
    CString t = set->name;
    CFormularContent* f = PaneChartWndFormulas().FindFormular(set->name);
    if (f && f->ParamCount() > 0) {
        t += u"(";
        for (int i = 0; i < f->ParamCount(); ++i) {
            CString v;
            // Parameters are rounded to whole numbers, so 12, 26 and 9 give "(12,26,9)". A set
            // with no formula or no parameters shows its bare name.
            v.Format(u"%.0f", static_cast<double>(GetFormularParamValue(i, 35, f)));
            if (i) t += u",";
            t += v;
        }
        t += u")";
    }
    return t;
}

// An indicator in the table brings its own decimals; others are written like a price of the
// product.
CString CPaneChartWnd::FormatSetValue(const ZhiBiaoLineSet* set, double v) const {
    if (const IndicatorInfo* row = FindIndicatorInfo(set->name))
        return FormatChartNumber(row->valueDecimals, static_cast<float>(v), m_nDigits);
    return FormatFloatPrice(m_nDigits, static_cast<float>(v), true);
}

// Lays out the rectangles that DrawSetTitle later draws into. An early return for missing data or
// a hidden pane keeps the old items, whereas an unknown formula leaves the list empty and
// DrawSetTitle then places its text one after another.
void CPaneChartWnd::BuildTitleItems(ZhiBiaoLineSet* set, int pane, int left, int top, int right, bool withLines,
                                    bool bKeepChecks) {
    if (!m_bData || !set || pane < 1 || pane > 4 || !Pane(pane).visible || !m_pScreen) return;
    FenShiPane& P = Pane(pane);
    const std::vector<TitleItem> kept = P.titleItems;
    P.titleItems.clear();
    if (!PaneChartWndFormulas().FindFormular(set->name)) return;
    CDC* dc = m_pScreen->GetWndDC(2, this);
    if (!dc) return;
    {
        // The inner block ends the font selection before the device context is released.
        FontScope font(dc, 0);
        TitleItem name;
        name.rect = RECT{left, top, left + dc->GetTextExtent(SetTitle(set)).cx + 10, top + 13};
        name.nameItem = name.shown = name.checked = 1;
        P.titleItems.push_back(name);
        if (withLines) {
            int x = name.rect.right;
            for (int li = 0; li < set->lineCount; ++li) {
                if (!Titled(set->lines[static_cast<std::size_t>(li)])) continue;
                TitleItem it;
                it.rect = RECT{x, top, right, top + 13};
                it.shown = it.checked = 1;
                P.titleItems.push_back(it);
                // Items start 100 pixels apart but each reaches to `right`, so they overlap: with
                // the name ending at 70, they begin at 70, 170 and 270. Their order in the vector
                // therefore matters to code that looks one up by position.
                x += 100;
            }
        }
    }
    m_pScreen->ReleaseWndDC(2, dc);
    // Items are matched by position alone, so states are carried over just when the count is
    // unchanged. The fresh rectangle is kept because the title width or the pane may have moved.
    if (bKeepChecks && !kept.empty() && kept.size() == P.titleItems.size())
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const RECT r = P.titleItems[i].rect;
            P.titleItems[i] = kept[i];
            P.titleItems[i].rect = r;
        }
}

void CPaneChartWnd::DrawCheckBox(CDC* dc, const TitleItem& it) {
    // Centres a 10-pixel box in the item, one pixel lower: in a 13-pixel strip it starts at top +
    // (13 - 10) / 2 + 1 = top + 2.
    const int bx = it.rect.left + 3, by = it.rect.top + (it.rect.bottom - it.rect.top - 10) / 2 + 1;
    PenScope pen(dc, PS_SOLID, 1, Kind(51));
    CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(bx, by, bx + 10, by + 10);
    dc->SelectObject(old ? old->GetSafeHandle() : nullptr);
    if (it.checked) {
        dc->MoveTo(bx + 2, by + 5);
        dc->LineTo(bx + 4, by + 7);
        dc->LineTo(bx + 8, by + 2);
    }
}

// Text without a visible item runs on from x, 10 pixels after the previous text; text with an item
// goes to the item's rectangle. An empty valueOf ends the strip after the name, and `extra` is
// then not drawn either.
void CPaneChartWnd::DrawSetTitle(CDC* dc, ZhiBiaoLineSet* set, int pane, int top, int left, int right,
                                 const std::function<bool(const ZhiBiaoLine&, double*)>& valueOf, const CString& extra) {
    const FenShiPane& P = Pane(pane);
    FontScope font(dc, 0);
    int x = left;
    auto put = [&](const CString& s, COLORREF c, const RECT* in) {
        Text(dc, s, in ? *in : RECT{x, top, right, top + 13}, c);
        x = (in ? in->left : x) + dc->GetTextExtent(s).cx + 10;
    };
    const CString title = SetTitle(set);
    if (!P.titleItems.empty() && P.titleItems[0].shown) {
        if (P.titleItems[0].hovered) {
            PenScope pen(dc, PS_SOLID, 1, Kind(51));
            CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
            dc->Rectangle(&P.titleItems[0].rect);
            dc->SelectObject(old ? old->GetSafeHandle() : nullptr);
        }
        put(title, Kind(51), &P.titleItems[0].rect);
        // The rectangle already includes the 10-pixel gap, so the next text starts at its edge.
        x = P.titleItems[0].rect.right;
    } else {
        put(title, Kind(51), nullptr);
    }
    if (!valueOf) return;
    int k = 0;
    for (int li = 0; li < set->lineCount; ++li) {
        const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
        if (!Titled(l)) continue;
        // Item 0 is the name, so the first titled line is item 1. Untitled lines must not advance
        // the count, because BuildTitleItems gave them no item.
        const std::size_t item = static_cast<std::size_t>(++k);
        CString s = l.line.text;
        double v = 0;
        if (valueOf(l, &v)) s = s + u":" + FormatSetValue(set, v);
        const COLORREF c = static_cast<COLORREF>(l.color);
        if (item < P.titleItems.size() && P.titleItems[item].shown) {
            const TitleItem& it = P.titleItems[item];
            DrawCheckBox(dc, it);
            // An unchecked line keeps its label but shows dashes for the value.
            if (!it.checked) s = l.line.text + u":---";
            const int bx = it.rect.left + 3;
            // The text starts one pixel after the 10-pixel check box.
            const RECT r{bx + 11, it.rect.top, it.rect.right, it.rect.bottom};
            put(s, c, &r);
        } else {
            put(s, c, nullptr);
        }
    }
    if (!extra.IsEmpty()) put(extra, Colour(12), nullptr);
}

void CPaneChartWnd::DrawInfoRows(CDC* dc, POINT o) {
    FontScope font(dc, 0);
    const int h = dc->GetTextExtent(CString(u"0")).cy;
    const int n = static_cast<int>(m_infoRows.size());
    {
        PenScope pen(dc, PS_SOLID, 1, Kind(54));
        CBrush b;
        b.CreateSolidBrush(Kind(55));
        CBrush* old = dc->SelectObject(&b);
        dc->Rectangle(o.x, o.y, o.x + m_nAxisWidth, o.y + n * h);
        // The brush has to be out of the device context before it is destroyed at the end of this
        // block.
        dc->SelectObject(old);
    }
    int r = 0;
    for (const InfoRow& row : m_infoRows) {
        Text(dc, row.text, RECT{o.x, o.y + r * h, o.x + m_nAxisWidth, o.y + (r + 1) * h}, row.colour, DT_CENTER);
        ++r;
    }
}

bool CPaneChartWnd::Smoothing() { return CConfig::GetInstance()->m_aOptions[14] != 0; }

// Draws nothing when it returns false, so the caller can fall back to Polyline without drawing
// twice.
bool CPaneChartWnd::DrawSmoothRun(const std::vector<POINT>& run, COLORREF colour) {
    if (!Smoothing() || !m_pScreen || run.size() < 2) return false;
    const VirtualLayerBits bits = m_pScreen->GetLayerBits(0);
    if (!bits.bits) return false;
    ::GdiFlush();
    CTGraphics g;
    g.m_pBits = static_cast<std::uint32_t*>(bits.bits);
    g.m_nWidth = bits.width;
    g.m_nHeight = bits.height;
    // The run is in window coordinates but the pixels belong to the whole layer, so the window's
    // origin is added as an offset.
    const POINT o = m_pScreen->GetWndOrigin(this);
    g.m_nOffsetX = o.x;
    g.m_nOffsetY = o.y;
    for (std::size_t i = 1; i < run.size(); ++i) g.DrawLine(run[i - 1].x, run[i - 1].y, run[i].x, run[i].y, colour);
    return true;
}

// The line's array is read unchecked, so from..to - 1 must lie inside it. Values 1, 2, NaN, 4 give
// a two-point polyline, a gap and a single pixel.
void CPaneChartWnd::DrawCurve(CDC* dc, const ZhiBiaoLine& l, int from, int to, const std::function<POINT(int, double)>& at) {
    const COLORREF c = static_cast<COLORREF>(l.color);
    // One pen per line and one polyline per run of values: a page holds thousands of points.
    PenScope pen(dc, PS_SOLID, 1, c);
    std::vector<POINT> run;
    auto flush = [&] {
        // A polyline needs two points; a lone value would otherwise vanish.
        if (run.size() == 1) dc->SetPixel(run[0].x, run[0].y, c);
        if (run.size() > 1 && !DrawSmoothRun(run, c)) dc->Polyline(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (int i = from; i < to; ++i) {
        const double v = l.line.line[i];
        if (!std::isfinite(v)) {
            flush();
            continue;
        }
        run.push_back(at(i, v));
    }
    // The last run has no gap after it to trigger the flush.
    flush();
}

// Drawing and other users share this geometry, so what they see of a box agrees. The range must
// lie within the line's array; points outside it, or with either value non-finite, are passed
// over.
bool CPaneChartWnd::ForEachBox(const ZhiBiaoLine& l, int from, int to, const std::function<int(int)>& xAt,
                               const std::function<int(double)>& yAt, const std::function<bool(const RECT&)>& visit) {
    if (l.line.kind != FORMULA_DRAW_STICKLINE || !l.line.line) return false;
    for (const LooseValue& p : l.line.points) {
        const int i = p.bar;
        if (i < from || i >= to || !std::isfinite(l.line.line[i]) || !std::isfinite(p.value)) continue;
        const std::size_t at = static_cast<std::size_t>(i);
        // A bar without a width of its own gets 1, and so does one whose width is not finite.
        const float given = at < l.line.floatPerBar.size() ? l.line.floatPerBar[at] : 1.0f;
        const int w = std::isfinite(given) ? std::clamp(static_cast<int>(given), 1, 1000) : 1;
        const int y1 = yAt(p.value), y2 = yAt(l.line.line[i]);
        RECT r;
        // Width 5 at x = 100 gives 98 to 103 with the right edge excluded, so pixels 98 to 102 are
        // covered.
        r.left = xAt(i) - w / 2;
        r.right = r.left + w;
        // The two values may come in either order. The extra pixel at the bottom keeps a box with
        // equal values one pixel high.
        r.top = std::min(y1, y2);
        r.bottom = std::max(y1, y2) + 1;
        if (visit(r)) return true;
    }
    return false;
}

void CPaneChartWnd::DrawBoxes(CDC* dc, const ZhiBiaoLine& l, int from, int to, const std::function<int(int)>& xAt,
                              const std::function<int(double)>& yAt) {
    const COLORREF c = static_cast<COLORREF>(l.color);
    ForEachBox(l, from, to, xAt, yAt, [&](const RECT& r) {
        chartpaint::StickBox(dc, r, c, l.line.hollow != 0);
        return false;
    });
}

// A shared key counts as handled even if there is no owner to act on it.
bool CPaneChartWnd::CommonKey(UINT vk) {
    switch (vk) {
        case VK_RETURN:
            if (m_pOwner) m_pOwner->CycleChartType();
            return true;
        case VK_ESCAPE:
            // Escape works in two steps: the first press removes the cross, and the next one, with
            // no cross left, goes to the owner.
            if (m_bData && m_bCross) {
                m_bCross = 0;
                WriteChartState(nullptr);
                UpdateInfoBox();
                Redraw();
                if (m_pScreen) m_pScreen->InvalidateWnd(2, this);
            } else if (m_pOwner) {
                m_pOwner->OnChartEscape();
            }
            return true;
        case VK_PRIOR:
        case VK_NEXT:
            if (m_pOwner) m_pOwner->StepProduct(vk == VK_NEXT ? 1 : -1);
            return true;
        case VK_DELETE:
            // A selected indicator set takes precedence over drawn lines. Otherwise the managers
            // of visible panes get the key, so lines in hidden panes are not affected.
            if (m_pSelSet) {
                if (m_pOwner) m_pOwner->PostViewCommand(33415);
            } else {
                for (CDrawLineMgr* m : ShownLineMgrs()) m->OnDeleteKey();
            }
            return true;
        default:
            return false;
    }
}

// The length field covers the 12-byte header too: a 144-byte value with the text "AB" makes 12 +
// 144 + 6 = 162 bytes. A null text adds nothing, while an empty one still adds its two-byte
// terminator.
void CPaneChartWnd::PutStateRecord(std::vector<std::uint8_t>& out, std::uint32_t type, const void* value,
                                   std::uint32_t valueLen, const CString* text) {
    const std::uint32_t textBytes = text ? static_cast<std::uint32_t>((text->GetLength() + 1) * 2) : 0;
    const std::uint32_t total = 12 + valueLen + textBytes;
    const std::size_t at = out.size();
    // Filling with zeros also supplies the text's terminator, which is not copied below. Positions
    // are taken from `at` after the resize, as growing may move the buffer.
    out.resize(at + total, 0);
    std::memcpy(out.data() + at, &total, 4);
    std::memcpy(out.data() + at + 4, &valueLen, 4);
    std::memcpy(out.data() + at + 8, &type, 4);
    if (valueLen) std::memcpy(out.data() + at + 12, value, valueLen);
    if (text && text->GetLength() > 0)
        std::memcpy(out.data() + at + 12 + valueLen, text->GetString(), static_cast<std::size_t>(text->GetLength()) * 2);
}

// Hidden panes are included. The pane index goes into the value, which is how ApplyLineRecord
// finds the manager again.
void CPaneChartWnd::PutLineRecords(std::vector<std::uint8_t>& out, std::uint32_t type) const {
    for (int p = 0; p < 5; ++p) {
        if (!m_pLineMgrs[p]) continue;
        for (const DrawLineRecord& r : m_pLineMgrs[p]->m_lines) {
            const ChartStateDrawLine v = ChartStateLineValue(r, p);
            PutStateRecord(out, type, &v, sizeof v, &r.text);
        }
    }
}

int CPaneChartWnd::LineRecordsSize() const {
    int n = 0;
    for (CDrawLineMgr* m : m_pLineMgrs)
        if (m)
            for (const DrawLineRecord& r : m->m_lines) n += 2 * r.text.GetLength() + 158;
    return n;
}

void CPaneChartWnd::ClearStateLines() {
    for (CDrawLineMgr* m : m_pLineMgrs)
        if (m) m->m_lines.clear();
}

void CPaneChartWnd::ApplyLineRecord(const std::uint8_t* value, std::size_t valueLen, const std::uint8_t* text,
                                    std::size_t textBytes) {
    // A shorter value keeps the defaults of the rest (the colour unset).
    ChartStateDrawLine v;
    // Bytes beyond the known structure are ignored, so a longer value can be read too.
    std::memcpy(&v, value, std::min(valueLen, sizeof v));
    // The field in the value just says whether there is text; the length comes from the bytes
    // really present. An odd last byte is dropped.
    std::u16string s(v.textBytes != 0 ? textBytes / 2 : 0, u'\0');
    if (!s.empty()) std::memcpy(s.data(), text, s.size() * 2);
    // Cuts the text at its first zero, which removes the stored terminator. c_str() ends in a zero
    // itself, so the scan stays in bounds even when the stored text has none.
    s.resize(std::char_traits<char16_t>::length(s.c_str()));
    DrawLineRecord r = LineOfChartStateValue(v, CString(s.c_str()));
    const int pane = v.pane;
    // The pane comes from stored data and must be checked before it indexes m_pLineMgrs.
    if (pane < 0 || pane > 4 || !IsStoredKind(r.type) || !std::isfinite(r.begin.offset) || !std::isfinite(r.end.offset)) {
        WriteLog(LOG_LEVEL_WARNING, u"chart state: drawn line of kind %d in pane %d refused", r.type, pane);
        return;
    }
    CDrawLineMgr* m = m_pLineMgrs[pane];
    if (!m) return;
    // The state keeps the colour the user chose; what the routine is handed follows the ground.
    r.colour = CDrawLineMgr::ShownColour(r.type, r.fileColour, m->m_nKind, m->m_pChart ? m->m_pChart->Background() : 0);
    m_pLineMgrs[pane]->m_lines.push_back(r);
}
