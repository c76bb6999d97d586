// Cursors: the system shapes by their IDC_ ids, set on the window under the mouse (or holding
// the capture). ClipCursor is remembered only; the desktop decides where the pointer goes.
#pragma once

#include "platform/WinUser.h"

#define MAKEINTRESOURCE_CURSOR(id) reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id))
#define IDC_ARROW MAKEINTRESOURCE_CURSOR(32512)
#define IDC_IBEAM MAKEINTRESOURCE_CURSOR(32513)
#define IDC_WAIT MAKEINTRESOURCE_CURSOR(32514)
#define IDC_CROSS MAKEINTRESOURCE_CURSOR(32515)
#define IDC_SIZENWSE MAKEINTRESOURCE_CURSOR(32642)
#define IDC_SIZENESW MAKEINTRESOURCE_CURSOR(32643)
#define IDC_SIZEWE MAKEINTRESOURCE_CURSOR(32644)
#define IDC_SIZENS MAKEINTRESOURCE_CURSOR(32645)
#define IDC_SIZEALL MAKEINTRESOURCE_CURSOR(32646)
#define IDC_NO MAKEINTRESOURCE_CURSOR(32648)
#define IDC_HAND MAKEINTRESOURCE_CURSOR(32649)

// A system cursor (instance null) by IDC_ id; null for an unknown id.
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR id);
// A cursor read from a .cur file: the first picture (PNG, or a 32-bit bitmap with its mask) and
// its hot spot. Null, with a log line, when the file is missing or malformed.
HCURSOR LoadCursorFromFileW(LPCWSTR path);
// Frees a cursor from LoadCursorFromFileW; system cursors are left alone.
BOOL DestroyCursor(HCURSOR cursor);
// Returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
UINT GetDoubleClickTime();
