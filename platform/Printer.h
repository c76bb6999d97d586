// The printers of the desktop: whether a default printer is installed, and its set-up dialog.
#pragma once

#include <optional>

#include "platform/WinUser.h"

namespace platform {

bool HasDefaultPrinter();
// Tests decide whether a default printer exists; nullopt asks the desktop again.
void SetDefaultPrinterOverride(std::optional<bool> present);
// The printer set-up dialog, modal; IDOK or IDCANCEL. Without a window system it is not shown.
int RunPrinterSetupDialog(HWND owner);
// Tests see the dialog's request instead of a dialog.
void SetPrinterSetupHook(std::optional<int> answer);

}  // namespace platform
