// The messages between the download job and the update window, and the window the job reports to.
#pragma once

#include "platform/WinUser.h"

// wParam bit 0: error; 0x10000: the job was not enabled. lParam: const char16_t* status text,
// valid while the message is handled (the message is sent, and the window copies the text).
constexpr UINT WM_UPD_STATUS = WM_USER + 492;
constexpr UINT WM_UPD_DONE = WM_USER + 494;
constexpr UINT WM_UPD_FAILED = WM_USER + 495;
// wParam total bytes, lParam bytes done.
constexpr UINT WM_UPD_PROGRESS = WM_USER + 501;
constexpr UINT WM_UPD_UPGRADE = WM_USER + 502;
constexpr UINT WM_UPD_RESTART = WM_USER + 503;
constexpr UINT WM_UPD_CANCEL = WM_USER + 504;
constexpr UINT WM_UPD_RETRY = WM_USER + 505;

// The update window, set when it initialises (null before and after it).
HWND GetUpdateWindow();
void SetUpdateWindow(HWND window);
