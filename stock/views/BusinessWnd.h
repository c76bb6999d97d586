// The business window: a leaf of the page tree and a child window of the main view (quote board,
// K-line view, tick view, tool strip). The base draws the pane's chrome (border, active
// highlight, maximise/restore and close buttons), turns its buttons, Escape and the pane commands
// into WM_BUSINESSWND_CMD requests to the main view, keeps the process-wide active pane and
// writes the pane's record when a page is saved.
#pragma once

#include <functional>
#include <vector>

#include "controls/PngButtonEx.h"
#include "controls/SkinButton.h"
#include "platform/Font.h"
#include "platform/Wnd.h"
#include "views/TreeNode.h"

// From a pane to the main view: wParam one of the codes below, lParam the pane's window handle.
constexpr UINT WM_BUSINESSWND_CMD = WM_USER + 100;
constexpr UINT WM_BUSINESSWND_CLOSEBTN = WM_USER + 101;
enum BusinessWndCmd : int {
    BWC_CLOSE = 0,
    BWC_MAXIMISE = 1,
    BWC_RESTORE = 2,
    BWC_SPLIT_H = 3,
    BWC_SPLIT_V = 4,
    BWC_SHOW_BOARD = 5,
    BWC_SHOW_KLINE = 6,
    BWC_SHOW_INTRADAY = 7,
    BWC_SHOW_TICK = 8,
    BWC_BACK = 11,
    BWC_QUOTE_BOARD = 12,
};

// Pane commands (the "newwndmenu" popup and the views' context menus).
constexpr UINT ID_PANE_SHOW_BOARD = 33229;
constexpr UINT ID_PANE_SHOW_KLINE = 33233;
constexpr UINT ID_PANE_SHOW_INTRADAY = 33232;
constexpr UINT ID_PANE_SHOW_TICK = 33231;
constexpr UINT ID_PANE_NEWS = 33237;
constexpr UINT ID_PANE_SPLIT_H = 33393;
constexpr UINT ID_PANE_SPLIT_V = 33394;
constexpr UINT ID_PANE_NEW_LEFT = 33418;
constexpr UINT ID_PANE_NEW_BOTTOM = 33419;
constexpr UINT ID_PANE_NEW_RIGHT = 33420;
constexpr UINT ID_PANE_NEW_TOP = 33421;
constexpr UINT ID_PANE_CLOSE = 33385;
constexpr UINT ID_PANE_QUOTE_BOARD = 33228;
constexpr UINT ID_PANE_33236 = 33236;
constexpr UINT kMaxButtonId = 5100;
constexpr UINT kCloseButtonId = 20001;
constexpr DWORD kBusinessWndStyle = 0x56010000;  // child, visible, clip siblings and children, tab stop

class IBusinessWnd : public CWnd, public ITreeNode {
public:
    IBusinessWnd();
    // A derived view destroys its window in its own destructor so that its own WM_DESTROY runs.
    ~IBusinessWnd() override;

    // ---- The tree node of a leaf ----
    bool IsLeaf() const override { return true; }
    void Layout() override;
    int Show(int showCommand) override;
    int SerialSize() override;
    int Serialise(BYTE* out, int* counter) override;
    bool Activate() override;

    // ---- What the views override ----
    virtual int GetViewKind() const { return BUSINESS_PLAIN; }
    // A new record of the pane (freed with FreePaneRecord): the base is the 24-byte head.
    virtual PaneRecord* SavePaneRecord() const;
    // Takes the maximised and linked flags from a record (nothing for none); the caller keeps it.
    virtual void RestorePaneRecord(const PaneRecord* record);
    // True at most once every 5 s (and not in the first 5 s of the pane); the views reload then.
    virtual bool RefreshData();
    virtual void UpdateMaxButton();
    // The view's own input fields: keys aimed at them are typed there, never taken as hot keys.
    virtual bool IsInputChild(HWND target) const {
        (void)target;
        return false;
    }

    // Makes a pane (or none) the active one; returns the one that was active.
    static IBusinessWnd* Activate(IBusinessWnd* pane);
    // The same without moving the keyboard focus to the pane (a click on one of its boxes).
    static IBusinessWnd* ActivateKeepingFocus(IBusinessWnd* pane);
    static IBusinessWnd* GetActivePane();
    // Told when a pane with a window became the active one (the main view rebuilds its menu).
    static std::function<void(IBusinessWnd*)>& ActivePaneChangedHook();
    // The pane behind a window handle (or one of its child windows); null for a stale handle.
    static IBusinessWnd* FromPaneHandle(HWND hWnd);

    // Posts a pane request to the parent window.
    void PostPaneCmd(int code) const;
    bool IsMaximised() const { return m_bMaximised != 0; }
    void SetMaximised(bool on) { m_bMaximised = on ? 1 : 0; }
    bool IsLinked() const { return m_bLinked != 0; }
    void SetLinked(bool on) { m_bLinked = on ? 1 : 0; }
    void SetShowButton(bool on);
    // Hot rectangle 0 (maximise/restore) and 1 (close) in client coordinates.
    const CRect& HotRect(int index) const { return m_rcHot[index]; }

    // ---- Window handlers ----
    using CWnd::Create;
    BOOL CreatePane(CWnd* parent, UINT id, LPCWSTR className = u"KvzBusinessWnd");
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CFont m_font;
    bool m_bTracking = false;
    bool m_bDrawBorder = true;
    bool m_bHighlightActive = false;
    CRect m_rcHot[2];
    int m_nHover = -1;
    bool m_bPressed = false;
    bool m_bShowButton = true;
    DWORD m_dwLastRefresh = 0;
    CPngButtonEx m_btnMax;
    CSkinButton m_btnClose;
    int m_bMaximised = 0;
    int m_bLinked = 0;
    // What the pane showed before (the main view pushes and pops; FreeViewHistory frees).
    std::vector<PaneRecord*> m_viewHistory;
    CRect m_rcStrip[2];
    bool m_bStrip = false;

protected:
    // Fills the 24-byte head of a record a view makes (kind, sizes, flags).
    void FillPaneHead(PaneRecord* record, int kind, int totalSize) const;
    // Paints the chrome into dc over the client rectangle.
    void PaintChrome(CDC& dc, const CRect& client);

private:
    void OnHotMouseLeave();
};

// Frees every record of a pane's view history.
void FreeViewHistory(IBusinessWnd* pane);

// Resources every business window shares; loaded once by the main view.
void LoadBusinessWndResources();
void FreeBusinessWndResources();
HMENU GetNewWndMenu();
