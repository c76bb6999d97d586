#include "platform/OpenLink.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/AppDir.h"

namespace platform {

namespace {
std::function<void(const CString&)>& Hook() {
    static std::function<void(const CString&)> h;
    return h;
}
}  // namespace

bool OpenWebLink(const CString& url) {
    const QUrl u(QString::fromUtf16(url.GetString(), url.GetLength()).trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty()) return false;
    if (Hook()) {
        Hook()(url);
        return true;
    }
    return QDesktopServices::openUrl(u);
}

void SetOpenWebLinkHook(std::function<void(const CString&)> hook) { Hook() = std::move(hook); }

namespace {
std::function<bool(const CString&)>& DocumentHook() {
    static std::function<bool(const CString&)> h;
    return h;
}

// The document's clean absolute path when it is one of the program's own, else empty.
QString ProgramDocument(const CString& path) {
    const QFileInfo info(QString::fromUtf16(path.GetString(), path.GetLength()));
    // Inside the program folder as named (".." resolved); the folder's own links may lead on.
    const QString app = QDir::cleanPath(QDir(QString::fromUtf16(GetAppDir().GetString(), GetAppDir().GetLength())).absolutePath());
    const QString file = info.exists() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
    // Only a document of the program itself: never a program, a folder or a file elsewhere.
    if (file.isEmpty() || !info.isFile() || info.isExecutable() || app.isEmpty() || !file.startsWith(app + u'/')) return QString();
    return file;
}
}  // namespace

bool IsProgramDocument(const CString& path) { return !ProgramDocument(path).isEmpty(); }

bool OpenProgramDocument(const CString& path) {
    const QString file = ProgramDocument(path);
    if (file.isEmpty()) return false;
    if (DocumentHook()) return DocumentHook()(CString(reinterpret_cast<const char16_t*>(file.utf16()), static_cast<int>(file.size())));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void SetOpenProgramDocumentHook(std::function<void(const CString&)> hook) {
    if (!hook) {
        DocumentHook() = nullptr;
        return;
    }
    DocumentHook() = [hook = std::move(hook)](const CString& file) {
        hook(file);
        return true;
    };
}

void SetDesktopDocumentHook(std::function<bool(const CString&)> hook) { DocumentHook() = std::move(hook); }

}  // namespace platform
