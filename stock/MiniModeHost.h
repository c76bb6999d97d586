// Connects the mini-mode window to the program: closing, the trade pane, the account buttons,
// the order window and the trade module's mini-mode flag.
#pragma once

void InstallMiniModeHooks();
