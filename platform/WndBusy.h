// Whether a window is still handling a message further up the stack.
#pragma once

#include "platform/WinUser.h"

// True while the window or one of its child windows is inside its window procedure (a handler
// that is still running further up the stack): such a window's object must outlive the call.
bool IsWindowInHandler(HWND hWnd);
