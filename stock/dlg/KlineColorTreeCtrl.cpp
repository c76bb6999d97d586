#include "dlg/KlineColorTreeCtrl.h"

void CKlineColorTreeCtrl::ApplyLook(HTREEITEM item, const Color_Font& look) {
    SetItemLook(item, look.color, look.logfont.lfFaceName[0] ? &look.logfont : nullptr);
}

void CKlineColorTreeCtrl::SetItemColor(HTREEITEM item, COLORREF colour) {
    Color_Font& look = m_mapColorFont[item];
    look.color = colour;
    ApplyLook(item, look);
}

COLORREF CKlineColorTreeCtrl::GetItemColor(HTREEITEM item) const {
    const auto it = m_mapColorFont.find(item);
    return it == m_mapColorFont.end() || it->second.color == static_cast<COLORREF>(-1) ? 0 : it->second.color;
}

void CKlineColorTreeCtrl::SetItemColorFont(HTREEITEM item, const Color_Font& look) {
    m_mapColorFont[item] = look;
    ApplyLook(item, look);
}

void CKlineColorTreeCtrl::OnLButtonDown(UINT flags, CPoint point) {
    // The item under the cursor is selected before the tree's own handling.
    if (HTREEITEM item = HitTest(point)) SelectItem(item);
    CTreeCtrl::OnLButtonDown(flags, point);
}

BOOL CKlineColorTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (message != WM_NOTIFY || !hdr || hdr->code != TVN_BEGINDRAG)
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    // The item pressed on is the selected one (OnLButtonDown made it so).
    const auto* nm = reinterpret_cast<const NMTREEVIEW*>(lParam);
    if (!m_bDragging && nm->itemNew.hItem && CanDragSelected()) {
        m_hDragItem = nm->itemNew.hItem;
        m_bDragging = true;
        SetCapture();
    }
    if (pResult) *pResult = 0;
    return TRUE;
}

void CKlineColorTreeCtrl::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging) {
        CTreeCtrl::OnMouseMove(flags, point);
        return;
    }
    // While dragging the tree's own tracking is kept out, so the selection stays on the dragged item.
    HTREEITEM target = HitTest(point);
    if (target == m_hDragItem || (target && !CanDropOn(target))) target = nullptr;
    if (target != GetDropHilightItem()) SelectDropTarget(target);
}

void CKlineColorTreeCtrl::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bDragging) {
        // The button release stays the tree's: its click notification comes from it.
        CTreeCtrl::OnLButtonUp(flags, point);
        return;
    }
    const HTREEITEM dragged = m_hDragItem;
    if (HTREEITEM target = EndDrag()) Drop(dragged, target);
}

void CKlineColorTreeCtrl::OnCaptureChanged(CWnd* wnd) {
    // Capture taken away (another window, Escape in a menu): the drag ends without a drop.
    if (m_bDragging && wnd != this) EndDrag();
    CTreeCtrl::OnCaptureChanged(wnd);
}

HTREEITEM CKlineColorTreeCtrl::EndDrag() {
    const HTREEITEM target = GetDropHilightItem();
    m_bDragging = false;
    m_hDragItem = nullptr;
    SelectDropTarget(nullptr);
    if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
    return target;
}
