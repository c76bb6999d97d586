// The main view: the page area of the main window. It holds the page, a tree of business windows
// (quote boards, K-line views, the chart tool strip, empty panes) split by separators that the
// user drags; it builds the default page, splits, closes, maximises and restores panes, changes
// what a pane shows, saves pages to the settings database and restores them, and keeps the
// program's main menu (loaded in the interface language, with the hot keys written behind the
// item texts).
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "controls/Screenshot.h"
#include "dlg/DlgPageManage.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/CString.h"
#include "platform/RenderWindow.h"
#include "platform/Wnd.h"
#include "views/BusinessWnd.h"
#include "views/LayoutManager.h"
#include "views/ReportView.h"

class CMainView;
class CSeparateBar;
class CToolsView;
extern CMainView* g_pMainView;

// Menu commands of the language sub-menu: 32860 + LangType.
constexpr UINT ID_LANG_FIRST = 32860;
constexpr UINT ID_LANG_LAST = 32863;
// Black and white skins: 33211 + skin.
constexpr UINT ID_SKIN_FIRST = 33211;
constexpr UINT ID_SKIN_LAST = 33212;
// A pane asks to show a record's kind (wParam the pane's handle, lParam a heap pane record).
constexpr UINT WM_MAINVIEW_SHOWPANE = WM_USER + 200;
// A chart asked for another chart mode: the page is rebuilt once its command has returned.
constexpr UINT WM_MAINVIEW_CHARTMODE = WM_USER + 201;
// From the boards and charts: wParam an add-to-block command (32760-32765 the block at that
// position, 32766 a new block), lParam the product.
constexpr UINT WM_MAINVIEW_ADDTOBLOCK = WM_USER + 300;
// The trade store was emptied or reloaded (reset, real/demo or account switch): every chart
// rebuilds its trade lines from it. Posted, so the store is settled when the charts read it.
constexpr UINT WM_MAINVIEW_TRADELINES = WM_USER + 202;
constexpr UINT WM_STATUS_PAGENAME = WM_USER + 10;
// The name the page saved at exit is stored under, whatever the interface language.
inline constexpr char16_t kLatestPageName[] = u"最新页面";

class CMainView : public CWnd, public IPageHost, public IBoardActions {
public:
    // Sub-menu positions of the main menu.
    int m_nSystemPos = 0, m_nChartPos = 1, m_nAnalysisPos = -1, m_nTradePos = 2, m_nToolsPos = 3, m_nHelpPos = 4;

    CMainView();
    ~CMainView() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent, UINT id);

    // ---- Menus ----
    // The main menu of the interface language; false (message shown, old menu kept) on failure.
    // Adds the interface languages a menu resource leaves out to its language sub-menu.
    void CompleteLanguageMenu(HMENU menu);
    bool LoadLangMainMenu();
    bool ReloadLangMainMenu();
    // Loads the frame's menu bar from the main menu.
    void RefreshMenuBar() override;
    HMENU GetMainMenu() const { return m_hMainMenu; }
    // The View sub-menu of the system sub-menu (the second one when the audio menu is shown).
    HMENU GetViewMenu() const;
    HMENU GetLanguageMenu() const;
    // Writes the hot keys behind the item texts, recursively.
    void AddHotKeyLabels(HMENU menu);
    static CString HotKeyLabel(const CString& text);
    bool InsertAnalysisMenu(HMENU popup, const CString& text);
    void RemoveAnalysisMenu();
    // Menu changes when a pane becomes the active one: a K-line view brings the Analysis menu with
    // the indicator lists of its chart type, any other pane takes it away.
    void UpdateMenusForPane(IBusinessWnd* pane);
    // Rebuilds the Analysis menu's lists when the active chart's type changed (flag: intraday or
    // tick chart, whose main-chart overlay item is greyed).
    void UpdateChartMenus(int flag);
    // The chart-combination items offered for the active K-line view, its pane count ticked.
    void FillCombinationMenu(HMENU menu);
    // The analysis menu's lists are rebuilt on the next activation.
    void ForgetAnalysisOwner() { m_nMenuChartType = -1; }
    // The frame's drawing-tool bar is to show while a chart is active: set by a drawing tool,
    // cleared when the bar is closed.
    bool m_bDrawToolBar = false;
    HMENU GetAnalysisMenu() const;
    static void BuildIndicatorMenu(HMENU menu, int position, bool main, bool favourite, const CString& caption,
                                   const std::vector<CString>* allowed);
    static void BuildCustomIndicatorMenu(HMENU menu, int position, const std::vector<CString>* allowed);

    // ---- The page ----
    void InitDefaultPage();
    void InitDefaultPage2();
    void ClearPage();
    ITreeNode* GetRoot() const { return m_layout.GetRoot(); }
    CLayoutManager& GetLayoutManager() { return m_layout; }
    IBusinessWnd* GetMaximised() const { return m_layout.GetMaximised(); }
    IBusinessWnd* GetActivePane() const;
    // Splits a pane in two (orientation 1 top/bottom, 0 left/right); false when refused.
    bool SplitPane(IBusinessWnd* pane, int orientation);
    // A new empty pane at an edge of the page (0 left, 1 bottom, 2 right, 3 top).
    void SplitPageAtEdge(int edge, double firstShare);
    void ClosePane(IBusinessWnd* pane);
    // True for a node of the page's tree (not one taken off it and waiting for deletion).
    bool IsOnPage(const ITreeNode* node) const;
    void MaximisePane(IBusinessWnd* pane);
    void RestorePane(IBusinessWnd* pane);
    // Replaces a pane by one of the record's kind (1 board, 2 K-line view); the record is freed.
    IBusinessWnd* ChangePaneKind(IBusinessWnd* pane, int kind, PaneRecord* record);
    void PaneBack(IBusinessWnd* pane);
    // Every business window of a kind under a node, in tree order.
    static void FindBusinessWnds(ITreeNode* node, int kind, std::vector<IBusinessWnd*>& out);
    void FindKLineViews(std::vector<IBusinessWnd*>& out) const;
    IBusinessWnd* FindFirstPane(int kind) const;
    void RedrawPaneButtons();
    void SetBottomPanelHeight(int height);
    int GetBottomPanelHeight() const { return m_nPanelHeight; }
    // The product chosen in one pane goes to every linked pane.
    void LinkProduct(std::int32_t codeId, IBusinessWnd* from = nullptr);
    // A chart of the page shows another product: the board's selection and the tick views (their
    // trade strips) follow, so the strip trades what the chart shows. Other charts keep theirs.
    void FollowChart(std::int32_t codeId, IBusinessWnd* chart);
    // Shows a product as a chart: in the page's K-line views, or in the active pane.
    void OpenChart(std::int32_t codeId, int chartType) override;
    // A board's Bid or Ask click: the order window for that product.
    void OpenOrder(std::int32_t codeId, int side) override;
    void ReloadKLineViews();
    // After a login again: every chart asks for its history anew and the boards for their quotes.
    void ReloadPageData();
    void RefreshPaneLists();
    HWND GetToolStripWindow() const;
    // The pointer at a screen point (every mouse move over the frame): the chart tool strip comes
    // out while it is near the strip, or near the top edge of a maximised K-line view, and goes
    // away once it leaves.
    void TrackToolStripHover(POINT screen);

    // ---- The page store ----
    // Saves the page under a name; the database's result (0 with no page). The blob's length
    // goes to *length when given.
    int SavePageLayout(const CString& name, int index, int flag, int* length = nullptr) override;
    // Builds the page of a blob; false (logged, nothing built) for a damaged one.
    bool RestorePage(const std::uint8_t* blob, int size);
    IBusinessWnd* CreatePaneFromRecord(const PaneRecord* record);
    // The page shown after login: the default page of the list, else the system page.
    void OpenStartPage();
    // Saves the page under "最新页面" at an orderly exit (the old one is replaced).
    void SaveLatestPage();
    // True when the stored latest page holds this page, with what the exit leaves it (the place
    // `index` and no mark, or the page list's when the list has it).
    bool LatestPageStored(const std::vector<std::uint8_t>& blob, int index) const;
    bool SetDefaultPage(const CString& name) override;
    int GetPageIndex(const CString& name) const;
    void SetPageList(const std::list<_LayoutInfo>& list) override;
    const std::list<_LayoutInfo>& GetPageList() const override { return m_pageList; }
    // Loads the user's page list from the database (the login's last step).
    void LoadPageList();
    void RenameLatestPage();
    void SavePageList();
    // The list was kept for the account left: it is not saved again (into the next account's
    // database) until the list of the account now in it is loaded.
    void LeavePageList() { m_bPageListLeft = true; }
    // The lowest chart number 1-4 no chart of the page has (0 when all are taken).
    // The lowest chart number 1-4 no chart of the page has (0 when all are taken); `wanted` when
    // it is free.
    int FreeChartNumber(int wanted = 0);
    // Every chart of the page drops the drawn lines it shows, its files left as they are.
    void ForgetDrawnLines();
    static bool IsLatestPageName(const CString& name);

    // The name of the page shown; the empty page is the system page.
    CString GetPageName() const override { return m_strPageName; }
    void SetPageName(const CString& name) override;
    // Tells the status bar the page's name.
    void PostPageName();
    bool IsPageUnsaved() const { return m_bUnsaved; }
    void SetPageUnsaved(bool on) override { m_bUnsaved = on; }

    // ---- Commands, printing and pictures ----
    bool OnPageCommand(UINT id, LPARAM lParam);
    void AddToBlock(UINT command, std::int32_t product);
    // The picture of a pane (or of the page for none) as a PNG file; false when not written.
    bool SavePanePicture(IBusinessWnd* pane, const CString& path);
    // The whole screen as a bitmap file in the program's "screen" folder; the path written, empty
    // when it could not be.
    CString SaveScreenPicture();
    // A standard bitmap file of the picture; bits is the display's depth (24 or 32 are written,
    // shallower displays give 24). False when the file cannot be written.
    static bool SaveBitmapFile(const platform::WindowImage& image, const CString& path, int bits);
    // A captured part of the page as a bitmap file at the display's depth.
    static bool SaveCaptureBitmap(HBITMAP picture, const CString& path);
    // In full screen the floating toolbar slides out of sight (before printing, 33228, 33236).
    void SlideFloatingToolbarAway();
    // Print (after the print dialog, or straight to the default printer when direct) or preview.
    void PrintPage(bool preview, bool direct = false);
    // Tells the user where a print without a dialog wrote its PDF file.
    void ShowPdfWritten(const CString& path);
    // A frozen picture of the page over it with the active pane selected; the user drags another
    // selection, a double click saves it as a PNG file the user names, a right click or Esc drops it.
    bool StartScreenCapture();
    void EndScreenCapture(bool keep);
    CScreenshot& GetScreenshot() { return m_screenshot; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    // Ticks and greys the chart items of the menus as they open; false for a command it leaves alone.
    bool UpdateCommandState(UINT id, CCmdUI* ui);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

    // Drag state, for tests and the frame.
    CSeparateBar* GetHoveredSeparator() const { return m_pHoverBar; }

private:
    void OnLanguageChanged();
    void OnBusinessCmd(int code, IBusinessWnd* pane);
    IBusinessWnd* NewEmptyPane(const CRect& rc);
    IBusinessWnd* NewBoardPane(const CRect& rc);
    void AfterPageBuilt();
    void ActivateSomePane();
    void ApplyBoardHabits();
    // Shows a product (0: the dictionary's first) in the page's tick view.
    void ShowInTickView(std::int32_t codeId);
    void LayoutPage();
    // Separator dragging.
    bool OnDragMouse(MSG* pMsg);
    void DrawDragLine();
    void EndDrag(CPoint pt);
    CRect BottomStrip() const;
    void AskSaveNewPage();
    void ShowSystemPage(UINT id);
    void OnChartCommand(UINT id);
    void OnNewOrder();
    void InstallToolStripActions();
    // F6 / Shift+F6: the next or previous pane becomes the active one.
    void ActivateNeighbour(bool next);

    HMENU m_hMainMenu = nullptr;
    // The chart type the Analysis menu was last built for (-1: none).
    int m_nMenuChartType = -1;
    // The chart the Analysis menu was shown for, while it is on the page.
    HWND m_hAnalysisChart = nullptr;
    IBusinessWnd* AnalysisChart() const;
    CString m_strPageName;
    CLayoutManager m_layout;
    std::list<_LayoutInfo> m_pageList;
    bool m_bPageListLeft = false;
    bool m_bUnsaved = false;
    // While a product is handed through the page: the views it changes echo it back, which is
    // already being done.
    bool m_bLinking = false;
    // While a page is read: the chart number of the chart made next (its place on the page).
    int m_nRestoredCharts = 0;
    int m_nPanelHeight = 0;
    CToolsView* m_pToolsView = nullptr;
    HWND m_hToolsView = nullptr;
    // Dragging.
    CSeparateBar* m_pHoverBar = nullptr;
    bool m_bHoverStrip = false;
    bool m_bDragging = false;
    bool m_bDragVertical = false;
    int m_nDragPos = 0;
    int m_nDragStart = 0;
    CRect m_rcDrag;
    bool m_bTracking = false;
    CScreenshot m_screenshot;
};
