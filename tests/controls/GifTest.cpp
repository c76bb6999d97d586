/*
 * Builds small GIF files in memory and checks what GifDecoder and CGifPlayer make of them. A test
 * describes its frames as rows of palette indexes in FrameSpec, MakeGif turns them into a byte
 * stream with Lzw packing the pixels, and DecoderHolder hands the bytes to a decoder. NextFrame
 * draws onto one canvas that carries over from frame to frame, so an expectation depends on how
 * many calls came before it. The player test goes through a temporary file and the message pump
 * instead.
 */
#include <gtest/gtest.h>

#include "EventWait.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "controls/ControlsTestUtil.h"
#include "controls/GifDecoder.h"
#include "controls/GifPlayer.h"
#include "platform/MessageQueue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Frame = std::vector<std::vector<int>>;  // rows of palette indexes

// A GIF LZW encoder written for the tests (string table, variable code size, clear at 4096).
Bytes Lzw(const std::vector<int>& pixels, int minCodeSize) {
    Bytes out;
    std::uint32_t acc = 0;
    int nbits = 0;
    int codeSize = minCodeSize + 1;
    const int clear = 1 << minCodeSize;
    // Packs codes lowest bit first: acc keeps the bits not yet written and whole bytes leave from
    // its low end. With 3-bit codes, 4 then 1 gives 4 | (1 << 3) = 12 with six bits waiting, so
    // the first byte appears only with the third code. At most 7 waiting bits meet a 12-bit code,
    // which fits in 32.
    const auto put = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << nbits;
        nbits += codeSize;
        while (nbits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    };
    std::map<std::string, int> table;
    // Back to the single-pixel strings. The keys are built with an explicit length because index 0
    // is a NUL character, which a C string would lose.
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < clear; ++i) table[std::string(1, static_cast<char>(i))] = i;
        codeSize = minCodeSize + 1;
    };
    reset();
    // Two codes after the single pixels are reserved: with minCodeSize 2 the pixels are 0 to 3,
    // clear is 4, the end code is 5 and the first new string gets 6.
    int next = clear + 2;
    put(clear);
    std::string w;
    for (int p : pixels) {
        const std::string wc = w + static_cast<char>(p);
        if (table.count(wc)) {
            w = wc;
            continue;
        }
        // w is in the table by now: it is empty only before the first pixel, and a single pixel is
        // found at once. This needs pixels below clear, since operator[] would quietly insert 0
        // for an unknown string.
        put(table[w]);
        if (next < 4096) {
            table[wc] = next++;
            // The width grows one entry late because the decoder's table runs one entry behind.
            // With 3-bit codes, storing string 7 makes next 8 and changes nothing; storing string
            // 8 makes next 9, and the width becomes 4 before code 8 can be written.
            if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
        } else {
            // The clear code must go out at the current width, so it is written before reset()
            // drops the width back.
            put(clear);
            reset();
            next = clear + 2;
        }
        // The pixel that broke the match is not covered by the code just written, so it starts the
        // next string.
        w = std::string(1, static_cast<char>(p));
    }
    if (!w.empty()) put(table[w]);
    put(clear + 1);
    // The last partial byte is padded with zero bits, as acc holds nothing above nbits.
    if (nbits) out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    return out;
}

// Tests fill this by position, so the order of the fields matters. rows needs at least one row,
// because MakeGif takes the width from rows[0]. delay is in hundredths of a second, transparent -1
// means no transparent index, and with control false the delay, disposal and transparent values
// are not written at all.
struct FrameSpec {
    Frame rows;
    int left = 0;
    int top = 0;
    int delay = 10;
    int disposal = 0;
    int transparent = -1;
    bool interlaced = false;
    bool control = true;
};

const std::uint8_t kPalette[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

Bytes MakeGif(int w, int h, const std::vector<FrameSpec>& frames, const char* signature = "GIF89a") {
    Bytes g(signature, signature + 6);
    // Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. Values must lie between 0
    // and 65535.
    const auto u16 = [&](int v) {
        g.push_back(static_cast<std::uint8_t>(v & 0xFF));
        g.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(w);
    u16(h);
    g.push_back(0xF1);  // global table of 4 entries
    g.push_back(0);
    g.push_back(0);
    for (const auto& c : kPalette) g.insert(g.end(), c, c + 3);
    for (const FrameSpec& f : frames) {
        if (f.control) {
            g.insert(g.end(), {0x21, 0xF9, 0x04});
            // Disposal starts at bit 2 and bit 0 says that the transparent index counts: disposal
            // 3 with a transparent index gives 12 | 1 = 13.
            g.push_back(static_cast<std::uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
            u16(f.delay);
            g.push_back(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
            g.push_back(0);
        }
        const int fh = static_cast<int>(f.rows.size());
        const int fw = static_cast<int>(f.rows[0].size());
        g.push_back(0x2C);
        u16(f.left);
        u16(f.top);
        u16(fw);
        u16(fh);
        g.push_back(f.interlaced ? 0x40 : 0);
        std::vector<int> order;
        if (f.interlaced) {
            // The four interlace passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2.
            // For 13 rows the file order is 0, 8, 4, 12, 2, 6, 10, 1, 3, 5, 7, 9, 11.
            for (int start : {0, 4, 2, 1}) {
                const int step = start == 0 ? 8 : (start == 4 ? 8 : (start == 2 ? 4 : 2));
                for (int y = start; y < fh; y += step) order.push_back(y);
            }
        } else {
            for (int y = 0; y < fh; ++y) order.push_back(y);
        }
        std::vector<int> px;
        for (int y : order) px.insert(px.end(), f.rows[static_cast<std::size_t>(y)].begin(), f.rows[static_cast<std::size_t>(y)].end());
        g.push_back(2);
        const Bytes data = Lzw(px, 2);
        // A block's length is a single byte, so the data is cut into pieces of at most 255: 600
        // bytes become 255, 255 and 90. A length of 0 ends the data, and the loop condition keeps
        // n at 1 or more until then.
        for (std::size_t i = 0; i < data.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - i);
            g.push_back(static_cast<std::uint8_t>(n));
            g.insert(g.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
        }
        g.push_back(0);
    }
    g.push_back(0x3B);
    return g;
}

Frame Fill(int w, int h, int v) { return Frame(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w), v)); }

int IndexAt(const GifDecoder* d, int x, int y) { return d->pixels[static_cast<std::size_t>(y * d->width + x)]; }

// Owns the decoder and the file bytes together. Open passes on only a pointer and a size, so the
// bytes stay in a member for the later NextFrame calls; members die after the destructor body, so
// they still exist during Free.
struct DecoderHolder {
    GifDecoder* d = GifDecoder::Create();
    Bytes file;
    ~DecoderHolder() {
        GifDecoder::Free(d);
        delete d;
    }
    bool Open(Bytes b) {
        file = std::move(b);
        return GifDecoder::Open(d, file.data(), file.size());
    }
};

// A picture with strings long enough for the table to grow past several code sizes.
Frame Pattern(int w, int h) {
    Frame f = Fill(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = ((x / 3) + (y * 7 / 5) + (x * y) % 5) % 4;
    return f;
}

class GifTest : public ControlsTest {};

TEST_F(GifTest, FramesDecodeToTheirPixels) {
    const Frame big = Pattern(60, 40);
    Frame second = Fill(60, 40, 1);
    DecoderHolder h;
    ASSERT_TRUE(h.Open(MakeGif(60, 40, {{big}, {second, 0, 0, 0}, {Fill(10, 5, 3), 20, 30, 7}})));
    EXPECT_EQ(h.d->version, 89);
    EXPECT_EQ(h.d->width, 60);
    const int first = GifDecoder::NextFrame(h.d);
    EXPECT_GE(first, 10);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(IndexAt(h.d, x, y), big[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) << x << "," << y;
    EXPECT_GE(GifDecoder::NextFrame(h.d), 1);  // delay 0 counts as 1
    EXPECT_EQ(IndexAt(h.d, 5, 5), 1);
    GifDecoder::NextFrame(h.d);
    EXPECT_EQ(IndexAt(h.d, 25, 32), 3);  // a sub-rectangle at (20, 30)
    EXPECT_EQ(IndexAt(h.d, 5, 5), 1);    // untouched outside it
    EXPECT_EQ(GifDecoder::NextFrame(h.d), -1);
    // The bitmap shows the palette colours.
    EXPECT_EQ(h.d->bits[32 * 60 + 25] & 0xFFFFFF, 0x0000FFu);
    // The canvas still shows 1 at (7, 3) from the second frame, while big[3][7] is (2 + 4 + 1) % 4
    // = 3, so the check below proves that the first frame was drawn again.
    GifDecoder::Rewind(h.d);
    GifDecoder::NextFrame(h.d);
    EXPECT_EQ(IndexAt(h.d, 7, 3), big[3][7]);
}

// The same picture comes twice, so interlacing carried over into the plain second frame would show
// as rows out of order. Thirteen rows give every pass something to do.
TEST_F(GifTest, InterlacedThenPlainFrame) {
    const Frame p = Pattern(9, 13);
    DecoderHolder h;
    FrameSpec inter{p};
    inter.interlaced = true;
    ASSERT_TRUE(h.Open(MakeGif(9, 13, {inter, {p}})));
    GifDecoder::NextFrame(h.d);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(IndexAt(h.d, x, y), p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    GifDecoder::NextFrame(h.d);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(IndexAt(h.d, x, y), p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
}

TEST_F(GifTest, DisposalAndTransparency) {
    DecoderHolder h;
    FrameSpec base{Fill(8, 8, 1)};
    // Covers columns and rows 2 to 5. Its disposal takes effect when the following frame is
    // decoded, so (3, 3) still reads 2 right after this one.
    FrameSpec restore{Fill(4, 4, 2), 2, 2, 10, 3};  // restore what was under it afterwards
    FrameSpec holes{Fill(8, 8, 3)};
    holes.rows[0][0] = 0;
    holes.transparent = 0;  // index 0 leaves the pixel as it is
    FrameSpec solid{Fill(8, 8, 0)};  // no transparency: every pixel is overwritten
    ASSERT_TRUE(h.Open(MakeGif(8, 8, {base, restore, holes, solid})));
    GifDecoder::NextFrame(h.d);
    GifDecoder::NextFrame(h.d);
    EXPECT_EQ(IndexAt(h.d, 3, 3), 2);
    GifDecoder::NextFrame(h.d);
    EXPECT_EQ(IndexAt(h.d, 0, 0), 1);  // transparent: the restored picture shows through
    EXPECT_EQ(IndexAt(h.d, 3, 3), 3);
    GifDecoder::NextFrame(h.d);
    EXPECT_EQ(IndexAt(h.d, 0, 0), 0);
}

TEST_F(GifTest, SignaturesAndBadData) {
    DecoderHolder h;
    EXPECT_TRUE(h.Open(MakeGif(2, 2, {{Fill(2, 2, 1)}}, "GIF89A")));
    EXPECT_FALSE(h.Open(MakeGif(2, 2, {{Fill(2, 2, 1)}}, "GIF90a")));
    DecoderHolder old;
    // The default delay of 10 stays out of the file because control is false, so the 1 expected
    // below can only come from the decoder.
    ASSERT_TRUE(old.Open(MakeGif(2, 2, {{Fill(2, 2, 1), 0, 0, 10, 0, -1, false, false}}, "GIF87a")));
    EXPECT_EQ(old.d->version, 87);
    // No control block: delay 1; the answer adds the decoding time, a millisecond or more on a
    // busy machine.
    EXPECT_GE(GifDecoder::NextFrame(old.d), 1);
    EXPECT_EQ(old.d->delay, 1);
    // Every cut of a valid file decodes without reading past its end.
    const Bytes whole = MakeGif(20, 20, {{Pattern(20, 20)}, {Fill(5, 5, 2), 3, 3}});
    for (std::size_t n = 0; n < whole.size(); ++n) {
        DecoderHolder cut;
        // The cut gets a buffer of its own: with a pointer into whole, a read past the cut would
        // land on valid bytes and go unnoticed.
        cut.file.assign(whole.begin(), whole.begin() + static_cast<long>(n));
        if (!GifDecoder::Open(cut.d, cut.file.data(), cut.file.size())) continue;
        // The file has two frames; the limit of 4 ends the loop even if the decoder never reports
        // the end.
        for (int i = 0; i < 4 && GifDecoder::NextFrame(cut.d) >= 0; ++i) {}
    }
}

// Binary mode keeps bytes equal to a newline from being translated, and the unnamed stream is
// closed before the path is returned, so the player finds a complete file.
std::string WriteTemp(const Bytes& b, const char* name) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
    return path.string();
}

TEST_F(GifTest, PlayerPassesAndTicks) {
    HostWnd host(100, 100);
    CGifPlayer player;
    player.AddTarget(host.GetSafeHwnd(), CRect(0, 0, 8, 8));
    // Two frames: one pass, then the animation stops on the last frame.
    ASSERT_EQ(player.LoadFile(CString(WriteTemp(MakeGif(8, 8, {{Fill(8, 8, 1), 0, 0, 1}, {Fill(8, 8, 2), 0, 0, 1}}), "kvz_two.gif").c_str())), 0);
    player.Play();
    EXPECT_TRUE(player.IsTicking());
    ASSERT_TRUE(platform::PumpUntil([&] { return !player.IsTicking(); }, kEventWaitMs));
    EXPECT_EQ(player.GetPassCounter(), -1);
    // A later file of three frames starts its passes afresh and keeps looping.
    ASSERT_EQ(player.LoadFile(CString(WriteTemp(MakeGif(8, 8, {{Fill(8, 8, 1), 0, 0, 1}, {Fill(8, 8, 2), 0, 0, 1}, {Fill(8, 8, 3), 0, 0, 1}}), "kvz_three.gif").c_str())), 0);
    player.Play();
    // The result is not checked here because a timeout shows in the next line: the counter would
    // not be below -1. The two-frame file ended at exactly -1 and stopped; this one goes lower and
    // keeps ticking.
    platform::PumpUntil([&] { return player.GetPassCounter() < 0; }, kEventWaitMs);
    EXPECT_LT(player.GetPassCounter(), -1);
    EXPECT_TRUE(player.IsTicking());
    player.Stop();
    EXPECT_FALSE(player.IsTicking());
    EXPECT_NE(player.LoadFile(u"/nonexistent/load.gif"), 0);
}

}  // namespace
