// The tick chart: paging through the tick store by anchor, zoom, drag scrolling, scales, panes,
// indicators, its painting, crosshair keys and its chart-state blob.
#include "chart/TickWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "chart/ChartHelpers.h"
#include "chart/DrawLineMgr.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/SystemIntegration.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaHost.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Cursor.h"
#include "platform/Wnd.h"

using namespace chartpaint;

namespace {

// Shared by every tick chart in the process: WriteChartState(nullptr) replaces it, and
// ApplyChartState reads it when it is handed no blob. It holds no drawing lines, because those are
// added only when a caller passes a buffer.
std::vector<std::uint8_t> g_lastTickState;

CKLineData& TickWndFormulas() { return CData::GetInstance()->GetKLineData(); }

}  // namespace

// A shown count of -1 means that there is no page. LoadData stores the same value whenever it
// fails, so a new window starts in the state a failed load leaves behind.
CTickWnd::CTickWnd() {
    m_ticks.shownCount = -1;
    m_quote.valid = 0;
}

CTickWnd::~CTickWnd() {
    if (m_bData) CancelRequest();
}

// The order matters: the panes and the axis width must exist before ApplyChartState, which sets
// the visibility and weights of the panes and then lays them out. No product is set yet, so
// nothing is loaded here; SetProduct does that.
void CTickWnd::Create(CVirtualScreen* screen, int cx, int cy) {
    m_pScreen = screen;
    m_nWidth = cx;
    m_nHeight = cy;
    m_bActive = m_bData = 0;
    m_nReqId = 0;
    m_bLButtonDown = 0;
    CreatePanes(screen, 3, 3);
    m_ptMouse = POINT{-1, -1};
    m_fCrossX = m_fCrossY = -1;
    m_nSelPane = -1;
    m_pSelSet = nullptr;
    m_nActiveSub = -1;
    // The same pair of widths stands in OnLanguageChange, and the two must stay equal. The width
    // goes into GetCapacity, so it also decides how many ticks a page asks for.
    m_nAxisWidth = CTextRes::GetInstance()->GetLangType() == 3 ? 80 : 65;
    ApplyChartState(nullptr, 0);
    m_bReloadOnTimer = 0;
    // The 500 ms timer runs for the life of the window and does work only when OnSize has set
    // m_bReloadOnTimer.
    m_nTimer = screen->SetWndTimer(this, 0, 500);
    MeasurePriceLabel();
    ApplyTheme();
}

void CTickWnd::Redraw() {
    if (!m_pScreen) return;
    m_pScreen->InvalidateWnd(0, this);
    m_pScreen->InvalidateWnd(2, this);
}

// A new width changes how many ticks fit, but the load is left to the timer, so a run of size
// messages costs one load per tick of the timer at most. Height alone needs only a new layout. The
// flag is set for a narrower window as well as for a wider one.
void CTickWnd::OnSize(int cx, int cy) {
    const bool wider = cx != m_nWidth;
    m_nWidth = cx;
    m_nHeight = cy;
    LayoutPanes();
    if (m_bData && wider) m_bReloadOnTimer = 1;
    const int cap = GetCapacity();
    // Keeps some columns for ticks when the window shrinks below the right margin. With room for
    // 100 ticks and a margin of 100 the margin becomes 98, which leaves two columns. With a
    // capacity of 1 the margin is left as it is.
    if (cap > 1 && cap - m_nRightMargin < 1) m_nRightMargin = cap - 2;
    Redraw();
}

// The flag is cleared before the load, and as long as it is set AppendNewTicks refuses to work,
// because the page on screen no longer fits the width.
void CTickWnd::OnTimer(UINT id) {
    if (id != 0 || !m_bReloadOnTimer) return;
    m_bReloadOnTimer = 0;
    if (LoadData(0, true)) UpdateInfoBox();
    Redraw();
}

// ---- data

void CTickWnd::SetActive(BOOL bActive) {
    // The flag must be set before the load, since LoadData drops the page and returns false for an
    // inactive chart. Going inactive cancels the request but keeps the ticks already held.
    m_bActive = bActive ? 1 : 0;
    if (m_bData) {
        if (m_bActive) {
            if (LoadData(0, true)) UpdateInfoBox();
        } else {
            CancelRequest();
        }
    }
    Redraw();
}

void CTickWnd::SetProduct(int nId, BOOL bKeepLines) {
    m_bData = 1;
    m_nId = nId;
    m_nDigits = GetPriceDigits(nId);
    // A restored page's lines (kept with bKeepLines) fill only the panes without a file.
    for (CDrawLineMgr* m : m_pLineMgrs)
        if (m) m->LoadLinesOver(bKeepLines ? std::move(m->m_lines) : std::vector<DrawLineRecord>{});
    // An anchor of -1 with both flags clear asks for the page that ends at the newest tick, so a
    // new product always starts there, whatever part of the old one was shown.
    m_nAnchorId = -1;
    m_bExcludeAnchor = m_bForward = 0;
    if (LoadData(0, true)) UpdateInfoBox();
    Redraw();
}

// A product id of -1 addresses every chart. Flag 0 first tries the cheap path of AppendNewTicks,
// which does its own invalidating, and falls back to rereading the store without a new request.
// Any other flag goes straight to a load that sends a request as well.
void CTickWnd::UpdateData(int nID, int nFlag) {
    WriteLog(5, u"CTickWnd::UpdateData  nID=%d, bActive=%d, m_bData=%d, m_nId=%d", nID, nFlag, m_bData, m_nId);
    if (!m_bData || (nID != -1 && nID != m_nId)) return;
    if (nFlag == 0 && AppendNewTicks()) return;
    if (LoadData(0, nFlag != 0)) UpdateInfoBox();
    // AppendNewTicks turns down every notice while a visible sub-pane exists and this flag is
    // clear. The flag is set here once a visible set has been computed, and from then on new ticks
    // can take the short way.
    if (!m_bSubComputed && HasTicks()) {
        for (int p = 1; p <= 4; ++p)
            if (Pane(p).visible && ComputeSet(PaneSet(p))) m_bSubComputed = 1;
        for (int p = 1; p <= 4; ++p) ComputePaneRange(p);
        BuildAllTitleItems(false);
    }
    Redraw();
}

bool CTickWnd::AxisAtRight() { return CConfig::GetInstance()->m_aOptions[12] != 0; }
bool CTickWnd::RightPriceLabel() { return CConfig::GetInstance()->m_aOptions[8] != 0; }

// Four layouts come from two options: the side of the axis and the side of the price label. The
// last price tag and the crosshair's value tag both take their left edge from here. CollectDynamic
// works out the column of the value tag on its own, so a change here must be made there too.
int CTickWnd::ValueTagLeft(int w) const {
    if (AxisAtRight()) return RightPriceLabel() ? GetAxisLeft() + 3 : GetChartLeft();
    return RightPriceLabel() ? GetChartRight() - w : GetAxisRight() - w - 3;
}

void CTickWnd::MeasurePriceLabel() {
    if (!m_pScreen) return;
    CDC* dc = m_pScreen->GetWndDC(0, this);
    if (!dc) return;
    {
        FontScope font(dc, 1);
        m_nPriceLabelWidth = dc->GetTextExtent(CString(u"8888.88")).cx;
    }
    m_pScreen->ReleaseWndDC(0, dc);
}

// Counts the tick columns the plot has room for, the right margin included; callers subtract the
// margin themselves. With a width of 800, no reserved room and an axis of 65 pixels, 734 pixels
// remain: 734 ticks at step 1, 367 at step 2 and 1468 at step 0.5. The result is never below 1, so
// it can be used in a window too narrow for the axis.
int CTickWnd::GetCapacity() const {
    const int a = ReservedRightRoom() + m_nAxisWidth + 1;
    if (m_nWidth < a) return 1;
    return std::max(1, static_cast<int>((m_nWidth - a) / m_fStepWidth));
}

// Reads the page described by the anchor, its exclude flag and its direction into m_ticks, then
// computes everything that depends on it. nRetry is 0 for callers and 1 for the one refill call it
// makes to itself. On false the page is marked empty with a count of -1. It neither updates the
// info box nor redraws; callers do both.
bool CTickWnd::LoadData(int nRetry, bool bRequest) {
    if (!m_bActive) {
        m_ticks.shownCount = -1;
        return false;
    }
    int g = std::max(GetCapacity() - m_nRightMargin, 2);
    // The store's page includes the anchor tick, so one more is asked for when that tick is to be
    // left out again below. With room for 90 ticks, 91 are asked for and 90 shown.
    if (m_bExcludeAnchor) ++g;
    QuoteRequestBlock req{};
    if (bRequest) {
        // The request block carries the id of the request before as well as the new one, so
        // m_nReqId must be read before it is overwritten. A load without a request leaves the id
        // alone, and CancelRequest still refers to the last one sent.
        req.prevRequestId = m_nReqId;
        req.newRequestId = CDataInterface::NextRequestId();
        m_nReqId = req.newRequestId;
    }
    // The store locks itself inside its calls.
    if (!CData::GetInstance()->GetDetailData().GetOneDetail(m_nId, m_nAnchorId, m_bForward ? g : -g, &m_ticks,
                                                           bRequest ? &req : nullptr, bRequest) ||
        m_ticks.shownCount <= 0) {
        m_ticks.shownCount = -1;
        return false;
    }
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_quote, nullptr, false)) m_quote.valid = 0;
    // The refill anchors at the far end of the short page and turns the direction round. Say 50
    // ticks are wanted forward from 100 and only 100 to 119 exist: the anchor becomes 119 and the
    // second call reads 70 to 119. If that page ends at the newest tick, the inner call sets the
    // anchor to -1, and a forward page keeps that and follows new ticks from then on.
    if (nRetry == 0 && m_ticks.shownCount < g && m_nAnchorId != -1) {
        // A short page is refilled from its other end; the anchor settings stay as they were.
        // A short older page stays anchored even when the refill reaches the newest tick: the older
        // ticks asked for may still arrive, and the next reload shows them.
        const int wasForward = m_bForward;
        m_nSavedAnchorId = m_nAnchorId;
        m_bSavedExclude = m_bExcludeAnchor;
        m_nAnchorId = static_cast<int>(m_bForward ? Tick(First() + Count() - 1).index : Tick(First()).index);
        m_bExcludeAnchor = 0;
        m_bForward = !m_bForward;
        const bool ok = LoadData(1, false);
        if (!wasForward || m_nAnchorId != -1) {
            m_nAnchorId = m_nSavedAnchorId;
            m_bExcludeAnchor = m_bSavedExclude;
            m_bForward = wasForward;
        }
        return ok;
    }
    // Takes the excluded anchor off the page: it is the first tick of a forward page and the last
    // of a backward one. If it was the only tick there is no page left. The refill call never gets
    // here, as it clears the exclude flag first.
    if (nRetry == 0 && m_bExcludeAnchor) {
        if (m_bForward) ++m_ticks.firstShownIndex;
        if (--m_ticks.shownCount <= 0) {
            m_ticks.shownCount = -1;
            return false;
        }
    }
    // A page that ends with the newest tick is turned into a following page, however it was
    // reached. Paging, dragging or zooming to the end thus resumes live updating without a step of
    // its own.
    if (Tick(First() + Count() - 1).index == m_ticks.newestIndex) {
        m_nAnchorId = -1;
        m_bExcludeAnchor = m_bForward = 0;
    }
    ComputePage(true);
    return true;
}

// Works from the page outwards: price and volume extremes, then the indicator sets, then the pane
// scales, which need both, and last the title items. Pass false only when the ticks are the same
// as at the last call and just the quote has changed; the sets are then left as they are.
void CTickWnd::ComputePage(bool sets) {
    m_fHigh = m_fLow = Tick(First()).price;
    m_fMaxVolume = 0;
    const int kind = m_ticks.marketKey[2];
    for (int i = First(); i < First() + Count(); ++i) {
        m_fHigh = std::max(m_fHigh, Tick(i).price);
        m_fLow = std::min(m_fLow, Tick(i).price);
        if (kind >= 1 && kind <= 3) m_fMaxVolume = std::max(m_fMaxVolume, Tick(i).volume);
    }
    // Market kinds 1 to 3 use the largest volume of the page, kinds 4 and 8 stay at 0, and the
    // remaining kinds take the volume of the first tick. The scale of a VOL pane without formula
    // lines ends at this value.
    if (kind != 4 && kind != 8 && (kind < 1 || kind > 3)) m_fMaxVolume = Tick(First()).volume;
    const float q = m_quote.quote.price;
    // The current price may lie beyond the ticks of the page, and its line and tag have to fit
    // into the price pane, so it widens the range. That holds only for a page that follows the
    // newest tick, and a price that rounds to zero is ignored because it would pull the scale down
    // to 0.
    if (FollowsNewest() && m_quote.valid && !IsNoValue(q) && std::fabs(RoundFloat(4, q)) > 1e-5) {
        m_fHigh = std::max(m_fHigh, q);
        m_fLow = std::min(m_fLow, q);
    }
    // Zero stands for a missing previous close. UpdateInfoBox tests for it and shows dashes
    // instead of a change and a percentage.
    m_fPreClose = m_quote.valid && !IsNoValue(m_quote.quote.prevClose) ? m_quote.quote.prevClose : 0;
    if (sets)
        for (int p = 1; p <= 4; ++p)
            if (Pane(p).visible) ComputeSet(PaneSet(p));
    for (int p = 0; p < 5; ++p) ComputePaneRange(p);
    // Title items follow the lines of each set; they are rebuilt only when the lines changed.
    for (int p = 1; p <= 4; ++p) {
        if (!Pane(p).visible) continue;
        // The count starts at 1 because the first title item is not a line; DrawSubPane numbers
        // the titled lines from 1 for the same reason. When the counts agree the items are kept,
        // and with them their check marks and hover state.
        std::size_t titled = 1;
        for (int li = 0; li < PaneSet(p)->lineCount; ++li) titled += Titled(PaneSet(p)->lines[static_cast<std::size_t>(li)]);
        if (Pane(p).titleItems.size() != titled) BuildSubTitleItems(PaneSet(p), p, true);
    }
}

// Gives, for each drawn line of a sub-pane, the pixel height of every tick on the page, with the
// smallest int where the line has no point. AppendNewTicks takes these rows before and after the
// page moves and compares them, so only the parts that really changed are painted again. The
// volume bars, if the set has them, come first, and the order of the rows must not depend on the
// ticks.
std::vector<std::vector<int>> CTickWnd::PanePointRows(int pane) const {
    std::vector<std::vector<int>> rows;
    const ZhiBiaoLineSet* set = PaneSet(pane);
    if (!set || !HasTicks()) return rows;
    const int n = Count();
    if (IsVolSet(set)) {
        const bool amount = set->name == CString(u"AMOUNT");
        std::vector<int>& r = rows.emplace_back(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const TickRecord& t = Tick(First() + i);
            r[static_cast<std::size_t>(i)] = ToIntWithTolerance(
                PriceToY(static_cast<float>(amount ? static_cast<double>(t.volume) * t.price : t.volume), pane));
        }
    }
    for (int li = 0; li < set->lineCount; ++li) {
        const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
        std::vector<int>& r = rows.emplace_back(static_cast<std::size_t>(n), std::numeric_limits<int>::min());
        if (!l.line.line) continue;
        const int to = std::min({l.line.last + 1, n, l.GetAllocated()});
        for (int i = std::max(l.line.first, 0); i < to; ++i)
            if (std::isfinite(l.line.line[i]))
                r[static_cast<std::size_t>(i)] = ToIntWithTolerance(PriceToY(static_cast<float>(l.line.line[i]), pane));
    }
    return rows;
}

// Takes in new ticks without a full redraw: it reads the newest page into m_fresh, checks that it
// continues the page on screen, swaps the two, scrolls the picture and invalidates only what the
// scroll cannot bring. True means that all invalidating is done. False means that m_ticks is
// untouched and the caller has to load the page the ordinary way.
bool CTickWnd::AppendNewTicks() {
    if (!m_bActive || !m_pScreen || m_panes.size() != 5 || !HasTicks() || !FollowsNewest() || m_bReloadOnTimer)
        return false;
    // Until the sub-panes were computed once, a notice goes the whole way (UpdateData).
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible && !m_bSubComputed) return false;
    const int oldCount = Count(), g = std::max(GetCapacity() - m_nRightMargin, 2);
    // Room enough for the page: the list is not allocated again per tick.
    m_fresh.Reserve(static_cast<std::size_t>(g) + 101);
    // The page a reload shows: the newest g ticks.
    if (!CData::GetInstance()->GetDetailData().GetOneDetail(m_nId, -1, -g, &m_fresh, nullptr, false)) return false;
    const int n = m_fresh.shownCount, f = m_fresh.firstShownIndex;
    // The page must end at the store's newest tick, for everything below treats its last record as
    // the live one.
    if (n <= 0 || m_fresh.records[static_cast<std::size_t>(f + n - 1)].index != m_fresh.newestIndex) return false;
    // How many ticks the page moved on: where its new first tick stood in the old page.
    const std::uint32_t firstIndex = m_fresh.records[static_cast<std::size_t>(f)].index;
    // With an old page of 500 to 599 and a new one starting at 503, the shift is 3, 97 old ticks
    // are kept and the rest of the new page is new. A page that is still filling up starts at the
    // same tick, giving a shift of 0. If the first tick is not on the old page at all, the shift
    // stays -1.
    int shift = -1;
    for (int k = 0; k < oldCount; ++k)
        if (Tick(First() + k).index == firstIndex) {
            shift = k;
            break;
        }
    // For a shift of -1 this number means nothing, so the test for a negative shift has to stand
    // first in the condition below. The length test must also come before the comparison, which
    // reads that many records from the new page.
    const int kept = oldCount - shift;
    // A delivery may have replaced ticks the page shows: then the page is loaded again in full.
    if (shift < 0 || n < kept ||
        std::memcmp(&m_fresh.records[static_cast<std::size_t>(f)], &m_ticks.records[static_cast<std::size_t>(First() + shift)],
                    static_cast<std::size_t>(kept) * sizeof(TickRecord)) != 0)
        return false;
    // The page moves by whole pixels only while the step is: otherwise the ticks fall on other
    // columns and everything is drawn again.
    const double dxExact = shift * m_fStepWidth;
    // At step 0.5 a shift of 3 ticks is 1.5 pixels and cannot be scrolled, while a shift of 4 is
    // exactly 2 pixels and can. A move of half the plot width or more is drawn afresh too, since
    // little of the old picture would be left to reuse.
    const int dx = static_cast<int>(dxExact);
    const RECT scroll{GetChartLeft(), GetPaneTop(0), GetChartRight(), m_nHeight};
    if (shift > 0 && (dxExact != dx || 2 * dx >= scroll.right - scroll.left)) {
        std::swap(m_ticks, m_fresh);
        if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_quote, nullptr, false)) m_quote.valid = 0;
        ComputePage(true);
        UpdateInfoBox();
        Redraw();
        return true;
    }
    // The scales are kept from before the swap because a pane whose scale changes has every point
    // at a new height. Such a pane is repainted whole further down.
    double oldMin[5], oldMax[5];
    for (int p = 0; p < 5; ++p) {
        oldMin[p] = Pane(p).scaleMin;
        oldMax[p] = Pane(p).scaleMax;
    }
    // Both lists are filled twice, here for the old quote and page and again after the swap, so
    // that marks are wiped from where they stood and drawn where they now belong.
    std::vector<RECT> layer0, layer2;
    CollectQuoteMarks(layer0);
    CollectDynamic(layer2);
    // What a moved page needs to tell which of its pixels the scroll brings to their place.
    struct Label {
        int x, w;
        CString text;
    };
    // Lists the time labels that are actually painted, with their widths. It reads the current
    // page, so it has to run once before the swap for the old labels and once after it for the new
    // ones. Without a DC the list is empty.
    auto drawnLabels = [&] {
        std::vector<Label> out;
        CDC* dc = m_pScreen->GetWndDC(0, this);
        if (!dc) return out;
        {
            FontScope font(dc, 1);
            for (const TimeLabel& l : TimeLabels([dc](const CString& t) { return dc->GetTextExtent(t).cx; }))
                if (l.drawn) out.push_back(Label{l.x, dc->GetTextExtent(l.text).cx, l.text});
        }
        m_pScreen->ReleaseWndDC(0, dc);
        return out;
    };
    std::vector<Label> oldLabels;
    std::vector<std::vector<int>> oldRows[5];
    if (shift > 0) {
        oldLabels = drawnLabels();
        for (int p = 1; p <= 4; ++p)
            if (Pane(p).visible) oldRows[p] = PanePointRows(p);
    }
    // After the swap m_fresh holds the old page, whose storage the next notice uses again.
    // Anything needed from the old page must have been collected above this line.
    std::swap(m_ticks, m_fresh);
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_quote, nullptr, false)) m_quote.valid = 0;
    // The same ticks give the same sets: a quote alone moves only the price range.
    ComputePage(n != oldCount || shift > 0);
    UpdateInfoBox();
    if (shift > 0) {
        // What stood at the old marks moves with the page: those parts are drawn again first.
        for (const RECT& r : layer0)
            if (r.right > r.left && r.bottom > r.top) m_pScreen->InvalidateWnd(0, this, &r);
        // The old marks were invalidated at their places before the scroll. The list is emptied so
        // that it describes only the moved picture from here on.
        layer0.clear();
        m_pScreen->ScrollWnd(this, scroll, -dx, 0);
        // The segments into the old first ticks, at the left edge.
        layer0.push_back(RECT{scroll.left, scroll.top, scroll.left + 6, scroll.bottom});
        // Time labels (and their grid columns) that the moved picture does not bring as they are now.
        const std::vector<Label> now = drawnLabels();
        // A label at x in the new picture is already right if the same text stood at x + dx in the
        // old one: with dx of 8, an old label at 200 arrives at 192. New labels without such a
        // partner have to be drawn, and old ones without a partner have to be wiped at the place
        // they were scrolled to. The two loops below cover the two directions.
        auto has = [](const std::vector<Label>& list, int x, const CString& text) {
            return std::any_of(list.begin(), list.end(), [&](const Label& o) { return o.x == x && o.text == text; });
        };
        // Invalidates two things for one label: the one pixel wide grid line through the chart and
        // the box of its text on the time strip.
        auto column = [&](int x, int w) {
            layer0.push_back(RECT{x, GetPaneTop(0), x + 1, m_nHeight});
            layer0.push_back(RECT{x - 1, m_nTimeAxisY, x + w + 2, m_nTimeAxisY + 16});
        };
        for (const Label& l : now)
            if (!has(oldLabels, l.x + dx, l.text)) column(l.x, l.w);
        for (const Label& l : oldLabels)
            if (!has(now, l.x - dx, l.text)) column(l.x - dx, l.w);
    }
    CollectQuoteMarks(layer0);
    CollectDynamic(layer2);
    if (n > kept) {
        // From the old newest tick to past the newest one's time label: the new line and bars,
        // time labels and grid.
        const int x0 = ToIntWithTolerance(IndexToX(First() + kept - 1));
        int label = 0;
        if (CDC* dc = m_pScreen->GetWndDC(0, this)) {
            FontScope font(dc, 1);
            label = dc->GetTextExtent(CString(u"12/31-23:59")).cx + 4;
            m_pScreen->ReleaseWndDC(0, dc);
        }
        const int x1 = ToIntWithTolerance(IndexToX(First() + n - 1)) + label;
        layer0.push_back(RECT{std::max(x0 - 1, 0), 0, std::min(x1, AxisAtRight() ? GetAxisLeft() : m_nWidth), m_nHeight});
    }
    for (int p = 0; p < 5; ++p) {
        if (!Pane(p).visible) continue;
        bool whole = Pane(p).scaleMin != oldMin[p] || Pane(p).scaleMax != oldMax[p];
        // The selection marks stand every tenth of the page.
        if ((n != oldCount || shift > 0) && p == m_nSelPane && m_pSelSet) whole = true;
        if (const ZhiBiaoLineSet* set = p >= 1 ? PaneSet(p) : nullptr)
            for (int li = 0; li < set->lineCount; ++li) {
                const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
                // Lines whose older values move, smoothed curves (drawn past the clip), and boxes
                // of any width on a moved page.
                if (l.line.backset || (Smoothing() && l.drawStyle == 0 && l.line.kind == FORMULA_DRAW_LINE) ||
                    (shift > 0 && l.drawStyle == 0 && l.line.kind == FORMULA_DRAW_STICKLINE))
                    whole = true;
            }
        // The rectangle spans the whole window width, axis included, since a new scale also
        // changes the grid labels.
        const RECT pane{0, GetPaneY(p), m_nWidth, GetPaneY(p) + Pane(p).height};
        if (whole) {
            layer0.push_back(pane);
            continue;
        }
        // The price line plots the ticks themselves, so an unchanged scale means the scroll has
        // carried it over exactly. Only computed sets can come out differently for the same tick.
        if (shift <= 0 || p == 0) continue;
        // A set computed over the moved page may differ where the page starts (averages that
        // begin there): drawn again from the left edge to the last point that moved otherwise.
        const std::vector<std::vector<int>> rows = PanePointRows(p);
        // Position j on the new page was j + shift on the old one; with a shift of 3, new point 96
        // is compared with old point 99. Each row is searched from the right and only down to the
        // difference found so far, which leaves the rightmost changed point of all rows. If the
        // number of rows differs, the whole page counts as changed.
        const std::vector<std::vector<int>>& before = oldRows[p];
        int last = -1;
        if (rows.size() != before.size()) {
            last = n - 1;
        } else {
            for (std::size_t li = 0; li < rows.size(); ++li)
                for (int j = kept - 1; j > last; --j)
                    if (rows[li][static_cast<std::size_t>(j)] != before[li][static_cast<std::size_t>(j + shift)]) {
                        last = j;
                        break;
                    }
        }
        if (last >= 0)
            layer0.push_back(RECT{0, pane.top, ToIntWithTolerance(IndexToX(First() + last + 1)) + 6, pane.bottom});
    }
    if (shift > 0) {
        // Strips scattered over most of the chart are drawn slower than the whole chart is.
        long long area = 0;
        // Adds up the strips in 64 bits, counting overlaps more than once. In a window of 900 by
        // 600 pixels the limit is a third of 540000, so strips of more than 180000 pixels, or more
        // than 24 of them, lead to a full redraw.
        for (const RECT& r : layer0) area += static_cast<long long>(std::max(0L, static_cast<long>(r.right - r.left))) * std::max(0L, static_cast<long>(r.bottom - r.top));
        if (layer0.size() > 24 || 3 * area > static_cast<long long>(m_nWidth) * m_nHeight) {
            Redraw();
            return true;
        }
    }
    for (const RECT& r : layer0)
        if (r.right > r.left && r.bottom > r.top) m_pScreen->InvalidateWnd(0, this, &r);
    for (const RECT& r : layer2)
        if (r.right > r.left && r.bottom > r.top) m_pScreen->InvalidateWnd(2, this, &r);
    return true;
}

// Runs the set's formula over the page and leaves the result in the set's lines, where index 0 is
// the first tick shown, not the first slot of the tick array. If there are no ticks or the formula
// fails, the set ends up with no lines. A set without a name is left untouched.
bool CTickWnd::ComputeSet(ZhiBiaoLineSet* set) {
    if (!set || set->name.IsEmpty()) return false;
    if (!HasTicks()) {
        set->Clear();
        set->lineCount = 0;
        return false;
    }
    // The bars are kept between computations (with room for the ticks a live page adds): a page
    // of thousands of ticks is not allocated and faulted in again for every tick.
    std::vector<KLineBar>& bars = m_setBars;
    const std::size_t count = static_cast<std::size_t>(Count());
    // When the buffer must grow it takes an eighth more and 64 bars on top, so a page of 8000
    // ticks reserves 9064 and can grow for a while without another allocation.
    if (bars.capacity() < count) bars.reserve(count + count / 8 + 64);
    bars.resize(count);
    for (int i = 0; i < Count(); ++i) {
        const TickRecord& t = Tick(First() + i);
        KLineBar b;
        b.time = static_cast<std::int32_t>(t.time);
        // Each tick becomes a bar of its own with four equal prices, so formulas written for
        // candles can run over ticks.
        b.open = b.high = b.low = b.close = t.price;
        b.volume = t.volume;
        b.amount = t.volume * t.price;
        bars[static_cast<std::size_t>(i)] = b;
    }
    SetFormulaTimeZone(CurrentUserTimeZone());  // the kept zone: no settings read per tick
    // The kept computation is looked up by the address of the set, so the line sets must stay at
    // the same address for as long as the window uses them.
    std::unique_ptr<CFormulaKeptCompute>& kept = m_keptSets[set];
    if (!kept) kept = std::make_unique<CFormulaKeptCompute>();
    const bool ok = TickWndFormulas().ComputeFormular(set->name, bars.data(), 35, 0, Count(), 0, set, kept.get());
    if (!ok) {
        set->Clear();
        set->lineCount = 0;
    }
    for (int i = 0; i < set->lineCount && i < ZhiBiaoLineSet::kMaxLines; ++i) {
        ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(i)];
        if (l.color == -1) l.color = static_cast<int>(Kind(i <= 5 ? 72 + i : 80));
    }
    return ok;
}

// Moves the page and reloads it, but only if something about the anchor changes. False can
// therefore mean an unchanged anchor as well as a failed load, and callers refresh the info box
// only on true. The anchor fields keep the new values even when the load fails.
bool CTickWnd::SetAnchor(int id, int bExclude, int bForward) {
    if (id == m_nAnchorId && bExclude == m_bExcludeAnchor && bForward == m_bForward) return false;
    m_nAnchorId = id;
    m_bExcludeAnchor = bExclude;
    m_bForward = bForward;
    return LoadData(0, true);
}

// Turns one page back: the first tick shown becomes the excluded end of the new page, so a page of
// 500 to 599 is followed by one that ends at 499. Nothing happens at anchor 0.
void CTickWnd::MoveBackward() {
    if (!HasTicks() || m_nAnchorId == 0) return;
    if (SetAnchor(static_cast<int>(Tick(First()).index), 1, 0)) UpdateInfoBox();
    Redraw();
}

// The mirror of MoveBackward: the new page starts right after the last tick shown. A page anchored
// at -1 already ends with the newest tick and has nowhere to go.
void CTickWnd::MoveForward() {
    if (!HasTicks() || m_nAnchorId == -1) return;
    if (SetAnchor(static_cast<int>(Tick(First() + Count() - 1).index), 1, 1)) UpdateInfoBox();
    Redraw();
}

// Doubles the step and so halves the number of ticks, holding the last tick shown at the right
// edge by anchoring there. The limit is tested before the change, so a page of 31 ticks can still
// shrink to about 15. The new step goes into the shared last state at once.
void CTickWnd::ZoomIn() {
    if (!HasTicks() || GetCapacity() - m_nRightMargin < 31) return;
    m_fStepWidth *= 2;
    // Has to be read before the anchor is set to a real tick. The page may not count as following
    // after that load, for instance when newer ticks came in meanwhile, and the call below then
    // returns it to the newest tick.
    const bool followed = FollowsNewest();
    WriteChartState(nullptr);
    m_nAnchorId = static_cast<int>(Tick(First() + Count() - 1).index);
    m_bExcludeAnchor = m_bForward = 0;
    if (LoadData(0, true)) UpdateInfoBox();
    if (followed && !FollowsNewest() && SetAnchor(-1, 0, 0)) UpdateInfoBox();
    Redraw();
}

// Works like ZoomIn with the step halved. The limit of 8000 is also tested before the change, so
// the largest page can reach nearly twice that number.
void CTickWnd::ZoomOut() {
    if (!HasTicks() || GetCapacity() - m_nRightMargin >= 8000) return;
    m_fStepWidth /= 2;
    const bool followed = FollowsNewest();
    WriteChartState(nullptr);
    m_nAnchorId = static_cast<int>(Tick(First() + Count() - 1).index);
    m_bExcludeAnchor = m_bForward = 0;
    if (LoadData(0, true)) UpdateInfoBox();
    if (followed && !FollowsNewest() && SetAnchor(-1, 0, 0)) UpdateInfoBox();
    Redraw();
}

// The margin is the number of empty columns right of the newest tick. On an older page with no
// margin the call only returns to the newest tick and does not use n. The other branches set the
// margin before they move the anchor, because LoadData subtracts it from the capacity to find the
// page size.
void CTickWnd::SetRightMargin(int n) {
    const int r = m_nRightMargin;
    bool loaded = false;
    if (r == 0 && !FollowsNewest()) {
        m_nAnchorId = -1;
        m_bExcludeAnchor = m_bForward = 0;
        loaded = LoadData(0, true);
    } else if (r == 0) {
        m_nRightMargin = n;
        const int need = std::max(GetCapacity() - n, 1);
        // Too few ticks to fill what the margin leaves free: the margin is taken back and the page
        // stays as it was.
        if (!HasTicks() || Count() < need) {
            m_nRightMargin = 0;
            return;
        }
        // Starts the page at the first of the newest ticks that still fit. If that load reaches
        // the newest tick it goes back to following by itself; otherwise the next call does it.
        SetAnchor(static_cast<int>(Tick(First() + Count() - need).index), 0, 1);
        loaded = SetAnchor(-1, 0, 0);
    } else if (n == 0) {
        m_nRightMargin = 0;
        // Without the margin r more ticks fit, so the page starts r ticks earlier, though not
        // before the first filled slot of the array.
        if (HasTicks()) SetAnchor(static_cast<int>(Tick(std::max(First() - r, m_ticks.firstFilledIndex)).index), 0, 1);
        loaded = SetAnchor(-1, 0, 0);
    } else {
        m_nRightMargin = n;
        if (HasTicks()) loaded = SetAnchor(static_cast<int>(Tick(First() + Count() - 1).index), 0, 0);
    }
    if (loaded) UpdateInfoBox();
}

// ---- geometry

int CTickWnd::GetPaneY(int pane) const {
    // A pane begins one pixel below its splitter; a pane without one begins at the top of the
    // window.
    const FenShiPane& p = Pane(pane);
    return p.hasSplitter ? p.splitterY + 1 : 0;
}
int CTickWnd::GetPaneBottom(int pane) const { return GetPaneY(pane) + Pane(pane).height - 6; }

// Finds the tick whose column holds x. The fraction is cut off, but a value within 0.01 of the
// next whole number is taken as that number: 2.995 gives 3, not 2, which makes up for rounding in
// the division. The result is not limited to the page, so callers that read a tick have to check
// it first.
int CTickWnd::XToIndex(double x) const {
    const float v = static_cast<float>((x - GetChartLeft()) / m_fStepWidth);
    int d = static_cast<int>(v);
    const float f = v - static_cast<float>(d);
    if (std::fabs(f - 1) <= 0.01f) ++d;
    else if (std::fabs(f + 1) <= 0.01f) --d;
    return First() + d;
}

// Gives the ticks that touch the clip box as a half-open range in array slots, widened by pad
// pixels for marks that are broader than their tick. The range can be empty or reversed when the
// box lies off the ticks, so callers loop with a plain less-than or test the length. If the clip
// box cannot be read the whole page is used.
void CTickWnd::ClipTicks(CDC* dc, int pad, int* from, int* to) const {
    *from = First();
    *to = First() + Count();
    RECT box{};
    if (dc->GetClipBox(&box) == ERROR) return;
    // Two ticks either side: the segments into the box are drawn with their true ends.
    *from = std::max(*from, XToIndex(box.left - pad) - 2);
    *to = std::min(*to, XToIndex(box.right + pad) + 3);
}

// The plot leaves 13 pixels for the title at the top of the pane and 6 at the bottom, 19 in all.
// In a pane at 0 with height 319 and a scale of 10 to 20, the price 15 lies at 313 - 5 * 300 / 10
// = 163. A scale without extent puts everything on the bottom line instead of dividing by zero.
double CTickWnd::PriceToY(float p, int pane) const {
    const FenShiPane& P = Pane(pane);
    const double bottom = GetPaneY(pane) + P.height - 6;
    if (std::fabs(P.scaleMax - P.scaleMin) < 1e-8) return bottom;
    return bottom - (p - P.scaleMin) * (P.height - 19) / (P.scaleMax - P.scaleMin);
}

// The inverse of PriceToY: in the same example a y of 163 gives 15 again. The 6 and the 19 have to
// change in both methods together. A pane with no plot height returns the lower end of the scale.
float CTickWnd::YToPrice(double y, int pane) const {
    const FenShiPane& P = Pane(pane);
    if (P.height - 19 == 0) return static_cast<float>(P.scaleMin);
    return static_cast<float>((GetPaneY(pane) + P.height - 6 - y) / (P.height - 19) * (P.scaleMax - P.scaleMin) +
                              P.scaleMin);
}

// Area 0 is the value axis, 1 the title strip of 13 pixels and 2 the plot. The pane is stored
// before the column is checked, so it can be set even though the result is false; use it only when
// the method returns true. The few pixels under a pane's plot belong to no area.
bool CTickWnd::HitTest(int x, int y, int* pane, int* area) const {
    if (x < 0 || x > m_nWidth - 1 || m_panes.size() != 5) return false;
    for (int p = 0; p < 5; ++p) {
        if (!Pane(p).visible) continue;
        const int top = GetPaneY(p);
        if (y < top || y >= top + Pane(p).height) continue;
        if (pane) *pane = p;
        if (x >= GetAxisLeft() && x < GetAxisRight()) {
            if (area) *area = 0;
            return true;
        }
        if (x < GetChartLeft() || x > GetChartRight() - 1) return false;
        if (y < top + 13) {
            if (area) *area = 1;
            return true;
        }
        if (y <= GetPaneBottom(p)) {
            if (area) *area = 2;
            return true;
        }
        return false;
    }
    return false;
}

// Appends one point per tick from x1 up to but not including x2, without clearing the list. If
// either end falls outside the page, nothing is added.
void CTickWnd::GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const {
    if (!HasTicks() || !Pane(0).visible) return;
    const int i1 = XToIndex(x1), i2 = XToIndex(x2);
    const int lo = First(), hi = First() + Count();
    if (i1 < lo || i1 >= hi || i2 < lo || i2 >= hi) return;
    for (int i = i1; i < i2; ++i) {
        const float v = kind >= 1 && kind <= 3 ? Tick(i).price : 0.0f;
        out.push_back(POINT{ToIntWithTolerance(IndexToX(i)), ToIntWithTolerance(PriceToY(v, 0))});
    }
}

void CTickWnd::LayoutPanes() {
    if (m_panes.size() != 5) return;
    int mainBottom = 0;
    SpreadPanes(m_nHeight - 16, 16, &mainBottom);
    // The time strip lies directly below the price pane, between it and the sub-panes, not at the
    // foot of the window. Painting and mouse tests both start from this position.
    m_nTimeAxisY = mainBottom + 1;
    for (auto& p : m_panes)
        if (p->visible) p->labelCount = (p->height - 19) / 30;
    // Title items and drawn lines hold pixel positions, so both have to be worked out again after
    // every change of the pane heights.
    BuildAllTitleItems(true);
    for (CDrawLineMgr* m : ShownLineMgrs()) m->UpdateShowLines();
}

// Shifts height between the two panes beside the splitter by scaling their weights. If the upper
// pane is 300 high with weight 3 and is dragged by 30, its weight becomes 3.3; a lower pane of 80
// with weight 0.8 drops to 0.5. The layout is then made from the weights, so the proportions
// survive a later resize.
void CTickWnd::OnSplitterMoved(UINT id) {
    int p = -1;
    const int d = SplitterDrag(id, &p);
    if (p < 0 || d == 0) return;
    const int k = static_cast<int>(id);
    FenShiPane& P = Pane(p);
    FenShiPane& K = Pane(k);
    if (P.height > 0) P.weight *= static_cast<double>(P.height + d) / P.height;
    if (K.height > 0) K.weight *= static_cast<double>(K.height - d) / K.height;
    WriteChartState(nullptr);
    LayoutPanes();
    Redraw();
}

// Decides the decimals for the scale and grid of a pane. Volume sets, AD and formulas of two
// groups show whole numbers, everything else uses the price digits. The group names are compared
// as text in the current language, and an empty text is skipped so that it cannot match formulas
// that have no group.
int CTickWnd::GetPaneDigits(int pane) const {
    if (pane == 0) return m_nDigits;
    const ZhiBiaoLineSet* set = PaneSet(pane);
    CFormularContent* f = set ? TickWndFormulas().FindFormular(set->name) : nullptr;
    if (!f) return m_nDigits;
    if (set->name == CString(u"AD") || IsVolSet(set)) return 0;
    const CString g1 = LANG_TEXT(21004), g2 = LANG_TEXT(21008);
    if ((!g1.IsEmpty() && f->group == g1) || (!g2.IsEmpty() && f->group == g2)) return 0;
    return m_nDigits;
}

// The drawn lines of a pane depend on its scale, so they are brought up to date each time the
// scale is computed. Call this one and not ComputePaneScale directly.
void CTickWnd::ComputePaneRange(int pane) {
    ComputePaneScale(pane);
    if (pane >= 0 && pane < 5 && m_pLineMgrs[pane] && !m_panes.empty() && Pane(pane).visible) m_pLineMgrs[pane]->UpdateShowLines();
}

void CTickWnd::ComputePaneScale(int pane) {
    if (pane < 0 || pane > 4 || !Pane(pane).visible || !HasTicks()) return;
    FenShiPane& P = Pane(pane);
    const int d = GetPaneDigits(pane);
    const double s = std::pow(10.0, d);
    // Rounds down to the digits of the pane, but lets a value that is just short of the next step
    // through: 1.2299999 with two digits becomes 122.99999 and gives 1.23, not 1.22. The function
    // for the upper end does the same in the other direction.
    auto down = [&](double v) {
        const double x = v * s, f = std::floor(x);
        return (x - f >= 0.99 ? f + 1 : f) / s;
    };
    auto up = [&](double v) {
        const double x = v * s, c = std::ceil(x);
        return (c - x >= 0.99 ? c - 1 : c) / s;
    };
    double mn = 0, mx = 0;
    if (pane == 0) {
        mn = down(m_fLow);
        mx = up(m_fHigh);
        double u = (mx - mn) * s;
        u = std::floor(u + 0.01);
        const long long n = static_cast<long long>(u);
        // The height of the price scale is made a multiple of three of the smallest price steps by
        // raising the top. From 1.2345 to 1.2385 with four digits there are 40 steps, which become
        // 42, so the scale ends at 1.2387. If all prices are equal the scale has no extent, and
        // PriceToY handles that case.
        const long long m = n % 3 == 0 ? n : n - n % 3 + 3;
        mx = mn + static_cast<double>(m) / s;
        P.scaleMin = mn;
        P.scaleMax = mx;
        return;
    }
    const ZhiBiaoLineSet* set = PaneSet(pane);
    // A volume set without formula lines has only its bars to scale by, so its range runs from 0
    // to the largest bar. With formula lines the range is taken from SetRange.
    if (!set || set->lineCount <= 0) {
        mx = set && set->name == CString(u"VOL") ? m_fMaxVolume : 0;
        if (set && set->name == CString(u"AMOUNT"))
            for (int i = First(); i < First() + Count(); ++i)
                mx = std::max(mx, static_cast<double>(Tick(i).volume) * Tick(i).price);
    } else {
        SetRange(set, &mn, &mx);
    }
    P.scaleMin = down(mn);
    P.scaleMax = up(mx);
}

// Does nothing if the pane is already in the wanted state, and pane 0 can be neither shown nor
// hidden here. Hiding a pane also drops a selection in it and passes the active role to another
// visible sub-pane. It does not redraw.
void CTickWnd::ShowSubPane(int pane, bool shown) {
    if (pane < 1 || pane > 4 || (Pane(pane).visible != 0) == shown) return;
    Pane(pane).visible = shown;
    WriteChartState(nullptr);
    if (m_pScreen && Pane(pane).splitter) m_pScreen->ShowWnd(Pane(pane).splitter.get(), shown);
    if (!shown) {
        if (m_nSelPane == pane) {
            m_nSelPane = -1;
            m_pSelSet = nullptr;
        }
        if (m_nActiveSub == pane) m_nActiveSub = FirstVisibleSub();
    }
    LayoutPanes();
    // ComputePage passes over hidden panes, so the set of a pane that has just appeared may belong
    // to an older page. It has to be computed before anything is painted from it.
    if (shown && HasTicks()) {
        ComputeSet(PaneSet(pane));
        ComputePaneRange(pane);
        BuildSubTitleItems(PaneSet(pane), pane, false);
    }
}

void CTickWnd::SetPaneCount(int n) {
    if (!ChangePaneCount(n)) return;
    LayoutPanes();
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible && HasTicks()) {
            ComputeSet(PaneSet(p));
            ComputePaneRange(p);
        }
    BuildAllTitleItems(true);
    Redraw();
}

// Puts an indicator into the active sub-pane, opening pane 1 if there is no active one. Unknown
// names and formulas meant for the main chart are ignored. The choice is stored in the shared
// chart state and, for a chart with a number, in the user's habits.
void CTickWnd::SetIndicator(const CString& name) {
    CFormularContent* f = TickWndFormulas().FindFormular(name);
    if (!f || f->data.onMainChart) return;
    const bool opened = m_nActiveSub < 1;
    if (opened) {
        m_nActiveSub = 1;
        ShowSubPane(1, true);
    }
    ZhiBiaoLineSet* set = PaneSet(m_nActiveSub);
    set->name = name;
    WriteChartState(nullptr);
    if (m_pOwner && m_pOwner->GetChartNumber() > 0) {
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        habit->SetSubIndicator(2, m_pOwner->GetChartNumber(), m_nActiveSub, name);
        // The pane the indicator opened is kept with it.
        if (opened) habit->SetTickViewCount(m_pOwner->GetChartNumber(), GetPaneCount());
    }
    if (HasTicks()) {
        ComputeSet(set);
        ComputePaneRange(m_nActiveSub);
        BuildSubTitleItems(set, m_nActiveSub, false);
    }
    // With the mouse position at -1 the hit test fails, so the crosshair, its tags and the info
    // box stay away until the mouse moves over the chart again.
    m_ptMouse = POINT{-1, -1};
    m_fCrossX = m_fCrossY = -1;
    UpdateInfoBox();
    Redraw();
}

CString CTickWnd::GetActivePaneIndicatorName() const {
    return m_nActiveSub >= 1 ? PaneSet(m_nActiveSub)->name : CString();
}
CString CTickWnd::GetSelectedIndicatorName() const { return m_pSelSet ? m_pSelSet->name : CString(); }

// Removing an indicator means hiding its pane. The set keeps its name, so showing the pane again
// brings the same indicator back.
void CTickWnd::DeleteSelectedIndicator() {
    if (m_nSelPane >= 1 && m_nSelPane <= 4) ShowSubPane(m_nSelPane, false);
    Redraw();
}

void CTickWnd::RecalcSelectedIndicator() {
    if (!m_pSelSet || m_nSelPane < 1) return;
    ComputeSet(m_pSelSet);
    ComputePaneRange(m_nSelPane);
    BuildSubTitleItems(m_pSelSet, m_nSelPane, false);
    Redraw();
}

void CTickWnd::OnConfigChange() {
    MeasurePriceLabel();
    UpdateInfoBox();
    Redraw();
}

void CTickWnd::OnLanguageChange() {
    m_nAxisWidth = CTextRes::GetInstance()->GetLangType() == 3 ? 80 : 65;
    // The information box names the product in the new language at once, not after the next load.
    SymbolInfo info;
    if (m_nId != 0 && CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info)) m_ticks.name = info.strName;
    UpdateInfoBox();
    Redraw();
}

void CTickWnd::OnIndicatorsChange() {
    if (HasTicks()) {
        for (int p = 1; p <= 4; ++p) {
            if (!Pane(p).visible) continue;
            // A formula may have been removed or renamed. A pane whose indicator can no longer be
            // found is closed and not left with an empty plot.
            if (TickWndFormulas().FindFormular(PaneSet(p)->name))
                ComputeSet(PaneSet(p));
            else
                ShowSubPane(p, false);
        }
        for (int p = 0; p < 5; ++p) ComputePaneRange(p);
        BuildAllTitleItems(false);
    }
    Redraw();
}

// Only sets the names and computes nothing, so a load or a recomputation has to follow. Names
// whose formula no longer exists are passed over, and the pane keeps the indicator it has.
void CTickWnd::LoadSubIndicatorHabits() {
    const int page = m_pOwner ? m_pOwner->GetChartNumber() : 0;
    if (page <= 0) return;
    CUserUsageHabit* h = CUserUsageHabit::GetInstance();
    for (int p = 1; p <= 4; ++p) {
        if (!h->HasSubIndicator(2, page, p)) continue;
        const CString name = h->GetSubIndicator(2, page, p);
        if (TickWndFormulas().FindFormular(name)) PaneSet(p)->name = name;
    }
}

// ---- chart state

const std::vector<std::uint8_t>& CTickWnd::GetLastState() { return g_lastTickState; }
void CTickWnd::ClearLastState() { g_lastTickState.clear(); }

// The 256 is the exact size of the fixed records: one for the chart and five for the panes at 12 +
// 16 bytes make 168, and four for the indicators at 12 + 8 + 2 bytes for the closing zero make 88.
// The characters of the names and the drawn lines are added to that. WriteChartState always puts
// the lines into a buffer, so a buffer must be sized with bFull set.
int CTickWnd::GetChartStateSize(bool bFull) const {
    int names = 0;
    for (auto& s : m_subSets) names += s->name.GetLength();
    return 256 + 2 * names + (bFull ? LineRecordsSize() : 0);
}

// Without a buffer the state replaces the shared last state and leaves the drawn lines out; with
// one it is copied there, lines included. The length is not checked, so the caller must provide
// what GetChartStateSize returns. Each record has a type: 0 for the chart, 1 for a pane, 2 for an
// indicator name and 3 for drawn lines.
void CTickWnd::WriteChartState(void* buffer) {
    std::vector<std::uint8_t> out;
    std::uint8_t v0[16] = {};
    const std::int32_t cross = m_bCross;
    std::memcpy(v0 + 4, &cross, 4);
    std::memcpy(v0 + 8, &m_fStepWidth, 8);
    PutStateRecord(out, 0, v0, 16, nullptr);
    for (int p = 0; p < 5 && p < static_cast<int>(m_panes.size()); ++p) {
        std::uint8_t v[16] = {};
        const std::int32_t idx = p, vis = Pane(p).visible;
        std::memcpy(v, &idx, 4);
        std::memcpy(v + 4, &vis, 4);
        std::memcpy(v + 8, &Pane(p).weight, 8);
        PutStateRecord(out, 1, v, 16, nullptr);
    }
    for (int i = 0; i < 4 && i < static_cast<int>(m_subSets.size()); ++i) {
        const CString& name = m_subSets[static_cast<std::size_t>(i)]->name;
        const std::int32_t v[2] = {i, (name.GetLength() + 1) * 2};
        PutStateRecord(out, 2, v, 8, &name);
    }
    if (buffer) PutLineRecords(out, 3);
    if (buffer)
        std::memcpy(buffer, out.data(), out.size());
    else
        g_lastTickState = std::move(out);
}

// Sets the defaults first and then reads the records over them, so a short or damaged state still
// leaves a usable chart. Without a blob the shared last state is used. If that is empty too, the
// defaults are written back as the new last state.
void CTickWnd::ApplyChartState(const void* blob, int len) {
    std::vector<std::uint8_t> copy;
    if (blob && len > 0)
        copy.assign(static_cast<const std::uint8_t*>(blob), static_cast<const std::uint8_t*>(blob) + len);
    else
        copy = g_lastTickState;
    m_fStepWidth = 1.0;
    m_bCross = 0;
    for (int p = 0; p < 5 && p < static_cast<int>(m_panes.size()); ++p) {
        Pane(p).visible = p <= 1;
        Pane(p).weight = p == 0 ? 3.0 : 0.8;
    }
    if (m_subSets.size() == 4) m_subSets[0]->name = u"MACD";
    std::size_t at = 0;
    while (at + 12 <= copy.size()) {
        std::uint32_t total = 0, vlen = 0, type = 0;
        std::memcpy(&total, copy.data() + at, 4);
        std::memcpy(&vlen, copy.data() + at + 4, 4);
        std::memcpy(&type, copy.data() + at + 8, 4);
        // The length of a record includes its 12 header bytes. Testing for less than 12 first
        // keeps the subtraction from wrapping round and keeps the loop moving, since a length of 0
        // would never advance. Anything that reaches past the end stops the reading, and what was
        // applied before it stays.
        if (total < 12 || total > copy.size() - at || vlen > total - 12) {
            WriteLog(LOG_LEVEL_WARNING, u"CTickWnd: chart state record at %d damaged; rest ignored", static_cast<int>(at));
            break;
        }
        if (type == 0) {
            std::uint8_t v[16] = {};
            const double one = 1.0;
            // A value shorter than 16 bytes overwrites only the front of this array. With the step
            // preset to 1.0, a record without one gives the default and not 0, by which
            // GetCapacity would divide.
            std::memcpy(v + 8, &one, 8);
            std::memcpy(v, copy.data() + at + 12, std::min<std::size_t>(vlen, 16));
            std::int32_t cross = 0;
            double step = 1.0;
            std::memcpy(&cross, v + 4, 4);
            std::memcpy(&step, v + 8, 8);
            m_bCross = cross != 0;
            // A step outside what zoom can reach is a damaged value: keep the default.
            if (std::isfinite(step) && step >= 1.0 / 64 && step <= 64) m_fStepWidth = step;
        } else if (type == 3) {
            ApplyLineRecord(copy.data() + at + 12, vlen, copy.data() + at + 12 + vlen, total - 12 - vlen);
        }
        at += total;
    }
    if (copy.empty()) WriteChartState(nullptr);
    for (int p = 0; p < 5 && p < static_cast<int>(m_panes.size()); ++p)
        if (Pane(p).splitter && m_pScreen) m_pScreen->ShowWnd(Pane(p).splitter.get(), Pane(p).visible);
    m_nActiveSub = m_panes.size() == 5 ? FirstVisibleSub() : -1;
    LayoutPanes();
}

// ---- painting

void CTickWnd::Draw(int layer, CDC* dc) {
    if (m_panes.size() != 5) return;
    dc->SetBkMode(TRANSPARENT);
    // Layer 0 holds the chart itself, 1 the finished drawing lines, -1 the line being drawn, and 2
    // whatever follows the mouse or the check marks. A mouse move can therefore repaint layer 2
    // alone.
    if (layer == 0) {
        dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, Colour(0));
        if (!m_bData) return;
        if (m_ticks.shownCount != -1) DrawTimeAxis(dc);
        if (Pane(0).visible) {
            FontScope font(dc, 0);
            Text(dc, LANG_TEXT(20588), RECT{GetChartLeft(), 0, GetChartRight(), 13}, Kind(51));
        }
        if (!HasTicks()) return;
        DrawPaneGrid(dc, 0);
        DrawLastPrice(dc);
        DrawPriceLine(dc);
        DrawBidAskTags(dc);
        for (int p = 1; p <= 4; ++p) {
            DrawPaneGrid(dc, p);
            DrawSubPane(dc, p);
        }
        DrawSelectionMarks(dc);
    } else if (layer == 1) {
        for (CDrawLineMgr* m : ShownLineMgrs()) m->Draw(dc);
    } else if (layer == -1) {
        for (CDrawLineMgr* m : ShownLineMgrs()) m->DrawTracking(dc);
    } else if (layer == 2) {
        DrawSelectionBox(dc);
        DrawTitles(dc);
        DrawCrossTags(dc);
        DrawCrossLines(dc);
        DrawInfoBox(dc);
    }
}

// Writes the grid row straight into the pixels of layer 0 and changes only those that still have
// the background colour, so text, curves and time lines that are already there are not crossed. It
// must run after the background fill, and the row is found with the window's offset within the
// layer.
void CTickWnd::GridLine(CDC* dc, int y) {
    if (!m_pScreen) return;
    const VirtualLayerBits bits = m_pScreen->GetLayerBits(0);
    if (!bits.bits) return;
    const POINT o = m_pScreen->GetWndOrigin(this);
    const int row = y + o.y;
    if (row < 0 || row >= bits.height) return;
    // A COLORREF holds red in its lowest byte, the bitmap holds blue there, so the two are
    // exchanged: pure red 0x0000FF becomes 0xFF0000. Without this the comparison with the
    // background would fail for any colour whose red and blue differ.
    auto pixel = [](COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    const std::uint32_t bg = pixel(Colour(0)), pix = pixel(Colour(2));
    auto* line = static_cast<std::uint32_t*>(bits.bits) + static_cast<std::size_t>(row) * static_cast<std::size_t>(bits.width);
    const RECT vis = m_pScreen->GetWndVisibleRect(this);
    // Within the paint's clip columns (outside them the row already holds the grid).
    RECT box{0, 0, m_nWidth, m_nHeight};
    dc->GetClipBox(&box);
    if (y < box.top || y >= box.bottom) return;
    for (int x = std::max(GetChartLeft(), static_cast<int>(box.left)); x < std::min(GetChartRight(), static_cast<int>(box.right)); ++x) {
        const int col = x + o.x;
        if (col < 0 || col >= bits.width || col < vis.left || col >= vis.right) continue;
        if ((line[col] & 0xFFFFFF) == bg) line[col] = pix;
    }
}

// Places a label at each tick that begins a new minute, as long as it starts behind the one before
// it. With a label 40 pixels wide at 70 and a gap of 6, the next can start at 116. Painting and
// AppendNewTicks both use this list, so the parts repainted after a scroll match what is drawn.
// The text width comes in as a function because the method has no DC.
std::vector<CTickWnd::TimeLabel> CTickWnd::TimeLabels(const std::function<int(const CString&)>& width) const {
    std::vector<TimeLabel> out;
    if (!HasTicks()) return out;
    TimeParts prev{};
    bool first = true;
    int limit = ToIntWithTolerance(IndexToX(First()));
    // Labels of neighbouring minutes would otherwise run together ("20:5020:56").
    const int gap = std::max(6, width(CString(u"0")));
    std::uint32_t prevMinute = 0;
    for (int i = First(); i < First() + Count(); ++i) {
        // Ticks within the minute of the tick before share its date and minute (the display zone
        // is whole hours off): no label, and no date worked out for each of the page's ticks.
        const std::uint32_t minute = Tick(i).time / 60;
        if (i != First() && minute == prevMinute) continue;
        prevMinute = minute;
        TimeParts t;
        SplitUserTime(Tick(i).time, &t);
        const bool differs = i == First() || t.year != prev.year || t.month != prev.month || t.day != prev.day ||
                             t.hour != prev.hour || t.minute != prev.minute;
        // Updated even when the label is skipped for lack of room, so that the next tick is
        // compared with its neighbour and not with the last label.
        prev = t;
        const int x = ToIntWithTolerance(IndexToX(i));
        if (!differs || x < limit) continue;
        TimeLabel l;
        l.x = x;
        if (first)
            l.text.Format(u"%d/%d-%02d:%02d", t.month, t.day, t.hour, t.minute);
        else
            l.text.Format(u"%02d:%02d", t.hour, t.minute);
        first = false;
        const int w = width(l.text);
        // A label that would pass the right edge is not drawn but still keeps the next ones off.
        l.drawn = x + w < GetChartRight();
        limit = x + w + gap;
        out.push_back(l);
    }
    return out;
}

void CTickWnd::DrawTimeAxis(CDC* dc) {
    HLine(dc, GetChartLeft(), m_nWidth - m_nAxisWidth, m_nTimeAxisY + 15, Colour(4));
    HLine(dc, GetChartLeft(), m_nWidth - m_nAxisWidth, m_nTimeAxisY, Colour(4));
    FontScope font(dc, 1);
    for (const TimeLabel& l : TimeLabels([dc](const CString& s) { return dc->GetTextExtent(s).cx; })) {
        if (!l.drawn) continue;
        VLine(dc, l.x, GetPaneTop(0), m_nTimeAxisY, Colour(2));
        VLine(dc, l.x, m_nTimeAxisY + 16, m_nHeight, Colour(2));
        Text(dc, l.text, RECT{l.x, m_nTimeAxisY, GetChartRight(), m_nTimeAxisY + 15}, Colour(3));
    }
}

// Collects the grid values from the first source that has some: the price scale for pane 0, then
// the indicator's reference values, then the reference lines of the formula, and otherwise an even
// division of the scale. Pane 0 divides by n - 1, so 10 to 20 with five rows gives 10, 12.5, 15,
// 17.5 and 20; an evenly divided sub-pane has n + 1 rows.
void CTickWnd::DrawPaneGrid(CDC* dc, int pane) {
    if (!Pane(pane).visible) return;
    const FenShiPane& P = Pane(pane);
    const int d = GetPaneDigits(pane);
    std::vector<double> values;
    const ZhiBiaoLineSet* set = PaneSet(pane);
    const IndicatorInfo* row = set ? FindIndicatorInfo(set->name) : nullptr;
    CFormularContent* f = set ? TickWndFormulas().FindFormular(set->name) : nullptr;
    // A single grid row (a very short pane) stands at the bottom of the scale.
    const int n = std::max(P.labelCount, 1);
    if (pane == 0) {
        for (int k = 0; k < n; ++k) values.push_back(n == 1 ? P.scaleMin : P.scaleMin + (P.scaleMax - P.scaleMin) * k / (n - 1));
    } else if (row && row->refCount > 0 && row->refValues) {
        for (int i = 0; i < row->refCount; ++i) values.push_back(row->refValues[i]);
    } else if (const int lines = f ? f->ReferenceLineCount() : 0; lines > 0) {
        for (int i = 0; i < lines; ++i) values.push_back(f->data.referenceLines[i]);
    } else {
        for (int k = 0; k <= n; ++k) values.push_back(P.scaleMin + k * (P.scaleMax - P.scaleMin) / n);
    }
    FontScope font(dc, 1);
    const int h = dc->GetTextExtent(CString(u"0")).cy;
    CString fmt;
    fmt.Format(u"%%0.%df", d);
    for (double v0 : values) {
        double v = v0;
        // The value is rounded before it is placed, so the line stands where its label says. A
        // reference value outside the scale is moved to the nearer edge and not drawn in a
        // neighbouring pane.
        if (!IsNoValue(static_cast<float>(v0))) v = std::clamp(static_cast<double>(RoundToDigits(v0, d, 0)), P.scaleMin, P.scaleMax);
        const int y = ToIntWithTolerance(PriceToY(static_cast<float>(v), pane));
        GridLine(dc, y);
        CString s;
        if (pane == 0) {
            // In the price pane a value within 1e-8 of zero is printed as plain zero, since a tiny
            // negative one would come out with a minus sign.
            if (IsNoValue(static_cast<float>(v0)))
                s = u"---";
            else
                s.Format(fmt.GetString(), std::fabs(v) < 1e-8 ? 0.0 : v);
        } else {
            s = row ? FormatChartNumber(row->axisDecimals, static_cast<float>(v), m_nDigits)
                    : FormatFloatPrice(d, static_cast<float>(v), true);
        }
        if (AxisAtRight())
            Text(dc, s, RECT{GetAxisLeft() + 3, y - h / 2, GetAxisLeft() + m_nAxisWidth, y - h / 2 + h}, Colour(3));
        else
            Text(dc, s, RECT{GetAxisLeft(), y - h / 2, GetAxisLeft() + m_nAxisWidth - 3, y - h / 2 + h}, Colour(3), DT_RIGHT);
    }
}

void CTickWnd::DrawPriceLine(CDC* dc) {
    if (!Pane(0).visible) return;
    int from = 0, to = 0;
    ClipTicks(dc, 0, &from, &to);
    // A polyline needs two points; a clip box that reaches fewer ticks than that has no segment to
    // draw.
    if (to - from < 2) return;
    std::vector<POINT> pts(static_cast<std::size_t>(to - from));
    for (int i = from; i < to; ++i)
        pts[static_cast<std::size_t>(i - from)] = POINT{ToIntWithTolerance(IndexToX(i)), ToIntWithTolerance(PriceToY(Tick(i).price, 0))};
    PenScope pen(dc, PS_SOLID, 1, Kind(81));
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
}

// Works out the box and text of the current price, and returns false when there is none to show.
// DrawLastPrice paints from it and CollectQuoteMarks invalidates from it, so both use the same
// box. The box is pushed back into the price pane at the top and bottom, and the extra 5 pixels of
// width are added last.
bool CTickWnd::LastPriceTag(CDC* dc, RECT* r, CString* text) const {
    if (!Pane(0).visible || !FollowsNewest() || !m_quote.valid) return false;
    const float q = m_quote.quote.price;
    if (IsNoValue(q) || std::fabs(RoundFloat(4, q)) <= 1e-5) return false;
    const int top = GetPaneTop(0), bottom = GetPaneBottom(0);
    const int y = ToIntWithTolerance(PriceToY(q, 0));
    FontScope font(dc, 1);
    *text = FormatFloatPrice(m_nDigits, q, false);
    const CSize sz = dc->GetTextExtent(*text);
    // Centred on the price beside the axis in the default layout, above it in the others.
    const int left = ValueTagLeft(sz.cx);
    // With a price at 100 and text 13 pixels high, the default layout puts the tag from 93 to 106,
    // around the price line. The others put it from 87 to 100, on top of the line.
    const int tagTop = AxisAtRight() && RightPriceLabel() ? y + sz.cy / 2 - sz.cy : y - sz.cy;
    *r = RECT{left, tagTop, left + sz.cx, tagTop + sz.cy};
    if (r->top < top) OffsetRect(r, 0, top - r->top);
    if (r->bottom > bottom) OffsetRect(r, 0, bottom - r->bottom);
    r->right += 5;
    return true;
}

void CTickWnd::DrawLastPrice(CDC* dc) {
    RECT r;
    CString t;
    if (!LastPriceTag(dc, &r, &t)) return;
    const int top = GetPaneTop(0), bottom = GetPaneBottom(0);
    const int y = ToIntWithTolerance(PriceToY(m_quote.quote.price, 0));
    HLine(dc, GetChartLeft(), GetChartRight() - 1, y, Kind(67), PS_DOT);
    // The buy and sell prices do not widen the scale as the last price does in ComputePage, so
    // they can fall outside the pane. Their lines are drawn only when strictly inside the plot.
    auto side = [&](int flag, float v) {
        if (!flag || IsNoValue(v)) return;
        const int yy = ToIntWithTolerance(PriceToY(v, 0));
        if (yy > top && yy < bottom) HLine(dc, GetChartLeft(), GetChartRight() - 1, yy, Kind(67), PS_DOT);
    };
    side(m_bShowBuyLine, m_quote.quote.buy);
    side(m_bShowSellLine, m_quote.quote.sell);
    FontScope font(dc, 1);
    Tag(dc, r, t, DT_LEFT);
}

// The buy tag stands above its price and the sell tag below, so the two do not cover each other
// when the prices are close. Both prices must be present and not zero before either tag appears. A
// tag that lies wholly outside the price plot is reported as false.
bool CTickWnd::BidAskTag(CDC* dc, float v, bool above, RECT* r, CString* text) const {
    if (!Pane(0).visible || !FollowsNewest() || !m_quote.valid) return false;
    const float buy = m_quote.quote.buy, sell = m_quote.quote.sell;
    auto ok = [](float x) { return !IsNoValue(x) && std::fabs(RoundFloat(4, x)) > 1e-5; };
    if (!ok(buy) || !ok(sell)) return false;
    const bool standard = AxisAtRight() && RightPriceLabel();
    // Outside the default layout only the buy tag is placed, over the current price's side.
    if ((above ? !m_bShowBuyLine : !m_bShowSellLine) || (!standard && !above)) return false;
    const int top = GetPaneTop(0), bottom = GetPaneBottom(0);
    FontScope font(dc, 1);
    *text = FormatFloatPrice(m_nDigits, v, false);
    const CSize sz = dc->GetTextExtent(*text);
    const int y = ToIntWithTolerance(PriceToY(v, 0));
    r->left = standard            ? GetChartRight() - sz.cx - 3
              : !AxisAtRight()    ? (RightPriceLabel() ? GetChartRight() - sz.cx : GetAxisRight() - sz.cx - 7)
                                  : GetChartLeft();
    r->top = above ? y - sz.cy - 1 : y + 2;
    r->right = r->left + sz.cx + 5;
    r->bottom = r->top + sz.cy;
    return r->bottom > top && r->top < bottom;
}

void CTickWnd::DrawBidAskTags(CDC* dc) {
    FontScope font(dc, 1);
    for (const bool above : {true, false}) {
        RECT r;
        CString t;
        if (BidAskTag(dc, above ? m_quote.quote.buy : m_quote.quote.sell, above, &r, &t)) Tag(dc, r, t);
    }
}

// Lists every place that depends on the quote: the tags and the pixel rows of the three price
// lines. Call it before the quote changes and again afterwards. If there is no last price tag no
// price lines are drawn either, so none are listed.
void CTickWnd::CollectQuoteMarks(std::vector<RECT>& list) {
    if (!m_pScreen || m_panes.size() != 5 || !HasTicks()) return;
    CDC* dc = m_pScreen->GetWndDC(0, this);
    if (!dc) return;
    RECT r;
    CString t;
    // The tags' text may reach a little past their boxes.
    auto add = [&](RECT x) {
        InflateRect(&x, 3, 3);
        list.push_back(x);
    };
    if (LastPriceTag(dc, &r, &t)) {
        add(r);
        for (const float v : {m_quote.quote.price, m_quote.quote.buy, m_quote.quote.sell}) {
            if (IsNoValue(v)) continue;
            const int y = ToIntWithTolerance(PriceToY(v, 0));
            list.push_back(RECT{GetChartLeft(), y, GetChartRight(), y + 1});
        }
    }
    for (const bool above : {true, false})
        if (BidAskTag(dc, above ? m_quote.quote.buy : m_quote.quote.sell, above, &r, &t)) add(r);
    m_pScreen->ReleaseWndDC(0, dc);
}

void CTickWnd::DrawSelectionMarks(CDC* dc) {
    if (m_nSelPane < 1 || !m_pSelSet || !Pane(m_nSelPane).visible || !HasTicks()) return;
    // Rounded up so that there are at most ten marks on a line: 95 or 100 ticks give a step of 10,
    // 101 give 11.
    const int step = (Count() + 9) / 10;
    int clipFrom = 0, clipTo = 0;
    ClipTicks(dc, 3, &clipFrom, &clipTo);
    for (int li = 0; li < m_pSelSet->lineCount; ++li) {
        const ZhiBiaoLine& l = m_pSelSet->lines[static_cast<std::size_t>(li)];
        if (!l.line.line) continue;
        const int to = std::min({l.line.last + 1, Count(), l.GetAllocated(), clipTo - First()});
        for (int i = std::max({l.line.first, 0, clipFrom - First()}); i < to; ++i) {
            // The marks are counted from the first tick of the page and not from the clip, so a
            // partial repaint puts them on the same ticks as a full one.
            if (i % step != 0 || !std::isfinite(l.line.line[i])) continue;
            const int x = ToIntWithTolerance(IndexToX(First() + i));
            const int y = ToIntWithTolerance(PriceToY(static_cast<float>(l.line.line[i]), m_nSelPane));
            dc->FillSolidRect(x - 2, y - 2, 4, 4, Kind(70));
        }
    }
}

void CTickWnd::DrawSelectionBox(CDC* dc) {
    if (!m_bData || m_ticks.shownCount == -1 || !m_bBoxSelect) return;
    const int l = std::min(m_ptBoxStart.x, m_ptBoxEnd.x), r = std::max(m_ptBoxStart.x, m_ptBoxEnd.x);
    const int t = std::min(m_ptBoxStart.y, m_ptBoxEnd.y), b = std::max(m_ptBoxStart.y, m_ptBoxEnd.y);
    PenScope pen(dc, PS_SOLID, 1, Kind(58));
    CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(l, t, r + 1, b + 1);
    dc->SelectObject(old ? old->GetSafeHandle() : nullptr);
}

// Gives the four edges of the selection box as strips one pixel wide, using the corners as
// DrawSelectionBox does. Moving the box then invalidates only its outline and not the area inside
// it.
void CTickWnd::AddBoxEdges(std::vector<RECT>& list) const {
    if (!m_bBoxSelect) return;
    const int l = std::min(m_ptBoxStart.x, m_ptBoxEnd.x), r = std::max(m_ptBoxStart.x, m_ptBoxEnd.x);
    const int t = std::min(m_ptBoxStart.y, m_ptBoxEnd.y), b = std::max(m_ptBoxStart.y, m_ptBoxEnd.y);
    list.push_back(RECT{l, t, r + 1, t + 1});
    list.push_back(RECT{l, b, r + 1, b + 1});
    list.push_back(RECT{l, t, l + 1, b + 1});
    list.push_back(RECT{r, t, r + 1, b + 1});
}

// Draws the volume bars first and the formula lines over them, each in the way its style asks for.
// Line values are indexed from the first tick of the page, whereas the bars use slots of the tick
// array, hence the conversions with First().
void CTickWnd::DrawSubPane(CDC* dc, int pane) {
    ZhiBiaoLineSet* set = PaneSet(pane);
    if (!Pane(pane).visible || !set) return;
    auto Y = [&](double v) { return ToIntWithTolerance(PriceToY(static_cast<float>(v), pane)); };
    const int y0 = Y(0);
    // Only the ticks that reach the clip box (a new tick repaints a strip at the right).
    int clipFrom = 0, clipTo = 0;
    ClipTicks(dc, 3, &clipFrom, &clipTo);
    if (IsVolSet(set)) {
        const bool amount = set->name == CString(u"AMOUNT");
        PenScope pen(dc, PS_SOLID, 1, 0x00C0C0);
        for (int i = clipFrom; i < clipTo; ++i) {
            const int x = ToIntWithTolerance(IndexToX(i));
            dc->MoveTo(x, Y(amount ? static_cast<double>(Tick(i).volume) * Tick(i).price : Tick(i).volume));
            dc->LineTo(x, y0);
        }
    }
    const FenShiPane& P = Pane(pane);
    int counted = 0;
    for (int li = 0; li < set->lineCount; ++li) {
        const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
        if (Titled(l)) {
            // Only titled lines have an item with a check mark, and they are numbered from 1 in
            // the order of the lines. An unchecked line is not drawn; a line whose item does not
            // exist yet is.
            const std::size_t item = static_cast<std::size_t>(++counted);
            if (item < P.titleItems.size() && !P.titleItems[item].checked) continue;
        }
        // Limits the loop to the values that exist: the range the formula reported, the ticks on
        // the page and the allocated length, whichever ends first.
        const int all = std::max(l.line.first, 0), end = std::min({l.line.last + 1, Count(), l.GetAllocated()});
        auto xAt = [&](int i) { return ToIntWithTolerance(IndexToX(First() + i)); };
        // Smoothed curves are drawn whole (their pixels are blended, not clipped), and boxes of
        // any width are not narrowed to the clip either.
        const bool whole = l.drawStyle == 0 && (l.line.kind == FORMULA_DRAW_STICKLINE ||
                                                (Smoothing() && l.line.kind == FORMULA_DRAW_LINE));
        const int from = whole ? all : std::max(all, clipFrom - First()), to = whole ? end : std::min(end, clipTo - First());
        if (from >= to || !l.line.line) continue;
        if (l.drawStyle == 0 && l.line.kind == FORMULA_DRAW_STICKLINE) {
            DrawBoxes(dc, l, from, to, xAt, Y);
            continue;
        }
        if (l.drawStyle == 0 && l.line.kind != FORMULA_DRAW_LINE) continue;
        const COLORREF c = static_cast<COLORREF>(l.color);
        if (l.drawStyle == 0) {
            DrawCurve(dc, l, from, to, [&](int i, double v) { return POINT{ToIntWithTolerance(IndexToX(First() + i)), Y(v)}; });
        } else if (StickStyle(l.drawStyle) && !(l.drawStyle == 1 && IsVolSet(set))) {
            // Sticks run from the value to the zero line. Style 6 has one colour for values above
            // zero and another for the rest; the other stick styles use the line's own colour for
            // both. Style 1 in a volume set does not come here, because the bars above already
            // show it.
            CPen up, down;
            up.CreatePen(PS_SOLID, 1, l.drawStyle == 6 ? Colour(8) : c);
            down.CreatePen(PS_SOLID, 1, l.drawStyle == 6 ? Colour(9) : c);
            CPen* old = dc->SelectObject(&up);
            for (int i = from; i < to; ++i) {
                const double v = l.line.line[i];
                if (!std::isfinite(v)) continue;
                const int x = ToIntWithTolerance(IndexToX(First() + i));
                dc->SelectObject(v > 0 ? &up : &down);
                dc->MoveTo(x, Y(v));
                dc->LineTo(x, y0);
            }
            // The old pen has to be selected again before the two local pens are destroyed at the
            // end of this block, because a GDI pen must not be deleted while a DC holds it.
            dc->SelectObject(old);
        } else if (l.drawStyle == 3) {
            PenScope pen(dc, PS_SOLID, 1, c);
            CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
            for (int i = from; i < to; ++i) {
                const double v = l.line.line[i];
                if (!std::isfinite(v)) continue;
                const int x = ToIntWithTolerance(IndexToX(First() + i));
                dc->Ellipse(x - 2, Y(v) - 2, x + 3, Y(v) + 3);
            }
            dc->SelectObject(old ? old->GetSafeHandle() : nullptr);
        }
    }
}

// The tick whose values the titles show: the one under the crosshair if that is switched on and
// lies on the page, otherwise the last tick shown. Without a page the result is -1.
int CTickWnd::ValueTick() const {
    if (!HasTicks()) return -1;
    int c = 0;
    if (m_bCross && CrossTick(&c)) return c;
    return First() + Count() - 1;
}

void CTickWnd::BuildSubTitleItems(ZhiBiaoLineSet* set, int pane, bool bKeepChecks) {
    if (pane < 1 || pane > 4) return;
    BuildTitleItems(set, pane, GetChartLeft(), GetPaneY(pane), GetChartRight(), HasTicks(), bKeepChecks);
}

void CTickWnd::BuildAllTitleItems(bool bKeepChecks) {
    if (!HasTicks() || m_panes.size() != 5) return;
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible) BuildSubTitleItems(PaneSet(p), p, bKeepChecks);
}

void CTickWnd::DrawTitles(CDC* dc) {
    if (!m_bData) return;
    const int vi = ValueTick();
    for (int p = 1; p <= 4; ++p) {
        ZhiBiaoLineSet* set = PaneSet(p);
        if (!Pane(p).visible || !set) continue;
        CString extra;
        // A volume set without formula lines has no line whose value the title could show, so the
        // volume or the amount of the tick is added as text.
        if (vi >= 0 && set->lineCount <= 0 && IsVolSet(set)) {
            const TickRecord& k = Tick(vi);
            extra = set->name == CString(u"VOL") ? CString(u"VOL:") + FormatVolume(k.volume)
                                                 : CString(u"AMOUNT:") + FormatVolumeEx(k.volume * k.price);
        }
        const int i = vi - First();
        auto value = [i](const ZhiBiaoLine& l, double* v) { return ValueAt(l, i, v); };
        DrawSetTitle(dc, set, p, GetPaneY(p), GetChartLeft() + 1, GetChartRight(),
                     vi >= 0 ? std::function<bool(const ZhiBiaoLine&, double*)>(value) : nullptr, extra);
    }
}

// Decided by the mouse position and not by m_fCrossX. A mouse position of -1, which SetIndicator
// sets, is outside every pane and so hides the crosshair.
bool CTickWnd::CrossInPlot(int* pane) const {
    int p = -1, area = -1;
    if (!HitTest(m_ptMouse.x, m_ptMouse.y, &p, &area) || area != 2) return false;
    if (pane) *pane = p;
    return true;
}

bool CTickWnd::CrossTick(int* index) const {
    if (!HasTicks() || m_fCrossX < 0) return false;
    const int i = XToIndex(m_fCrossX);
    if (i < First() || i >= First() + Count()) return false;
    if (index) *index = i;
    return true;
}

// Needs only the mouse over a plot and a tick below it. The tags therefore show with the crosshair
// switched off, while the lines and the info box ask for m_bCross as well.
void CTickWnd::DrawCrossTags(CDC* dc) {
    int pane = 0, i = 0;
    if (!HasTicks() || !CrossInPlot(&pane) || !CrossTick(&i)) return;
    FontScope font(dc, 1);
    const float v = YToPrice(m_fCrossY, pane);
    const ZhiBiaoLineSet* set = PaneSet(pane);
    const IndicatorInfo* row = set ? FindIndicatorInfo(set->name) : nullptr;
    const CString vt = row ? FormatChartNumber(row->valueDecimals, v, m_nDigits) : FormatFloatPrice(m_nDigits, v, true);
    CSize sz = dc->GetTextExtent(vt);
    const int left = ValueTagLeft(sz.cx);
    RECT r{left, m_ptMouse.y - sz.cy, left + sz.cx, m_ptMouse.y};
    // The value tag sits above the mouse and is pushed back into the pane near its top. The time
    // tag is likewise moved left when it would pass the right edge of the plot.
    if (r.top < GetPaneTop(pane)) OffsetRect(&r, 0, GetPaneTop(pane) - r.top);
    if (r.bottom > GetPaneBottom(pane)) OffsetRect(&r, 0, GetPaneBottom(pane) - r.bottom);
    r.right += 5;
    Tag(dc, r, vt);
    TimeParts t;
    SplitUserTime(Tick(i).time, &t);
    CString tt;
    tt.Format(u"%02d:%02d", t.hour, t.minute);
    sz = dc->GetTextExtent(tt);
    RECT tr{m_ptMouse.x, m_nTimeAxisY, m_ptMouse.x + sz.cx, m_nTimeAxisY + 15};
    if (tr.right > GetChartRight()) OffsetRect(&tr, GetChartRight() - tr.right, 0);
    tr.right += 5;
    Tag(dc, tr, tt);
}

void CTickWnd::DrawCrossLines(CDC* dc) {
    if (!HasTicks() || !m_bCross || !CrossInPlot(nullptr)) return;
    HLine(dc, GetChartLeft(), GetChartRight() - 1, m_ptMouse.y, Kind(58));
    VLine(dc, m_ptMouse.x, 0, m_nHeight - 1, Kind(58));
}

// Keeps the info box out from under the mouse: it stays on its side until the mouse enters its
// column, and then changes to the other one and stays there. The side is remembered in
// m_bInfoBoxLeft, which is changed here during painting.
POINT CTickWnd::InfoBoxOrigin() {
    const int y = GetPaneY(0);
    if (m_bInfoBoxLeft) {
        if (m_ptMouse.x <= GetChartLeft() + m_nAxisWidth) {
            m_bInfoBoxLeft = 0;
            return POINT{GetChartRight() - m_nAxisWidth, y};
        }
        return POINT{GetChartLeft(), y};
    }
    if (m_ptMouse.x >= GetChartRight() - m_nAxisWidth) {
        m_bInfoBoxLeft = 1;
        return POINT{GetChartLeft(), y};
    }
    return POINT{GetChartRight() - m_nAxisWidth, y};
}

void CTickWnd::DrawInfoBox(CDC* dc) {
    if (!HasTicks() || !m_bCross || !CrossInPlot(nullptr) || !CrossTick(nullptr)) return;
    DrawInfoRows(dc, InfoBoxOrigin());
}

// Prepares the rows that DrawInfoBox paints later, so it must be called after every change to the
// page, the crosshair or the language, or the box shows old values. The rows come in pairs of
// caption and value: ten rows, and four more with volume and amount for market kinds 1 to 3.
// Without a crosshair tick the list stays empty.
void CTickWnd::UpdateInfoBox() {
    m_infoRows.clear();
    int c = 0;
    if (!HasTicks() || !m_bCross || !CrossInPlot(nullptr) || !CrossTick(&c)) return;
    const TickRecord& k = Tick(c);
    const COLORREF value = Kind(57);
    // The change and the percentage need a previous close that is not zero, which also guards the
    // division. A price of 101 with a close of 100 gives 1.00%.
    const bool ref = !IsNoValue(m_fPreClose) && std::fabs(RoundFloat(4, m_fPreClose)) > 1e-5;
    const COLORREF pc = ref ? CConfig::GetInstance()->GetPriceColor(2, k.price, m_fPreClose) : Colour(36);
    auto add = [&](const CString& t, COLORREF col) { m_infoRows.push_back(InfoRow{t, col}); };
    add(LANG_TEXT(20908), Kind(56));
    add(m_ticks.name, value);
    add(LANG_TEXT(20576), value);
    TimeParts t;
    SplitUserTime(k.time, &t);
    CString s;
    s.Format(u"%02d:%02d", t.hour, t.minute);
    add(s, value);
    add(LANG_TEXT(20580), value);
    add(FormatFloatPrice(m_nDigits, k.price, false), pc);
    add(LANG_TEXT(20912), value);
    add(ref ? FormatFloatPrice(m_nDigits, k.price - m_fPreClose, true) : CString(u"---"), ref ? pc : Colour(36));
    add(LANG_TEXT(20916), 0x1F8EC7);
    CString pct = u"---";
    if (ref) pct.Format(u"%.2f%%", (k.price - m_fPreClose) * 100.0 / m_fPreClose);
    add(pct, ref ? pc : Colour(36));
    const int kind = m_ticks.marketKey[2];
    if (kind >= 1 && kind <= 3) {
        add(LANG_TEXT(20584), value);
        add(FormatVolume(k.volume), value);
        add(LANG_TEXT(kind == 1 ? 20920 : 20924), value);
        add(FormatVolumeEx(k.volume * k.price), value);
    }
}

// Lists the parts of layer 2 that can change with the mouse: the title strips, the tags, the
// crosshair and both places of the info box, since painting may change its side. Call it before
// and after moving the mouse position. Something new painted on layer 2 needs its rectangle here,
// or it leaves traces behind.
void CTickWnd::CollectDynamic(std::vector<RECT>& list) {
    list.push_back(RECT{0, 0, m_nWidth, 14});
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible) list.push_back(RECT{0, GetPaneY(p), m_nWidth, GetPaneY(p) + 14});
    if (m_ptMouse.x < 0) return;
    list.push_back(RECT{GetAxisLeft(), m_ptMouse.y - 100, GetAxisRight(), m_ptMouse.y + 100});
    // The value tag's column in the layouts that put it beside the plot.
    const int col = AxisAtRight() ? (RightPriceLabel() ? GetAxisLeft() : GetChartLeft())
                                  : (RightPriceLabel() ? GetChartRight() - m_nAxisWidth : GetAxisRight() - m_nAxisWidth - 7);
    list.push_back(RECT{col, m_ptMouse.y - m_nAxisWidth, col + m_nAxisWidth + 6, m_ptMouse.y - m_nAxisWidth + 100});
    list.push_back(RECT{GetChartLeft(), m_ptMouse.y, GetChartRight(), m_ptMouse.y + 1});
    list.push_back(RECT{GetChartLeft(), m_nTimeAxisY - 3, GetChartRight() + 6, m_nTimeAxisY + 17});
    list.push_back(RECT{m_ptMouse.x, 0, m_ptMouse.x + 1, m_nHeight});
    list.push_back(RECT{GetChartLeft(), GetPaneY(0), GetChartLeft() + m_nAxisWidth + 1, GetPaneBottom(0)});
    list.push_back(RECT{GetChartRight() - m_nAxisWidth, GetPaneY(0), GetChartRight() + 1, GetPaneBottom(0)});
}

// ---- mouse and keys

void CTickWnd::OnMouseLeave() {
    m_bMouseIn = 0;
    if (m_pScreen) m_pScreen->InvalidateWnd(2, this);
}

// A line is hit when the point is at most 5 pixels from one of its segments, and a box when the
// point is inside it. Segments with a missing value at either end are skipped. Volume bars are
// tested as lines from their value to zero.
bool CTickWnd::HitTestIndicator(ZhiBiaoLineSet* set, int pane, int x, int y) const {
    if (!set || !HasTicks()) return false;
    auto Y = [&](double v) { return ToIntWithTolerance(PriceToY(static_cast<float>(v), pane)); };
    for (int li = 0; li < set->lineCount; ++li) {
        const ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(li)];
        const int from = std::max(l.line.first, 0), to = std::min({l.line.last + 1, Count(), l.GetAllocated()});
        if (!l.line.line) continue;
        if (l.drawStyle == 0 && l.line.kind == FORMULA_DRAW_STICKLINE) {
            if (ForEachBox(l, from, to, [&](int i) { return ToIntWithTolerance(IndexToX(First() + i)); }, Y,
                           [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }))
                return true;
            continue;
        }
        for (int i = from; i + 1 < to; ++i) {
            if (!std::isfinite(l.line.line[i]) || !std::isfinite(l.line.line[i + 1])) continue;
            const int x1 = ToIntWithTolerance(IndexToX(First() + i)), x2 = ToIntWithTolerance(IndexToX(First() + i + 1));
            if (PointToSegmentDistance(x, y, x1, Y(l.line.line[i]), x2, Y(l.line.line[i + 1])) <= 5) return true;
        }
    }
    if (IsVolSet(set))
        for (int i = First(); i < First() + Count(); ++i) {
            const int xi = ToIntWithTolerance(IndexToX(i));
            const double v = set->name == CString(u"AMOUNT") ? static_cast<double>(Tick(i).volume) * Tick(i).price
                                                               : Tick(i).volume;
            if (PointToSegmentDistance(x, y, xi, Y(v), xi, Y(0)) <= 5) return true;
        }
    return false;
}

// The pane is found from the remembered mouse position and the line from the given point. A click
// anywhere in a sub-pane makes it the active one, but it is selected only if a line was hit. Any
// earlier selection is dropped first, and the caller has to redraw.
void CTickWnd::SelectAt(int x, int y) {
    m_nSelPane = -1;
    m_pSelSet = nullptr;
    int pane = -1, area = -1;
    if (!HasTicks() || !HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area) || pane < 1) return;
    if (HitTestIndicator(PaneSet(pane), pane, x, y)) {
        m_nSelPane = pane;
        m_pSelSet = PaneSet(pane);
    }
    m_nActiveSub = pane;
    if (m_pOwner) m_pOwner->RebuildSwitchTabs();
}

void CTickWnd::DragTo(int x) {
    // Only whole ticks are moved, and m_nDragX advances by just the pixels used, so the rest
    // counts towards the next move. At step 4 a drag of 10 pixels moves 2 ticks and leaves 2
    // pixels over.
    const int n = static_cast<int>((x - m_nDragX) / m_fStepWidth);
    if (n == 0) return;
    // A further drag to the left is dropped when the first tick is still the one noted at the last
    // step.
    if (n < 0 && !m_bDragRight && m_nDragStartId == static_cast<int>(Tick(First()).index)) return;
    m_nDragX += static_cast<int>(n * m_fStepWidth);
    m_bDragRight = n > 0;
    m_nDragStartId = static_cast<int>(Tick(First()).index);
    bool loaded = false;
    if (n > 0) {
        if (m_nRightMargin == 0) {
            if (n < Count())
                loaded = SetAnchor(static_cast<int>(Tick(First() + Count() - n - 1).index), 0, 0);
            else
                MoveBackward();
        } else {
            // With a margin open, a drag to the right first closes it by the same number of
            // columns. The page is then extended to the left if the array holds enough earlier
            // ticks, and otherwise the newest page is loaded again for the smaller margin.
            m_nRightMargin = std::max(0, m_nRightMargin - n);
            if (First() - m_ticks.firstFilledIndex >= n) {
                loaded = SetAnchor(static_cast<int>(Tick(First() - n).index), 0, 1);
                if (!loaded) loaded = SetAnchor(-1, 0, 0);
            } else {
                loaded = SetAnchor(-1, 0, 0);
            }
        }
    } else if (FollowsNewest()) {
        // There is nothing newer to show, so the drag opens the margin on the right; n is negative
        // here, so it grows. It stops two columns short of the capacity, and no load is needed.
        m_nRightMargin -= n;
        if (m_nRightMargin >= GetCapacity()) m_nRightMargin = GetCapacity() - 2;
    } else if (-n < Count()) {
        loaded = SetAnchor(static_cast<int>(Tick(First() - n).index), 0, 1);
    } else {
        MoveForward();
    }
    if (loaded) UpdateInfoBox();
    Redraw();
}

void CTickWnd::OnMouseMove(int x, int y) {
    m_bMouseIn = 1;
    // Windows can send a move without a change of position, and there would be nothing to repaint.
    if (x == m_ptMouse.x && y == m_ptMouse.y) return;
    // During a drag on the time strip neither the crosshair nor the remembered mouse position
    // follows the mouse.
    if (m_bDragAxis) {
        if (HasTicks()) DragTo(x);
        return;
    }
    for (CDrawLineMgr* m : ShownLineMgrs()) m->OnMouseMove(x, y);
    std::vector<RECT> rects;
    if (m_bBoxSelect) {
        // The edges are collected before and after the end point moves, so the old outline is
        // wiped and the new one drawn. CollectDynamic is called twice below for the same reason.
        AddBoxEdges(rects);
        m_ptBoxEnd = POINT{x, y};
        AddBoxEdges(rects);
    }
    for (int p = 1; p <= 4; ++p) {
        if (!Pane(p).visible) continue;
        for (TitleItem& it : Pane(p).titleItems) {
            const bool in = x >= it.rect.left && x < it.rect.right && y >= it.rect.top && y < it.rect.bottom;
            if ((it.hovered != 0) != in) {
                it.hovered = in;
                rects.push_back(it.rect);
            }
        }
    }
    CollectDynamic(rects);
    m_ptMouse = POINT{x, y};
    m_fCrossX = x;
    m_fCrossY = y;
    UpdateInfoBox();
    CollectDynamic(rects);
    if (m_pScreen)
        for (const RECT& r : rects)
            if (r.right > r.left && r.bottom > r.top) m_pScreen->InvalidateWnd(2, this, &r);
}

BOOL CTickWnd::OnSetCursor(int x, int y) {
    const bool onStrip = y >= m_nTimeAxisY && y < m_nTimeAxisY + 15 && x >= GetChartLeft() && x < GetChartRight();
    // The cursor stays the same for a whole drag, even when the mouse leaves the strip, but
    // without a drag it appears only above the strip.
    if ((m_bLButtonDown && m_bDragAxis) || (!m_bLButtonDown && onStrip && HasTicks())) {
        // The program's left-right cursor file; the system shape when it cannot be read.
        static const HCURSOR strip = LoadCursorFromFileW(platform::PathJoin(GetAppDir() + u"cursor", u"hLeftright.cur").GetString());
        SetCursor(strip ? strip : LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    BOOL taken = FALSE;
    for (CDrawLineMgr* m : ShownLineMgrs())
        if (m->OnSetCursor()) taken = TRUE;
    return taken;
}

void CTickWnd::OnMouseEnter() {
    m_bMouseIn = 1;
    for (CDrawLineMgr* m : ShownLineMgrs()) m->ClipCursorToPane();
}

void CTickWnd::OnMouseWheel(int delta) {
    // Only the low 16 bits are read, as a signed number, so a delta that arrives as an unsigned
    // word still counts as turning back.
    if (static_cast<std::int16_t>(delta) > 0)
        ZoomIn();
    else if (delta != 0)
        ZoomOut();
}

// The press goes first to the time strip, which takes it alone. Otherwise the indicator under the
// mouse is selected, then the drawing tools and the title items are asked, and a selection box
// starts only if neither took the press. The button flag is set even without ticks, so that it
// matches OnLButtonUp.
void CTickWnd::OnLButtonDown(int x, int y) {
    m_bLButtonDown = 1;
    if (!HasTicks()) return;
    if (y >= m_nTimeAxisY && y < m_nTimeAxisY + 15 && x >= GetChartLeft() && x < GetChartRight()) {
        m_bDragAxis = 1;
        m_nDragX = x;
        m_nDragStartId = 0;
        return;
    }
    SelectAt(x, y);
    bool drawing = false;
    for (CDrawLineMgr* m : ShownLineMgrs())
        if (m->OnLButtonDown(x, y)) drawing = true;
    bool taken = false;
    for (int p = 1; p <= 4 && !taken; ++p) {
        if (!Pane(p).visible) continue;
        for (TitleItem& it : Pane(p).titleItems) {
            if (x < it.rect.left || x >= it.rect.right || y < it.rect.top || y >= it.rect.bottom) continue;
            it.checked = !it.checked;
            // A click on the name item also selects the indicator and posts the same command as a
            // double click on one of its lines.
            if (it.nameItem) {
                m_nSelPane = p;
                m_pSelSet = PaneSet(p);
                if (m_pOwner) m_pOwner->PostViewCommand(33416);
            }
            taken = true;
            break;
        }
    }
    if (!taken && !drawing) {
        m_bBoxSelect = 1;
        m_ptBoxStart = m_ptBoxEnd = POINT{x, y};
    }
    Redraw();
}

// The button flag and the strip drag are ended before the test for ticks, so a page that was lost
// during the drag cannot leave the chart stuck in it.
void CTickWnd::OnLButtonUp(int x, int y) {
    m_bLButtonDown = 0;
    if (m_bDragAxis) {
        m_bDragAxis = 0;
        Redraw();
    }
    if (!HasTicks()) return;
    if (m_bBoxSelect) {
        // The rectangle only marks a region while the button is held.
        std::vector<RECT> rects;
        AddBoxEdges(rects);
        m_bBoxSelect = 0;
        if (m_pScreen)
            for (const RECT& r : rects) m_pScreen->InvalidateWnd(2, this, &r);
        return;
    }
    for (CDrawLineMgr* m : ShownLineMgrs()) m->OnLButtonUp(x, y);
}

// Switches the crosshair on or off wherever the click falls and stores that in the shared state.
// If the click also hits an indicator line, the indicator is selected and its command posted.
void CTickWnd::OnLButtonDblClk(int x, int y) {
    m_bCross = !m_bCross;
    WriteChartState(nullptr);
    UpdateInfoBox();
    m_nSelPane = -1;
    m_pSelSet = nullptr;
    int pane = -1, area = -1;
    if (!HasTicks() || !HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area)) {
        Redraw();
        return;
    }
    if (pane >= 1) {
        if (HitTestIndicator(PaneSet(pane), pane, x, y)) {
            m_nSelPane = pane;
            m_pSelSet = PaneSet(pane);
            if (m_pOwner) m_pOwner->PostViewCommand(33416);
        }
        m_nActiveSub = pane;
        if (m_pOwner) m_pOwner->RebuildSwitchTabs();
    }
    Redraw();
}

void CTickWnd::OnRButtonDown(int x, int y) {
    SelectAt(x, y);
    Redraw();
}

void CTickWnd::OnRButtonUp(int x, int y) {
    if (!HasTicks()) return;
    // The drawing tools are asked first, and the first one that takes the click ends the search;
    // the context menu opens only if none does.
    for (CDrawLineMgr* m : ShownLineMgrs())
        if (m->OnRButtonUp(x, y)) return;
    if (m_pOwner) m_pOwner->ShowContextMenu(x, y);
}

// Moves the crosshair by one tick with the arrow keys. The first press only switches it on, at the
// last tick for left and at the first for right. At the edge of the page the page itself moves by
// one tick, and the crosshair stays at that edge.
void CTickWnd::CrossStep(bool left) {
    if (!HasTicks()) return;
    int c = 0;
    if (!m_bCross) {
        m_bCross = 1;
        WriteChartState(nullptr);
        c = left ? First() + Count() - 1 : First();
    } else {
        c = XToIndex(m_fCrossX);
        const bool inside = m_fCrossX >= 0 && c >= First() && c < First() + Count();
        if (!inside) {
            c = First() + Count() - 1;
        } else if (left && c == First()) {
            if (m_nAnchorId == 0) return;
            // On a page of 500 to 599 with the crosshair at 500, the new page ends at 598 and so
            // begins at 499. A page of a single tick has no tick before the last to anchor at, so
            // its own tick is used and excluded. If the page could not be loaded the crosshair
            // stays where it is.
            const bool moved = Count() > 1 ? SetAnchor(static_cast<int>(Tick(First() + Count() - 2).index), 0, 0)
                                           : SetAnchor(static_cast<int>(Tick(First()).index), 1, 0);
            if (!moved) return;
            c = First();
        } else if (!left && c == First() + Count() - 1) {
            if (FollowsNewest()) return;
            const bool moved = Count() > 1 ? SetAnchor(static_cast<int>(Tick(First() + 1).index), 0, 1)
                                           : SetAnchor(static_cast<int>(Tick(First()).index), 1, 1);
            if (!moved) return;
            c = First() + Count() - 1;
        } else {
            c += left ? -1 : 1;
        }
    }
    // Taken after any load, because the slot of a tick and its column both depend on the page now
    // shown. The height is the price in pane 0, so the keys always put the crosshair on the price
    // line.
    m_fCrossX = IndexToX(c);
    m_fCrossY = PriceToY(Tick(c).price, 0);
    m_ptMouse = POINT{static_cast<int>(m_fCrossX), static_cast<int>(m_fCrossY)};
    UpdateInfoBox();
    Redraw();
    if (m_pScreen) {
        // The real mouse pointer is moved along to the tick. If it stayed behind, the next small
        // movement would pull the crosshair back to its old place.
        POINT pt = m_pScreen->WndToScreen(this, m_ptMouse.x, m_ptMouse.y);
        m_pScreen->ClientToScreen(&pt);
        ::SetCursorPos(pt.x, pt.y);
    }
}

void CTickWnd::OnKeyDown(UINT vk) {
    // Keys handled by the common code never reach the switch below, so a key added here has no
    // effect if CommonKey already takes it.
    if (CommonKey(vk)) return;
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
            CrossStep(vk == VK_LEFT);
            return;
        case VK_UP:
            ZoomIn();
            return;
        case VK_DOWN:
            ZoomOut();
            return;
        default:
            return;
    }
}
