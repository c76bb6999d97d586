// A look at the messages the windows of the user-interface thread have handled, for tests and
// probes that need the state right after a given message (a state that later messages change
// again). The watcher runs on the user-interface thread after each window procedure returns.
#pragma once

#include <functional>

#include "platform/WinUser.h"

namespace platform {

using MessageWatch = std::function<void(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)>;
// Installs the watcher (nullptr removes it); returns the one it replaces.
MessageWatch SetMessageWatch(MessageWatch watch);

}  // namespace platform
