// The chart's life, its loading of bars, quotes and overlay bars, data notifications, the
// time-axis synchronisation, its settings and its chart-state string.
#include "chart/KLineWnd.h"

#include <optional>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/KLineChartState.h"
#include "chart/DrawLineMgr.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/VirtualScreen.h"
#include "core/Config.h"
#include "core/ConfigBlobs.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "core/XmlDoc.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaHost.h"
#include "platform/DecimalText.h"
#include "platform/AppDir.h"
#include "platform/Utf.h"

namespace {

// Shared by the charts: WriteChartState(nullptr) replaces it, and a chart without a usable state
// of its own starts from it. It carries neither overlay products nor drawn lines.
std::vector<std::uint8_t> g_kLineWndLastState;

CKLineData& KLineWndStore() { return CData::GetInstance()->GetKLineData(); }

// The periods whose length is a count the user chooses: 15 days, 16 minutes, 17 hours.
bool IsCustomPeriod(int p) { return p == 15 || p == 16 || p == 17; }

// Periods of a day or longer stay out of the time-axis synchronisation, both as leader and as
// follower.
bool SyncPeriod(int p) { return !(p == 5 || p == 6 || p == 7 || p == 8 || p == 15); }

}  // namespace

// A month counts as 28 days and a year as 365, so these are spans for estimating bar counts, not
// calendar lengths. A custom count below 1 is taken as 1, which keeps the result usable as a
// divisor.
int KLinePeriodSeconds(int period, int n) {
    switch (period) {
        case 35: return 60;
        case 36: return 180;
        case 1: return 300;
        case 2: return 900;
        case 3: return 1800;
        case 4: return 3600;
        case 37: return 7200;
        case 38: return 14400;
        case 5: return 86400;
        case 6: return 604800;
        case 7: return 2419200;
        case 8: return 31536000;
        case 16: return std::max(n, 1) * 60;
        case 17: return std::max(n, 1) * 3600;
        case 15: return std::max(n, 1) * 86400;
        default: return 86400;
    }
}

// Holds plain pointers and owns nothing: Create adds a chart, Detach takes it out.
std::vector<CKLineWnd*>& CKLineWnd::KLineWndList() {
    static std::vector<CKLineWnd*> list;
    return list;
}

CKLineWnd::CKLineWnd() {
    m_font.CreateFont(-18, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"微软雅黑");
    // A count of -1 marks a series that holds nothing to show; the loading code sets it again
    // whenever a load fails.
    m_Series.shownCount = -1;
    m_Quote.valid = 0;
}

CKLineWnd::~CKLineWnd() {
    m_Gif.Stop();
    if (m_bData) CancelRequest();
    // Leaves the shared list, so that another chart's synchronisation cannot reach a destroyed
    // window.
    Detach();
}

void CKLineWnd::Detach() {
    auto& list = KLineWndList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Withdraws the chart's last data request. Nothing is sent when no request was made, there is no
// data connection or the product is unknown. m_nReqId keeps its value, and the next load passes it
// on as the previous request.
void CKLineWnd::CancelRequest() {
    if (m_nReqId == 0) return;
    CDataInterface* di = CDataInterface::GetInstance();
    if (!di || (!di->HasHistory() && !di->HasMarket())) return;
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info)) return;
    ReqCancelRecord rec{static_cast<std::int32_t>(info.Key()), m_nId, m_nReqId};
    WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_nReqId, m_nId);
    di->ReqCancel(rec);
}

// Builds the five panes (0 the main chart, 1 to 4 the sub-panes) and the four sub-pane indicator
// sets before the state is applied, because applying it indexes both. The set of pane p is
// m_vecSubSet[p - 1].
void CKLineWnd::Create(CVirtualScreen* screen, int cx, int cy) {
    m_pScreen = screen;
    m_nWidth = cx;
    m_nHeight = cy;
    m_bActive = FALSE;
    m_bData = FALSE;
    m_nReqId = 0;
    m_bTimeAxisSync = FALSE;
    m_pSelOverlay = nullptr;
    m_vecPane.clear();
    for (int i = 0; i < 5; ++i) {
        auto pane = std::make_unique<KLinePane>();
        pane->gridLines = i == 0 ? 4 : 3;
        pane->weight = i == 0 ? 3.0 : 0.8;
        pane->visible = i == 0;
        if (i > 0) {
            pane->hasSplitter = TRUE;
            pane->splitter = std::make_unique<CVirtualSplitterWnd>();
            // The splitter's id is the index of the pane it belongs to; the main pane has none.
            pane->splitter->m_nID = static_cast<UINT>(i);
            pane->splitter->m_pHandler = this;
            pane->splitter->m_color = 0xFFFFFF;
            screen->AddWnd(pane->splitter.get(), this, FALSE, RECT{0, 0, 0, 0});
        }
        m_vecPane.push_back(std::move(pane));
    }
    m_vecSubSet.clear();
    for (int i = 0; i < 4; ++i) m_vecSubSet.push_back(std::make_unique<ZhiBiaoLineSet>());
    m_ptMouse = POINT{-1, -1};
    m_dCrossY = -1;
    m_bRangeSel = m_bDragging = m_bMouseIn = m_bLButtonDown = FALSE;
    m_nSelPane = -1;
    m_pSelSet = nullptr;
    m_nActivePane = -1;
    m_nAxisWidth = datasvc::LangType() == 3 ? 75 : 60;
    // With no string given, this takes the last state written by a chart, or the defaults.
    ApplyChartState(nullptr, 0);
    // Timer 0 carries out pending reloads twice a second; timer 1 drives the loading picture every
    // 100 ms.
    m_nTimer0 = screen->SetWndTimer(this, 0, 500);
    m_nTimer1 = screen->SetWndTimer(this, 1, 100);
    CString gif = GetAppDir();
    gif += u"load.gif";
    m_Gif.LoadFile(gif);
    KLineWndList().push_back(this);
    ApplyTheme();
}

void CKLineWnd::ApplyTheme() {
    const COLORREF c = CConfig::GetInstance()->IsWhiteSkin() ? 0x1A1A1A : 0xFFFFFF;
    for (auto& p : m_vecPane)
        if (p->splitter && p->visible) p->splitter->m_color = c;
    for (CDrawLineMgr* m : m_pDrawLineMgr)
        if (m) m->ApplyTheme();
}

// Managers of the visible panes, main pane first. Empty until the five panes exist.
std::vector<CDrawLineMgr*> CKLineWnd::ShownDrawLineMgrs() const {
    std::vector<CDrawLineMgr*> out;
    if (m_vecPane.size() != 5) return out;
    for (int p = 0; p < 5; ++p)
        if (m_pDrawLineMgr[p] && m_vecPane[static_cast<std::size_t>(p)]->visible) out.push_back(m_pDrawLineMgr[p]);
    return out;
}

void CKLineWnd::Redraw() {
    // -1 asks for the pane to be drawn again from its first bar, where UpdateDataForProduct may
    // ask for the last bars alone.
    for (auto& p : m_vecPane)
        if (p->visible) p->nRepaintFrom = -1;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CKLineWnd::InvalidateList(int layer, const std::vector<RECT>& rects) {
    if (!m_pScreen) return;
    // Empty rectangles are skipped, so the collecting methods may hand over labels that have no
    // extent.
    for (const RECT& r : rects)
        if (r.right > r.left && r.bottom > r.top) m_pScreen->InvalidateWnd(layer, this, &r);
}

// The position of the current period in a fixed order, from one minute up to the custom counts:
// period 35 gives 0 and period 5 gives 8. A period outside the table, such as 8, gives 14.
int CKLineWnd::GetPeriodIndex() const {
    static constexpr int kOrder[14] = {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15};
    for (int i = 0; i < 14; ++i)
        if (kOrder[i] == m_nPeriod) return i;
    return 14;
}

// ---- product and bars

void CKLineWnd::SetProduct(int nId, BOOL bKeepLines) {
    m_bData = TRUE;
    m_nId = nId;
    m_nDigits = GetPriceDigits(nId);
    // A product cannot overlay itself: if the new one was an overlay it is taken out, and the
    // selection pointer is cleared before the object goes. Without overlays the coordinate type
    // returns to 0.
    for (auto it = m_vecOverlay.begin(); it != m_vecOverlay.end(); ++it) {
        if ((*it)->id != nId) continue;
        if (m_pSelOverlay == it->get()) m_pSelOverlay = nullptr;
        m_vecOverlay.erase(it);
        if (m_vecOverlay.empty()) m_nCoordType = 0;
        break;
    }
    LoadReferenceLines();
    // The new product opens at its newest bars, which is no page movement for other charts to
    // follow.
    if (m_bTimeAxisSync) m_bSyncPending = FALSE;
    m_bAlignAnchor = FALSE;
    m_nAnchorTime = 0;
    m_bExcludeAnchor = FALSE;
    m_bForward = FALSE;
    if (LoadData(0, TRUE, TRUE, FALSE)) UpdateInfoBox();
    if (m_pTradeLineMgr) m_pTradeLineMgr->Reload(nId);
    // A restored page's lines fill only the panes without a file (a reconnection or a page of
    // an earlier day never hides a line its file holds).
    if (!bKeepLines || m_bStateLinesPending) {
        for (CDrawLineMgr* m : m_pDrawLineMgr)
            if (m) m->LoadLines();
        // Runs after the managers have loaded, since it skips a pane whose manager found a line
        // file.
        AdoptStateLines();
    }
    Redraw();
}

// Computes one indicator over the visible bars. Without a name or bars it returns false and leaves
// the set as it was; after a failed computation the set is cleared, yet it still gets its default
// colours.
bool CKLineWnd::ComputeIndicator(ZhiBiaoLineSet* set) {
    if (!set || set->name.IsEmpty() || !HasBars()) return false;
    SetFormulaTimeZone(GetUserTimeZone());
    const int first = FirstVisible();
    const bool ok = KLineWndStore().ComputeFormular(set->name, m_Series.bars.data(), m_nPeriod, first, first + VisibleCount(),
                                            m_Series.firstFilledIndex, set);
    if (!ok) set->Clear();
    AssignDefaultColors(set);
    return ok;
}

// Fetches the page of bars at the anchor, then the quote, indicators, scales and overlays that
// depend on it. Mode 0 is a normal load; mode 1 is the second pass it starts itself when a page
// comes up short. Returns FALSE, with shownCount at -1, when there is nothing to show.
BOOL CKLineWnd::LoadData(int mode, BOOL bRequest, BOOL bOverlayRequest, BOOL bNoRefresh) {
    // An inactive chart gives up its bars; SetActive loads them again.
    if (!m_bActive) {
        m_Series.shownCount = -1;
        return FALSE;
    }
    // The right margin takes at most half the chart: one zoomed in, or made narrower when the page
    // is laid out again with more charts, still shows its bars rather than a single one.
    const int capacity = GetVisibleCapacity();
    // With room for 100 bars and a margin of 10, 90 are wanted; with room for 12, the margin
    // shrinks to 6 and 6 are wanted.
    int wanted = std::max(capacity - std::min(m_nRightSpace, capacity / 2), 1);
    // The store returns the anchor bar as well, so one more is asked for and dropped again below.
    if (m_bExcludeAnchor) ++wanted;
    QuoteRequestBlock req;
    if (bRequest) {
        // The block names the request it replaces beside the new one.
        req.prevRequestId = m_nReqId;
        req.newRequestId = CDataInterface::NextRequestId();
        m_nReqId = req.newRequestId;
    }
    const int n = m_nPeriod == 16 ? m_nMinuteN : m_nPeriod == 17 ? m_nHourN : m_nPeriod == 15 ? m_nDayN : 0;
    // The sign of the count gives the direction: positive loads forward from the anchor, negative
    // backward. An anchor of 0 stands for the newest bars.
    const bool got = KLineWndStore().GetOneKLine(m_nId, m_nPeriod, static_cast<std::uint32_t>(m_nAnchorTime),
                                         m_bForward ? wanted : -wanted, &m_Series, bRequest ? &req : nullptr,
                                         bRequest != FALSE, n, bNoRefresh != FALSE, m_bAlignAnchor != FALSE);
    if (!got || m_Series.shownCount <= 0) {
        m_Series.shownCount = -1;
        if (m_pScreen) {
            // The picture's target is in screen-window coordinates, so the chart's origin is
            // added; OnTimer invalidates the same area in the chart's own coordinates.
            const SIZE sz = m_Gif.GetFrameSize();
            const POINT o = m_pScreen->GetWndOrigin(this);
            const RECT r{o.x + (m_nWidth - sz.cx) / 2, o.y + (m_nHeight - sz.cy) / 2, o.x + (m_nWidth + sz.cx) / 2,
                         o.y + (m_nHeight + sz.cy) / 2};
            m_Gif.SetTargetRect(m_pScreen->GetSafeHwnd(), r);
        }
        m_Gif.Play();
        return FALSE;
    }
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_Quote, nullptr, false)) m_Quote.valid = 0;
    if (mode == 0) {
        // Too few bars at an anchor means the data ended in that direction. The page is then
        // filled from its outermost bar the other way: if 90 are wanted forward and 30 come, the
        // last of the 30 becomes the anchor and 90 are loaded backward. At anchor 0 there is
        // nothing on the other side to load.
        if (m_Series.shownCount < wanted && m_nAnchorTime != 0) {
            m_nSavedAnchor[0] = m_bAlignAnchor;
            m_nSavedAnchor[1] = m_nAnchorTime;
            m_nSavedAnchor[2] = m_bExcludeAnchor;
            m_bAlignAnchor = FALSE;
            m_bExcludeAnchor = FALSE;
            m_nAnchorTime = m_bForward ? Bar(FirstVisible() + VisibleCount() - 1).time : Bar(FirstVisible()).time;
            m_bForward = !m_bForward;
            // The second pass sends no new bar request and, being mode 1, cannot turn round again.
            return LoadData(1, FALSE, TRUE, bNoRefresh);
        }
        // Drops the extra anchor bar. Forward it is the first, so the start index moves up by one;
        // backward it is the last, so a smaller count is enough.
        if (m_bExcludeAnchor && m_Series.shownCount > 1) {
            if (m_bForward) ++m_Series.firstShownIndex;
            --m_Series.filledCount;
            --m_Series.shownCount;
            // Backward, the dropped bar is the last one: the page no longer ends at the newest bar.
            if (!m_bForward) m_Series.endsAtNewest = 0;
        }
    } else {
        // The second pass puts back the anchor and direction that were asked for, so a later
        // reload starts from the same place.
        m_bAlignAnchor = m_nSavedAnchor[0];
        m_nAnchorTime = m_nSavedAnchor[1];
        m_bExcludeAnchor = m_nSavedAnchor[2];
        m_bForward = !m_bForward;
    }
    // The store's high and low cover the bars it returned; recompute them over what is shown now.
    {
        // The seeds lie far outside real prices, so the first bar replaces them. The close is
        // compared too, in case it lies outside the bar's own high and low.
        float hi = -1e30f, lo = 1e30f, vol = 0, amt = 0;
        for (int i = FirstVisible(); i < FirstVisible() + VisibleCount(); ++i) {
            const KLineBar& b = Bar(i);
            hi = std::max({hi, b.high, b.close});
            lo = std::min({lo, b.low, b.close});
            vol = std::max(vol, b.volume);
            amt = std::max(amt, b.amount);
        }
        m_Series.highPrice = hi;
        m_Series.lowPrice = lo;
        m_Series.highVolume = vol;
        m_Series.highAmount = amt;
        m_Series.firstShownTime = static_cast<std::uint32_t>(Bar(FirstVisible()).time);

    }
    // A page that reaches the newest bar loses its anchor, so that the next load follows new bars
    // instead of staying at a fixed time.
    if (m_Series.endsAtNewest) {
        m_bAlignAnchor = FALSE;
        m_nAnchorTime = 0;
        m_bExcludeAnchor = FALSE;
        m_bForward = FALSE;
        const float p = m_Quote.quote.price;
        // The live price may run ahead of the last bar, so it widens the range. A price that
        // rounds to zero at four decimals, such as 0.00004, is ignored.
        if (m_Quote.valid && !IsNoValue(p) && std::fabs(std::round(p * 10000.0) / 10000.0) > 1e-5) {
            m_Series.highPrice = std::max(m_Series.highPrice, p);
            m_Series.lowPrice = std::min(m_Series.lowPrice, p);
        }
    }
    for (int p = 1; p <= 4; ++p)
        if (m_vecPane[static_cast<std::size_t>(p)]->visible) ComputeIndicator(m_vecSubSet[static_cast<std::size_t>(p - 1)].get());
    for (auto& s : m_listOverlaySet) ComputeIndicator(s.get());
    for (int p = 0; p < 5; ++p) CalcScales(p);
    // Overlays come after the chart's own bars because their range is taken from them. Their
    // prices then need the main pane's scale worked out a second time.
    if (!m_vecOverlay.empty()) {
        for (auto& o : m_vecOverlay) LoadOverlayBars(o->id == m_nId ? 0 : o->id, bOverlayRequest);
        CalcScales(0);
    }
    m_Gif.Stop();
    // Other charts follow only when the user moved this one; a plain data update leaves the flag
    // clear and so moves nobody.
    if (m_bTimeAxisSync && m_bSyncPending) SyncOtherWindows();
    return TRUE;
}

// Moves the page to another anchor. Returns FALSE without loading when the anchor, its exclusion
// and the direction are unchanged; the flags are compared as truth values because any non-zero
// BOOL counts as set.
BOOL CKLineWnd::Reload(int anchorTime, BOOL bExcludeAnchor, BOOL bForward) {
    if (anchorTime == m_nAnchorTime && (bExcludeAnchor != 0) == (m_bExcludeAnchor != 0) &&
        (bForward != 0) == (m_bForward != 0))
        return FALSE;
    // Must come before the load, which carries out the synchronisation at its end.
    MarkSyncPending();
    m_bAlignAnchor = FALSE;
    m_nAnchorTime = anchorTime;
    m_bExcludeAnchor = bExcludeAnchor;
    m_bForward = bForward;
    return LoadData(0, TRUE, TRUE, FALSE);
}

// Loads an overlay's bars for the time span now on the page, so the chart's own bars must be
// loaded first. On failure the overlay stays listed with a count of -1.
BOOL CKLineWnd::LoadOverlayBars(int id, BOOL bRequest) {
    OverlayProduct* o = nullptr;
    for (auto& p : m_vecOverlay)
        if (p->id == id) o = p.get();
    if (!o) return FALSE;
    if (!m_bActive || !HasBars()) {
        o->series.shownCount = -1;
        return FALSE;
    }
    const int span = KLinePeriodSeconds(m_nPeriod, m_nPeriod == 16 ? m_nMinuteN : m_nPeriod == 17 ? m_nHourN : m_nDayN);
    const int last = FirstVisible() + VisibleCount() - 1;
    // Counts period slots, not bars. Daily bars from day 19000 to day 19010 give 10 + 2 = 12,
    // enough for both ends and one to spare.
    int n = Bar(last).time / span - Bar(FirstVisible()).time / span + 2;
    QuoteRequestBlock req;
    if (bRequest) {
        req.prevRequestId = o->reqId;
        req.newRequestId = CDataInterface::NextRequestId();
        // An overlay keeps its own request id, separate from the chart's.
        o->reqId = req.newRequestId;
    }
    const int nn = m_nPeriod == 16 ? m_nMinuteN : m_nPeriod == 17 ? m_nHourN : m_nPeriod == 15 ? m_nDayN : 0;
    int i = last;
    bool ok = false;
    // If nothing is found up to the last bar's time, the search steps back one bar and asks for
    // one fewer, until the overlay has data or the page is used up.
    while (n > 0 && i >= FirstVisible()) {
        if (KLineWndStore().GetOneKLine(o->id, m_nPeriod, static_cast<std::uint32_t>(Bar(i).time), -n, &o->series,
                                bRequest ? &req : nullptr, bRequest != FALSE, nn, false, false) &&
            o->series.shownCount > 0) {
            ok = true;
            break;
        }
        --n;
        --i;
    }
    if (ok && i >= FirstVisible() && n != 0) return TRUE;
    o->series.shownCount = -1;
    return FALSE;
}

// Handles a data notification. Id -1 concerns the whole chart and redraws it; the chart's own
// product takes the finer path of UpdateDataForProduct; an overlay's id reloads that overlay and
// the main scale. Other ids are ignored. bActive decides whether the reload also sends requests.
void CKLineWnd::UpdateData(int nID, BOOL bActive) {
    WriteLog(5, u"CKLineWnd::UpdateData  nID=%d, bActive=%d, m_bData=%d, m_nId=%d", nID, bActive, m_bData, m_nId);
    if (nID == -1) {
        if (LoadData(0, bActive, FALSE, FALSE)) UpdateInfoBox();
        Redraw();
        return;
    }
    if (m_bData && nID == m_nId) {
        UpdateDataForProduct(bActive);
        return;
    }
    for (auto& o : m_vecOverlay) {
        if (o->id != nID) continue;
        LoadOverlayBars(nID, bActive);
        if (HasBars()) CalcScales(0);
        Redraw();
        return;
    }
}

// Repaints as little as possible after a tick. It notes scales and label areas before the load and
// compares afterwards: if the page still starts at the same bar, a pane whose scale held gets only
// its last bars redrawn. Overlays, a moved page or too few bars lead to a full redraw.
void CKLineWnd::UpdateDataForProduct(BOOL bActive) {
    const bool noOverlay = m_vecOverlay.empty();
    const int oldCount = VisibleCount();
    // With fewer than two bars there is nothing to compare against, and the test after the load
    // then chooses the full redraw.
    const int oldFirstTime = oldCount >= 2 ? Bar(FirstVisible()).time : 0;
    double oldMin[5], oldMax[5];
    for (int p = 0; p < 5; ++p) {
        oldMin[p] = m_vecPane[static_cast<std::size_t>(p)]->min;
        oldMax[p] = m_vecPane[static_cast<std::size_t>(p)]->max;
    }
    std::vector<RECT> layer1, layer2;
    // Where the labels stand now has to be collected before the load moves them, or the old ones
    // would stay on the screen.
    if (noOverlay) {
        CollectExtremeLabelRects(layer1);
        CollectQuoteMarkRects(layer2);
        CollectMainTitleRects(layer2);
        for (int p = 1; p <= 4; ++p) CollectSubTitleRects(layer2, p);
        CollectCrossLabelRects(layer2);
        CollectCrossLineRects(layer2);
        CollectInfoBoxRect(layer2);
    }
    if (LoadData(0, bActive, TRUE, FALSE)) UpdateInfoBox();
    // The first bars to arrive have every indicator worked out again and the whole chart drawn.
    if (!m_bFirstData && HasBars()) {
        m_bFirstData = TRUE;
        RecalcAllIndicators();
        Redraw();
        return;
    }
    if (!(noOverlay && oldCount >= 2 && HasBars() && Bar(FirstVisible()).time == oldFirstTime)) {
        Redraw();
        return;
    }
    std::vector<RECT> layer0;
    const int w = m_nBarWidth;
    for (int p = 0; p < 5; ++p) {
        KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
        if (!pane.visible) continue;
        bool whole = false;
        if (p == 0) {
            for (auto& s : m_listOverlaySet)
                for (int k = 0; k < std::max(s->lineCount, 0); ++k)
                    if (s->lines[static_cast<std::size_t>(k)].line.backset) whole = true;
        } else {
            ZhiBiaoLineSet* s = m_vecSubSet[static_cast<std::size_t>(p - 1)].get();
            for (int k = 0; k < std::max(s->lineCount, 0); ++k)
                if (s->lines[static_cast<std::size_t>(k)].line.backset) whole = true;
        }
        // The tolerance is two places finer than the axis shows: 2 digits give 0.0001. A smaller
        // shift of the scale does not force the whole pane to be redrawn.
        const int d = m_nCoordType == 1 ? 2 : m_nDigits;
        const double tol = std::pow(10.0, -(d + 2));
        if (std::fabs(pane.min - oldMin[p]) > tol || std::fabs(pane.max - oldMax[p]) > tol) whole = true;
        if (whole) {
            layer0.push_back(RECT{0, GetPaneRectTop(p), m_nWidth, GetPaneRectTop(p) + pane.height});
            pane.nRepaintFrom = -1;
        } else {
            // Starts at the second-last of the old bars. With 90 bars before, `from` is 88, and
            // the strip runs from half a bar width past that bar to the position behind the last
            // bar, which takes in the old last bar and any new one.
            const int from = std::max(oldCount - 2, 0);
            const int x1 = IndexToX(FirstVisible() + from) + w / 2;
            const int x2 = IndexToX(FirstVisible() + VisibleCount());
            layer0.push_back(RECT{x1, GetPaneTop(p), x2, GetPaneTop(p) + GetPlotHeight(p)});
            // -2 means no repaint is pending. A pending start is kept, as it may reach further
            // back than this one.
            if (pane.nRepaintFrom == -2) pane.nRepaintFrom = from;
        }
    }
    // The same areas again at their new places; together with the first collection, both the old
    // and the new labels are covered.
    CollectExtremeLabelRects(layer1);
    CollectQuoteMarkRects(layer2);
    CollectMainTitleRects(layer2);
    for (int p = 1; p <= 4; ++p) CollectSubTitleRects(layer2, p);
    CollectCrossLabelRects(layer2);
    CollectCrossLineRects(layer2);
    CollectInfoBoxRect(layer2);
    InvalidateList(0, layer0);
    InvalidateList(1, layer1);
    InvalidateList(2, layer2);
}

void CKLineWnd::SetActive(BOOL bActive) {
    // Set before the load, because LoadData refuses an inactive chart.
    m_bActive = bActive;
    if (!bActive) m_Gif.Stop();
    if (!m_bData) return;
    if (bActive) {
        if (LoadData(0, TRUE, TRUE, FALSE)) UpdateInfoBox();
        Redraw();
    } else {
        CancelRequest();
    }
}

// Makes this chart the one the others follow. The flag is taken from other synchronised charts of
// the same product, so two of them do not drive each other in turn.
void CKLineWnd::MarkSyncPending() {
    if (!m_bTimeAxisSync || !SyncPeriod(m_nPeriod)) return;
    m_bSyncPending = TRUE;
    for (CKLineWnd* w : KLineWndList())
        if (w != this && w->m_bTimeAxisSync && w->m_bData && w->m_nId == m_nId) w->m_bSyncPending = FALSE;
}

// Moves the other synchronised charts of the same product so that they begin at this chart's first
// visible time. Their own LoadData does not pass the move on, because MarkSyncPending has cleared
// their flags.
void CKLineWnd::SyncOtherWindows() {
    if (!HasBars()) return;
    const int t = Bar(FirstVisible()).time;
    // A copy, so the loop does not depend on the shared list staying unchanged while other charts
    // load.
    const std::vector<CKLineWnd*> list = KLineWndList();
    for (CKLineWnd* w : list) {
        if (w == this || !w->m_bTimeAxisSync || !w->m_bData || w->m_nId != m_nId || w->m_nAnchorTime == t ||
            !SyncPeriod(w->m_nPeriod))
            continue;
        // Charts of equal period have a bar at exactly this time; otherwise the store is asked to
        // align the anchor. Custom days need no comparison, since SyncPeriod has already ruled
        // them out.
        bool same = w->m_nPeriod == m_nPeriod;
        if (same && w->m_nPeriod == 16) same = w->m_nMinuteN == m_nMinuteN;
        if (same && w->m_nPeriod == 17) same = w->m_nHourN == m_nHourN;
        w->m_bAlignAnchor = same ? FALSE : TRUE;
        w->m_nAnchorTime = t;
        w->m_bExcludeAnchor = FALSE;
        // Loading forward makes the anchor the first bar of the page, as it is here.
        w->m_bForward = TRUE;
        if (w->LoadData(0, TRUE, TRUE, FALSE)) w->UpdateInfoBox();
        w->Redraw();
    }
    m_bSyncPending = FALSE;
}

void CKLineWnd::OnTimer(UINT id) {
    // However often a reload is asked for between two ticks of this timer, it happens once.
    if (id == 0 && m_bReloadPending) {
        m_bReloadPending = FALSE;
        if (LoadData(0, TRUE, TRUE, FALSE)) UpdateInfoBox();
        Redraw();
    } else if (id == 1 && m_bData && !HasBars() && m_pScreen) {
        const SIZE sz = m_Gif.GetFrameSize();
        const RECT r{(m_nWidth - sz.cx) / 2, (m_nHeight - sz.cy) / 2, (m_nWidth + sz.cx) / 2, (m_nHeight + sz.cy) / 2};
        // A picture without a size, as when none is loaded, needs no repaint.
        if (sz.cx > 0) m_pScreen->InvalidateWnd(2, this, &r);
    }
}

// ---- settings

void CKLineWnd::SetOverlayProduct(int nId) {
    // The chart's own product is refused. The new overlay replaces those before it, and the
    // coordinate type becomes 1.
    if (!m_bData || nId == m_nId) return;
    m_vecOverlay.clear();
    m_pSelOverlay = nullptr;
    m_nCoordType = 1;
    auto o = std::make_unique<OverlayProduct>();
    o->id = nId;
    // Marks the overlay as empty until LoadOverlayBars has filled it.
    o->series.shownCount = -1;
    m_vecOverlay.push_back(std::move(o));
    LoadOverlayBars(nId, TRUE);
    if (HasBars()) CalcScales(0);
    Redraw();
    // Remembered by chart number, as overlays are left out of the shared last state.
    CUserUsageHabit::GetInstance()->SetChartInt(ChartNumber(), u"OverlayID", nId);
}

// The selection points into m_vecOverlay, so it is cleared once the erase has destroyed its
// object.
void CKLineWnd::RemoveSelectedOverlayProduct() {
    if (!m_pSelOverlay) return;
    for (auto it = m_vecOverlay.begin(); it != m_vecOverlay.end(); ++it)
        if (it->get() == m_pSelOverlay) {
            m_vecOverlay.erase(it);
            break;
        }
    m_pSelOverlay = nullptr;
    if (m_vecOverlay.empty()) m_nCoordType = 0;
    if (HasBars()) CalcScales(0);
    Redraw();
}

void CKLineWnd::ClearOverlayProducts() {
    if (m_vecOverlay.empty()) return;
    m_vecOverlay.clear();
    m_pSelOverlay = nullptr;
    m_nCoordType = 0;
    if (HasBars()) CalcScales(0);
    Redraw();
    // An id of 0 records that the chart has no overlay.
    CUserUsageHabit::GetInstance()->SetChartInt(ChartNumber(), u"OverlayID", 0);
}

// Back to the newest bars: anchor time 0, loading backward. It also drops a pending
// synchronisation, so the other charts stay where they are.
void CKLineWnd::ResetAnchor() {
    if (m_bTimeAxisSync) m_bSyncPending = FALSE;
    m_bAlignAnchor = FALSE;
    m_nAnchorTime = 0;
    m_bExcludeAnchor = FALSE;
    m_bForward = FALSE;
}

void CKLineWnd::SetPeriod(int nPeriod, BOOL bTakeCustom) {
    // Choosing a custom period again is not a repeat, because its count may have changed in the
    // configuration.
    if (nPeriod == m_nPeriod && !IsCustomPeriod(nPeriod)) return;
    m_nPeriod = nPeriod;
    // Without bTakeCustom the chart keeps the counts it already has, for instance those from its
    // saved state.
    if (bTakeCustom && IsCustomPeriod(nPeriod)) {
        CConfig* cfg = CConfig::GetInstance();
        if (nPeriod == 16) m_nMinuteN = cfg->m_nCustomMinutes;
        if (nPeriod == 17) m_nHourN = cfg->m_nCustomHours;
        if (nPeriod == 15) m_nDayN = cfg->m_nCustomDays;
    }
    WriteChartState(nullptr);
    // The old anchor belongs to bars of another length, so the new period opens at the newest bar.
    ResetAnchor();
    if (LoadData(0, TRUE, TRUE, FALSE)) UpdateInfoBox();
    // Each period keeps its own lines.
    for (CDrawLineMgr* m : m_pDrawLineMgr)
        if (m) m->LoadLines();
    AdoptStateLines();
    Redraw();
    // The owner is told last, when the chart already shows the new period.
    if (m_pOwner) m_pOwner->OnPeriodShown(nPeriod, CustomPeriodCount());
}

// 0 for the fixed periods, which have no count.
int CKLineWnd::CustomPeriodCount() const {
    return m_nPeriod == 16 ? m_nMinuteN : m_nPeriod == 17 ? m_nHourN : m_nPeriod == 15 ? m_nDayN : 0;
}

// Changes the drawing style alone; the bars and scales stay valid, so nothing is loaded.
void CKLineWnd::SetKlineType(int nType) {
    m_nKlineType = nType;
    WriteChartState(nullptr);
    Redraw();
    if (m_pOwner) m_pOwner->OnKlineStyleShown(nType);
    // The state was written above with any type; the habit takes only the range that is accepted
    // when it is read back.
    if (nType >= 0 && nType <= 6) CUserUsageHabit::GetInstance()->SetChartInt(ChartNumber(), u"KlineType", nType);
}

void CKLineWnd::SetCoordinateType(int nType) {
    m_nCoordType = nType;
    WriteChartState(nullptr);
    // The type changes the values the main pane is scaled by, so its scale must be worked out
    // before the redraw.
    if (HasBars()) CalcScales(0);
    Redraw();
    // Type 2 is kept in the chart state but not as a habit; ApplyRecord accepts it from the state
    // alone.
    if (nType == 0 || nType == 1) CUserUsageHabit::GetInstance()->SetChartInt(ChartNumber(), u"CoordinateType", nType);
}

void CKLineWnd::SetCoordinateReverse(BOOL b) {
    m_bReverse = b;
    WriteChartState(nullptr);
    Redraw();
    CUserUsageHabit::GetInstance()->SetChartBool(ChartNumber(), u"CoordinateReverse", b);
}

void CKLineWnd::SetSubCoordinateReverse(BOOL b) {
    m_bSubReverse = b;
    WriteChartState(nullptr);
    Redraw();
    CUserUsageHabit::GetInstance()->SetChartBool(ChartNumber(), u"FuTuCoordinateReverse", b);
}

void CKLineWnd::SetTimeAxisSync(BOOL b) {
    m_bTimeAxisSync = b;
    // Turning the synchronisation on moves no other chart by itself; that waits for the next page
    // movement.
    m_bSyncPending = FALSE;
    WriteChartState(nullptr);
}

void CKLineWnd::OnConfigChange() {
    if (!m_bData) return;
    if (LoadData(0, TRUE, TRUE, FALSE)) UpdateInfoBox();
    Redraw();
}

void CKLineWnd::OnLanguageChange() {
    // The axis width depends on the language and is set here the same way as in Create.
    m_nAxisWidth = datasvc::LangType() == 3 ? 75 : 60;
    UpdateInfoBox();
    Redraw();
}

void CKLineWnd::SetSwitchFlag(int n) {
    if (n == m_nSwitchFlag) return;
    m_nSwitchFlag = n;
    Redraw();
}

void CKLineWnd::RefreshTradeLines() {
    if (m_pTradeLineMgr) m_pTradeLineMgr->Reload(m_nId);
    Redraw();
}

// The time of the bar under the cross line, or 0. It answers only for periods 5 to 7, with the
// cross on and the mouse in area 3 over a visible bar.
int CKLineWnd::GetCrossBarTime() {
    if (!m_bData || m_nPeriod < 5 || m_nPeriod > 7 || !HasBars() || !m_bCross) return 0;
    int pane = 0, area = 0;
    if (!HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area) || area != 3) return 0;
    const int c = XToIndex(m_ptMouse.x);
    // The position may lie in the margin beside the bars, where no bar has this index.
    if (c < FirstVisible() || c >= FirstVisible() + VisibleCount()) return 0;
    return Bar(c).time;
}

void CKLineWnd::LoadReferenceLines() {
    // Cleared before anything can fail, so a product without a file does not keep the last
    // product's lines.
    m_listRefLine.clear();
    const CString dir = CConfig::GetUserDir(CConfig::GetInstance()->GetAccount());
    if (dir.IsEmpty()) return;
    CString path;
    path.Format(u"%sDrawLineData/%d.xml", dir.GetString(), m_nId);
    CString text;
    if (!CXmlDoc::LoadTextFile(text, nullptr, path.GetString())) return;
    // The file is a run of ReferenceLine elements (no single root), so it is scanned, not parsed.
    const std::u16string t(text.GetString());
    // Takes the price of each element: <ReferenceLine price="12.5"> adds 12.5. An element without
    // a price, or with one that is not a number, is passed over.
    std::size_t at = 0;
    while ((at = t.find(u"<ReferenceLine", at)) != std::u16string::npos) {
        const std::size_t end = t.find(u'>', at);
        const std::size_t attr = t.find(u"price=\"", at);
        // 14 is the length of the tag's opening, so the next search starts behind it.
        at += 14;
        // A price found beyond this element's closing bracket belongs to a later element.
        if (attr == std::u16string::npos || (end != std::u16string::npos && attr > end)) continue;
        // 7 is the length of price=" up to where the number starts.
        const std::size_t close = t.find(u'"', attr + 7);
        if (close == std::u16string::npos) break;
        const std::string num = platform::Utf16ToUtf8(t.substr(attr + 7, close - attr - 7));
        // A comma is the point an earlier build wrote under a comma locale.
        if (const std::optional<double> v = platform::ParseDecimal(std::string_view(num)))
            m_listRefLine.push_back(static_cast<float>(*v));
    }
}

// ---- chart state

const std::vector<std::uint8_t>& CKLineWnd::GetLastChartState() { return g_kLineWndLastState; }
// After this, a chart created without a state of its own starts from the defaults.
void CKLineWnd::ClearLastChartState() { g_kLineWndLastState.clear(); }

// Must agree byte for byte with what WriteChartState produces, because the caller's buffer is
// sized by it. bFull adds the overlays and drawn lines, which are written only into a buffer.
int CKLineWnd::GetChartStateSize(bool bFull) const {
    std::vector<std::uint8_t> tmp;
    (void)tmp;
    // The settings take 12 + 52 = 64 bytes and five panes 5 * (12 + 24) = 180, together 244.
    int size = 244;
    // 12 for the header, 4 for the value and 2 for the ending 0 make 18, plus two bytes a
    // character.
    for (const auto& s : m_listOverlaySet) size += 18 + 2 * s->name.GetLength();
    // Four sub-pane records of 12 + 8 + 2 = 22 bytes, before their names.
    size += 88;
    for (const auto& s : m_vecSubSet) size += 2 * s->name.GetLength();
    if (bFull) {
        size += 16 * static_cast<int>(m_vecOverlay.size());
        for (const CDrawLineMgr* m : m_pDrawLineMgr)
            if (m)
                for (const DrawLineRecord& r : m->m_lines) size += 158 + 2 * r.text.GetLength();
    }
    return size;
}

// With null, the state becomes the shared last state, without overlays and lines. Otherwise the
// full state is copied into `buffer`, which must hold GetChartStateSize(true) bytes. Panes are
// written before sub-pane indicators, an order that ApplyRecord needs.
void CKLineWnd::WriteChartState(std::uint8_t* buffer) {
    std::vector<std::uint8_t> out;
    KLineChartSettings s;
    s.period = m_nPeriod;
    s.barWidth = m_nBarWidth;
    s.klineType = m_nKlineType;
    s.reverse = m_bReverse ? 1 : 0;
    s.subReverse = m_bSubReverse ? 1 : 0;
    s.coordType = m_nCoordType;
    s.multiOverlay = m_bMultiOverlay ? 1 : 0;
    s.cross = m_bCross ? 1 : 0;
    s.minuteN = m_nMinuteN;
    s.hourN = m_nHourN;
    s.dayN = m_nDayN;
    s.timeAxisSync = m_bTimeAxisSync ? 1 : 0;
    AppendChartStateRecord(out, KCS_SETTINGS, &s, nullptr);
    for (int i = 0; i < 5; ++i) {
        KLineChartPaneValue p;
        p.index = i;
        // Five pane records are written even before the panes exist; a missing one counts as
        // hidden with weight 0.8.
        p.visible = i < static_cast<int>(m_vecPane.size()) && m_vecPane[static_cast<std::size_t>(i)]->visible ? 1 : 0;
        p.weight = i < static_cast<int>(m_vecPane.size()) ? m_vecPane[static_cast<std::size_t>(i)]->weight : 0.8;
        AppendChartStateRecord(out, KCS_PANE, &p, nullptr);
    }
    for (const auto& set : m_listOverlaySet) {
        const std::int32_t bytes = 2 * set->name.GetLength() + 2;
        AppendChartStateRecord(out, KCS_MAIN_INDICATOR, &bytes, &set->name);
    }
    for (int i = 0; i < 4; ++i) {
        const CString name = i < static_cast<int>(m_vecSubSet.size()) ? m_vecSubSet[static_cast<std::size_t>(i)]->name : CString();
        KLineChartSubIndicatorValue v;
        // Counted from 0, so subPane 0 is the indicator of pane 1.
        v.subPane = i;
        v.textBytes = 2 * name.GetLength() + 2;
        AppendChartStateRecord(out, KCS_SUB_INDICATOR, &v, &name);
    }
    if (!buffer) {
        g_kLineWndLastState = std::move(out);
        return;
    }
    for (const auto& o : m_vecOverlay) {
        const std::int32_t id = o->id;
        AppendChartStateRecord(out, KCS_OVERLAY_PRODUCT, &id, nullptr);
    }
    // The drawn lines, pane 0's manager first.
    for (int p = 0; p < 5; ++p) {
        const CDrawLineMgr* m = m_pDrawLineMgr[p];
        if (!m) continue;
        for (const DrawLineRecord& r : m->m_lines) {
            const ChartStateDrawLine v = ChartStateLineValue(r, p);
            AppendChartStateRecord(out, KCS_DRAW_LINE, &v, &r.text);
        }
    }
    // The length is not checked here; the buffer has to come from the matching size.
    std::memcpy(buffer, out.data(), out.size());
}

void CKLineWnd::AdoptStateLines() {
    // The line files stay the lines' home (every change is saved there at once); a page's copy
    // fills only a pane that has no file, so nothing is doubled or brought back.
    m_bStateLinesPending = FALSE;
    for (int p = 0; p < 5; ++p) {
        // The waiting lines are taken out whether or not they are adopted, so a later product or
        // period cannot receive them.
        std::vector<DrawLineRecord> lines = std::move(m_pendingStateLines[p]);
        m_pendingStateLines[p].clear();
        CDrawLineMgr* m = m_pDrawLineMgr[p];
        if (!m || lines.empty() || m->m_bFileFound) continue;
        m->AdoptLines(std::move(lines));
    }
}

// MACD if the library marks it as frequently used, otherwise the first shown formula. The name is
// empty when the library shows none.
CString CKLineWnd::DefaultSubIndicator() {
    CFormularContent* macd = KLineWndStore().FindFormular(u"MACD");
    if (macd && macd->data.frequentlyUsed) return u"MACD";
    if (CFormularContent* f = KLineWndStore().GetFirstShownFormular()) return f->name;
    return CString();
}

// Opens the first sub-pane with the default indicator; without one the pane stays as it is.
void CKLineWnd::ApplyDefaultSubPane() {
    const CString name = DefaultSubIndicator();
    if (name.IsEmpty()) return;
    m_vecPane[1]->visible = TRUE;
    m_vecSubSet[0]->name = name;
}

// Applies one checked record. During LoadChartState m_bPageState is set, and the panes and
// indicators come from the record; otherwise panes go back to the default layout and the record's
// indicator names are not used. `value` holds the full table length for its type.
void CKLineWnd::ApplyRecord(int type, const std::uint8_t* value, const CString& text) {
    (void)text;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int chart = ChartNumber();
    switch (type) {
        case KCS_SETTINGS: {
            KLineChartSettings s;
            std::memcpy(&s, value, sizeof s);
            m_nPeriod = s.period;
            int w = s.barWidth;
            // Bar widths are odd, and the gap is half of them rounded down: a stored 6 becomes 7
            // with a gap of 3.
            if (w % 2 == 0) w += 1;
            m_nBarWidth = std::clamp(w, 1, 65);
            m_nBarGap = m_nBarWidth / 2;
            // The user's habit goes before the stored value, which serves as its default. If the
            // habit is out of range the stored value is taken, and if that is out of range too, 0.
            const int t = habit->GetChartInt(chart, u"KlineType", s.klineType);
            m_nKlineType = t >= 0 && t <= 6 ? t : s.klineType;
            if (m_nKlineType < 0 || m_nKlineType > 6) m_nKlineType = 0;
            m_bReverse = habit->GetChartBool(chart, u"CoordinateReverse", s.reverse);
            m_bSubReverse = habit->GetChartBool(chart, u"FuTuCoordinateReverse", s.subReverse);
            const int c = habit->GetChartInt(chart, u"CoordinateType", s.coordType);
            m_nCoordType = c == 0 || c == 1 ? c : s.coordType;
            // 2 is allowed here because it can come from the stored state, though a habit of 2 is
            // not taken by itself.
            if (m_nCoordType < 0 || m_nCoordType > 2) m_nCoordType = 0;
            m_bMultiOverlay = habit->GetChartBool(chart, u"ZhiBiaoOverlay", s.multiOverlay);
            m_bCross = s.cross != 0;
            m_nMinuteN = s.minuteN;
            m_nHourN = s.hourN;
            m_nDayN = s.dayN;
            m_bTimeAxisSync = s.timeAxisSync != 0;
            break;
        }
        case KCS_PANE:
            if (m_bPageState) {
                // A page's chart comes back with the panes it was saved with.
                KLineChartPaneValue p;
                std::memcpy(&p, value, sizeof p);
                if (p.index < 0 || p.index > 4 || m_vecPane.size() != 5) break;
                auto& pane = *m_vecPane[static_cast<std::size_t>(p.index)];
                // The main pane is shown whatever the record says.
                pane.visible = p.index == 0 || p.visible ? TRUE : FALSE;
                // The comparisons also turn away a weight that is not a number, which would upset
                // the layout of the panes.
                pane.weight = p.weight > 0.01 && p.weight < 100.0 ? p.weight : (p.index == 0 ? 3.0 : 0.8);
                break;
            }
            // A saved state always comes back as the main pane; the view applies its pane count.
            for (int i = 0; i < 5; ++i) {
                // Each pane record resets the five panes alike, so repeating it does no harm.
                m_vecPane[static_cast<std::size_t>(i)]->visible = i == 0;
                m_vecPane[static_cast<std::size_t>(i)]->weight = i == 0 ? 3.0 : 0.8;
            }
            break;
        case KCS_MAIN_INDICATOR:
            // A page's chart comes back with its own main-chart indicators (a formula the library
            // no longer holds is left out).
            if (m_bPageState && !text.IsEmpty() && KLineWndStore().FindFormular(text)) {
                auto set = std::make_unique<ZhiBiaoLineSet>();
                set->name = text;
                m_listOverlaySet.push_back(std::move(set));
            }
            break;
        case KCS_SUB_INDICATOR:
            if (m_bPageState) {
                // And with the indicator of each sub-pane, the user's own formulas included.
                KLineChartSubIndicatorValue v;
                std::memcpy(&v, value, sizeof v);
                if (v.subPane < 0 || v.subPane >= static_cast<int>(m_vecSubSet.size()) || !m_vecSubSet[static_cast<std::size_t>(v.subPane)])
                    break;
                // A formula that is gone leaves the name empty; ApplyChartState gives a visible
                // pane the default instead.
                m_vecSubSet[static_cast<std::size_t>(v.subPane)]->name =
                    !text.IsEmpty() && KLineWndStore().FindFormular(text) ? text : CString();
                break;
            }
            // Shows pane 1 again after the pane records have hidden it, which is why those must
            // come first in the string.
            ApplyDefaultSubPane();
            break;
        case KCS_DRAW_LINE: {
            ChartStateDrawLine v;
            std::memcpy(&v, value, sizeof v);
            // The pane is used as an index below, so the range is checked here; the string's own
            // check does not look inside values.
            if (!IsStoredKind(v.toolKind) || v.pane < 0 || v.pane > 4) {
                WriteLog(2, u"CKLineWnd::ApplyRecord: drawn line of kind %d in pane %d refused", static_cast<int>(v.toolKind),
                         static_cast<int>(v.pane));
                break;
            }
            DrawLineRecord r = LineOfChartStateValue(v, text);
            // Held back until AdoptStateLines knows which panes have a line file.
            m_pendingStateLines[v.pane].push_back(std::move(r));
            break;
        }
        case KCS_OVERLAY_PRODUCT: {
            std::int32_t id = 0;
            std::memcpy(&id, value, 4);
            auto o = std::make_unique<OverlayProduct>();
            o->id = id;
            // Only the id is stored; the bars follow with the next successful load.
            o->series.shownCount = -1;
            m_vecOverlay.push_back(std::move(o));
            break;
        }
        default:
            break;
    }
}

// The string is parsed to its end before the first record is applied, so a refused one leaves the
// chart as it was.
bool CKLineWnd::ReadChartState(const std::uint8_t* blob, int length) {
    std::vector<ChartStateRecord> records;
    CString why;
    if (!ParseChartState(blob, length, records, &why)) {
        WriteLog(2, u"CKLineWnd::ReadChartState: chart state refused (%s); defaults used", why.GetString());
        return false;
    }
    for (const ChartStateRecord& r : records) ApplyRecord(r.type, r.value.data(), r.text);
    return true;
}

// The look of a chart with no state to start from: daily bars, main pane and one sub-pane, with
// the user's habits and custom counts on top.
void CKLineWnd::ApplyDefaults() {
    CConfig* cfg = CConfig::GetInstance();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int chart = ChartNumber();
    m_nPeriod = 5;
    m_nMinuteN = cfg->m_nCustomMinutes;
    m_nHourN = cfg->m_nCustomHours;
    m_nDayN = cfg->m_nCustomDays;
    m_bTimeAxisSync = FALSE;
    m_nBarWidth = 5;
    m_nBarGap = 2;
    m_nKlineType = habit->GetChartInt(chart, u"KlineType", 0);
    if (m_nKlineType < 0 || m_nKlineType > 6) m_nKlineType = 0;
    m_nCoordType = habit->GetChartInt(chart, u"CoordinateType", 0);
    if (m_nCoordType < 0 || m_nCoordType > 1) m_nCoordType = 0;
    m_bReverse = habit->GetChartBool(chart, u"CoordinateReverse", 0);
    m_bSubReverse = habit->GetChartBool(chart, u"FuTuCoordinateReverse", 0);
    m_bMultiOverlay = habit->GetChartBool(chart, u"ZhiBiaoOverlay", 0);
    LoadOverlayIndicatorHabit();
    m_bCross = FALSE;
    for (int i = 0; i < 5; ++i) {
        m_vecPane[static_cast<std::size_t>(i)]->visible = i == 0;
        m_vecPane[static_cast<std::size_t>(i)]->weight = i == 0 ? 3.0 : 0.8;
    }
    ApplyDefaultSubPane();
    // Becomes the shared state, so the next chart created starts from the same look.
    WriteChartState(nullptr);
}

// Tries the given string, then the shared last state, then the defaults. The panes and sub-pane
// sets must exist already. Splitters and layout come last, since they depend on the visibility and
// weights set by then.
void CKLineWnd::ApplyChartState(const std::uint8_t* blob, int length) {
    bool applied = false;
    if (blob && length > 0) applied = ReadChartState(blob, length);
    if (!applied && !g_kLineWndLastState.empty()) applied = ReadChartState(g_kLineWndLastState.data(), static_cast<int>(g_kLineWndLastState.size()));
    if (applied && m_bPageState) {
        // A shown sub-pane whose formula is gone shows the default indicator.
        for (std::size_t i = 1; i < m_vecPane.size() && i - 1 < m_vecSubSet.size(); ++i)
            if (m_vecPane[i]->visible && m_vecSubSet[i - 1] && m_vecSubSet[i - 1]->name.IsEmpty())
                m_vecSubSet[i - 1]->name = DefaultSubIndicator();
    } else if (applied) {
        // Main-chart indicators in a state outside a page are not applied, so they come from the
        // habit.
        LoadOverlayIndicatorHabit();
    } else {
        ApplyDefaults();
    }
    for (auto& p : m_vecPane)
        if (p->splitter && m_pScreen) m_pScreen->ShowWnd(p->splitter.get(), p->visible);
    m_nActivePane = FirstVisibleSubPane();
    LayoutPanes();
}

// Restores a saved page's chart. The string is checked before anything is cleared, so a refusal
// keeps the present look. Afterwards SetProduct loads the bars and adopts the drawn lines.
bool CKLineWnd::LoadChartState(const std::uint8_t* blob, int length) {
    std::vector<ChartStateRecord> records;
    CString why;
    if (!blob || !ParseChartState(blob, length, records, &why)) {
        WriteLog(2, u"CKLineWnd::LoadChartState: chart state refused (%s); the chart keeps its look",
                 blob ? why.GetString() : u"no string");
        return false;
    }
    for (auto& lines : m_pendingStateLines) lines.clear();
    // Makes the next SetProduct load the line files and adopt these lines, even when it is told to
    // keep lines.
    m_bStateLinesPending = TRUE;
    m_listOverlaySet.clear();
    m_vecTitleButtons.clear();
    // A selected main-chart set was destroyed by the clear above, so its pointer must go; a
    // selection in a sub-pane stays. The pane index is reset afterwards because this line still
    // tests it.
    m_pSelSet = m_nSelPane == 0 ? nullptr : m_pSelSet;
    if (m_nSelPane == 0) m_nSelPane = -1;
    // A page's own state: its panes and indicators stand, not the chart number's habits.
    m_bPageState = TRUE;
    ApplyChartState(blob, length);
    // Set for this one call, so that later states follow the habits again.
    m_bPageState = FALSE;
    WriteChartState(nullptr);
    return true;
}

void CKLineWnd::LoadOverlayIndicatorHabit() {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int chart = ChartNumber();
    // Without a saved list the present indicators stay; this is not the same as a saved empty
    // list, which clears them.
    if (!habit->HasMainIndicator(chart)) return;
    // A selection in the main pane points at a set about to be destroyed.
    if (m_nSelPane == 0) {
        m_nSelPane = -1;
        m_pSelSet = nullptr;
    }
    m_listOverlaySet.clear();
    m_vecTitleButtons.clear();
    CString text = habit->GetMainIndicator(chart);
    int start = 0;
    // Splits at ":::": "MA:::BOLL" gives "MA" from 0, then "BOLL" from 5, where no further
    // separator ends the loop. Empty parts and formulas the library does not hold are skipped.
    while (start <= text.GetLength()) {
        int at = text.Find(u":::", start);
        const CString part = at < 0 ? text.Mid(start) : text.Mid(start, at - start);
        if (!part.IsEmpty() && KLineWndStore().FindFormular(part)) {
            auto set = std::make_unique<ZhiBiaoLineSet>();
            set->name = part;
            m_listOverlaySet.push_back(std::move(set));
        }
        if (at < 0) break;
        start = at + 3;
    }
}

// Joins the names in the order they are listed, with the separator that LoadOverlayIndicatorHabit
// splits at.
void CKLineWnd::SaveOverlayIndicatorHabit() {
    CString text;
    for (const auto& s : m_listOverlaySet) {
        if (!text.IsEmpty()) text += u":::";
        text += s->name;
    }
    CUserUsageHabit::GetInstance()->SetMainIndicator(ChartNumber(), text);
}
