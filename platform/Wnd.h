// CWnd: a window of the handle table, backed by a Qt widget that turns Qt events into the
// Windows messages (client-relative mouse coordinates, VK_* key codes, the Windows double-click
// order down, up, double-click, up). Every call on a stale handle does nothing.
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/CmdTarget.h"
#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

class CDC;
class CRgn;
class CFont;
class CMenu;
class CScrollBar;
class QWidget;
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;

namespace platform::detail {
class WndWidget;
struct WndState;
}  // namespace platform::detail

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// nCtlColor of OnCtlColor.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object behind a live handle, or nullptr for a stale one (no temporary wrappers).
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }

    // Creation. A window with WS_CHILD lives inside its parent; otherwise it is a top-level window
    // (WS_POPUP without a caption is frameless). The class name is kept for FindWindow.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // Message plumbing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification this control sent to its parent, offered back to the control first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PostNcDestroy() {}
    virtual void PreSubclassWindow() {}
    // Calls DefWindowProc with the message being handled now.
    LRESULT Default();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

    // Tree and ids.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const { return GetParent(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT cmd) const;
    BOOL IsChild(const CWnd* wnd) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    CString GetClassName() const;

    // Geometry: client coordinates are relative to the client area; window rectangles are in
    // screen coordinates.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // State.
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    static CWnd* GetForegroundWindow();
    static CWnd* GetActiveWindow();
    static CWnd* FindWindow(LPCWSTR className, LPCWSTR windowName);
    static CWnd* WindowFromPoint(POINT screenPoint);

    // Painting.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT update = nullptr, CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL redraw = TRUE);
    // A DC on the client area outside WM_PAINT (see PaintDc.h); give it back with ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);

    // Text.
    void SetWindowText(LPCWSTR text);
    // WM_SETICON: the window's big or small icon; returns the one it had.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    int GetWindowText(LPWSTR buf, int max) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;

    // Timers: WM_TIMER on the UI thread; setting an id again restarts it.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);

    // Binds this object to an existing window (a control made from a dialog layout): the object
    // takes over the window's messages; the object that had it is deleted when the window owned
    // it. FALSE when this object already has a window or the handle is stale.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Modal loops. RunModalLoop handles messages until EndModalLoop is called on this window
    // (from a handler, a timer, another dialog) or the window is destroyed, and returns the
    // result given to EndModalLoop (-1 when the window went away first). Loops nest: ending an
    // outer loop while an inner one runs takes effect once the inner one has returned.
    virtual int RunModalLoop(DWORD flags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int result);
    BOOL IsInModalLoop() const { return m_inModalLoop; }
    // A message box owned by this window; see MessageBox.h.
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = 0);

    // The Qt widget behind the window, for the rest of the platform layer.
    QWidget* GetQWidget() const;

    // Handlers of the common messages. Each default passes the message on to DefWindowProc.
    afx_msg virtual int OnCreate(LPCREATESTRUCT cs);
    afx_msg virtual void OnDestroy();
    afx_msg virtual void OnNcDestroy();
    afx_msg virtual void OnPaint();
    afx_msg virtual BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg virtual void OnSize(UINT type, int cx, int cy);
    afx_msg virtual void OnMove(int x, int y);
    afx_msg virtual void OnTimer(UINT_PTR id);
    afx_msg virtual void OnLButtonDown(UINT flags, CPoint point);
    afx_msg virtual void OnLButtonUp(UINT flags, CPoint point);
    afx_msg virtual void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg virtual void OnRButtonDown(UINT flags, CPoint point);
    afx_msg virtual void OnRButtonUp(UINT flags, CPoint point);
    afx_msg virtual void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg virtual void OnMButtonDown(UINT flags, CPoint point);
    afx_msg virtual void OnMButtonUp(UINT flags, CPoint point);
    afx_msg virtual void OnMouseMove(UINT flags, CPoint point);
    afx_msg virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint);
    afx_msg virtual void OnMouseLeave();
    afx_msg virtual void OnMouseHover(UINT flags, CPoint point);
    afx_msg virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg virtual LRESULT OnNcHitTest(CPoint screenPoint);
    afx_msg virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg virtual void OnShowWindow(BOOL show, UINT status);
    afx_msg virtual void OnCaptureChanged(CWnd* wnd);
    afx_msg virtual void OnSetFocus(CWnd* oldWnd);
    afx_msg virtual void OnKillFocus(CWnd* newWnd);
    afx_msg virtual void OnClose();
    afx_msg virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg virtual void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg virtual BOOL OnCopyData(CWnd* wnd, void* copyData);
    // WM_CTLCOLOR*: the brush (and, through dc, the text colours) a child control is drawn with.
    // The default offers the question to the control itself (ReflectCtlColor), then passes it on.
    afx_msg virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    // A control's answer for itself (what ON_WM_CTLCOLOR_REFLECT handlers do); null: no answer.
    virtual HBRUSH ReflectCtlColor(CDC*, UINT) { return nullptr; }
    // WM_DRAWITEM / WM_MEASUREITEM of owner-drawn controls (and menus). The default hands a
    // control's request to the control itself (its DrawItem / MeasureItem).
    afx_msg virtual void OnDrawItem(int id, DRAWITEMSTRUCT* dis);
    afx_msg virtual void OnMeasureItem(int id, MEASUREITEMSTRUCT* mis);
    // A control drawing its own items; false when it does not.
    virtual bool ReflectDrawItem(DRAWITEMSTRUCT*) { return false; }
    virtual bool ReflectMeasureItem(MEASUREITEMSTRUCT*) { return false; }

    platform::detail::WndState* State() const { return m_state; }

protected:
    // The Qt widget that backs a new window of this class (controls supply theirs).
    virtual platform::detail::WndWidget* CreateWidget(QWidget* parent);

    int m_nModalResult = -1;
    bool m_continueModal = false;

private:
    friend class platform::detail::WndWidget;
    platform::detail::WndState* m_state = nullptr;
    bool m_inModalLoop = false;
};

// Free functions over handles.
BOOL IsWindow(HWND hWnd);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                     int cy, HWND parent, HMENU idOrMenu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetDlgItem(HWND hDlg, int id);
int GetDlgCtrlID(HWND hWnd);
HWND GetWindow(HWND hWnd, UINT cmd);
HWND GetTopWindow(HWND hWnd);
BOOL IsChild(HWND parent, HWND hWnd);
LONG GetWindowLong(HWND hWnd, int index);
LONG SetWindowLong(HWND hWnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hWnd, int index);
LONG_PTR SetWindowLongPtr(HWND hWnd, int index, LONG_PTR value);
BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND hWnd, LPRECT rect);
BOOL GetWindowRect(HWND hWnd, LPRECT rect);
BOOL ClientToScreen(HWND hWnd, LPPOINT point);
BOOL ScreenToClient(HWND hWnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL ShowWindow(HWND hWnd, int cmd);
BOOL IsWindowVisible(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hWnd);
BOOL BringWindowToTop(HWND hWnd);
// The window that stands for a top-level window in a new dialog's ownership: itself, or while a
// modal dialog holds it, the enabled window it owns on top (that dialog).
HWND GetLastActivePopup(HWND hWnd);
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hWnd, const RECT* rect);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* update, void* region, UINT flags);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR text);
int GetWindowTextW(HWND hWnd, LPWSTR buf, int max);
int GetWindowTextLengthW(HWND hWnd);
inline BOOL SetWindowText(HWND h, LPCWSTR t) { return SetWindowTextW(h, t); }
inline int GetWindowText(HWND h, LPWSTR b, int n) { return GetWindowTextW(h, b, n); }
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
inline HWND FindWindow(LPCWSTR c, LPCWSTR n) { return FindWindowW(c, n); }
int GetClassNameW(HWND hWnd, LPWSTR buf, int max);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
// TME_LEAVE: one WM_MOUSELEAVE when the mouse leaves the window (or enters another window,
// a child included); TME_CANCEL stops tracking.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);
// The usual hover start: asks for one WM_MOUSELEAVE to hWnd; true when tracking started.
inline bool TrackMouseLeave(HWND hWnd) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = hWnd;
    return TrackMouseEvent(&tme) != FALSE;
}
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);
BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& visit);
// Top-level windows, in creation order.
BOOL EnumWindows(const std::function<BOOL(HWND)>& visit);

namespace platform {
// Number of live windows, for tests that check nothing leaks.
std::size_t LiveWindowCount();
}  // namespace platform
