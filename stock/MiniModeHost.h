// Connects the mini-mode window to the program: closing, the trade pane, the account buttons,
// the order window and the trade module's mini-mode flag.
#pragma once

void InstallMiniModeHooks();
// The frame's mini-mode buttons: through the trading session when there is one (it refuses while
// a message box waits), else straight to the mini window.
void EnterMiniMode();
