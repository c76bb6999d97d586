// Cursors read from .cur files: a PNG or a 32-bit bitmap picture with its hot spot loads and can
// be set; a missing, foreign, truncated or inconsistent file is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Cursor.h"
#include "platform/Utf.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, the byte order of cursor files: 0x0102 becomes 02 01. Bits above the
// sixteenth are dropped by the casts.
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A cursor file of one entry with the given picture bytes.
Bytes CurFile(const Bytes& picture, unsigned hotX, unsigned hotY, unsigned type = 2) {
    Bytes b;
    Put16(b, 0);
    Put16(b, type);
    Put16(b, 1);
    // The entry claims 16 x 16 whatever the picture is, so the refusal of hot spot (2, 0) on the 2
    // x 2 PNG must come from the picture's real size.
    b.push_back(16);
    b.push_back(16);
    b.push_back(0);
    b.push_back(0);
    Put16(b, hotX);
    Put16(b, hotY);
    Put32(b, static_cast<std::uint32_t>(picture.size()));
    // The picture begins right after the 6-byte header and the single 16-byte entry: 6 + 16 = 22.
    Put32(b, 22);
    b.insert(b.end(), picture.begin(), picture.end());
    return b;
}

// A 16 x 16 32-bit bitmap as a cursor entry holds it: the header gives twice the height.
Bytes Dib() {
    Bytes b;
    Put32(b, 40);
    Put32(b, 16);
    // Twice 16 rows, since the format counts the colour rows and the mask rows together. No mask
    // is appended here, and the picture is still expected to load.
    Put32(b, 32);
    Put16(b, 1);
    Put16(b, 32);
    // Six zero fields fill the header: 16 bytes are written so far, and 6 * 4 more make the 40
    // announced.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int i = 0; i < 16 * 16; ++i) Put32(b, 0xFF000000u | static_cast<std::uint32_t>(i));
    return b;
}

// A 2 x 2 opaque black PNG.
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
                    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00,
                    0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x60, 0x60, 0xF8, 0x0F, 0xC5, 0x10,
                    0x06, 0x00, 0x1D, 0xF4, 0x03, 0xFD, 0x20, 0xE0, 0x59, 0x27, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
                    0x44, 0xAE, 0x42, 0x60, 0x82};

class CursorFileTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kvz3-cursors-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    HCURSOR Load(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path p = dir / name;
        // The stream is a temporary, so the file is flushed and closed before the loader opens it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return LoadCursorFromFileW(platform::Utf8ToUtf16(p.string()).c_str());
    }
};

TEST_F(CursorFileTest, PictureAndHotSpotLoadAndCanBeSet) {
    for (const Bytes& file : {CurFile(kPng, 0, 0), CurFile(Dib(), 7, 9)}) {
        HCURSOR c = Load("good.cur", file);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, LoadCursor(nullptr, IDC_ARROW)) << "not mistaken for a system cursor";
        SetCursor(c);
        EXPECT_EQ(GetCursor(), c);
        // The arrow goes back first, so the cursor being destroyed is no longer the current one.
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        EXPECT_TRUE(DestroyCursor(c));
        EXPECT_FALSE(DestroyCursor(c)) << "freed once";
    }
}

TEST_F(CursorFileTest, BadFilesAreRefused) {
    Bytes truncated = CurFile(Dib(), 1, 1);
    // The whole file is 22 + 40 + 1024 = 1086 bytes. Cut to 986, it still has an entry promising
    // 1064 picture bytes from offset 22.
    truncated.resize(truncated.size() - 100);
    Bytes shortDib = Dib();
    // Byte 8 is the low byte of the height, after the 4-byte header size and the 4-byte width, so
    // 32 becomes 31.
    shortDib[8] = 31;  // an odd doubled height
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"an icon, not a cursor", CurFile(kPng, 0, 0, 1)},
        {"picture past the end", truncated},
        {"hot spot outside the picture", CurFile(kPng, 2, 0)},
        {"odd bitmap height", CurFile(shortDib, 0, 0)},
        {"not a picture", CurFile(Bytes(64, 0x11), 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(Load("bad.cur", c.bytes), nullptr) << c.what;
    EXPECT_EQ(LoadCursorFromFileW(u"/nonexistent/kvz3/none.cur"), nullptr);
}

}  // namespace
