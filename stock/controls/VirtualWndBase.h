// A window-less control of the tile host: no handle of its own; it draws its children on the
// host's memory DC in one pass, passes the mouse on to the child under the pointer, owns its
// children and keeps the real windows it owns placed, shown and hidden with it.
#pragma once

#include <list>
#include <map>
#include <memory>

#include "platform/CmdTarget.h"
#include "platform/Geometry.h"
#include "platform/Wnd.h"

class CDC;
class CTradeVirtualWnd;

// A real child window of the host owned by a control.
struct VirtualBaseChildCtrl {
    CWnd* wnd = nullptr;  // owned: destroyed and deleted by DestroyChildren
    RECT rect{};          // relative to the control
    int shown = 0;        // the owner sets it to have the window shown
};

class CVirtualWndBase : public CCmdTarget {
public:
    CVirtualWndBase() = default;
    ~CVirtualWndBase() override = default;

    virtual void Create(CTradeVirtualWnd* host, int width, int height, CVirtualWndBase* parent);
    virtual void DestroyChildren();
    virtual void OnSize(int width, int height);
    virtual void Draw(CDC* dc);
    virtual void InvalidateRect(const RECT* rect, BOOL erase);
    virtual void Invalidate(BOOL erase);
    virtual BOOL Activate() { return TRUE; }
    virtual BOOL Deactivate() { return TRUE; }
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave();
    virtual void OnMouseMove(int x, int y);
    virtual void OnLButtonDblClk(int x, int y);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnRButtonDown(int x, int y);
    virtual void OnRButtonUp(int x, int y);
    virtual void OnTimer(UINT id) {}
    virtual void OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {}
    virtual void Refresh();
    virtual BOOL CanDragFrom(int x, int y) { return TRUE; }
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) { return FALSE; }

    BOOL AddChild(CVirtualWndBase* child, const RECT* rect);
    void AddChildCtrl(CWnd* ctrl, RECT rect);
    void MoveChildCtrl(CWnd* ctrl, RECT rect);
    void RepositionChildCtrls();
    // Sets the shown flag of an owned window (0: kept hidden).
    void SetChildCtrlShown(CWnd* ctrl, int shown);
    BOOL ShowWindow(BOOL show, BOOL applyToControls);
    BOOL IsVisible() const;
    RECT GetClientRect() const;
    POINT HostToLocal(int x, int y) const;
    POINT LocalToHost(int x, int y) const;
    void OffsetToHost(RECT* rect) const;
    POINT GetAbsoluteOrigin() const;
    BOOL IsOnEmptyArea(int x, int y) const;
    BOOL IsRectVisibleInHost(const RECT* rect) const;
    void UpdateHover();

    RECT m_rect{};
    int m_bVisible = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::map<int, int> m_timers;      // own id -> host id
    std::map<int, int> m_hostTimers;  // host id -> own id
    std::list<std::unique_ptr<VirtualBaseChildCtrl>> m_controls;
    std::map<CWnd*, VirtualBaseChildCtrl*> m_controlMap;
    std::list<CVirtualWndBase*> m_children;  // owned
    CVirtualWndBase* m_pParent = nullptr;
    CTradeVirtualWnd* m_pHost = nullptr;
    CVirtualWndBase* m_pPressed = nullptr;
    CVirtualWndBase* m_pHover = nullptr;
};
