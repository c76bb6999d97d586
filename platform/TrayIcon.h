// The notification-area icon (Shell_NotifyIconW) on the desktop's system tray. Clicks on the
// icon come back to the owner window as its callback message (wParam the icon id, lParam the
// mouse message: WM_LBUTTONDOWN/UP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN/UP), as on Windows. Without
// a system tray the icon is kept and answers the same calls, only nobody sees it; it shows once a
// tray appears. Headless, a tray is assumed (tests can take it away).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;
constexpr DWORD NIM_SETFOCUS = 0x3;
constexpr DWORD NIM_SETVERSION = 0x4;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
constexpr UINT NIF_STATE = 0x8;
constexpr UINT NIF_INFO = 0x10;
constexpr DWORD NIIF_NONE = 0x0;
constexpr DWORD NIIF_INFO = 0x1;
constexpr DWORD NIIF_WARNING = 0x2;
constexpr DWORD NIIF_ERROR = 0x3;
constexpr DWORD NIS_HIDDEN = 0x1;

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using NOTIFYICONDATA = NOTIFYICONDATAW;
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
inline BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAW data) { return Shell_NotifyIconW(message, data); }

namespace platform {

struct TrayIconInfo {
    CString tip;
    CString balloonTitle;
    CString balloonText;
    bool visible = false;
    // The icon's picture (NIF_ICON), ARGB rows top-down; empty without one.
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<std::uint32_t> picture;
};
// The state of an icon (tests); false when there is none.
bool GetTrayIconInfo(HWND owner, UINT id, TrayIconInfo* info);
// What the desktop does when the user clicks the icon: reason 0 click, 1 double click, 2 the
// context click (right button).
bool ClickTrayIconForTest(HWND owner, UINT id, int reason);
// Whether the user can see and click the icon now: it exists, has a picture, is not hidden, and
// the desktop has a notification area to show it in. A window hidden to the tray without this
// would be out of reach.
bool IsTrayIconReachable(HWND owner, UINT id);
// Headless runs: whether the pretended desktop has a notification area (default yes).
void SetSystemTrayForTest(bool available);

}  // namespace platform
