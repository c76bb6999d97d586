/*
 * Implements regions as handles to a RegionData that holds a QRegion. Shapes are built by the
 * helpers at the top, rounded ones and polygons by way of a QPainterPath, and NewRegion registers
 * the result as a handle. CRgn's Create methods pass that handle to Own, while the free functions
 * return it to the caller. Later operations look the data up again through RegionOf and change it
 * in place, so the handle stays the same; a handle that isn't a region gives ERROR or FALSE.
 */
#include "platform/Rgn.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "platform/qt/DcPaint.h"
#include "platform/qt/GdiData.h"

using namespace platform::gdi;

namespace {

std::shared_ptr<RegionData> RegionOf(HGDIOBJ h) { return LookupAs<RegionData>(h, Kind::Region); }

// Accepts corners in either order. (10, 0, 4, 5) becomes x 4 and width 6, covering columns 4 to 9,
// with the right edge 10 excluded.
QRect RectOf(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

HGDIOBJ NewRegion(QRegion r) {
    auto d = std::make_shared<RegionData>();
    d->rgn = std::move(r);
    return Register(d);
}

// Turns a region into the result code that the combining, moving and box functions return.
int Complexity(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion FromPath(const QPainterPath& path) { return PathToRegion(path); }

// w and h are the full width and height of the corner ellipse, while Qt wants radii, hence the
// halving. They are first capped at the rectangle's size: w 20 on a rectangle 12 wide gives radius
// 6.
QRegion RoundRectRegion(const QRect& r, int w, int h) {
    if (r.isEmpty()) return {};
    QPainterPath p;
    p.addRoundedRect(QRectF(r), std::min(w, r.width()) / 2.0, std::min(h, r.height()) / 2.0);
    return FromPath(p);
}

QRegion EllipseRegion(const QRect& r) {
    if (r.isEmpty()) return {};
    QPainterPath p;
    p.addEllipse(QRectF(r));
    return FromPath(p);
}

// Fewer than three points give an empty region, and the callers still register it, so creation
// yields a handle to an empty region.
QRegion PolygonRegion(const POINT* pts, int count, int fillMode) {
    if (!pts || count < 3) return {};
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << QPointF(pts[i].x, pts[i].y);
    QPainterPath p;
    p.addPolygon(poly);
    p.closeSubpath();
    // Any mode other than WINDING fills by the odd-even rule, which leaves doubly covered parts
    // empty.
    p.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return FromPath(p);
}

}  // namespace

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Own(NewRegion(QRegion(RectOf(x1, y1, x2, y2)))); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rc) { return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : FALSE; }
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return Own(NewRegion(RoundRectRegion(RectOf(x1, y1, x2, y2), w, h)));
}
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Own(NewRegion(EllipseRegion(RectOf(x1, y1, x2, y2)))); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rc) { return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : FALSE; }
BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
    return Own(NewRegion(PolygonRegion(pts, count, fillMode)));
}

// The result goes into this object's region, so it must have been created before, even if only as
// an empty one. A null operand is passed on as a null handle.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
}

int CRgn::CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }

BOOL CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    auto d = RegionOf(m_hObject);
    if (!d) return FALSE;
    d->rgn = QRegion(RectOf(x1, y1, x2, y2));
    return TRUE;
}

// Compares the covered area, not the handles. If either side has no region the answer is FALSE,
// even when both lack one.
BOOL CRgn::EqualRgn(const CRgn* other) const {
    auto a = RegionOf(m_hObject);
    auto b = other ? RegionOf(other->m_hObject) : nullptr;
    return a && b && a->rgn == b->rgn;
}

int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }

// Tests the region's real area, not its bounding box, so a rectangle lying in a hole doesn't
// count.
BOOL CRgn::RectInRegion(LPCRECT rc) const {
    auto d = RegionOf(m_hObject);
    return d && rc && d->rgn.intersects(RectOf(rc->left, rc->top, rc->right, rc->bottom));
}

int CRgn::GetRgnBox(LPRECT rc) const { return ::GetRgnBox(*this, rc); }

// The kind is checked before the cast, so a handle to another sort of GDI object gives null.
CRgn* CRgn::FromHandle(HRGN h) { return RegionOf(h) ? static_cast<CRgn*>(Wrapper(h)) : nullptr; }

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return static_cast<HRGN>(NewRegion(QRegion(RectOf(x1, y1, x2, y2)))); }
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return static_cast<HRGN>(NewRegion(RoundRectRegion(RectOf(x1, y1, x2, y2), w, h)));
}
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) { return static_cast<HRGN>(NewRegion(EllipseRegion(RectOf(x1, y1, x2, y2)))); }
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
    return static_cast<HRGN>(NewRegion(PolygonRegion(pts, count, fillMode)));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    auto d = RegionOf(dst);
    auto ra = RegionOf(a);
    if (!d || !ra) return ERROR;
    // A copy is settled before b is looked up, because b may be null in this mode.
    if (mode == RGN_COPY) {
        d->rgn = ra->rgn;
        return Complexity(d->rgn);
    }
    auto rb = RegionOf(b);
    if (!rb) return ERROR;
    // The result is built apart and stored last, so dst may also be an operand, and an unknown
    // mode leaves it unchanged.
    QRegion r;
    switch (mode) {
    case RGN_AND: r = ra->rgn.intersected(rb->rgn); break;
    case RGN_OR: r = ra->rgn.united(rb->rgn); break;
    case RGN_XOR: r = ra->rgn.xored(rb->rgn); break;
    case RGN_DIFF: r = ra->rgn.subtracted(rb->rgn); break;
    default: return ERROR;
    }
    d->rgn = r;
    return Complexity(d->rgn);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto d = RegionOf(rgn);
    if (!d) return ERROR;
    d->rgn.translate(dx, dy);
    return Complexity(d->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto d = RegionOf(rgn);
    return d && d->rgn.contains(QPoint(x, y));
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
    auto d = RegionOf(rgn);
    if (!d || !rc) return ERROR;
    const QRect b = d->rgn.boundingRect();
    // QRect::right() is the last column inside, so the excluded edge is computed from the width: x
    // 4 and width 6 give right 10, where right() would say 9.
    if (b.isEmpty()) {
        *rc = RECT{0, 0, 0, 0};
    } else {
        *rc = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    }
    return Complexity(d->rgn);
}
