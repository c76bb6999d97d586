// The intraday chart's model: loading days from the intraday store, sessions, x scale, point
// list and running average, pane layout and ranges, indicators, and the chart-state blob.
#include "chart/FenShiWnd.h"

#include "chart/DrawLineMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/ChartHelpers.h"
#include "controls/ChartFormat.h"
#include "controls/VirtualScreen.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaHost.h"
#include "lang/TextRes.h"

namespace {

// The last saved chart state, shared by every intraday window in the process.
// WriteChartState(nullptr) replaces it, and ApplyChartState falls back on it when it gets no blob.
// It holds no drawn lines, which are written only into a caller's buffer.
std::vector<std::uint8_t> g_fenShiWndLastState;

CKLineData& FenShiWndFormulas() { return CData::GetInstance()->GetKLineData(); }

// Tells a usable price from an absent or zero one. LoadData asks it before the quote widens the
// day's range, as a zero price would pull the low down to 0 and flatten the curve.
bool PriceSet(float v) { return !IsNoValue(v) && std::isfinite(v) && std::fabs(RoundFloat(4, v)) > 1e-5; }

// Chart-state record types of the intraday chart.
enum : std::uint32_t { FS_PANE = 0, FS_FLAGS = 1, FS_OVERLAY = 2, FS_SUB = 3, FS_LINE = 4 };

}  // namespace

CFenShiWnd::CFenShiWnd() : m_days(std::make_unique<UptrendDays>()) {
    for (UptrendDay& d : m_days->days) d.Reset();
    m_quote.valid = 0;
}

CFenShiWnd::~CFenShiWnd() {
    if (m_bData) CancelRequest();
}

// The order matters here: the screen and the panes must exist before ApplyChartState, which sets
// pane visibility and weights and shows or hides the splitters. With m_bData still 0, the layout
// it triggers builds no indicator titles.
void CFenShiWnd::Create(CVirtualScreen* screen, int cx, int cy) {
    m_pScreen = screen;
    m_nWidth = cx;
    m_nHeight = cy;
    m_bActive = m_bData = 0;
    m_nReqId = 0;
    m_nDay = 0;
    m_nDays = 1;
    CreatePanes(screen, 5, 3);
    ResetCross();
    m_bMouseIn = 0;
    ClearSelection();
    m_nActiveSub = -1;
    m_nAxisWidth = datasvc::LangType() == 3 ? 80 : 65;
    ApplyChartState(nullptr, 0);
    // Timer 0 fires every 60000 ms, once a minute, and OnTimer answers it with UpdateData.
    m_nTimer = screen->SetWndTimer(this, 0, 60000);
    ApplyTheme();
}

void CFenShiWnd::ResetCross() {
    m_ptMouse = POINT{-1, -1};
    m_fCrossX = m_fCrossY = -1;
}

// Heights come first, then the x scale, then the ranges. ComputePaneRange also makes the line
// managers place their lines again, so it has to run after both scales are final.
void CFenShiWnd::OnSize(int cx, int cy) {
    m_nWidth = cx;
    m_nHeight = cy;
    RecalcLayout();
    if (m_bData && m_nDayCount > 0) {
        CalcXScale();
        for (int p = 0; p < 5; ++p) ComputePaneRange(p);
    }
    Redraw();
}

void CFenShiWnd::Redraw() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CFenShiWnd::InvalidateList(int layer, const std::vector<RECT>& rects) {
    if (!m_pScreen) return;
    for (const RECT& r : rects)
        if (r.right > r.left && r.bottom > r.top) m_pScreen->InvalidateWnd(layer, this, &r);
}

// ---- product and data

void CFenShiWnd::SetActive(BOOL bActive) {
    // The flag must be set before LoadData, which refuses to load for an inactive chart.
    // Deactivating cancels the pending request but leaves the points in place until the next load.
    m_bActive = bActive ? 1 : 0;
    if (m_bData) {
        if (m_bActive) {
            if (LoadData(true, true)) UpdateInfoBox();
        } else {
            CancelRequest();
        }
    }
    Redraw();
}

void CFenShiWnd::SetProduct(int nId, BOOL bKeepLines) {
    m_bData = 1;
    m_nId = nId;
    // Needed before LoadData, which rounds the previous close to these digits and builds the main
    // pane's range in units of the last digit.
    m_nDigits = GetPriceDigits(nId);
    // A restored page's lines (kept with bKeepLines) fill only the panes without a file.
    for (CDrawLineMgr* m : m_pLineMgrs)
        if (m) m->LoadLinesOver(bKeepLines ? std::move(m->m_lines) : std::vector<DrawLineRecord>{});
    if (LoadData(true, true)) UpdateInfoBox();
    Redraw();
}

// Handles new data for one product; an nID of -1 stands for any product. It reads what the store
// already holds and sends no new request.
void CFenShiWnd::UpdateData(int nID, int nFlag) {
    (void)nFlag;
    WriteLog(5, u"CFenShiWnd::UpdateData  nID=%d, bActive=%d, m_bData=%d, m_nId=%d", nID, 0, m_bData, m_nId);
    if (!m_bData || (nID != -1 && nID != m_nId)) return;
    if (LoadData(false, true)) UpdateInfoBox();
    // LoadData computes the indicators but builds no title items, so the first update with data
    // does that here. The flag is set before the call, so this runs once even if no indicator can
    // be computed.
    if (!m_bSubComputed && m_nDayCount > 0) {
        m_bSubComputed = 1;
        ComputeSubPanesOnce();
    }
    Redraw();
}

bool CFenShiWnd::LoadData(bool bRequest, bool bFromToday) {
    // The points are pointers into m_days, which GetUptrend refills below, so the list is emptied
    // first. Every early return therefore leaves an empty list, and a day count of -1 that the
    // other methods read as no data.
    m_points.clear();
    if (!m_bActive) {
        m_nDayCount = -1;
        return false;
    }
    // The newest days stay in view: the store's one-day-back rule for "not from today" would drop
    // the current day whenever the day count changes.
    if (m_nDay == 0) bFromToday = true;
    QuoteRequestBlock req{};
    if (bRequest) {
        // The old id must be copied into the request before m_nReqId takes the new one.
        req.prevRequestId = m_nReqId;
        req.newRequestId = CDataInterface::NextRequestId();
        m_nReqId = req.newRequestId;
    }
    // The store locks itself inside its calls.
    CUptrendData& store = CData::GetInstance()->GetUptrendData();
    if (!store.GetUptrend(m_nId, static_cast<std::uint32_t>(m_nDay), -m_nDays, m_days.get(), bRequest ? &req : nullptr,
                          bRequest, bFromToday) ||
        m_days->dayCount <= 0) {
        m_nDayCount = -1;
        return false;
    }
    // Capped so that the loops over m_days->days stay within kDays. Day 0 is the newest, and its
    // previous close becomes the reference for all the days shown.
    m_nDayCount = std::min(m_days->dayCount, UptrendDays::kDays);
    m_fPreClose = m_days->days[0].prevClose;
    m_fHigh = m_days->high;
    m_fLow = m_days->low;
    m_fMaxVolume = m_days->highVolume > 0 ? m_days->highVolume : 1.0f;
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_quote, nullptr, false)) m_quote.valid = 0;
    // The live price may lie outside the stored minutes. It widens the range just when the latest
    // day is in view, since it says nothing about an older one.
    if (IsLatestDay() && m_quote.valid && PriceSet(m_quote.quote.price)) {
        m_fLow = std::min(m_fLow, m_quote.quote.price);
        m_fHigh = std::max(m_fHigh, m_quote.quote.price);
    }
    m_fPreClose = RoundToDigits(m_fPreClose, m_nDigits, 0);
    // Each step uses the one before: sessions give the x scale, the point list may narrow that
    // scale and supplies the bars for the indicators, and their values decide the pane ranges.
    LoadSessions();
    CalcXScale();
    BuildPointList();
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible) ComputeSet(PaneSet(p));
    for (auto& o : m_overlays) ComputeSet(o.get());
    for (int p = 0; p < 5; ++p) ComputePaneRange(p);
    // With several days in view no single daylight-saving state holds for all of them, so the
    // value stays -1.
    m_nDst = -1;
    if (m_nDayCount == 1) {
        // The store keeps no flag per minute: the day's own daylight-saving state stands for it.
        m_nDst = IsWinterTime(m_days->days[0].dayStart);
    }
    return true;
}

void CFenShiWnd::LoadSessions() {
    m_sessions.clear();
    // Room for several spans after the record's first one.
    struct {
        TradeSession head;
        TradeSpan more[15];
    } buf{};
    if (CData::GetInstance()->GetTradeSessionAt(m_nId, &buf.head, m_days->days[0].dayStart)) {
        // At most 16 spans: one inside the head record and 15 in the room behind it.
        const int n = std::clamp(buf.head.spanCount, 0, 16);
        for (int i = 0; i < n; ++i) {
            const TradeSpan& s = i == 0 ? buf.head.spans[0] : buf.more[i - 1];
            Session t{s.startHour, s.startMinute, s.endHour, s.endMinute};
            // A span that ends at or before its start runs past midnight. 21:00 to 02:30 compares
            // 150 with 1260 minutes, so the end becomes 26:30 and the span 330 minutes. Equal
            // times give a full 24 hours.
            if (t.endHour * 60 + t.endMinute <= t.startHour * 60 + t.startMinute) t.endHour += 24;
            m_sessions.push_back(t);
        }
    }
    // Without session data one 24-hour span from 03:00 to 03:00 the next day is used, so the scale
    // has minutes to divide by.
    if (m_sessions.empty()) m_sessions.push_back(Session{3, 0, 27, 0});
}

// Works out the pixels per minute point. With a width of 1000, axes of 65 and one day of 240
// session minutes, room is 868 and total 241, about 3.6 pixels a point.
void CFenShiWnd::CalcXScale() {
    int total = 1;
    for (const Session& s : m_sessions) total += s.Minutes();
    // Older days count just the points they hold, while the newest counts its whole session, which
    // leaves empty space on the right for the minutes to come.
    for (int d = 1; d < m_nDayCount; ++d) total += std::max(m_days->days[d].count, 0);
    // The newest day may already hold more minutes than its sessions (a gap-filled day).
    total = std::max(total, static_cast<int>(m_points.size()));
    const int room = m_nWidth - (2 * m_nAxisWidth + 2);
    // A scale of 0 means there is no room to draw; XToIndex tests for it before dividing.
    m_fXScale = total <= 0 || room <= 0 ? 0 : static_cast<double>(room) / total;
}

// Joins the days into one list, oldest first, and writes the running average into each point. The
// entries point into m_days, so they hold until the next GetUptrend call.
void CFenShiWnd::BuildPointList() {
    m_points.clear();
    m_dayFirstPoint.assign(static_cast<std::size_t>(std::max(m_nDayCount, 0)), 0);
    double sum = 0;
    for (int d = m_nDayCount - 1; d >= 0; --d) {
        UptrendDay& day = m_days->days[d];
        // Indexed by day number, not by place on screen: entry 0 is where the newest day starts,
        // which is the last stretch of the list.
        m_dayFirstPoint[static_cast<std::size_t>(d)] = static_cast<int>(m_points.size());
        const int n = std::clamp(day.count, 0, UptrendDay::kPoints);
        for (int i = 0; i < n; ++i) {
            MinutePoint& p = day.points[i];
            m_points.push_back(&p);
            sum += p.price;
            // A plain mean of all prices so far, not weighted by volume and not restarted at a new
            // day: prices 10, 11, 12 give 10, 10.5, 11.
            p.average = static_cast<float>(sum / static_cast<double>(m_points.size()));
        }
    }
    // A newest day longer than its sessions widens the scale so that no point falls off.
    const int room = m_nWidth - (2 * m_nAxisWidth + 2);
    // LoadData calls CalcXScale while the list is still empty, so the check on the real point
    // count is made here. With 868 pixels, 300 points at 3.6 need 1080, so the scale drops to 868
    // / 301, about 2.88.
    if (room > 0 && m_fXScale > 0 && static_cast<double>(m_points.size()) * m_fXScale > room)
        m_fXScale = static_cast<double>(room) / static_cast<double>(m_points.size() + 1);
}

// Runs the set's formula over the shown minutes, each turned into a bar. A null or unnamed set is
// left untouched; with no points or a failed formula the set is emptied, so that no old lines stay
// on screen.
bool CFenShiWnd::ComputeSet(ZhiBiaoLineSet* set) {
    if (!set || set->name.IsEmpty()) return false;
    if (m_points.empty()) {
        set->Clear();
        set->lineCount = 0;
        return false;
    }
    std::vector<KLineBar> bars(m_points.size());
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const MinutePoint& p = *m_points[i];
        KLineBar& b = bars[i];
        b.time = static_cast<std::int32_t>(p.time);
        // A minute holds a single price, so a formula that asks for the high, low or open gets the
        // same value as for the close.
        b.open = b.high = b.low = b.close = p.price;
        b.volume = p.volume;
        // No amount is taken from the store; volume times the running average stands in for it.
        // ComputePaneScale uses the same product for AMOUNT, and the two must agree.
        b.amount = p.volume * p.average;
    }
    SetFormulaTimeZone(GetUserTimeZone());
    const bool ok = FenShiWndFormulas().ComputeFormular(set->name, bars.data(), 35, 0, static_cast<int>(bars.size()), 0, set);
    if (!ok) {
        set->Clear();
        set->lineCount = 0;
    }
    AssignDefaultLineColours(set);
    return ok;
}

void CFenShiWnd::AssignDefaultLineColours(ZhiBiaoLineSet* set) const {
    if (!set) return;
    for (int i = 0; i < set->lineCount && i < ZhiBiaoLineSet::kMaxLines; ++i) {
        ZhiBiaoLine& l = set->lines[static_cast<std::size_t>(i)];
        if (l.color == -1) l.color = static_cast<int>(chartpaint::Kind(i <= 5 ? 72 + i : 80));
    }
}

// Gives the decimals for a pane's values: the product's own for the main pane and price-like
// indicators, none for volume-like ones. A formula that can't be found falls back to the product's
// digits.
int CFenShiWnd::GetPaneDigits(int pane) const {
    if (pane == 0) return m_nDigits;
    if (pane < 0 || pane > 4) return 0;
    const ZhiBiaoLineSet* set = PaneSet(pane);
    CFormularContent* f = set ? FenShiWndFormulas().FindFormular(set->name) : nullptr;
    if (!f) return m_nDigits;
    if (set->name == CString(u"AD")) return 0;
    // The groups are compared by their text in the current language. The checks for empty text
    // keep a missing string from matching a formula without a group.
    const CString g1 = LANG_TEXT(21004), g2 = LANG_TEXT(21008);
    if ((!g1.IsEmpty() && f->group == g1) || (!g2.IsEmpty() && f->group == g2)) return 0;
    if (set->name == CString(u"VOL") || set->name == CString(u"AMOUNT")) return 0;
    return m_nDigits;
}

COLORREF CFenShiWnd::GetChangeColour(double value, double reference) const {
    // The tolerance is a tenth of the last shown digit. With 2 digits it is 0.001, so a difference
    // of 0.0005 counts as unchanged and 0.01 as a rise.
    const double t = std::pow(10.0, -(m_nDigits + 1));
    if (value - reference > t) return chartpaint::Kind(172);
    if (value - reference < -t) return chartpaint::Kind(173);
    return chartpaint::Colour(36);
}

// Sets the range first and then lets the pane's drawn lines follow, because their y positions come
// from PriceToY and so from the new range.
void CFenShiWnd::ComputePaneRange(int pane) {
    ComputePaneScale(pane);
    if (pane >= 0 && pane < 5 && m_pLineMgrs[pane] && m_panes.size() == 5 && Pane(pane).visible) m_pLineMgrs[pane]->UpdateShowLines();
}

void CFenShiWnd::ComputePaneScale(int pane) {
    if (pane < 0 || pane > 4 || !Pane(pane).visible) return;
    FenShiPane& P = Pane(pane);
    double mn = 0, mx = 0;
    if (pane == 0) {
        mn = m_fLow;
        mx = m_fHigh;
        for (auto& o : m_overlays) {
            if (o->lineCount <= 0) continue;
            mn = std::min(mn, o->minValue);
            mx = std::max(mx, o->maxValue);
            for (int i = 0; i < o->lineCount; ++i)
                if (StickStyle(o->lines[static_cast<std::size_t>(i)].drawStyle)) {
                    // A line in a stick style brings zero into the range. As the main pane is
                    // symmetric around the previous close, this stretches it on both sides.
                    mn = std::min(mn, 0.0);
                    mx = std::max(mx, 0.0);
                }
        }
        // The larger distance from the previous close serves both sides, counted in last digits
        // and raised to a multiple of 5. With a close of 100.00, a high of 100.87 and 2 digits, 87
        // becomes 90 and the range 99.10 to 100.90. The 0.02 tolerance absorbs float noise, so
        // that 85.0003 stays 85 and doesn't jump to 90.
        const double h = std::max(std::fabs(mx - m_fPreClose), std::fabs(mn - m_fPreClose));
        const double s = std::pow(10.0, m_nDigits);
        double u = h * s;
        const double whole = std::floor(u);
        u = u - whole <= 0.02 ? whole : std::ceil(u);
        if (std::fmod(u, 5.0) != 0) u = std::ceil(u / 5.0) * 5.0;
        mn = m_fPreClose - u / s;
        mx = m_fPreClose + u / s;
    } else {
        const ZhiBiaoLineSet* set = PaneSet(pane);
        if (!set || set->lineCount <= 0) {
            // Without computed lines, VOL and AMOUNT still get a range from the points themselves.
            // Other indicators get 0 to 0, which PriceToY maps to the bottom of the plot.
            mn = 0;
            if (set && set->name == CString(u"VOL")) {
                mx = m_fMaxVolume;
            } else if (set && set->name == CString(u"AMOUNT")) {
                // No largest amount is kept: take it from the points so the bars have height.
                double a = 0;
                for (const MinutePoint* p : m_points) a = std::max(a, static_cast<double>(p->volume) * p->average);
                mx = a;
            } else {
                mx = 0;
            }
        } else {
            SetRange(set, &mn, &mx);
        }
    }
    const int d = GetPaneDigits(pane);
    P.scaleMin = RoundToDigits(mn, d, -1);
    P.scaleMax = RoundToDigits(mx, d, 1);
    if (pane == 0) {
        // Rounded in double so that the symmetric range keeps its exact half-span.
        P.scaleMin = mn;
        P.scaleMax = mx;
    }
}

// ---- geometry

int CFenShiWnd::GetPaneY(int pane) const {
    const FenShiPane& p = Pane(pane);
    return p.hasSplitter ? p.splitterY + 1 : 0;
}
// The 13 pixels above the plot and the 6 below it make up the 19 that PriceToY and YToPrice take
// off the pane height. These numbers must change together.
int CFenShiWnd::GetPaneTop(int pane) const { return GetPaneY(pane) + 13; }
int CFenShiWnd::GetPlotBottom(int pane) const { return GetPaneY(pane) + Pane(pane).height - 6; }

// Linear from scaleMin at the plot bottom upwards. In a pane 219 high with a range of 99.10 to
// 100.90, a price of 100 lies 0.90 * 200 / 1.80 = 100 pixels above the bottom. An empty span would
// divide by zero, so it gives the bottom.
double CFenShiWnd::PriceToY(float price, int pane) const {
    const FenShiPane& p = Pane(pane);
    const double bottom = GetPlotBottom(pane);
    const double span = p.scaleMax - p.scaleMin;
    if (std::fabs(span) < 1e-8) return bottom;
    return bottom - (price - p.scaleMin) * (p.height - 19) / span;
}

// The inverse of PriceToY. A y outside the plot isn't clamped and gives a price beyond the range.
float CFenShiWnd::YToPrice(double y, int pane) const {
    const FenShiPane& p = Pane(pane);
    if (p.height - 19 == 0) return static_cast<float>(p.scaleMin);
    return static_cast<float>((GetPlotBottom(pane) - y) / (p.height - 19) * (p.scaleMax - p.scaleMin) + p.scaleMin);
}

// Turns a pixel into a point index, cutting toward zero. A value within 0.01 of the next index
// counts as that index: 2.995 gives 3, not 2. The result isn't limited to the list and may be
// negative or past its end, so callers must check it.
int CFenShiWnd::XToIndex(double x) const {
    if (m_fXScale == 0) return 0;
    const float c = static_cast<float>((x - (m_nAxisWidth + 1)) / m_fXScale);
    int n = static_cast<int>(c);
    const float f = c - static_cast<float>(n);
    if (std::fabs(f - 1) <= 0.01f) ++n;
    else if (std::fabs(f + 1) <= 0.01f) --n;
    return n;
}

int CFenShiWnd::IndexToX(int i) const { return ToIntWithTolerance(i * m_fXScale + m_nAxisWidth + 1); }

// Finds the visible pane under a pixel and its area: 0 for the axis columns at either side, 1 for
// the strip above the plot, 2 for the plot. Either output may be null. Use them only on true, as
// the pane may already be written when the result is false.
bool CFenShiWnd::HitTest(int x, int y, int* pane, int* area) const {
    if (x < 0 || x > m_nWidth - 1 || m_panes.size() != 5) return false;
    for (int p = 0; p < 5; ++p) {
        const FenShiPane& P = Pane(p);
        if (!P.visible) continue;
        const int top = GetPaneY(p);
        if (y < top || y >= top + P.height) continue;
        if (pane) *pane = p;
        if (x < m_nAxisWidth || x >= m_nWidth - m_nAxisWidth) {
            if (area) *area = 0;
            return true;
        }
        // The one-pixel frame columns between axis and plot belong to no area.
        if (x == m_nAxisWidth || x == m_nWidth - m_nAxisWidth - 1) return false;
        if (y < GetPaneTop(p)) {
            if (area) *area = 1;
            return true;
        }
        if (y <= GetPlotBottom(p)) {
            if (area) *area = 2;
            return true;
        }
        return false;
    }
    return false;
}

// Appends the main pane's points from x1 up to, but not including, x2. If either end falls outside
// the loaded points nothing is added, and the same goes for x1 right of x2.
void CFenShiWnd::GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const {
    if (!m_bData || m_panes.empty() || !Pane(0).visible || m_nDayCount <= 0) return;
    const int i1 = XToIndex(x1), i2 = XToIndex(x2);
    const int n = static_cast<int>(m_points.size());
    if (i1 < 0 || i1 >= n || i2 < 0 || i2 >= n) return;
    for (int i = i1; i < i2; ++i) {
        // Kinds 1 to 3 all give the minute's price, as there is no separate high or low; any other
        // kind gives 0.
        const float v = kind >= 1 && kind <= 3 ? Point(i).price : 0.0f;
        out.push_back(POINT{static_cast<int>(i * m_fXScale + m_nAxisWidth + 1), ToIntWithTolerance(PriceToY(v, 0))});
    }
}

// Shares out the height, less 16 pixels kept free below the panes, then rebuilds what depends on
// it: the titles of the visible sub-panes and the positions of the drawn lines.
void CFenShiWnd::RecalcLayout() {
    if (m_panes.size() != 5) return;
    SpreadPanes(m_nHeight - 16, 0, nullptr);
    int last = -1;
    for (int p = 0; p < 5; ++p)
        if (Pane(p).visible) last = p;
    m_nPanesBottom = last >= 0 ? GetPaneY(last) + Pane(last).height + 1 : 0;
    if (m_bData)
        for (int p = 1; p <= 4; ++p)
            if (Pane(p).visible) BuildSubTitleItems(PaneSet(p), p, true);
    for (CDrawLineMgr* m : ShownLineMgrs()) m->UpdateShowLines();
}

void CFenShiWnd::OnSplitterMoved(UINT id) {
    int p = -1;
    // The splitter's id is the number of the pane below it, and SplitterDrag reports the pane
    // above in p. What one gains the other loses, so the total height stays the same.
    const int d = SplitterDrag(id, &p);
    if (p < 0 || d == 0) return;
    const int k = static_cast<int>(id);
    FenShiPane& P = Pane(p);
    FenShiPane& K = Pane(k);
    const int hp = P.height, hk = K.height;
    P.height += d;
    K.height -= d;
    // Weights change in the same ratio as heights, so a later layout keeps the user's proportions.
    // A pane of 300 with weight 3.0 dragged by 30 becomes 330 and 3.3. A height of 0 is skipped,
    // as it has no ratio.
    if (hp > 0) P.weight *= static_cast<double>(P.height) / hp;
    if (hk > 0) K.weight *= static_cast<double>(K.height) / hk;
    K.splitterY += d;
    WriteChartState(nullptr);
    UpdateSplitterLimits();
    if (m_bData)
        for (int q = 1; q <= 4; ++q)
            if (Pane(q).visible) BuildSubTitleItems(PaneSet(q), q, true);
    Redraw();
}

// Shows or hides a sub-pane; a call that changes nothing returns at once, so no state is written.
void CFenShiWnd::ShowSubPane(int pane, bool shown) {
    if (pane < 1 || pane > 4 || (Pane(pane).visible != 0) == shown) return;
    Pane(pane).visible = shown;
    WriteChartState(nullptr);
    if (m_pScreen && Pane(pane).splitter) m_pScreen->ShowWnd(Pane(pane).splitter.get(), shown);
    if (!shown) {
        if (m_nSelPane == pane) ClearSelection();
        // Works because the pane is already marked hidden above; otherwise FirstVisibleSub could
        // return the pane being closed.
        if (m_nActiveSub == pane) m_nActiveSub = FirstVisibleSub();
    }
    RecalcLayout();
    // LoadData skips hidden panes, so a newly shown one has to be computed here.
    if (shown && m_nDayCount > 0) {
        ComputeSet(PaneSet(pane));
        ComputePaneRange(pane);
    }
}

void CFenShiWnd::SetPaneCount(int n) {
    // False means the count did not change. Otherwise the visible sub-panes are computed again,
    // since the newly opened ones were left out of the last load.
    if (!ChangePaneCount(n)) return;
    RecalcLayout();
    if (m_bData && m_nDayCount > 0)
        for (int p = 1; p <= 4; ++p) {
            if (!Pane(p).visible) continue;
            ComputeSet(PaneSet(p));
            BuildSubTitleItems(PaneSet(p), p, false);
            ComputePaneRange(p);
        }
    Redraw();
}

// ---- indicators

void CFenShiWnd::SetMultiOverlay(BOOL b) {
    if ((m_bMultiOverlay != 0) == (b != 0)) return;
    m_bMultiOverlay = b ? 1 : 0;
    if (!m_bMultiOverlay)
        while (m_overlays.size() > 1) {
            // The selection must be dropped before the set is destroyed, or m_pSelSet would point
            // at freed memory. Overlays go from the back, so the oldest one stays.
            if (m_pSelSet == m_overlays.back().get()) ClearSelection();
            m_overlays.pop_back();
        }
    WriteChartState(nullptr);
    if (m_nDayCount > 0) ComputePaneRange(0);
    Redraw();
}

// Puts a formula on the chart. A main-chart formula joins the overlays, or replaces them when
// several aren't allowed; any other replaces the indicator of the active sub-pane. Unknown names
// and overlays already shown are ignored.
void CFenShiWnd::SetIndicator(const CString& name) {
    CFormularContent* f = FenShiWndFormulas().FindFormular(name);
    if (!f) return;
    ZhiBiaoLineSet* set = nullptr;
    int pane = 0;
    if (f->data.onMainChart) {
        for (auto& o : m_overlays)
            if (o->name == name) return;
        if (!m_bMultiOverlay) {
            if (m_nSelPane == 0) ClearSelection();
            m_overlays.clear();
        }
        m_overlays.push_back(std::make_unique<ZhiBiaoLineSet>());
        set = m_overlays.back().get();
        set->name = name;
        set->lineCount = 0;
        WriteChartState(nullptr);
    } else {
        // An active sub-pane below 1 means none is open, so pane 1 is opened to receive the
        // indicator.
        const bool opened = m_nActiveSub < 1;
        if (opened) {
            m_nActiveSub = 1;
            ShowSubPane(1, true);
        }
        pane = m_nActiveSub;
        set = PaneSet(pane);
        set->name = name;
        WriteChartState(nullptr);
        // The choice is remembered per chart page, so it needs an owner with a page number above
        // 0.
        if (m_pOwner && m_pOwner->GetChartNumber() > 0) {
            CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
            habit->SetSubIndicator(1, m_pOwner->GetChartNumber(), pane, name);
            // The pane the indicator opened is kept too: without it the next start shows the
            // chart without the pane, and so without the indicator.
            if (opened) habit->SetFenShiViewCount(m_pOwner->GetChartNumber(), GetPaneCount());
        }
    }
    if (m_bData && m_nDayCount > 0) {
        ComputeSet(set);
        ComputePaneRange(pane);
        if (pane > 0) BuildSubTitleItems(set, pane, false);
        ResetCross();
        UpdateInfoBox();
    }
    Redraw();
}

void CFenShiWnd::RemoveOverlayIndicator(const CString& name) {
    for (auto it = m_overlays.begin(); it != m_overlays.end(); ++it) {
        if ((*it)->name != name) continue;
        if (m_pSelSet == it->get()) ClearSelection();
        m_overlays.erase(it);
        WriteChartState(nullptr);
        if (m_nDayCount > 0) ComputePaneRange(0);
        Redraw();
        // The loop must end here, since erase has made the iterator invalid.
        return;
    }
}

CString CFenShiWnd::GetActivePaneIndicatorName() const {
    return m_nActiveSub >= 1 && m_nActiveSub <= 4 ? PaneSet(m_nActiveSub)->name : CString();
}

CString CFenShiWnd::GetSelectedIndicatorName() const { return m_pSelSet ? m_pSelSet->name : CString(); }

void CFenShiWnd::DeleteSelectedIndicator() {
    if (!m_pSelSet) return;
    // An overlay is removed for good, while a sub-pane is just hidden and its set keeps its name,
    // so showing the pane again brings the indicator back.
    if (m_nSelPane == 0) {
        for (auto it = m_overlays.begin(); it != m_overlays.end(); ++it)
            if (it->get() == m_pSelSet) {
                m_overlays.erase(it);
                break;
            }
        ClearSelection();
        WriteChartState(nullptr);
        if (m_nDayCount > 0) ComputePaneRange(0);
    } else {
        // Kept in a local because the next call drops the selection.
        const int pane = m_nSelPane;
        ClearSelection();
        ShowSubPane(pane, false);
    }
    Redraw();
}

void CFenShiWnd::RecalcSelectedIndicator() {
    if (!m_pSelSet || m_nDayCount <= 0) return;
    ComputeSet(m_pSelSet);
    // The titles are rebuilt for sub-panes alone; overlays sit in pane 0 and have no such items.
    if (m_nSelPane >= 1) BuildSubTitleItems(m_pSelSet, m_nSelPane, false);
    if (m_nSelPane >= 0) ComputePaneRange(m_nSelPane);
    Redraw();
}

void CFenShiWnd::OnConfigChange() {
    UpdateInfoBox();
    for (int p = 1; p <= 4; ++p)
        if (Pane(p).visible) AssignDefaultLineColours(PaneSet(p));
    for (auto& o : m_overlays) AssignDefaultLineColours(o.get());
    Redraw();
}

void CFenShiWnd::OnLanguageChange() {
    m_nAxisWidth = datasvc::LangType() == 3 ? 80 : 65;
    // The information box names the product in the new language at once, not after the next load.
    SymbolInfo info;
    if (m_nId != 0 && m_days && CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info)) m_days->name = info.strName;
    // The axis width has just changed with the language, and the room for the points depends on
    // it.
    if (m_nDayCount > 0) CalcXScale();
    UpdateInfoBox();
    Redraw();
}

// Follows changes to the formula list: indicators that still exist are computed again, a sub-pane
// whose formula is gone is hidden, and such an overlay is removed. The ranges come last, as lost
// overlays may let the main pane shrink.
void CFenShiWnd::OnIndicatorsChange() {
    if (m_bData && m_nDayCount > 0) {
        for (int p = 1; p <= 4; ++p) {
            if (!Pane(p).visible) continue;
            if (FenShiWndFormulas().FindFormular(PaneSet(p)->name)) {
                ComputeSet(PaneSet(p));
                BuildSubTitleItems(PaneSet(p), p, false);
            } else {
                ShowSubPane(p, false);
            }
        }
        for (auto it = m_overlays.begin(); it != m_overlays.end();) {
            if (FenShiWndFormulas().FindFormular((*it)->name)) {
                ComputeSet(it->get());
                ++it;
            } else {
                if (m_pSelSet == it->get()) ClearSelection();
                it = m_overlays.erase(it);
                WriteChartState(nullptr);
            }
        }
        for (int p = 0; p < 5; ++p) ComputePaneRange(p);
    }
    Redraw();
}

// Puts the remembered indicator names into the sub-panes of this page. A name whose formula no
// longer exists is passed over and the pane keeps its own. Nothing is computed here.
void CFenShiWnd::LoadSubIndicatorHabits() {
    const int page = m_pOwner ? m_pOwner->GetChartNumber() : 0;
    if (page <= 0) return;
    CUserUsageHabit* h = CUserUsageHabit::GetInstance();
    for (int p = 1; p <= 4; ++p) {
        if (!h->HasSubIndicator(1, page, p)) continue;
        const CString name = h->GetSubIndicator(1, page, p);
        if (FenShiWndFormulas().FindFormular(name)) PaneSet(p)->name = name;
    }
}

void CFenShiWnd::ComputeSubPanesOnce() {
    for (int p = 1; p <= 4; ++p) {
        if (!Pane(p).visible || !m_bData || m_nDayCount <= 0) continue;
        if (ComputeSet(PaneSet(p))) m_bSubComputed = 1;
        BuildSubTitleItems(PaneSet(p), p, false);
        ComputePaneRange(p);
    }
}

// ---- chart state

const std::vector<std::uint8_t>& CFenShiWnd::GetLastState() { return g_fenShiWndLastState; }
void CFenShiWnd::ClearLastState() { g_fenShiWndLastState.clear(); }

// Must match WriteChartState byte for byte, with a 12-byte header per record. Five pane records of
// 28 and the flags of 20 make 160; an overlay takes 12 + 4 + 2 * (length + 1), which is 2 * length
// + 18; four sub-pane records take 2 * names + 88.
int CFenShiWnd::GetChartStateSize(bool bWithLines) const {
    int n = 160 + (bWithLines ? LineRecordsSize() : 0);
    for (auto& o : m_overlays) n += 2 * o->name.GetLength() + 18;
    int names = 0;
    for (auto& s : m_subSets) names += s->name.GetLength();
    n += 2 * (names + 44);
    return n;
}

// Writes the state as a chain of records. With a buffer it copies them there, drawn lines
// included, so the caller must provide GetChartStateSize(true) bytes. With nullptr it replaces the
// shared last state and leaves the lines out.
void CFenShiWnd::WriteChartState(void* buffer) {
    std::vector<std::uint8_t> out;
    for (int p = 0; p < 5 && p < static_cast<int>(m_panes.size()); ++p) {
        std::uint8_t v[16] = {};
        const std::int32_t idx = p, vis = Pane(p).visible;
        const double w = Pane(p).weight;
        std::memcpy(v, &idx, 4);
        std::memcpy(v + 4, &vis, 4);
        std::memcpy(v + 8, &w, 8);
        PutStateRecord(out, FS_PANE, v, 16, nullptr);
    }
    const std::int32_t flags[2] = {m_bCross, m_bMultiOverlay};
    PutStateRecord(out, FS_FLAGS, flags, 8, nullptr);
    for (auto& o : m_overlays) {
        // The length is in bytes and counts the closing zero: a name of 3 characters gives 8.
        const std::int32_t len = (o->name.GetLength() + 1) * 2;
        PutStateRecord(out, FS_OVERLAY, &len, 4, &o->name);
    }
    for (int i = 0; i < 4 && i < static_cast<int>(m_subSets.size()); ++i) {
        const CString& name = m_subSets[static_cast<std::size_t>(i)]->name;
        const std::int32_t v[2] = {i, (name.GetLength() + 1) * 2};
        PutStateRecord(out, FS_SUB, v, 8, &name);
    }
    if (buffer) PutLineRecords(out, FS_LINE);
    if (buffer)
        std::memcpy(buffer, out.data(), out.size());
    else
        g_fenShiWndLastState = std::move(out);
}

// Restores flags, overlays and drawn lines from a blob, or from the last state if there is none.
// Other record types are stepped over by their length. Overlays are added to those present, so a
// caller replacing a state must clear them first, as LoadChartState does.
void CFenShiWnd::ApplyChartState(const void* blob, int len) {
    std::vector<std::uint8_t> copy;
    if (blob && len > 0)
        copy.assign(static_cast<const std::uint8_t*>(blob), static_cast<const std::uint8_t*>(blob) + len);
    else
        copy = g_fenShiWndLastState;
    m_bMultiOverlay = 0;
    m_bCross = 0;
    for (int p = 0; p < 5 && p < static_cast<int>(m_panes.size()); ++p) {
        // Starts from the main pane alone, with weight 3.0 against 0.8 for each sub-pane.
        Pane(p).visible = p == 0;
        Pane(p).weight = p == 0 ? 3.0 : 0.8;
    }
    if (copy.empty()) {
        WriteChartState(nullptr);
    } else {
        std::size_t at = 0;
        // A record is its total size, value size and type, 4 bytes each, then the value and the
        // text. A total of at least 12 is checked first: it keeps total - 12 from wrapping around
        // and makes sure the walk moves forward.
        while (at + 12 <= copy.size()) {
            std::uint32_t total = 0, vlen = 0, type = 0;
            std::memcpy(&total, copy.data() + at, 4);
            std::memcpy(&vlen, copy.data() + at + 4, 4);
            std::memcpy(&type, copy.data() + at + 8, 4);
            // A damaged record ends the walk; what was read before it stays.
            if (total < 12 || total > copy.size() - at || vlen > total - 12) {
                WriteLog(LOG_LEVEL_WARNING, u"CFenShiWnd: chart state record at %d damaged; rest ignored",
                         static_cast<int>(at));
                break;
            }
            const std::uint8_t* value = copy.data() + at + 12;
            const std::uint8_t* text = value + vlen;
            const std::size_t textBytes = total - 12 - vlen;
            // Zeroed so that a value shorter than expected reads its missing part as 0.
            std::uint8_t buf[16] = {};
            if (type == FS_FLAGS) {
                std::memcpy(buf, value, std::min<std::size_t>(vlen, 8));
                std::int32_t f[2];
                std::memcpy(f, buf, 8);
                m_bCross = f[0] != 0;
                m_bMultiOverlay = f[1] != 0;
            } else if (type == FS_OVERLAY) {
                std::memcpy(buf, value, std::min<std::size_t>(vlen, 4));
                std::int32_t n = 0;
                std::memcpy(&n, buf, 4);
                auto set = std::make_unique<ZhiBiaoLineSet>();
                set->lineCount = 0;
                if (n != 0 && textBytes >= 2) {
                    std::u16string s(textBytes / 2, u'\0');
                    std::memcpy(s.data(), text, s.size() * 2);
                    // Cuts the name at its first zero, since the stored text includes the
                    // terminator.
                    s.resize(std::char_traits<char16_t>::length(s.c_str()));
                    set->name = CString(s.c_str());
                }
                m_overlays.push_back(std::move(set));
            } else if (type == FS_LINE) {
                ApplyLineRecord(value, vlen, text, textBytes);
            }
            at += total;
        }
    }
    for (int p = 0; p < 5 && p < static_cast<int>(m_panes.size()); ++p)
        if (Pane(p).splitter && m_pScreen) m_pScreen->ShowWnd(Pane(p).splitter.get(), Pane(p).visible);
    m_nActiveSub = m_panes.size() == 5 ? FirstVisibleSub() : -1;
    RecalcLayout();
}

void CFenShiWnd::LoadChartState(const void* blob, int len) {
    // Comes before the overlays are freed, because the selected set may be one of them.
    if (m_nSelPane == 0) ClearSelection();
    m_overlays.clear();
    // A page's state brings the page's own drawn lines in place of the ones shown.
    ClearStateLines();
    ApplyChartState(blob, len);
    // Makes the loaded state the shared last state too, without its drawn lines.
    WriteChartState(nullptr);
}

void CFenShiWnd::OnTimer(UINT id) {
    if (id == 0) UpdateData(m_nId, 0);
}
