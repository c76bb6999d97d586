// The watch-list dialogs ask for the upload of the default watch-list after a change; the
// portfolio sync of the web services answers it. The dialogs live below the web services, so the
// program installs the uploader when it starts.
#pragma once

#include <functional>

void SetWatchListUploader(std::function<void()> uploader);
// Asks for the upload; logged and dropped when no uploader is installed.
void RequestWatchListUpload();
// How many uploads were asked for since the start (for the checks of the dialogs).
int WatchListUploadCount();
