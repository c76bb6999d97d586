// CComboBox: drop-down lists (CBS_DROPDOWNLIST) and combo boxes with an edit part
// (CBS_DROPDOWN, CBS_SIMPLE), "ComboBox". A selection by the user sends CBN_SELCHANGE (never
// CB_SETCURSEL by the program); typing sends CBN_EDITCHANGE; opening and closing the list send
// CBN_DROPDOWN and CBN_CLOSEUP. The window's height is that of the closed box.
// The edit part is a real "Edit" child window (id 1001, GetWindow(GW_CHILD), GetComboBoxInfo's
// hwndItem): it holds the focus and the keys, can be subclassed, and its EN_ notifications
// become the box's CBN_ ones; its WM_CTLCOLOREDIT goes through the box to the box's parent.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/OwnerDraw.h"
#include "platform/Wnd.h"

class CComboBox : public CWnd {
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
    int GetLBText(int index, LPWSTR buffer) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    BOOL LimitText(int max);
    BOOL SetEditSel(int start, int end);
    DWORD GetEditSel() const;
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int SetDroppedWidth(UINT width);
    int GetDroppedWidth() const;
    // Screen rectangle of the open list.
    void GetDroppedControlRect(LPRECT rect) const;
    BOOL GetComboBoxInfo(PCOMBOBOXINFO info) const;
};
