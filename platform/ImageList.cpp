/*
 * Keeps a list of equal-sized ARGB pictures cut from bitmaps. Create sets the cell size and must
 * come first, since the other calls fail or report nothing without it. Add turns the mask colour
 * into alpha 0 once, so Draw needs no mask and only chooses whether to put the background colour
 * underneath.
 */
#include "platform/ImageList.h"

#include <QImage>
#include <QPainter>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/qt/DcPaint.h"

struct CImageList::Data {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<QImage> images;  // ARGB32, transparent where masked
};

namespace {
QImage BitmapImage(CBitmap* bitmap) {
    if (!bitmap || !bitmap->GetSafeHandle()) return {};
    BITMAP bm{};
    if (!bitmap->GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    // Read the pixels through a memory DC so every bitmap format comes out as COLORREF values.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // The bitmap is only borrowed: the previous one is selected back before the DC goes away, so
    // the caller's bitmap is not left selected in it.
    CBitmap* old = dc.SelectObject(bitmap);
    QImage img(bm.bmWidth, bm.bmHeight, QImage::Format_ARGB32);
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            // Alpha is always 255 here, so transparency can come only from the mask test or the
            // unfilled rows in Add.
            img.setPixel(x, y, qRgba(GetRValue(c), GetGValue(c), GetBValue(c), 255));
        }
    dc.SelectObject(old);
    return img;
}
}  // namespace

// Defaulted here rather than in the header because unique_ptr needs the complete Data type to
// delete it.
CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) return FALSE;
    // A second Create drops the images held so far, and the handle changes with them.
    m_data = std::make_unique<Data>();
    m_data->cx = cx;
    m_data->cy = cy;
    m_data->flags = flags;
    m_hImageList = reinterpret_cast<HIMAGELIST>(m_data.get());
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    if (!m_data) return -1;
    const QImage src = BitmapImage(bitmap);
    if (src.isNull()) return -1;
    const int first = static_cast<int>(m_data->images.size());
    const QRgb key = qRgba(GetRValue(mask), GetGValue(mask), GetBValue(mask), 255);
    // Only whole cells are cut: a 50-pixel strip with cx 16 gives images at 0, 16 and 32, and the
    // last 2 pixels are dropped. A strip narrower than cx adds nothing and returns -1.
    for (int x0 = 0; x0 + m_data->cx <= src.width(); x0 += m_data->cx) {
        QImage part(m_data->cx, m_data->cy, QImage::Format_ARGB32);
        part.fill(Qt::transparent);
        // A strip lower than cy leaves the remaining rows transparent, and extra rows of a higher
        // one are ignored.
        for (int y = 0; y < std::min(m_data->cy, src.height()); ++y)
            for (int x = 0; x < m_data->cx; ++x) {
                const QRgb p = src.pixel(x0 + x, y);
                part.setPixel(x, y, ((m_data->flags & ILC_MASK) && p == key) ? qRgba(0, 0, 0, 0) : p);
            }
        m_data->images.push_back(part);
    }
    return static_cast<int>(m_data->images.size()) > first ? first : -1;
}

int CImageList::Add(CBitmap* bitmap, CBitmap*) { return Add(bitmap, static_cast<COLORREF>(CLR_INVALID)); }

BOOL CImageList::Draw(CDC* dc, int image, POINT pt, UINT style) {
    if (!dc || !m_data || image < 0 || image >= static_cast<int>(m_data->images.size())) return FALSE;
    // A cheap shared copy; replacing it below leaves the stored image untouched, so the next Draw
    // can use another background.
    QImage img = m_data->images[static_cast<std::size_t>(image)];
    if (!(style & ILD_TRANSPARENT)) {
        // Masked pixels take the DC's background colour.
        const COLORREF bk = dc->GetBkColor();
        QImage solid(img.size(), QImage::Format_ARGB32);
        solid.fill(QColor(GetRValue(bk), GetGValue(bk), GetBValue(bk)));
        QPainter p(&solid);
        p.drawImage(0, 0, img);
        p.end();
        img = solid;
    }
    return platform::gdi::WithPainter(dc->Impl(), [&](QPainter& p) { p.drawImage(pt.x, pt.y, img); });
}

int CImageList::GetImageCount() const { return m_data ? static_cast<int>(m_data->images.size()) : 0; }

BOOL CImageList::GetImageSize(int* cx, int* cy) const {
    if (!m_data) return FALSE;
    if (cx) *cx = m_data->cx;
    if (cy) *cy = m_data->cy;
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!m_data) return FALSE;
    m_data.reset();
    m_hImageList = nullptr;
    return TRUE;
}

// The handle is the address of Data, so it identifies this list until Create or DeleteImageList is
// called.
HIMAGELIST CImageList::GetSafeHandle() const { return m_data ? reinterpret_cast<HIMAGELIST>(m_data.get()) : nullptr; }
