// Points, sizes and rectangles with the Windows layout (LONG fields) and the MFC helpers.
// A rectangle holds the pixels from left/top up to, but not including, right/bottom.
#pragma once

#include <algorithm>

#include "platform/WinTypes.h"

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINTS {
    SHORT x;
    SHORT y;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

class CSize;
class CRect;

// Adds no fields or virtual functions, so it keeps the layout of POINT; CRect::TopLeft and
// BottomRight depend on that.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // Unpacks a mouse message: x sits in the low word and y in the high word, both signed.
    // 0xFFFE0005 gives (5, -2); negative values occur left of or above the origin.
    explicit CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} {}

    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void SetPoint(int x_, int y_) { x = x_, y = y_; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint& operator+=(POINT p) { return Offset(p), *this; }
    CPoint& operator-=(POINT p) { return Offset(-p.x, -p.y), *this; }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator-(POINT p) const { return CPoint(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    inline CPoint& operator+=(SIZE s);
    inline CPoint& operator-=(SIZE s);
    inline CPoint operator+(SIZE s) const;
    inline CPoint operator-(SIZE s) const;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    CSize(SIZE s) : SIZE(s) {}
    explicit CSize(POINT p) : SIZE{p.x, p.y} {}
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    CSize& operator+=(SIZE s) { return cx += s.cx, cy += s.cy, *this; }
    CSize& operator-=(SIZE s) { return cx -= s.cx, cy -= s.cy, *this; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    void SetSize(int x, int y) { cx = x, cy = y; }
};

inline CPoint& CPoint::operator+=(SIZE s) { return Offset(s.cx, s.cy), *this; }
inline CPoint& CPoint::operator-=(SIZE s) { return Offset(-s.cx, -s.cy), *this; }
inline CPoint CPoint::operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
inline CPoint CPoint::operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // Null gives a zero rectangle here, while CopyRect with null leaves the old coordinates.
    CRect(LPCRECT r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT tl, POINT br) : RECT{tl.x, tl.y, br.x, br.y} {}

    // Negative when the sides are swapped; NormalizeRect puts them in order.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views left and top as a point in place, so writing through it moves that corner alone and
    // changes the size. Use MoveToXY to keep the size.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Division truncates towards zero: 0 to 5 gives 2, -3 to 0 gives -1.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsRectEmpty: (5, 5, 5, 9) is empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Neighbours that share an edge never both claim a pixel, because the right and bottom edges
    // are left out. With swapped sides nothing is inside.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT r) {
        if (r) *static_cast<RECT*>(this) = *r;
    }
    // Compares coordinates, so two empty rectangles at different places are unequal. Null is never
    // equal.
    bool EqualRect(LPCRECT r) const {
        return r && left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    // Both opposite sides move, so the width grows by 2 * x: (10, 10, 20, 20) inflated by 2 and 3
    // becomes (8, 7, 22, 23).
    void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // The fields of r serve as four separate margins, not as a position.
    void InflateRect(LPCRECT r) {
        if (r) left -= r->left, top -= r->top, right += r->right, bottom += r->bottom;
    }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    // Not clamped: a width of 4 deflated by 3 becomes -2, which IsRectEmpty reports as empty.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(LPCRECT r) {
        if (r) left += r->left, top += r->top, right -= r->right, bottom -= r->bottom;
    }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    void OffsetRect(int x, int y) { left += x, top += y, right += x, bottom += y; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // right must be moved first, while left still holds the old value. Going from 10..30 to x = 5,
    // right becomes 25, then left 5, and the width stays 20.
    void MoveToX(int x) { right += x - left, left = x; }
    void MoveToY(int y) { bottom += y - top, top = y; }
    void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    // Needed for a rectangle whose corners were given in reverse, since IsRectEmpty, PtInRect and
    // IntersectRect treat swapped sides as empty.
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Both return false and leave an empty rectangle when the result is empty.
    bool IntersectRect(LPCRECT a, LPCRECT b) {
        if (!a || !b) return SetRectEmpty(), false;
        // The result is built aside, so a or b may be this rectangle. Rectangles that only touch,
        // such as 0..10 and 10..20, give left = right = 10 and count as empty.
        const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                     std::min(a->bottom, b->bottom)};
        if (r.right <= r.left || r.bottom <= r.top) return SetRectEmpty(), false;
        *static_cast<RECT*>(this) = r;
        return true;
    }
    // Gives the smallest rectangle around both, gaps included: (0, 0, 10, 10) and (20, 20, 30, 30)
    // give (0, 0, 30, 30). An empty input is ignored, so its coordinates cannot stretch the
    // result.
    bool UnionRect(LPCRECT a, LPCRECT b) {
        const bool ea = !a || a->right <= a->left || a->bottom <= a->top;
        const bool eb = !b || b->right <= b->left || b->bottom <= b->top;
        if (ea && eb) return SetRectEmpty(), false;
        if (ea) return CopyRect(b), true;
        if (eb) return CopyRect(a), true;
        SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom));
        return true;
    }
    // Only a strip that spans a full side can be cut off, as the rest must still be one rectangle.
    // From (0, 0, 10, 10), taking (0, 0, 4, 10) leaves (4, 0, 10, 10), while (3, 0, 6, 10) or a
    // corner piece removes nothing.
    bool SubtractRect(LPCRECT a, LPCRECT b) {
        if (!a) return SetRectEmpty(), false;
        CopyRect(a);
        if (!b) return !IsRectEmpty();
        CRect i;
        if (!i.IntersectRect(a, b)) return !IsRectEmpty();
        if (i.top == top && i.bottom == bottom) {
            // Full cover also lands here: left moves onto right, and the check at the end turns
            // the result into a zero rectangle and false.
            if (i.left == left) left = i.right;
            else if (i.right == right) right = i.left;
        } else if (i.left == left && i.right == right) {
            if (i.top == top) top = i.bottom;
            else if (i.bottom == bottom) bottom = i.top;
        }
        if (IsRectEmpty()) return SetRectEmpty(), false;
        return true;
    }

    bool operator==(const RECT& r) const { return EqualRect(&r); }
    bool operator!=(const RECT& r) const { return !EqualRect(&r); }
    CRect& operator=(const RECT& r) { return CopyRect(&r), *this; }
    CRect& operator+=(POINT p) { return OffsetRect(p), *this; }
    CRect& operator-=(POINT p) { return OffsetRect(-p.x, -p.y), *this; }
    CRect& operator+=(SIZE s) { return OffsetRect(s), *this; }
    CRect& operator-=(SIZE s) { return OffsetRect(-s.cx, -s.cy), *this; }
    // With a rectangle pointer, += and -= grow and shrink by margins; with a point or a size they
    // shift the rectangle instead.
    CRect& operator+=(LPCRECT r) { return InflateRect(r), *this; }
    CRect& operator-=(LPCRECT r) { return DeflateRect(r), *this; }
    // No overlap leaves all zeros, so the old position is lost.
    CRect& operator&=(const RECT& r) {
        const CRect a(*this);
        IntersectRect(&a, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r) {
        const CRect a(*this);
        UnionRect(&a, &r);
        return *this;
    }
    CRect operator+(POINT p) const { CRect r(*this); return r += p; }
    CRect operator-(POINT p) const { CRect r(*this); return r -= p; }
    CRect operator+(SIZE s) const { CRect r(*this); return r += s; }
    CRect operator-(SIZE s) const { CRect r(*this); return r -= s; }
    CRect operator+(LPCRECT x) const { CRect r(*this); return r += x; }
    CRect operator-(LPCRECT x) const { CRect r(*this); return r -= x; }
    CRect operator&(const RECT& x) const { CRect r; r.IntersectRect(this, &x); return r; }
    CRect operator|(const RECT& x) const { CRect r; r.UnionRect(this, &x); return r; }
};

inline BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
    if (!r) return FALSE;
    *r = RECT{l, t, rr, b};
    return TRUE;
}
inline BOOL PtInRect(const RECT* r, POINT p) { return r && CRect(*r).PtInRect(p); }
// Null counts as empty and gives TRUE, whereas PtInRect answers FALSE for it.
inline BOOL IsRectEmpty(const RECT* r) { return !r || CRect(*r).IsRectEmpty(); }
inline BOOL InflateRect(LPRECT r, int x, int y) {
    if (!r) return FALSE;
    r->left -= x, r->top -= y, r->right += x, r->bottom += y;
    return TRUE;
}
inline BOOL OffsetRect(LPRECT r, int x, int y) {
    if (!r) return FALSE;
    r->left += x, r->top += y, r->right += x, r->bottom += y;
    return TRUE;
}
// out may be a or b, because the result is formed in a local first. Without an overlap it is still
// written, as zeros.
inline BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out) return FALSE;
    CRect r;
    const bool ok = r.IntersectRect(a, b);
    *out = r;
    return ok;
}
// One null or empty input is accepted: the other is copied to out and the result is TRUE.
inline BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out) return FALSE;
    CRect r;
    const bool ok = r.UnionRect(a, b);
    *out = r;
    return ok;
}
// Two null pointers do not compare equal; the answer is FALSE.
inline BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && CRect(*a).EqualRect(b); }
inline BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
inline BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
