// Geometry of the drawing tools against hand-computed values: clipping to the pane, level tables,
// the regression fit, the hit rules of each kind, dragging, and pixels of drawn tools; degenerate
// and far-away anchors must neither divide by zero nor loop.
#include <gtest/gtest.h>

#include <vector>

#include "chart/DrawLineRoutines.h"
#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Utf.h"

namespace {

// A chart with fixed price points for the regression tools.
class FakeChart : public IDrawLineChart {
public:
    int kind = DCK_KLINE;
    std::vector<POINT> closes, highs, lows;
    int ChartKind() const override { return kind; }
    CVirtualWnd* Wnd() override { return nullptr; }
    CVirtualScreen* Screen() override { return nullptr; }
    RECT PlotArea(int) const override { return RECT{0, 0, 400, 200}; }
    int LoadedCount() const override { return 0; }
    int FirstVisible() const override { return 0; }
    int VisibleCount() const override { return 0; }
    std::int32_t TimeKey(int) const override { return 0; }
    int IndexOfTime(std::int32_t) const override { return -1; }
    double IndexToX(int i) const override { return i * 8.0; }
    double DataStep() const override { return 8; }
    int SnapXToBar(int x) const override { return x; }
    int DataEndX() const override { return 100000; }
    float YToPrice(int y, int) const override { return static_cast<float>(1000 - y); }
    double PriceToY(float p, int) const override { return 1000 - p; }
    void GetPricePoints(int x1, int x2, int k, std::vector<POINT>& out) const override {
        const auto& src = k == 1 ? closes : k == 2 ? highs : lows;
        for (const POINT& p : src)
            if (p.x >= x1 && p.x < x2) out.push_back(p);
    }
    COLORREF Background() const override { return 0x1A1A1A; }
    std::int64_t AttributeTimeStep() const override { return 86400; }
};

ShownLine Line(int type, int x1, int y1, int x2 = 0, int y2 = 0) {
    ShownLine l;
    l.type = type;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.colour = RGB(255, 0, 0);
    return l;
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(DrawLineGeometry, ClipLineToPaneTable) {
    CDrawLineRoutines r;
    r.m_rcPane = RECT{10, 20, 210, 120};  // W 200, H 100
    struct Case {
        POINT b, e;
        int mode;
        POINT wantB, wantE;
    } cases[] = {
        {{50, 40}, {50, 90}, 0, {50, 20}, {50, 120}},     // vertical: top to bottom
        {{30, 70}, {80, 70}, 0, {10, 70}, {210, 70}},     // horizontal: left to right
        {{10, 120}, {210, 20}, 0, {10, 120}, {210, 20}},  // through two corners (four candidates)
        {{10, 70}, {60, 20}, 0, {10, 70}, {60, 20}},      // left edge to top edge
        {{110, 70}, {110, 70}, 1, {160, 20}, {60, 120}},  // +45: top edge, then bottom edge
        {{110, 70}, {110, 70}, -1, {60, 20}, {160, 120}},
    };
    for (const Case& c : cases) {
        POINT b = c.b, e = c.e;
        r.ClipLineToPane(&b, &e, c.mode);
        EXPECT_TRUE(Same(b, c.wantB) && Same(e, c.wantE))
            << c.b.x << "," << c.b.y << " mode " << c.mode << " gave " << b.x << "," << b.y << " " << e.x << "," << e.y;
    }
    // A line that misses the pane collapses to one unconverted point.
    POINT b{-40, 170}, e{-40, 170};
    r.ClipLineToPane(&b, &e, -1);
    EXPECT_TRUE(Same(b, e));
    EXPECT_TRUE(Same(b, POINT{0, -100}));
    // A level slope never divides by zero; huge intercepts saturate instead of overflowing.
    r.ClipSlopeLineToPane(0.0f, 50, &b, &e);
    EXPECT_TRUE(Same(b, POINT{10, 70}) && Same(e, POINT{210, 70}));
    r.ClipSlopeLineToPane(1e30f, 2000000000, &b, &e);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(e.x, 10);
}

TEST(DrawLineGeometry, LevelTables) {
    using L = std::vector<std::pair<int, std::u16string>>;
    auto levels = [](int kind, int y1, int y2, bool hit) {
        L out;
        for (const auto& l : CDrawLineRoutines::Levels(kind, y1, y2, hit)) out.emplace_back(l.y, l.label);
        return out;
    };
    // Fibonacci drawn downward (B above E): 61.8% lies 61.8% of d above E; 161.8% and 261.8% above B.
    EXPECT_EQ(levels(DLT_FIBONACCI, 100, 200, false),
              (L{{-61, u"261.8%"}, {39, u"161.8%"}, {139, u"61.8%"}, {150, u"50%"}, {162, u"38.2%"}}));
    EXPECT_EQ(levels(DLT_FIBONACCI, 200, 100, false),
              (L{{138, u"38.2%"}, {150, u"50%"}, {161, u"61.8%"}, {261, u"161.8%"}, {361, u"261.8%"}}));
    // Percentage drawn upward (B below E): the level a quarter of the way from B is "25%".
    EXPECT_EQ(levels(DLT_PERCENT, 200, 100, false), (L{{125, u"75%"}, {150, u"50%"}, {175, u"25%"}}));
    // Hit levels are measured from B and may lie a pixel from the drawn ones.
    EXPECT_EQ(levels(DLT_COMPLEX_PERCENT, 0, 7, false)[0].first, 1);  // 7 - trunc(7 * 0.875)
    EXPECT_EQ(levels(DLT_COMPLEX_PERCENT, 0, 7, true)[0].first, 0);   // 0 + trunc(7 * 0.125)
    // Equal heights put every level on the anchors' row.
    for (const auto& l : levels(DLT_COMPLEX_PERCENT, 50, 50, false)) EXPECT_EQ(l.first, 50);
}

TEST(DrawLineGeometry, RegressionFit) {
    FakeChart chart;
    CDrawLineRoutines r;
    r.m_pChart = &chart;
    chart.closes = {{0, 10}, {10, 20}, {20, 30}, {30, 99}};  // the last lies at x2 and is left out
    chart.highs = {{0, 5}, {10, 20}, {20, 30}};
    chart.lows = {{10, 26}};
    int x1 = 30, x2 = 0, lo = 0, mid = 0, hi = 0;
    float k = 0;
    ASSERT_TRUE(r.FitRegression(&x1, &x2, &k, &lo, &mid, &hi));  // swapped on the K-line chart
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 30);
    EXPECT_FLOAT_EQ(k, 1.0f);
    EXPECT_EQ(mid, 10);
    EXPECT_EQ(lo, 5);   // through the point farthest above the fit
    EXPECT_EQ(hi, 16);  // through the point farthest below it
    // Points in one column: no division by zero, a level fit through their mean.
    chart.closes = {{5, 10}, {5, 20}};
    chart.highs = chart.lows = {};
    x1 = 0, x2 = 10;
    ASSERT_TRUE(r.FitRegression(&x1, &x2, &k, &lo, &mid, &hi));
    EXPECT_FLOAT_EQ(k, 0.0f);
    EXPECT_EQ(mid, 15);
    // No data between the anchors: nothing to fit, nothing hit.
    x1 = 100, x2 = 200;
    EXPECT_FALSE(r.FitRegression(&x1, &x2, &k, &lo, &mid, &hi));
    EXPECT_FALSE(r.HitLine(Line(DLT_REGRESSION_BAND, 100, 50, 200, 50), 150, 50));
}

TEST(DrawLineGeometry, HitRulesTable) {
    FakeChart chart;
    CDrawLineRoutines r;
    r.m_pChart = &chart;
    r.m_rcPane = RECT{0, 0, 400, 200};
    struct Case {
        ShownLine line;
        int mx, my;
        bool hit;
    } cases[] = {
        {Line(DLT_SEGMENT, 100, 100, 200, 150), 150, 125, true},
        {Line(DLT_SEGMENT, 100, 100, 200, 150), 150, 128, true},
        {Line(DLT_SEGMENT, 100, 100, 200, 150), 150, 129, false},  // tolerance 4 means 3 pixels
        {Line(DLT_SEGMENT, 100, 100, 200, 150), 250, 175, false},  // beyond the end
        {Line(DLT_STRAIGHT, 100, 100, 200, 150), 250, 175, true},
        {Line(DLT_SEGMENT, 80, 10, 80, 60), 82, 190, true},  // vertical: any height
        {Line(DLT_HORIZONTAL, 0, 80), 10, 80, true},
        {Line(DLT_HORIZONTAL, 0, 80), 10, 81, false},
        {Line(DLT_VERTICAL, 80, 0), 80, 5, true},
        {Line(DLT_VERTICAL, 80, 0), 81, 5, false},
        {Line(DLT_UP45, 100, 100), 150, 53, true},
        {Line(DLT_UP45, 100, 100), 150, 54, false},
        {Line(DLT_UP45, 100, 100), 50, 150, false},  // only right of the anchor
        {Line(DLT_DOWN45, 100, 100), 150, 150, true},
        {Line(DLT_PARALLEL, 100, 100, 200, 50), 100, 150, true},
        {Line(DLT_PARALLEL, 100, 100, 200, 50), 100, 125, false},
        {Line(DLT_PARALLEL, 100, 100, 100, 50), 100, 100, false},  // equal x: no lines
        {Line(DLT_RECTANGLE, 100, 50, 200, 150), 150, 51, true},
        {Line(DLT_RECTANGLE, 100, 50, 200, 150), 150, 52, false},
        {Line(DLT_RECTANGLE, 200, 150, 100, 50), 101, 100, true},
        {Line(DLT_RECTANGLE, 100, 50, 200, 150), 150, 100, false},
        {Line(DLT_UP_ARROW, 100, 100), 108, 108, true},
        {Line(DLT_UP_ARROW, 100, 100), 100, 108, false},
        {Line(DLT_CYCLE, 100, 50, 130, 50), 162, 10, true},
        {Line(DLT_CYCLE, 100, 50, 130, 50), 175, 10, false},
        {Line(DLT_CYCLE, 100, 50, 130, 50), 90, 10, false},
        {Line(DLT_CYCLE, 100, 50, 100, 80), 102, 10, true},  // equal x: one line
        // Periods under 4 px: the first line is hit from the left too, and far along the set.
        {Line(DLT_CYCLE, 100, 50, 101, 50), 97, 10, true},
        {Line(DLT_CYCLE, 100, 50, 101, 50), 96, 10, false},
        {Line(DLT_CYCLE, 100, 50, 102, 50), 97, 10, true},
        {Line(DLT_CYCLE, 100, 50, 103, 50), 97, 10, true},
        {Line(DLT_CYCLE, 100, 50, 103, 50), 96, 10, false},
        {Line(DLT_CYCLE, 100, 50, 101, 50), 399, 10, true},
        {Line(DLT_CYCLE, 100, 50, 101, 50), 403, 10, true},   // the line at the right edge
        {Line(DLT_CYCLE, 100, 50, 101, 50), 404, 10, false},  // beyond the pane no line
        {Line(DLT_CYCLE, 100, 50, 107, 50), 97, 10, true},
        {Line(DLT_CYCLE, 100, 50, 107, 50), 104, 10, true},
        {Line(DLT_CYCLE, 100, 50, 107, 50), 110, 10, true},
        {Line(DLT_FIBONACCI_TIME, 100, 50), 140, 10, true},  // 5 steps of 8
        {Line(DLT_FIBONACCI_TIME, 100, 50), 132, 10, false},
        {Line(DLT_GANN_FAN, 100, 100, 200, 50), 300, 1, true},     // ratio 1 through E and on
        {Line(DLT_GANN_FAN, 100, 100, 200, 50), 150, 50, true},    // ratio 2
        {Line(DLT_GANN_FAN, 100, 100, 200, 50), 50, 125, false},   // left of both anchors
        {Line(DLT_GANN_FAN, 100, 100, 100, 50), 102, 190, true},   // equal x
        {Line(DLT_ARC, 100, 100, 150, 60), 100, 100, true},
        {Line(DLT_ARC, 100, 100, 150, 60), 100, 20, true},  // the other half counts too
        {Line(DLT_ARC, 100, 100, 150, 60), 100, 60, true},  // on the centre line
        {Line(DLT_ARC, 100, 100, 150, 60), 160, 60, false},
        {Line(DLT_ARC, 100, 100, 100, 60), 100, 60, true},  // no width: only its centre row
        {Line(DLT_SINE, 100, 100, 200, 50), 200, 52, true},
        {Line(DLT_SINE, 100, 100, 200, 50), 200, 54, false},
        {Line(DLT_SINE, 100, 100, 100, 50), 350, 101, true},  // equal x: a level line at y1
        {Line(DLT_FIBONACCI, 100, 100, 300, 200), 5, 139, true},
        {Line(DLT_FIBONACCI, 100, 100, 300, 200), 5, 120, false},
        {Line(DLT_RESERVED6, 100, 100, 200, 150), 150, 125, false},
        {Line(DLT_RESERVED13, 100, 100, 200, 150), 150, 125, false},
        {Line(DLT_RESERVED18, 100, 100, 200, 150), 150, 125, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.HitLine(c.line, c.mx, c.my), c.hit)
            << "kind " << c.line.type << " (" << c.line.x1 << "," << c.line.y1 << ")-(" << c.line.x2 << "," << c.line.y2
            << ") at " << c.mx << "," << c.my;
}

TEST(DrawLineGeometry, HitTestTakesTheFirstLineInsideThePane) {
    CDrawLineRoutines r;
    r.m_rcPane = RECT{0, 0, 400, 200};
    r.AddShownLine(POINT{0, 80}, POINT{}, DLT_HORIZONTAL, 1, 0, nullptr, nullptr);
    r.AddShownLine(POINT{50, 0}, POINT{}, DLT_VERTICAL, 2, 0, nullptr, nullptr);
    ASSERT_EQ(r.HitTest(50, 80), 1);
    EXPECT_EQ(SelDrawLine[DCK_KLINE].type, DLT_HORIZONTAL);
    EXPECT_EQ(r.m_curLine.colour, 1u);
    EXPECT_EQ(r.HitTest(50, 250), 0);  // outside the pane even though the vertical line runs there
    EXPECT_EQ(r.HitTest(60, 90), 0);
    EXPECT_EQ(SelDrawLine[DCK_KLINE].type, DLT_HORIZONTAL) << "a miss leaves the last hit line";
    EXPECT_EQ(r.RemoveShownLine(SelDrawLine[DCK_KLINE]), 1);
    EXPECT_EQ(r.RemoveShownLine(SelDrawLine[DCK_KLINE]), 0);
    ASSERT_EQ(r.HitTest(50, 80), 1);
    EXPECT_EQ(SelDrawLine[DCK_KLINE].type, DLT_VERTICAL);
}

TEST(DrawLineGeometry, DraggingKeepsTheLineInsideVertically) {
    CDrawLineRoutines r;
    r.m_rcPane = RECT{0, 0, 400, 200};
    r.m_curLine.type = DLT_SEGMENT;
    POINT b{100, 50}, e{150, 10};
    r.MoveShownLine(&b, &e, 0, 0, 5, -30);
    EXPECT_TRUE(Same(e, POINT{155, 1}));  // the higher anchor stops 1 pixel inside
    EXPECT_TRUE(Same(b, POINT{105, 41})); // the other keeps the distance
    r.m_curLine.type = DLT_HORIZONTAL;    // one anchor: only B is kept inside
    b = POINT{100, 190};
    e = POINT{0, 0};
    r.MoveShownLine(&b, &e, 0, 0, 0, 30);
    EXPECT_EQ(b.y, 199);
    // Marks: the begin and end squares, found by GetMarkIndex; arrows have none.
    CBitmap bmp;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 400, 200));
    CBitmap* old = dc.SelectObject(&bmp);
    const ShownLine seg = Line(DLT_SEGMENT, 100, 100, 200, 150);
    r.DrawMarks(&dc, seg);
    int which = -1;
    EXPECT_EQ(r.GetMarkIndex(seg, POINT{197, 147}, &which), 1);
    EXPECT_EQ(which, 1);
    EXPECT_EQ(r.GetMarkIndex(seg, POINT{103, 100}, &which), 0) << "right edge excluded";
    EXPECT_EQ(r.GetMarkIndex(Line(DLT_UP_ARROW, 100, 100), POINT{100, 100}, &which), 0);
    dc.SelectObject(old);
}

// Pixels of a few tools on a plain background.
class DrawPixels : public ::testing::Test {
protected:
    static constexpr COLORREF kBack = 0x1A1A1A;
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    FakeChart chart;
    CDrawLineRoutines r;
    void SetUp() override {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 420, 220));
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 420, 220, kBack);
        r.m_pChart = &chart;
        r.m_rcPane = RECT{10, 10, 410, 210};
    }
    void TearDown() override { dc.SelectObject(old); }
    void Draw(int type, int x1, int y1, int x2 = 0, int y2 = 0, COLORREF c = RGB(255, 0, 0)) {
        ShownLine l = Line(type, x1, y1, x2, y2);
        l.colour = c;
        r.DrawShownLine(&dc, l);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y) & 0xFFFFFF; }
};

TEST_F(DrawPixels, SegmentWithOneAnchorOutsideRunsToTheBorder) {
    Draw(DLT_SEGMENT, 100, 100, 500, 100);  // E right of the pane
    EXPECT_EQ(At(100, 100), RGB(255, 0, 0));
    EXPECT_EQ(At(400, 100), RGB(255, 0, 0));
    EXPECT_EQ(At(99, 100), kBack);
    // Both outside: nothing even though the line crosses the pane.
    Draw(DLT_SEGMENT, 0, 50, 415, 50, RGB(0, 255, 0));
    EXPECT_EQ(At(200, 50), kBack);
    // Equal anchors: nothing.
    Draw(DLT_SEGMENT, 60, 60, 60, 60, RGB(0, 255, 0));
    EXPECT_EQ(At(60, 60), kBack);
}

TEST_F(DrawPixels, LevelToolLinesAndAnchors) {
    // Percentage from B (200) up to E (100): solid anchor rows, dotted levels at 125, 150, 175.
    Draw(DLT_PERCENT, 50, 200, 300, 100);
    EXPECT_EQ(At(300, 200), RGB(255, 0, 0));
    EXPECT_EQ(At(300, 100), RGB(255, 0, 0));
    int onRow = 0;
    for (int x = 150; x < 250; ++x) onRow += At(x, 150) == RGB(255, 0, 0);
    EXPECT_GT(onRow, 20);
    EXPECT_LT(onRow, 100) << "level rows are dotted";
    // Equal heights: one solid row, no labels (the row below stays background).
    dc.FillSolidRect(0, 0, 420, 220, kBack);
    Draw(DLT_FIBONACCI, 50, 60, 300, 60);
    EXPECT_EQ(At(200, 60), RGB(255, 0, 0));
    for (int x = 10; x < 60; ++x) EXPECT_EQ(At(x, 63), kBack);
}

// A short Fibonacci puts 61.8%, 50% and 38.2% within a few rows of each other: every level keeps
// its labels, moved along the row so that none is drawn over another (XOR would cancel the
// overlap into a smear): the ink of the picture is the ink of each label drawn alone.
TEST_F(DrawPixels, CloseFibonacciLevelsLabelEveryLevelSideBySide) {
    Draw(DLT_FIBONACCI, 50, 100, 300, 120);  // levels at 68, 88, 108, 110, 113
    auto ink = [&](CDC& d, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            if (y == 108 || y == 110 || y == 113 || y == 120 || y == 100) continue;  // level and anchor rows
            for (int x = 10; x < 410; ++x) n += (d.GetPixel(x, y) & 0xFFFFFF) != kBack;
        }
        return n;
    };
    // Each label of the three close levels alone, on a blank picture.
    int alone = 0;
    const char16_t* texts[] = {u"61.8%", u"50%", u"38.2%"};
    const int rows[] = {108, 110, 113};
    int shiftRight = 0, shiftLeft = 0;
    for (int i = 0; i < 3; ++i) {
        CDC one;
        CBitmap oneBmp;
        ASSERT_TRUE(one.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(oneBmp.CreateCompatibleBitmap(&one, 420, 220));
        CBitmap* oneOld = one.SelectObject(&oneBmp);
        one.FillSolidRect(0, 0, 420, 220, kBack);
        POINT at{10 + shiftRight, rows[i] + 1};
        r.DrawXorText(&one, &at, CString(texts[i]), &r.m_labelFont, RGB(255, 0, 0));
        shiftRight += static_cast<int>(r.m_textSize.cx) + 6;
        CString price;
        price.Format(u"%.3f", static_cast<double>(chart.YToPrice(rows[i], 0)));
        at = POINT{310 - shiftLeft, rows[i] + 1};
        r.DrawXorText(&one, &at, price, &r.m_labelFont, RGB(255, 0, 0));
        shiftLeft += static_cast<int>(r.m_textSize.cx) + 6;
        const int n = ink(one, 109, 130);
        EXPECT_GT(n, 15) << platform::Utf16ToUtf8(std::u16string_view(texts[i]));
        alone += n;
        one.SelectObject(oneOld);
    }
    EXPECT_EQ(ink(dc, 109, 130), alone) << "labels of the close levels were drawn over each other";
    for (int y : {110, 113}) {
        int dots = 0;
        for (int x = 150; x < 250; ++x) dots += At(x, y) == RGB(255, 0, 0);
        EXPECT_GT(dots, 20) << y;
    }
    int far = 0;
    for (int y = 89; y < 100; ++y)
        for (int x = 10; x < 60; ++x) far += At(x, y) != kBack;
    EXPECT_GT(far, 10) << "161.8% keeps its label";
}

// The labels are XORed onto the chart: drawn over an anchor's solid row they would punch the
// row full of holes. Short tools, whose labels reach the anchors, keep both rows whole on every
// chart kind, drawn upward and downward.
TEST_F(DrawPixels, LevelToolAnchorRowsStayWholeUnderTheLabels) {
    for (int kind : {DCK_KLINE, DCK_FENSHI, DCK_TICK})
        for (int type : {DLT_FIBONACCI, DLT_PERCENT, DLT_COMPLEX_PERCENT})
            for (int height : {5, 13, 20, -13, -20}) {
                chart.kind = kind;
                dc.FillSolidRect(0, 0, 420, 220, kBack);
                const COLORREF c = RGB(255, 0, 0);
                Draw(type, 50, 120, 300, 120 + height, c);
                for (int row : {120, 120 + height}) {
                    int gaps = 0;
                    for (int x = 10; x < 410; ++x) gaps += At(x, row) != c;
                    EXPECT_EQ(gaps, 0) << "kind " << kind << " tool " << type << " height " << height << " row " << row;
                }
            }
}

TEST_F(DrawPixels, ArrowAndTextShowInTheirColourOverTheBackground) {
    // The arrow's bitmap is XORed onto the chart: its colour XOR the pixels under it.
    Draw(DLT_UP_ARROW, 100, 100, 0, 0, RGB(0, 255, 0));
    EXPECT_EQ(At(108, 110), XorRgb(RGB(0, 255, 0), kBack));
    EXPECT_EQ(At(101, 101), kBack);
    // An arrow whose box starts on the right border is not drawn.
    Draw(DLT_UP_ARROW, 410, 100, 0, 0, RGB(0, 255, 0));
    EXPECT_EQ(At(409, 108), kBack);
    // K-line text: the routine XORs with the background itself, so solid glyph pixels show the
    // user's colour.
    ShownLine t = Line(DLT_TEXT, 200, 150);
    t.text = u"WWWW";
    t.hasText = 1;
    t.font.lfHeight = -24;
    t.font.lfWeight = 700;
    t.colour = RGB(255, 255, 0);
    r.DrawShownLine(&dc, t);
    int exact = 0;
    for (int y = 150; y < 180; ++y)
        for (int x = 200; x < 260; ++x) exact += At(x, y) == RGB(255, 255, 0);
    EXPECT_GT(exact, 10);
    EXPECT_TRUE(r.HitLine(t, 210, 160));
    EXPECT_FALSE(r.HitLine(t, 200, 160)) << "edges excluded";
}

TEST_F(DrawPixels, DegenerateAndFarAwayAnchorsDrawWithoutLoops) {
    for (int type : {0, 3, 4, 5, 7, 8, 14, 15, 21, 24, 25, 26, 27, 28}) {
        Draw(type, -90000000, 100, 5, 120);
        Draw(type, 100, 100, 95000000, -95000000);
        Draw(type, 100, 100, 100, 100);
        Draw(type, 100, 100, 100, 50);
        Draw(type, 100, 100, 200, 100);
        for (int mx : {50, 200}) {
            r.HitLine(Line(type, -90000000, 100, 5, 120), mx, 100);
            r.HitLine(Line(type, 100, 100, 100, 100), mx, 100);
            r.HitLine(Line(type, 100, 100, 100, 50), mx, 100);
        }
    }
    // A cycle set far left of the pane starts at its first visible line: one column every 5.
    dc.FillSolidRect(0, 0, 420, 220, kBack);
    Draw(DLT_CYCLE, -99999995, 100, -99999990, 100);
    EXPECT_EQ(At(15, 100), RGB(255, 0, 0));
    EXPECT_EQ(At(16, 100), kBack);
}

}  // namespace
