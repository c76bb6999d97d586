// The intraday chart's drawing-line managers: the intraday chart as the drawing tools see it (the
// minute points of the shown days, keyed by their times) and the manager kind the view holds five
// of.
#pragma once

#include "chart/DrawLineMgr.h"

class CFenShiWnd;

class CFenShiDrawChart : public IDrawLineChart {
public:
    explicit CFenShiDrawChart(CFenShiWnd* wnd = nullptr) : m_pWnd(wnd) {}
    void SetWnd(CFenShiWnd* wnd) { m_pWnd = wnd; }
    int ChartKind() const override { return DCK_FENSHI; }
    CVirtualWnd* Wnd() override;
    CVirtualScreen* Screen() override;
    RECT PlotArea(int pane) const override;
    int LoadedCount() const override;
    int FirstVisible() const override { return 0; }
    int VisibleCount() const override { return LoadedCount(); }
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
    std::int64_t AttributeTimeStep() const override { return 60; }
    int ProductId() const override;

private:
    CFenShiWnd* m_pWnd = nullptr;
};

class CFenShiDrawLineMgr : public CDrawLineMgr {
public:
    CFenShiDrawLineMgr() : CDrawLineMgr(DCK_FENSHI) {}
};
