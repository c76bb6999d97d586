#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GdiTestUtil.h"

namespace {

TEST(DcPixels, ColorrefIsRedGreenBlueAndPixelsAreBgrInMemory) {
    DibCanvas c(8, 8);
    c.dc.FillSolidRect(0, 0, 4, 4, RGB(0x12, 0x34, 0x56));
    const std::uint8_t* p = c.bits;
    EXPECT_EQ(p[0], 0x56);  // blue first, as in a Windows DIB
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x12);
    EXPECT_EQ(c.dc.GetPixel(1, 1), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(c.dc.SetPixel(6, 6, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(c.At(6, 6), RGB(1, 2, 3));
    EXPECT_EQ(c.dc.GetPixel(100, 100), CLR_INVALID);
}

TEST(DcPixels, RectanglesLeaveOutRightAndBottomEdges) {
    DibCanvas c(20, 20);
    CRect rc(2, 3, 6, 8);
    CBrush blue(kBlue);
    c.dc.FillRect(&rc, &blue);
    EXPECT_EQ(c.InkBox(kWhite), rc);

    DibCanvas r(20, 20);
    CPen red(PS_SOLID, 1, kRed);
    r.dc.SelectObject(&red);
    r.dc.SelectObject(&blue);
    r.dc.Rectangle(2, 2, 10, 8);
    EXPECT_EQ(r.InkBox(kWhite), CRect(2, 2, 10, 8));
    EXPECT_EQ(r.At(2, 2), kRed);
    EXPECT_EQ(r.At(9, 7), kRed);   // last column and row are the outline
    EXPECT_EQ(r.At(5, 4), kBlue);  // inside
    EXPECT_EQ(r.At(10, 4), kWhite);

    // A null pen makes the filled area one pixel smaller, as GDI does.
    DibCanvas n(20, 20);
    n.dc.SelectStockObject(NULL_PEN);
    n.dc.SelectObject(&blue);
    n.dc.Rectangle(2, 2, 10, 8);
    EXPECT_EQ(n.InkBox(kWhite), CRect(2, 2, 9, 7));

    DibCanvas f(20, 20);
    CRect fr(1, 1, 7, 5);
    f.dc.FrameRect(&fr, &blue);
    EXPECT_EQ(f.InkBox(kWhite), fr);
    EXPECT_EQ(f.At(3, 3), kWhite);
    EXPECT_EQ(f.Count(kBlue), 2 * 6 + 2 * 2);

    DibCanvas e(20, 20);
    e.dc.SelectObject(&red);
    e.dc.Ellipse(2, 2, 12, 10);
    const CRect box = e.InkBox(kWhite);
    EXPECT_GE(box.left, 2);
    EXPECT_LE(box.right, 12);
    EXPECT_LE(box.bottom, 10);

    DibCanvas d(20, 20);
    d.dc.Draw3dRect(2, 2, 6, 5, kRed, kBlue);
    EXPECT_EQ(d.InkBox(kWhite), CRect(2, 2, 8, 7));
    EXPECT_EQ(d.At(2, 2), kRed);
    EXPECT_EQ(d.At(7, 6), kBlue);
    EXPECT_EQ(d.At(7, 2), kBlue);
    EXPECT_EQ(d.At(2, 6), kBlue);
}

struct LineCase {
    POINT from, to;
};

TEST(DcPixels, LineToLeavesOutItsLastPixel) {
    const LineCase cases[] = {
        {{1, 1}, {9, 1}}, {{9, 2}, {1, 2}}, {{3, 0}, {3, 9}}, {{0, 0}, {7, 7}}, {{8, 1}, {2, 4}}, {{5, 5}, {5, 5}},
    };
    for (const auto& lc : cases) {
        DibCanvas c(12, 12);
        c.dc.MoveTo(lc.from.x, lc.from.y);
        c.dc.LineTo(lc.to.x, lc.to.y);
        const int len = std::max(std::abs(lc.to.x - lc.from.x), std::abs(lc.to.y - lc.from.y));
        SCOPED_TRACE(testing::Message() << lc.from.x << "," << lc.from.y << " -> " << lc.to.x << "," << lc.to.y);
        EXPECT_EQ(c.Count(kBlack), len);
        EXPECT_EQ(c.At(lc.to.x, lc.to.y), kWhite);
        if (len > 0) { EXPECT_EQ(c.At(lc.from.x, lc.from.y), kBlack); }
        EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(lc.to.x, lc.to.y));
    }
    // A closed polyline covers its corners exactly once.
    DibCanvas p(12, 12);
    const POINT tri[] = {{1, 1}, {8, 1}, {8, 8}, {1, 1}};
    p.dc.Polyline(tri, 4);
    EXPECT_EQ(p.At(1, 1), kBlack);
    EXPECT_EQ(p.At(8, 1), kBlack);
    EXPECT_EQ(p.At(8, 8), kBlack);
}

// Level and upright lines through a clip with a hole (a region of several rectangles): drawn up
// to the hole's edges and never inside it, the last pixel left out whichever way they run.
TEST(DcPixels, LevelAndUprightLinesKeepToAClipWithAHole) {
    const CRect hole(10, 8, 20, 14);
    const LineCase cases[] = {{{0, 10}, {30, 10}}, {{29, 11}, {0, 11}}, {{12, 0}, {12, 30}}, {{13, 29}, {13, 0}},
                              {{25, 3}, {25, 3}}};
    for (const auto& lc : cases) {
        DibCanvas c(30, 30);
        c.dc.ExcludeClipRect(hole.left, hole.top, hole.right, hole.bottom);
        c.dc.MoveTo(lc.from.x, lc.from.y);
        c.dc.LineTo(lc.to.x, lc.to.y);
        SCOPED_TRACE(testing::Message() << lc.from.x << "," << lc.from.y << " -> " << lc.to.x << "," << lc.to.y);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool onLine = lc.from.y == lc.to.y
                                        ? y == lc.from.y && x != lc.to.x && x >= std::min(lc.from.x, lc.to.x) && x <= std::max(lc.from.x, lc.to.x)
                                        : x == lc.from.x && y != lc.to.y && y >= std::min(lc.from.y, lc.to.y) && y <= std::max(lc.from.y, lc.to.y);
                const bool want = onLine && !hole.PtInRect(CPoint(x, y));
                ASSERT_EQ(c.At(x, y), want ? kBlack : kWhite) << x << "," << y;
            }
    }
}

// Many two-point lines in one PolyPolyline (upright ones take a row-by-row short cut) leave the
// pixels of drawing them one by one: either direction, zero length, off the picture, under a
// clip of one rectangle or with a hole, at a moved origin, and with pens the short cut leaves to
// the general path (dotted, wide, XOR) or a sloping line among the upright ones.
TEST(DcPixels, PolyPolylineOfUprightLinesIsTheLinesOneByOne) {
    struct Case {
        const char* name;
        std::vector<POINT> pts;  // pairs
        int penStyle, penWidth, rop;
        CRect clip;  // empty: none
        bool hole;
        POINT origin;
    };
    const std::vector<POINT> grid = {{3, 0}, {3, 40}, {7, 39}, {7, 2},  {11, 5}, {11, 5},  {15, -10}, {15, 60},
                                     {19, 20}, {19, 21}, {-2, 0}, {-2, 30}, {45, 0}, {45, 30}, {23, 30}, {23, 10}};
    std::vector<POINT> many;  // more short lines than rows: drawn one by one
    for (int x = 0; x < 40; ++x) many.insert(many.end(), {POINT{x, 10 + x % 7}, POINT{x, 14 + x % 5}});
    std::vector<POINT> sloped = grid;
    sloped.insert(sloped.end(), {POINT{1, 1}, POINT{30, 35}});
    const Case cases[] = {
        {"solid", grid, PS_SOLID, 1, R2_COPYPEN, {}, false, {0, 0}},
        {"one-rectangle clip", grid, PS_SOLID, 1, R2_COPYPEN, CRect(5, 4, 21, 33), false, {0, 0}},
        {"clip with a hole", grid, PS_SOLID, 1, R2_COPYPEN, CRect(6, 8, 20, 14), true, {0, 0}},
        {"moved origin", grid, PS_SOLID, 1, R2_COPYPEN, CRect(2, 3, 30, 30), false, {4, -3}},
        {"many short lines", many, PS_SOLID, 1, R2_COPYPEN, {}, false, {0, 0}},
        {"a sloping line among them", sloped, PS_SOLID, 1, R2_COPYPEN, {}, false, {0, 0}},
        {"dotted", grid, PS_DOT, 1, R2_COPYPEN, {}, false, {0, 0}},
        {"wide", grid, PS_SOLID, 3, R2_COPYPEN, {}, false, {0, 0}},
        {"xor", grid, PS_SOLID, 1, R2_XORPEN, {}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto setUp = [&](DibCanvas& canvas, CPen& pen) {
            canvas.dc.FillSolidRect(0, 0, 10, 40, kBlue);  // something under the lines for XOR
            canvas.dc.SelectObject(&pen);
            canvas.dc.SetROP2(c.rop);
            if (!c.clip.IsRectEmpty()) {
                if (c.hole) canvas.dc.ExcludeClipRect(&c.clip);
                else canvas.dc.IntersectClipRect(&c.clip);
            }
            canvas.dc.SetViewportOrg(c.origin.x, c.origin.y);
        };
        DibCanvas one(40, 40), all(40, 40);
        CPen pen1(c.penStyle, c.penWidth, kRed), pen2(c.penStyle, c.penWidth, kRed);
        setUp(one, pen1);
        setUp(all, pen2);
        for (std::size_t i = 0; i + 1 < c.pts.size(); i += 2) {
            one.dc.MoveTo(c.pts[i].x, c.pts[i].y);
            one.dc.LineTo(c.pts[i + 1].x, c.pts[i + 1].y);
        }
        const std::vector<DWORD> counts(c.pts.size() / 2, 2);
        all.dc.MoveTo(1, 2);
        EXPECT_TRUE(all.dc.PolyPolyline(c.pts.data(), counts.data(), static_cast<int>(counts.size())));
        EXPECT_EQ(all.dc.GetCurrentPosition(), CPoint(1, 2));
        DibCanvas blank(40, 40);
        blank.dc.FillSolidRect(0, 0, 10, 40, kBlue);
        EXPECT_NE(all.Snapshot(), blank.Snapshot()) << "the lines left ink";
        EXPECT_EQ(all.Snapshot(), one.Snapshot());
    }
}

// A row recoloured behind a picture: only the pixels of the background colour change, within the
// clip (here two rectangles and one) and, dashed, only the first `dash` of every 2 * dash pixels
// counted from the row's start.
TEST(DcPixels, RecolorRowChangesOnlyBackgroundPixelsInTheClipAndDashes) {
    const COLORREF bg = RGB(10, 20, 30), put = RGB(200, 100, 50), ink = RGB(1, 2, 3);
    struct Case {
        int x1, x2, dash;
        bool twoRects;
    };
    for (const Case& k : {Case{3, 37, 0, false}, Case{3, 37, 3, false}, Case{5, 40, 2, true}, Case{0, 29, 0, true}, Case{7, 8, 3, false}}) {
        DibCanvas c(40, 4, bg);
        for (int x = 0; x < 40; x += 4) c.dc.SetPixel(x, 1, ink);  // already drawn: left alone
        CRgn clip;
        if (k.twoRects) {
            CRgn b;
            clip.CreateRectRgn(0, 0, 12, 4);
            b.CreateRectRgn(20, 0, 33, 4);
            clip.CombineRgn(&clip, &b, RGN_OR);
        } else {
            clip.CreateRectRgn(1, 0, 38, 4);
        }
        c.dc.SelectClipRgn(&clip);
        c.dc.RecolorRow(1, k.x1, k.x2, bg, put, k.dash);
        c.dc.SelectClipRgn(nullptr);
        for (int x = 0; x < 40; ++x) {
            const bool inClip = k.twoRects ? (x < 12 || (x >= 20 && x < 33)) : (x >= 1 && x < 38);
            const bool inDash = k.dash <= 0 || (x - k.x1) % (2 * k.dash) < k.dash;
            const COLORREF before = x % 4 == 0 ? ink : bg;
            const COLORREF want = x >= k.x1 && x < k.x2 && inClip && inDash && before == bg ? put : before;
            EXPECT_EQ(c.At(x, 1), want) << "x " << x << " from " << k.x1 << " to " << k.x2 << " dash " << k.dash;
            EXPECT_EQ(c.At(x, 0), bg);
            EXPECT_EQ(c.At(x, 2), bg);
        }
    }
}

TEST(DcPixels, XorAndNotXorDrawingTwiceRestoresThePixels) {
    for (int rop : {R2_NOTXORPEN, R2_XORPEN, R2_NOT}) {
        DibCanvas c(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) c.dc.SetPixel(x, y, RGB(x * 6, y * 8, (x * y) & 0xFF));
        const auto before = c.Snapshot();
        CPen pen(PS_SOLID, 1, RGB(0x30, 0x80, 0xC0));
        CPen wide(PS_SOLID, 3, RGB(0x90, 0x10, 0x40));
        CPen dotted(PS_DOT, 1, RGB(0x10, 0x20, 0x30));
        CBrush brush(RGB(0x55, 0xAA, 0x11));
        c.dc.SelectObject(&brush);
        c.dc.SetROP2(rop);
        auto draw = [&] {
            c.dc.SelectObject(&pen);
            c.dc.MoveTo(0, 0);
            c.dc.LineTo(39, 29);
            c.dc.Rectangle(5, 5, 20, 15);
            c.dc.SelectObject(&wide);
            c.dc.MoveTo(2, 25);
            c.dc.LineTo(35, 3);
            c.dc.SelectObject(&dotted);
            c.dc.MoveTo(0, 20);
            c.dc.LineTo(39, 20);
        };
        draw();
        SCOPED_TRACE(rop);
        EXPECT_NE(c.Snapshot(), before);
        if (rop == R2_NOTXORPEN) { EXPECT_EQ(c.At(1, 1), RGB(~(6 ^ 0x30) & 0xFF, ~(8 ^ 0x80) & 0xFF, ~(1 ^ 0xC0) & 0xFF)); }
        draw();
        EXPECT_EQ(c.Snapshot(), before);
    }
}

TEST(DcPixels, ClipRectanglesViewportOriginAndSaveRestore) {
    DibCanvas c(40, 40);
    c.dc.IntersectClipRect(10, 10, 20, 20);
    c.dc.FillSolidRect(0, 0, 40, 40, kRed);
    EXPECT_EQ(c.InkBox(kWhite), CRect(10, 10, 20, 20));

    DibCanvas v(40, 40);
    v.dc.SetViewportOrg(5, 7);
    v.dc.FillSolidRect(0, 0, 3, 2, kRed);
    EXPECT_EQ(v.InkBox(kWhite), CRect(5, 7, 8, 9));
    EXPECT_EQ(v.dc.GetPixel(0, 0), kRed);  // logical coordinates
    // The clip rectangle is logical at the time it is set and stays put when the origin moves.
    v.dc.IntersectClipRect(0, 0, 10, 10);
    CRect box;
    v.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 10, 10));
    v.dc.OffsetViewportOrg(-5, -7);
    v.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(5, 7, 15, 17));

    DibCanvas s(40, 40);
    const int level = s.dc.SaveDC();
    s.dc.SetViewportOrg(10, 10);
    s.dc.IntersectClipRect(0, 0, 5, 5);
    s.dc.SetTextColor(kRed);
    EXPECT_TRUE(s.dc.RestoreDC(level));
    EXPECT_EQ(s.dc.GetViewportOrg(), CPoint(0, 0));
    EXPECT_EQ(s.dc.GetTextColor(), kBlack);
    s.dc.FillSolidRect(0, 0, 40, 40, kBlue);
    EXPECT_EQ(s.Count(kBlue), 40 * 40);
    EXPECT_FALSE(s.dc.RestoreDC(-1));  // nothing saved any more

    DibCanvas x(30, 30);
    x.dc.ExcludeClipRect(10, 10, 20, 20);
    x.dc.FillSolidRect(0, 0, 30, 30, kRed);
    EXPECT_EQ(x.Count(kWhite), 100);
    EXPECT_EQ(x.At(10, 10), kWhite);
    EXPECT_EQ(x.At(20, 20), kRed);

    DibCanvas r(30, 30);
    CRgn rgn;
    rgn.CreateEllipticRgn(0, 0, 30, 30);
    r.dc.SelectClipRgn(&rgn);
    rgn.OffsetRgn(100, 100);  // the DC keeps its own copy
    r.dc.FillSolidRect(0, 0, 30, 30, kRed);
    EXPECT_EQ(r.At(15, 15), kRed);
    EXPECT_EQ(r.At(0, 0), kWhite);
    EXPECT_EQ(r.At(29, 29), kWhite);
    r.dc.SelectClipRgn(nullptr);
    r.dc.FillSolidRect(0, 0, 1, 1, kRed);
    EXPECT_EQ(r.At(0, 0), kRed);
}

// Lines, fills, frames and single-line text drawn under a clip (one rectangle, two rectangles,
// empty, with a moved origin) leave exactly the unclipped picture inside the clip and nothing
// outside it: the one-rectangle and text short cuts must not change a pixel.
TEST(DcPixels, ClippedDrawingIsTheUnclippedPictureCut) {
    auto draw = [](CDC& dc) {
        CPen red(PS_SOLID, 1, kRed);
        CPen* old = dc.SelectObject(&red);
        const POINT zigzag[6] = {{2, 40}, {15, 3}, {30, 55}, {44, 10}, {58, 58}, {70, 20}};
        dc.Polyline(zigzag, 6);
        dc.MoveTo(75, 0);
        dc.LineTo(75, 60);
        dc.MoveTo(0, 30);
        dc.LineTo(80, 30);
        const POINT frame[5] = {{5, 5}, {20, 5}, {20, 25}, {5, 25}, {5, 5}};
        dc.Polyline(frame, 5);
        dc.FillSolidRect(40, 35, 12, 20, kBlue);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kBlack);
        RECT clipped{8, 44, 60, 58};
        dc.DrawText(u"Gold 2031.5", -1, &clipped, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        RECT loose{50, 2, 52, 16};
        dc.DrawText(u"Ấp 7", -1, &loose, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        dc.SelectObject(old);
    };
    DibCanvas whole(80, 60);
    draw(whole.dc);
    const auto reference = whole.Snapshot();
    ASSERT_GT(80 * 60 - whole.Count(kWhite), 200) << "the picture has ink";

    struct Case {
        const char* name;
        std::vector<RECT> parts;  // the clip's rectangles (logical, before the origin moves)
        POINT origin;
    };
    const Case cases[] = {
        {"one rectangle", {{10, 8, 47, 50}}, {0, 0}},
        {"a strip through the text", {{30, 0, 36, 60}}, {0, 0}},
        {"two rectangles", {{0, 0, 12, 60}, {50, 20, 80, 48}}, {0, 0}},
        {"a row just above a text line", {{0, 40, 80, 45}}, {0, 0}},
        {"empty", {}, {0, 0}},
        {"moved origin", {{12, 6, 40, 30}}, {-3, 4}},
    };
    for (const Case& c : cases) {
        DibCanvas cut(80, 60);
        CRgn rgn;
        rgn.CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : c.parts) {
            CRgn part;
            part.CreateRectRgnIndirect(&r);
            rgn.CombineRgn(&rgn, &part, RGN_OR);
        }
        cut.dc.SelectClipRgn(&rgn);
        cut.dc.SetViewportOrg(c.origin.x, c.origin.y);
        // Drawn at the moved origin: the reference is drawn the same way.
        DibCanvas ref(80, 60);
        ref.dc.SetViewportOrg(c.origin.x, c.origin.y);
        draw(ref.dc);
        draw(cut.dc);
        const auto want = c.origin.x == 0 && c.origin.y == 0 ? reference : ref.Snapshot();
        const auto got = cut.Snapshot();
        int wrong = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool in = rgn.PtInRegion(x, y) != 0;
                const std::uint32_t expect = in ? want[static_cast<std::size_t>(y * 80 + x)] : 0xFFFFFFu;
                if (got[static_cast<std::size_t>(y * 80 + x)] != expect && wrong++ < 3)
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y << (in ? " inside" : " outside");
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// Sloped lines inside a one-rectangle clip take a walk without a test per pixel; under the same
// clip with a small hole (a region of several rectangles) every pixel is tested. Outside the
// hole both must leave the same pixels, for every direction and slope, steep and shallow, at a
// moved origin, and for segments that leave the rectangle (those fall back to the tested walk).
TEST(DcPixels, SlopedLinesInsideOneClipRectangleAreThePixelsOfTheTestedWalk) {
    constexpr int kW = 90, kH = 70;
    std::uint32_t seed = 7;
    auto next = [&](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    std::vector<POINT> pts;
    for (int i = 0; i < 300; ++i) pts.push_back(POINT{next(-10, kW + 10), next(-10, kH + 10)});
    // Every octant from one centre, and runs of neighbouring points as a chart's lines have.
    for (int a = 0; a < 16; ++a) {
        pts.push_back(POINT{45, 35});
        pts.push_back(POINT{45 + (a % 4 - 2) * 9 + a, 35 + (a / 4 - 2) * 7 + a % 3});
    }
    for (int x = 2; x < kW - 2; ++x) pts.push_back(POINT{x, 35 + ((x * 37) % 29) - 14});
    struct Case {
        const char* name;
        RECT clip;  // in device pixels, as a selected clip is; the tested walk gets it less the hole
        RECT hole;
        POINT origin;
    };
    const Case cases[] = {
        {"whole picture", {0, 0, kW, kH}, {0, 0, 2, 2}, {0, 0}},
        {"inner rectangle", {12, 9, 71, 58}, {40, 30, 42, 33}, {0, 0}},
        {"moved origin", {5, 5, 80, 60}, {77, 57, 80, 60}, {-4, 3}},
    };
    for (const Case& c : cases) {
        DibCanvas fast(kW, kH), tested(kW, kH);
        CRgn one, holed, hole;
        one.CreateRectRgnIndirect(&c.clip);
        hole.CreateRectRgnIndirect(&c.hole);
        holed.CreateRectRgn(0, 0, 0, 0);
        holed.CombineRgn(&one, &hole, RGN_DIFF);
        fast.dc.SelectClipRgn(&one);
        tested.dc.SelectClipRgn(&holed);
        for (DibCanvas* canvas : {&fast, &tested}) {
            CPen red(PS_SOLID, 1, kRed);
            CPen* old = canvas->dc.SelectObject(&red);
            canvas->dc.SetViewportOrg(c.origin.x, c.origin.y);
            canvas->dc.Polyline(pts.data(), static_cast<int>(pts.size()));
            canvas->dc.SelectObject(old);
        }
        ASSERT_GT(fast.Count(kRed), 500) << c.name;
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (!CRect(c.hole).PtInRect(CPoint(x, y)) && fast.At(x, y) != tested.At(x, y) && wrong++ < 3)
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(DcPixels, HatchBrushUsesBackgroundOnlyWhenOpaque) {
    DibCanvas o(16, 16);
    CBrush hatch(HS_HORIZONTAL, kRed);
    o.dc.SetBkColor(kBlue);
    CRect rc(0, 0, 16, 16);
    o.dc.FillRect(&rc, &hatch);
    EXPECT_EQ(o.Count(kRed) + o.Count(kBlue), 256);
    EXPECT_GT(o.Count(kRed), 0);

    DibCanvas t(16, 16);
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.SelectObject(&hatch);
    t.dc.SelectStockObject(NULL_PEN);
    t.dc.Rectangle(0, 0, 17, 17);
    EXPECT_EQ(t.Count(kRed) + t.Count(kWhite), 256);
    EXPECT_GT(t.Count(kWhite), 0);
}

TEST(DcPixels, StretchBltCopiesScalesMirrorsAndRepeatsTheSourceEdge) {
    // A 4 x 2 source whose every pixel differs.
    DibCanvas src(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.dc.SetPixel(x, y, RGB(10 + x, 20 + y, 30));
    const auto source = [&](int x, int y) { return RGB(10 + x, 20 + y, 30); };
    const struct {
        const char* name;
        int x, y, w, h, xs, ys, ws, hs;
        std::function<COLORREF(int, int)> expected;  // at a target pixel inside the drawn rectangle
    } cases[] = {
        {"same size", 1, 1, 4, 2, 0, 0, 4, 2, [&](int x, int y) { return source(x - 1, y - 1); }},
        {"same size, part of the source", 0, 0, 2, 1, 2, 1, 2, 1, [&](int x, int y) { return source(x + 2, y + 1); }},
        {"twice as large", 0, 0, 8, 4, 0, 0, 4, 2, [&](int x, int y) { return source(x / 2, y / 2); }},
        {"mirrored", 4, 0, -4, 2, 0, 0, 4, 2, [&](int x, int y) { return source(3 - x, y); }},
        {"half", 0, 0, 2, 1, 0, 0, 4, 2, [&](int x, int y) { return source(x * 2, y * 2); }},
        // The same size but reaching past the source's right edge: its last column repeats.
        {"past the edge", 0, 0, 4, 2, 2, 0, 4, 2, [&](int x, int y) { return source(std::min(x + 2, 3), y); }},
    };
    for (const auto& c : cases) {
        DibCanvas t(10, 6, kWhite);
        ASSERT_TRUE(t.dc.StretchBlt(c.x, c.y, c.w, c.h, &src.dc, c.xs, c.ys, c.ws, c.hs, SRCCOPY)) << c.name;
        CRect drawn(c.x, c.y, c.x + c.w, c.y + c.h);
        drawn.NormalizeRect();
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                if (drawn.PtInRect(CPoint(x, y)))
                    EXPECT_EQ(t.At(x, y), c.expected(x, y)) << c.name << " at " << x << "," << y;
                else
                    EXPECT_EQ(t.At(x, y), kWhite) << c.name << " at " << x << "," << y;
            }
    }
}

}  // namespace
