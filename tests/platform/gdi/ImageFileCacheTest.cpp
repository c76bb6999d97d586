#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>

#include "GdiTestUtil.h"
#include "platform/GdiPlus.h"
#include "platform/qt/ImageFileCache.h"

namespace {

using platform::gdi::ImageFileCache;

// Writes a picture of one colour; the file keeps its inode when rewritten under the same name.
void WritePicture(const QString& path, int w, int h, QColor colour, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(img.save(&f, format));
}

// Moves the file's modification time forward, as a rewrite within the same clock tick might not.
void TouchForward(const QString& path, int seconds) {
    struct stat st {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0), 0);
}

// The bitmap's top-left pixel as drawn onto a canvas.
COLORREF Drawn(CBitmap& bmp) {
    DibCanvas c(4, 4, RGB(1, 2, 3));
    CDC mem;
    EXPECT_TRUE(mem.CreateCompatibleDC(nullptr));
    CBitmap* old = mem.SelectObject(&bmp);
    c.dc.BitBlt(0, 0, 4, 4, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
    return c.At(0, 0);
}

class ImageFileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ImageFileCache::Clear();
    }
    std::u16string Path(const QString& name) const { return dir.filePath(name).toStdU16String(); }
    QTemporaryDir dir;
};

TEST_F(ImageFileCacheTest, AFileLoadedAgainIsDecodedOnceAndAChangedFileShowsItsNewPicture) {
    const QString file = dir.filePath("pic.bmp");
    WritePicture(file, 8, 6, QColor(200, 10, 10), "BMP");
    CBitmap a, b;
    ASSERT_TRUE(a.LoadFromFile(Path("pic.bmp").c_str()));
    ASSERT_TRUE(b.LoadFromFile(Path("pic.bmp").c_str()));
    EXPECT_EQ(ImageFileCache::Entries(), 1u);
    EXPECT_EQ(Drawn(b), RGB(200, 10, 10));

    // Same name and size, new pixels and a later time: decoded again.
    WritePicture(file, 8, 6, QColor(10, 200, 10), "BMP");
    TouchForward(file, 5);
    CBitmap c;
    ASSERT_TRUE(c.LoadFromFile(Path("pic.bmp").c_str()));
    EXPECT_EQ(Drawn(c), RGB(10, 200, 10));
    EXPECT_EQ(c.GetBitmapDimension(), CSize(8, 6));
    // Another size under the same name.
    WritePicture(file, 3, 9, QColor(10, 10, 200), "BMP");
    CBitmap d;
    ASSERT_TRUE(d.LoadFromFile(Path("pic.bmp").c_str()));
    EXPECT_EQ(d.GetBitmapDimension(), CSize(3, 9));
    EXPECT_EQ(Drawn(d), RGB(10, 10, 200));
    // The bitmaps loaded earlier keep their pictures.
    EXPECT_EQ(Drawn(a), RGB(200, 10, 10));
    EXPECT_EQ(ImageFileCache::Entries(), 1u);

    // A file gone is an error, not the picture it once held.
    ASSERT_TRUE(QFile::remove(file));
    CBitmap gone;
    EXPECT_FALSE(gone.LoadFromFile(Path("pic.bmp").c_str()));
}

TEST_F(ImageFileCacheTest, DrawingIntoALoadedBitmapLeavesTheNextLoadAlone) {
    WritePicture(dir.filePath("btn.png"), 6, 6, QColor(30, 60, 90), "PNG");
    CBitmap first;
    ASSERT_TRUE(first.LoadFromFile(Path("btn.png").c_str()));
    {
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
        CBitmap* old = mem.SelectObject(&first);
        mem.FillSolidRect(0, 0, 6, 6, RGB(255, 255, 0));
        mem.SelectObject(old);
    }
    // Writing through the DIB's own bits as well.
    BITMAP bm{};
    ASSERT_TRUE(first.GetBitmap(&bm));
    ASSERT_NE(bm.bmBits, nullptr);
    std::memset(bm.bmBits, 0, static_cast<std::size_t>(bm.bmWidthBytes) * bm.bmHeight);
    CBitmap second;
    ASSERT_TRUE(second.LoadFromFile(Path("btn.png").c_str()));
    EXPECT_EQ(Drawn(second), RGB(30, 60, 90));
    EXPECT_EQ(Drawn(first), RGB(0, 0, 0));
}

TEST_F(ImageFileCacheTest, GdiplusImagesShareTheDecodedFramesAndReportFailuresAsBefore) {
    WritePicture(dir.filePath("tool.png"), 5, 7, QColor(0, 128, 255), "PNG");
    std::unique_ptr<Gdiplus::Image> a(Gdiplus::Image::FromFile(Path("tool.png").c_str()));
    std::unique_ptr<Gdiplus::Image> b(Gdiplus::Image::FromFile(Path("tool.png").c_str()));
    ASSERT_EQ(a->GetLastStatus(), Gdiplus::Ok);
    ASSERT_EQ(b->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(b->GetWidth(), 5u);
    EXPECT_EQ(b->GetHeight(), 7u);
    EXPECT_EQ(ImageFileCache::Entries(), 1u);
    // A bitmap of the same file is another decoding (no alpha premultiplying), kept apart.
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadFromFile(Path("tool.png").c_str()));
    EXPECT_EQ(ImageFileCache::Entries(), 2u);

    std::unique_ptr<Gdiplus::Image> missing(Gdiplus::Image::FromFile(Path("none.png").c_str()));
    EXPECT_EQ(missing->GetLastStatus(), Gdiplus::FileNotFound);
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    std::unique_ptr<Gdiplus::Image> bad(Gdiplus::Image::FromFile(Path("junk.png").c_str()));
    EXPECT_EQ(bad->GetLastStatus(), Gdiplus::UnknownImageFormat);
    CBitmap badBmp;
    EXPECT_FALSE(badBmp.LoadFromFile(Path("junk.png").c_str()));
    EXPECT_EQ(ImageFileCache::Entries(), 2u);  // failures are not kept
}

TEST_F(ImageFileCacheTest, TheCacheStaysWithinItsBound) {
    // Each picture a fifth of the bound: the oldest go as new ones come.
    const int side = 1024;
    const std::size_t each = static_cast<std::size_t>(side) * side * 4;
    ASSERT_LE(each, ImageFileCache::kMaxBytes / 4);
    const int count = static_cast<int>(ImageFileCache::kMaxBytes / each) + 3;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("big%1.bmp").arg(i);
        WritePicture(dir.filePath(name), side, side, QColor(i, 0, 0), "BMP");
        CBitmap bmp;
        ASSERT_TRUE(bmp.LoadFromFile(Path(name).c_str()));
        EXPECT_LE(ImageFileCache::Bytes(), ImageFileCache::kMaxBytes);
    }
    EXPECT_LT(ImageFileCache::Entries(), static_cast<std::size_t>(count));
    // The newest is still kept: loading it again adds nothing.
    const std::size_t before = ImageFileCache::Entries();
    CBitmap again;
    ASSERT_TRUE(again.LoadFromFile(Path(QString("big%1.bmp").arg(count - 1)).c_str()));
    EXPECT_EQ(ImageFileCache::Entries(), before);
    EXPECT_EQ(Drawn(again), RGB(count - 1, 0, 0));
}

// A one-colour RGB picture as PNG and BMP bytes, made here: Qt's own writer would load the image
// plugins this test looks for.
std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}
void PutBigEndian(QByteArray& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}
void PutLittleEndian(QByteArray& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
QByteArray PngBytes(int w, int h, QColor c) {
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        rows.append('\0');
        for (int x = 0; x < w; ++x) rows.append(static_cast<char>(c.red())).append(static_cast<char>(c.green())).append(static_cast<char>(c.blue()));
    }
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const QByteArray& data) {
        PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
        const QByteArray body = QByteArray(type, 4) + data;
        out.append(body);
        PutBigEndian(out, Crc32(body));
    };
    QByteArray ihdr;
    PutBigEndian(ihdr, static_cast<std::uint32_t>(w));
    PutBigEndian(ihdr, static_cast<std::uint32_t>(h));
    ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", qCompress(rows).mid(4));  // a zlib stream after Qt's length prefix
    chunk("IEND", {});
    return out;
}
QByteArray BmpBytes(int w, int h, QColor c) {
    const int stride = (w * 3 + 3) / 4 * 4;
    QByteArray out("BM");
    PutLittleEndian(out, static_cast<std::uint32_t>(54 + stride * h), 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 54, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(w), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(h), 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 24, 2);
    for (int i = 0; i < 6; ++i) PutLittleEndian(out, 0, 4);
    for (int y = 0; y < h; ++y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) row.append(static_cast<char>(c.blue())).append(static_cast<char>(c.green())).append(static_cast<char>(c.red()));
        row.append(QByteArray(stride - row.size(), '\0'));
        out.append(row);
    }
    return out;
}
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Pictures whose first bytes name their format go to that decoder without every image plugin
// being loaded to be asked (the SVG one brings Qt SVG with it); the file's name decides nothing.
bool ImagePluginsLoaded() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("imageformats/");
}

// A suite of its own, so that the test runs in a process where no earlier test has asked the
// plugins about a file of unknown format.
class ImageFilePlugins : public ImageFileCacheTest {};

TEST_F(ImageFilePlugins, KnownFormatsAreDecodedWithoutLoadingTheImagePlugins) {
    if (ImagePluginsLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the image plugins";
    WriteBytes(dir.filePath("a.png"), PngBytes(4, 4, QColor(1, 2, 3)));
    WriteBytes(dir.filePath("b.bmp"), BmpBytes(4, 4, QColor(4, 5, 6)));
    WriteBytes(dir.filePath("png-named.bmp"), PngBytes(4, 4, QColor(7, 8, 9)));
    CBitmap a, b, c;
    ASSERT_TRUE(a.LoadFromFile(Path("a.png").c_str()));
    ASSERT_TRUE(b.LoadFromFile(Path("b.bmp").c_str()));
    ASSERT_TRUE(c.LoadFromFile(Path("png-named.bmp").c_str()));
    std::unique_ptr<Gdiplus::Image> d(Gdiplus::Image::FromFile(Path("a.png").c_str()));
    EXPECT_EQ(d->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(Drawn(a), RGB(1, 2, 3));
    EXPECT_EQ(Drawn(b), RGB(4, 5, 6));
    EXPECT_EQ(Drawn(c), RGB(7, 8, 9));
    EXPECT_FALSE(ImagePluginsLoaded());
}

}  // namespace
