// A tree whose items can carry their own text colour and font (selected items keep the tree's
// selection colours), with hooks for dragging items: a derived tree says which item may be
// dragged and where it may land, and takes the drop.
#pragma once

#include <map>

#include "platform/TreeCtrl.h"

class CKlineColorTreeCtrl : public CTreeCtrl {
public:
    struct Color_Font {
        COLORREF color = static_cast<COLORREF>(-1);  // -1: the tree's colour
        LOGFONTW logfont{};                         // empty face: the tree's font
    };

    // Stores the colour in the item's entry (made with an empty font when there is none).
    void SetItemColor(HTREEITEM item, COLORREF colour);
    // The item's own colour; 0 without an entry.
    COLORREF GetItemColor(HTREEITEM item) const;
    // Stores a whole entry for an item.
    void SetItemColorFont(HTREEITEM item, const Color_Font& look);
    void ForgetItemLooks() { m_mapColorFont.clear(); }
    void ForgetItemLook(HTREEITEM item) { m_mapColorFont.erase(item); }

    // Dragging: whether the selected item may be dragged, dropped on a target, and the drop.
    virtual bool CanDragSelected() { return false; }
    virtual bool CanDropOn(HTREEITEM) { return false; }
    virtual void Drop(HTREEITEM, HTREEITEM) {}

    bool IsDragging() const { return m_bDragging; }
    HTREEITEM GetDragItem() const { return m_hDragItem; }

    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    std::map<HTREEITEM, Color_Font> m_mapColorFont;
    void ApplyLook(HTREEITEM item, const Color_Font& look);

private:
    // Ends a drag: the capture goes, the drop mark goes; the drop target, if any, is returned.
    HTREEITEM EndDrag();
    HTREEITEM m_hDragItem = nullptr;
    bool m_bDragging = false;
};
