// The tick chart's drawing-line managers: the tick chart as the drawing tools see it (the ticks of
// the shown page, keyed by their sequence numbers) and the manager kind the view holds five of.
#pragma once

#include "chart/DrawLineMgr.h"

class CTickWnd;

class CTickDrawChart : public IDrawLineChart {
public:
    explicit CTickDrawChart(CTickWnd* wnd = nullptr) : m_pWnd(wnd) {}
    void SetWnd(CTickWnd* wnd) { m_pWnd = wnd; }
    int ChartKind() const override { return DCK_TICK; }
    CVirtualWnd* Wnd() override;
    CVirtualScreen* Screen() override;
    RECT PlotArea(int pane) const override;
    int LoadedCount() const override;
    int FirstVisible() const override;
    int VisibleCount() const override;
    std::int32_t TimeKey(int index) const override;
    int IndexOfTime(std::int32_t time) const override;
    double IndexToX(int index) const override;
    double DataStep() const override;
    int SnapXToBar(int x) const override;
    int DataEndX() const override;
    float YToPrice(int y, int pane) const override;
    double PriceToY(float price, int pane) const override;
    void GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const override;
    COLORREF Background() const override;
    std::int64_t AttributeTimeStep() const override { return 1; }
    int ProductId() const override;

private:
    // The filled slots of the page's tick array: [first, end).
    int FilledFirst() const;
    CTickWnd* m_pWnd = nullptr;
};

class CTickDrawLineMgr : public CDrawLineMgr {
public:
    CTickDrawLineMgr() : CDrawLineMgr(DCK_TICK) {}
};
