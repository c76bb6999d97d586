/*
 * Decodes pictures from files or memory into premultiplied Qt frames and paints them onto a CDC
 * through GDI+ style calls. File loads pass through ImageFileCache and memory loads through a
 * QBuffer, but both use ImageFrames::Decode and then Adopt, which fills the frames, delays and
 * status of the Image. A failed load still returns an object, so callers have to check
 * GetLastStatus. SelectActiveFrame picks the frame that the size queries and DrawImage use from
 * then on.
 */
#include "platform/GdiPlus.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstring>

#include "platform/Dc.h"
#include "platform/qt/DcPaint.h"
#include "platform/qt/GdiData.h"
#include "platform/qt/ImageFileCache.h"

namespace Gdiplus {

// Only forward declared in the header, so GdiPlus.h itself names no Qt type.
struct Image::Frame {
    QImage image;  // ARGB32 premultiplied
};

// Decoding into frames and handing them to an image, shared by file and memory loads.
struct ImageFrames {
    static platform::gdi::ImageFileCache::Decoded Decode(QIODevice& device);
    static void Adopt(Image& image, const platform::gdi::ImageFileCache::Decoded& decoded);
};

Image* Image::FromFile(LPCWSTR path) {
    auto* img = new Image;
    if (!path) {
        img->m_status = InvalidParameter;
        return img;
    }
    const QString p = QString::fromUtf16(path).replace(u'\\', u'/');
    using platform::gdi::ImageFileCache;
    // Set once the callback runs. When nothing comes back, it tells a file whose contents did not
    // decode from one that never got as far as decoding.
    bool opened = false;
    const auto decoded = ImageFileCache::Load(p, ImageFileCache::Kind::PremultipliedFrames, [&](QIODevice& file) {
        opened = true;
        return ImageFrames::Decode(file);
    });
    if (!decoded) {
        img->m_status = opened ? UnknownImageFormat : FileNotFound;
        return img;
    }
    ImageFrames::Adopt(*img, *decoded);
    return img;
}

Image* Image::FromMemory(const void* data, std::size_t size) {
    auto* img = new Image;
    if (!data || size == 0) {
        img->m_status = InvalidParameter;
        return img;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    img->Decode(std::vector<std::uint8_t>(p, p + size));
    return img;
}

Image::~Image() = default;

void Image::Decode(const std::vector<std::uint8_t>& bytes) {
    // Wraps the bytes without copying, so they must stay alive until decoding ends; the temporary
    // vector in FromMemory lasts through this call.
    QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buf(&raw);
    buf.open(QIODevice::ReadOnly);
    ImageFrames::Adopt(*this, ImageFrames::Decode(buf));
}

platform::gdi::ImageFileCache::Decoded ImageFrames::Decode(QIODevice& device) {
    platform::gdi::ImageFileCache::Decoded out;
    QImageReader reader(&device);
    platform::gdi::ChooseImageFormat(reader, device);
    // Bound what a hostile file can make us allocate.
    reader.setAllocationLimit(256);
    // Frames and delays are pushed in pairs, so both lists stay equally long, and the frame-delay
    // property has one value per frame. The first failed read ends the loop but keeps the earlier
    // frames, and no more than 4096 are taken.
    for (int guard = 0; guard < 4096; ++guard) {
        QImage frame;
        if (!reader.read(&frame)) break;
        out.frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        const int delayMs = reader.nextImageDelay();
        // Milliseconds become hundredths of a second, rounded down: 125 gives 12, 5 gives 0, and a
        // negative delay counts as 0.
        out.delays.push_back(static_cast<std::uint32_t>(std::max(0, delayMs) / 10));
        if (!reader.supportsAnimation() || !reader.canRead()) break;
    }
    return out;
}

void ImageFrames::Adopt(Image& image, const platform::gdi::ImageFileCache::Decoded& decoded) {
    image.m_frames.clear();
    for (const QImage& f : decoded.frames) {
        auto frame = std::make_shared<Image::Frame>();
        // Copying a QImage shares its pixels, so adopting a cached decode is cheap; DrawImage only
        // reads them.
        frame->image = f;
        image.m_frames.push_back(std::move(frame));
    }
    image.m_delays = decoded.delays;
    image.m_status = image.m_frames.empty() ? UnknownImageFormat : Ok;
}

// m_active starts at 0 and changes only in SelectActiveFrame, which checks the range, so the index
// is valid whenever frames exist.
unsigned Image::GetWidth() const {
    return m_frames.empty() ? 0u : static_cast<unsigned>(m_frames[m_active]->image.width());
}
unsigned Image::GetHeight() const {
    return m_frames.empty() ? 0u : static_cast<unsigned>(m_frames[m_active]->image.height());
}

Status Image::GetFrameDimensionsList(GUID* ids, unsigned count) const {
    if (!ids || count < 1 || m_frames.empty()) return InvalidParameter;
    ids[0] = FrameDimensionTime;
    return Ok;
}

unsigned Image::GetFrameCount(const GUID* dimension) const {
    if (!dimension || !(*dimension == FrameDimensionTime)) return 0;
    return static_cast<unsigned>(m_frames.size());
}

Status Image::SelectActiveFrame(const GUID* dimension, unsigned index) {
    if (!dimension || !(*dimension == FrameDimensionTime) || index >= m_frames.size()) return InvalidParameter;
    m_active = index;
    return Ok;
}

unsigned Image::GetPropertyItemSize(PROPID id) const {
    if (id != PropertyTagFrameDelay || m_frames.size() < 2) return 0;
    // Header and values share one block. With 8-byte pointers the header takes 24 bytes, so three
    // frames need 24 + 3 * 4 = 36.
    return static_cast<unsigned>(sizeof(PropertyItem) + m_delays.size() * sizeof(std::uint32_t));
}

Status Image::GetPropertyItem(PROPID id, unsigned size, PropertyItem* buffer) const {
    const unsigned need = GetPropertyItemSize(id);
    if (need == 0 || !buffer || size < need) return InvalidParameter;
    buffer->id = id;
    buffer->type = m_delayType;
    buffer->length = static_cast<std::uint32_t>(m_delays.size() * sizeof(std::uint32_t));
    auto* values = reinterpret_cast<std::uint8_t*>(buffer) + sizeof(PropertyItem);
    std::memcpy(values, m_delays.data(), buffer->length);
    // Leads into the caller's buffer just behind the header, so it is valid only while that buffer
    // stays where it is.
    buffer->value = values;
    return Ok;
}

Graphics::Graphics(HDC dc) : m_dc(CDC::FromHandle(dc)) {}
Graphics::Graphics(CDC* dc) : m_dc(dc) {}

Status Graphics::DrawImage(Image* image, int x, int y) {
    if (!image) return InvalidParameter;
    return DrawImage(image, x, y, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, int x, int y, int width, int height) {
    if (!image) return InvalidParameter;
    return DrawImage(image, Rect(x, y, width, height), 0, 0, static_cast<int>(image->GetWidth()),
                     static_cast<int>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, const Rect& dest, int srcx, int srcy, int srcwidth, int srcheight, Unit) {
    if (!m_dc || !image || image->m_frames.empty()) return InvalidParameter;
    // An empty or negative size draws nothing and still counts as success; nothing is mirrored.
    if (dest.Width <= 0 || dest.Height <= 0 || srcwidth <= 0 || srcheight <= 0) return Ok;
    const QImage& src = image->m_frames[image->m_active]->image;
    const bool ok = platform::gdi::WithPainter(m_dc->Impl(), [&](QPainter& p) {
        // Filtering is on only when the sizes differ: a 32x32 source is drawn unfiltered at 32x32
        // and smoothed at 64x64.
        p.setRenderHint(QPainter::SmoothPixmapTransform, srcwidth != dest.Width || srcheight != dest.Height);
        p.drawImage(QRect(dest.X, dest.Y, dest.Width, dest.Height), src, QRect(srcx, srcy, srcwidth, srcheight));
    });
    return ok ? Ok : GenericError;
}

}  // namespace Gdiplus
