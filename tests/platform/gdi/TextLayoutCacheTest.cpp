#include "platform/qt/TextLayoutCache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "GdiTestUtil.h"
#include "platform/Font.h"

namespace {

using platform::gdi::TextLayoutCache;

// Turns the cache off for one scope.
struct Uncached {
    Uncached() { TextLayoutCache::SetEnabled(false); }
    ~Uncached() { TextLayoutCache::SetEnabled(true); }
};

struct FontCase {
    const char* name;
    int height;
    int weight;
    bool underline;
    const char16_t* face;
};

constexpr FontCase kFonts[] = {
    {"plain", -12, FW_NORMAL, false, u"Arial"},
    {"bold", -14, FW_BOLD, false, u"宋体"},
    {"underlined", -13, FW_NORMAL, true, u"Tahoma"},
    {"mono", -12, FW_NORMAL, false, u"Courier New"},
};

struct TextCase {
    const char* name;
    const char16_t* text;
    UINT format;
    int width;  // of the box
    bool opaque;
    int charExtra;
};

constexpr UINT kCell = DT_SINGLELINE | DT_VCENTER;

const TextCase kTexts[] = {
    {"chinese", u"持仓 盈亏 可用保证金", kCell | DT_LEFT, 200, false, 0},
    {"vietnamese", u"Lệnh chờ: Độ lệch giá tối đa", kCell | DT_CENTER, 230, false, 0},
    {"english", u"Floating profit / Free margin", kCell | DT_RIGHT, 220, true, 0},
    {"digits", u"-12,345.67 1.10012 150.005", kCell | DT_RIGHT, 200, false, 0},
    {"mixed", u"USDJPY 买入 Mua 1.5手 ấp", kCell | DT_LEFT, 200, true, 0},
    {"elided", u"A long product name that cannot fit 长名称", kCell | DT_END_ELLIPSIS, 120, false, 0},
    {"path elided", u"/home/user/.kvz3/config/layouts/default.ini", kCell | DT_PATH_ELLIPSIS, 150, false, 0},
    {"multi-line", u"Balance\nEquity 等值\nMức ký quỹ", DT_LEFT, 200, false, 0},
    {"wrapped", u"A sentence long enough to wrap onto several lines here 中文也要换行", DT_WORDBREAK | DT_CENTER, 110, true, 0},
    {"tab kept", u"Lots\t0.10\tPrice\t1.10", kCell | DT_LEFT, 230, false, 0},
    {"tab expanded", u"Lots\t0.10\tPrice", DT_EXPANDTABS | kCell | DT_LEFT, 230, false, 0},
    {"spaced letters", u"Spaced 间隔 ố", kCell | DT_CENTER, 200, false, 2},
    {"mnemonic", u"&Close all && exit", kCell | DT_LEFT, 200, false, 0},
};

// Draws a case on a fresh canvas and hands back its pixels.
std::vector<std::uint32_t> Draw(const FontCase& f, const std::function<void(CDC&)>& paint) {
    DibCanvas c(240, 70, RGB(20, 30, 40));
    CFont font;
    EXPECT_TRUE(font.CreateFont(f.height, 0, 0, 0, f.weight, FALSE, f.underline, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, f.face));
    CFont* old = c.dc.SelectObject(&font);
    c.dc.SetTextColor(RGB(250, 220, 90));
    c.dc.SetBkColor(RGB(60, 0, 90));
    paint(c.dc);
    c.dc.SelectObject(old);
    return c.Snapshot();
}

// Pixels that differ between two pictures of the 240 x 70 canvas.
int DifferingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return 240 * 70;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Qt rasterises a glyph from its glyph atlas, whose layout follows the order glyphs were first
// drawn in (hash order, so it changes with the process's hash seed); drawn through a glyph run
// instead of a text item, a stacked Vietnamese mark can then differ in one edge pixel. A glyph
// placed wrongly or a different text differs in dozens.
constexpr int kAtlasSlack = 2;

// Where two pictures of the 240 x 70 canvas differ: the count and bounds of the pixels.
std::string Difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return " (sizes differ)";
    int n = 0, left = 240, top = 70, right = -1, bottom = -1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++n;
        const int x = static_cast<int>(i % 240), y = static_cast<int>(i / 240);
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    return " (" + std::to_string(n) + " pixels in " + std::to_string(left) + "," + std::to_string(top) + " - " +
           std::to_string(right) + "," + std::to_string(bottom) + ")";
}

// The same drawing uncached, cached on a first paint, and cached again (the kept glyphs).
void ExpectSamePixels(const FontCase& f, const std::string& what, const std::function<void(CDC&)>& paint) {
    std::vector<std::uint32_t> plain;
    {
        Uncached off;
        plain = Draw(f, paint);
    }
    const auto first = Draw(f, paint);
    const auto again = Draw(f, paint);
    EXPECT_LE(DifferingPixels(plain, first), kAtlasSlack) << what << ": first cached paint differs" << Difference(plain, first);
    EXPECT_LE(DifferingPixels(plain, again), kAtlasSlack) << what << ": repaint from kept glyphs differs" << Difference(plain, again);
}

TEST(TextLayoutCache, DrawTextIsPixelIdenticalWithAndWithoutTheCache) {
    for (const FontCase& f : kFonts) {
        for (const TextCase& t : kTexts) {
            const std::string what = std::string(f.name) + " / " + t.name;
            ExpectSamePixels(f, what, [&](CDC& dc) {
                dc.SetBkMode(t.opaque ? OPAQUE : TRANSPARENT);
                dc.SetTextCharacterExtra(t.charExtra);
                CRect box(4, 4, 4 + t.width, 66);
                dc.DrawText(t.text, -1, &box, t.format);
            });
        }
    }
}

TEST(TextLayoutCache, TextOutAndMeasuresAreTheSameWithAndWithoutTheCache) {
    const FontCase& f = kFonts[1];
    for (const TextCase& t : kTexts) {
        const std::string what = t.name;
        ExpectSamePixels(f, what, [&](CDC& dc) {
            dc.SetBkMode(t.opaque ? OPAQUE : TRANSPARENT);
            dc.SetTextCharacterExtra(t.charExtra);
            dc.SetTextAlign(TA_BASELINE | TA_RIGHT);
            dc.TextOut(236, 40, t.text);
        });
        // Widths and fitted boxes, measured twice so the second comes from the cache.
        std::vector<std::pair<CSize, CRect>> measured;
        for (int round = 0; round < 3; ++round) {
            std::unique_ptr<Uncached> off;
            if (round == 0) off = std::make_unique<Uncached>();
            Draw(f, [&](CDC& dc) {
                dc.SetTextCharacterExtra(t.charExtra);
                CRect box(0, 0, t.width, 0);
                dc.DrawText(t.text, -1, &box, t.format | DT_CALCRECT);
                measured.emplace_back(dc.GetTextExtent(CString(t.text)), box);
            });
        }
        EXPECT_EQ(measured[1], measured[0]) << what;
        EXPECT_EQ(measured[2], measured[0]) << what;
    }
}

TEST(TextLayoutCache, ANewFontIsNeverMeasuredWithAnOldOnesLayout) {
    // Fonts made and dropped in turn often land at the same address.
    DibCanvas c(10, 10);
    int small = 0;
    for (int round = 0; round < 2; ++round) {
        for (int height : {-10, -30}) {
            CFont font;
            font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
            CFont* old = c.dc.SelectObject(&font);
            const int w = c.dc.GetTextExtent(CString(u"Equity 1234.56")).cx;
            c.dc.SelectObject(old);
            if (height == -10) small = w;
            else EXPECT_GT(w, small * 2) << "round " << round;
        }
    }
}

TEST(TextLayoutCache, StaysBoundedUnderEverChangingFigures) {
    DibCanvas c(80, 20);
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    CFont* old = c.dc.SelectObject(&font);
    auto* cache = TextLayoutCache::For(platform::gdi::TextFont{QFont(), 1, 0});
    ASSERT_NE(cache, nullptr);
    const CSize label = c.dc.GetTextExtent(CString(u"Margin level"));
    for (int i = 0; i < 3 * TextLayoutCache::kHalf; ++i) {
        EXPECT_GT(c.dc.GetTextExtent(CString(std::to_string(i))).cx, 0);
        // A label drawn on every paint among them.
        if (i % 100 == 0) {
            EXPECT_EQ(c.dc.GetTextExtent(CString(u"Margin level")), label);
        }
    }
    EXPECT_LE(cache->Size(), 2 * TextLayoutCache::kHalf);
    c.dc.SelectObject(old);
}

TEST(TextLayoutCache, AnotherThreadDrawsTheSamePixels) {
    const FontCase& f = kFonts[1];
    const auto paint = [](CDC& dc) {
        dc.SetBkMode(TRANSPARENT);
        CRect box(4, 4, 236, 66);
        dc.DrawText(u"Lệnh 持仓 1.10012", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    const auto onUi = Draw(f, paint);
    std::vector<std::uint32_t> onWorker;
    std::thread([&] { onWorker = Draw(f, paint); }).join();
    EXPECT_TRUE(onWorker == onUi);
}

}  // namespace
