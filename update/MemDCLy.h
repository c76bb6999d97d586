// Off-screen drawing surface of the update window and its buttons: drawing goes into a bitmap
// the size of the target rectangle, copied to the target in one step at the end.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

namespace updater {

class CMemDCLy : public CDC {
public:
    // size: the bitmap's size when it differs from the rectangle's.
    CMemDCLy(CDC* target, const CRect& rect, const CSize* size = nullptr);
    ~CMemDCLy() override;
    CMemDCLy(const CMemDCLy&) = delete;
    CMemDCLy& operator=(const CMemDCLy&) = delete;

private:
    CDC* m_pTarget;
    CRect m_rect;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
};

}  // namespace updater
