// Whether part of a window waits to be painted, as Win32's GetUpdateRect answers it, and the
// invalidation of several rectangles at once.
#pragma once

#include "platform/Geometry.h"
#include "platform/WinUser.h"

// True when part of the window is invalid and not yet painted; rect (may be null) gets the
// bounds of that part in client coordinates, or an empty rectangle.
BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase);

// As InvalidateRect for each of `count` rectangles, with the window's update region grown once.
BOOL InvalidateRects(HWND hWnd, const RECT* rects, int count);

// As UpdateWindow for each of `count` windows whose update region is not empty, those under one
// top-level window painted in one pass of the toolkit (a pass walks the whole top-level window).
void UpdateWindows(const HWND* windows, int count);
