// Menus drawn without a screen, with their owner-drawn items drawn by the window the menu would be
// tracked for: for looking at what a popup menu shows.
#pragma once

#include <string>

#include "platform/RenderWindow.h"
#include "platform/WinUser.h"

namespace platform {

// The menu as TrackPopupMenu would show it for `owner`; false (logged) for a stale menu.
bool RenderMenu(HMENU hMenu, WindowImage& out, HWND owner);
// The same, written as a PNG file; false (logged) also for an unwritable file.
bool RenderMenuToPng(HMENU hMenu, const std::string& path, HWND owner);

}  // namespace platform
