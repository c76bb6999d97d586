/*
 * Turns sizes, raw pixels, DIB headers, resources, image files and memory blocks into QImages and
 * registers them as GDI objects behind handles. Creation calls check the size and fill the pixels,
 * while loading calls go through DecodeToRgb32, which picks a decoder from the leading bytes and
 * yields 32-bit pixels. Both end in NewBitmap, and BitmapOf leads back from a handle to the shared
 * BitmapData that later calls read or write. The free bitmap functions build a temporary CBitmap
 * and detach its handle for the caller. Icons are registered as bitmaps too, but keep an alpha
 * format.
 */
#include "platform/Bitmap.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cstring>

#include "platform/Dc.h"
#include "platform/Resource.h"
#include "platform/Utf.h"
#include "platform/qt/GdiData.h"
#include "platform/qt/ImageFileCache.h"
#include "platform/qt/PixelPool.h"

using namespace platform::gdi;

namespace platform::gdi {

// Picks the decoder from the file signature. A known signature fixes the format; other data is
// left to Qt, which still goes by content.
void ChooseImageFormat(QImageReader& reader, QIODevice& device) {
    // peek leaves the read position alone, so the reader still starts at the first byte. The
    // device must already be open.
    const QByteArray head = device.peek(8);
    const char* format = nullptr;
    if (head.startsWith("BM")) format = "bmp";
    else if (head.startsWith("\x89PNG\r\n\x1a\n")) format = "png";
    else if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) format = "gif";
    else if (head.startsWith("\xFF\xD8\xFF")) format = "jpeg";
    if (format) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);  // else every plugin is asked about the name first
    } else {
        reader.setDecideFormatFromContent(true);
    }
}

// Decodes image bytes (BMP, PNG, JPEG, GIF first frame) into RGB32. Null on failure.
QImage DecodeToRgb32(const QByteArray& bytes, const char* what) {
    // Wraps the bytes in a read-only buffer so that memory and files share one decoding path.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return DecodeToRgb32(buf, what);
}

QImage DecodeToRgb32(QIODevice& device, const char* what) {
    QImageReader reader(&device);
    // Pixels stay as stored: an orientation tag in a JPEG does not rotate the result.
    reader.setAutoTransform(false);
    ChooseImageFormat(reader, device);  // as from bytes: a file's suffix decides nothing
    QImage img = reader.read();
    if (img.isNull()) {
        qWarning().noquote() << "image: cannot decode" << what << "-" << reader.errorString();
        return {};
    }
    if (img.hasAlphaChannel()) {
        // Colour composited on black with the alpha kept in the top byte, as a 32-bit DIB
        // holds a premultiplied image (AlphaBlend reads it).
        QImage pm = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Relabels the pixels without changing a byte, which works because both formats are 32
        // bits wide. Red 255 at alpha 128 premultiplies to 0x80800000 and keeps that value, alpha
        // included.
        pm.reinterpretAsFormat(QImage::Format_RGB32);
        return pm;
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

// Takes the image by value so that a caller can move in a fresh one or pass a shared copy. bpp is
// the depth recorded for the object and is not checked against the image's format.
HGDIOBJ NewBitmap(QImage img, bool dib, int bpp) {
    auto d = std::make_shared<BitmapData>();
    d->image = std::move(img);
    d->dibSection = dib;
    d->bitsPixel = bpp;
    return Register(d);
}

}  // namespace platform::gdi

namespace {

// Null for a handle that is not a registered bitmap. The shared pointer keeps the data alive while
// the caller uses it.
std::shared_ptr<BitmapData> BitmapOf(HGDIOBJ h) { return LookupAs<BitmapData>(h, Kind::Bitmap); }

// Limits each side to 32768 and the area to 2^28 pixels: 16384 x 16384 just passes, while 32768 x
// 32768 fails on area although each side is allowed.
bool SaneSize(int w, int h) { return w > 0 && h > 0 && w <= 32768 && h <= 32768 && std::int64_t(w) * h <= (1LL << 28); }

// Builds the zeroed pixel store for a DIB header, or a null image for a missing header, a bad
// size, compression or an unsupported depth. The sign of the height is dropped, so -100 and 100
// both give 100 rows stored top-down.
QImage MakeDib(const BITMAPINFO* info) {
    if (!info) return {};
    const auto& bh = info->bmiHeader;
    const int w = bh.biWidth;
    const int h = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
    if (!SaneSize(w, h) || bh.biCompression != BI_RGB) return {};
    QImage img;
    switch (bh.biBitCount) {
    case 32:
    case 24:
        // Both depths get 32-bit pixels, which start as opaque black.
        img = NewRgb32Image(w, h);
        img.fill(0xFF000000u);
        break;
    case 8:
    case 1: {
        img = QImage(w, h, bh.biBitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
        const int entries = bh.biBitCount == 8 ? 256 : 2;
        // biClrUsed of 0 means a full table. Other values are clamped: 300 at 8 bpp reads 256
        // colours, and 16 reads 16 and leaves entries 16 to 255 black. bmiColors must hold as many
        // entries as are read here.
        int used = bh.biClrUsed ? static_cast<int>(bh.biClrUsed) : entries;
        used = std::clamp(used, 1, entries);
        QVector<QRgb> table(entries, qRgb(0, 0, 0));
        for (int i = 0; i < used; ++i) {
            const RGBQUAD& q = info->bmiColors[i];
            table[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        img.setColorTable(table);
        img.fill(0);
        break;
    }
    default: return {};
    }
    return img;
}

}  // namespace

// Does not refuse a size: whatever fails SaneSize becomes 1x1, so 0x50 and 40000x10 both give a
// single black pixel.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    if (!SaneSize(width, height)) {
        // Windows gives a 1x1 bitmap for an empty size; keep drawing harmless.
        width = std::max(1, std::min(width, 1));
        height = std::max(1, std::min(height, 1));
    }
    QImage img = NewRgb32Image(width, height);
    img.fill(0xFF000000u);
    return Own(NewBitmap(std::move(img), false, 32));
}

// Unlike CreateCompatibleBitmap, a bad size fails here. Without bits the pixels start at zero, or
// opaque black for colour.
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
    if (!SaneSize(width, height) || planes != 1) return FALSE;
    QImage img;
    if (bitsPixel == 1) {
        img = QImage(width, height, QImage::Format_Mono);
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        img.fill(0);
        if (bits) {
            // Source and QImage rows are padded differently, so they are copied one by one. A
            // width of 17 has 4-byte source rows, of which (17 + 7) / 8 = 3 bytes carry pixels.
            const int stride = ((width + 15) / 16) * 2;  // device bitmaps pad rows to 16 bits
            for (int y = 0; y < height; ++y)
                std::memcpy(img.scanLine(y), static_cast<const uchar*>(bits) + y * stride, static_cast<size_t>((width + 7) / 8));
        }
    } else if (bitsPixel == 32 || bitsPixel == 24) {
        img = NewRgb32Image(width, height);
        img.fill(0xFF000000u);
        if (bits && bitsPixel == 32)
            for (int y = 0; y < height; ++y) {
                auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
                // 32-bit source rows have no padding, so row y starts y * width pixels in. The top
                // byte is forced to 0xFF, which drops any alpha the caller supplied.
                const auto* src = static_cast<const std::uint32_t*>(bits) + std::size_t(y) * width;
                for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
            }
        // The store is 32-bit even for a 24-bit request, so the recorded depth must say so.
        bitsPixel = 32;
    } else if (bitsPixel == 8) {
        img = QImage(width, height, QImage::Format_Indexed8);
        QVector<QRgb> grey(256);
        for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
        img.setColorTable(grey);
        img.fill(0);
        if (bits) {
            // Rows are padded to an even length: a width of 5 steps 6 bytes and copies 5.
            const int stride = ((width + 1) / 2) * 2;
            for (int y = 0; y < height; ++y)
                std::memcpy(img.scanLine(y), static_cast<const uchar*>(bits) + y * stride, static_cast<size_t>(width));
        }
    } else {
        return FALSE;
    }
    return Own(NewBitmap(std::move(img), false, static_cast<int>(bitsPixel)));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bm) {
    return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : FALSE;
}

BOOL CBitmap::CreateDIBSection(const BITMAPINFO* info, void** bits) {
    QImage img = MakeDib(info);
    // Cleared before the first failure return, so a failed call does not leave the caller with an
    // old pointer.
    if (bits) *bits = nullptr;
    if (img.isNull()) {
        qWarning() << "bitmap: unsupported DIB section request";
        return FALSE;
    }
    // Records the depth actually stored: a 24-bpp request holds 32-bit pixels.
    const int bpp = info->bmiHeader.biBitCount == 24 ? 32 : info->bmiHeader.biBitCount;
    if (!Own(NewBitmap(std::move(img), true, bpp))) return FALSE;
    // The pointer is taken from the registered image, after the moves are done. bits() on a QImage
    // that shares its pixels would first make a private copy, so the address must come from the
    // image that stays.
    if (bits) *bits = BitmapOf(m_hObject)->image.bits();
    return TRUE;
}

// Tries a file-backed resource first, through the cache, and otherwise decodes the resource bytes
// on each call.
BOOL CBitmap::LoadBitmap(UINT id) {
    // A resource kept in a file is decoded once for every window that loads it.
    if (const auto file = ResourceFile(platform::ResType::Bitmap, id)) {
        const QString& p = *file;
        const auto decoded = ImageFileCache::Load(p, ImageFileCache::Kind::Rgb32, [&](QIODevice& f) {
            ImageFileCache::Decoded d;
            QImage img = DecodeToRgb32(f, QString("bitmap resource %1").arg(id).toUtf8().constData());
            if (!img.isNull()) d.frames.push_back(std::move(img));
            return d;
        });
        if (!decoded) return FALSE;
        // front() needs at least one frame, so this relies on the cache giving null when the
        // loader returns none. The QImage copy shares its pixels until someone writes through a
        // non-const access, which then detaches it.
        return Own(NewBitmap(decoded->frames.front(), false, 32));
    }
    auto bytes = platform::Resource::Find(platform::ResType::Bitmap, id);
    if (!bytes) return FALSE;
    QImage img = DecodeToRgb32(QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())),
                               QString("bitmap resource %1").arg(id).toUtf8().constData());
    if (img.isNull()) return FALSE;
    return Own(NewBitmap(std::move(img), false, 32));
}

BOOL CBitmap::LoadFromFile(LPCWSTR path) {
    if (!path) return FALSE;
    const QString p = QString::fromUtf16(path);
    // Tells two failures apart. If the loader ran, DecodeToRgb32 has already logged the reason, so
    // the cannot-open line is written only when the loader was not called.
    bool opened = false;
    const auto decoded = ImageFileCache::Load(p, ImageFileCache::Kind::Rgb32, [&](QIODevice& file) {
        opened = true;
        ImageFileCache::Decoded d;
        QImage img = DecodeToRgb32(file, p.toUtf8().constData());
        if (!img.isNull()) d.frames.push_back(std::move(img));
        return d;
    });
    if (!decoded) {
        if (!opened) qWarning().noquote() << "bitmap: cannot open" << p;
        return FALSE;
    }
    return Own(NewBitmap(decoded->frames.front(), true, 32));
}

BOOL CBitmap::LoadFromMemory(const void* data, std::size_t size) {
    // Accepts up to 1 GiB. QByteArray copies the data, so the caller may free its block after the
    // call.
    if (!data || size == 0 || size > (1u << 30)) return FALSE;
    QImage img = DecodeToRgb32(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)), "memory image");
    if (img.isNull()) return FALSE;
    return Own(NewBitmap(std::move(img), true, 32));
}

int CBitmap::GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm); }

CSize CBitmap::GetBitmapDimension() const {
    auto d = BitmapOf(m_hObject);
    return d ? CSize(d->image.width(), d->image.height()) : CSize(0, 0);
}

// Copies at most the whole store, row padding included, and returns the number of bytes copied. A
// monochrome 10x2 bitmap has two 4-byte rows, so asking for 100 bytes gives 8.
DWORD CBitmap::GetBitmapBits(DWORD count, void* out) const {
    auto d = BitmapOf(m_hObject);
    if (!d || !out) return 0;
    const auto total = static_cast<DWORD>(d->image.sizeInBytes());
    const DWORD n = std::min(count, total);
    std::memcpy(out, d->image.constBits(), n);
    return n;
}

DWORD CBitmap::SetBitmapBits(DWORD count, const void* in) {
    auto d = BitmapOf(m_hObject);
    if (!d || !in) return 0;
    const auto total = static_cast<DWORD>(d->image.sizeInBytes());
    const DWORD n = std::min(count, total);
    // bits() detaches an image that still shares its pixels, so writing here does not alter a
    // cached copy. Bytes past n keep their old values.
    std::memcpy(d->image.bits(), in, n);
    return n;
}

// Checks the kind first, so a brush handle gives null and is not wrapped as a bitmap.
CBitmap* CBitmap::FromHandle(HBITMAP h) { return BitmapOf(h) ? static_cast<CBitmap*>(Wrapper(h)) : nullptr; }

BOOL SaveBitmapToPng(HBITMAP bitmap, LPCWSTR path) {
    auto d = BitmapOf(bitmap);
    if (!d || d->image.isNull() || !path) {
        qWarning("bitmap: nothing to write");
        return FALSE;
    }
    const QString p = QString::fromUtf16(path);
    if (!d->image.convertToFormat(QImage::Format_RGB32).save(p, "PNG")) {
        qWarning().noquote() << "bitmap: cannot write" << p;
        return FALSE;
    }
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    CBitmap b;
    if (!b.CreateCompatibleBitmap(nullptr, width, height)) return nullptr;
    // Detach passes the handle to the caller, who must delete it; otherwise it would stay with the
    // local object.
    return static_cast<HBITMAP>(b.Detach());
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    CBitmap b;
    if (!b.CreateDIBSection(info, bits)) return nullptr;
    return static_cast<HBITMAP>(b.Detach());
}

HBITMAP LoadBitmapW(UINT id) {
    CBitmap b;
    if (!b.LoadBitmap(id)) return nullptr;
    return static_cast<HBITMAP>(b.Detach());
}

HICON LoadIconW(HINSTANCE, LPCWSTR id) {
    const auto raw = reinterpret_cast<std::uintptr_t>(id);
    // Only integer ids from 1 to 0xFFFF are accepted; larger values are pointers to names, which
    // are not looked up.
    if (raw == 0 || raw >= 0x10000) return nullptr;
    const auto bytes = platform::Resource::Find(platform::ResType::Icon, static_cast<UINT>(raw));
    if (!bytes) return nullptr;
    QImage img;
    if (!img.loadFromData(bytes->data(), static_cast<int>(bytes->size()))) {
        qWarning().noquote() << "icon resource" << raw << "cannot be decoded";
        return nullptr;
    }
    // Keeps the alpha format instead of going through DecodeToRgb32, so see-through pixels
    // survive.
    return static_cast<HICON>(NewBitmap(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), false, 32));
}

// Icons are registered through NewBitmap, so the ordinary object deletion releases them.
BOOL DestroyIcon(HICON icon) { return icon ? DeleteObject(static_cast<HGDIOBJ>(icon)) : FALSE; }

// The requested size is ignored. A value below 0x10000 is taken as a resource id before the flags
// are looked at, so LR_LOADFROMFILE matters only for real pointers; a name without that flag gives
// null.
HANDLE LoadImageW(LPCWSTR nameOrPath, UINT type, int, int, UINT flags) {
    if (type == IMAGE_ICON) {
        // An icon file, at the size it holds.
        const auto raw = reinterpret_cast<std::uintptr_t>(nameOrPath);
        if (raw < 0x10000) return LoadIconW(nullptr, nameOrPath);
        if (!(flags & LR_LOADFROMFILE)) return nullptr;
        QImage img;
        if (!img.load(QString::fromUtf16(nameOrPath))) return nullptr;
        return static_cast<HANDLE>(NewBitmap(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), false, 32));
    }
    if (type != IMAGE_BITMAP) return nullptr;
    CBitmap b;
    const auto raw = reinterpret_cast<std::uintptr_t>(nameOrPath);
    BOOL ok = FALSE;
    if (raw < 0x10000)
        ok = b.LoadBitmap(static_cast<UINT>(raw));
    else if (flags & LR_LOADFROMFILE)
        ok = b.LoadFromFile(nameOrPath);
    return ok ? static_cast<HANDLE>(b.Detach()) : nullptr;
}
