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
