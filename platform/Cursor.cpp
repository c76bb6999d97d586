/*
 * Represents cursors as integer handles and turns them into Qt cursors on widgets. A handle is
 * either a system id from 32512 to 32649 or a number from 0x100000 up that keys a QCursor built
 * from a .cur file. The load functions hand out handles, SetCursor resolves one when it is
 * applied, and DestroyCursor removes the map entry behind a file handle. The current handle, the
 * clip rectangle and the map are process-wide and have no lock, so calls belong on Qt's GUI
 * thread.
 */
#include "platform/Cursor.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/AppDir.h"

#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"

namespace {

HCURSOR g_current = nullptr;
RECT g_clip{};
bool g_clipped = false;

// Ids without a case give the arrow, and so do a null handle and a file handle that has been
// destroyed.
Qt::CursorShape ShapeOf(std::uintptr_t id) {
    switch (id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

// Cursors from files, by handle value (far above the system ids).
std::map<std::uintptr_t, QCursor>& FileCursors() {
    static std::map<std::uintptr_t, QCursor> cursors;
    return cursors;
}
// Counts up only, so a handle kept after DestroyCursor does not come to mean a later cursor.
std::uintptr_t g_nextFileCursor = 0x100000;

// Little-endian: bytes 0x20 0x01 give 0x0120. There is no bounds check here, so callers test the
// length first.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Each byte is widened before its shift, because a plain int shifted by 24 could run into the sign
// bit.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The picture of a .cur entry: a PNG as it stands, or a bottom-up 32-bit bitmap whose header
// gives twice the height (the colour rows, then the mask rows, which 32 bits do not need).
QImage EntryImage(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(b.data() + at, kPng, 8) == 0)
        return QImage::fromData(b.data() + at, static_cast<int>(size), "PNG");
    // With 40 bytes present, the width, height and depth fields read below lie inside the entry.
    if (size < 40 || U32(b, at) < 40) return {};
    const auto w = static_cast<std::int32_t>(U32(b, at + 4)), h2 = static_cast<std::int32_t>(U32(b, at + 8));
    const int bits = U16(b, at + 14);
    const std::size_t header = U32(b, at);
    // These limits keep the pixel size at 256 * 256 * 4 bytes or less. A negative height, which
    // marks a top-down bitmap, is refused.
    if (bits != 32 || w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || h2 % 2 != 0) return {};
    const int h = h2 / 2;
    // A 32 by 32 picture stores height 64, so h is 32 and a 40-byte header needs 40 + 4096 = 4136
    // bytes. Mask rows are not counted.
    const std::size_t need = header + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (need > size) return {};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(h - 1 - y), b.data() + at + header + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                    static_cast<std::size_t>(w) * 4);
    return img;
}

}  // namespace

HCURSOR LoadCursorFromFileW(LPCWSTR path) {
    const CString native = platform::NativePath(CString(path ? path : u""));
    QFile f(QString::fromUtf16(native.GetString()));
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "cursor file cannot be read:" << QString::fromUtf16(native.GetString());
        return nullptr;
    }
    // Reads at most 1 MiB; an entry reaching past that is reported as truncated.
    const QByteArray raw = f.read(1 << 20);
    const std::vector<std::uint8_t> b(raw.begin(), raw.end());
    // ICONDIR (reserved 0, type 2 for cursors, count) and the first 16-byte entry.
    if (b.size() < 22 || U16(b, 0) != 0 || U16(b, 2) != 2 || U16(b, 4) < 1) {
        qWarning().noquote() << "cursor file is not a cursor:" << QString::fromUtf16(native.GetString());
        return nullptr;
    }
    // The entry starts at byte 6, so its hot spot lies at 10 and 12, its data size at 14 and its
    // data offset at 18.
    const int hotX = U16(b, 10), hotY = U16(b, 12);
    const std::size_t size = U32(b, 14), at = U32(b, 18);
    // The first test keeps the subtraction from wrapping, and subtracting avoids a sum of two file
    // values that could overflow.
    if (at > b.size() || size > b.size() - at) {
        qWarning().noquote() << "cursor file is truncated:" << QString::fromUtf16(native.GetString());
        return nullptr;
    }
    const QImage img = EntryImage(b, at, size);
    if (img.isNull() || hotX >= img.width() || hotY >= img.height()) {
        qWarning().noquote() << "cursor picture cannot be read:" << QString::fromUtf16(native.GetString());
        return nullptr;
    }
    const std::uintptr_t id = g_nextFileCursor++;
    FileCursors().emplace(id, QCursor(QPixmap::fromImage(img), hotX, hotY));
    return reinterpret_cast<HCURSOR>(id);
}

// System ids are not in the map, so they return FALSE. Widgets already showing the cursor hold
// their own QCursor.
BOOL DestroyCursor(HCURSOR cursor) {
    return FileCursors().erase(reinterpret_cast<std::uintptr_t>(cursor)) ? TRUE : FALSE;
}

HCURSOR LoadCursor(HINSTANCE, LPCWSTR id) {
    const auto v = reinterpret_cast<std::uintptr_t>(id);
    // The upper bound keeps system handles well below the file handles.
    if (v < 32512 || v > 32649) return nullptr;
    return reinterpret_cast<HCURSOR>(v);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_current;
    // Remembered even when no widget is found below, so GetCursor still reports it.
    g_current = cursor;
    HWND target = GetCapture();
    QWidget* w = target ? platform::detail::WidgetOf(target) : QApplication::widgetAt(QCursor::pos());
    if (w) {
        // An inner widget covers its wrapper, so the shape is set on the inner one.
        if (auto* ww = qobject_cast<platform::detail::WndWidget*>(w); ww && ww->Inner()) w = ww->Inner();
        const auto file = FileCursors().find(reinterpret_cast<std::uintptr_t>(cursor));
        w->setCursor(file != FileCursors().end() ? file->second : QCursor(ShapeOf(reinterpret_cast<std::uintptr_t>(cursor))));
    }
    return old;
}

HCURSOR GetCursor() { return g_current; }

BOOL ClipCursor(const RECT* rect) {
    // A null rectangle only clears the flag; the old g_clip stays but is no longer reported.
    g_clipped = rect != nullptr;
    if (rect) g_clip = *rect;
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    *rect = g_clipped ? g_clip : RECT{0, 0, 0, 0};
    return TRUE;
}

UINT GetDoubleClickTime() {
    const int t = QApplication::doubleClickInterval();
    return t > 0 ? static_cast<UINT>(t) : 500;
}
