// Synthetic input for tests: delivers the same Qt events a person's mouse and keyboard would,
// to the widget behind a window, so the whole translation into messages is exercised.
#pragma once

#include "platform/WinUser.h"

namespace platform::testinput {

enum class Mouse { Press, Release, DoubleClick, Move };
enum class Button { None, Left, Right, Middle };
// held: MK_LBUTTON/MK_RBUTTON/MK_MBUTTON/MK_SHIFT/MK_CONTROL after the event.
void SendMouse(HWND hWnd, Mouse action, Button button, POINT client, UINT held = 0);
// What Qt delivers for one double click: press, release, press, double-click, release.
void SendDoubleClick(HWND hWnd, POINT client);
void SendClick(HWND hWnd, POINT client);
void SendWheel(HWND hWnd, int delta, POINT client);
void SendLeave(HWND hWnd);

constexpr DWORD kShift = 1;
constexpr DWORD kCtrl = 2;
constexpr DWORD kAlt = 4;
constexpr DWORD kKeypad = 8;
// A key by its VK_* code; text is what the key types (null: nothing).
void SendKey(HWND hWnd, UINT vk, bool down, LPCWSTR text = nullptr, DWORD mods = 0);
// Press and release, typing text.
void TypeKey(HWND hWnd, UINT vk, LPCWSTR text = nullptr, DWORD mods = 0);
// Types each character of text into the focused part of the window (controls included).
void TypeText(HWND hWnd, LPCWSTR text);

}  // namespace platform::testinput
