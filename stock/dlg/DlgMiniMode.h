// The compact window that stands in for the main frame: a title strip with the logo, the account
// summary (three or eight rows), the default watch-list with live prices, and a row of small
// buttons (close, minimise, back to the full window, trade pane, hide the figures, deposit or
// real account, expand or fold, edit the watch-list). Exactly one exists while the trade module
// runs; the frame and this window swap places through ShowMiniMode.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "controls/PngButtonEx.h"
#include "data/MarketData.h"
#include "outside/control/GridCtrl2.h"
#include "platform/Dialog.h"

struct ProductTradeInfo;
#include "platform/Font.h"
#include "platform/WinSizing.h"

constexpr UINT WM_MINI_CLOSE = WM_USER + 2101;
constexpr UINT WM_MINI_MINIMIZE = WM_USER + 2102;
constexpr UINT WM_MINI_BACK = WM_USER + 2103;
constexpr UINT WM_MINI_HIDE_ACCOUNT = WM_USER + 2104;
constexpr UINT WM_MINI_DEMO_REAL = WM_USER + 2105;
constexpr UINT WM_MINI_EXPAND = WM_USER + 2106;
constexpr UINT WM_MINI_EDIT = WM_USER + 2107;
constexpr UINT WM_MINI_TRADE_PANE = WM_USER + 2108;

// Colour of a change (above 0.001 rise, below -0.001 fall, else neutral).
COLORREF GetUpDownColor(double value);
// Colour of a remembered direction (1 up, 2 down); 0 for none.
COLORREF GetDirectionColor(int direction);
COLORREF GetHighLowColor(float value, float reference, int decimals);

class CDlgMiniMode : public CDialog {
public:
    enum { IDD = 630 };
    static constexpr UINT kGridId = 6003;
    static constexpr int kRowHeight = 24;
    static constexpr int kAccountRows = 8;
    static constexpr int kOptionalColumns = 6;

    // The one window, made hidden on first use with the given owner; null before.
    static CDlgMiniMode* Create(CWnd* owner);
    static CDlgMiniMode* GetInstance();
    static void Destroy();
    // Who the window hands the close, deposit, demo-to-real and trade-pane clicks to.
    struct Hooks {
        std::function<void()> closeMain;
        std::function<void()> showTradePane;
        std::function<void()> demoToReal;
        std::function<void()> deposit;
        std::function<void(bool)> switchMode;  // the trade module's mini-mode flag
        std::function<void(std::int32_t id, int direction)> openOrder;
    };
    static Hooks& GetHooks();

    ~CDlgMiniMode() override;

    BOOL OnInitDialog() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Docking at the screen edges ----
    enum MiniDockEdge { DockNone = 0, DockTop = 1, DockBottom = 2, DockLeft = 3, DockRight = 4 };
    static constexpr UINT_PTR kWatchTimer = 1;   // the mouse has left a docked window
    static constexpr UINT_PTR kSlideTimer = 2;   // one step of a slide
    static constexpr UINT kWatchMs = 30;
    static constexpr UINT kSlideMs = 5;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    // The proposed window rectangle of a move, snapped to an edge the window reaches.
    void SnapToScreenEdge(RECT& rc);
    // Never narrower than 200 or lower than 400 pixels while the user resizes by `edge` (WMSZ_*).
    static void ClampSizing(UINT edge, RECT& rc);
    void OnTimer(UINT_PTR id) override;
    void OnMouseWatch();
    void OnSlideStep();
    int DockEdge() const { return m_dock.edge; }
    bool IsSettled() const { return m_dock.settled; }
    bool IsTracking() const { return m_dock.tracking; }
    int SavedHeight() const { return m_dock.savedHeight; }
    int TaskbarHeight() const { return m_dock.taskbarHeight; }
    int EdgeInset() const { return m_dock.edgeInset; }

    void SwapWithMainWindow(bool mini);
    // Its large icon loaded anew from the program's icon file.
    void ApplyMainIcon();
    LRESULT OnBackToMain();
    void OnDemoRealButton();
    void ApplySkin();
    // ApplySkin when the skin changed since the window last took it.
    void FollowSkin();
    void NotifySwitchAccount();
    LRESULT OnDataUpdate(WPARAM kind, LPARAM value);
    void RefreshAccountInfo();
    void RefreshCustomProductList();
    void OnProductQuote(std::int32_t id);
    void OnAccountHideButton();
    void OnExpandButton();
    void OnGridMenuCommand(UINT id);
    void ApplyGridTitle(bool fillChange);

    bool IsExpanded() const { return m_bDetail; }
    bool IsAccountHidden() const { return m_bHidden; }
    const CString& AccountValue(int row) const { return m_values[static_cast<std::size_t>(row)]; }
    COLORREF EquityColour() const { return m_crEquity; }
    COLORREF ProfitColour() const { return m_crProfit; }
    CtrlDll::CGridCtrl2& Grid() { return m_grid; }
    // What the window subscribes to: its rows' products, then the watch-list's still unquoted ones.
    std::vector<std::int32_t> ShownIds() const {
        std::vector<std::int32_t> ids(m_shown.begin(), m_shown.end());
        ids.insert(ids.end(), m_waiting.begin(), m_waiting.end());
        return ids;
    }
    int LabelWidth() const;
    // An account row's label box and its font (what the window draws the label in).
    const CRect& LabelRect(int row) const { return m_rows[static_cast<std::size_t>(row)].first; }
    CFont& LabelFont() { return m_fontLabel; }
    static UINT LabelTextId(int row);
    bool MarginWarned() const { return m_bMarginWarned; }

private:
    HICON m_hMainIcon = nullptr;
    static CString RowName(const ProductTradeInfo& info);
    CDlgMiniMode();
    void LayoutRows(int width);
    void SetPriceDirection(std::int32_t id, float price, float previous, int decimals);
    int GetDirection(std::int32_t id) const;
    void UpdateProductRow(int row, const QuoteRecord& q);
    void RefreshWhenWaitingQuoted();
    void WritePriceCell(int row, int col, std::int32_t id, float price, float previous, int decimals, bool rebuilt);
    void ReadOptionalFlags(bool flags[kOptionalColumns], bool* readable) const;
    void WriteOptionalFlags(const bool flags[kOptionalColumns]);
    void StyleRow(int row);
    void SetButtonImages();
    // The hide button's picture for the hidden flag.
    void SetHidePicture();

    CtrlDll::CGridCtrl2 m_grid;
    CRect m_rcClose, m_rcMin, m_rcBack, m_rcHide, m_rcDemo, m_rcExpand, m_rcPane, m_rcGrid, m_rcEdit;
    CPngButtonEx m_btnClose, m_btnMin, m_btnBack, m_btnHide, m_btnDemo, m_btnExpand, m_btnEdit, m_btnPane;
    std::pair<CRect, CRect> m_rows[kAccountRows];
    bool m_bDetail = true;
    bool m_bHidden = false;
    int m_nSkinSeen = -1;  // the skin its pictures and colours were set for
    COLORREF m_crEquity = 0, m_crProfit = 0;
    bool m_bLogoShown = true;
    CFont m_fontTitle, m_fontLabel, m_fontValue, m_fontRow;
    CString m_values[kAccountRows];
    std::list<std::int32_t> m_shown;
    std::vector<std::int32_t> m_waiting;
    std::vector<QuoteRecord> m_previous;
    std::vector<std::pair<std::int32_t, int>> m_directions;
    bool m_bOptional[kOptionalColumns] = {};
    bool m_bMarginWarned = false;
    struct DockState {
        bool heightSaved = false;
        bool tracking = false;
        int savedHeight = 400;
        int taskbarHeight = 30;
        int edgeInset = 0;
        int strip = 0;
        int edge = DockNone;
        bool settled = true;
        bool slidingOut = false;
    } m_dock;
    void StartSlide(bool out);
};

// Swaps the main frame and the mini window (mini: the mini window shows, the frame hides).
void ShowMiniMode(bool mini);
bool IsMiniModeShown();
