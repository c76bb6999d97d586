// The Windows clipboard calls over the desktop clipboard, for text: CF_UNICODETEXT (UTF-16) and
// CF_TEXT (the "ANSI" code page, UTF-8 here). Data goes in and out as global memory blocks, as
// the callers expect; a handle given to SetClipboardData belongs to the clipboard afterwards.
#pragma once

#include <cstddef>

#include "platform/WinUser.h"

using HGLOBAL = HANDLE;
using SIZE_T = std::size_t;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// Global memory: checked handles (a freed handle is unknown and every call on it fails).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // null on success, as on Windows
SIZE_T GlobalSize(HGLOBAL mem);

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Needs the clipboard open; takes the block over (freed here). Null on failure.
HANDLE SetClipboardData(UINT format, HANDLE mem);
// A block the clipboard owns until it is emptied or changed; null when there is no text.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
