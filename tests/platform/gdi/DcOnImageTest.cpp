/*
 * Checks that a DC attached to a QImage draws into that image's pixels, shifted by an origin and
 * cut by a clip, and that a handle outliving its DC is refused. The image is read after the DC's
 * scope has closed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/Dc.h"
#include "platform/qt/DcOnImage.h"

namespace {

TEST(DcOnImage, DrawsAtTheOriginWithinTheClip) {
    QImage img(50, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        CDC dc;
        // The clip is in the DC's own coordinates: 8 x 6 at origin (10, 5) covers image columns 10
        // to 17 and rows 5 to 10. The pixel checks below sit on both sides of those edges.
        platform::qt::AttachDcToImage(dc, &img, QPoint(10, 5), QRegion(0, 0, 8, 6));
        EXPECT_EQ(CDC::FromHandle(dc.GetSafeHdc()), &dc);
        CRect box;
        dc.GetClipBox(&box);
        EXPECT_EQ(box, CRect(0, 0, 8, 6));
        dc.FillSolidRect(0, 0, 100, 100, RGB(255, 0, 0));
        dc.MoveTo(0, 0);
        dc.LineTo(3, 0);
    }
    EXPECT_EQ(img.pixel(10, 5) & 0xFFFFFF, 0x000000u);  // the line's first pixel, in black
    EXPECT_EQ(img.pixel(17, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(18, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(17, 11) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(9, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(12, 5) >> 24, 0xFFu);  // window images stay opaque
}

TEST(DcOnImage, AStaleHandleIsANoOp) {
    HDC stale = nullptr;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        stale = dc.GetSafeHdc();
        EXPECT_EQ(CDC::FromHandle(stale), &dc);
    }
    EXPECT_EQ(CDC::FromHandle(stale), nullptr);
    EXPECT_FALSE(LineTo(stale, 5, 5));
    EXPECT_EQ(GetPixel(stale, 0, 0), CLR_INVALID);
    CDC never;  // not created: drawing does nothing
    EXPECT_FALSE(never.LineTo(3, 3));
    EXPECT_EQ(never.GetPixel(0, 0), CLR_INVALID);
}

}  // namespace
