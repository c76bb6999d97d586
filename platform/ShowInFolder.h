// Showing a file the program wrote (a screen picture) in the desktop's file manager, with the
// file selected where the file manager offers it (the freedesktop FileManager1 service), else its
// folder opened. Local paths only; nothing is run through a shell.
#pragma once

#include <functional>

#include "platform/CString.h"

namespace platform {

// True when a file manager was asked to show it.
bool ShowFileInFolder(const CString& path);
// Tests see the paths instead of a file manager opening; nullptr restores the file manager.
void SetShowInFolderHook(std::function<void(const CString&)> hook);

}  // namespace platform
