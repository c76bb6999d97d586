// The chart tool strip: a 3-px band of the default page (the tools view, kind 13) over which a
// strip of nine picture buttons appears when the pointer enters it. The buttons fold the page's
// side columns, choose the chart layout, switch the trade lines, the K-line offset and the ask
// and bid lines, open indicator management and reload the charts.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "controls/PngButtonEx.h"
#include "views/BusinessWnd.h"

// Chart-line flags kept in the user's ChartParas section; the K-line views read them.
struct ChartLineFlags {
    int dealLine = 0;
    int dealAverageLine = 0;
    int consignLine = 0;
    int askLine = 1;
    int bidLine = 1;
};
ChartLineFlags& GetChartLineFlags();
void LoadBidAskLineFlags();
void LoadDealLineFlags();

class CToolsWnd : public CWnd {
public:
    static constexpr UINT kButtonIds[9] = {101, 102, 103, 104, 105, 107, 109, 110, 108};
    static constexpr int kHeight = 24;
    // Posted by the main view's hover test: wParam 0 shows the strip on top, 1 hides it.
    static constexpr UINT kShowMsg = WM_USER + 1001;

    // What the strip asks of the page (set by the main view).
    struct Actions {
        std::function<void(int side)> toggleSide;    // 0 left column, 1 right column
        std::function<void(int layout)> chartLayout;  // 1, 2 or 4 charts
        std::function<int()> chartCount;
        std::function<void()> refreshCharts;
        std::function<void()> indicatorManager;
        // Every K-line view takes the line flags at once (deal, consign, average, ask, bid lines).
        std::function<void()> applyChartLines;
        // Every K-line view's K-line or tick chart gets a right margin of 20 empty slots (on) or none.
        std::function<void(bool on)> setChartOffset;
    };
    static Actions& GetActions();

    CToolsWnd();
    ~CToolsWnd() override;
    BOOL CreateStrip(CWnd* parent);
    void ApplySkin();
    void LayoutButtons(int cx, int cy);
    // A button's action (the click).
    void OnButton(UINT id);
    void SetDealLines(int on);
    void SetDealAverageLine(int on);
    int GetKLineOffsetState() const { return m_nOffsetState; }
    // The Move To Last button: the strip's flag toggled and given to every chart.
    void ToggleKLineOffset();
    // The notice a chart's own Move To Last button posts to the strip.
    static constexpr UINT kMoveToLastMsg = 1128;
    COLORREF GetBackColour() const { return m_crBack; }
    CPngButtonEx* Button(UINT id);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseLeave() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowLayoutMenu();
    void SetTips();
    std::array<std::unique_ptr<CPngButtonEx>, 9> m_buttons;
    bool m_bTracking = false;
    int m_nOffsetState = 1;
    COLORREF m_crBack = 0x141414;
};

class CToolsView : public IBusinessWnd {
public:
    CToolsView();
    ~CToolsView() override;
    int GetViewKind() const override { return BUSINESS_TOOL_STRIP; }
    void UpdateMaxButton() override;
    HWND GetStripWindow() const { return m_strip.GetSafeHwnd(); }
    CToolsWnd& GetStrip() { return m_strip; }
    // Places the strip over the view's top edge (parent coordinates).
    void PlaceStrip();
    void ShowStrip(bool show);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CToolsWnd m_strip;
    bool m_bTracking = false;
};
