// The intraday (time-sharing) chart: the minute price and average-price lines of the latest
// trading day or of the last one to six days side by side, a main pane with overlay indicators
// and up to four indicator sub-panes, a crosshair with its tags and information box. A
// window-less pane of a K-line view's screen; it reads the intraday store through its calls.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "chart/KLineWnd.h"
#include "chart/PaneChartWnd.h"
#include "controls/VirtualSplitterWnd.h"
#include "controls/VirtualWnd.h"
#include "data/MarketData.h"
#include "data/UptrendData.h"
#include "data/ZhiBiaoLineSet.h"
#include "platform/CString.h"
#include "platform/GdiTypes.h"

class CDC;
class CDrawLineMgr;
class CVirtualScreen;

class CFenShiWnd : public CPaneChartWnd {
public:
    // A trading session of the shown day; an end at or before the start has 24 added to its hour.
    struct Session {
        int startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
        int Minutes() const { return (endHour - startHour) * 60 + endMinute - startMinute; }
    };

    CFenShiWnd();
    ~CFenShiWnd() override;
    CFenShiWnd(const CFenShiWnd&) = delete;
    CFenShiWnd& operator=(const CFenShiWnd&) = delete;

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
    bool LoadData(bool bRequest, bool bFromToday);
    void SetPaneCount(int n);
    void SetMultiOverlay(BOOL b);
    void SetIndicator(const CString& name);
    void RemoveOverlayIndicator(const CString& name);
    CString GetActivePaneIndicatorName() const;
    CString GetSelectedIndicatorName() const;
    void DeleteSelectedIndicator();
    void RecalcSelectedIndicator();
    void OnConfigChange();
    void OnLanguageChange();
    void OnIndicatorsChange();
    void LoadSubIndicatorHabits();
    void Redraw() override;

    // ---- chart state
    void LoadChartState(const void* blob, int len);
    int GetChartStateSize(bool bWithLines) const;
    // A buffer receives the full blob; null rewrites the process-wide last state.
    void WriteChartState(void* buffer) override;
    void ApplyChartState(const void* blob, int len);
    static const std::vector<std::uint8_t>& GetLastState();
    static void ClearLastState();

    // ---- scales and geometry
    void UpdateInfoBox() override;
    double PriceToY(float price, int pane) const;
    float YToPrice(double y, int pane) const;
    int GetPaneTop(int pane) const;     // plot top
    int GetPaneY(int pane) const;       // pane top
    int GetPlotBottom(int pane) const;
    int XToIndex(double x) const;
    int IndexToX(int i) const;
    bool HitTest(int x, int y, int* pane, int* area) const;
    void GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const;
    void RecalcLayout();
    void ComputePaneRange(int pane);
    void ComputePaneScale(int pane);
    int GetPaneDigits(int pane) const;
    COLORREF GetChangeColour(double value, double reference) const;
    void AssignDefaultLineColours(ZhiBiaoLineSet* set) const;
    void ShowSubPane(int pane, bool shown);
    void SelectAt(int x, int y);
    void StepForward();
    void StepBack();
    void SetDays(int n);
    bool IsLatestDay() const { return m_nDay == 0; }
    bool HasPoints() const { return m_bData && m_nDayCount > 0 && !m_points.empty(); }
    const MinutePoint& Point(int i) const { return *m_points[static_cast<std::size_t>(i)]; }

    // ---- state (read by the view and tests)
    int m_nDay = 0;
    int m_nDays = 1;
    std::unique_ptr<UptrendDays> m_days;
    int m_nDayCount = -1;
    float m_fPreClose = 0;
    float m_fHigh = 0, m_fLow = 0;
    float m_fMaxVolume = 1;
    QuoteRecord m_quote;
    std::vector<MinutePoint*> m_points;
    int m_bMultiOverlay = 0;
    std::list<std::unique_ptr<ZhiBiaoLineSet>> m_overlays;
    int m_nPanesBottom = 0;
    std::vector<Session> m_sessions;
    double m_fXScale = 0;
    int m_nDst = -1;
    // The last day the store was asked for by this window, and the days per trading-day start
    // (oldest first) the points were built from.
    std::vector<int> m_dayFirstPoint;

    // ---- painters (layer 0)
    void DrawBackground(CDC* dc);
    void DrawTimeAxis(CDC* dc);
    void DrawMainGrid(CDC* dc);
    void DrawLastPriceLine(CDC* dc);
    void DrawPriceLines(CDC* dc);
    void DrawBidAskTags(CDC* dc);
    void DrawIndicatorSet(CDC* dc, ZhiBiaoLineSet* set, int pane);
    void DrawSubPaneGrid(CDC* dc, int pane);
    void DrawSelectionMarks(CDC* dc);
    // ---- painters (layer 2)
    void DrawMainTitle(CDC* dc);
    void LayoutMainTitle(CDC* dc, bool draw, std::vector<std::pair<RECT, ZhiBiaoLineSet*>>* names);
    void DrawSubTitle(CDC* dc, ZhiBiaoLineSet* set, int pane);
    void DrawCrossTags(CDC* dc);
    void DrawCrossLines(CDC* dc);
    void PaintInfoBox(CDC* dc);
    void DrawInfoBox(CDC* dc);
    POINT GetInfoBoxOrigin(int mode);
    void BuildSubTitleItems(ZhiBiaoLineSet* set, int pane, bool bKeepChecks);
    void ComputeSubPanesOnce();
    void AddMainTitleRect(std::vector<RECT>& list);
    void AddSubTitleRects(std::vector<RECT>& list, ZhiBiaoLineSet* set, int pane);
    void AddCrossTagRects(std::vector<RECT>& list);
    void AddCrossLineRects(std::vector<RECT>& list);
    void AddInfoBoxRect(std::vector<RECT>& list);
    bool HitTestIndicator(ZhiBiaoLineSet* set, int pane, int x, int y) const;
    // The overlay whose name in the main pane's title line holds the point, or none.
    ZhiBiaoLineSet* HitTestMainTitle(int x, int y);

    // The text of the main title's day and the tag texts (shared by painter and collectors).
    CString MainTitleDayText() const;
    int ValueIndex() const;

private:
    void LoadSessions();
    void CalcXScale();
    void BuildPointList();
    bool ComputeSet(ZhiBiaoLineSet* set);
    void ResetCross();
    void InvalidateList(int layer, const std::vector<RECT>& rects);
    void CollectDynamic(std::vector<RECT>& list);
    bool CrossInPlot(int* pane) const;
    bool CrossPointShown(int* index) const;
    UINT m_nTimer = 0;
};
