/*
 * Grabs a window's widget into a plain pixel array that can be read by point or saved as PNG. A
 * missing or empty window gives a 0 by 0 picture, for which lookups return CLR_INVALID and saving
 * fails.
 */
#include "platform/WindowPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

#include "platform/detail/WndWidget.h"

namespace platform {

COLORREF WindowPicture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    // Red and blue change places: pixel 0xFF112233 becomes COLORREF 0x00332211.
    return RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF), static_cast<BYTE>(p & 0xFF));
}

bool WindowPicture::SavePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    // The image borrows the pixel array without copying, with rows of width * 4 bytes.
    QImage img(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4, QImage::Format_RGB32);
    const QString p = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(p).absolutePath());
    return img.save(p, "PNG");
}

WindowPicture PaintWindowPicture(HWND hWnd) {
    WindowPicture pic;
    auto* w = detail::WidgetOf(hWnd);
    if (!w) return pic;
    if (w->size().isEmpty()) return pic;
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    pic.width = img.width();
    pic.height = img.height();
    pic.pixels.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        // Copied row by row, so any padding in the image's scan lines stays out.
        std::copy(row, row + pic.width, pic.pixels.begin() + static_cast<std::ptrdiff_t>(y) * pic.width);
    }
    return pic;
}

}  // namespace platform
