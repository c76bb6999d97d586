/*
 * Draws through a window's backing image instead of straight to the screen. Both DC classes
 * resolve the handle to its widget, attach to that image when constructed and detach when
 * destroyed; with a stale handle they stay unattached. RenderWindowToBitmap repaints the same
 * image and copies its pixels into a CBitmap, which SaveBitmapPng can then write to disk.
 */
#include "platform/WndDc.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/DcOnImage.h"

using platform::detail::WidgetOf;
using platform::detail::WndWidget;

CPaintDC::CPaintDC(CWnd* wnd) : m_hWndOwner(wnd ? wnd->GetSafeHwnd() : nullptr) {
    WndWidget* w = WidgetOf(m_hWndOwner);
    if (!w) return;
    QImage& img = w->Backing();
    QRect r = w->InPaint() ? w->PaintRect() : img.rect();
    // An empty update rectangle widens to the whole image, so the clip is not empty merely because
    // nothing was marked.
    if (r.isEmpty()) r = img.rect();
    // QRect's right() and bottom() are inclusive while RECT's are exclusive: x 0 with width 10
    // gives right() 9, stored as 10.
    m_ps_rcPaint = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    platform::qt::AttachDcToImage(*this, &img, QPoint(), QRegion(r));
}

CPaintDC::~CPaintDC() { platform::qt::DetachDcFromImage(*this); }

CClientDC::CClientDC(CWnd* wnd) : m_hWndOwner(wnd ? wnd->GetSafeHwnd() : nullptr) {
    WndWidget* w = WidgetOf(m_hWndOwner);
    if (!w) return;
    platform::qt::AttachDcToImage(*this, &w->Backing());
    m_valid = true;
}

// Looks the widget up again because the window may have gone while the DC lived.
CClientDC::~CClientDC() {
    platform::qt::DetachDcFromImage(*this);
    // Drawing outside WM_PAINT shows at the next flush of the widget.
    if (WndWidget* w = WidgetOf(m_hWndOwner); w && !w->InPaint()) w->update();
}

namespace platform {

bool RenderWindowToBitmap(HWND hWnd, CBitmap* out) {
    WndWidget* w = WidgetOf(hWnd);
    if (!w || !out) return false;
    QImage& img = w->Backing();
    w->PaintNow(img.rect());
    // Painting runs handlers that may destroy the window, so the earlier pointer is not reused.
    w = WidgetOf(hWnd);
    if (!w) return false;
    const QImage& done = w->Backing();
    // From here a failure leaves the caller's former bitmap already released.
    out->DeleteObject();
    if (!out->CreateBitmap(done.width(), done.height(), 1, 32, nullptr)) return false;
    QImage copy = done.convertToFormat(QImage::Format_RGB32);
    const DWORD bytes = static_cast<DWORD>(copy.width() * copy.height() * 4);
    std::vector<unsigned char> buf(bytes);
    for (int y = 0; y < copy.height(); ++y)
        std::memcpy(buf.data() + static_cast<std::size_t>(y) * copy.width() * 4, copy.constScanLine(y),
                    static_cast<std::size_t>(copy.width()) * 4);
    out->SetBitmapBits(bytes, buf.data());
    return true;
}

bool SaveBitmapPng(CBitmap* bitmap, LPCWSTR path) {
    if (!bitmap || !path) return false;
    BITMAP bm{};
    if (!bitmap->GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    QImage img(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
    std::vector<unsigned char> buf(static_cast<std::size_t>(bm.bmWidthBytes) * bm.bmHeight);
    bitmap->GetBitmapBits(static_cast<DWORD>(buf.size()), buf.data());
    // Goes row by row because source rows lie bmWidthBytes apart, whatever the QImage's own
    // stride.
    for (int y = 0; y < bm.bmHeight; ++y)
        std::memcpy(img.scanLine(y), buf.data() + static_cast<std::size_t>(y) * bm.bmWidthBytes,
                    static_cast<std::size_t>(bm.bmWidth) * 4);
    return img.save(QString::fromUtf16(path), "PNG");
}

}  // namespace platform
