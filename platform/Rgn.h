// Regions in device coordinates: rectangles (right and bottom excluded), rounded rectangles,
// ellipses and polygons, combined with the RGN_* operations.
#pragma once

#include "platform/GdiObject.h"

// The Create methods give the object a new region; CombineRgn, CopyRgn, SetRectRgn and OffsetRgn
// alter the one it already has and fail without it.
class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT rc);
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreateEllipticRgnIndirect(LPCRECT rc);
    BOOL CreatePolygonRgn(const POINT* pts, int count, int fillMode);
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* src);
    BOOL SetRectRgn(int x1, int y1, int x2, int y2);
    // rc is read unchecked and must not be null, whereas the Indirect creators answer FALSE for
    // null.
    BOOL SetRectRgn(LPCRECT rc) { return SetRectRgn(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL EqualRgn(const CRgn* other) const;
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(LPCRECT rc) const;
    int GetRgnBox(LPRECT rc) const;
    // The object keeps its handle, so the value handed out must not outlive the region.
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN h);
};

// These four return a new handle that no CRgn object owns; the caller has to see to its release.
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, LPRECT rc);
