#include "platform/qt/TextLayoutCache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "GdiTestUtil.h"
#include "platform/Font.h"
#include "platform/Rgn.h"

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

// A text cut by its box (too narrow, too low, marks above the line) shows only inside it, cached
// or not; one wholly inside is drawn without the box's clip and must come out the same.
TEST(TextLayoutCache, ATextReachingPastItsBoxIsCutAtTheBox) {
    const struct {
        const char* name;
        CRect box;
        UINT format;
    } boxes[] = {
        {"narrow", CRect(10, 20, 50, 50), DT_LEFT | DT_VCENTER | DT_SINGLELINE},
        {"low", CRect(10, 28, 230, 36), DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {"right edge", CRect(100, 10, 160, 60), DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {"two lines in one", CRect(10, 10, 230, 24), DT_LEFT},
    };
    const COLORREF bg = RGB(20, 30, 40);
    for (const FontCase& f : kFonts) {
        for (const auto& b : boxes) {
            const std::string what = std::string(f.name) + " / " + b.name;
            const auto paint = [&](CDC& dc) {
                dc.SetBkMode(TRANSPARENT);
                CRect box = b.box;
                dc.DrawText(u"Ấp Lệnh 截断 1.10012\nỞ dưới", -1, &box, b.format);
            };
            ExpectSamePixels(f, what, paint);
            const auto px = Draw(f, paint);
            int inside = 0, outside = 0;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 240; ++x) {
                    const std::uint32_t v = px[static_cast<std::size_t>(y) * 240 + x] & 0xFFFFFF;
                    const bool changed = v != ((GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg));
                    if (!changed) continue;
                    (b.box.PtInRect(CPoint(x, y)) ? inside : outside) += 1;
                }
            EXPECT_GT(inside, 20) << what;
            EXPECT_EQ(outside, 0) << what;
        }
    }
}

// Windows make their fonts afresh for every paint: a font made alike finds the texts laid out
// with the last one, while a font that differs in anything that moves the glyphs never does.
TEST(TextLayoutCache, FontsMadeAlikeShareTheirLaidOutTextsAndNoOthers) {
    DibCanvas c(10, 10);
    auto* cache = TextLayoutCache::For(platform::gdi::TextFont{QFont(), 1, 0});
    ASSERT_NE(cache, nullptr);
    const CString text(u"Axis label 2026/12 持仓");
    auto measure = [&](int height, int weight, BOOL italic, const char16_t* face) {
        CFont font;
        EXPECT_TRUE(font.CreateFont(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, face));
        CFont* old = c.dc.SelectObject(&font);
        const int w = c.dc.GetTextExtent(text).cx;
        c.dc.SelectObject(old);
        return w;
    };
    const int plain = measure(-12, FW_NORMAL, FALSE, u"Arial");
    const qsizetype kept = cache->Size();
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(measure(-12, FW_NORMAL, FALSE, u"Arial"), plain);
        EXPECT_EQ(cache->Size(), kept) << "round " << round << ": the same font's text was laid out again";
    }
    // Each of these changes the width of the text; a layout kept for the plain font would not.
    const int bold = measure(-12, FW_BOLD, FALSE, u"Arial");
    const int bigger = measure(-16, FW_NORMAL, FALSE, u"Arial");
    const int mono = measure(-12, FW_NORMAL, FALSE, u"Courier New");
    EXPECT_NE(bold, plain);
    EXPECT_GT(bigger, plain);
    EXPECT_NE(mono, plain);
    EXPECT_EQ(cache->Size(), kept + 3);
    {
        Uncached off;
        EXPECT_EQ(measure(-12, FW_BOLD, FALSE, u"Arial"), bold);
        EXPECT_EQ(measure(-16, FW_NORMAL, FALSE, u"Arial"), bigger);
        EXPECT_EQ(measure(-12, FW_NORMAL, FALSE, u"Courier New"), mono);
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

// A long session's passing figures (prices, times, volumes), each drawn over and over as a board
// or a tick list does: the cache stays within its bytes, well short of its count, while a label
// drawn at every paint among them keeps showing from its picture.
TEST(TextLayoutCache, StaysWithinItsBytesUnderEverChangingDrawnFigures) {
    DibCanvas c(240, 40, RGB(0, 0, 0));
    CFont font;
    font.CreateFont(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    CFont* old = c.dc.SelectObject(&font);
    c.dc.SetTextColor(RGB(255, 255, 0));
    c.dc.SetBkMode(TRANSPARENT);
    auto* cache = TextLayoutCache::For(platform::gdi::TextFont{QFont(), 1, 0});
    ASSERT_NE(cache, nullptr);
    const auto draw = [&](const CString& t) {
        CRect box(20, 10, 236, 30);
        c.dc.FillSolidRect(0, 0, 240, 40, RGB(0, 0, 0));
        c.dc.DrawText(t, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    };
    const CString label(u"Margin level 1,250.45%");
    qsizetype most = 0;
    std::uint64_t labelShown = 0;
    for (int i = 0; i < 3 * TextLayoutCache::kHalf; ++i) {
        const CString figure(std::to_string(1900.0 + i * 0.07).substr(0, 7).c_str());
        // Drawn three times: the third comes from its picture, with its glyphs' pixels worked out.
        for (int k = 0; k < 3; ++k) draw(figure);
        most = std::max(most, cache->Bytes());
        if (i % 50 == 0) {
            const std::uint64_t before = TextLayoutCache::PicturesShown();
            draw(label);
            labelShown += TextLayoutCache::PicturesShown() - before;
        }
    }
    // One half fills up to its bytes and then becomes the older half.
    EXPECT_LE(most, 2 * TextLayoutCache::kHalfBytes + 4096);
    EXPECT_LT(cache->Size(), 2 * TextLayoutCache::kHalf) << "bounded by its bytes first";
    EXPECT_GE(labelShown, static_cast<std::uint64_t>(3 * TextLayoutCache::kHalf / 50 - 2)) << "the label was dropped among the figures";
    c.dc.SelectObject(old);
}

// What a cell's text is drawn with; a repaint in the same state copies the text's kept picture.
struct CellState {
    const char* name;
    const char16_t* text;
    int weight;
    COLORREF color;
    COLORREF background;
    bool lineUnder = false;  // a grid line crossing the text: no one background colour
    bool clipped = false;    // the paint's clip cuts the text
    int lineRow = -1;        // a grid line along this row, when not -1
    int lineColumn = -1;     // a grid line down this column, when not -1
    COLORREF columnColor = RGB(128, 128, 128);
    bool stripes = false;    // columns of four colours under the whole text
};

std::vector<std::uint32_t> DrawCell(const CellState& st) {
    DibCanvas c(240, 70, st.background);
    CFont font;
    EXPECT_TRUE(font.CreateFont(-13, 0, 0, 0, st.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma"));
    CFont* old = c.dc.SelectObject(&font);
    if (st.lineUnder) c.dc.FillSolidRect(0, 35, 240, 1, RGB(128, 128, 128));
    if (st.lineRow >= 0) c.dc.FillSolidRect(0, st.lineRow, 240, 1, RGB(128, 128, 128));
    if (st.lineColumn >= 0) c.dc.FillSolidRect(st.lineColumn, 0, 1, 70, st.columnColor);
    const COLORREF stripe[4] = {RGB(0, 0, 90), RGB(0, 90, 0), RGB(90, 0, 0), RGB(90, 90, 90)};
    for (int x = 0; st.stripes && x < 240; ++x) c.dc.FillSolidRect(x, 0, 1, 70, stripe[x % 4]);
    if (st.clipped) c.dc.IntersectClipRect(0, 0, 200, 38);
    c.dc.SetTextColor(st.color);
    c.dc.SetBkMode(TRANSPARENT);
    CRect box(20, 20, 236, 50);
    c.dc.DrawText(st.text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    c.dc.SelectObject(old);
    return c.Snapshot();
}

// A cell repainted in one state, then in another: every repaint shows what is drawn without the
// cache, and the repaints in an unchanged state come from the kept picture.
TEST(TextLayoutCache, AKeptPictureNeverShowsAnOldTextFontColourOrBackground) {
    const CellState base{"figure", u"-1,234.56 1.10012", FW_NORMAL, RGB(255, 80, 80), RGB(0, 0, 0)};
    CellState text = base, font = base, colour = base, skin = base, line = base, clip = base;
    text.name = "changed text", text.text = u"-1,234.57 1.10013";
    font.name = "bold font", font.weight = FW_BOLD;
    colour.name = "other colour", colour.color = RGB(80, 255, 80);
    skin.name = "white skin", skin.color = RGB(200, 0, 0), skin.background = RGB(255, 255, 255);
    line.name = "line under the text", line.lineUnder = true;
    clip.name = "cut by the clip", clip.clipped = true;
    // A grid line next to the glyphs, on the row above the first they touch (a time label beside
    // its tick): the touched pixels still lie on one colour.
    CellState beside = base;
    beside.name = "line beside the glyphs";
    // A grid line down the gap between the two figures: it crosses the rows the glyphs touch
    // but none of their pixels, so those rows are not copied whole and the text still comes
    // from its picture.
    CellState between = base;
    between.name = "line between the glyphs";
    // A grid line along the text and a column of another colour down its first glyph: each
    // touched pixel is copied from the picture over its own colour.
    CellState across = base;
    across.name = "lines of two colours across the glyphs", across.lineUnder = true, across.columnColor = RGB(0, 120, 200);
    // More colours under the glyphs than a text keeps pictures of: drawn as any text each time.
    CellState stripes = base;
    stripes.name = "stripes of four colours", stripes.stripes = true;
    {
        Uncached off;
        const auto pixels = DrawCell(base);
        const auto first = std::find_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != pixels.front(); });
        ASSERT_NE(first, pixels.end());
        beside.lineRow = static_cast<int>((first - pixels.begin()) / 240) - 1;
        // The widest run of untouched columns between the leftmost and rightmost touched ones.
        std::vector<bool> touched(240, false);
        for (std::size_t i = 0; i < pixels.size(); ++i) touched[i % 240] = touched[i % 240] || pixels[i] != pixels.front();
        const auto left = std::find(touched.begin(), touched.end(), true) - touched.begin();
        const auto right = touched.rend() - std::find(touched.rbegin(), touched.rend(), true) - 1;
        int best = 0;
        for (auto x = left, run = decltype(left){0}; x <= right; ++x) {
            run = touched[static_cast<std::size_t>(x)] ? 0 : run + 1;
            if (run > best) best = static_cast<int>(run), between.lineColumn = static_cast<int>(x - run / 2);
        }
        ASSERT_GE(best, 3) << "the figures have a gap between them";
        across.lineColumn = static_cast<int>(left) + 1;
    }
    const struct {
        CellState state;
        bool fromPicture;
    } steps[] = {{base, true}, {text, true}, {base, true}, {font, true}, {colour, true}, {skin, true},
                 {base, true}, {line, true}, {clip, true}, {base, true}, {beside, true}, {between, true},
                 {across, true}, {stripes, false}, {base, true}};
    // Drawn without the cache first: turning it off drops what it holds.
    std::vector<std::vector<std::uint32_t>> uncached;
    {
        Uncached off;
        for (const auto& step : steps) uncached.push_back(DrawCell(step.state));
    }
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        const std::string what = step.state.name;
        const auto& plain = uncached[i];
        const auto first = DrawCell(step.state);
        EXPECT_LE(DifferingPixels(plain, first), kAtlasSlack) << what << Difference(plain, first);
        const std::uint64_t shown = TextLayoutCache::PicturesShown();
        for (int repaint = 0; repaint < 2; ++repaint) {
            const auto again = DrawCell(step.state);
            EXPECT_TRUE(again == first) << what << ", repaint " << repaint << Difference(first, again);
        }
        if (step.fromPicture) EXPECT_EQ(TextLayoutCache::PicturesShown(), shown + 2) << what;
        else EXPECT_EQ(TextLayoutCache::PicturesShown(), shown) << what;
    }
}

// One DC drawing cell after cell, as a grid's paint does: what was found for the last text and
// the last font is kept between calls, so each step here must come out as it does uncached, never
// with the text, font, colour or clip of the step before it.
TEST(TextLayoutCache, TextsDrawnBackToBackNeverTakeTheLastOnesTextFontColourOrClip) {
    enum Clip { kNone, kTwoBands, kGapOnly };
    struct Step {
        const char* name;
        const char16_t* text;  // written into the one buffer every step draws from
        int height;
        const char16_t* face;
        COLORREF color;
        UINT format;
        int width;
        Clip clip;
        bool expectInk;
    };
    constexpr UINT kRight = DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX;
    const Step steps[] = {
        {"figure", u"1.10012", -12, u"Arial", RGB(255, 80, 80), kRight, 200, kNone, true},
        {"the buffer rewritten in place", u"1.10013", -12, u"Arial", RGB(255, 80, 80), kRight, 200, kNone, true},
        {"again as before", u"1.10012", -12, u"Arial", RGB(255, 80, 80), kRight, 200, kNone, true},
        {"a taller font", u"1.10012", -22, u"Arial", RGB(255, 80, 80), kRight, 200, kNone, true},
        {"the first font again", u"1.10012", -12, u"Arial", RGB(255, 80, 80), kRight, 200, kNone, true},
        {"another face of that height", u"1.10012", -12, u"Courier New", RGB(255, 80, 80), kRight, 200, kNone, true},
        {"another colour", u"1.10012", -12, u"Arial", RGB(80, 255, 80), kRight, 200, kNone, true},
        {"at the bottom", u"1.10012", -12, u"Arial", RGB(80, 255, 80), DT_SINGLELINE | DT_BOTTOM | DT_CENTER, 200, kNone, true},
        {"cut with an ellipsis", u"-12,345,678.90 USD", -12, u"Arial", RGB(255, 80, 80), kRight | DT_END_ELLIPSIS, 70, kNone, true},
        {"across two clip bands", u"1.10012", -22, u"Arial", RGB(255, 80, 80), kRight, 200, kTwoBands, true},
        {"between two clip bands", u"1.10012", -12, u"Arial", RGB(255, 80, 80), kRight, 200, kGapOnly, false},
        {"unclipped after them", u"1.10012", -12, u"Arial", RGB(255, 80, 80), kRight, 200, kNone, true},
    };
    const COLORREF bg = RGB(0, 0, 0);
    // Every step on one canvas and one DC, each over a freshly filled background.
    const auto drawAll = [&] {
        std::vector<std::vector<std::uint32_t>> shots;
        DibCanvas c(240, 70, bg);
        char16_t buffer[32] = {};
        c.dc.SetBkMode(TRANSPARENT);
        for (const Step& st : steps) {
            CFont font;
            EXPECT_TRUE(font.CreateFont(st.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, st.face));
            CFont* old = c.dc.SelectObject(&font);
            c.dc.FillSolidRect(0, 0, 240, 70, bg);
            std::u16string_view text(st.text);
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = 0;
            CRgn a, b, both;
            if (st.clip != kNone) {
                // Bands above and below the line's middle; the gap between them holds a small
                // text whole, and a tall one reaches into both.
                a.CreateRectRgn(0, 0, 240, st.clip == kGapOnly ? 22 : 33);
                b.CreateRectRgn(0, st.clip == kGapOnly ? 48 : 37, 240, 70);
                both.CreateRectRgn(0, 0, 0, 0);
                both.CombineRgn(&a, &b, RGN_OR);
                c.dc.SelectClipRgn(&both);
            }
            c.dc.SetTextColor(st.color);
            CRect box(20, 20, 20 + st.width, 50);
            c.dc.DrawText(buffer, -1, &box, st.format);
            c.dc.SelectClipRgn(nullptr);
            c.dc.SelectObject(old);
            shots.push_back(c.Snapshot());
        }
        return shots;
    };
    std::vector<std::vector<std::uint32_t>> plain;
    {
        Uncached off;
        plain = drawAll();
    }
    // Drawn cached three times: measured and shaped, pictured, then copied from the pictures.
    for (int round = 0; round < 3; ++round) {
        const auto cached = drawAll();
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const std::string what = std::string(steps[i].name) + ", round " + std::to_string(round);
            EXPECT_LE(DifferingPixels(plain[i], cached[i]), kAtlasSlack) << what << Difference(plain[i], cached[i]);
        }
    }
    // The steps differ from one another where they say they do.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const bool ink = std::any_of(plain[i].begin(), plain[i].end(), [](std::uint32_t p) { return p != 0; });
        EXPECT_EQ(ink, steps[i].expectInk) << steps[i].name;
        if (i > 0 && steps[i].expectInk) {
            EXPECT_GT(DifferingPixels(plain[i], plain[i - 1]), 10) << steps[i].name;
        }
    }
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
