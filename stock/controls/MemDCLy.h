// Flicker-free painting: drawing goes into a bitmap the size of the target rectangle, copied to
// the target in one step when the object goes out of scope.
#pragma once

#include "platform/Dc.h"
#include "platform/Geometry.h"

class CMemDCLy : public CDC {
public:
    // The flag is accepted for callers that pass it; it changes nothing.
    CMemDCLy(CDC* dc, const CRect& rect, BOOL flag = FALSE);
    ~CMemDCLy() override;
    CMemDCLy(const CMemDCLy&) = delete;
    CMemDCLy& operator=(const CMemDCLy&) = delete;

    // Set: the copy reads the bitmap from the rectangle's top-left instead of (0, 0).
    int m_bOffset = 0;

private:
    CBitmap* m_pBitmap = nullptr;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pDC = nullptr;
    CRect m_rect;
};
