// The shape of a window: only the region's pixels show and take the mouse.
#pragma once

#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

// The window keeps its own copy of the region; a null region gives the full rectangle back.
int SetWindowRgn(HWND hWnd, HRGN rgn, BOOL redraw);
