// Image lists: equal-sized images cut from bitmap strips, with a mask colour that drawing leaves
// out (ILD_TRANSPARENT) or fills with the background (ILD_NORMAL).
#pragma once

#include <memory>

#include "platform/GdiTypes.h"
#include "platform/Geometry.h"

class CBitmap;
class CDC;

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Cuts the bitmap into cx-wide images; pixels of the mask colour become transparent when the
    // list was created with ILC_MASK. Returns the index of the first new image, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(CBitmap* bitmap, CBitmap* mask);
    BOOL Draw(CDC* dc, int image, POINT pt, UINT style);
    int GetImageCount() const;
    BOOL GetImageSize(int* cx, int* cy) const;
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const;
    operator HIMAGELIST() const { return GetSafeHandle(); }
    HIMAGELIST m_hImageList = nullptr;

    struct Data;

private:
    std::unique_ptr<Data> m_data;
};
