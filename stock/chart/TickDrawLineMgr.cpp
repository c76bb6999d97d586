// The tick chart's binding for the drawing tools: pixel and data conversions of the shown page.
#include "chart/TickDrawLineMgr.h"

#include <algorithm>

#include "chart/ChartHelpers.h"
#include "chart/TickWnd.h"

CVirtualWnd* CTickDrawChart::Wnd() { return m_pWnd; }
CVirtualScreen* CTickDrawChart::Screen() { return m_pWnd ? m_pWnd->m_pScreen : nullptr; }

RECT CTickDrawChart::PlotArea(int pane) const {
    // An empty rectangle tells the caller that there is no such pane; indexes 0 to 4 are accepted
    // only once all five panes exist.
    if (!m_pWnd || m_pWnd->m_panes.size() != 5 || pane < 0 || pane > 4) return RECT{};
    const int left = m_pWnd->GetChartLeft();
    const int top = m_pWnd->GetPaneTop(pane);
    return RECT{left, top, left + m_pWnd->m_nWidth - m_pWnd->m_nAxisWidth - 1,
                top + m_pWnd->m_panes[static_cast<std::size_t>(pane)]->height - 19};
}

int CTickDrawChart::FilledFirst() const {
    if (!m_pWnd || !m_pWnd->HasTicks()) return 0;
    // Capped at the first visible tick, so the filled range cannot begin beyond the start of the
    // shown page.
    return std::clamp(m_pWnd->m_ticks.firstFilledIndex, 0, m_pWnd->First());
}

int CTickDrawChart::LoadedCount() const {
    if (!m_pWnd || !m_pWnd->HasTicks()) return 0;
    // An exclusive end: with first 100 and 50 shown it is 150, and ticks to the right of the shown
    // page are not counted.
    return m_pWnd->First() + m_pWnd->Count();
}

int CTickDrawChart::FirstVisible() const { return m_pWnd && m_pWnd->HasTicks() ? m_pWnd->First() : 0; }

int CTickDrawChart::VisibleCount() const { return m_pWnd && m_pWnd->HasTicks() ? m_pWnd->Count() : 0; }

std::int32_t CTickDrawChart::TimeKey(int index) const {
    const int end = LoadedCount();
    // Also covers a null m_pWnd, for which LoadedCount gives 0, so the dereference below is
    // reached only with a window.
    if (end <= 0) return 0;
    // A walk past the loaded ticks stops at the first or the last one.
    return static_cast<std::int32_t>(m_pWnd->Tick(std::clamp(index, FilledFirst(), end - 1)).index);
}

// Finds an exact match only. The records from FilledFirst up to LoadedCount must ascend by index
// for the binary search, and a negative time is refused before the cast would make it a huge
// unsigned value.
int CTickDrawChart::IndexOfTime(std::int32_t time) const {
    const int from = FilledFirst(), to = LoadedCount();
    if (from >= to || time < 0) return -1;
    const auto& r = m_pWnd->m_ticks.records;
    auto it = std::lower_bound(r.begin() + from, r.begin() + to, static_cast<std::uint32_t>(time),
                               [](const TickRecord& t, std::uint32_t s) { return t.index < s; });
    if (it == r.begin() + to || it->index != static_cast<std::uint32_t>(time)) return -1;
    return static_cast<int>(it - r.begin());
}

double CTickDrawChart::IndexToX(int index) const { return m_pWnd ? m_pWnd->IndexToX(index) : 0; }

double CTickDrawChart::DataStep() const { return m_pWnd ? m_pWnd->m_fStepWidth : 1; }

int CTickDrawChart::SnapXToBar(int x) const {
    if (!m_pWnd || m_pWnd->m_fStepWidth <= 0) return x;
    const int left = m_pWnd->GetChartLeft();
    // With more points than pixels every pixel already holds a point: snapping it to the left edge
    // of a slot would move a line a few pixels left at every rebuild.
    if (m_pWnd->m_fStepWidth < 1) return x;
    const float d = static_cast<float>((x - left) / m_pWnd->m_fStepWidth);
    int k = static_cast<int>(d);
    const float f = d - static_cast<float>(k);
    // Lifts a quotient that fell just short of a whole slot: 2.995 cuts to 2 and is raised to 3,
    // while 2.75 stays at 2. Left of the plot, -0.995 cuts to 0 and is lowered to -1.
    if (f - 1 > -0.01f && f - 1 < 0.01f)
        ++k;
    else if (f + 1 > -0.01f && f + 1 < 0.01f)
        --k;
    return static_cast<int>(left + k * m_pWnd->m_fStepWidth);
}

int CTickDrawChart::DataEndX() const {
    if (!m_pWnd) return 0;
    // The right edge of the last visible slot, not its start; with no ticks it is the chart's left
    // edge.
    return static_cast<int>(m_pWnd->GetChartLeft() + VisibleCount() * m_pWnd->m_fStepWidth);
}

float CTickDrawChart::YToPrice(int y, int pane) const { return m_pWnd ? m_pWnd->YToPrice(y, pane) : 0; }

double CTickDrawChart::PriceToY(float price, int pane) const { return m_pWnd ? m_pWnd->PriceToY(price, pane) : 0; }

void CTickDrawChart::GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const {
    if (m_pWnd) m_pWnd->GetPricePoints(x1, x2, kind, out);
}

COLORREF CTickDrawChart::Background() const { return CColorManager::GetInstance()->GetColor(48); }

int CTickDrawChart::ProductId() const { return m_pWnd ? m_pWnd->m_nId : 0; }
