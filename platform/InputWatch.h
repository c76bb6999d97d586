// Watching the user's input across the program's own windows, for popups that close on a click
// elsewhere or follow the arrow keys wherever the focus is. Only our windows are watched: input
// typed into other programs never reaches a watcher. Watchers observe; they never swallow.
#pragma once

#include <functional>

#include "platform/WinUser.h"

namespace platform {

struct WatchedInput {
    UINT message;  // WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_KEYDOWN
    POINT screen;  // cursor position for mouse presses
    UINT vk;       // virtual key for key-downs
};

using InputWatcher = std::function<void(const WatchedInput&)>;

// Returns an id for RemoveInputWatcher. UI thread only.
int AddInputWatcher(InputWatcher watcher);
void RemoveInputWatcher(int id);

}  // namespace platform
