// CTreeCtrl: the tree view ("SysTreeView32"). Items are HTREEITEM handles, checked on every use
// (a deleted item's handle is simply unknown). Notifications to the parent (WM_NOTIFY):
// TVN_SELCHANGED (action TVC_BYMOUSE, TVC_BYKEYBOARD or TVC_UNKNOWN for the program's
// SelectItem), TVN_ITEMEXPANDED, NM_CLICK, NM_DBLCLK, NM_RCLICK, and TVN_BEGINDRAG once the left
// button pressed on an item has moved more than 4 pixels (not with TVS_DISABLEDRAGDROP).
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CImageList;

struct TVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
};

class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM lParam, HTREEITEM parent, HTREEITEM after);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    BOOL ItemHasChildren(HTREEITEM item) const;

    BOOL SelectItem(HTREEITEM item);
    // Marks the item a dragged item would be dropped on (null: none); the selection is kept.
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const;
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const;
    BOOL SortChildren(HTREEITEM item);
    BOOL SortChildrenCB(const TVSORTCB* sort);
    CImageList* SetImageList(CImageList* list, int which);
    COLORREF SetBkColor(COLORREF c);
    COLORREF SetTextColor(COLORREF c);
    // An item's own text colour (CLR_DEFAULT or -1: the tree's) and font (null: the tree's); a
    // bold item stays bold. Selected items keep the selection colours.
    BOOL SetItemLook(HTREEITEM item, COLORREF colour, const LOGFONTW* font);
    SHORT SetItemHeight(SHORT height);
    SHORT GetItemHeight() const;
};
