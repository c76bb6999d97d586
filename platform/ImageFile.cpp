/*
 * Reads pictures through Qt and writes BMP copies, passing each path through NativePath first. The
 * functions share no state, and each opens its source anew.
 */
#include "platform/ImageFile.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "platform/AppDir.h"
#include "platform/detail/ControlClass.h"

namespace platform {

namespace {
QString Path(const CString& p) { return detail::ToQ(NativePath(p)); }
}  // namespace

// Asks the reader for the size instead of loading the picture. On failure the outputs keep their
// old values, unlike ReencodeAsBmp, which sets them to 0.
bool ImageFileSize(const CString& path, int* width, int* height) {
    QImageReader reader(Path(path));
    const QSize size = reader.size();
    if (!size.isValid()) return false;
    if (width) *width = size.width();
    if (height) *height = size.height();
    return true;
}

bool ReencodeAsBmp(const CString& source, const CString& dest, int* width, int* height) {
    QImage image(Path(source));
    if (width) *width = image.isNull() ? 0 : image.width();
    if (height) *height = image.isNull() ? 0 : image.height();
    if (image.isNull()) return false;
    return image.save(Path(dest), "BMP");
}

bool ScaleToBmp(const CString& source, const CString& dest, int width, int height) {
    const QImage image(Path(source));
    if (image.isNull() || image.width() == 0 || image.height() == 0 || width <= 0 || height <= 0) return false;
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Proportions are not kept: a 100x50 source drawn into 64x64 is stretched to fill it.
    p.drawImage(QRect(0, 0, width, height), image, image.rect());
    // The painter must let go of the image before it is saved.
    p.end();
    return out.save(Path(dest), "BMP");
}

}  // namespace platform
