// Double buffer of the grid's paint: draws into a memory bitmap of the target's clip box and
// copies it back when it goes out of scope. Printing targets are drawn directly.
#pragma once

#include "platform/Dc.h"

class XCMemDC : public CDC {
public:
    explicit XCMemDC(CDC* target, bool printing = false);
    ~XCMemDC() override;
    XCMemDC* operator->() { return this; }
    // The DC the painting goes to (this, or the target when printing).
    CDC* Get() { return m_bMemDC ? this : m_pDC; }

private:
    CDC* m_pDC;
    CRect m_rect;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    bool m_bMemDC = false;
};
