/*
 * Keeps a tree of window-less controls inside one real host window, along with the real child
 * windows that belong to them. Mouse input travels down the tree, each level turning it into the
 * child's coordinates, while repaint requests are offset up to the host's. Moves maintain
 * m_pHover, presses go to that child and record it in m_pPressed, and releases go to the recorded
 * one. Each m_rect is relative to the parent, so real windows must be repositioned when something
 * above them moves.
 */
#include "controls/VirtualWndBase.h"

#include <algorithm>

#include "controls/TradeVirtualWnd.h"
#include "platform/Dc.h"

void CVirtualWndBase::Create(CTradeVirtualWnd* host, int width, int height, CVirtualWndBase* parent) {
    m_pHost = host;
    m_nWidth = width;
    m_nHeight = height;
    m_pParent = parent;
}

// Owns what was added: real windows and children are both deleted, so they must come from new, and
// a window class must not delete itself when destroyed. The map goes with the records it points
// to, and the hover and press pointers are cleared because they would name deleted children.
void CVirtualWndBase::DestroyChildren() {
    for (auto& rec : m_controls) {
        if (rec->wnd) {
            if (rec->wnd->GetSafeHwnd()) rec->wnd->DestroyWindow();
            delete rec->wnd;
        }
    }
    m_controls.clear();
    m_controlMap.clear();
    for (CVirtualWndBase* child : m_children) {
        child->DestroyChildren();
        delete child;
    }
    m_children.clear();
    m_pPressed = m_pHover = nullptr;
}

void CVirtualWndBase::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    // Children get their own current size, not the new one; the call only gives them a chance to
    // lay themselves out again.
    for (CVirtualWndBase* child : m_children) child->OnSize(child->m_nWidth, child->m_nHeight);
}

// Sums the offsets from this control to the root: a button at (5, 6) in a panel at (10, 40) under
// a root at (0, 0) gives (15, 46).
POINT CVirtualWndBase::GetAbsoluteOrigin() const {
    POINT p{0, 0};
    for (const CVirtualWndBase* c = this; c; c = c->m_pParent) {
        p.x += c->m_rect.left;
        p.y += c->m_rect.top;
    }
    return p;
}

void CVirtualWndBase::Draw(CDC* dc) {
    for (CVirtualWndBase* child : m_children) {
        if (!child->m_bVisible) continue;
        const CPoint saved = dc->GetViewportOrg();
        // The origin is set outright, not added to the current one, so dc must use the host's
        // client coordinates. It is put back for the next sibling.
        dc->SetViewportOrg(child->GetAbsoluteOrigin());
        child->Draw(dc);
        dc->SetViewportOrg(saved);
    }
}

// Takes a local rectangle. Unlike the Windows call, a null one repaints nothing. The CWnd:: prefix
// below bypasses any version of the host's own.
void CVirtualWndBase::InvalidateRect(const RECT* rect, BOOL erase) {
    if (!m_pHost || !m_pHost->GetSafeHwnd() || !rect) return;
    RECT r = *rect;
    OffsetToHost(&r);
    m_pHost->CWnd::InvalidateRect(&r, erase);
}

void CVirtualWndBase::Invalidate(BOOL erase) {
    if (!IsVisible()) return;
    const RECT r{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    InvalidateRect(&r, erase);
}

void CVirtualWndBase::OnMouseLeave() {
    if (m_pHover) {
        CVirtualWndBase* h = m_pHover;
        // Cleared before the call, so that a nested call finds no hover and cannot send the leave
        // twice.
        m_pHover = nullptr;
        h->OnMouseLeave();
    }
}

void CVirtualWndBase::OnMouseMove(int x, int y) {
    const POINT p{x, y};
    if (m_pHover && !PtInRect(&m_pHover->m_rect, p)) {
        CVirtualWndBase* h = m_pHover;
        m_pHover = nullptr;
        h->OnMouseLeave();
    }
    for (CVirtualWndBase* child : m_children) {
        if (!child->m_bVisible || !PtInRect(&child->m_rect, p)) continue;
        // A child with left 30 sees a move at x 42 as 12. A newly entered child gets this move
        // before its OnMouseEnter.
        child->OnMouseMove(x - child->m_rect.left, y - child->m_rect.top);
        if (child != m_pHover) {
            m_pHover = child;
            child->OnMouseEnter();
            return;
        }
    }
}

void CVirtualWndBase::OnLButtonDblClk(int x, int y) {
    if (!m_pHover) return;
    m_pPressed = m_pHover;
    m_pHover->OnLButtonDblClk(x - m_pHover->m_rect.left, y - m_pHover->m_rect.top);
}

// The target is the hovered child, with no hit test here, so a press that no move came before goes
// nowhere.
void CVirtualWndBase::OnLButtonDown(int x, int y) {
    if (!m_pHover) return;
    m_pPressed = m_pHover;
    m_pHover->OnLButtonDown(x - m_pHover->m_rect.left, y - m_pHover->m_rect.top);
}

// The release goes to the child that took the press even if the pointer has since left it, so the
// coordinates it gets can be negative or beyond its size.
void CVirtualWndBase::OnLButtonUp(int x, int y) {
    if (!m_pPressed) return;
    CVirtualWndBase* p = m_pPressed;
    m_pPressed = nullptr;
    p->OnLButtonUp(x - p->m_rect.left, y - p->m_rect.top);
}

void CVirtualWndBase::OnRButtonDown(int x, int y) {
    if (!m_pHover) return;
    m_pPressed = m_pHover;
    m_pHover->OnRButtonDown(x - m_pHover->m_rect.left, y - m_pHover->m_rect.top);
}

void CVirtualWndBase::OnRButtonUp(int x, int y) {
    if (!m_pPressed) return;
    CVirtualWndBase* p = m_pPressed;
    m_pPressed = nullptr;
    p->OnRButtonUp(x - p->m_rect.left, y - p->m_rect.top);
}

void CVirtualWndBase::Refresh() {
    for (CVirtualWndBase* child : m_children) child->Refresh();
}

// Refuses null and a child already in the list. The child's parent pointer is not set here; its
// Create does that. A null rect keeps the child's present rectangle.
BOOL CVirtualWndBase::AddChild(CVirtualWndBase* child, const RECT* rect) {
    if (!child || std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return FALSE;
    if (rect) child->m_rect = *rect;
    m_children.push_back(child);
    return TRUE;
}

// Only records the window; it is placed by MoveChildCtrl or RepositionChildCtrls. Add a window
// once only, since DestroyChildren deletes the window of each record.
void CVirtualWndBase::AddChildCtrl(CWnd* ctrl, RECT rect) {
    if (!ctrl) return;
    auto rec = std::make_unique<VirtualBaseChildCtrl>();
    rec->wnd = ctrl;
    rec->rect = rect;
    // Taken before the move below empties rec. The record itself stays put when the container
    // grows, so the map's pointer holds.
    m_controlMap[ctrl] = rec.get();
    m_controls.push_back(std::move(rec));
}

// Changes the flag alone; the window follows at the next move, reposition or ShowWindow.
void CVirtualWndBase::SetChildCtrlShown(CWnd* ctrl, int shown) {
    auto it = m_controlMap.find(ctrl);
    if (it != m_controlMap.end()) it->second->shown = shown;
}

void CVirtualWndBase::MoveChildCtrl(CWnd* ctrl, RECT rect) {
    auto it = m_controlMap.find(ctrl);
    if (it == m_controlMap.end()) return;
    VirtualBaseChildCtrl* rec = it->second;
    // Stored before the handle test, so a window created later still gets this place from
    // RepositionChildCtrls.
    rec->rect = rect;
    CWnd* wnd = rec->wnd;
    if (!wnd || !wnd->GetSafeHwnd()) return;
    if (IsVisible() && rec->shown && IsRectVisibleInHost(&rect)) {
        RECT target = rect;
        OffsetToHost(&target);
        CRect now;
        wnd->GetWindowRect(&now);
        if (m_pHost && m_pHost->GetSafeHwnd()) m_pHost->ScreenToClient(&now);
        // Already in place and shown: nothing to do. A window hidden in place (by a resize that
        // put it under the scroll bar, say) must still be shown again.
        if (now.left == target.left && now.top == target.top && wnd->IsWindowVisible()) return;
        wnd->MoveWindow(&target, TRUE);
        wnd->ShowWindow(SW_SHOW);
        wnd->UpdateWindow();
    } else if (wnd->IsWindowVisible()) {
        wnd->ShowWindow(SW_HIDE);
    }
}

// Real windows do not follow a changed m_rect or origin, so each stored rectangle is converted to
// host coordinates again, down the whole tree.
void CVirtualWndBase::RepositionChildCtrls() {
    for (auto& rec : m_controls)
        if (rec->wnd && rec->wnd->GetSafeHwnd()) MoveChildCtrl(rec->wnd, rec->rect);
    for (CVirtualWndBase* child : m_children) child->RepositionChildCtrls();
}

// applyToControls affects this control's own windows only; the children are passed TRUE. Their
// flags are overwritten too, so a child hidden by itself returns with its parent. Nothing is
// invalidated here.
BOOL CVirtualWndBase::ShowWindow(BOOL show, BOOL applyToControls) {
    const BOOL previous = m_bVisible;
    for (auto& rec : m_controls) {
        if (!rec->wnd || !rec->wnd->GetSafeHwnd()) continue;
        rec->wnd->ShowWindow(show && rec->shown && applyToControls ? SW_SHOW : SW_HIDE);
    }
    for (CVirtualWndBase* child : m_children) child->ShowWindow(show, TRUE);
    m_bVisible = show ? 1 : 0;
    return previous;
}

BOOL CVirtualWndBase::IsVisible() const {
    for (const CVirtualWndBase* c = this; c; c = c->m_pParent)
        if (!c->m_bVisible) return FALSE;
    return TRUE;
}

RECT CVirtualWndBase::GetClientRect() const { return RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top}; }

POINT CVirtualWndBase::HostToLocal(int x, int y) const {
    const POINT o = GetAbsoluteOrigin();
    return POINT{x - o.x, y - o.y};
}

POINT CVirtualWndBase::LocalToHost(int x, int y) const {
    const POINT o = GetAbsoluteOrigin();
    return POINT{x + o.x, y + o.y};
}

void CVirtualWndBase::OffsetToHost(RECT* rect) const {
    if (!rect) return;
    const POINT o = GetAbsoluteOrigin();
    OffsetRect(rect, o.x, o.y);
}

// Hidden windows and children count as occupied too, since neither flag is looked at.
BOOL CVirtualWndBase::IsOnEmptyArea(int x, int y) const {
    const POINT p{x, y};
    for (const auto& rec : m_controls)
        if (rec->wnd && rec->wnd->GetSafeHwnd() && PtInRect(&rec->rect, p)) return FALSE;
    for (const CVirtualWndBase* child : m_children)
        if (PtInRect(&child->m_rect, p)) return FALSE;
    return TRUE;
}

BOOL CVirtualWndBase::IsRectVisibleInHost(const RECT* rect) const {
    if (!rect || !m_pHost || !m_pHost->GetSafeHwnd()) return FALSE;
    RECT r = *rect;
    OffsetToHost(&r);
    CRect client;
    m_pHost->CWnd::GetClientRect(&client);
    // Keeps 16 pixels for the scroll bar: in a client 400 wide, a control starting at 390 counts
    // as out of view. Any overlap with the rest is enough.
    if (m_pHost->IsScrollBarShown()) client.right -= 16;
    RECT common;
    return IntersectRect(&common, &r, &client);
}

// Replays the cursor's present position as a move, so that the hover matches after the content has
// shifted under a still mouse.
void CVirtualWndBase::UpdateHover() {
    if (m_pHost && m_pHost->GetSafeHwnd()) {
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        m_pHost->ScreenToClient(&cursor);
        const POINT local = HostToLocal(cursor.x, cursor.y);
        if (local.x >= 0 && local.y >= 0 && local.x < m_nWidth && local.y < m_nHeight) OnMouseMove(local.x, local.y);
    }
    Invalidate(FALSE);
}
