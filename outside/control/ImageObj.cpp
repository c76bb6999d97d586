/*
 * Cuts one picture strip into equal state images and draws one of them stretched into a rectangle.
 * Both loaders go through Take, which holds the image, the state count and the direction together,
 * and the size and drawing methods read those three. A failed load leaves the object empty, so
 * sizes are 0 and drawing does nothing.
 */
#include "outside/control/ImageObj.h"

#include "platform/Dc.h"
#include "platform/GdiPlus.h"
#include "platform/Resource.h"

CImageObj::CImageObj() = default;
CImageObj::~CImageObj() = default;

BOOL CImageObj::Take(Gdiplus::Image* image, int count, emDirect direct) {
    // Owned from here on, so a refused image is freed too. The old picture goes before the checks,
    // and a count below 1 is refused because the size methods divide by it.
    std::unique_ptr<Gdiplus::Image> img(image);
    Release();
    if (!img || img->GetLastStatus() != Gdiplus::Ok || count < 1) return FALSE;
    m_image = std::move(img);
    m_count = count;
    m_direct = direct == DIRECT_HORIZONTAL ? DIRECT_HORIZONTAL : DIRECT_VERTICAL;
    return TRUE;
}

BOOL CImageObj::SetImage(UINT resId, int count, emDirect direct, LPCWSTR type) {
    const bool png = !type || CString(type).CompareNoCase(u"png") == 0;
    auto bytes = platform::Resource::Find(png ? platform::ResType::Png : platform::ResType::Bitmap, resId);
    if (!bytes) {
        Release();
        return FALSE;
    }
    return Take(Gdiplus::Image::FromMemory(bytes->data(), bytes->size()), count, direct);
}

BOOL CImageObj::SetImage(LPCWSTR path, int count, emDirect direct, LPCWSTR) {
    if (!path || !*path) {
        Release();
        return FALSE;
    }
    return Take(Gdiplus::Image::FromFile(path), count, direct);
}

void CImageObj::Release() {
    m_image.reset();
    m_count = 0;
}

BOOL CImageObj::IsValid() const { return m_image != nullptr; }

int CImageObj::GetWidth() const {
    if (!m_image) return 0;
    const int w = static_cast<int>(m_image->GetWidth());
    // A 96 pixel wide horizontal strip of 4 gives 24; at 97 it is still 24 and the last column is
    // never drawn.
    return m_direct == DIRECT_HORIZONTAL ? w / m_count : w;
}

int CImageObj::GetHeight() const {
    if (!m_image) return 0;
    const int h = static_cast<int>(m_image->GetHeight());
    return m_direct == DIRECT_VERTICAL ? h / m_count : h;
}

void CImageObj::DrawPng(CDC* dc, const CRect& rect, int state) const {
    if (!dc || !m_image || rect.IsRectEmpty()) return;
    if (state < 0 || state >= m_count) state = 0;
    const int w = GetWidth();
    const int h = GetHeight();
    if (w <= 0 || h <= 0) return;
    // State 2 of 24 pixel wide images starts at x = 48, y = 0.
    const int sx = m_direct == DIRECT_HORIZONTAL ? state * w : 0;
    const int sy = m_direct == DIRECT_VERTICAL ? state * h : 0;
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_image.get(), Gdiplus::Rect(rect.left, rect.top, rect.Width(), rect.Height()), sx, sy, w, h,
                Gdiplus::UnitPixel);
}
