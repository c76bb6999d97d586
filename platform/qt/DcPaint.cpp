/*
 * Draws lines, shapes, fills and icons into the QImage a DC targets, using the DC's pen, brush,
 * raster operation, background mode and clip. Logical coordinates are shifted by ImageOffset into
 * image pixels, cut to the clip, then written either by loops over raw 32-bit rows or through
 * ReadRgb and WriteRgb for other formats. Thick lines and filled paths are first turned into a
 * pixel region by PathToRegion, which PaintImageRegion colours through a BrushSampler. Work that
 * needs Qt's own drawing goes through WithPainter, which reuses the DC's kept painter during a
 * batch and otherwise closes any kept painter before it opens another.
 */
#include "platform/qt/DcPaint.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QVarLengthArray>
#include <cmath>
#include <cstring>

#include "platform/Dc.h"
#include "platform/qt/PixelPool.h"

namespace platform::gdi {

namespace {

// COLORREF holds red in the low byte and QRgb holds it in the third, so red and blue trade places
// and the top byte is dropped: 0x0000FF (red) becomes 0xFF0000.
inline std::uint32_t ToRgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorRef(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// These formats share one 32-bit pixel layout, so rows can be cast to QRgb. Premultiplied fits too
// because the writers here store alpha 0xFF, where premultiplied and plain colours are equal.
bool IsRgb32(const QImage& img) {
    const auto f = img.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Finds the palette entry with the smallest squared RGB distance. A tie keeps the lower index, and
// an empty table yields 0.
int NearestIndex(const QImage& img, std::uint32_t rgb) {
    const auto table = img.colorTable();
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < table.size(); ++i) {
        const long dr = qRed(table[i]) - int((rgb >> 16) & 0xFF);
        const long dg = qGreen(table[i]) - int((rgb >> 8) & 0xFF);
        const long db = qBlue(table[i]) - int(rgb & 0xFF);
        const long dist = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || dist < bestDist) best = i, bestDist = dist;
    }
    return best;
}

// Does no bounds check: x and y must already lie inside the image, as ReadPixel and the clipped
// callers ensure.
std::uint32_t ReadRgb(const QImage& img, int x, int y) {
    if (IsRgb32(img)) return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x] & 0xFFFFFF;
    return img.pixel(x, y) & 0xFFFFFF;
}

void WriteRgb(QImage& img, int x, int y, std::uint32_t rgb) {
    if (IsRgb32(img)) {
        reinterpret_cast<QRgb*>(img.scanLine(y))[x] = 0xFF000000u | rgb;
    } else if (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB) {
        // Weighted brightness from 0 to 255, split at 128: pure red gives 255 * 30 / 100 = 76 and
        // goes dark, pure green gives 150 and goes white.
        const int lum = (int((rgb >> 16) & 0xFF) * 30 + int((rgb >> 8) & 0xFF) * 59 + int(rgb & 0xFF) * 11) / 100;
        // Index 1 is white in our monochrome bitmaps.
        const int whiteIndex = img.colorCount() >= 2 && qGray(img.color(1)) > qGray(img.color(0)) ? 1 : 0;
        img.setPixel(x, y, static_cast<uint>(lum >= 128 ? whiteIndex : 1 - whiteIndex));
    } else if (img.format() == QImage::Format_Indexed8) {
        img.setPixel(x, y, static_cast<uint>(NearestIndex(img, rgb)));
    } else {
        img.setPixel(x, y, 0xFF000000u | rgb);
    }
}

// Brush colour at an image pixel; false where a hatch gap stays untouched.
struct BrushSampler {
    // Held by reference, so the BrushData must outlive the sampler. Callers that resolve the DC
    // brush colour keep their copy in a local for this reason.
    const BrushData& b;
    std::uint32_t color, bk;
    bool opaque;
    QPoint origin;  // image point of the brush origin (device 0, 0)

    BrushSampler(const DcImpl& d, const BrushData& br)
        : b(br), color(ToRgb(br.color)), bk(ToRgb(d.st.bkColor)), opaque(d.st.bkMode == OPAQUE), origin(d.deviceOffset) {}

    bool Solid() const { return b.style == BS_SOLID; }

    bool At(int x, int y, std::uint32_t& out) const {
        // The second modulo keeps the phase in 0..7 left of and above the origin, where % gives
        // negatives: an offset of -3 becomes (-3 + 8) % 8 = 5. Without it hatches would break at
        // the origin.
        const int px = ((x - origin.x()) % 8 + 8) % 8;
        const int py = ((y - origin.y()) % 8 + 8) % 8;
        // The pattern is tiled by its own size, not by 8, and its rows are read as 32-bit pixels,
        // so it has to be stored in such a format. A pattern brush with a null image falls through
        // to the plain colour.
        if (b.style == BS_PATTERN && !b.pattern.isNull()) {
            const int w = b.pattern.width(), h = b.pattern.height();
            const int ix = ((x - origin.x()) % w + w) % w, iy = ((y - origin.y()) % h + h) % h;
            out = reinterpret_cast<const QRgb*>(b.pattern.constScanLine(iy))[ix] & 0xFFFFFF;
            return true;
        }
        if (b.style != BS_HATCHED) {
            out = color;
            return true;
        }
        bool on = false;
        switch (b.hatch) {
        case HS_HORIZONTAL: on = py == 0; break;
        case HS_VERTICAL: on = px == 0; break;
        // px - py lies in -7..7, so the masked value is 0 only where px equals py: a line falling
        // to the right. The next case is its mirror: (3, 4) sums to 7 and is on.
        case HS_FDIAGONAL: on = ((px - py) & 7) == 0; break;
        case HS_BDIAGONAL: on = ((px + py) & 7) == 7; break;
        case HS_CROSS: on = px == 0 || py == 0; break;
        case HS_DIAGCROSS: on = ((px - py) & 7) == 0 || ((px + py) & 7) == 7; break;
        default: break;
        }
        if (on) {
            out = color;
            return true;
        }
        if (!opaque) return false;
        out = bk;
        return true;
    }
};

// Writes a brush over an image region (already clipped), with a ROP2 mode.
void PaintImageRegion(QImage& img, const QRegion& rgn, const BrushSampler& s, int rop) {
    if (rop == R2_NOP) return;
    const bool fast = IsRgb32(img);
    // No bounds are tested per pixel. The region must already be cut by EffectiveClip, which also
    // keeps it inside the image.
    for (const QRect& r : rgn) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* line = fast ? reinterpret_cast<QRgb*>(img.scanLine(y)) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                std::uint32_t c;
                if (!s.At(x, y, c)) continue;
                if (line) {
                    const std::uint32_t v = rop == R2_COPYPEN ? c : Rop2(rop, c, line[x] & 0xFFFFFF);
                    line[x] = 0xFF000000u | v;
                } else {
                    WriteRgb(img, x, y, Rop2(rop, c, ReadRgb(img, x, y)));
                }
            }
        }
    }
}

struct PenInfo {
    int base = PS_SOLID;
    int width = 1;
    std::uint32_t color = 0;
    QVector<int> dashes;  // on/off lengths in pixels; empty = solid
};

// Resolves the selected pen into plain numbers. Without a pen it returns a solid black one-pixel
// line, so drawing code asks PenIsNull first.
PenInfo PenOf(const DcImpl& d) {
    PenInfo p;
    auto pen = std::static_pointer_cast<PenData>(d.st.pen);
    if (!pen) return p;
    p.base = pen->Base();
    p.width = pen->width;
    // With the stock DC_PEN selected, the colour comes from the DC's state and not from the shared
    // pen object.
    p.color = ToRgb(d.st.hPen == GetStockObject(DC_PEN) ? d.st.dcPenColor : pen->color);
    switch (p.base) {
    case PS_DASH: p.dashes = {18, 6}; break;
    case PS_DOT: p.dashes = {3, 3}; break;
    case PS_DASHDOT: p.dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: p.dashes = {9, 3, 3, 3, 3, 3}; break;
    case PS_ALTERNATE: p.dashes = {1, 1}; break;
    case PS_USERSTYLE:
        // The upper limit is applied while the value is still unsigned, so a huge length cannot
        // turn negative in the cast. The lower limit makes a zero length one pixel, so every entry
        // takes at least one step.
        for (DWORD v : pen->user) p.dashes << std::max<int>(1, static_cast<int>(std::min<DWORD>(v, 4096)));
        // The line walk tells dash from gap by whether the index is even, so the count must be
        // even too. {5, 2, 3} becomes {5, 2, 3, 3}; left odd, the last dash would run into the
        // first one on wrapping round.
        if (p.dashes.size() % 2) p.dashes << p.dashes.back();
        break;
    default: break;
    }
    return p;
}

// The test is on the DC's selected brush, not on b: while DC_BRUSH is selected, its colour
// replaces that of whatever brush is passed in.
std::uint32_t BrushColorOf(const DcImpl& d, const BrushData& b) {
    return ToRgb(d.st.hBrush == GetStockObject(DC_BRUSH) ? d.st.dcBrushColor : b.color);
}

}  // namespace

// The shift ToImage applies, as one value for whole shapes. With window origin (10, 0), viewport
// origin (100, 50) and device offset (5, 5) it is (95, 55), so logical (10, 0) lands on pixel
// (105, 55).
QPoint ImageOffset(const DcImpl& d) { return d.st.viewportOrg - d.st.windowOrg + d.deviceOffset; }

// Combines pen p and destination d bit by bit. The complements also set the top byte, so the final
// mask brings the result back to 24 bits for callers to add their own alpha. An unknown code acts
// as R2_COPYPEN.
std::uint32_t Rop2(int rop, std::uint32_t p, std::uint32_t d) {
    std::uint32_t v = 0;
    switch (rop) {
    case R2_BLACK: v = 0; break;
    case R2_NOTMERGEPEN: v = ~(p | d); break;
    case R2_MASKNOTPEN: v = ~p & d; break;
    case R2_NOTCOPYPEN: v = ~p; break;
    case R2_MASKPENNOT: v = p & ~d; break;
    case R2_NOT: v = ~d; break;
    case R2_XORPEN: v = p ^ d; break;
    case R2_NOTMASKPEN: v = ~(p & d); break;
    case R2_MASKPEN: v = p & d; break;
    case R2_NOTXORPEN: v = ~(p ^ d); break;
    case R2_NOP: v = d; break;
    case R2_MERGENOTPEN: v = ~p | d; break;
    case R2_MERGEPENNOT: v = p | ~d; break;
    case R2_MERGEPEN: v = p | d; break;
    case R2_WHITE: v = 0xFFFFFF; break;
    case R2_COPYPEN:
    default: v = p; break;
    }
    return v & 0xFFFFFF;
}

// Points outside the image are ignored, but no DC clip is known here; a caller that has one must
// test it first.
void WritePixel(QImage& img, int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    WriteRgb(img, x, y, ToRgb(c));
}

// Outside the image the answer is CLR_INVALID, which no real pixel can return because ReadRgb
// masks to 24 bits.
COLORREF ReadPixel(const QImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return CLR_INVALID;
    return ToColorRef(ReadRgb(img, x, y));
}

void WritePixelRop(QImage& img, int x, int y, COLORREF c, int rop) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    WriteRgb(img, x, y, Rop2(rop, ToRgb(c), ReadRgb(img, x, y)));
}

bool PenIsNull(const DcImpl& d) {
    auto pen = std::static_pointer_cast<PenData>(d.st.pen);
    return !pen || pen->Base() == PS_NULL;
}

// Rasterises the path without antialiasing into a one-byte mask, then gathers each row's set
// pixels into one-pixel-high rectangles. The region holds each pixel once, so a shape that
// overlaps itself is still painted once, which matters for modes such as R2_XORPEN.
QRegion PathToRegion(const QPainterPath& path) {
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    // The product is taken in 64 bits so that a vast box cannot overflow and pass the test. Above
    // 67,108,864 pixels the result is an empty region, so the shape is not drawn at all.
    if (box.isEmpty() || std::int64_t(box.width()) * box.height() > 64LL * 1024 * 1024) return {};
    QImage mask = NewPooledImage(box.width(), box.height(), QImage::Format_Grayscale8);
    // The painter touches only the path's inside while the scan below reads the whole mask, so the
    // rest has to start at zero.
    mask.fill(0);
    {
        // The painter ends with this block, before the mask's rows are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-box.left(), -box.top());
        p.fillPath(path, QColor(255, 255, 255));
    }
    QRegion out;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        int runStart = -1;
        // Runs one step past the last column so that a run touching the right edge gets closed:
        // with width 6 and pixels 2 to 5 set, x = 6 ends it with length 4.
        for (int x = 0; x <= mask.width(); ++x) {
            const bool in = x < mask.width() && row[x] != 0;
            if (in && runStart < 0) runStart = x;
            if (!in && runStart >= 0) {
                out += QRect(box.left() + runStart, box.top() + y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    return out;
}

void DrawLines(DcImpl& d, const QVector<QPoint>& pts, bool closedShape) { DrawLines(d, pts.constData(), pts.size(), closedShape); }

// Each segment of a thin line leaves out its end point, which the next segment draws as its start.
// A joint is therefore written once, and the polyline's last point stays undrawn. Pens wider than
// one pixel take another route, as a filled outline with round ends.
void DrawLines(DcImpl& d, const QPoint* pts, qsizetype count, bool) {
    QImage* img = d.Target();
    if (!img || count < 2 || PenIsNull(d) || d.st.rop2 == R2_NOP) return;
    const PenInfo pen = PenOf(d);
    const QPoint off = ImageOffset(d);

    if (pen.width > 1) {
        const QRegion clip = d.EffectiveClip();
        if (clip.isEmpty()) return;
        // Geometric pen: the stroked outline as pixels.
        QPainterPath path;
        path.moveTo(pts[0] + off);
        for (qsizetype i = 1; i < count; ++i) path.lineTo(pts[i] + off);
        QPainterPathStroker stroker;
        stroker.setWidth(pen.width);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        if (!pen.dashes.isEmpty()) {
            QVector<qreal> pattern;
            // The stroker measures dashes in pen widths, not pixels: {18, 6} with a pen 3 wide
            // becomes {6, 2}.
            for (int v : pen.dashes) pattern << qreal(v) / pen.width;
            stroker.setDashPattern(pattern);
            // Round caps would lengthen each dash by half the pen width at both ends and eat up
            // the gaps.
            stroker.setCapStyle(Qt::FlatCap);
        }
        BrushData b;
        b.color = ToColorRef(pen.color);
        PaintImageRegion(*img, PathToRegion(stroker.createStroke(path)) & clip, BrushSampler(d, b), d.st.rop2);
        return;
    }

    // A one-rectangle clip (the usual case) is tested inline; other clips rectangle by rectangle.
    QRect bounds;
    // On the stack: a chart draws thousands of short lines a paint.
    QVarLengthArray<QRect, 8> clipRects;
    // Returns false for a clip of several rectangles, and those are then fetched as a region. An
    // empty region leaves bounds empty and ends the call below.
    if (!d.SimpleClip(&bounds)) {
        const QRegion clip = d.EffectiveClip();
        clipRects.append(clip.begin(), static_cast<qsizetype>(clip.end() - clip.begin()));
        bounds = clip.boundingRect();
    }
    if (bounds.isEmpty()) return;
    if (clipRects.isEmpty()) clipRects.push_back(bounds);  // the level/upright spans walk the rectangles
    const int cl = bounds.left(), ct = bounds.top(), cr = bounds.right(), cb = bounds.bottom();
    const std::uint32_t bk = ToRgb(d.st.bkColor);
    const bool opaqueGaps = d.st.bkMode == OPAQUE;
    const bool dashed = !pen.dashes.isEmpty();
    // Kept outside the segment loop so that the dash pattern runs on through the corners of a
    // polyline.
    int dashIndex = 0, dashLeft = dashed ? pen.dashes[0] : 0;
    const int rop = d.st.rop2;
    const bool fast = IsRgb32(*img);
    // bits() may detach a shared image, so it is called once here, before any write, and the row
    // addresses are worked out from it.
    uchar* const bits = fast ? img->bits() : nullptr;
    const qsizetype bpl = img->bytesPerLine();

    for (qsizetype i = 0; i + 1 < count; ++i) {
        int x0 = pts[i].x() + off.x(), y0 = pts[i].y() + off.y();
        const int x1 = pts[i + 1].x() + off.x(), y1 = pts[i + 1].y() + off.y();
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // A solid segment wholly outside the clip leaves nothing (dashes must still be walked).
        if (!dashed && (std::max(x0, x1) < cl || std::min(x0, x1) > cr || std::max(y0, y1) < ct || std::min(y0, y1) > cb)) continue;
        // Integer error walk with dy held negative. From (0, 0) to (4, 2), err starts at 4 - 2 = 2
        // and the walk visits (0, 0), (1, 1), (2, 1) and (3, 2): four steps, with the end point
        // left out.
        int err = dx + dy;
        if (pen.dashes.isEmpty() && (dx == 0 || dy == 0)) {
            // A solid level or upright segment (grid lines): its span within each clip rectangle
            // (the rectangles of a region never overlap), without a per-pixel clip test. The end
            // point is left out, as the walk below leaves it.
            const int len = std::max(dx, -dy);
            // The lowest coordinate drawn, along y for an upright segment and along x for a level
            // one. From x = 10 to x = 4, len is 6, lo is 5 and hi is 10, so 4 is left out. A
            // segment of no length gets hi = lo - 1 and draws nothing.
            const int lo = sx > 0 || dx == 0 ? (dx == 0 ? (sy > 0 ? y0 : y0 - len + 1) : x0) : x0 - len + 1;
            const int hi = lo + len - 1;
            for (const QRect& r : clipRects) {
                if (dy == 0) {
                    if (y0 < r.top() || y0 > r.bottom()) continue;
                    QRgb* const line = fast ? reinterpret_cast<QRgb*>(bits + y0 * bpl) : nullptr;
                    if (line && rop == R2_COPYPEN) {
                        const int from = std::max(lo, r.left()), to = std::min(hi, r.right());
                        if (from <= to) std::fill(line + from, line + to + 1, 0xFF000000u | pen.color);
                        continue;
                    }
                    for (int x = std::max(lo, r.left()), e = std::min(hi, r.right()); x <= e; ++x) {
                        if (line) {
                            QRgb& px = line[x];
                            px = 0xFF000000u | Rop2(rop, pen.color, px & 0xFFFFFF);
                        } else {
                            WriteRgb(*img, x, y0, Rop2(rop, pen.color, ReadRgb(*img, x, y0)));
                        }
                    }
                } else {
                    if (x0 < r.left() || x0 > r.right()) continue;
                    if (bits && rop == R2_COPYPEN) {
                        const QRgb v = 0xFF000000u | pen.color;
                        uchar* at = bits + static_cast<qsizetype>(x0) * 4;
                        for (int y = std::max(lo, r.top()), e = std::min(hi, r.bottom()); y <= e; ++y)
                            *reinterpret_cast<QRgb*>(at + y * bpl) = v;
                        continue;
                    }
                    for (int y = std::max(lo, r.top()), e = std::min(hi, r.bottom()); y <= e; ++y) {
                        if (bits) {
                            // The image's rows once, not a detach check per pixel.
                            QRgb& px = reinterpret_cast<QRgb*>(bits + y * bpl)[x0];
                            px = 0xFF000000u | Rop2(rop, pen.color, px & 0xFFFFFF);
                        } else {
                            WriteRgb(*img, x0, y, Rop2(rop, pen.color, ReadRgb(*img, x0, y)));
                        }
                    }
                }
            }
            continue;
        }
        // A solid segment wholly inside a one-rectangle clip (a chart's indicator lines, nearly
        // every segment of a paint): the same walk with no test per pixel, stepping a pointer.
        if (!dashed && bits && rop == R2_COPYPEN && clipRects.size() == 1 && std::min(x0, x1) >= cl &&
            std::max(x0, x1) <= cr && std::min(y0, y1) >= ct && std::max(y0, y1) <= cb) {
            const QRgb v = 0xFF000000u | pen.color;
            uchar* at = bits + static_cast<qsizetype>(y0) * bpl + static_cast<qsizetype>(x0) * 4;
            // Steps are in bytes and negative for leftward or upward lines. The pointer moves
            // after each write, so it ends on the undrawn end point.
            const qsizetype stepX = sx * 4, stepY = sy * bpl;
            for (long steps = std::max<long>(dx, -dy); steps > 0; --steps) {
                *reinterpret_cast<QRgb*>(at) = v;
                const int e2 = 2 * err;
                if (e2 >= dy) err += dy, at += stepX;
                if (e2 <= dx) err += dx, at += stepY;
            }
            continue;
        }
        // Of a clip of many rectangles (a repaint of scattered strips), only those the segment's
        // box meets are tested for its pixels.
        QVarLengthArray<QRect, 8> near;
        if (clipRects.size() > 1) {
            const QRect box(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)));
            for (const QRect& r : clipRects)
                if (r.intersects(box)) near.push_back(r);
            // A dashed segment is still walked when nothing of it shows, or the pattern would be
            // out of step in the segments after it.
            if (near.isEmpty() && !dashed) continue;
        }
        // The bounding box is tested first; for a one-rectangle clip it is the clip itself, so the
        // list is not searched.
        auto shown = [&](int x, int y) {
            if (x < cl || x > cr || y < ct || y > cb) return false;
            if (clipRects.size() <= 1) return true;
            for (const QRect& r : near)
                if (r.contains(x, y)) return true;
            return false;
        };
        // Bounded walk: never more steps than the segment's length.
        for (long steps = std::max<long>(dx, -dy); steps > 0; --steps) {
            bool on = true;
            if (dashed) {
                // Even entries are dashes and odd ones gaps: {18, 6} gives 18 pixels on, then 6
                // off. The count moves on before the clip test, so hidden pixels use up the
                // pattern as shown ones do.
                on = (dashIndex % 2) == 0;
                if (--dashLeft <= 0) {
                    dashIndex = (dashIndex + 1) % pen.dashes.size();
                    dashLeft = pen.dashes[dashIndex];
                }
            }
            // In OPAQUE mode gaps are painted in the background colour, through the same raster
            // operation; otherwise they are left untouched.
            if ((on || opaqueGaps) && shown(x0, y0)) {
                const std::uint32_t c = on ? pen.color : bk;
                if (bits) {
                    QRgb& px = reinterpret_cast<QRgb*>(bits + y0 * bpl)[x0];
                    px = 0xFF000000u | (rop == R2_COPYPEN ? c : Rop2(rop, c, px & 0xFFFFFF));
                } else {
                    WriteRgb(*img, x0, y0, Rop2(rop, c, ReadRgb(*img, x0, y0)));
                }
            }
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
}

// Draws unconnected vertical segments given as pairs of points. False means that no pixel was
// touched and the caller must draw them another way, so every refusal has to come before the first
// write. True also covers the case where nothing was visible.
bool DrawUprightSegments(DcImpl& d, const QPoint* pts, qsizetype pairs) {
    QImage* img = d.Target();
    if (!img || !IsRgb32(*img) || d.st.rop2 != R2_COPYPEN || PenIsNull(d)) return false;
    for (qsizetype i = 0; i < pairs; ++i)
        if (pts[2 * i].x() != pts[2 * i + 1].x()) return false;
    const PenInfo pen = PenOf(d);
    QRect clip;
    if (pen.width > 1 || !pen.dashes.isEmpty() || !d.SimpleClip(&clip)) return false;
    if (clip.isEmpty()) return true;
    const QPoint off = ImageOffset(d);
    struct Span {
        int x, lo, hi;
    };
    QVarLengthArray<Span, 64> spans;
    // Start crossed over, so that with no visible span the row loop below does not run.
    int top = clip.bottom() + 1, bottom = clip.top() - 1;
    qsizetype pixels = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int x = pts[2 * i].x() + off.x(), y0 = pts[2 * i].y() + off.y(), y1 = pts[2 * i + 1].y() + off.y();
        // As DrawLines: the end point is left out.
        const int lo = std::max(y0 < y1 ? y0 : y1 + 1, clip.top()), hi = std::min(y0 < y1 ? y1 - 1 : y0, clip.bottom());
        if (x < clip.left() || x > clip.right() || lo > hi) continue;
        spans.push_back(Span{x, lo, hi});
        top = std::min(top, lo);
        bottom = std::max(bottom, hi);
        pixels += hi - lo + 1;
    }
    const QRgb v = 0xFF000000u | pen.color;
    uchar* const bits = img->bits();
    const qsizetype bpl = img->bytesPerLine();
    // Many short segments (bar wicks) are cheaper one by one than tested on every row.
    if (static_cast<qsizetype>(bottom - top + 1) * spans.size() > 4 * pixels) {
        // For 100 wicks of 5 pixels spread over 300 rows, the row walk would make 30,000 tests
        // against a limit of 4 * 500 = 2,000, so each span is written by itself.
        for (const Span& s : spans)
            for (int y = s.lo; y <= s.hi; ++y) *reinterpret_cast<QRgb*>(bits + y * bpl + static_cast<qsizetype>(s.x) * 4) = v;
        return true;
    }
    // Ten lines of 300 pixels over the same rows cost 3,000 tests for 3,000 pixels, well under the
    // limit, and going row by row visits memory in order.
    for (int y = top; y <= bottom; ++y) {
        QRgb* const line = reinterpret_cast<QRgb*>(bits + y * bpl);
        for (const Span& s : spans)
            if (y >= s.lo && y <= s.hi) line[s.x] = v;
    }
    return true;
}

// Overwrites a rectangle with one colour, without regard to the DC's raster operation. False means
// nothing was drawn and the general path must take over; true includes a rectangle that is fully
// clipped away.
bool FillSolidFast(DcImpl& d, const QRect& logical, COLORREF c) {
    QImage* img = d.Target();
    QRect clip;
    // Also handed to SimpleClip as the reach, so a clip of many rectangles still qualifies when
    // only one of them matters here.
    const QRect target = logical.translated(ImageOffset(d));
    // The DC brush colour replaces the fill's colour on the general path; leave that case to it.
    if (!img || !IsRgb32(*img) || d.st.hBrush == GetStockObject(DC_BRUSH) || !d.SimpleClip(&clip, &target)) return false;
    const QRect r = target & clip;
    if (r.isEmpty()) return true;
    const QRgb v = 0xFF000000u | ToRgb(c);
    uchar* const bits = img->bits();
    const qsizetype bpl = img->bytesPerLine();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl) + r.left();
        std::fill(line, line + r.width(), v);
    }
    return true;
}

void FillShape(DcImpl& d, const QPainterPath& path) {
    QImage* img = d.Target();
    auto b = std::static_pointer_cast<BrushData>(d.st.brush);
    if (!img || !b || b->style == BS_NULL) return;
    const QRegion rgn = PathToRegion(path.translated(ImageOffset(d))) & d.EffectiveClip();
    // The brush object is shared with whoever else holds it, so the DC's colour is put into a
    // copy, which also stays alive for the sampler.
    BrushData copy = *b;
    copy.color = ToColorRef(BrushColorOf(d, *b));
    PaintImageRegion(*img, rgn, BrushSampler(d, copy), d.st.rop2);
}

// Flattens curves into polygons, rounds them to whole pixels and drops repeated points. Each
// subpath is its own DrawLines call, so dashes start afresh in each.
void StrokeShape(DcImpl& d, const QPainterPath& path) {
    if (PenIsNull(d)) return;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        QVector<QPoint> pts;
        for (const QPointF& p : poly) {
            const QPoint q(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
            if (pts.isEmpty() || pts.back() != q) pts << q;
        }
        // DrawLines needs two points and leaves out the last, so a dot at (7, 4) is sent as (7, 4)
        // to (8, 4), and a one-pixel solid pen marks just (7, 4).
        if (pts.size() == 1) pts << pts[0] + QPoint(1, 0);
        DrawLines(d, pts, true);
    }
}

void FillArea(DcImpl& d, const QRegion& logical, const BrushData& b, bool useRop, int ropOverride) {
    // Goes only as far as device coordinates. FillDeviceRegion adds deviceOffset itself, so using
    // ImageOffset here would count it twice.
    FillDeviceRegion(d, logical.translated(d.st.viewportOrg - d.st.windowOrg), b, useRop, ropOverride);
}

void FillDeviceRegion(DcImpl& d, const QRegion& device, const BrushData& b, bool useRop, int ropOverride) {
    QImage* img = d.Target();
    if (!img || b.style == BS_NULL) return;
    const QRegion rgn = device.translated(d.deviceOffset) & d.EffectiveClip();
    if (rgn.isEmpty()) return;
    // A nonzero override wins over useRop. The R2 codes start at 1, which leaves 0 free to mean no
    // override.
    const int rop = ropOverride ? ropOverride : (useRop ? d.st.rop2 : R2_COPYPEN);
    BrushData copy = b;
    copy.color = ToColorRef(BrushColorOf(d, b));
    if (rop == R2_COPYPEN && b.style == BS_SOLID && IsRgb32(*img)) {
        const QRgb v = 0xFF000000u | ToRgb(copy.color);
        uchar* const bits = img->bits();
        const qsizetype bpl = img->bytesPerLine();
        for (const QRect& r : rgn)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl) + r.left();
                std::fill(line, line + r.width(), v);
            }
        return;
    }
    PaintImageRegion(*img, rgn, BrushSampler(d, copy), rop);
}

// Runs fn at most once, with a painter clipped to the DC and shifted so that fn draws in logical
// coordinates. False means there is no image to paint; true is also returned when the clip is
// empty and fn was not called.
bool WithPainter(DcImpl& d, const std::function<void(QPainter&)>& fn, const QRect* reach, bool* withinReach) {
    if (withinReach) *withinReach = false;
    QImage* img = d.Target();
    if (!img || img->isNull()) return false;
    const bool direct = IsRgb32(*img);
    // A clip of one rectangle (where the call reaches) keeps Qt on its fast paths: a clip of
    // several makes it build span tables for each glyph it blends.
    QRect simple;
    const bool isSimple = direct && d.SimpleClip(&simple, reach);
    if (isSimple && simple.isEmpty()) return true;
    // In a batch the painter stays open from call to call; each call's own state (font, pen,
    // further clipping, turning) is undone after it.
    if (isSimple && reach && withinReach) *withinReach = true;
    if (d.batchDepth > 0 && isSimple) {
        if (KeptPainter* k = d.KeptFor(img, simple)) {
            QPainter& p = k->painter;
            // The kept painter is untranslated between calls. Without the save and restore, each
            // call's shift would add to the one before.
            p.save();
            p.translate(ImageOffset(d));
            fn(p);
            p.restore();
            return true;
        }
    }
    // Two painters never paint one image at once.
    DcImpl::EndAnyKeptPainter();
    if (isSimple) {
        QPainter p(img);
        p.setClipRect(simple);
        p.translate(ImageOffset(d));
        fn(p);
        return true;
    }
    const QRegion clip = d.EffectiveClip();
    if (clip.isEmpty()) return true;
    QImage converted;
    QImage* target = img;
    if (!direct) {
        // QPainter cannot paint on an indexed 8-bit image, so any format that is not 32-bit is
        // painted as an RGB32 copy and converted back afterwards.
        converted = img->convertToFormat(QImage::Format_RGB32);
        target = &converted;
    }
    {
        // Has to end with this block, before the copy is read back below.
        QPainter p(target);
        p.setClipRegion(clip);
        p.translate(ImageOffset(d));
        fn(p);
    }
    if (!direct) {
        // Write back into the same pixel buffer: DIB section callers hold pointers to it.
        const QImage back = converted.convertToFormat(img->format(), img->colorTable(), Qt::ThresholdDither);
        // Copied row by row, by the shorter stride, so that neither buffer is overrun if the two
        // images pad their rows differently.
        for (int y = 0; y < img->height(); ++y)
            std::memcpy(img->scanLine(y), back.constScanLine(y), static_cast<size_t>(std::min(img->bytesPerLine(), back.bytesPerLine())));
    }
    return true;
}

bool DrawIconOn(CDC& dc, int x, int y, HICON icon) {
    // Icons are looked up as bitmap objects. A handle that yields none, or one with a null image,
    // returns false, and data keeps the image alive while it is drawn.
    auto data = LookupAs<BitmapData>(static_cast<HGDIOBJ>(icon), Kind::Bitmap);
    if (!data || data->image.isNull()) return false;
    const QImage& img = data->image;
    return WithPainter(dc.Impl(), [&](QPainter& p) { p.drawImage(QPoint(x, y), img); });
}

}  // namespace platform::gdi
