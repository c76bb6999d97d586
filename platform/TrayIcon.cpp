/*
 * Keeps notification icons in a map keyed by owner window and id, and mirrors each one to a
 * QSystemTrayIcon unless the run is headless. Shell_NotifyIconW checks the key and hands the data
 * to Apply, which updates the record first and the tray object from it. Clicks take the opposite
 * way: the activated signal calls Post, which posts the owner's callback message. The query
 * functions read the same map.
 */
#include "platform/TrayIcon.h"
#include "platform/detail/ControlClass.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/GdiData.h"

namespace {

struct Icon {
    // While this is 0, Post sends nothing.
    UINT callback = 0;
    platform::TrayIconInfo info;
    QPointer<QSystemTrayIcon> tray;  // null without a system tray
    QIcon image;
};

bool g_headlessTray = true;

bool TrayAvailable() { return platform::IsHeadless() ? g_headlessTray : QSystemTrayIcon::isSystemTrayAvailable(); }

// Not freed, so it remains usable during exit. Map references stay valid when other icons come and
// go.
std::map<std::pair<HWND, UINT>, Icon>& Icons() {
    static auto* m = new std::map<std::pair<HWND, UINT>, Icon>;
    return *m;
}

// The fixed arrays may be filled to the last character without a terminator, so the length is
// bounded by max.
CString Field(const WCHAR* s, std::size_t max) {
    std::size_t n = 0;
    while (n < max && s[n]) ++n;
    return CString(s, static_cast<int>(n));
}

using platform::detail::ToQ;

// Posts the mouse messages of one click to the owner, as the shell does.
void Post(HWND owner, UINT id, int reason) {
    auto it = Icons().find({owner, id});
    // The icon is looked up at each click instead of being held, since it or its window may be
    // gone by then.
    if (it == Icons().end() || !it->second.callback || !IsWindow(owner)) return;
    const UINT msg = it->second.callback;
    auto post = [&](UINT mouse) { ::PostMessage(owner, msg, id, static_cast<LPARAM>(mouse)); };
    switch (reason) {
    case 1: post(WM_LBUTTONDBLCLK); post(WM_LBUTTONUP); break;
    case 2: post(WM_RBUTTONDOWN); post(WM_RBUTTONUP); break;
    default: post(WM_LBUTTONDOWN); post(WM_LBUTTONUP); break;
    }
}

void Remove(HWND owner, UINT id) {
    auto it = Icons().find({owner, id});
    // A second call is harmless to the map: after NIM_DELETE, the owner's destroyed signal still
    // comes here and finds nothing.
    if (it == Icons().end()) return;
    if (it->second.tray) {
        it->second.tray->hide();
        it->second.tray->deleteLater();
    }
    Icons().erase(it);
}

// Changes just the parts named in uFlags, so a NIM_MODIFY with NIF_TIP alone keeps picture,
// callback and visibility.
void Apply(Icon& icon, HWND owner, UINT id, const NOTIFYICONDATAW& d) {
    if (d.uFlags & NIF_MESSAGE) icon.callback = d.uCallbackMessage;
    if (d.uFlags & NIF_TIP) icon.info.tip = Field(d.szTip, 128);
    if (d.uFlags & NIF_ICON) {
        // The shell keeps its own copy: the caller may destroy its icon afterwards.
        const auto bmp = platform::gdi::LookupAs<platform::gdi::BitmapData>(static_cast<HGDIOBJ>(d.hIcon), platform::gdi::Kind::Bitmap);
        const QImage picture = bmp ? bmp->image.convertToFormat(QImage::Format_ARGB32) : QImage();
        icon.image = picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
        icon.info.pictureWidth = picture.width();
        icon.info.pictureHeight = picture.height();
        icon.info.picture.clear();
        for (int y = 0; y < picture.height(); ++y) {
            // ARGB32 holds 32 bits a pixel, so a row can be read as width integers. Going row by
            // row leaves out any padding.
            const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
            icon.info.picture.insert(icon.info.picture.end(), row, row + picture.width());
        }
    }
    // Hiding takes the bit in both fields: state 1 with mask 1 hides, state 0 with mask 1 shows.
    if (d.uFlags & NIF_STATE) icon.info.visible = !((d.dwState & d.dwStateMask) & NIS_HIDDEN);
    // Made even while the desktop has no tray: the toolkit shows the icon once one appears.
    if (!icon.tray && !platform::IsHeadless()) {
        icon.tray = new QSystemTrayIcon(qApp);
        // Captures the key, not the Icon, so that a removed entry is noticed in Post.
        QObject::connect(icon.tray, &QSystemTrayIcon::activated, icon.tray, [owner, id](QSystemTrayIcon::ActivationReason r) {
            Post(owner, id, r == QSystemTrayIcon::DoubleClick ? 1 : r == QSystemTrayIcon::Context ? 2 : 0);
        });
    }
    if (icon.tray) {
        icon.tray->setToolTip(ToQ(icon.info.tip));
        // The application's window icon steps in while the tray has no picture at all; it does not
        // replace one set earlier.
        if (!icon.image.isNull()) icon.tray->setIcon(icon.image);
        else if (icon.tray->icon().isNull() && !QApplication::windowIcon().isNull()) icon.tray->setIcon(QApplication::windowIcon());
        // An icon without a picture cannot be shown (nor clicked).
        icon.tray->setVisible(icon.info.visible && !icon.tray->icon().isNull());
    }
    if (d.uFlags & NIF_INFO) {
        icon.info.balloonTitle = Field(d.szInfoTitle, 64);
        icon.info.balloonText = Field(d.szInfo, 256);
        // An empty text is recorded but raises no balloon.
        if (icon.tray && !icon.info.balloonText.IsEmpty()) {
            const auto kind = d.dwInfoFlags == NIIF_ERROR     ? QSystemTrayIcon::Critical
                              : d.dwInfoFlags == NIIF_WARNING ? QSystemTrayIcon::Warning
                                                              : QSystemTrayIcon::Information;
            // A timeout of 0 becomes 10000 milliseconds.
            icon.tray->showMessage(ToQ(icon.info.balloonTitle), ToQ(icon.info.balloonText), kind,
                                   d.uTimeout ? static_cast<int>(d.uTimeout) : 10000);
        }
    }
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    if (!data || !platform::IsUiThread()) return FALSE;
    const HWND owner = data->hWnd;
    const UINT id = data->uID;
    auto key = std::make_pair(owner, id);
    switch (message) {
    case NIM_ADD: {
        // A second NIM_ADD for the same key fails and leaves the existing icon as it was.
        if (!IsWindow(owner) || Icons().count(key)) return FALSE;
        Icon& icon = Icons()[key];
        // Set before Apply, so that NIF_STATE in the same call can still hide the new icon.
        icon.info.visible = true;
        Apply(icon, owner, id, *data);
        // The icon goes with its window (Windows would leave a dead icon behind).
        if (auto* w = platform::detail::WidgetOf(owner))
            QObject::connect(w, &QObject::destroyed, qApp, [owner, id] { Remove(owner, id); });
        return TRUE;
    }
    case NIM_MODIFY: {
        auto it = Icons().find(key);
        if (it == Icons().end()) return FALSE;
        Apply(it->second, owner, id, *data);
        return TRUE;
    }
    case NIM_DELETE: {
        if (!Icons().count(key)) return FALSE;
        Remove(owner, id);
        return TRUE;
    }
    case NIM_SETFOCUS:
    case NIM_SETVERSION: return Icons().count(key) ? TRUE : FALSE;
    default: return FALSE;
    }
}

namespace platform {

bool GetTrayIconInfo(HWND owner, UINT id, TrayIconInfo* info) {
    auto it = Icons().find({owner, id});
    if (it == Icons().end()) return false;
    if (info) *info = it->second.info;
    return true;
}

bool IsTrayIconReachable(HWND owner, UINT id) {
    auto it = Icons().find({owner, id});
    if (it == Icons().end() || !it->second.info.visible || it->second.image.isNull()) return false;
    if (!TrayAvailable()) return false;
    // Headless, Apply makes no tray object, so the record alone decides.
    return IsHeadless() || (it->second.tray && it->second.tray->isVisible());
}

void SetSystemTrayForTest(bool available) { g_headlessTray = available; }

// Takes the same path as a real click. True means the icon exists, even if it has no callback and
// nothing was posted.
bool ClickTrayIconForTest(HWND owner, UINT id, int reason) {
    if (!Icons().count({owner, id})) return false;
    Post(owner, id, reason);
    return true;
}

}  // namespace platform
