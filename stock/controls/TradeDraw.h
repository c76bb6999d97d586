// Fonts, bitmaps and a 16x16 image list of the trade windows; the main toolbar creates it once.
#pragma once

#include <array>

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/ImageList.h"

class CTradeDraw {
public:
    // Creates the instance on the first call; later calls keep the first.
    static CTradeDraw* Create();
    // Null until created.
    static CTradeDraw* GetInstance();
    virtual ~CTradeDraw();

    // Font kinds 0-6; any other kind gives the 0 font, never the default.
    CFont* GetFont(CFont* def, int kind);
    CBitmap* GetBitmapById(UINT id);
    CImageList* GetImageList() { return &m_imageList; }

private:
    CTradeDraw();
    std::array<CFont, 7> m_fonts;
    std::array<CBitmap, 27> m_bitmaps;
    CImageList m_imageList;
};
