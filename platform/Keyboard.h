// Keyboard state as Windows reports it: GetKeyState follows the keys our windows have seen
// (high bit = down, low bit = toggled, as for NUM LOCK); GetAsyncKeyState also asks the window
// system for the modifier keys and mouse buttons.
#pragma once

#include "platform/WinUser.h"

SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
// The name of a key from the lParam of a key message ("Ctrl", "Page Up", "Num 5", "F1", "A").
int GetKeyNameTextW(LONG lParam, LPWSTR buf, int max);
inline int GetKeyNameText(LONG lParam, LPWSTR buf, int max) { return GetKeyNameTextW(lParam, buf, max); }
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
UINT MapVirtualKeyW(UINT code, UINT mapType);
inline UINT MapVirtualKey(UINT code, UINT mapType) { return MapVirtualKeyW(code, mapType); }

namespace platform {
// Sets the remembered state of a key (tests; a real key event overrides it).
void SetKeyStateForTest(int vk, bool down, bool toggled = false);
}  // namespace platform
