#include "platform/OpenLink.h"

#include <QDesktopServices>
#include <QUrl>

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

}  // namespace platform
