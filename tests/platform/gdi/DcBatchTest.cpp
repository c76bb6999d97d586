// A batch keeps one painter open across a DC's drawing calls; the pixels must be exactly those
// of the same calls each opening their own, whatever happens to the DC and its image between them.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <functional>
#include <vector>

#include "GdiTestUtil.h"
#include "platform/DcBatch.h"
#include "platform/Font.h"
#include "platform/Rgn.h"
#include "platform/qt/DcOnImage.h"

namespace {

constexpr int kW = 260, kH = 120;

std::vector<std::uint32_t> Pixels(const QImage& img) {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) v.push_back(line[x] & 0xFFFFFF);
    }
    return v;
}

// Cells of a grid row: a background, a text, a grid line, again and again.
void Cells(CDC& dc, int top) {
    static const char16_t* kTexts[] = {u"USDJPY", u"150.005", u"-1,234.56", u"持仓 盈亏", u"Mức ký quỹ"};
    for (int i = 0; i < 5; ++i) {
        CRect cell(i * 50, top, i * 50 + 49, top + 20);
        dc.FillSolidRect(&cell, RGB(20 + i * 10, 30, 40));
        dc.SetTextColor(RGB(250, 220 - i * 20, 90));
        dc.DrawText(CString(kTexts[i]), &cell, DT_SINGLELINE | DT_VCENTER | (i % 2 ? DT_RIGHT : DT_LEFT) | DT_END_ELLIPSIS);
        dc.MoveTo(cell.left, cell.bottom);
        dc.LineTo(cell.right + 1, cell.bottom);
    }
}

struct Step {
    const char* name;
    std::function<void(CDC&, QImage&)> run;
};

// Each step draws on a window image through a DC, batched or not.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"plain cells", [](CDC& dc, QImage&) { Cells(dc, 0); }},
        {"opaque text out", [](CDC& dc, QImage&) {
             dc.SetBkMode(OPAQUE);
             dc.SetBkColor(RGB(0, 60, 0));
             dc.TextOut(3, 24, CString(u"Equity 等值 1.10012"));
             dc.SetBkMode(TRANSPARENT);
         }},
        {"clipped text out (the clip moves and comes back)", [](CDC& dc, QImage&) {
             const CRect box(10, 40, 70, 52);
             dc.ExtTextOut(8, 40, ETO_CLIPPED, &box, CString(u"Clipped text that runs on"));
             Cells(dc, 60);
         }},
        {"a clip of two rectangles", [](CDC& dc, QImage&) {
             CRgn two;
             two.CreateRectRgn(0, 80, 60, 100);
             CRgn second;
             second.CreateRectRgn(100, 80, 160, 100);
             two.CombineRgn(&two, &second, RGN_OR);
             dc.SelectClipRgn(&two);
             Cells(dc, 80);
             dc.SelectClipRgn(nullptr);
         }},
        {"another DC paints the same image between", [](CDC& dc, QImage& img) {
             dc.DrawText(CString(u"before"), CRect(0, 100, 60, 120), DT_SINGLELINE);
             {
                 CDC other;
                 platform::qt::AttachDcToImage(other, &img);
                 other.SetTextColor(RGB(255, 255, 255));
                 other.DrawText(CString(u"other"), CRect(60, 100, 120, 120), DT_SINGLELINE);
             }
             dc.DrawText(CString(u"after"), CRect(120, 100, 180, 120), DT_SINGLELINE);
         }},
        {"turned text", [](CDC& dc, QImage&) {
             CFont turned;
             turned.CreateFont(-12, 0, 900, 900, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
             CFont* old = dc.SelectObject(&turned);
             dc.TextOut(240, 110, CString(u"Up"));
             dc.SelectObject(old);
         }},
    };
    return steps;
}

std::vector<std::uint32_t> DrawSteps(bool batched, int origin) {
    QImage img(kW + origin, kH + origin, QImage::Format_RGB32);
    img.fill(QColor(5, 5, 5));
    CDC dc;
    platform::qt::AttachDcToImage(dc, &img, QPoint(origin, origin));
    dc.SetBkMode(TRANSPARENT);
    if (batched) platform::BeginDcBatch(dc);
    for (const Step& s : Steps()) s.run(dc, img);
    if (batched) platform::EndDcBatch(dc);
    platform::qt::DetachDcFromImage(dc);
    return Pixels(img);
}

TEST(DcBatch, DrawsTheSamePixelsAsACallByCallPainter) {
    for (int origin : {0, 7}) {
        SCOPED_TRACE(origin);
        const auto plain = DrawSteps(false, origin);
        const auto batched = DrawSteps(true, origin);
        ASSERT_EQ(plain.size(), batched.size());
        int differing = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) differing += plain[i] != batched[i];
        EXPECT_EQ(differing, 0);
        // The steps drew something: the comparison is not of two empty pictures.
        int inked = 0;
        for (auto px : plain) inked += px != 0x050505;
        EXPECT_GT(inked, 1000);
    }
}

// A paint whose update region is several cells (a quote's changed cells): each cell's fill and
// text, drawn where the region has one rectangle, are exactly the unclipped pixels inside the
// region and nothing outside it, with a painter per call or one for the batch.
TEST(DcBatch, AnUpdateRegionOfSeveralCellsDrawsExactlyInsideIt) {
    QRegion region;
    region += QRect(50, 0, 50, 21);   // a whole cell
    region += QRect(150, 0, 50, 21);  // another
    region += QRect(210, 5, 20, 8);   // part of a text
    region += QRect(0, 40, 30, 21);   // a row below, half a cell
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        auto draw = [&](const QRegion* clip) {
            QImage img(kW, kH, QImage::Format_RGB32);
            img.fill(QColor(5, 5, 5));
            CDC dc;
            if (clip) platform::qt::AttachDcToImage(dc, &img, QPoint(0, 0), *clip);
            else platform::qt::AttachDcToImage(dc, &img);
            dc.SetBkMode(TRANSPARENT);
            if (batched) platform::BeginDcBatch(dc);
            Cells(dc, 0);
            Cells(dc, 40);
            if (batched) platform::EndDcBatch(dc);
            platform::qt::DetachDcFromImage(dc);
            return img;
        };
        const QImage whole = draw(nullptr);
        const QImage clipped = draw(&region);
        int differing = 0, inked = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QRgb want = region.contains(QPoint(x, y)) ? whole.pixel(x, y) : qRgb(5, 5, 5);
                differing += (clipped.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF);
                inked += region.contains(QPoint(x, y)) && (whole.pixel(x, y) & 0xFFFFFF) != 0x050505;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 500);
    }
}

// A memory DC in a batch changes bitmaps and the first one goes away: the painter lets go of it,
// and each text lands on the bitmap selected when it was drawn.
TEST(DcBatch, AMemoryDcSwitchingBitmapsDrawsOnTheSelectedOne) {
    DibCanvas second(80, 30, RGB(0, 0, 0));
    second.dc.SelectObject(second.old);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const platform::DcBatch batch(&dc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    {
        CBitmap first;
        ASSERT_TRUE(first.CreateBitmap(80, 30, 1, 32, nullptr));
        CBitmap* old = dc.SelectObject(&first);
        dc.FillSolidRect(0, 0, 80, 30, RGB(0, 0, 0));
        dc.DrawText(CString(u"first"), CRect(0, 0, 80, 30), DT_SINGLELINE);
        dc.SelectObject(&second.bmp);
        dc.DrawText(CString(u"second"), CRect(0, 0, 80, 30), DT_SINGLELINE);
        dc.SelectObject(old);
    }
    EXPECT_GT(80 * 30 - second.Count(RGB(0, 0, 0)), 10);
}

}  // namespace
