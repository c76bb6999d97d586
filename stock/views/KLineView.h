// The page pane that shows one product as a K-line chart: a business window hosting one screen
// with the K-line chart and its trade lines. It takes data notifications, runs the chart's
// commands and menus, and saves and restores its pane record.
#pragma once

#include <cstdint>
#include <functional>

#include "chart/ChartPanelHost.h"
#include "chart/DrawLineMgr.h"
#include "chart/FenShiDrawLineMgr.h"
#include "chart/TickDrawLineMgr.h"
#include "chart/FenBiWnd.h"
#include "chart/FullFenBiWnd.h"
#include "chart/FenShiWnd.h"
#include "chart/KLineWnd.h"
#include "chart/TickWnd.h"
#include "chart/KlineTradeLineMgr.h"
#include "chart/MarketWnd.h"
#include "chart/PriceWnd.h"
#include "chart/TitleWnd.h"
#include "chart/TradeWnd.h"
#include "chart/ZhiBiaoSwitchWnd.h"
#include "dlg/DlgDrawTool.h"
#include "controls/VirtualBorderWnd.h"
#include "controls/VirtualScreen.h"
#include "controls/VirtualSplitterWnd.h"
#include "views/BusinessWnd.h"
#include "views/LayoutManager.h"

// The chart body a view shows.
enum ChartType : int { CT_NONE = -1, CT_KLINE = 0, CT_INTRADAY = 1, CT_TICK = 2, CT_TICK_LIST = 4 };

constexpr UINT WM_KLINEVIEW_INIT = 4355;

// The K-line view's pane record: the 124-byte fixed part, then the K-line chart's state string
// (its size first), then the intraday and tick chart states (sizes 0 here).
struct KLinePaneRecord : KLineProductRecord {};

class CKLineView : public IBusinessWnd, public IKLineWndOwner, public IChartPanelHost, public CVirtualSplitterWndEventHandler,
                   public IFenBiHost {
public:
    CKLineView();
    ~CKLineView() override;

    // ---- IBusinessWnd / ITreeNode
    int GetViewKind() const override { return BUSINESS_KLINE_VIEW; }
    PaneRecord* SavePaneRecord() const override;
    void RestorePaneRecord(const PaneRecord* record) override;
    bool RefreshData() override;
    int SerialSize() override;
    // The full tick list's volume filter (chart type 4): typed into, never taken as hot keys.
    bool IsInputChild(HWND target) const override;

    // ---- IKLineWndOwner
    int GetChartNumber() const override { return m_nChartNumber; }
    void ShowContextMenu(int x, int y) override;
    void CycleChartType() override { CycleChartType(true); }
    void OnChartEscape() override { CycleChartType(false); }
    void StepProduct(int direction) override { StepProduct(direction > 0); }
    void PostViewCommand(UINT id) override;
    void RebuildSwitchTabs() override { m_switch.RebuildTabs(); }
    void OnPeriodShown(int period, int count) override;
    void OnKlineStyleShown(int style) override { m_title.SetKlineStyleText(style); }

    // ---- IFenBiHost: the full tick list is the view's chart type 4; Esc leaves it for the chart
    // type shown before, else the K-line chart.
    int GetHostViewKind() const override { return BUSINESS_KLINE_VIEW; }
    void ToggleFullTickList() override {}
    void OnFullTickListEscape() override;

    // ---- IChartPanelHost
    void ChooseProduct(int id) override;
    bool IsLinkedView() const override { return IsLinked(); }
    HWND GetViewHwnd() const override { return m_hWnd; }
    CKLineWnd* GetKLineChart() override { return &m_kline; }
    void GetOtherChartViews(std::vector<HWND>& out) const override;
    void FillIndicatorMenu(HMENU menu, int chartType) override;
    void ToggleMoveToLast() override;
    // Puts a formula on the chart shown (keyboard wizard, indicator menus); the intraday and tick
    // charts take only their short list and user formulas. False when nothing changed.
    bool ApplyIndicatorByName(const CString& name);
    CString GetActiveIndicatorName(int chartType) override;
    int SetChartIndicator(int chartType, const CString& name) override;

    // ---- products and chart types
    void LoadProduct(int id, int key, int type, int keepLines);
    void ChangeProduct(int id, int key);
    void LoadInitialProduct(int id, int key, int type);
    void StepProduct(bool next);
    int SwitchChartType(int type) override;
    void CycleChartType(bool forward);
    int GetPaneCount() const;
    void SetKlineStyle(UINT command) override;
    void RecalcLayout();
    void SetShowBidLine(bool on);
    void SetShowAskLine(bool on);
    void ApplyDealAverageLine();
    void ApplyConsignLine();
    void SetRightMargin(bool on);
    // The tool strip's line flags applied at once: ask and bid lines, the trade-line display mode
    // with the order lines, and the average line from the habit.
    void ApplyChartLineFlags(bool ask, bool bid, bool deal);
    void SetChartNumber(int n) { m_nChartNumber = n; }
    // The pane counts and indicators the user chose on this chart number (setting.ini), applied
    // to the K-line, intraday and tick charts.
    void ApplyIndicatorHabits(bool kline = true);
    // The intraday chart from the latest day (start 0) or a given day with n days, reloaded.
    void ShowIntradayDays(int day, int days);

    // ---- commands and data
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool RunCommand(UINT id);
    LRESULT OnDataUpdate(int kind, LPARAM lParam);
    // The formula name an indicator command (33250-33441) stands for; empty for other ids.
    static CString IndicatorCommandName(UINT id);
    // The period code of a period command; -1 for other ids.
    static int PeriodCommandCode(UINT id);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnDestroy() override;
    // The key goes to the chart that has the screen's focus.
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CKLineWnd& GetKLineWnd() { return m_kline; }
    CFenShiWnd& GetFenShiWnd() { return m_fenshi; }
    CTickWnd& GetTickWnd() { return m_tick; }
    CFullFenBiWnd& GetFullTickList() { return m_fullTicks; }
    CVirtualScreen& GetScreen() { return m_screen; }
    CKlineTradeLineMgr& GetTradeLines() { return m_tradeLines; }
    CKlineDrawLineMgr& GetDrawLines(int pane) { return m_drawLines[pane < 0 || pane > 4 ? 0 : pane]; }
    // The drawing-line manager of a pane of a chart kind (0 K-line, 1 intraday, 2 tick).
    CDrawLineMgr& GetLineMgr(int kind, int pane);
    // The drawing-tool commands 697-733 (tools, delete line, attributes, delete all, calendar).
    bool RunDrawToolCommand(UINT id);
    // Drops a drawing the mouse left half-made on any of the chart's panes (true when there was
    // one); the palette's tool button is released with it.
    bool CancelDrawing();
    // The page is going (an account switch, another page): every chart's half-made drawing is
    // dropped and no drawing tool stays chosen for the charts that come next.
    static void CancelDrawingEverywhere();
    // Command 33442: shows the floating drawing-tool palette (made on first use).
    void ShowDrawPalette();
    CDlgDrawTool* GetDrawPalette() { return m_palette.get(); }
    int GetProduct() const override { return m_nProduct; }
    int GetChartType() const override { return m_nChartType; }
    int GetChartTypeUnderList() const override;
    CTitleWnd& GetTitleWnd() { return m_title; }
    CZhiBiaoSwitchWnd& GetSwitchWnd() { return m_switch; }
    // The title bar's and the price-line menu's messages and commands.
    bool RouteTitleMessage(UINT message);
    bool RunPriceLineCommand(UINT id);

    // What the view asks of the program around it (set by the main view): the order window for a
    // product, the page rebuilt for the habit's chart mode, a product linked through the page.
    struct Hooks {
        std::function<void(int product)> openOrder;
        std::function<void()> applyChartMode;
        // The product goes to the rest of the page (board, tick view, linked charts but this one).
        std::function<void(int product, IBusinessWnd* from)> linkProduct;
        // The view now shows another product, however it came (wizard, board, drag): the
        // board's selection and the tick view with its trade strip follow it.
        std::function<void(int product, IBusinessWnd* from)> productShown;
        // An indicator was changed in the formula editor: the indicator menus are built again.
        std::function<void()> indicatorsEdited;
        // The page's tool strip toggles Move To Last for every chart; false without a strip.
        std::function<bool()> moveToLast;
        // A period command chose the chart's period (the main toolbar marks its button); a
        // cancelled custom period leaves the mark where it was.
        std::function<void(UINT command)> periodChosen;
        std::function<void()> periodKept;
    };
    static Hooks& GetHooks();
    // The commands that reach beyond the chart: product choice and overlay, watch-list, order
    // window, chart mode, linkage, bars shown, period and formula stepping.
    bool RunViewCommand(UINT id);
    int IsInfoBarOn() const { return m_bInfoBar; }
    // The quote column (price ladder, statistics table, tick list) stands at the view's right edge
    // while the information bar is on and the view leaves the charts room beside it.
    // The width the user dragged the column to (kept per chart number), else the default, wider
    // for the longer Vietnamese labels.
    int PreferredColumnWidth() const;
    // The column's width in this view now: the preferred width, narrowed to leave the charts room.
    int QuoteColumnWidth() const;
    static constexpr int kMinChartWidth = 480;
    static constexpr int kMinColumnWidth = 200;
    bool IsQuoteColumnShown() const;
    CVirtualSplitterWnd& GetColumnSplitter() { return m_columnSplitter; }
    CVirtualBorderWnd& GetColumnBorder() { return m_columnLine; }
    void OnSplitterMoved(UINT id) override;
    CTradeWnd& GetQuoteColumn() { return m_tradeWnd; }
    CPriceWnd& GetPriceWnd() { return m_priceWnd; }
    CMarketWnd& GetMarketWnd() { return m_marketWnd; }
    CFenBiWnd& GetColumnTickList() { return m_columnTicks; }
    int IsStripOn() const { return m_bStrip; }
    int IsTitleOn() const { return m_bTitle; }
    // Steps the configured period cycle (forward: 33479, else 32971).
    void StepPeriod(bool forward);
    // Steps the sub-chart formulas by name (forward: 32976, else 32975).
    void StepSubIndicator(bool forward);

    // The product and period of the last K-line view destroyed (0 = none).
    static int LastClosedProduct;
    static int LastClosedPeriod;
    // An account switch: the charts of the account left are closed with its page and a new chart
    // of the new account takes nothing of them (neither their product and period nor the look of
    // the last chart set up). Forgotten, and not noted while `hold` is set.
    static void ForgetLastClosed(bool hold);

private:
    void RegisterWithStores(bool add);
    CVirtualWnd* ChartBody(int type);
    void SetBodyActive(int type, BOOL active);
    void OnInitialHabits();
    // Gives the quote column the view's product and lets it load, once it is shown.
    void SyncQuoteColumn();
    void RelayToQuoteColumn(int kind, int id);

    CVirtualScreen m_screen;
    CTitleWnd m_title;
    CVirtualBorderWnd m_titleLine;
    CKLineWnd m_kline;
    CFenShiWnd m_fenshi;
    CTickWnd m_tick;
    CFullFenBiWnd m_fullTicks;
    CVirtualBorderWnd m_stripLine;
    CZhiBiaoSwitchWnd m_switch;
    CPriceWnd m_priceWnd;
    CMarketWnd m_marketWnd;
    CFenBiWnd m_columnTicks;
    CTradeWnd m_tradeWnd;
    CVirtualBorderWnd m_columnLine;
    CVirtualSplitterWnd m_columnSplitter;
    int m_nColumnProduct = 0;
    CKlineTradeLineMgr m_tradeLines;
    CKLineDrawChart m_drawChart;
    CKlineDrawLineMgr m_drawLines[5];
    CFenShiDrawChart m_fenshiDrawChart;
    CFenShiDrawLineMgr m_fenshiLines[5];
    CTickDrawChart m_tickDrawChart;
    CTickDrawLineMgr m_tickLines[5];
    std::unique_ptr<CDlgDrawTool> m_palette;
    bool m_bPalettePlaced = false;
    int m_nChartType = CT_NONE;
    int m_nPrevChartType = CT_NONE;
    int m_bInfoBar = 1;
    int m_bStrip = 1;
    int m_bTitle = 1;
    int m_bListMode = 0;
    CString m_strBlock;
    int m_nProduct = 0;
    std::uint8_t m_marketKey[4] = {};
    int m_nSubscribed = 0;
    int m_nChartNumber = 1;
    bool m_bMoveToLast = false;
    // The K-line chart's period came from a page's record.
    bool m_bPeriodFromPage = false;
};
