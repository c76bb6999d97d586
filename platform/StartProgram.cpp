/*
 * Checks the program's path, then hands it with its argument list to QProcess::startDetached, so
 * the new process can outlive this one.
 */
#include "platform/StartProgram.h"
#include "platform/detail/ControlClass.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

namespace platform {

namespace {
using detail::ToQ;
}  // namespace

long long StartProgram(const CString& program, const std::vector<CString>& arguments, const CString& workingDir) {
    const QString path = ToQ(program);
    const QFileInfo info(path);
    // A bare name such as "updater" fails here, so it is not searched for in PATH.
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable()) {
        qWarning("program not started: %s is not an executable file given by full path", path.toUtf8().constData());
        return 0;
    }
    QStringList args;
    for (const CString& a : arguments) args << ToQ(a);
    qint64 pid = 0;
    // An empty working directory means the program's own folder, not the caller's current one.
    if (!QProcess::startDetached(path, args, workingDir.IsEmpty() ? info.absolutePath() : ToQ(workingDir), &pid)) {
        qWarning("program %s could not be started", path.toUtf8().constData());
        return 0;
    }
    return pid;
}

}  // namespace platform
