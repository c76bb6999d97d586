// CListCtrl: the list view in report mode ("SysListView32"): columns, items with sub-item texts,
// item data, selection and check boxes. Notifications to the parent (WM_NOTIFY): LVN_ITEMCHANGED
// for every selection change (the program's too, as on Windows), NM_CLICK / NM_DBLCLK /
// NM_RCLICK with the item under the mouse (-1 for empty space), LVN_ITEMACTIVATE, LVN_COLUMNCLICK
// and LVN_KEYDOWN.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/OwnerDraw.h"
#include "platform/Wnd.h"

class CImageList;

class CListCtrl : public CWnd {
public:
    // Owner drawing by the control itself (the parent's OnDrawItem passes the request here).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override {
        DrawItem(dis);
        return true;
    }
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int InsertColumn(int col, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int col);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    BOOL SetColumnText(int col, LPCWSTR heading);

    int InsertItem(int item, LPCWSTR text);
    int InsertItem(int item, LPCWSTR text, int image);
    int InsertItem(const LVITEM* item);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    void SetItemCount(int) {}
    BOOL SetItemText(int item, int subItem, LPCWSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPWSTR buffer, int max) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL GetCheck(int item) const;
    UINT GetSelectedCount() const;
    int GetNextItem(int start, int flags) const;
    int GetSelectionMark() const { return GetNextItem(-1, LVNI_SELECTED); }
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int code, CRect& rect) const;
    int HitTest(CPoint pt, UINT* flags = nullptr) const;
    int HitTest(LVHITTESTINFO* info) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
    BOOL SetBkColor(COLORREF c);
    BOOL SetTextColor(COLORREF c);
    BOOL SetTextBkColor(COLORREF c);
    CImageList* SetImageList(CImageList* list, int which);
    BOOL RedrawItems(int first, int last);
    BOOL Update(int item);
};
