// Block transfers of CDC: BitBlt with the ternary raster operations, StretchBlt, TransparentBlt,
// AlphaBlend.
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Dc.h"
#include "platform/qt/DcImpl.h"
#include "platform/qt/DcPaint.h"
#include "platform/qt/PixelPool.h"

using namespace platform::gdi;

namespace {

bool IsRgb32(const QImage& img) {
    const auto f = img.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}
bool IsMono(const QImage& img) { return img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB; }

inline std::uint32_t ToRgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Result of a ternary raster operation for pattern p, source s and destination d (24 bits each).
std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case SRCERASE: return (s & ~d) & 0xFFFFFF;
    case NOTSRCCOPY: return ~s & 0xFFFFFF;
    case NOTSRCERASE: return ~(s | d) & 0xFFFFFF;
    case MERGECOPY: return s & p;
    case MERGEPAINT: return (~s | d) & 0xFFFFFF;
    default: break;
    }
    const unsigned index = (rop >> 16) & 0xFF;
    std::uint32_t out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(index & (1u << i))) continue;
        const std::uint32_t mp = (i & 4) ? p : ~p;
        const std::uint32_t ms = (i & 2) ? s : ~s;
        const std::uint32_t md = (i & 1) ? d : ~d;
        out |= mp & ms & md;
    }
    return out & 0xFFFFFF;
}

bool UsesSource(DWORD rop) {
    const unsigned i = (rop >> 16) & 0xFF;
    return ((i >> 2) & 0x33) != (i & 0x33);
}
bool UsesPattern(DWORD rop) {
    const unsigned i = (rop >> 16) & 0xFF;
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

// The source rectangle as 32-bit pixels, converted by the GDI colour rules: a monochrome source
// takes the destination's text (0) and background (1) colours; for a monochrome destination a
// colour source becomes white where it equals the source's background colour, else black.
// Pixels of a 32-bit source keep their top byte (alpha for AlphaBlend).
QImage SourcePixels(const DcImpl& src, const QImage& srcImg, const QRect& r, const DcImpl& dst, bool destMono) {
    QImage out = NewRgb32Image(r.width(), r.height());
    if (IsRgb32(srcImg) && !destMono) {
        // The common case (layer to layer, memory bitmap to window): whole rows as they are.
        const std::size_t bytes = static_cast<std::size_t>(r.width()) * 4u;
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(out.scanLine(y), reinterpret_cast<const std::uint32_t*>(srcImg.constScanLine(r.top() + y)) + r.left(), bytes);
        return out;
    }
    const std::uint32_t text = ToRgb(dst.st.textColor), bk = ToRgb(dst.st.bkColor);
    const std::uint32_t srcBk = ToRgb(src.st.bkColor);
    const bool mono = IsMono(srcImg);
    for (int y = 0; y < r.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const int sy = r.top() + y;
        for (int x = 0; x < r.width(); ++x) {
            const int sx = r.left() + x;
            std::uint32_t v;
            if (IsRgb32(srcImg)) {
                v = reinterpret_cast<const std::uint32_t*>(srcImg.constScanLine(sy))[sx];
            } else if (mono) {
                const bool white = qGray(srcImg.pixel(sx, sy)) >= 128;
                v = destMono ? (white ? 0xFFFFFFu : 0u) : (white ? bk : text);
                v |= 0xFF000000u;
            } else {
                v = srcImg.pixel(sx, sy) | 0xFF000000u;
            }
            if (destMono && !mono) v = ((v & 0xFFFFFF) == srcBk ? 0xFFFFFFu : 0u) | 0xFF000000u;
            line[x] = v;
        }
    }
    return out;
}

// Writes a prepared source (RGB32, same size as the destination rectangle) to the destination
// with a raster operation; keyed: pixels equal to key (24-bit RGB) are skipped.
void Transfer(DcImpl& d, const QRect& destImageRect, const QImage& src, DWORD rop, const std::uint32_t* key) {
    QImage* img = d.Target();
    if (!img) return;
    const QRegion rgn = QRegion(destImageRect) & d.EffectiveClip();
    if (rgn.isEmpty()) return;
    // A window image is shown on screen: keep it opaque. Bitmaps keep the source's top byte.
    const bool keepTop = !d.external;
    std::shared_ptr<BrushData> brush;
    if (UsesPattern(rop)) brush = std::static_pointer_cast<BrushData>(d.st.brush);
    const bool fastCopy = rop == SRCCOPY && !key && IsRgb32(*img);
    for (const QRect& r : rgn) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* sline = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y - destImageRect.top()));
            const int sx0 = r.left() - destImageRect.left();
            if (fastCopy) {
                auto* dline = reinterpret_cast<std::uint32_t*>(img->scanLine(y)) + r.left();
                if (keepTop) {
                    std::memcpy(dline, sline + sx0, static_cast<size_t>(r.width()) * 4);
                } else {
                    for (int i = 0; i < r.width(); ++i) dline[i] = sline[sx0 + i] | 0xFF000000u;
                }
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                const std::uint32_t sv = sline[x - destImageRect.left()];
                const std::uint32_t s = sv & 0xFFFFFF;
                if (key && s == *key) continue;
                std::uint32_t p = 0;
                if (brush) p = ToRgb(brush->color);
                if (IsRgb32(*img)) {
                    auto& px = reinterpret_cast<std::uint32_t*>(img->scanLine(y))[x];
                    const std::uint32_t v = Rop3(rop, p, s, px & 0xFFFFFF);
                    const std::uint32_t top = keepTop && (rop == SRCCOPY || key) ? (sv & 0xFF000000u) : 0xFF000000u;
                    px = top | v;
                } else {
                    const COLORREF cur = ReadPixel(*img, x, y);
                    const std::uint32_t dv = ToRgb(cur);
                    const std::uint32_t v = Rop3(rop, p, s, dv);
                    WritePixel(*img, x, y, RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)));
                }
            }
        }
    }
}

// Source rectangle in image pixels, clipped to the source image; the destination rectangle
// shrinks by the same amount (unscaled transfers only).
bool ClipSource(const QImage& srcImg, QRect& srcRect, QRect& dstRect) {
    const QRect inter = srcRect & srcImg.rect();
    if (inter.isEmpty()) return false;
    dstRect = QRect(dstRect.topLeft() + (inter.topLeft() - srcRect.topLeft()), inter.size());
    srcRect = inter;
    return true;
}

// Nearest-neighbour scaling of a source rectangle to w x h (negative sizes mirror), clamped to the
// source image, like COLORONCOLOR; HALFTONE smooths.
QImage ScaledSource(const DcImpl& src, const QImage& srcImg, int xs, int ys, int ws, int hs, int w, int h, const DcImpl& dst,
                    bool destMono, int mode) {
    const bool flipX = (ws < 0) != (w < 0), flipY = (hs < 0) != (h < 0);
    const int aw = std::abs(w), ah = std::abs(h);
    QRect sr = QRect(xs, ys, ws, hs).normalized();
    if (ws < 0) sr = QRect(xs + ws, sr.top(), -ws, sr.height());
    if (hs < 0) sr = QRect(sr.left(), ys + hs, sr.width(), -hs);
    QRect inside = sr & srcImg.rect();
    if (inside.isEmpty() || sr.isEmpty()) {
        QImage black = NewRgb32Image(aw, ah);
        black.fill(0xFF000000u);
        return black;
    }
    const QImage pix = SourcePixels(src, srcImg, inside, dst, destMono);
    if (!flipX && !flipY && inside == sr && aw == sr.width() && ah == sr.height()) {
        // The same size (a picture drawn at its own size through a stretch): every pixel maps to itself.
        return pix.format() == QImage::Format_RGB32 ? pix : pix.convertToFormat(QImage::Format_RGB32);
    }
    if (mode == HALFTONE && !flipX && !flipY && inside == sr) {
        return pix.scaled(aw, ah, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    }
    // The source column of each target column is the same on every line; every pixel is written.
    QImage out = NewRgb32Image(aw, ah);
    std::vector<int> column(static_cast<std::size_t>(aw));
    for (int x = 0; x < aw; ++x) {
        const int tx = flipX ? aw - 1 - x : x;
        column[static_cast<std::size_t>(x)] =
            std::clamp(static_cast<int>((static_cast<long long>(tx) * sr.width()) / aw) + sr.left() - inside.left(), 0,
                       inside.width() - 1);
    }
    for (int y = 0; y < ah; ++y) {
        const int ty = flipY ? ah - 1 - y : y;
        const int sy = std::clamp(static_cast<int>((static_cast<long long>(ty) * sr.height()) / ah) + sr.top() - inside.top(), 0,
                                  inside.height() - 1);
        const auto* sline = reinterpret_cast<const std::uint32_t*>(pix.constScanLine(sy));
        auto* dline = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < aw; ++x) dline[x] = sline[column[static_cast<std::size_t>(x)]];
    }
    return out;
}

QRect DestRect(const DcImpl& d, int x, int y, int w, int h) {
    const QPoint p = d.ToImage(x, y);
    return QRect(p, QSize(w, h)).normalized();
}

}  // namespace

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
    auto& d = *impl_;
    if (!d.valid || w == 0 || h == 0) return FALSE;
    if (!UsesSource(rop)) return PatBlt(x, y, w, h, rop);
    if (!src || !src->impl_->valid) return FALSE;
    const QImage* srcImg = src->impl_->Target();
    QImage* dstImg = d.Target();
    if (!srcImg || !dstImg) return FALSE;
    QRect srcRect(src->impl_->ToImage(xs, ys), QSize(std::abs(w), std::abs(h)));
    QRect dstRect(d.ToImage(x, y), QSize(std::abs(w), std::abs(h)));
    if (w < 0) dstRect.translate(w, 0), srcRect.translate(w, 0);
    if (h < 0) dstRect.translate(0, h), srcRect.translate(0, h);
    if (!ClipSource(*srcImg, srcRect, dstRect)) return TRUE;
    if (rop == SRCCOPY && srcImg != dstImg && IsRgb32(*srcImg) && IsRgb32(*dstImg)) {
        // The common copy between two images (layer to layer, layer to window): row by row from
        // the source, with no intermediate image.
        const QRegion rgn = QRegion(dstRect) & d.EffectiveClip();
        const bool keepTop = !d.external;
        for (const QRect& r : rgn) {
            const int sx = srcRect.left() + (r.left() - dstRect.left());
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* sline =
                    reinterpret_cast<const std::uint32_t*>(srcImg->constScanLine(srcRect.top() + (y - dstRect.top()))) + sx;
                auto* dline = reinterpret_cast<std::uint32_t*>(dstImg->scanLine(y)) + r.left();
                if (keepTop)
                    std::memcpy(dline, sline, static_cast<std::size_t>(r.width()) * 4u);
                else
                    for (int i = 0; i < r.width(); ++i) dline[i] = sline[i] | 0xFF000000u;
            }
        }
        return TRUE;
    }
    // A copy of the source first: source and destination may be the same image and overlap.
    const QImage pix = SourcePixels(*src->impl_, *srcImg, srcRect, d, IsMono(*dstImg));
    Transfer(d, dstRect, pix, rop, nullptr);
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
    auto& d = *impl_;
    if (!d.valid || w == 0 || h == 0) return FALSE;
    if (!UsesSource(rop)) return PatBlt(x, y, w, h, rop);
    if (!src || !src->impl_->valid || ws == 0 || hs == 0) return FALSE;
    const QImage* srcImg = src->impl_->Target();
    QImage* dstImg = d.Target();
    if (!srcImg || !dstImg) return FALSE;
    if (std::abs(static_cast<long long>(w) * h) > (1LL << 28)) return FALSE;
    const QPoint sp = src->impl_->ToImage(xs, ys);
    // At the same size and wholly within the source it is a plain copy (a picture drawn at its own
    // size through a stretch, as window backgrounds are): no scaled image in between.
    if (w == ws && h == hs && w > 0 && h > 0 && srcImg->rect().contains(QRect(sp, QSize(w, h))))
        return BitBlt(x, y, w, h, src, xs, ys, rop);
    const QImage pix = ScaledSource(*src->impl_, *srcImg, sp.x(), sp.y(), ws, hs, w, h, d, IsMono(*dstImg), d.st.stretchMode);
    Transfer(d, DestRect(d, x, y, w, h), pix, rop, nullptr);
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, UINT keyColor) {
    auto& d = *impl_;
    if (!d.valid || !src || !src->impl_->valid || w <= 0 || h <= 0 || ws <= 0 || hs <= 0) return FALSE;
    const QImage* srcImg = src->impl_->Target();
    QImage* dstImg = d.Target();
    if (!srcImg || !dstImg) return FALSE;
    if (static_cast<long long>(w) * h > (1LL << 28)) return FALSE;
    const QPoint sp = src->impl_->ToImage(xs, ys);
    const QImage pix = ScaledSource(*src->impl_, *srcImg, sp.x(), sp.y(), ws, hs, w, h, d, false, COLORONCOLOR);
    const std::uint32_t key = ToRgb(keyColor & 0x00FFFFFF);
    Transfer(d, DestRect(d, x, y, w, h), pix, SRCCOPY, &key);
    return TRUE;
}

BOOL CDC::AlphaBlend(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
    auto& d = *impl_;
    if (!d.valid || !src || !src->impl_->valid || w <= 0 || h <= 0 || ws <= 0 || hs <= 0) return FALSE;
    if (bf.BlendOp != AC_SRC_OVER) return FALSE;
    const QImage* srcImg = src->impl_->Target();
    QImage* img = d.Target();
    if (!srcImg || !img) return FALSE;
    if (static_cast<long long>(w) * h > (1LL << 28)) return FALSE;
    const QPoint sp = src->impl_->ToImage(xs, ys);
    const QImage pix = ScaledSource(*src->impl_, *srcImg, sp.x(), sp.y(), ws, hs, w, h, d, false, COLORONCOLOR);
    const QRect dr = DestRect(d, x, y, w, h);
    const QRegion rgn = QRegion(dr) & d.EffectiveClip();
    const unsigned sca = bf.SourceConstantAlpha;
    const bool perPixel = bf.AlphaFormat & AC_SRC_ALPHA;
    for (const QRect& r : rgn) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            const auto* sline = reinterpret_cast<const std::uint32_t*>(pix.constScanLine(yy - dr.top()));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const std::uint32_t s = sline[xx - dr.left()];
                const COLORREF cur = ReadPixel(*img, xx, yy);
                const unsigned dR = GetRValue(cur), dG = GetGValue(cur), dB = GetBValue(cur);
                unsigned sR = (s >> 16) & 0xFF, sG = (s >> 8) & 0xFF, sB = s & 0xFF;
                unsigned a;
                if (perPixel) {
                    // Premultiplied source, scaled by the constant alpha.
                    const unsigned sa = (s >> 24) & 0xFF;
                    sR = sR * sca / 255, sG = sG * sca / 255, sB = sB * sca / 255;
                    a = sa * sca / 255;
                    const unsigned inv = 255 - a;
                    WritePixel(*img, xx, yy,
                               RGB(static_cast<BYTE>(std::min(255u, sR + dR * inv / 255)), static_cast<BYTE>(std::min(255u, sG + dG * inv / 255)),
                                   static_cast<BYTE>(std::min(255u, sB + dB * inv / 255))));
                } else {
                    a = sca;
                    const unsigned inv = 255 - a;
                    WritePixel(*img, xx, yy,
                               RGB(static_cast<BYTE>((sR * a + dR * inv) / 255), static_cast<BYTE>((sG * a + dG * inv) / 255),
                                   static_cast<BYTE>((sB * a + dB * inv) / 255)));
                }
            }
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
    CDC* d = CDC::FromHandle(dst);
    return d ? d->BitBlt(x, y, w, h, CDC::FromHandle(src), xs, ys, rop) : FALSE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
    CDC* d = CDC::FromHandle(dst);
    return d ? d->StretchBlt(x, y, w, h, CDC::FromHandle(src), xs, ys, ws, hs, rop) : FALSE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT key) {
    CDC* d = CDC::FromHandle(dst);
    return d ? d->TransparentBlt(x, y, w, h, CDC::FromHandle(src), xs, ys, ws, hs, key) : FALSE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
    CDC* d = CDC::FromHandle(dst);
    return d ? d->AlphaBlend(x, y, w, h, CDC::FromHandle(src), xs, ys, ws, hs, bf) : FALSE;
}
