// CTabCtrl: the tab strip ("SysTabControl32") with the page area below it. A tab chosen by the
// user sends TCN_SELCHANGING (a non-zero answer keeps the old tab) and TCN_SELCHANGE; SetCurSel
// by the program does not notify. AdjustRect maps between the window and its page area.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    LONG InsertItem(int item, LPCWSTR text);
    LONG InsertItem(int item, LPCWSTR text, LPARAM param);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int item);
    BOOL GetItem(int item, TCITEM* info) const;
    BOOL SetItem(int item, TCITEM* info);
    BOOL GetItemRect(int item, LPRECT rect) const;
    // larger FALSE: the window rectangle to the page area; TRUE: the page area to the window.
    void AdjustRect(BOOL larger, LPRECT rect) const;
    int HitTest(POINT pt) const;
};
