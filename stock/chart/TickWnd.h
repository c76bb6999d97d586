// The tick chart: every tick of one product one equal step apart, paged through the store by an
// anchor tick, zoomed by doubling or halving the step, scrolled by dragging the time strip or
// with the keys; a main pane with the price line, a time strip and up to four indicator panes.
// A window-less pane of a K-line view's screen; it reads the tick store through its calls.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <memory>
#include <vector>

#include "chart/PaneChartWnd.h"
#include "chart/KLineWnd.h"
#include "controls/VirtualSplitterWnd.h"
#include "controls/VirtualWnd.h"
#include "data/DetailData.h"
#include "data/MarketData.h"
#include "data/ZhiBiaoLineSet.h"
#include "formula/CFormularCompute.h"

class CDC;
class CDrawLineMgr;
class CVirtualScreen;

class CTickWnd : public CPaneChartWnd {
public:
    CTickWnd();
    ~CTickWnd() override;
    CTickWnd(const CTickWnd&) = delete;
    CTickWnd& operator=(const CTickWnd&) = delete;

    // ---- framework slots
    void Create(CVirtualScreen* screen, int cx, int cy) override;
    void OnSize(int cx, int cy) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return TRUE; }
    BOOL OnSetCursor(int x, int y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseWheel(int delta) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnKeyDown(UINT vk) override;
    void OnTimer(UINT id) override;
    void OnSplitterMoved(UINT id) override;

    // ---- the view's calls
    void SetActive(BOOL bActive);
    void SetProduct(int nId, BOOL bKeepLines);
    void UpdateData(int nID, int nFlag);
    bool LoadData(int nRetry, bool bRequest);
    bool SetAnchor(int id, int bExclude, int bForward);
    void MoveBackward();
    void MoveForward();
    void ZoomIn();
    void ZoomOut();
    void SetRightMargin(int n);
    void SetPaneCount(int n);
    void SetIndicator(const CString& name);
    CString GetActivePaneIndicatorName() const;
    CString GetSelectedIndicatorName() const;
    void DeleteSelectedIndicator();
    void RecalcSelectedIndicator();
    void OnConfigChange();
    void OnLanguageChange();
    void OnIndicatorsChange();
    void LoadSubIndicatorHabits();
    void Redraw() override;
    void UpdateInfoBox() override;

    // ---- chart state
    int GetChartStateSize(bool bFull) const;
    void WriteChartState(void* buffer) override;
    void ApplyChartState(const void* blob, int len);
    // A page's state brings the page's own drawn lines in place of the ones shown.
    void LoadChartState(const void* blob, int len) {
        ClearStateLines();
        ApplyChartState(blob, len);
        WriteChartState(nullptr);
    }
    static const std::vector<std::uint8_t>& GetLastState();
    static void ClearLastState();

    // ---- geometry
    // The price axis stands at the right unless the configuration puts it at the left; with it
    // at the left, the current price's label keeps room of its own at the right.
    static bool AxisAtRight();
    static bool RightPriceLabel();
    int GetChartLeft() const { return AxisAtRight() ? 0 : m_nAxisWidth + 1; }
    int GetChartRight() const { return AxisAtRight() ? m_nWidth - m_nAxisWidth - 1 : m_nWidth; }
    int GetAxisLeft() const { return AxisAtRight() ? m_nWidth - m_nAxisWidth : 0; }
    int GetAxisRight() const { return AxisAtRight() ? m_nWidth : m_nAxisWidth; }
    int ReservedRightRoom() const { return !AxisAtRight() && RightPriceLabel() ? m_nPriceLabelWidth : 0; }
    // The left edge of a price or crosshair value tag w pixels wide, by layout.
    int ValueTagLeft(int w) const;
    void MeasurePriceLabel();
    int GetPaneY(int pane) const;
    int GetPaneTop(int pane) const { return GetPaneY(pane) + 13; }
    int GetPaneBottom(int pane) const;
    int GetCapacity() const;
    double IndexToX(int i) const { return GetChartLeft() + (i - m_ticks.firstShownIndex) * m_fStepWidth; }
    int XToIndex(double x) const;
    double PriceToY(float p, int pane) const;
    float YToPrice(double y, int pane) const;
    bool HitTest(int x, int y, int* pane, int* area) const;
    void LayoutPanes();
    void ComputePaneRange(int pane);
    void ComputePaneScale(int pane);
    int GetPaneDigits(int pane) const;
    void GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const;

    // The time strip's labels: a tick whose minute differs from the one before, at least a
    // digit's width past the end of the last label; the first carries the date. width measures a text in pixels.
    struct TimeLabel {
        int x = 0;
        CString text;
        bool drawn = false;
    };
    std::vector<TimeLabel> TimeLabels(const std::function<int(const CString&)>& width) const;

    bool HasTicks() const { return m_bData && m_ticks.shownCount > 0; }
    int First() const { return m_ticks.firstShownIndex; }
    int Count() const { return m_ticks.shownCount; }
    const TickRecord& Tick(int i) const { return m_ticks.records[static_cast<std::size_t>(i)]; }
    bool FollowsNewest() const { return m_nAnchorId == -1; }

    // ---- state (read by the view and tests)
    int m_nRightMargin = 20;
    int m_nPriceLabelWidth = 0;
    int m_bDragAxis = 0;
    int m_nDragX = 0;
    int m_bDragRight = 0;
    int m_nDragStartId = 0;
    int m_bLButtonDown = 0;
    int m_nAnchorId = -1;
    int m_bExcludeAnchor = 0;
    int m_bForward = 0;
    int m_nSavedAnchorId = -1, m_bSavedExclude = 0;
    TickList m_ticks;
    QuoteRecord m_quote;
    float m_fPreClose = 0;
    float m_fHigh = 0, m_fLow = 0;
    float m_fMaxVolume = 0;
    double m_fStepWidth = 1.0;
    int m_nTimeAxisY = 0;
    int m_bBoxSelect = 0;
    POINT m_ptBoxStart{0, 0}, m_ptBoxEnd{0, 0};
    int m_bReloadOnTimer = 0;

public:
    // Whether (x, y) lies on what a line of the set draws in the pane.
    bool HitTestIndicator(ZhiBiaoLineSet* set, int pane, int x, int y) const;

private:
    bool ComputeSet(ZhiBiaoLineSet* set);
    // The page's price and volume extremes, the sets (when asked), the pane scales and title
    // items, after a load.
    void ComputePage(bool sets);
    // A notice while following the newest tick: the page a reload would show is read; when the
    // ticks the page kept are unchanged, the new ones are appended, the picture moves left by the
    // ticks that left the page and only what that does not bring into place is invalidated.
    // False leaves everything as it was.
    bool AppendNewTicks();
    // Each line a sub-pane draws, as the pixel row of every tick of the page (INT_MIN where the
    // line has no value); the volume bars of a volume pane first.
    std::vector<std::vector<int>> PanePointRows(int pane) const;
    // Where the current price, buy and sell marks are drawn (lines and tags).
    void CollectQuoteMarks(std::vector<RECT>& list);
    // The ticks whose drawing may reach the DC's clip box widened by pad pixels: [*from, *to).
    void ClipTicks(CDC* dc, int pad, int* from, int* to) const;
    // The current price's tag and text; false when it is not drawn.
    bool LastPriceTag(CDC* dc, RECT* r, CString* text) const;
    // A buy (above) or sell tag and text; false when it is not drawn.
    bool BidAskTag(CDC* dc, float v, bool above, RECT* r, CString* text) const;
    void ShowSubPane(int pane, bool shown);
    void CrossStep(bool left);
    void DragTo(int x);
    bool CrossInPlot(int* pane) const;
    bool CrossTick(int* index) const;
    void CollectDynamic(std::vector<RECT>& list);
    void SelectAt(int x, int y);
    // painters
    void DrawTimeAxis(CDC* dc);
    void DrawPaneGrid(CDC* dc, int pane);
    void DrawPriceLine(CDC* dc);
    void DrawLastPrice(CDC* dc);
    void DrawBidAskTags(CDC* dc);
    void DrawSubPane(CDC* dc, int pane);
    void DrawSelectionMarks(CDC* dc);
    void DrawSelectionBox(CDC* dc);
    void DrawTitles(CDC* dc);
    // A grid row written into the layer's pixels only where the background still shows.
    void GridLine(CDC* dc, int y);
    void BuildSubTitleItems(ZhiBiaoLineSet* set, int pane, bool bKeepChecks);
    void BuildAllTitleItems(bool bKeepChecks);
    void AddBoxEdges(std::vector<RECT>& list) const;
    int ValueTick() const;
    void DrawCrossTags(CDC* dc);
    void DrawCrossLines(CDC* dc);
    void DrawInfoBox(CDC* dc);
    POINT InfoBoxOrigin();
    UINT m_nTimer = 0;
    TickList m_fresh;  // the page read again by AppendNewTicks
    std::vector<KLineBar> m_setBars;  // the page as bars, for the sets' formulas
    // Each set's computation, kept so a page grown by new ticks computes the new ticks only.
    std::unordered_map<const ZhiBiaoLineSet*, std::unique_ptr<CFormulaKeptCompute>> m_keptSets;
};
