// The quote board: the products of one block at a time (a market group or a watch-list block),
// chosen from the strip of block tabs at its bottom, as a live quote grid. It keeps the shown
// products subscribed, refreshes on the stores' notifications (a pushed quote rewrites only its
// row), sorts by column, remembers the selection per tab and links the selected product.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/PageWnd.h"
#include "dlg/DragCellMoveWnd.h"
#include "grid/GridScrollBar.h"
#include "views/GridManager.h"
#include "platform/Wnd.h"

constexpr UINT WM_SHOW_PAGE = 1224;
// WM_SHOW_PAGE's wParam for "show the tab that is current when the message is handled".
constexpr WPARAM kShowCurrentTab = static_cast<WPARAM>(-1);
constexpr UINT WM_BOARD_SELECT = 1357;
// Posted by the board to itself after a sort request (wParam: the product picked before it).
constexpr UINT WM_BOARD_REPICK = 1358;

#pragma pack(push, 1)
// What the board keeps of itself in the page layout: the common pane header (24 bytes) and the
// board's body. Little-endian, 104 bytes.
struct BoardPaneRecord {
    std::int32_t viewKind = 1;
    std::int32_t nodeIndex = 0;
    std::int32_t headerSize = 24;
    std::int32_t totalSize = 104;
    std::int32_t maximised = 0;
    std::int32_t linked = 0;
    std::int32_t tabIndex = 0;
    // The shown tab's market block (0 for a watch-list tab): restored while the strip has not all
    // its tabs yet (the trading side's products still on the way), the index alone would name
    // another tab, so the board takes this block's tab once it is there.
    std::int32_t tabKey = 0;
    std::int32_t zero32 = 0;
    std::int32_t focusProduct = 0;
    GridRowRequest range{};
    std::int32_t scrollRow = 0;
    std::int32_t firstRowNumber = 0;
    std::int32_t zero64[7] = {};
    std::int32_t gridMode = 1;
    std::int32_t zero96 = 0;
    std::int32_t selectedTile = -1;
};
#pragma pack(pop)
static_assert(sizeof(BoardPaneRecord) == 104, "the board's pane record is 104 bytes");

class CDeepReportWnd;

// What a board's clicks open in the program's windows: the order window and the charts.
class IBoardActions {
public:
    virtual ~IBoardActions() = default;
    virtual void OpenOrder(std::int32_t id, int side) = 0;  // side 0 Bid, 1 Ask
    // chartKind -1: each chart keeps its own kind and the active pane stays active.
    virtual void OpenChart(std::int32_t id, int chartKind) = 0;
};

class CReportView : public CWnd, public IDragMoveCellHander, public IPageTabDragHandler {
public:
    static constexpr UINT kRefreshTimer = 123;
    static constexpr UINT kRestoreTimer = 8080;
    static constexpr UINT kRefreshMs = 250;
    static constexpr int kTabHeight = 22;
    static constexpr int kOptionsBand = 36;
    static constexpr UINT kTabsId = 40022;
    static constexpr UINT kHScrollId = 12334;
    static constexpr int kHScrollHeight = 16;
    static constexpr int kHScrollLine = 50;

    // What the board asks of the windows around it. Without the program's windows (a board on its
    // own) the order and chart requests go nowhere.
    struct Hooks {
        IBoardActions* actions = nullptr;
        std::function<void(std::int32_t id)> linkProduct;            // to the chart views
        std::function<void()> openTradeSettings;                     // menu "交易设置"
        HWND mainView = nullptr;    // gets the board's view commands (33236)
        HWND activePane = nullptr;  // the active business window (33237); the main window when none
        // Drop targets of a dragged row (chart views among the main view's children) and what a
        // drop on one does with the product.
        std::function<bool(CWnd*)> isChartView;
        std::function<void(HWND chart, std::int32_t id, const tagPAGEITEM& tab)> dropOnChart;
    };
    static Hooks& GetHooks();
    // Forgets the tab the last board left, so the next board starts on its first tab.
    static void ForgetLastTab();

    CReportView();
    ~CReportView() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent, UINT id);

    // ---- Tabs ----
    void LoadBlockTabs();
    void InitBlockTabs();
    tagPAGEITEM GetCurTab() const;
    int GetCurTabIndex() const;
    BoardBlock CurrentBlock() const;
    void OnShowTypeInner();
    // chosen: the user picked the tab (a click on the strip or the Tab key).
    void OnShowPage(int index, bool chosen = false);
    void ShowCurrentBlock(const GridRowRequest* range, int firstRow);
    void ApplyPageOptions();
    void ApplyPageSort(int columnId, bool ascending);

    // ---- Data ----
    void RefreshData(bool active, const GridRowRequest* range = nullptr);
    void Resubscribe();
    LRESULT OnDataUpdate(int kind, LPARAM lParam);
    bool IsRefreshPending() const { return m_bRefreshPending; }
    const std::vector<std::int32_t>& Subscribed() const { return m_subscribed; }

    // ---- Selection ----
    int GetCurBlock() const;
    void SelectProduct(std::int32_t id);
    void LinkProduct(std::int32_t id);
    void RestoreSelection();
    // The product to select once the rows show it (0 for none): a page restored at a start, or a
    // product linked from a chart, names it before the board's rows have come.
    std::int32_t WantedProduct() const { return m_nWantedProduct; }
    void OpenChart(int chartKind, bool linked);

    // ---- Pane record ----
    // A new record of the board's state; the caller frees it with delete.
    BoardPaneRecord* SavePaneRecord() const;
    // Restores from a record of `size` bytes; false (logged, state kept) for a damaged record.
    bool ApplyPaneRecord(const void* record, std::size_t size);

    // ---- Columns ----
    static ColumnList& BoardColumns();
    void FitColumns();
    // Adds the toggled-on optional columns that are missing and removes the toggled-off ones.
    void RebuildColumnList();
    bool IsColumnToggled(int columnId) const;

    // ---- Context menu and commands ----
    // The grid's right-click menu, built for the current tab and selection (the caller destroys it).
    HMENU BuildGridMenu() const;
    void ShowGridMenu();
    // The depth report's right-click menu (menu 5700 of the language, fitted to the tab and the
    // selected tile); the caller destroys the returned bar, whose submenu 0 is the popup.
    HMENU BuildDepthMenu() const;
    void ShowDepthMenu();
    bool OnBoardCommand(UINT id);
    // The column chooser for every tab; true when the user confirmed.
    bool EditColumns();
    std::map<int, tagPAGEITEM> PageMap() const;
    // Makes the held-products block follow the open positions of the trade store.
    static void SyncHeldBlock();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Grid mode (the quote grid) or depth mode (the market depth board of trade tiles).
    void ShowBlock(bool gridMode);
    bool IsGridMode() const { return m_bGridMode; }
    CDeepReportWnd* GetDepthReport() const { return m_pDeep.get(); }
    // ---- Row drag (the grid's drag handler) ----
    void BeginDrag(int screenX, int screenY, int offsetX, int offsetY) override;
    BOOL MoveDrag(int screenX, int screenY, const RECT& imageRect) override;
    void EndDrag(int screenX, int screenY, BOOL dropped) override;
    BOOL IsDragging() const override;
    // A dragged row or tab dropped on a chart view: that view shows the product.
    BOOL DropOnWnd(HWND target);
    // A tab of the strip dragged out (the strip's mouse input): the same picture and drop as a row.
    void BeginTabDrag(int tab, CPoint screen) override;
    void MoveTabDrag(CPoint screen) override;
    void EndTabDrag(CPoint screen, bool cancel) override;
    CDragCellMoveWnd& GetDragWnd() { return m_drag; }
    // A row of a watch-list tab dropped on another row.
    void OnRowDropped(int fromRow, int toRow);
    // The lots column: the product's lot sizes to choose from, and the chosen size remembered.
    // False refuses the edit (not the lots column, or a product that cannot be traded).
    bool OnLotsBeginEdit(int row, int col);
    // A header dragged to another place: the board's column list takes the grid's new order,
    // which the settings keep at exit.
    void OnColumnMoved();
    void OnLotsEndEdit(int row, int col);

    // The skin changed: the grid (header row included) and the tab strip take its colours again.
    void OnSkinChanged();
    CGridManager& GetGridManager() { return m_grid; }
    CPageWnd* GetTabStrip() const { return m_pTabs.get(); }
    // When Tab last moved to the next tab (the board's making at first).
    unsigned long long LastTabTick() const { return m_lastTabTick; }
    bool IsOptionsLayout() const { return m_bOptionsLayout; }
    // The horizontal scroll bar under the grid: shown while the columns are wider than the grid.
    CGridScrollBar* GetHScrollBar() const { return m_pHScroll.get(); }
    void OnGridHScrollInfo(const SCROLLINFO& info);
    void OnBoardHScroll(UINT code);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSetFocus(CWnd* oldWnd) override;
    // The wheel over the grid steps its focus row by one (wrapping), so the linked charts follow.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void StepFocusRow(int step);
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void Layout();
    void OnItemChanged();
    // The depth report's notices: a scroll or resize (refresh) or a tile's empty area double-clicked.
    LRESULT OnDepthNotify(WPARAM wParam, LPARAM lParam);
    void RenderDragImage(CWnd* source, const CRect& screenRect);
    void OnGridClick(int row, int col);
    void RegisterWithStores(bool add);
    static void PostCommand(HWND target, UINT command);

    CGridManager m_grid;
    CDragCellMoveWnd m_drag;
    std::unique_ptr<CPageWnd> m_pTabs;
    std::unique_ptr<CDeepReportWnd> m_pDeep;
    std::unique_ptr<CGridScrollBar> m_pHScroll;
    bool m_bHScrollShown = false;
    bool m_bInLayout = false;
    bool m_bRelayout = false;
    int m_nDragTab = -1;  // the tab being dragged, -1 for none
    std::vector<std::int32_t> m_subscribed;
    bool m_bSubscriptionStale = false;
    bool m_bRefreshPending = false;
    bool m_bOptionsLayout = false;
    unsigned long long m_lastTabTick = 0;
    bool m_bGridMode = true;
    int m_nTabRetry = 0;
    std::int32_t m_nWantedProduct = 0;
    // Selects the wanted product when the rows have it now.
    void SelectWantedProduct();
    // The tab the user chose: it is chosen again whenever the tabs are built anew (a login again
    // empties and refills the groups), as soon as it is there. Watch-lists share key 255, so
    // their name tells them apart.
    tagPAGEITEM m_chosenTab{CString(), 0};
    int ChosenTabIndex() const;
    // The strip's index of a tab (by key; watch-lists by name too), -1 when it has none.
    int FindTab(const tagPAGEITEM& tab) const;
    // Optional columns present in the board column list: High, Low, Time, swap sell, swap buy, Change %.
    bool m_bToggles[6] = {};
};

// The quote board on the main view's page: made once, laid out over the page, removed with it.
CReportView* ShowBoardOnPage(CWnd* page);
void LayoutBoardOnPage(CWnd* page);
void RemoveBoardFromPage(CWnd* page);
CReportView* GetPageBoard();
