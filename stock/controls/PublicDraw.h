// Process-wide fonts, colours, bitmaps and a 16x16 image list shared by the program's windows,
// and small text and line drawing helpers that use them.
#pragma once

#include <array>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/ImageList.h"
#include "platform/WinUser.h"

class CGridCtrl;

// One text to draw: alignment 0 right, 2 centred, anything else left; font kind 0 F1, 1 F18,
// 3 F6, 4 F15, 5 F16, anything else F5.
struct PublicTextItem {
    CString text;
    CRect rect;
    int align = 1;
    int fontKind = -1;
    BOOL multiLine = FALSE;
};

class CPublicDraw {
public:
    static CPublicDraw* GetInstance();
    virtual ~CPublicDraw();

    // Colour kinds 0-38; kinds 12 and 13 are the configured rise and fall colours at each call.
    COLORREF GetColor(int kind) const;
    // Font kinds 0-23; 11-14 give the caller's default. Kinds 1, 2 and 10 follow the language at
    // each call; kind 3 keeps the language of the moment the holder was built.
    CFont* GetFont(CFont* def, int kind);
    // Bitmap kinds 0-98: a loaded bitmap, an empty one (callers test the handle) or the default.
    CBitmap* GetBitmap(CBitmap* def, int kind);
    CImageList* GetImageList() { return &m_imageList; }

    void DrawText(PublicTextItem item, COLORREF colour, CDC* dc);
    void DrawLine(CDC* dc, COLORREF colour, int x1, int y1, int x2, int y2);

    // Gives a grid the shared look: header bitmap and height, alternate rows, font, lines,
    // colours, columns widened to the client width. A null grid is ignored.
    void ApplyGridSkin(CGridCtrl* grid);

    // Where the rise and fall colours come from (the configuration, once it is there).
    using RiseFallSource = COLORREF (*)(bool rise);
    static void SetRiseFallSource(RiseFallSource source);

    int m_nSkin = 1;

private:
    CPublicDraw();
    static bool IsEnglish();
    CFont m_fonts[19];  // F1..F18 at their numbers; [0] unused
    CFont m_fontF17;    // built with the language of construction
    std::array<CBitmap, 30> m_bitmaps;
    CBitmap m_empty;
    CImageList m_imageList;
    CBitmap* Loaded(UINT id);
};
