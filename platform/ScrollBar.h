// CScrollBar: the scroll-bar control ("ScrollBar", SBS_HORZ / SBS_VERT). As on Windows the bar
// does not move by itself: a user action sends WM_HSCROLL / WM_VSCROLL (SB_LINEUP ...
// SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL; lParam the bar) to the parent, and the thumb
// goes where the parent puts it with SetScrollPos / SetScrollInfo.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetScrollPos() const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void GetScrollRange(LPINT minPos, LPINT maxPos) const;
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollLimit() const;
    void ShowScrollBar(BOOL show = TRUE) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
    BOOL EnableScrollBar(UINT arrows = 0) { return EnableWindow(arrows == 0); }
};

// Win32 spellings for a scroll-bar control (SB_CTL).
int SetScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hWnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hWnd, int bar);
