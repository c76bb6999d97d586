// The K-line (candlestick) chart: a window-less pane of a K-line view's screen that shows one
// product at one period, a main pane with the bars and main-chart indicators, up to four
// indicator panes, price and time axes, a crosshair with an information box and the user's
// trade lines. It takes its bars from the K-line store and computes its indicators there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "chart/DrawLineTypes.h"
#include "controls/GifPlayer.h"
#include "controls/VirtualSplitterWnd.h"
#include "controls/VirtualWnd.h"
#include "data/KLineData.h"
#include "data/MarketData.h"
#include "data/ZhiBiaoLineSet.h"
#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

class CDC;
class CFormularContent;
class CKlineTradeLineMgr;
class CDrawLineMgr;
class CVirtualScreen;

// What the chart asks of the view that hosts it.
class IKLineWndOwner {
public:
    virtual ~IKLineWndOwner() = default;
    // The view's chart number 1-4 (habits are kept per number); 0 keeps none.
    virtual int GetChartNumber() const = 0;
    virtual void ShowContextMenu(int x, int y) = 0;
    virtual void CycleChartType() = 0;
    // Esc with no crosshair: back to the previous chart type, or leave the chart.
    virtual void OnChartEscape() = 0;
    virtual void StepProduct(int direction) = 0;
    // WM_COMMAND 33415 (delete the selected indicator) or 33416 (its parameters), posted.
    virtual void PostViewCommand(UINT id) = 0;
    // The indicator strip rebuilds its tabs.
    virtual void RebuildSwitchTabs() = 0;
    // The period (with its custom count) or the candle style the chart now shows, for the title bar.
    virtual void OnPeriodShown(int period, int count) = 0;
    virtual void OnKlineStyleShown(int style) = 0;
};

// A title-row button.
struct TitleButton {
    RECT rect{};
    std::uint8_t hover = 0;
    std::uint8_t params = 0;
    std::uint8_t laidOut = 0;
    std::uint8_t shown = 0;
};

struct KLinePane {
    BOOL visible = FALSE;
    int height = 0;
    double weight = 0.8;
    BOOL hasSplitter = FALSE;
    int splitterY = 0;
    std::unique_ptr<CVirtualSplitterWnd> splitter;
    double min = 0, max = 0;
    int gridLines = 3;
    double gridBase = 0, gridStep = 0;
    int nRepaintFrom = -1;
    std::vector<TitleButton> titleButtons;
};

struct OverlayProduct {
    int id = 0;
    KLineSeries series;
    int reqId = 0;
};

struct InfoRow {
    CString text;
    COLORREF colour = 0;
};

enum E_KLINE_TYPE : int { KT_CANDLE = 0, KT_BAR = 1, KT_TOWER = 2, KT_OPEN = 3, KT_CLOSE = 4, KT_HIGH = 5, KT_LOW = 6 };

// Seconds per bar of a period code (N for the custom periods).
int KLinePeriodSeconds(int period, int n);
// Truncates toward zero, except that a value within 0.01 of the next whole number away from zero
// takes that number (scale arithmetic lands a hair short of exact pixels).
inline int ToIntWithTolerance(double v) {
    const int t = static_cast<int>(v);
    const double r = v - t;
    if (std::fabs(r - 1) <= 0.01) return t + 1;
    if (std::fabs(r + 1) <= 0.01) return t - 1;
    return t;
}
struct TimeParts;
bool IsSameWeek(const TimeParts& a, const TimeParts& b);

class CKLineWnd : public CVirtualWnd, public CVirtualSplitterWndEventHandler {
public:
    CKLineWnd();
    ~CKLineWnd() override;
    CKLineWnd(const CKLineWnd&) = delete;
    CKLineWnd& operator=(const CKLineWnd&) = delete;

    // ---- framework slots
    void Create(CVirtualScreen* screen, int cx, int cy) override;
    void Destroy() override { Detach(); }
    void Detach();
    void OnSize(int cx, int cy) override;
    void Draw(int layer, CDC* dc) override;
    BOOL PaintsWholeBottom() const override { return TRUE; }
    // Smoothed lines are drawn into the bottom layer's pixels.
    BOOL KeepsOffLayerPixels() const override;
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

    // ---- product, data and settings
    void SetOwner(IKLineWndOwner* owner) { m_pOwner = owner; }
    void SetTradeLineMgr(CKlineTradeLineMgr* mgr) { m_pTradeLineMgr = mgr; }
    // The drawing-line manager of a pane (0 main pane, 1-4 indicator panes).
    void SetDrawLineMgr(int pane, CDrawLineMgr* mgr) {
        if (pane >= 0 && pane < 5) m_pDrawLineMgr[pane] = mgr;
    }
    // The managers of the shown panes, in pane order.
    std::vector<CDrawLineMgr*> ShownDrawLineMgrs() const;
    CDrawLineMgr* m_pDrawLineMgr[5] = {};
    // Drawn lines a restored page's chart state carried, per pane, until the product is set:
    // they fill only the panes that have no line file (AdoptStateLines).
    std::vector<DrawLineRecord> m_pendingStateLines[5];
    BOOL m_bStateLinesPending = FALSE;
    // Set while a page's own state is read (LoadChartState), not a new window's last state.
    BOOL m_bPageState = FALSE;
    // MACD when it is a frequently used formula, else the first frequently used sub-chart one.
    static CString DefaultSubIndicator();
    void AdoptStateLines();
    void SetProduct(int nId, BOOL bKeepLines);
    // N of the custom period shown (minutes, hours or days); 0 for the other periods.
    int CustomPeriodCount() const;
    void UpdateData(int nID, BOOL bActive);
    void SetActive(BOOL bActive);
    BOOL LoadData(int mode, BOOL bRequest, BOOL bOverlayRequest, BOOL bNoRefresh);
    BOOL Reload(int anchorTime, BOOL bExcludeAnchor, BOOL bForward);
    BOOL LoadOverlayBars(int id, BOOL bRequest);
    void SetOverlayProduct(int nId);
    void RemoveSelectedOverlayProduct();
    void ClearOverlayProducts();
    void ResetAnchor();
    void SetPeriod(int nPeriod, BOOL bTakeCustom);
    void SetKlineType(int nType);
    void SetCoordinateType(int nType);
    void SetCoordinateReverse(BOOL b);
    void SetSubCoordinateReverse(BOOL b);
    void SetTimeAxisSync(BOOL b);
    void OnConfigChange();
    void OnLanguageChange();
    int GetCrossBarTime();
    void SetSwitchFlag(int n);
    void RefreshTradeLines();
    void Redraw();
    void ApplyTheme();
    void LoadReferenceLines();
    int GetPeriodIndex() const;

    // ---- indicators and selection
    int GetPaneCount() const;
    void SetPaneCount(int n);
    void SetMultiOverlay(BOOL b);
    void SetIndicator(const CString& name);
    std::vector<CString> GetOverlayIndicatorNames() const;
    void RemoveOverlayIndicator(const CString& name);
    CString GetActivePaneIndicatorName() const;
    CString GetSelectedIndicatorName() const;
    void DeleteSelectedIndicator();
    void RecalcSelectedIndicator();
    void RecalcAllIndicators();
    void LoadSubIndicatorHabits();
    void OnIndicatorsChange();
    void SelectAt(int x, int y);
    void SaveOverlayIndicatorHabit();
    void LoadOverlayIndicatorHabit();

    // ---- chart state
    int GetChartStateSize(bool bFull) const;
    // A null buffer rewrites the process-wide last state; a buffer receives the full string.
    void WriteChartState(std::uint8_t* buffer);
    // False (nothing applied) when the string is damaged.
    bool ReadChartState(const std::uint8_t* blob, int length);
    void ApplyChartState(const std::uint8_t* blob, int length);
    // A page's own state; false (nothing applied) when the string is damaged.
    bool LoadChartState(const std::uint8_t* blob, int length);
    static void ClearLastChartState();
    static const std::vector<std::uint8_t>& GetLastChartState();

    // ---- panes, coordinates and scales
    void LayoutPanes();
    void LayoutSplitterRanges();
    void ShowPane(int pane, BOOL bShow);
    int IndexToX(int i) const;
    // The bar a pane's repaint starts from, relative to the first shown: the strip a live quote
    // invalidated, or 0 when the paint's clip reaches left of it (a part drawn for another reason).
    int RepaintFrom(const KLinePane& pane, CDC* dc) const;
    int XToIndex(int x) const;
    int GetChartLeft() const { return 0; }
    int GetChartRight() const { return m_nWidth - m_nAxisWidth - 1; }
    int GetAxisLeft() const { return m_nWidth - m_nAxisWidth; }
    int GetAxisRight() const { return m_nWidth; }
    int GetVisibleCapacity() const;
    int GetPaneRectTop(int pane) const;
    int GetPaneRectBottom(int pane) const;
    int GetPaneTop(int pane) const;
    int GetPlotBottom(int pane) const;
    int GetPlotHeight(int pane) const;
    double PriceToAxis(float v, int pane, int series) const;
    double AxisToY(float a, int pane) const;
    // A pane's vertical scale looked up once, for painters that map thousands of values: ToY is
    // AxisToY's arithmetic without finding the pane's geometry again for each value.
    struct AxisScale {
        int bottom = 0, top = 0, height = 0;
        double min = 0, range = 0;
        bool flipped = false, valid = false;
        double ToY(float a) const {
            if (!valid) return 0;
            if (flipped) return std::fabs(range) < 1e-8 ? top : top + (height - 1) * (a - min) / range;
            return std::fabs(range) < 1e-8 ? bottom : bottom - (height - 1) * (a - min) / range;
        }
        // ToIntWithTolerance(ToY(v)) of n values taken as floats, in one pass without branches so
        // that the values go side by side. A value that is not finite gives 0 (the painters leave
        // it out); true when every value was finite.
        bool ToIntYs(const double* v, int n, int* out) const {
            bool finite = true;
            if (!valid || std::fabs(range) < 1e-8) {
                const int y = !valid ? 0 : flipped ? top : bottom;
                for (int i = 0; i < n; ++i) {
                    finite &= std::isfinite(v[i]);
                    out[i] = y;
                }
                return finite;
            }
            // base + sign * d is base - d or base + d to the bit, as ToY.
            const double h = height - 1, base = flipped ? top : bottom, sign = flipped ? 1.0 : -1.0;
            for (int i = 0; i < n; ++i) {
                finite &= std::isfinite(v[i]);
                double y = base + sign * (h * (static_cast<double>(static_cast<float>(v[i])) - min) / range);
                // Kept within the integers (a value far off the scale stays far off it).
                y = std::isfinite(y) ? std::clamp(y, -2e9, 2e9) : 0.0;
                const int t = static_cast<int>(y);
                const double r = y - t;
                out[i] = t + static_cast<int>(std::fabs(r - 1) <= 0.01) - static_cast<int>(std::fabs(r + 1) <= 0.01);
            }
            return finite;
        }
    };
    AxisScale GetAxisScale(int pane) const;
    float YToAxis(double y, int pane) const;
    float YToPrice(double y, int pane) const;
    BOOL HitTest(int x, int y, int* pane, int* area) const;
    void CalcScales(int pane);
    int GetPaneDigits(int pane, BOOL bAxis) const;
    void ZoomIn();
    void ZoomOut();
    void MoveBackward();
    void MoveForward();
    void PageBackward();
    void PageForward();
    void SetRightMargin(int n);
    int CompareBarTime(int t1, int t2) const;
    void AssignDefaultColors(ZhiBiaoLineSet* set) const;
    COLORREF GetRiseFallColor(double value, double reference) const;
    void InvalidateCross();
    void DrawLineOverBackground(CDC* dc, int x1, int x2, int y, COLORREF colour, int style);
    void FillBackground(CDC* dc);

    // ---- painters
    void DrawMainPane(CDC* dc);
    void DrawBars(CDC* dc, const KLineSeries& series, int overlayIndex);
    void DrawReferenceLines(CDC* dc);
    void DrawExRightsMarks(CDC* dc);
    void DrawExtremeLabels(CDC* dc);
    void KeepLabelInside(RECT& r, int textWidth) const;
    void DrawQuoteLines(CDC* dc);
    void DrawLastPriceLabel(CDC* dc);
    void DrawBidAskLabels(CDC* dc);
    // Where the last price's axis label and the bid/ask boxes stand (label 0 the last price, 1 the
    // buy box, 2 the sell box), with the labels' font selected; false when that one is not shown.
    bool QuoteLabelRect(CDC* dc, int label, RECT& box, CString& text) const;
    void LayoutMainTitleRow(BOOL bKeep = FALSE);
    void DrawMainTitleRow(CDC* dc);
    void DrawOverlaySelectionMarks(CDC* dc);
    void DrawLoadingAnimation(CDC* dc);
    void DrawIndicator(CDC* dc, ZhiBiaoLineSet* set, int pane, int overlayIndex);
    void LayoutSubTitleRow(ZhiBiaoLineSet* set, int pane, BOOL bKeep);
    // The indicator panes' title rows laid out again where there are bars; without bars (a login
    // again, data not back yet) each row only follows its pane's top, keeping its buttons.
    void LayoutSubTitleRows();
    void DrawSubTitleRow(CDC* dc, ZhiBiaoLineSet* set, int pane);
    void DrawIndicatorSelectionMarks(CDC* dc);
    BOOL HitIndicatorLines(ZhiBiaoLineSet* set, int pane, int x, int y);
    BOOL HitSubIndicatorTitle(ZhiBiaoLineSet* set, int pane, int x, int y);
    BOOL HitMainIndicatorTitle(int x, int y, ZhiBiaoLineSet** hit);
    void DrawPriceAxis(CDC* dc, int pane);
    // The time axis of a paint: its boundaries, labels and tall grid lines (within the DC's clip)
    // are laid out before the background is filled, which draws the grid lines with it.
    void LayoutTimeAxis(CDC* dc);
    void DrawTimeAxis(CDC* dc);
    void DrawCrossLines(CDC* dc);
    void DrawCrossLabels(CDC* dc);
    void UpdateInfoBox();
    void PaintInfoBox(CDC* dc);
    POINT GetInfoBoxOrigin(int placement);

    // ---- rectangle collectors
    void CollectExtremeLabelRects(std::vector<RECT>& list);
    void CollectQuoteMarkRects(std::vector<RECT>& list);
    // The boxes of the quote's own labels on and beside the price axis (the last price, bid and ask).
    std::vector<RECT> QuoteLabelRects(CDC* dc) const;
    void CollectMainTitleRects(std::vector<RECT>& list);
    void CollectSubTitleRects(std::vector<RECT>& list, int pane);
    void CollectCrossLabelRects(std::vector<RECT>& list);
    void CollectCrossLineRects(std::vector<RECT>& list);
    void CollectInfoBoxRect(std::vector<RECT>& list);
    void CollectRangeSelRects(std::vector<RECT>& list);

    // ---- state (read by the view, the trade lines and tests)
    int m_nRightSpace = 20;
    int m_nInfoBoxPlace = 0;
    BOOL m_bInfoBoxLeft = TRUE;
    BOOL m_bShowSellLine = TRUE;
    BOOL m_bShowBuyLine = TRUE;
    BOOL m_bDealAverageLine = TRUE;
    BOOL m_bConsignLine = TRUE;
    CKlineTradeLineMgr* m_pTradeLineMgr = nullptr;
    IKLineWndOwner* m_pOwner = nullptr;
    CVirtualScreen* m_pScreen = nullptr;
    CFont m_font;
    int m_nSwitchFlag = 0;
    std::vector<std::vector<TitleButton>> m_vecTitleButtons;
    BOOL m_bFirstData = FALSE;
    int m_nAxisWidth = 60;
    int m_nWidth = 0, m_nHeight = 0;
    BOOL m_bActive = FALSE;
    BOOL m_bData = FALSE;
    int m_nId = 0;
    int m_nDigits = 3;
    int m_nPeriod = 5;
    int m_nMinuteN = 0, m_nHourN = 0, m_nDayN = 0;
    BOOL m_bTimeAxisSync = FALSE;
    BOOL m_bSyncPending = FALSE;
    BOOL m_bAlignAnchor = FALSE;
    int m_nAnchorTime = 0;
    BOOL m_bExcludeAnchor = FALSE;
    BOOL m_bForward = FALSE;
    int m_nSavedAnchor[3] = {};
    KLineSeries m_Series;
    QuoteRecord m_Quote;
    int m_nReqId = 0;
    std::vector<std::unique_ptr<OverlayProduct>> m_vecOverlay;
    OverlayProduct* m_pSelOverlay = nullptr;
    int m_nBarWidth = 5, m_nBarGap = 2;
    int m_nKlineType = 0;
    int m_nCoordType = 0;
    BOOL m_bReverse = FALSE, m_bSubReverse = FALSE;
    std::vector<std::unique_ptr<KLinePane>> m_vecPane;
    std::vector<std::unique_ptr<ZhiBiaoLineSet>> m_vecSubSet;
    BOOL m_bMultiOverlay = FALSE;
    std::list<std::unique_ptr<ZhiBiaoLineSet>> m_listOverlaySet;
    int m_nTimeAxisY = 0;
    BOOL m_bCross = FALSE;
    POINT m_ptMouse{-1, -1};
    double m_dCrossY = -1;
    BOOL m_bMouseIn = FALSE, m_bLButtonDown = FALSE;
    BOOL m_bRangeSel = FALSE;
    POINT m_ptRangeStart{}, m_ptRangeEnd{};
    BOOL m_bDragging = FALSE;
    int m_nDragX = 0;
    BOOL m_bDragForward = FALSE;
    int m_nDragFirstTime = -1;
    std::list<InfoRow> m_listInfoRows;
    int m_nSelPane = -1;
    ZhiBiaoLineSet* m_pSelSet = nullptr;
    int m_nActivePane = -1;
    BOOL m_bReloadPending = FALSE;
    CGifPlayer m_Gif;
    std::list<float> m_listRefLine;
    double m_dTowerOther = 0, m_dTowerTurn = 0, m_dTowerClose = 0;
    int m_nTowerState = 0, m_nTowerDir = 0;

    // Whether bars are on screen.
    bool HasBars() const { return m_bData && m_Series.shownCount > 0; }
    int FirstVisible() const { return m_Series.firstShownIndex; }
    int VisibleCount() const { return m_Series.shownCount; }
    const KLineBar& Bar(int i) const { return m_Series.bars[static_cast<std::size_t>(i)]; }
    int ChartNumber() const { return m_pOwner ? m_pOwner->GetChartNumber() : 0; }
    static std::vector<CKLineWnd*>& KLineWndList();

private:
    bool ComputeIndicator(ZhiBiaoLineSet* set);
    ZhiBiaoLineSet* PaneSet(int pane) const;
    int FirstVisibleSubPane() const;
    void UpdateDataForProduct(BOOL bActive);
    void MarkSyncPending();
    void SyncOtherWindows();
    void CancelRequest();
    void TimeAxisDrag(int x);
    void CrossKey(bool left);
    void ApplyDefaults();
    void ApplyRecord(int type, const std::uint8_t* value, const CString& text);
    void ApplyDefaultSubPane();
    CString IndicatorTitle(const ZhiBiaoLineSet* set) const;
    CString FormatIndicatorValue(const ZhiBiaoLineSet* set, double v) const;
    bool FindBarAt(int x, int* index) const;
    void InvalidateList(int layer, const std::vector<RECT>& rects);
    UINT m_nTimer0 = 0, m_nTimer1 = 0;
    bool m_bDestroyed = false;
    // Reused by every paint for the indicator polylines.
    std::vector<POINT> m_vecLinePoints;
    std::vector<int> m_vecLineYs;
    // The filled candles' wicks of a paint, drawn one call per colour.
    std::vector<POINT> m_vecRiseWicks, m_vecFallWicks;
    std::vector<DWORD> m_vecWickCounts;
    // The time axis laid out for the paint in progress (LayoutTimeAxis).
    struct TimeMark {
        enum Kind { kWeekTick, kTick, kLabel };
        int x;
        CString label;
        int width;
        Kind kind;
    };
    bool m_bTimeAxisLaidOut = false;
    CString m_strTimeStart;
    std::vector<TimeMark> m_vecTimeMarks;
    std::vector<POINT> m_vecTimeGrid;  // pairs
    COLORREF m_crTimeGrid = 0;
    std::vector<POINT> m_vecBandGrid;
    std::vector<DWORD> m_vecBandGridCounts;
};
