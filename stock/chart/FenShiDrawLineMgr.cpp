// The intraday chart's binding for the drawing tools: pixel and data conversions of the shown days.
#include "chart/FenShiDrawLineMgr.h"

#include <algorithm>

#include "chart/ChartHelpers.h"
#include "chart/FenShiWnd.h"

CVirtualWnd* CFenShiDrawChart::Wnd() { return m_pWnd; }
CVirtualScreen* CFenShiDrawChart::Screen() { return m_pWnd ? m_pWnd->m_pScreen : nullptr; }

RECT CFenShiDrawChart::PlotArea(int pane) const {
    if (!m_pWnd || m_pWnd->m_panes.size() != 5 || pane < 0 || pane > 4) return RECT{};
    const int top = m_pWnd->GetPaneTop(pane);
    return RECT{m_pWnd->m_nAxisWidth + 1, top, m_pWnd->m_nWidth - m_pWnd->m_nAxisWidth - 1,
                top + m_pWnd->m_panes[static_cast<std::size_t>(pane)]->height - 19};
}

int CFenShiDrawChart::LoadedCount() const {
    return m_pWnd && m_pWnd->HasPoints() ? static_cast<int>(m_pWnd->m_points.size()) : 0;
}

std::int32_t CFenShiDrawChart::TimeKey(int index) const {
    const int n = LoadedCount();
    if (n <= 0) return 0;
    return static_cast<std::int32_t>(m_pWnd->Point(std::clamp(index, 0, n - 1)).time);
}

int CFenShiDrawChart::IndexOfTime(std::int32_t time) const {
    const int n = LoadedCount();
    // The points run oldest first, but a filled gap may repeat a time: the first one counts.
    for (int i = 0; i < n; ++i)
        if (static_cast<std::int32_t>(m_pWnd->Point(i).time) == time) return i;
    return -1;
}

double CFenShiDrawChart::IndexToX(int index) const {
    return m_pWnd ? m_pWnd->m_nAxisWidth + 1 + index * m_pWnd->m_fXScale : 0;
}

double CFenShiDrawChart::DataStep() const { return m_pWnd ? m_pWnd->m_fXScale : 1; }

int CFenShiDrawChart::SnapXToBar(int x) const {
    if (!m_pWnd) return x;
    const int left = m_pWnd->m_nAxisWidth + 1;
    if (m_pWnd->m_fXScale <= 0) return left;
    // With more points than pixels every pixel already holds a point: snapping it to the left edge
    // of a slot would move a line a few pixels left at every rebuild.
    if (m_pWnd->m_fXScale < 1) return x;
    const float d = static_cast<float>((x - left) / m_pWnd->m_fXScale);
    int k = static_cast<int>(d);
    const float f = d - static_cast<float>(k);
    if (f - 1 > -0.01f && f - 1 < 0.01f)
        ++k;
    else if (f + 1 > -0.01f && f + 1 < 0.01f)
        --k;
    return static_cast<int>(left + k * m_pWnd->m_fXScale);
}

int CFenShiDrawChart::DataEndX() const {
    if (!m_pWnd) return 0;
    return static_cast<int>(m_pWnd->m_nAxisWidth + 1 + LoadedCount() * m_pWnd->m_fXScale);
}

float CFenShiDrawChart::YToPrice(int y, int pane) const { return m_pWnd ? m_pWnd->YToPrice(y, pane) : 0; }

double CFenShiDrawChart::PriceToY(float price, int pane) const { return m_pWnd ? m_pWnd->PriceToY(price, pane) : 0; }

void CFenShiDrawChart::GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const {
    if (m_pWnd) m_pWnd->GetPricePoints(x1, x2, kind, out);
}

COLORREF CFenShiDrawChart::Background() const { return CColorManager::GetInstance()->GetColor(48); }

int CFenShiDrawChart::ProductId() const { return m_pWnd ? m_pWnd->m_nId : 0; }
