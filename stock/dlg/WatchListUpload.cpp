/*
 * Passes upload requests to an installed callback.
 */
#include "dlg/WatchListUpload.h"

#include "core/TraceLog.h"

namespace {
// The local static is built at first use, whatever the initialisation order of other files.
std::function<void()>& Uploader() {
    static std::function<void()> f;
    return f;
}
int g_uploads = 0;
}  // namespace

void SetWatchListUploader(std::function<void()> uploader) { Uploader() = std::move(uploader); }

void RequestWatchListUpload() {
    // Requests without an uploader count too.
    ++g_uploads;
    if (Uploader()) Uploader()();
    else WriteLog(LOG_LEVEL_WARNING, u"watch-list upload asked for without a portfolio sync");
}

int WatchListUploadCount() { return g_uploads; }
