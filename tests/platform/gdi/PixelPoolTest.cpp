#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "GdiTestUtil.h"
#include "EventWait.h"
#include "platform/MessageQueue.h"
#include "platform/qt/PixelPool.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVZ3_TEST_ASAN 1
#endif
#endif

namespace {

using platform::gdi::NewRgb32Image;
using platform::gdi::PixelPoolNow;

// Windows paint through a memory bitmap made anew for every paint; the memory of the one freed
// last serves the next, and the new bitmap starts black as a new one must, whatever the old held.
TEST(PixelPool, AFreedPicturesMemoryServesTheNextOfAFittingSize) {
    void* first = nullptr;
    {
        CBitmap old;
        ASSERT_TRUE(CreateTopDownDib32(old, 400, 300, &first));
        auto* px = static_cast<std::uint32_t*>(first);
        for (int i = 0; i < 400 * 300; ++i) px[i] = 0x00FF00FFu;
    }
    struct Case {
        int w, h;
        bool dib;
        bool reused;
    };
    // The same size as DIB section and as compatible bitmap, a somewhat smaller one, then one far
    // smaller (which would keep a big block from the next big picture) and one larger.
    for (const Case& c : {Case{400, 300, true, true}, Case{400, 300, false, true}, Case{300, 250, true, true},
                          Case{120, 140, true, false}, Case{500, 300, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.dib ? " DIB section" : " compatible"));
        CBitmap bmp;
        void* bits = nullptr;
        if (c.dib) {
            ASSERT_TRUE(CreateTopDownDib32(bmp, c.w, c.h, &bits));
        } else {
            ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, c.w, c.h));
        }
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap* was = dc.SelectObject(&bmp);
        if (c.dib) {
            EXPECT_EQ(bits == first, c.reused);
        }
        int black = 0;
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 5) black += dc.GetPixel(x, y) == RGB(0, 0, 0);
        EXPECT_EQ(black, ((c.h + 6) / 7) * ((c.w + 4) / 5));
        dc.SelectObject(was);
    }
}

// A copy of the picture keeps the memory: it goes back only with the last one.
TEST(PixelPool, MemoryGoesBackWithTheLastCopyAndThePoolStaysSmall) {
    QImage a = NewRgb32Image(512, 512);
    a.fill(0xFF123456u);
    const uchar* mem = a.constBits();
    QImage b = a;
    const int before = PixelPoolNow().buffers;
    a = QImage();
    EXPECT_EQ(PixelPoolNow().buffers, before);
    EXPECT_EQ(b.pixel(511, 511), 0xFF123456u);
    b = QImage();
    EXPECT_EQ(NewRgb32Image(512, 512).constBits(), mem);

    // Many pictures of many sizes freed at once: the pool keeps only a few.
    std::vector<QImage> many;
    for (int i = 0; i < 40; ++i) many.push_back(NewRgb32Image(900 + i, 700));
    many.clear();
    EXPECT_LE(PixelPoolNow().buffers, 12);
    EXPECT_LE(PixelPoolNow().bytes, std::size_t{64} << 20);
}

long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A picture of a window that shrank or went (a pane maximised and restored) is taken by no later
// paint: its memory goes back to the system after a moment, not at the end of the session.
TEST(PixelPool, AFreedPictureNoPaintTakesLeavesTheProcess) {
    ASSERT_TRUE(platform::PumpUntil([] { return PixelPoolNow().bytes == 0; }, kEventWaitMs));
    const long before = ResidentKiB();
    constexpr int kSide = 2896;  // 32 MB of pixels
    {
        QImage big = NewRgb32Image(kSide, kSide);
        ASSERT_FALSE(big.isNull());
        big.fill(0xFF204060u);
        EXPECT_GT(ResidentKiB(), before + 30 * 1024);
    }
    EXPECT_GE(PixelPoolNow().bytes, std::size_t{kSide} * kSide * 4) << "kept for the next paint at first";
    EXPECT_TRUE(platform::PumpUntil([] { return PixelPoolNow().bytes == 0; }, kEventWaitMs));
    // The address checker's marks of the kept memory stay behind (an eighth of it).
    EXPECT_LT(ResidentKiB(), before + 6 * 1024) << before << " KiB before the picture";
}

#ifdef KVZ3_TEST_ASAN
// Memory kept for the next picture is still out of bounds for a pointer into a freed DIB
// section: a write through it is reported as the freed memory's would be.
TEST(PixelPoolDeathTest, WritingThroughAFreedDibSectionIsStillCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* bits = nullptr;
            {
                CBitmap bmp;
                if (!CreateTopDownDib32(bmp, 400, 300, &bits)) return;
            }
            static_cast<volatile std::uint32_t*>(bits)[1000] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
