// Layered windows and the desktop's input settings the controls ask for.
#pragma once

#include "platform/WinUser.h"

constexpr DWORD LWA_COLORKEY = 0x1;
constexpr DWORD LWA_ALPHA = 0x2;
// With LWA_ALPHA the whole window is drawn at alpha/255 opacity; the colour key is not kept.
BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF key, BYTE alpha, DWORD flags);

constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
// SPI_GETWORKAREA writes the primary screen's area without the desktop's panels (a RECT) to out.
constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWHEELSCROLLLINES writes the lines one wheel notch scrolls (a UINT) to out.
BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT winIni);
inline BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni) {
    return SystemParametersInfoW(action, param, out, winIni);
}
