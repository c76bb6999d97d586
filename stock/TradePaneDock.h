// The main window's side of the trade pane: the dock band under the page, with the program's
// trade panel in it, made with the window and laid out with it.
#pragma once

#include "platform/WinUser.h"

class CWnd;

// Makes the dock (a child band of `frame`) and hands it the trade panel; `relayout` lays the
// frame out again when the band appears or goes.
void CreateTradePaneDock(CWnd* frame, void (*relayout)(CWnd* frame));
// Places the band at the bottom of the area from `top` to `bottom`; returns the new bottom.
int LayoutTradePaneDock(int left, int top, int bottom, int width);
void DestroyTradePaneDock();
// The trade pane's caption strip, by which the user drags it (null without a pane).
HWND TradePaneCaption();
// The trade pane's commands of the main window (33721 and 33732: the account summary window);
// false for any other command.
bool HandleTradePaneCommand(unsigned id, CWnd* frame);
