/*
 * Sorts an address into web, blank, program page or refused from its text and the given folders
 * alone, without opening anything. An address that matches no accepted case ends as refused, so a
 * new scheme has to be let in explicitly.
 */
#include "platform/web/UrlPolicy.h"

#include <QDir>
#include <QUrl>

#include "platform/AppDir.h"
#include "platform/detail/ControlClass.h"

namespace platform::web {

using detail::FromQ;
using detail::ToQ;

namespace {

// The path must already be cleaned. The added slash keeps /app/webdlg2/a.html out of the root
// /app/webdlg; an empty root is turned away first, since it would become / and match every
// absolute path.
bool IsInside(const QString& path, const CString& root) {
    QString r = QDir::cleanPath(ToQ(root));
    if (r.isEmpty()) return false;
    if (!r.endsWith(u'/')) r += u'/';
    return path.startsWith(r);
}

}  // namespace

CString ToUrl(const CString& address) {
    const QString text = ToQ(address);
    if (text.startsWith(u'/')) return FromQ(QUrl::fromLocalFile(text).toString(QUrl::FullyEncoded));
    return address;
}

UrlClass ClassifyUrl(const CString& address, const std::vector<CString>& roots) {
    const QString text = ToQ(address).trimmed();
    if (text.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) return UrlClass::Blank;
    const QUrl url(text.startsWith(u'/') ? QUrl::fromLocalFile(text) : QUrl(text));
    if (!url.isValid()) return UrlClass::Refused;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? UrlClass::Refused : UrlClass::Remote;
    if (scheme != QLatin1String("file") || !url.host().isEmpty()) return UrlClass::Refused;
    // With the dots resolved, /app/webdlg/../x.html becomes /app/x.html and no longer matches
    // /app/webdlg/.
    const QString path = QDir::cleanPath(url.path());
    if (!path.startsWith(u'/')) return UrlClass::Refused;
    for (const CString& root : roots)
        if (IsInside(path, root)) return UrlClass::Local;
    return UrlClass::Refused;
}

std::vector<CString> ProgramPageRoots() {
    const CString app = GetAppDir();
    return {app + u"htmlpage", app + u"webdlg"};
}

}  // namespace platform::web
