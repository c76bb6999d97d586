// Anti-aliased lines written straight into a pixel buffer.
#include <gtest/gtest.h>

#include <vector>

#include "chart/TGraphics.h"

namespace {

struct Buffer {
    int w, h;
    std::vector<std::uint32_t> px;
    Buffer(int w_, int h_, std::uint32_t fill = 0) : w(w_), h(h_), px(static_cast<std::size_t>(w_ * h_), fill) {}
    CTGraphics Drawer(int ox = 0, int oy = 0) {
        CTGraphics g;
        g.m_pBits = px.data();
        g.m_nWidth = w;
        g.m_nHeight = h;
        g.m_nOffsetX = ox;
        g.m_nOffsetY = oy;
        return g;
    }
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

constexpr COLORREF kRed = RGB(255, 0, 0);  // 0x0000FF as COLORREF, 0xFF0000 as a pixel

TEST(TGraphics, HorizontalLineIsOneRowOfFullColour) {
    Buffer b(20, 10);
    b.Drawer().DrawLine(2, 4, 12, 4, kRed);
    for (int x = 2; x <= 12; ++x) {
        EXPECT_EQ(b.At(x, 4), 0xFF0000u) << x;
        EXPECT_EQ(b.At(x, 5), 0u) << x;
    }
    EXPECT_EQ(b.At(1, 4), 0u);
    EXPECT_EQ(b.At(13, 4), 0u);
}

TEST(TGraphics, DiagonalIsCrispAndDirectionDoesNotMatter) {
    Buffer a(20, 20), b(20, 20);
    a.Drawer().DrawLine(1, 1, 10, 10, kRed);
    b.Drawer().DrawLine(10, 10, 1, 1, kRed);
    EXPECT_EQ(a.px, b.px);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(a.At(i, i), 0xFF0000u) << i;
    // A shallow rising segment given either way sets the same pixels.
    Buffer c(30, 20), d(30, 20);
    c.Drawer().DrawLine(2, 15, 25, 3, kRed);
    d.Drawer().DrawLine(25, 3, 2, 15, kRed);
    EXPECT_EQ(c.px, d.px);
}

TEST(TGraphics, HalfwayPositionSplitsTheColour) {
    // From (0,0) to (2,1): the middle column lies exactly between rows 0 and 1.
    Buffer b(4, 4, 0x000000);
    b.Drawer().DrawLine(0, 0, 2, 1, RGB(200, 100, 50));
    // Pixel layout 0x00RRGGBB; each channel is the truncated half of the line colour.
    EXPECT_EQ(b.At(1, 0), 0x643219u);
    EXPECT_EQ(b.At(1, 1), 0x643219u);
}

TEST(TGraphics, StaysInsideTheBuffer) {
    Buffer b(10, 10);
    // Offsets place the window; the part beyond the buffer's edge is skipped, not wrapped.
    b.Drawer(5, 0).DrawLine(0, 2, 40, 2, kRed);
    for (int x = 5; x < 10; ++x) EXPECT_EQ(b.At(x, 2), 0xFF0000u);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.At(x, 2), 0u);
    EXPECT_EQ(b.At(0, 3), 0u);  // no wrap onto the next row
    b.Drawer().DrawLine(3, 5, 3, 400, kRed);
    EXPECT_EQ(b.At(3, 9), 0xFF0000u);
    CTGraphics empty;
    empty.DrawLine(0, 0, 5, 5, kRed);  // no buffer: nothing happens
}

}  // namespace
