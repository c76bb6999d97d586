/*
 * Shows a local HTML file in a text browser hosted inside a window widget. CreateWidget builds the
 * browser, and Navigate and GetPlainText find it again through the window handle, so both need the
 * window created first. Navigate reads the file itself and hands over the markup; the browser then
 * asks loadResource for pictures and styles.
 */
#include "platform/HtmlViewCtrl.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>

#include "platform/DebugOutput.h"
#include "platform/detail/ControlClass.h"

namespace {

// Resources of the page (pictures, style files) come from local files only.
class LocalBrowser : public QTextBrowser {
public:
    QVariant loadResource(int type, const QUrl& name) override {
        // Relative names pass and are looked up in the search paths that Navigate sets; an
        // absolute address that is not a file, such as an http one, gets an empty QVariant.
        if (!name.isRelative() && !name.isLocalFile()) return QVariant();
        return QTextBrowser::loadResource(type, name);
    }
};

LocalBrowser* BrowserOf(HWND h) {
    auto* w = platform::detail::WidgetOf(h);
    return w ? dynamic_cast<LocalBrowser*>(w->Inner()) : nullptr;
}

}  // namespace

BOOL CHtmlViewCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"KVZ3HtmlView", u"", style | WS_CHILD, rect, parent, id);
}

platform::detail::WndWidget* CHtmlViewCtrl::CreateWidget(QWidget* parent) {
    auto* browser = new LocalBrowser;
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    browser->setFrameShape(QFrame::NoFrame);
    browser->setReadOnly(true);
    return platform::detail::MakeHost(m_hWnd, parent, browser, 0);
}

bool CHtmlViewCtrl::Navigate(const CString& address) {
    LocalBrowser* browser = BrowserOf(m_hWnd);
    if (!browser) return false;
    const QString text = platform::detail::ToQ(address);
    QUrl url = text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(text) : QUrl::fromLocalFile(text);
    if (!url.isLocalFile()) {
        OutputDebugStringW(u"HTML view: only local pages are shown: " + address + u"\n");
        return false;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        OutputDebugStringW(u"HTML view: cannot read " + address + u"\n");
        return false;
    }
    // The page is handed over as text without an address, so its folder becomes the search path:
    // /docs/a.html gives /docs/. This comes before setHtml, which already loads linked styles.
    browser->setSearchPaths({QUrl::fromLocalFile(url.toLocalFile()).adjusted(QUrl::RemoveFilename).toLocalFile()});
    browser->setHtml(QString::fromUtf8(file.readAll()));
    return true;
}

CString CHtmlViewCtrl::GetPlainText() const {
    LocalBrowser* browser = BrowserOf(m_hWnd);
    return browser ? platform::detail::FromQ(browser->toPlainText()) : CString();
}
