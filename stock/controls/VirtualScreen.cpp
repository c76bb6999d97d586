/*
 * Hosts a tree of window-less panes, and the real child controls they own, inside one real window.
 * AddWnd builds the tree; the calls that take a pane look up its node and do nothing useful for a
 * pane not added. Mouse input goes through HitTest to a pane in that pane's own coordinates, keys
 * and the wheel go to m_focus, and timers, commands, scroll bars and private messages are routed
 * through id maps. m_hover, m_pressed, m_released and m_focus are plain node pointers shared by
 * these paths, and ShowWnd clears those that point into a hidden branch.
 */
#include "controls/VirtualScreen.h"

#include <algorithm>

#include "grid/TitleTip.h"
#include "platform/Cursor.h"
#include "platform/Edit.h"
#include "platform/ScrollBar.h"

namespace {
// Equal to WM_USER; lower numbers are system messages, which panes cannot register for.
constexpr UINT kFirstPrivateMessage = 1024;

RECT Offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}
}  // namespace

CVirtualScreen::CVirtualScreen() = default;

// Destroying the window here lets OnDestroy of this class still run and take the two tip windows
// down.
CVirtualScreen::~CVirtualScreen() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CVirtualScreen::CreateScreen(CWnd* parent, const RECT& rect, UINT id, DWORD style) {
    return CreateEx(0, u"KvzVirtualScreen", u"", style, rect, parent, id);
}

// Empty before the window exists, which makes the visible rectangle of each pane empty too.
CRect CVirtualScreen::ClientRect() const {
    CRect rc(0, 0, 0, 0);
    if (GetSafeHwnd()) GetClientRect(&rc);
    return rc;
}

// Gives null for a null or unknown pane, which AddWnd uses to put a pane without a parent at the
// top level.
VirtualWndNode* CVirtualScreen::FindNode(const CVirtualWnd* pane) const {
    if (!pane) return nullptr;
    auto it = m_paneMap.find(pane);
    return it == m_paneMap.end() ? nullptr : it->second;
}

// One hidden ancestor is enough to hide a pane. A null node counts as shown, so IsWndShown tests
// for null itself.
bool CVirtualScreen::IsNodeShown(const VirtualWndNode* node) const {
    for (; node; node = node->parent)
        if (!node->visible) return false;
    return true;
}

BOOL CVirtualScreen::IsWndShown(CVirtualWnd* pane) const {
    const VirtualWndNode* node = FindNode(pane);
    return node && IsNodeShown(node);
}

// Rectangles are relative to the parent, so the origin is the sum up to the root: a pane at (10,
// 5) in a parent at (100, 40) starts at (110, 45). A null node gives (0, 0), so WndToScreen
// returns the point unchanged for an unknown pane.
POINT CVirtualScreen::NodeOrigin(const VirtualWndNode* node) const {
    POINT p{0, 0};
    for (; node; node = node->parent) {
        p.x += node->rect.left;
        p.y += node->rect.top;
    }
    return p;
}

// Gives the part of a pane that its ancestors and the client area leave uncovered, in client
// coordinates. The visible flags play no part, so it also tells which area to repaint when a pane
// has just been hidden.
RECT CVirtualScreen::NodeVisibleRect(const VirtualWndNode* node) const {
    if (!node) return RECT{0, 0, 0, 0};
    RECT r = node->rect;
    for (const VirtualWndNode* a = node->parent; a; a = a->parent) {
        // The shift comes before the clip, because it brings r into the coordinates that a->rect
        // uses. For a child (50, 10, 150, 60) in a parent (100, 40, 200, 140), r becomes (150, 50,
        // 250, 100) and is cut to (150, 50, 200, 100).
        OffsetRect(&r, a->rect.left, a->rect.top);
        RECT clipped;
        IntersectRect(&clipped, &r, &a->rect);
        r = clipped;
    }
    const CRect client = ClientRect();
    RECT out;
    IntersectRect(&out, &r, &client);
    return out;
}

// Adding a pane twice does nothing. A parent has to be added before its children; a pane whose
// parent is unknown lands at the top level.
void CVirtualScreen::AddWnd(CVirtualWnd* pane, CVirtualWnd* parent, BOOL visible, RECT rect) {
    if (!pane || FindNode(pane)) return;
    auto owned = std::make_unique<VirtualWndNode>();
    VirtualWndNode* node = owned.get();
    node->pane = pane;
    node->parent = FindNode(parent);
    node->rect = rect;
    node->visible = visible ? 1 : 0;
    // m_nodes owns the node; the map, the child lists and the input pointers hold its plain
    // address, which stays the same when the vector grows.
    m_nodes.push_back(std::move(owned));
    m_paneMap[pane] = node;
    if (node->parent) node->parent->children.push_back(node);
    else m_topLevel.push_back(node);
    // Called after the node is registered, so the pane can already set timers or add controls from
    // its Create.
    pane->Create(this, rect.right - rect.left, rect.bottom - rect.top);
    if (IsNodeShown(node)) InvalidateLayers(0, NodeVisibleRect(node));
}

void CVirtualScreen::MoveWnd(CVirtualWnd* pane, RECT rect) {
    VirtualWndNode* node = FindNode(pane);
    if (!node) return;
    // Taken before the rectangle changes: the area the pane leaves has to be repainted as well as
    // the one it enters.
    const RECT oldVisible = NodeVisibleRect(node);
    node->rect = rect;
    const RECT newVisible = NodeVisibleRect(node);
    pane->OnSize(rect.right - rect.left, rect.bottom - rect.top);
    if (IsNodeShown(node)) {
        InvalidateLayers(0, oldVisible);
        InvalidateLayers(0, newVisible);
    }
    // Child panes follow by themselves because their rectangles are relative, but real controls
    // must be moved one by one.
    RepositionChildCtrls(node);
}

void CVirtualScreen::ShowWnd(CVirtualWnd* pane, BOOL show) {
    VirtualWndNode* node = FindNode(pane);
    if (!node) return;
    const bool wasShown = IsNodeShown(node);
    node->visible = show ? 1 : 0;
    VirtualWndNode* left = nullptr;
    if (!show) {
        // Input state that points into the hidden part of the tree is dropped, without events,
        // except that the pane under the mouse hears it left: otherwise what it draws at the
        // mouse (the chart's crosshair labels) comes back with it and stays when the mouse goes.
        if (m_hover && !IsNodeShown(m_hover)) left = m_hover;
        for (VirtualWndNode** held : {&m_pressed, &m_released, &m_focus, &m_hover})
            if (*held && !IsNodeShown(*held)) *held = nullptr;
    }
    // Told after the pointers are cleared, so a handler that calls back into the screen no longer
    // finds the hidden pane under the mouse.
    if (left) left->pane->OnMouseLeave();
    // Compares what is really seen: switching a pane inside a hidden parent changes nothing on
    // screen and repaints nothing.
    if (wasShown != IsNodeShown(node)) InvalidateLayers(0, NodeVisibleRect(node));
    UpdateChildCtrlVisibility(node);
}

void CVirtualScreen::SetInitialFocus(CVirtualWnd* pane) {
    // Takes effect just while no pane has the focus, whereas SetFocusWnd replaces the holder.
    // Neither asks CanFocus nor moves the window focus.
    if (!m_focus) m_focus = FindNode(pane);
}

void CVirtualScreen::SetFocusWnd(CVirtualWnd* pane) {
    if (VirtualWndNode* node = FindNode(pane)) m_focus = node;
}

CVirtualWnd* CVirtualScreen::GetFocusWnd() const { return m_focus ? m_focus->pane : nullptr; }

RECT CVirtualScreen::GetWndRect(CVirtualWnd* pane) const {
    const VirtualWndNode* node = FindNode(pane);
    return node ? node->rect : RECT{0, 0, 0, 0};
}

POINT CVirtualScreen::GetWndOrigin(CVirtualWnd* pane) const { return NodeOrigin(FindNode(pane)); }

RECT CVirtualScreen::GetWndVisibleRect(CVirtualWnd* pane) const { return NodeVisibleRect(FindNode(pane)); }

POINT CVirtualScreen::WndToScreen(CVirtualWnd* pane, int x, int y) const {
    const POINT o = GetWndOrigin(pane);
    return POINT{o.x + x, o.y + y};
}

POINT CVirtualScreen::ScreenToWnd(CVirtualWnd* pane, int x, int y) const {
    const POINT o = GetWndOrigin(pane);
    return POINT{x - o.x, y - o.y};
}

UINT CVirtualScreen::SetWndTimer(CVirtualWnd* pane, UINT id, UINT elapse) {
    VirtualWndNode* node = FindNode(pane);
    if (!node) return 0;
    // Panes may use the same id, so each timer gets a number unique in this screen; the two maps
    // translate in both directions and OnTimer gives the pane its own id back.
    const UINT screenId = m_nextTimer++;
    node->timerMap[id] = screenId;
    node->reverseTimerMap[screenId] = id;
    m_timers[screenId] = node;
    return static_cast<UINT>(SetTimer(screenId, elapse));
}

void CVirtualScreen::RegisterWndMessage(CVirtualWnd* pane, UINT& msg) {
    VirtualWndNode* node = FindNode(pane);
    if (!node || msg < kFirstPrivateMessage) return;
    // A message number has one receiver; a later registration of the same number replaces the
    // earlier one.
    m_messages[msg] = node;
    // The bound only ever grows: a later registration of a lower number must not cut off the
    // messages registered before it.
    m_routeBound = std::max(m_routeBound, msg + 1);
}

BOOL CVirtualScreen::IsChildCtrlShown(const VirtualChildCtrl* record) const {
    return record && record->owner && IsNodeShown(record->owner) && record->visible;
}

// Real controls sit directly in the screen's window, so the pane's origin is added to their
// pane-relative rectangle. A control without a window is skipped, and its record keeps the
// rectangle for a later placement.
void CVirtualScreen::PlaceChildCtrl(VirtualChildCtrl* record) {
    if (!record->ctrl || !record->ctrl->GetSafeHwnd()) return;
    const POINT o = NodeOrigin(record->owner);
    const RECT r = Offset(record->rect, o.x, o.y);
    record->ctrl->MoveWindow(&r, TRUE);
}

// Windows asks for the colours of a disabled edit box with the message for static controls, hence
// the test for CTLCOLOR_STATIC on a CEdit.
HBRUSH CVirtualScreen::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    // A disabled edit box of a pane: grey, halfway between the pane's ground and mid grey, so that
    // it reads as switched off on a dark ground as on a light one.
    if (ctlColor == CTLCOLOR_STATIC && wnd && dc && dynamic_cast<CEdit*>(wnd) && !wnd->IsWindowEnabled()) {
        for (const auto& [id, rec] : m_ctrlIds) {
            if (rec->ctrl != wnd || !rec->owner || !rec->owner->pane) continue;
            const COLORREF ground = rec->owner->pane->ControlGround();
            // A pane without a ground colour gets the default handling below.
            if (ground == CLR_INVALID) break;
            // A black ground gives 0x40 in each channel, and a white one (255 + 128) / 2 = 191.
            const COLORREF grey = RGB((GetRValue(ground) + 0x80) / 2, (GetGValue(ground) + 0x80) / 2, (GetBValue(ground) + 0x80) / 2);
            // The brush is kept in a member because the system paints with it after this method
            // returns; it is rebuilt just when the colour changes.
            if (grey != m_disabledEditColor || !m_disabledEditBrush.GetSafeHandle()) {
                m_disabledEditBrush.DeleteObject();
                m_disabledEditBrush.CreateSolidBrush(grey);
                m_disabledEditColor = grey;
            }
            dc->SetBkColor(grey);
            return static_cast<HBRUSH>(m_disabledEditBrush.GetSafeHandle());
        }
    }
    return CWnd::OnCtlColor(dc, wnd, ctlColor);
}

// Records the control under its pane, then places it and shows or hides it to match.
void CVirtualScreen::AddChildCtrl(CVirtualWnd* pane, CWnd* ctrl, UINT id, BOOL visible, CString caption,
                                  RECT rect) {
    VirtualWndNode* node = FindNode(pane);
    if (!node || !ctrl) return;
    auto record = std::make_unique<VirtualChildCtrl>();
    VirtualChildCtrl* rec = record.get();
    rec->owner = node;
    rec->ctrl = ctrl;
    rec->id = id;
    rec->rect = rect;
    rec->visible = visible ? 1 : 0;
    rec->caption = caption;
    node->controls.push_back(std::move(record));
    node->controlMap[ctrl] = rec;
    // Commands, scroll messages and message translation find the pane by this id alone, so it must
    // be unique across all panes of the screen; a second control with the same id would take over
    // the routing.
    m_ctrlIds[id] = rec;
    PlaceChildCtrl(rec);
    if (ctrl->GetSafeHwnd()) ctrl->ShowWindow(IsChildCtrlShown(rec) ? SW_SHOW : SW_HIDE);
}

void CVirtualScreen::MoveChildCtrl(CVirtualWnd* pane, CWnd* ctrl, RECT rect) {
    VirtualWndNode* node = FindNode(pane);
    if (!node) return;
    auto it = node->controlMap.find(ctrl);
    if (it == node->controlMap.end()) return;
    it->second->rect = rect;
    PlaceChildCtrl(it->second);
}

void CVirtualScreen::ShowChildCtrl(CVirtualWnd* pane, CWnd* ctrl, BOOL show) {
    VirtualWndNode* node = FindNode(pane);
    if (!node) return;
    auto it = node->controlMap.find(ctrl);
    if (it == node->controlMap.end()) return;
    // The wish is stored even while the pane is hidden; UpdateChildCtrlVisibility applies it when
    // the pane appears.
    it->second->visible = show ? 1 : 0;
    if (ctrl->GetSafeHwnd()) ctrl->ShowWindow(IsChildCtrlShown(it->second) ? SW_SHOW : SW_HIDE);
}

void CVirtualScreen::RepositionChildCtrls(VirtualWndNode* node) {
    // The origins of all descendants depend on this node, so their controls have to move with it.
    for (VirtualWndNode* child : node->children) RepositionChildCtrls(child);
    for (auto& rec : node->controls) PlaceChildCtrl(rec.get());
}

// Real windows know nothing of the pane tree, so hiding a pane would leave its controls on screen
// without this walk.
void CVirtualScreen::UpdateChildCtrlVisibility(VirtualWndNode* node) {
    for (VirtualWndNode* child : node->children) UpdateChildCtrlVisibility(child);
    for (auto& rec : node->controls)
        if (rec->ctrl && rec->ctrl->GetSafeHwnd()) rec->ctrl->ShowWindow(IsChildCtrlShown(rec.get()) ? SW_SHOW : SW_HIDE);
}

// ---- tooltip ---------------------------------------------------------------------------------

void CVirtualScreen::SetTipText(CString text) {
    // With no pane under the mouse any text is replaced by an empty one. An empty text goes
    // through to the tooltip each time, while a repeated non-empty one stops here.
    if (text.IsEmpty() || !m_hover) text.Empty();
    else if (text == m_tipText) return;
    m_tipText = text;
    if (m_tooltip.GetSafeHwnd()) m_tooltip.UpdateTipText(m_tipText.GetString(), this, 0);
}

int CVirtualScreen::OnCreate(LPCREATESTRUCT cs) {
    if (m_tooltip.Create(this, TTS_ALWAYSTIP)) {
        // SetTipText updates this same tool, id 0; the text starts empty, so no tip shows until a
        // pane sets one.
        m_tooltip.AddTool(this, u"", nullptr, 0);
        m_tooltip.SetMaxTipWidth(200);
        m_tooltip.Activate(TRUE);
        // The automatic setting derives the other delays from this one: a tip appears after 500
        // ms, stays ten times as long and reappears after a fifth of it.
        m_tooltip.SetDelayTime(TTDT_AUTOMATIC, 500);
    }
    m_titleTip = std::make_unique<CTitleTip>();
    m_titleTip->Create(this);
    return CWnd::OnCreate(cs);
}

void CVirtualScreen::OnDestroy() {
    if (m_titleTip && m_titleTip->GetSafeHwnd()) m_titleTip->DestroyWindow();
    if (m_tooltip.GetSafeHwnd()) m_tooltip.DestroyWindow();
    CWnd::OnDestroy();
}

// ---- message routing -------------------------------------------------------------------------

LRESULT CVirtualScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The range test spares most messages the map lookup. A registered message ends here with
    // result 0 and does not reach the base class.
    if (message >= kFirstPrivateMessage && message < m_routeBound) {
        auto it = m_messages.find(message);
        if (it != m_messages.end()) {
            it->second->pane->OnMessage(message, wParam, lParam);
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CVirtualScreen::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    auto it = m_ctrlIds.find(nID);
    // An id with no record is reported as unhandled.
    if (it == m_ctrlIds.end() || !it->second->owner) return FALSE;
    return it->second->owner->pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CVirtualScreen::PreTranslateMessage(MSG* pMsg) {
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(pMsg);
    // Just messages of direct child windows are offered to a pane. The edit field inside a combo
    // box has the combo box as its parent, so its messages go on to the base class.
    if (pMsg->hwnd && ::GetParent(pMsg->hwnd) == m_hWnd) {
        auto it = m_ctrlIds.find(static_cast<UINT>(::GetDlgCtrlID(pMsg->hwnd)));
        if (it != m_ctrlIds.end() && it->second->owner && it->second->owner->pane->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CVirtualScreen::OnTimer(UINT_PTR id) {
    auto it = m_timers.find(static_cast<UINT>(id));
    // A tick still queued for an unknown id is ignored.
    if (it == m_timers.end()) return;
    VirtualWndNode* node = it->second;
    auto rev = node->reverseTimerMap.find(static_cast<UINT>(id));
    if (rev != node->reverseTimerMap.end()) node->pane->OnTimer(rev->second);
}

void CVirtualScreen::OnHScroll(UINT code, UINT pos, CScrollBar* bar) { OnScrollMessage(code, pos, bar); }
void CVirtualScreen::OnVScroll(UINT code, UINT pos, CScrollBar* bar) { OnScrollMessage(code, pos, bar); }

void CVirtualScreen::OnScrollMessage(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar || !bar->GetSafeHwnd()) return;  // the window's own bars are not ours
    auto it = m_ctrlIds.find(static_cast<UINT>(bar->GetDlgCtrlID()));
    // The id alone is not enough: the record must belong to this very bar.
    if (it == m_ctrlIds.end() || it->second->ctrl != bar || !it->second->owner) return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (!bar->GetScrollInfo(&si, SIF_ALL)) return;
    int next = si.nPos;
    switch (code) {
    case SB_LINEUP: next = si.nPos - 1; break;
    case SB_LINEDOWN: next = si.nPos + 1; break;
    case SB_PAGEUP: next = si.nPos - static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: next = si.nPos + static_cast<int>(si.nPage); break;
    case SB_THUMBTRACK: next = static_cast<int>(pos); break;
    case SB_TOP: next = si.nMin; break;
    case SB_BOTTOM: next = si.nMax; break;
    default: break;
    }
    // Lower limit last: with a range of 0 to 10 and a page of 20 the upper limit is -10, and the
    // next line lifts it to 0. With a range of 0 to 100 and a page of 10, SB_BOTTOM stops at 90.
    next = std::min(next, si.nMax - static_cast<int>(si.nPage));
    next = std::max(next, si.nMin);
    if (next == si.nPos) return;
    // A scroll bar control does not move its own thumb. It is set before the pane is told, so a
    // pane that reads the bar sees the new position.
    bar->SetScrollPos(next, TRUE);
    it->second->owner->pane->OnScroll(it->second->id, next);
}

// ---- mouse and keys --------------------------------------------------------------------------

VirtualWndNode* CVirtualScreen::HitTestList(const std::vector<VirtualWndNode*>& list, POINT point) const {
    for (VirtualWndNode* node : list) {
        if (!node->visible) continue;
        if (VirtualWndNode* hit = HitTestList(node->children, point)) return hit;
        const RECT vis = NodeVisibleRect(node);
        if (PtInRect(&vis, point)) return node;
    }
    return nullptr;
}

VirtualWndNode* CVirtualScreen::HitTest(POINT point) const { return HitTestList(m_topLevel, point); }

void CVirtualScreen::UpdateCursor() {
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // While a button is held the pressed pane keeps control of the cursor, even when the mouse is
    // over another one.
    VirtualWndNode* target = (m_left || m_right) ? m_pressed : HitTest(cursor);
    // A pane that declines passes the question to its parent; if none answers, the arrow is set.
    for (VirtualWndNode* n = target; n; n = n->parent) {
        const POINT o = NodeOrigin(n);
        if (n->pane->OnSetCursor(cursor.x - o.x, cursor.y - o.y)) return;
    }
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CVirtualScreen::OnMouseMove(UINT flags, CPoint point) {
    // A leave request is good for one report, so OnMouseLeave resets m_tracking and the next move
    // asks again.
    if (!m_tracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
        m_tracking = true;
    }
    const CRect client = ClientRect();
    if (!m_inside) {
        if (client.PtInRect(point)) {
            m_inside = true;
            // No point inside the client area equals (-1, -1), so the first move after entering is
            // always passed on.
            m_last = POINT{-1, -1};
        }
        if (!m_inside) {
            UpdateCursor();
            CWnd::OnMouseMove(flags, point);
            return;
        }
    }
    VirtualWndNode* hit = HitTest(point);
    if (hit != m_hover) {
        if (m_hover) m_hover->pane->OnMouseLeave();
        // Set between the two calls on purpose: CVirtualButton sets its tip in OnMouseEnter, and
        // SetTipText would drop the text if m_hover were still null.
        m_hover = hit;
        if (m_hover) m_hover->pane->OnMouseEnter();
    }
    // Windows can send a move without any motion; panes are spared those.
    if (point.x != m_last.x || point.y != m_last.y) {
        // A press keeps the moves with the pane it began on. If that pane was hidden meanwhile,
        // m_pressed is null and the moves go nowhere until the button is released.
        VirtualWndNode* target = (m_left || m_right) ? m_pressed : m_hover;
        if (target) {
            const POINT o = NodeOrigin(target);
            target->pane->OnMouseMove(point.x - o.x, point.y - o.y);
        }
        m_last = point;
    }
    // A held button keeps the screen inside, so a drag past the edge goes on; the button-up
    // handlers then do this check.
    if (!client.PtInRect(point) && !m_left && !m_right) m_inside = false;
    UpdateCursor();
    CWnd::OnMouseMove(flags, point);
}

void CVirtualScreen::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    // A second button is ignored while one is held, so m_pressed belongs to exactly one button.
    if (!m_left && !m_right) {
        m_left = true;
        m_pressed = HitTest(point);
        if (m_pressed) {
            // Focus moves before the pane hears of the press, so its handler already sees the new
            // holder. A pane that refuses focus leaves it where it was.
            if (m_pressed->pane->CanFocus()) m_focus = m_pressed;
            const POINT o = NodeOrigin(m_pressed);
            m_pressed->pane->OnLButtonDown(point.x - o.x, point.y - o.y);
        }
    }
    UpdateCursor();
    CWnd::OnLButtonDown(flags, point);
}

void CVirtualScreen::OnRButtonDown(UINT flags, CPoint point) {
    // Unlike a left press, a right press also requires that the mouse has been seen entering the
    // client area.
    if (m_inside && !m_left && !m_right) {
        m_right = true;
        m_pressed = HitTest(point);
        if (m_pressed) {
            if (m_pressed->pane->CanFocus()) m_focus = m_pressed;
            const POINT o = NodeOrigin(m_pressed);
            m_pressed->pane->OnRButtonDown(point.x - o.x, point.y - o.y);
        }
    }
    UpdateCursor();
    CWnd::OnRButtonDown(flags, point);
}

void CVirtualScreen::OnLButtonUp(UINT flags, CPoint point) {
    if (m_left) {
        m_left = false;
        if (VirtualWndNode* node = m_pressed) {
            // Remembered for OnLButtonDblClk. m_pressed is cleared before the call, so the handler
            // runs with the press already over.
            m_released = node;
            m_pressed = nullptr;
            const POINT o = NodeOrigin(node);
            node->pane->OnLButtonUp(point.x - o.x, point.y - o.y);
        }
        if (!ClientRect().PtInRect(point) && !m_left && !m_right) m_inside = false;
    }
    UpdateCursor();
    CWnd::OnLButtonUp(flags, point);
}

void CVirtualScreen::OnRButtonUp(UINT flags, CPoint point) {
    if (m_right) {
        m_right = false;
        if (VirtualWndNode* node = m_pressed) {
            m_released = node;
            m_pressed = nullptr;
            const POINT o = NodeOrigin(node);
            node->pane->OnRButtonUp(point.x - o.x, point.y - o.y);
        }
        if (!ClientRect().PtInRect(point) && !m_left && !m_right) m_inside = false;
    }
    UpdateCursor();
    CWnd::OnRButtonUp(flags, point);
}

void CVirtualScreen::OnLButtonDblClk(UINT flags, CPoint point) {
    // A double click arrives in place of the second button-down, so it goes to the pane where the
    // last press ended. m_left stays false, which means the button-up that follows reaches no
    // pane.
    if (m_released) {
        const POINT o = NodeOrigin(m_released);
        m_released->pane->OnLButtonDblClk(point.x - o.x, point.y - o.y);
    }
    CWnd::OnLButtonDblClk(flags, point);
}

// Ends all mouse activity at once; m_inside makes a second call in a row do nothing, for example
// when the capture changes and the mouse then leaves.
void CVirtualScreen::LeaveScreen() {
    if (!m_inside) return;
    m_inside = false;
    if (m_left) {
        m_left = false;
        if (VirtualWndNode* node = m_pressed) {
            m_released = node;
            m_pressed = nullptr;
            // The pane gets a button-up at (-1, -1), outside its area, so that it can finish the
            // press without taking it for a click on something.
            node->pane->OnLButtonUp(-1, -1);
        }
    } else if (m_right) {
        m_right = false;
        if (VirtualWndNode* node = m_pressed) {
            m_released = node;
            m_pressed = nullptr;
            node->pane->OnRButtonUp(-1, -1);
        }
    }
    if (VirtualWndNode* node = m_hover) {
        // Cleared before the call, so a tip set from the leave handler is turned into an empty
        // one.
        m_hover = nullptr;
        node->pane->OnMouseLeave();
    }
}

void CVirtualScreen::OnMouseLeave() {
    m_tracking = false;
    LeaveScreen();
}

void CVirtualScreen::OnCaptureChanged(CWnd* wnd) {
    LeaveScreen();
    CWnd::OnCaptureChanged(wnd);
}

BOOL CVirtualScreen::OnMouseWheel(UINT flags, short delta, CPoint screenPoint) {
    // The wheel goes to the focused pane, not to the one under the mouse, and carries no position.
    if (m_focus) m_focus->pane->OnMouseWheel(delta);
    return CWnd::OnMouseWheel(flags, delta, screenPoint);
}

void CVirtualScreen::OnChar(UINT ch, UINT repeat, UINT flags) {
    // The base class still gets the key after the pane, whatever the pane did with it; OnKeyUp
    // works the same way.
    if (m_focus) m_focus->pane->OnChar(ch);
    CWnd::OnChar(ch, repeat, flags);
}

void CVirtualScreen::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    if (m_focus) m_focus->pane->OnKeyUp(ch);
    CWnd::OnKeyUp(ch, repeat, flags);
}
