/*
 * Asks the file manager over the session bus to show a file, and opens its folder with xdg-open
 * when that request could not be started. A hook, when set, takes the path in place of both.
 */
#include "platform/ShowInFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "platform/StartProgram.h"
#include "platform/detail/ControlClass.h"

namespace platform {

using detail::FromQ;

namespace {

// A function-local static is built on first use, so the hook can be set even during static
// initialization.
std::function<void(const CString&)>& Hook() {
    static std::function<void(const CString&)> hook;
    return hook;
}

}  // namespace

void SetShowInFolderHook(std::function<void(const CString&)> hook) { Hook() = std::move(hook); }

bool ShowFileInFolder(const CString& path) {
    if (path.IsEmpty()) return false;
    // The hook comes before the existence check, so it also gets paths of files that do not exist.
    if (Hook()) {
        Hook()(path);
        return true;
    }
    const QFileInfo file(QString::fromUtf16(path.GetString(), path.GetLength()));
    if (!file.exists()) return false;
    // The bus call takes a URI, not a path: a space becomes %20 here.
    const QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    // The file manager's own "show this file" call, through the session bus tool.
    const QString busTool = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (!busTool.isEmpty() &&
        StartProgram(FromQ(busTool), {u"--session", u"--dest=org.freedesktop.FileManager1", u"--type=method_call",
                                      u"/org/freedesktop/FileManager1", u"org.freedesktop.FileManager1.ShowItems",
                                      FromQ(QStringLiteral("array:string:") + uri), u"string:"}) > 0)
        return true;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    return StartProgram(FromQ(opener), {FromQ(QDir::toNativeSeparators(file.absolutePath()))}) > 0;
}

}  // namespace platform
