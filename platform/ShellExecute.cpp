/*
 * Checks the verb, then the target, and passes the rest to OpenWebLink; the outcome comes back as
 * a number in an HINSTANCE.
 */
#include "platform/ShellExecute.h"

#include <QDebug>
#include <QString>

#include "platform/OpenLink.h"

namespace {
HINSTANCE Result(std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); }
}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    // Trimmed and lowered, so " Open " passes as open; a null or blank operation counts as no
    // verb.
    const QString verb = operation ? QString::fromUtf16(operation).trimmed().toLower() : QString();
    const QString target = file ? QString::fromUtf16(file).trimmed() : QString();
    if (!verb.isEmpty() && verb != "open") {
        qWarning("shell request refused: verb %s", verb.toUtf8().constData());
        return Result(SE_ERR_ACCESSDENIED);
    }
    // A null or blank file ends here, before any attempt to open it.
    if (target.isEmpty()) return Result(SE_ERR_FNF);
    if (!platform::OpenWebLink(CString(file))) {
        // Only the scheme goes to the log: the rest of an address can carry a token.
        qWarning("shell open refused: only http and https addresses are opened (%s)",
                 target.section(':', 0, 0).left(16).toUtf8().constData());
        return Result(SE_ERR_ACCESSDENIED);
    }
    return Result(42);
}
