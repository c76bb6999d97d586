// Whether part of a window waits to be painted, as Win32's GetUpdateRect answers it.
#pragma once

#include "platform/Geometry.h"
#include "platform/WinUser.h"

// True when part of the window is invalid and not yet painted; rect (may be null) gets the
// bounds of that part in client coordinates, or an empty rectangle.
BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase);
