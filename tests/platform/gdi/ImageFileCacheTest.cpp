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

}  // namespace
