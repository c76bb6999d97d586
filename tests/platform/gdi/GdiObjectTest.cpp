/*
 * Exercises pens, fonts, regions and bitmaps through their wrapper classes and the plain GDI
 * functions, checking return values as well as pixels. SelectObject hands back the previous
 * object, which the caller keeps to restore later, and a selected pen has to outlive its wrapper.
 * Region tests probe single points and bounding boxes on either side of an edge. The bitmap test
 * writes palette indices through a DIB section's pointer and reads the colours back after a blit.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "GdiTestUtil.h"
#include "platform/SysColor.h"

namespace {

TEST(GdiObjects, LogfontKeepsTheWindowsLayout) {
    // Five 4-byte fields take 20 bytes and eight single-byte ones follow, so the face name starts
    // at 28; its 32 two-byte characters end at 92. The character set is the fourth of the single
    // bytes, hence 23.
    EXPECT_EQ(sizeof(LOGFONTW), 92u);
    EXPECT_EQ(offsetof(LOGFONTW, lfWeight), 16u);
    EXPECT_EQ(offsetof(LOGFONTW, lfCharSet), 23u);
    EXPECT_EQ(offsetof(LOGFONTW, lfFaceName), 28u);

    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 900, 0, FW_SEMIBOLD, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, 0, u"宋体"));
    LOGFONTW lf{};
    ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfWeight, FW_SEMIBOLD);
    EXPECT_EQ(lf.lfCharSet, CHINESEBIG5_CHARSET);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"宋体");
}

TEST(GdiObjects, SelectObjectReturnsThePreviousObject) {
    DibCanvas c(10, 10);
    CPen a(PS_SOLID, 1, kRed), b(PS_SOLID, 1, kBlue);
    CPen* original = c.dc.SelectObject(&a);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(c.dc.SelectObject(&b), &a);
    // Putting the original pen back also means that neither a nor b is still selected when it is
    // destroyed at the end of the test.
    EXPECT_EQ(c.dc.SelectObject(original), &b);
    EXPECT_EQ(c.dc.GetCurrentPen(), original);
    // Unusable arguments change nothing and return null.
    CPen empty;
    EXPECT_EQ(c.dc.SelectObject(&empty), nullptr);
    EXPECT_EQ(c.dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);
    EXPECT_EQ(c.dc.GetCurrentPen(), original);
    // A made-up handle has to be turned down by value; following it as a pointer would read an
    // arbitrary address.
    EXPECT_EQ(c.dc.SelectObject(static_cast<HGDIOBJ>(reinterpret_cast<void*>(0x1234))), nullptr);
}

TEST(GdiObjects, AnObjectDeletedWhileSelectedKeepsDrawing) {
    DibCanvas c(10, 10);
    CPen* original = nullptr;
    {
        CPen red(PS_SOLID, 1, kRed);
        original = c.dc.SelectObject(&red);
    }  // destroyed while selected
    // The CPen is gone by now, so the line comes out red only if the DC holds on to the pen itself
    // and not to its wrapper.
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(5, 0);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_NE(c.dc.SelectObject(original), nullptr);  // a wrapper of the dead pen, still valid
    EXPECT_EQ(c.dc.GetCurrentPen(), original);
}

TEST(GdiObjects, StockObjectsAndSystemColours) {
    EXPECT_NE(GetStockObject(NULL_BRUSH), nullptr);
    EXPECT_EQ(GetStockObject(NULL_BRUSH), GetStockObject(HOLLOW_BRUSH));
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetStockObject(999), nullptr);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

struct CombineCase {
    int mode;
    bool in10, in30, in50;  // points (10,10), (30,30), (50,50)
    int kind;
};

TEST(GdiRegions, CombineAndHitTest) {
    // a = [0,40) x [0,40), b = [20,60) x [20,60): (10,10) only in a, (30,30) in both, (50,50) only in b.
    const CombineCase cases[] = {
        {RGN_OR, true, true, true, COMPLEXREGION},
        {RGN_AND, false, true, false, SIMPLEREGION},
        {RGN_XOR, true, false, true, COMPLEXREGION},
        {RGN_DIFF, true, false, false, COMPLEXREGION},
    };
    // AND leaves the single square [20,40) x [20,40), hence SIMPLEREGION; DIFF leaves an L shape,
    // which takes more than one rectangle.
    for (const auto& cc : cases) {
        CRgn a, b, r;
        a.CreateRectRgn(0, 0, 40, 40);
        b.CreateRectRgn(20, 20, 60, 60);
        // CombineRgn writes into a region that already exists, so r starts out as an empty one.
        r.CreateRectRgn(0, 0, 0, 0);
        SCOPED_TRACE(cc.mode);
        EXPECT_EQ(r.CombineRgn(&a, &b, cc.mode), cc.kind);
        EXPECT_EQ(!!r.PtInRegion(10, 10), cc.in10);
        EXPECT_EQ(!!r.PtInRegion(30, 30), cc.in30);
        EXPECT_EQ(!!r.PtInRegion(50, 50), cc.in50);
    }
    CRgn rect;
    rect.CreateRectRgn(5, 5, 15, 10);
    EXPECT_TRUE(rect.PtInRegion(14, 9));
    EXPECT_FALSE(rect.PtInRegion(15, 9));  // right and bottom edges are outside
    EXPECT_FALSE(rect.PtInRegion(14, 10));
    CRect box;
    EXPECT_EQ(rect.OffsetRgn(10, 1), SIMPLEREGION);
    rect.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(15, 6, 25, 11));

    CRgn round;
    round.CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(round.PtInRegion(0, 0));  // the corner is cut
    EXPECT_TRUE(round.PtInRegion(10, 0));
    EXPECT_TRUE(round.PtInRegion(10, 10));

    CRgn tri;
    const POINT pts[] = {{0, 0}, {20, 0}, {0, 20}};
    tri.CreatePolygonRgn(pts, 3, ALTERNATE);
    // The sloping side runs along x + y = 20: (2,2) lies well inside it and (15,15) beyond it.
    EXPECT_TRUE(tri.PtInRegion(2, 2));
    EXPECT_FALSE(tri.PtInRegion(15, 15));

    CRgn unset, target;
    target.CreateRectRgn(0, 0, 1, 1);
    // A source that was never created makes the call fail, and the target must keep the pixel it
    // had.
    EXPECT_EQ(target.CombineRgn(&unset, &tri, RGN_OR), ERROR);
    EXPECT_TRUE(target.PtInRegion(0, 0));
}

TEST(GdiRegions, FillAndFrameStayInsideTheRegion) {
    DibCanvas c(30, 30);
    CRgn rgn;
    rgn.CreateRoundRectRgn(2, 2, 28, 20, 8, 8);
    CBrush red(kRed), blue(kBlue);
    c.dc.FillRgn(&rgn, &red);
    // Framing comes after filling because the frame lies inside the region and has to cover the
    // red along its edge.
    c.dc.FrameRgn(&rgn, &blue, 1, 1);
    CRect box;
    rgn.GetRgnBox(&box);
    EXPECT_EQ(c.InkBox(kWhite), box);
    EXPECT_EQ(c.At(15, 10), kRed);
    EXPECT_EQ(c.At(15, 2), kBlue);
    EXPECT_EQ(c.At(15, 19), kBlue);
    EXPECT_EQ(c.At(2, 2), kWhite);
}

TEST(GdiBitmaps, GetBitmapDescribesDibSections) {
    // BITMAPINFO declares just one colour, so room for a full 256-entry palette is allocated
    // behind the header, zeroed.
    BITMAPINFO* bi = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = 5;
    // A negative height asks for top-down rows, so row 0 comes first in memory; GetBitmap still
    // reports 3.
    bi->bmiHeader.biHeight = -3;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = 8;
    bi->bmiHeader.biClrUsed = 2;
    bi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    (&bi->bmiColors[0])[1] = RGBQUAD{0xFF, 0x00, 0x00, 0};  // blue
    CBitmap pal;
    void* bits = nullptr;
    ASSERT_TRUE(pal.CreateDIBSection(bi, &bits));
    // Freed before the bitmap is used: the blue pixel below appears only if the palette was copied
    // on creation.
    free(bi);
    BITMAP bm{};
    ASSERT_EQ(pal.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 8);
    EXPECT_EQ(bm.bmWidthBytes, 8);  // rows padded to 4 bytes
    EXPECT_EQ(bm.bmBits, bits);
    // Written through the pointer, shown through the palette.
    static_cast<std::uint8_t*>(bits)[1 * 8 + 2] = 1;
    DibCanvas c(5, 3);
    CDC src;
    src.CreateCompatibleDC(nullptr);
    src.SelectObject(&pal);
    c.dc.BitBlt(0, 0, 5, 3, &src, 0, 0, SRCCOPY);
    // Byte 1 * 8 + 2 is row 1, column 2, and its index 1 picks blue; untouched bytes stay at index
    // 0, black.
    EXPECT_EQ(c.At(2, 1), kBlue);
    EXPECT_EQ(c.At(0, 0), kBlack);

    CBitmap compat;
    ASSERT_TRUE(compat.CreateCompatibleBitmap(&c.dc, 7, 4));
    compat.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);

    BITMAPINFO bad{};
    bad.bmiHeader.biWidth = -5;
    bad.bmiHeader.biHeight = 3;
    bad.bmiHeader.biBitCount = 32;
    CBitmap none;
    // Starts non-null, so the null check below shows that the failed call itself cleared it.
    void* nb = reinterpret_cast<void*>(1);
    EXPECT_FALSE(none.CreateDIBSection(&bad, &nb));
    EXPECT_EQ(nb, nullptr);
}

}  // namespace
