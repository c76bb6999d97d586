// CListBox: single, multiple (LBS_MULTIPLESEL) and extended (LBS_EXTENDEDSEL) selection lists
// ("ListBox"). With LBS_NOTIFY the user's selection sends LBN_SELCHANGE and a double click
// LBN_DBLCLK. LBS_OWNERDRAWFIXED items are drawn by the parent through WM_DRAWITEM, at the height
// WM_MEASUREITEM (or LB_SETITEMHEIGHT) gives.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/OwnerDraw.h"
#include "platform/Wnd.h"

class CListBox : public CWnd {
public:
    // Owner drawing by the control itself (the parent's OnDrawItem passes the request here).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override {
        DrawItem(dis);
        return true;
    }
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    bool ReflectMeasureItem(MEASUREITEMSTRUCT* mis) override {
        MeasureItem(mis);
        return true;
    }
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int max, LPINT items) const;
    int GetText(int index, LPWSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int GetItemRect(int index, LPRECT rect) const;
    // The item at a client point; outside sets TRUE when the point is below the last item.
    UINT ItemFromPoint(CPoint pt, BOOL& outside) const;
};
