// The trade panel: the account column on the left, five tabs (positions, pending orders, today's
// deals, today's profit and loss, real-time events) with their lists, the position and profit
// summaries beside them, and the buttons of each tab. The session window keeps it current with
// direct calls; quotes reprice only the rows of the quoted product and redraw only the cells whose
// text changed. Docked under the main window's page or floating in a window of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Gold/GoldTrader/TradeProduct.h"
#include "outside/control/GridCtrl2.h"
#include "outside/zpconnect/ZpRecords.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CTradeData;
class CTradeEventItem;
struct ProductProfitRecord;
class CGoldTraderDlg;
class CDlgIndentTop;

// The pane manager's state as the panel learns it (WM_DATA_UPDATE kind 133).
enum TradePaneState : int { PANE_FLOATING = 1, PANE_DOCKED = 2, PANE_CLOSED = 3 };

class CDlgIndent : public CWnd {
public:
    enum TradePanelTab : int { TAB_POSITIONS = 0, TAB_ORDERS = 1, TAB_DEALS = 2, TAB_PROFIT = 3, TAB_EVENTS = 4, kTabs = 5 };
    // Control ids of the lists.
    enum GridId : UINT {
        ID_CHICANG = 1370, ID_TODAYDEAL = 1371, ID_GUADAN = 1372, ID_TODAYWIN = 1373, ID_REALINFO = 1374,
        ID_ACCOUNT = 1375, ID_CHICANG_SUM = 2801, ID_GUADAN_SUM = 2802, ID_DEAL_SUM = 2803, ID_TODAYWIN_SUM = 2804,
    };
    // Menu commands of the lists.
    enum Command : UINT { CMD_MODIFY = 1377, CMD_CANCEL = 1378, CMD_CLOSE = 1379, CMD_SLTP = 1381, CMD_BATCH_CLOSE = 1383 };
    // Button notifications.
    // Posted to itself: the cells changed since the last post are repainted, visible ones only.
    static constexpr UINT kMsgRepaintCells = WM_USER + 0x2F0;
    // Posted to itself when the account's figure changed its width: the column is laid out again.
    static constexpr UINT kMsgRelayout = WM_USER + 0x2F1;
    // Posted to itself after a click on a list's title (wParam the list's id): the list's press
    // moved the focus there, the row last picked is picked again.
    static constexpr UINT kMsgRepick = WM_USER + 0x2F2;
    static constexpr UINT kMsgModify = 0x601, kMsgCancel = 0x602, kMsgCloseMode = 0x603, kMsgDeviation = 0x604,
                          kMsgAccountEye = 0x605, kMsgGoFront = 0x606, kMsgSummary = 0x608;
    static constexpr int kTopStripHeight = 25;
    static constexpr int kFloatWidth = 1130;
    static constexpr int kFloatHeight = 320;

    // Tests hand their own store; null means the process-wide one.
    explicit CDlgIndent(CTradeData* store = nullptr);
    ~CDlgIndent() override;

    // A hidden child of the parent, with every list and button.
    using CWnd::Create;
    BOOL Create(CWnd* parent);
    // The session window the actions go through (null: the process-wide one).
    void SetTrader(std::function<CGoldTraderDlg*()> trader) { m_trader = std::move(trader); }

    // ---- Tabs ----
    void SelectTab(int tab);
    void SelectChiCangTab() { SelectTab(TAB_POSITIONS); }
    void SelectGuaDanTab() { SelectTab(TAB_ORDERS); }
    void SelectTodayWinTab() { SelectTab(TAB_PROFIT); }
    void SelectRealInfoTab() { SelectTab(TAB_EVENTS); }
    int GetCurTab() const { return m_nCurTab; }
    void ShowTabControls();
    CString GetTabCaption(int tab) const { return tab >= 0 && tab < kTabs ? m_strTabCaption[tab] : CString(); }
    CRect GetTabRect(int tab) const { return tab >= 0 && tab < kTabs ? m_rcTab[tab] : CRect(); }
    bool IsSummaryExpanded() const { return m_bSummaryExpanded; }
    CWnd* SummaryButton() const { return m_pButtons[0]; }
    CWnd* ModifyButton() const { return m_pButtons[1]; }
    CWnd* DeviationButton() const { return m_pButtons[4]; }
    void ToggleSummary();

    // ---- Positions ----
    void InsertChiCangList(const KVZ3_CHICANG_INDENT& row);
    bool RemoveChiCangList(const CString& key);
    void UpdateChiCangList(const KVZ3_CHICANG_INDENT& row);
    // A product's prices changed. Nothing is written per quote: the rows it may move are marked
    // and written when read or drawn (the rows in sight with the burst's repaint), compared with
    // the figures last written so that only cells whose text changed are redrawn; the summary's
    // amounts follow once per burst (the posted repaint, or a read through GetCellText).
    void UpdateChiCangQuote(const TradeProductEntry& entry);
    // One product's summary row pair (empty code: all of them).
    void UpdateProductSummary(const std::string& code);
    // Rebuilds the position summary when it changed and is shown (the panel's timer calls it).
    void RefreshSummaryIfDue();
    static constexpr UINT_PTR kSummaryTimer = 1;

    // ---- Pending orders, deals, events ----
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& order);
    void UpdateGuaDanRow(const KVZ3_DATA_ORDER& order);
    void RemoveGuaDanList(const KVZ3_DATA_ORDER& order);
    void UpdateDealList(const KVZ3_DATA_DEAL& deal);
    void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal);
    void AddRealInfoRow(const CTradeEventItem& item);
    // The display time zone changed: every time column is written again and the events rebuilt.
    void RefreshRealInfoList();
    // A click on a pending order's price, stop-loss or take-profit cell modifies it.
    void OnGuaDanClick(int row, int col);
    // The grid's cell button (notification 2126): in the order-id column it cancels the order.
    static constexpr int kCellButtonNotify = 2126;
    void OnGuaDanCellButton(int row, int col);
    // The positions list's cell button: in the position-id column it closes the position.
    void OnChiCangCellButton(int row, int col);

    // ---- Account column ----
    // Marks the figures stale; they are rebuilt once, with the posted repaint, the next paint or read.
    void RefreshAccountRow();
    // Works the figures out; with `invalidate`, the figures that changed are repainted.
    void UpdateAccountRow(bool invalidate = true);
    CString GetAccountValue(int i) const;
    // The colour of figure i and of its row's shading.
    COLORREF GetAccountValueColour(int i) const;
    COLORREF GetAccountBackColour(int i) const;
    // Where the account column's label and figure i (0-7) are drawn.
    CRect AccountLabelRect(int i) const;
    CRect AccountFigureRect(int i) const;
    // The account column (its right edge is where the lists begin) and the labels' font.
    CRect AccountColumnRect() const { return m_rcAccount; }
    CFont& AccountLabelFont() { return m_fontLabel13; }
    CFont& AccountFigureFont() { return m_fontValue12; }
    CWnd* AccountEyeButton() const { return m_pButtons[5]; }
    CWnd* GoFrontButton() const { return m_pButtons[6]; }
    // Where the positions tab writes the deviation setting, right of its button.
    CRect DeviationValueRect() const;
    bool IsAccountHidden() const { return m_bAccountHidden; }
    void ToggleAccountHidden();
    // The process-wide margin-warning flag (the sound plays once per shortfall).
    static bool MarginWarned();
    static void ResetMarginWarning();
    // What the panel asks of the program around it: a trade sound (kind, file under sound/),
    // the deposit page, a message box (empty caption: the program's own; the button pressed).
    static inline std::function<void(int kind, const CString& file)> s_soundPlayer;
    static inline std::function<void()> s_openDeposit;
    static inline std::function<int(const CString& text, const CString& caption, UINT type)> s_message;
    // Colour of a signed figure: rising, falling, flat.
    static COLORREF GetUpDownColorOf(double value);

    // ---- Whole panel ----
    // While the session brings a dropped link back, the panel's title (the docked strip or the
    // floating window's caption) says so with the session's status line, in the current language,
    // beside the emptied lists; read on the panel's timer.
    void FollowLinkState();
    CString GetLinkNotice() const { return m_strLinkNotice; }
    // The notice is that of the day's deals, which a click on it asks again.
    bool OffersRetry() const;
    void RetryFromNotice();
    // Writes the notice, if any, in the area of a title.
    void DrawLinkNotice(CDC* dc, const CRect& area);
    static constexpr COLORREF kLinkNoticeColour = RGB(236, 118, 0);
    void ClearAllLists();
    // Log-out and new login: every list and the status line are emptied.
    void ClearPanel();
    // Settlement: today's deals and profit start over.
    void ClearTradeLists();
    // Every list rebuilt from the trade store (a panel made after the session's lists arrived).
    void RefillFromStore();
    // The lists written again for a new language, skin or name mode: each keeps the row picked and
    // the place it was scrolled to, found again by the row's key.
    void RewriteListsInPlace();
    // The key of the row last picked in each list (a press on a title takes the focus away).
    std::map<UINT, CString> m_pickedKey;
    void RepickRow(UINT id);
    void ResetGridHeaders();
    void ApplySkin();
    void SetPaneState(int state);
    // The data bus: language, skin, connection and account changes.
    void OnDataUpdate(int kind, LPARAM value);
    int GetPaneState() const { return m_nPaneState; }
    // Size of the floating panel from the user's settings (at least 1130 x 320).
    CSize LoadFloatSize() const;

    // ---- What the trade summary log and the tests read ----
    CtrlDll::CGridCtrl2* GetGrid(UINT id);
    const CtrlDll::CGridCtrl2* GetGrid(UINT id) const { return const_cast<CDlgIndent*>(this)->GetGrid(id); }
    // Text of a cell as it stands after the quotes handled so far (the summary's total
    // included); empty when the grid, row or column is missing.
    CString GetCellText(UINT id, int row, int col);
    int GetDataRowCount(UINT id) const;
    int FindRow(UINT id, int col, const CString& text) const;
    CString GetLastEventText() const { return m_strLastEventText; }
    // Cells painted since the counter was read (the benchmark's measure of changed cells).
    int TakeRedrawCount() {
        const int n = m_nRedraws;
        m_nRedraws = 0;
        return n;
    }

    // ---- Actions on rows ----
    void OnChiCangClick(int row, int col);
    void OnChiCangDblClk(int row, int col);
    void OnGuaDanDblClick(int row, int col);
    // Menus: the item commands of a right-clicked row (empty: no menu).
    std::vector<UINT> ChiCangMenuItems(int row) const;
    std::vector<UINT> GuaDanMenuItems(int row) const;
    // A right click on a pending order: its product's checks, then the menu.
    void OnGuaDanRClick(int row);
    void OnMenuCommand(UINT id);
    void OnModifyButton();
    void OnCancelButton();
    // Close mode: 0 confirmation, 1 single click, 2 double click.
    int GetCloseMode() const;
    // The close-mode button: from single click straight back to confirmation; otherwise on to the
    // next faster mode once the trade disclaimer is accepted (or was waived). 1 when it went back.
    int OnCloseModeButton();
    // Confirmation, then double click, then single click, saved with the trade settings.
    void CycleCloseMode();
    void OnDeviationButton();
    // The stored close mode on the buttons and the tooltip (after the trade settings are loaded).
    void ApplyTradeMode();
    bool IsDeviationDefault() const { return m_bDeviationDefault; }
    // The product-name display mode steps on and every list's names are written again.
    void CycleProductNames();
    // The positions list's close-mode tooltip: its text and whether it shows.
    CString GetCloseModeTip() const;
    bool IsCloseModeTipActive() const { return m_bCloseTipActive; }
    const CToolTipCtrl& CloseModeTipWindow() const { return m_closeTip; }
    // The trade disclaimer, modal: IDOK when accepted (unset: declined).
    static inline std::function<int()> s_disclaimer;

    // ---- Window ----
    void LayoutControls();
    void FitAccountColumn(int lang);
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int GetHover() const { return m_nHover; }
    CDlgIndentTop* GetTopStrip() const { return m_pTop; }

private:
    struct PosRow;
    CTradeData* Store() const;
    CGoldTraderDlg* Trader() const;
    void CreateGrids();
    void SetupHeaders();
    void InitGrid(CtrlDll::CGridCtrl2& grid, int columns, const UINT* ids);
    // Rows of the lists are 30 px high, the data rows of the summaries 26.
    static constexpr int kSummaryRowHeight = 26;
    void StyleRow(CtrlDll::CGridCtrl2& grid, int row, int height = 30);
    // The pending orders' price-cell arrows: up and down for the black skin, then for the white.
    void LoadOrderArrows();
    CBitmap m_bmpOrderArrow[4];
    void UpdateTabCaptions();
    // Left edge of the leftmost tab-strip button (the close mode), from the right edge.
    static int TabButtonsLeft(int lang);
    void SetCloseMode(int mode, bool save = true);
    void CreateCloseModeTip();
    void UpdateSummaryButtonText();
    // The eye and go-front buttons take the pictures of the theme and of the hidden state.
    void ApplyAccountButtonImages();
    // Lays the panel out for the summary's state.
    void ApplySummaryLayout();
    CString m_strSummaryAccount;  // the account whose saved summary state the panel took
public:
    // Once the logged-in account is known its saved summary state applies (read once per account).
    void FollowSavedSummaryState();
    // Without positions the summary folds away (the user's stored choice stays as it is).
    void UpdateEmptyState();
private:
    void DrawPanel(CDC* dc);
    void DrawTabs(CDC* dc);
    void DrawAccountColumn(CDC* dc);
    void RebuildPositionIndex();
    // Widens the columns of a grid to the cells of one row (a new row never shrinks a column).
    void WidenColumnsFor(CtrlDll::CGridCtrl2& grid, int row);
    // Sizes every column of a list to its widest cell (a cell's button included) with the same
    // room beside each text, less room (down to a few pixels) where the columns would not fit
    // the list's width.
    void FitListColumns(CtrlDll::CGridCtrl2& grid);
    // Every list afresh, or (measured false) only those whose width now asks for other room.
    void FitDataLists(bool measured = true);
    int CellNeed(CtrlDll::CGridCtrl2& grid, int row, int col);
    // The room beside each text that lets texts `need` wide in all fit the list (at least a few pixels).
    static int RoomFor(CtrlDll::CGridCtrl2& grid, int need);
    int ColumnRoom(const CtrlDll::CGridCtrl2& grid) const;
public:
    // Invalidates the changed cells that are in view (what the posted repaint message does).
    void RepaintDirtyCells();
    // Paints now what changed since the last paint: the changed cells in view and the account
    // column (what the posted repaint and the next paint do in the event loop).
    void PaintPending();

private:
    // A grid's rows moved: its pending cell repaints are dropped (the whole grid repaints).
    void ForgetDirtyCells(const CtrlDll::CGridCtrl2& grid);
    void RebuildOrderIndex();
    // Writes a cell; true (and the cell redrawn when visible) when its text or colour changed.
    bool SetCell(CtrlDll::CGridCtrl2& grid, int row, int col, const CString& text, COLORREF colour, bool redraw);
    void WritePositionRow(int row, const KVZ3_CHICANG_INDENT& r, bool redraw);
    void WriteStopCells(int row, const KVZ3_CHICANG_INDENT& r, int digits, bool redraw);
    // Close price and profit of a row at the product's current prices.
    void WritePositionQuote(int row, PosRow& at, const KVZ3_CHICANG_INDENT& r);
    // The writers of marked rows (quotes mark rows; a row is written when it is read or drawn).
    void WriteStalePosition(int row);
    void WriteStaleSummary(int row);
    void WriteStaleOrder(int row);
    // Marked rows in sight of the shown lists, written before a repaint.
    void WriteStaleRowsInSight();
    // Rows were marked: the burst's repaint is posted.
    void NoteStaleRows();
    void WriteOrderRow(int row, const KVZ3_DATA_ORDER& o);
    void WriteDealRow(int row, const KVZ3_DATA_DEAL& d);
    void RebuildProfitSummary();
    void RebuildPositionSummary();
    // The quotes of a burst reach the summary: the amounts that moved are marked in place (or
    // the summary is rebuilt when due).
    void ApplyQuoteMoves();
    void UpdateSummaryAmounts();
    void WriteSummaryAmount(int row, double colourOf, double shown);
    // Writes the summary's total when amounts moved since it was last written.
    void SettleSummaryTotal();
    static std::string SummaryCode(const KVZ3_CHICANG_INDENT& r);
    // The longest amount text of the summary, which its column was sized to hold.
    void NoteSummaryFit();
    // Sizes a summary list's columns to their texts, giving up padding when the list's width would
    // otherwise cut its last column (the Vietnamese titles).
    static void FitSummaryColumns(CtrlDll::CGridCtrl2& grid);
    int SelectedOrderRow() const;
    // The close check of a row's product; the close-price cell captions a close-only refusal
    // with the hours' text.
    bool PositionGuard(const std::string& code, bool priceCell = false);
    // The Modify and Cancel buttons' check of an order's product: one that may not be traded at
    // all, then one outside its hours (the open check for Modify, the close check for Cancel).
    bool ButtonGuard(const std::string& code, bool cancel);
    void CancelOrderRow(int row);
    void ShowMenu(const std::vector<UINT>& items);
    std::uint32_t OrderIdAt(int row) const;
    CString PositionKeyAt(int row) const;
    int ProductDigits(const std::string& code) const;

    CTradeData* m_store;
    std::function<CGoldTraderDlg*()> m_trader;
    CtrlDll::CGridCtrl2 m_gridChiCang, m_gridTodayDeal, m_gridGuaDan, m_gridTodayWin, m_gridRealInfo, m_gridAccount;
    CtrlDll::CGridCtrl2 m_gridChiCangSum, m_gridGuaDanSum, m_gridDealSum, m_gridTodayWinSum;
    CDlgIndentTop* m_pTop = nullptr;
    CWnd* m_pButtons[7] = {};

    int m_nCurTab = TAB_POSITIONS;
    int m_nHover = -1;
    int m_nPaneState = PANE_DOCKED;
    CRect m_rcTab[kTabs];
    CString m_strTabCaption[kTabs];
    bool m_bSummaryExpanded = true;
    bool m_bAccountHidden = false;
    bool m_bAccountHideStored = false;  // the stored choice as last read (the summary timer reads it)
    bool m_bAccountDirty = true;
    bool m_bDeviationDefault = true;
    CString m_strAccountValue[8];
    COLORREF m_clrEquity = 0;
    COLORREF m_clrNetProfit = 0;
    CRect m_rcAccount;
    // The labels' right edge and the column's width in the current language: wide enough for the
    // longest label at the labels' size (set by the layout).
    int m_nAccountLabelRight = 97;
    int m_nAccountWidth = 240;
    CRect m_rcStatusTime, m_rcStatusText, m_rcStatusIcon;
    CString m_strLastEventTime, m_strLastEventText;
    CString m_strLinkNotice;
    CFont m_fontBold14, m_fontNormal13, m_fontLabel13, m_fontValue12, m_fontVertical;
    // The tab captions' font: m_fontNormal13, or a smaller one while the tab row is short of room.
    CFont m_fontTabs;
    int m_nTabFontHeight = 13;
    CBitmap m_bmpCellButton[2];  // black skin, white skin
    int m_nRedraws = 0;
    bool m_bQuotesMoved = false;  // quotes came since the last ApplyQuoteMoves
    // Every row of the list is marked stale (none written since the last quote).
    bool m_bPositionsMarked = false;
    bool m_bOrdersMarked = false;

    // Row of each position id and pending order id in its grid; rebuilt when rows come or go.
    struct DirtyCell {
        CtrlDll::CGridCtrl2* grid;
        int row, col;
    };
    std::vector<DirtyCell> m_dirty;
    bool m_bRepaintPosted = false;
    CDC m_measureDc;
    // The room beside each text in the columns of a list, as FitListColumns left it.
    std::map<const CtrlDll::CGridCtrl2*, int> m_columnRoom;
    CToolTipCtrl m_closeTip;
    bool m_bCloseTipActive = false;
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
    };
    struct PosRow {
        int row = 0;
        double close = -1e300;    // the figures last written, so an unchanged quote formats nothing
        double profit = -1e300;
    };
    std::unordered_map<std::u16string, PosRow, KeyHash, std::equal_to<>> m_posRow;
    std::unordered_map<std::uint32_t, int> m_orderRow;
    // Each pending order's product entry by order id, for the proximity colour of the price cell.
    std::unordered_map<std::uint32_t, const TradeProductEntry*> m_orderEntry;
    bool m_bSummaryDirty = false;
    // The position summary's rows by product, in the rows' order, with the amounts last written.
    struct SummaryRow {
        int row[2] = {0, 0};  // buy, sell; 0 when the side holds nothing
        double amount[2] = {0, 0};
        double rounded[2] = {0, 0};  // to cents, as shown
        std::string code;  // the session's key of the product's record
        const ProductProfitRecord* rec = nullptr;  // good while the session's record epoch is m_sumEpoch
    };
    std::vector<SummaryRow> m_sumRows;
    // Each summary grid row's entry of m_sumRows and side ({-1, 0}: none, as the total's).
    std::vector<std::pair<int, int>> m_sumAt;
    std::uint64_t m_sumEpoch = 0;
    int m_sumTotalRow = 0;
    // The position summary's product sides from the top, kept across rebuilds.
    std::vector<std::pair<std::string, int>> m_sumSideOrder;
    bool m_bSummaryWidthsStale = false;
    bool m_bSumTotalStale = false;  // amounts moved since the total was last written
    double m_sumNet = 0;            // the net floating profit the total row last showed
    int m_sumFitChars = 0;
    int m_nSkinSeen = 0;
};
