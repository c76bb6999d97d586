/*
 * Turns windows, dropped combo lists and the whole screen into plain pixel arrays or a PNG file.
 * RenderImage does the drawing for single windows and for the composed screen, while CopyPixels
 * converts each result that leaves as a WindowImage. Drawing happens on the UI thread only, and
 * queued Qt events are delivered before a fresh picture is made, so that it shows the current
 * state.
 */
#include "platform/RenderWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QImage>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/PixelPool.h"

namespace platform {

namespace {

bool RenderImage(HWND hWnd, QImage& img) {
    detail::WndWidget* w = detail::WidgetOf(hWnd);
    if (!w || !IsUiThread()) return false;
    // Geometry and layout changes still queued must land before the picture is taken.
    QApplication::sendPostedEvents();
    // Looked up again because the handlers just run may have destroyed the window, leaving the
    // first pointer dangling.
    w = detail::WidgetOf(hWnd);
    if (!w) return false;
    w->ensurePolished();
    // Item views lay their items out on a timer; a person would see them laid out.
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) v->doItemsLayout();
    // An empty window still gives a picture of at least 1 by 1 pixel.
    const QSize size(std::max(w->width(), 1), std::max(w->height(), 1));
    img = gdi::NewRgb32Image(size.width(), size.height());
    img.fill(w->Background());
    // A hidden top-level window is drawn as if shown: its children are not hidden explicitly.
    w->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return true;
}

}  // namespace

COLORREF WindowImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
    // The stored value has red in its high byte, a COLORREF in its low one: 0x112233 becomes
    // 0x332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Right and bottom are exclusive and the area is clipped to the picture: columns -5 to 3 count
// only 0, 1 and 2. An inverted area gives 0.
int WindowImage::CountColour(const RECT& area, COLORREF colour) const {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(height, static_cast<int>(area.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(area.left)); x < std::min(width, static_cast<int>(area.right)); ++x)
            if (Pixel(x, y) == colour) ++n;
    return n;
}

// The pixels of an RGB32 picture as 0x00RRGGBB values, row by row.
static void CopyPixels(const QImage& img, WindowImage& out) {
    out.width = img.width();
    out.height = img.height();
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        // Reading whole QRgb values needs a 32-bit image. The mask drops the top byte, so
        // 0xFF112233 is stored as 0x112233.
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < out.width; ++x) out.pixels[static_cast<std::size_t>(y) * out.width + x] = line[x] & 0xFFFFFF;
    }
}

bool RenderWindow(HWND hWnd, WindowImage& out) {
    QImage img;
    if (!RenderImage(hWnd, img)) return false;
    CopyPixels(img, out);
    return true;
}

bool RenderDroppedList(HWND combo, WindowImage& out) {
    detail::WndWidget* w = detail::WidgetOf(combo);
    auto* box = w ? qobject_cast<QComboBox*>(w->Inner()) : nullptr;
    QWidget* list = box ? box->view()->window() : nullptr;
    // The list must have a window of its own and be showing; a closed list gives false and leaves
    // out untouched.
    if (!list || list == box->window() || !list->isVisible() || !IsUiThread()) return false;
    QApplication::sendPostedEvents();
    box->view()->doItemsLayout();
    const QSize size = list->size().expandedTo(QSize(1, 1));
    QImage img = gdi::NewRgb32Image(size.width(), size.height());
    img.fill(Qt::black);
    list->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    CopyPixels(img, out);
    return true;
}

// Copies the backing picture as it stands, without delivering events or repainting, so it can
// differ from what RenderWindow draws.
bool KeptWindowImage(HWND hWnd, WindowImage& out) {
    detail::WndWidget* w = detail::WidgetOf(hWnd);
    if (!w || !IsUiThread()) return false;
    CopyPixels(w->Backing(), out);
    return true;
}

bool RenderWindowToPng(HWND hWnd, const std::string& path) {
    QImage img;
    if (!RenderImage(hWnd, img)) {
        qWarning("window %p cannot be rendered", static_cast<void*>(hWnd));
        return false;
    }
    if (!img.save(QString::fromStdString(path), "PNG")) {
        qWarning("cannot write %s", path.c_str());
        return false;
    }
    return true;
}

int ScreenDepth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 32 bits are assumed.
    return screen ? screen->depth() : 32;
}

bool RenderScreen(WindowImage& out) {
    QScreen* screen = IsUiThread() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return false;
    QApplication::sendPostedEvents();
    const QRect geometry = screen->geometry();
    QImage img;
    if (!IsHeadless()) img = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    // Reached when headless or when the grab gave nothing: the screen is then composed from the
    // visible windows on black.
    if (img.isNull()) {
        img = gdi::NewRgb32Image(geometry.width(), geometry.height());
        img.fill(Qt::black);
        QPainter painter(&img);
        EnumWindows([&](HWND h) {
            detail::WndWidget* w = detail::WidgetOf(h);
            if (!w || !w->isVisible()) return TRUE;
            QImage window;
            // Window positions are made relative to the screen's corner: with the screen at (1920,
            // 0), a window at (2000, 50) is drawn at (80, 50).
            if (RenderImage(h, window)) painter.drawImage(w->geometry().topLeft() - geometry.topLeft(), window);
            return TRUE;
        });
    }
    CopyPixels(img, out);
    return !out.Empty();
}

}  // namespace platform
