// Drawn lines on the K-line chart: placed with the mouse through the screen window, hovered,
// moved, re-anchored and deleted, kept in the per-product and per-period line files, restored on
// the next load, and refused record by record when a file is damaged.
#include "ChartTestUtil.h"

#include <fstream>
#include <sstream>

#include "chart/DrawLineMgr.h"
#include "chart/KLineChartState.h"
#include "core/XmlDoc.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace charttest {
namespace {

// Keeps the drawing managers' messages to their view.
class Recorder : public CWnd {
public:
    Recorder() { CreateEx(0, u"KvzDrawRecorder", u"rec", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    ~Recorder() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAWTOOL_END || message == WM_CHART_TIPTEXT || message == WM_DRAWTOOL_EDITTEXT) {
            got.push_back({message, wParam});
            if (message == WM_CHART_TIPTEXT) texts.push_back(*platform::TakePayload<CString>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> got;
    std::vector<CString> texts;
};

class DrawLinesTest : public ChartFixture {
protected:
    std::unique_ptr<Recorder> view;
    std::filesystem::path dir;
    CKLineDrawChart chart;
    std::unique_ptr<CKlineDrawLineMgr> mgr[5];

    void SetUp() override {
        ChartFixture::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("kvz3-drawlines-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "UserData" / "880011");
        platform::SetAppDirOverride(CString((dir.string() + "/").c_str()));
        CConfig::GetInstance()->SetLoginInfo(u"880011", u"", 0);
        for (int& t : CurDrawLineType) t = DLT_NONE;
        SelDrawLine[DCK_KLINE] = ShownLine();
        CalendarShown = 0;
    }
    void TearDown() override {
        if (wnd)
            for (int p = 0; p < 5; ++p) wnd->SetDrawLineMgr(p, nullptr);
        for (auto& m : mgr) m.reset();
        view.reset();
        ChartFixture::TearDown();
        platform::SetAppDirOverride(CString());
        std::filesystem::remove_all(dir);
    }
    void Wire() {
        view = std::make_unique<Recorder>();
        chart.SetWnd(wnd.get());
        for (int p = 0; p < 5; ++p) {
            mgr[p] = std::make_unique<CKlineDrawLineMgr>();
            mgr[p]->SetChart(&chart, p);
            mgr[p]->SetNotifyWnd(view->GetSafeHwnd());
            wnd->SetDrawLineMgr(p, mgr[p].get());
        }
    }
    void Open(int bars = 200) {
        StoreBars(id, bars);
        MakeChart(1000, 600);
        Wire();
        Show(id);
        Paint();
        ASSERT_TRUE(wnd->HasBars());
    }
    HWND Screen() const { return screen->GetSafeHwnd(); }
    // The mouse goes through the platform's input path into the screen window.
    void Move(int x, int y) {
        using namespace platform::testinput;
        SendMouse(Screen(), Mouse::Move, Button::None, POINT{x, y});
        Paint();
    }
    void Click(int x, int y) {
        using namespace platform::testinput;
        SendMouse(Screen(), Mouse::Move, Button::None, POINT{x, y});
        SendMouse(Screen(), Mouse::Press, Button::Left, POINT{x, y}, MK_LBUTTON);
        SendMouse(Screen(), Mouse::Release, Button::Left, POINT{x, y});
        Paint();
    }
    int Slot() const { return wnd->m_nBarWidth + wnd->m_nBarGap; }
    int BarTimeAt(int x) const { return wnd->Bar(wnd->FirstVisible() + (x - wnd->GetChartLeft()) / Slot()).time; }
    std::filesystem::path LineFile(const std::string& name) const { return dir / "UserData" / "880011" / "DrawLineData" / name; }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Whether a 3 x 3 box around (x, y) holds the colour.
    static bool Near(const platform::WindowImage& img, int x, int y, COLORREF c) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.Pixel(x + dx, y + dy) == c) return true;
        return false;
    }
    void DrawSegment(int xa, int ya, int xb, int yb) {
        CurDrawLineType[DCK_KLINE] = DLT_SEGMENT;
        Click(xa, ya);
        Move((xa + xb) / 2, (ya + yb) / 2);
        Click(xb, yb);
    }
};

TEST_F(DrawLinesTest, SegmentDrawnWithTwoClicksIsAnchoredSavedAndPaintedInBothSkins) {
    Open();
    const RECT plot = chart.PlotArea(0);
    const int xa = plot.left + 101, ya = plot.top + 60, xb = plot.left + 402, yb = plot.top + 200;
    DrawSegment(xa, ya, xb, yb);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const DrawLineRecord& r = mgr[0]->m_lines[0];
    EXPECT_EQ(r.type, DLT_SEGMENT);
    EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_NONE) << "the tool ends with the line";
    EXPECT_EQ(r.begin.time, BarTimeAt(xa));
    EXPECT_EQ(r.end.time, BarTimeAt(xb));
    EXPECT_EQ(r.begin.offset, 0.0);
    EXPECT_FLOAT_EQ(r.begin.price, wnd->YToPrice(ya, 0));
    EXPECT_FLOAT_EQ(r.end.price, wnd->YToPrice(yb, 0));
    // Shown at the centres of its bars.
    EXPECT_EQ(r.x1, chart.SnapXToBar(xa));
    EXPECT_NEAR(r.y1, ya, 1);
    platform::PumpPending();
    EXPECT_EQ(view->got, (std::vector<std::pair<UINT, WPARAM>>{{WM_DRAWTOOL_END, 700}}));
    // The file of the product at the daily period.
    CString name;
    name.Format(u"%d_5.xml", id);
    const std::string text = Read(LineFile(platform::Utf16ToUtf8(name.GetString())));
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DrawLine type=\"0\" text=\"\" font=\"0,0,0,0,0,0,0,0,0,0,0,0,0,\" color=\"FF00FF\" begin_time=\"", 0), 0u)
        << text;
    for (int skin : {0, 1}) {
        SetSkin(skin);
        wnd->ApplyTheme();
        screen->InvalidateWnd(1, wnd.get());
        const platform::WindowImage img = Picture();
        EXPECT_TRUE(Near(img, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, RGB(255, 0, 255))) << "skin " << skin;
        EXPECT_TRUE(Near(img, r.x1 + 1, r.y1 + (r.y2 - r.y1) / std::max(1, r.x2 - r.x1), RGB(255, 0, 255))) << "skin " << skin;
        Keep(skin ? "drawn-segment-white" : "drawn-segment-black");
    }
}

// Pressing, dragging and releasing draws a two-anchor line from the press to the release, as two
// clicks would: a Fibonacci keeps its full height (its levels painted where they belong) and a
// straight line stays. A release on the press point (a plain click) still waits for the second
// click, with the line following the mouse.
TEST_F(DrawLinesTest, TwoAnchorLinesAreAlsoDrawnByDragging) {
    Open();
    using namespace platform::testinput;
    const RECT plot = chart.PlotArea(0);
    auto drag = [&](int xa, int ya, int xb, int yb) {
        SendMouse(Screen(), Mouse::Move, Button::None, POINT{xa, ya});
        SendMouse(Screen(), Mouse::Press, Button::Left, POINT{xa, ya}, MK_LBUTTON);
        SendMouse(Screen(), Mouse::Move, Button::None, POINT{(xa + xb) / 2, (ya + yb) / 2}, MK_LBUTTON);
        SendMouse(Screen(), Mouse::Move, Button::None, POINT{xb, yb}, MK_LBUTTON);
        SendMouse(Screen(), Mouse::Release, Button::Left, POINT{xb, yb});
        Paint();
    };
    struct Case {
        int tool;
        int xa, ya, xb, yb;
    };
    const Case cases[] = {
        {DLT_FIBONACCI, plot.left + 120, plot.top + 80, plot.left + 420, plot.top + 280},
        {24, plot.left + 150, plot.top + 250, plot.left + 450, plot.top + 120},
        {DLT_SEGMENT, plot.left + 200, plot.top + 60, plot.left + 260, plot.top + 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        mgr[0]->m_lines.clear();
        CurDrawLineType[DCK_KLINE] = c.tool;
        drag(c.xa, c.ya, c.xb, c.yb);
        ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
        const DrawLineRecord& r = mgr[0]->m_lines[0];
        EXPECT_EQ(r.type, c.tool);
        EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_NONE);
        EXPECT_EQ(r.begin.time, BarTimeAt(c.xa));
        EXPECT_EQ(r.end.time, BarTimeAt(c.xb));
        EXPECT_FLOAT_EQ(r.begin.price, wnd->YToPrice(c.ya, 0));
        EXPECT_FLOAT_EQ(r.end.price, wnd->YToPrice(c.yb, 0));
        screen->InvalidateWnd(1, wnd.get());
        const platform::WindowImage img = Picture();
        if (c.tool == DLT_FIBONACCI) {
            // The 61.8% level lies 61.8% of the height from the end towards the begin.
            const int level = c.yb - static_cast<int>((c.yb - c.ya) * 0.618);
            int dots = 0;
            for (int x = plot.left + 150; x < plot.left + 350; ++x) dots += img.Pixel(x, level) == RGB(255, 0, 255);
            EXPECT_GT(dots, 30) << "the 61.8% level";
            Keep("drag-drawn-fibonacci");
        } else {
            EXPECT_TRUE(Near(img, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, RGB(255, 0, 255)));
        }
    }
    // A press and release on one point starts the line; it follows the mouse; a click ends it.
    mgr[0]->m_lines.clear();
    CurDrawLineType[DCK_KLINE] = DLT_SEGMENT;
    drag(plot.left + 100, plot.top + 100, plot.left + 102, plot.top + 101);
    EXPECT_TRUE(mgr[0]->m_lines.empty());
    Move(plot.left + 300, plot.top + 200);
    Click(plot.left + 300, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    EXPECT_EQ(mgr[0]->m_lines[0].end.time, BarTimeAt(plot.left + 300));
}

// With the drawing tools' calendar on, the calendar counts from the bar under the crosshair: a
// double click turns the crosshair on there, moving the mouse moves the calendar's base, and Esc
// (crosshair off) takes it back to today.
TEST_F(DrawLinesTest, TheCalendarCountsFromTheBarUnderTheCrosshair) {
    Open();
    using namespace platform::testinput;
    const RECT plot = chart.PlotArea(0);
    mgr[0]->ToggleCalendar();
    ASSERT_EQ(CalendarShown, 1);
    EXPECT_EQ(CalendarTime, 0);
    const int xa = plot.left + 200, xb = plot.left + 500, y = plot.top + 120;
    Move(xa, y);
    EXPECT_EQ(CalendarTime, 0) << "no crosshair yet";
    SendDoubleClick(Screen(), POINT{xa, y});
    Paint();
    ASSERT_TRUE(wnd->m_bCross);
    EXPECT_EQ(CalendarTime, static_cast<std::int64_t>(BarTimeAt(xa)));
    Move(xb, y);
    EXPECT_EQ(CalendarTime, static_cast<std::int64_t>(BarTimeAt(xb)));
    screen->InvalidateWnd(1, wnd.get());
    Picture();
    Keep("calendar-at-crosshair");
    wnd->OnKeyDown(VK_ESCAPE);  // the view hands the chart its keys
    Paint();
    EXPECT_FALSE(wnd->m_bCross);
    EXPECT_EQ(CalendarTime, 0);
    mgr[0]->ToggleCalendar();
    EXPECT_EQ(CalendarShown, 0);
}

// The calendar box is drawn in chart colour entry 5 as the skin has it (kind 84): readable on
// the white skin, which the black skin's yellow is not; it follows a skin switch.
TEST_F(DrawLinesTest, TheCalendarBoxTakesTheSkinsColour) {
    Open();
    const RECT plot = chart.PlotArea(0);
    mgr[0]->ToggleCalendar();
    ASSERT_EQ(CalendarShown, 1);
    for (int skin : {1, 0, 1}) {
        SetSkin(skin);
        screen->InvalidateWnd(0, wnd.get());
        const platform::WindowImage img = Picture();
        CRect box(static_cast<int>(plot.left) - 40, static_cast<int>(plot.top) - 40, static_cast<int>(plot.left) + 260,
                  static_cast<int>(plot.top) + 190);
        const CRect all(0, 0, img.width, img.height);
        box.IntersectRect(&box, &all);
        EXPECT_GT(img.CountColour(box, CColorManager::GetInstance()->GetColor(84)), 212) << "the outline, skin " << skin;
        if (skin == 1) {
            EXPECT_EQ(img.CountColour(box, RGB(0xFF, 0xFF, 0x00)), 0) << "no yellow on white";
        }
    }
    SetSkin(0);
    mgr[0]->ToggleCalendar();
}

TEST_F(DrawLinesTest, HoverMoveAndDeleteKey) {
    Open();
    const RECT plot = chart.PlotArea(0);
    CurDrawLineType[DCK_KLINE] = DLT_HORIZONTAL;
    Click(plot.left + 200, plot.top + 100);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const int y = mgr[0]->m_lines[0].y1;
    const float before = mgr[0]->m_lines[0].begin.price;
    // Hovering the line shows its marks; a click picks it up, a second click drops it 40 pixels lower.
    Move(plot.left + 400, y);
    EXPECT_EQ(mgr[0]->m_bHover, 1);
    EXPECT_EQ(ActiveDrawPane[DCK_KLINE], 0);
    Click(plot.left + 400, y);
    EXPECT_EQ(mgr[0]->m_bMoving, 1);
    Move(plot.left + 400, y + 40);
    Click(plot.left + 400, y + 40);
    EXPECT_EQ(mgr[0]->m_bMoving, 0);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    EXPECT_NEAR(mgr[0]->m_lines[0].y1, y + 40, 1);
    EXPECT_LT(mgr[0]->m_lines[0].begin.price, before);
    // Dropped wholly outside the pane: it stays where it was.
    const int y2 = mgr[0]->m_lines[0].y1;
    Move(plot.left + 400, y2);
    Click(plot.left + 400, y2);
    Click(plot.left + 400, plot.bottom + 300);
    EXPECT_EQ(mgr[0]->m_lines[0].y1, y2);
    // Delete key over the line removes it and rewrites the file without it.
    Move(plot.left + 300, y2);
    ASSERT_EQ(mgr[0]->m_bHover, 1);
    wnd->OnKeyDown(VK_DELETE);
    EXPECT_TRUE(mgr[0]->m_lines.empty());
    CString name;
    name.Format(u"%d_5.xml", id);
    EXPECT_EQ(Read(LineFile(platform::Utf16ToUtf8(name.GetString()))), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
}

// Marks keep the colour they were drawn with: an up arrow green, a down arrow red, a text in the
// colour its dialog returned, each shown in exactly that colour on the chart, after a restart
// (new managers reading the file) and on the other skin.
TEST_F(DrawLinesTest, MarksKeepTheirColoursAcrossARestartAndASkinChange) {
    Open();
    const RECT plot = chart.PlotArea(0);
    const COLORREF back = CColorManager::GetInstance()->GetColor(48);
    // A free stretch of chart (no bars, no title) for the three marks.
    POINT at{-1, -1};
    {
        const platform::WindowImage img = Picture();
        for (int y = plot.top + 20; y + 20 < plot.bottom && at.x < 0; y += 2)
            for (int x = plot.left + 20; x + 130 < plot.right && at.x < 0; x += 10) {
                bool clear = true;
                for (int dy = 0; dy < 20 && clear; ++dy)
                    for (int dx = 0; dx < 130 && clear; ++dx) clear = img.Pixel(x + dx, y + dy) == back;
                if (clear) at = POINT{x, y};
            }
    }
    ASSERT_GE(at.x, 0) << "no free stretch on the chart";
    const POINT up{at.x + 10, at.y + 2}, down{at.x + 40, at.y + 2}, text{at.x + 60, at.y + 2};
    CurDrawLineType[DCK_KLINE] = DLT_UP_ARROW;
    Click(up.x, up.y);
    CurDrawLineType[DCK_KLINE] = DLT_DOWN_ARROW;
    Click(down.x, down.y);
    CurDrawLineType[DCK_KLINE] = DLT_TEXT;
    CDrawLineMgr::TextInputProvider() = [](const LOGFONTW& font, COLORREF colour) {
        CDrawLineMgr::TextInput in;  // the dialog confirmed with its defaults
        in.ok = true;
        in.text = u"HHHH";
        in.font = font;
        in.colour = colour;
        return in;
    };
    Click(text.x, text.y);
    mgr[0]->EditText();
    CDrawLineMgr::TextInputProvider() = nullptr;
    ASSERT_EQ(mgr[0]->m_lines.size(), 3u);
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0);
    auto count = [&](const platform::WindowImage& img, POINT p, int w, int h, COLORREF c) {
        int n = 0;
        for (int y = p.y; y < p.y + h; ++y)
            for (int x = p.x; x < p.x + w; ++x) n += img.Pixel(x, y) == c;
        return n;
    };
    auto check = [&](const char* when) {
        Move(plot.left + 2, plot.bottom - 2);  // no hover marks
        screen->InvalidateWnd(1, wnd.get());
        const platform::WindowImage img = Picture();
        EXPECT_GT(count(img, POINT{up.x - 8, up.y}, 16, 16, green), 40) << when;
        EXPECT_GT(count(img, POINT{down.x - 8, down.y}, 16, 16, red), 40) << when;
        // The text's glyphs are the colour itself, no darker smoothing shades around it.
        const int exact = count(img, text, 60, 16, red), inked = 60 * 16 - count(img, text, 60, 16, CColorManager::GetInstance()->GetColor(48));
        EXPECT_EQ(inked, exact) << when;
        EXPECT_GT(exact, 20) << when;
    };
    check("drawn");
    Keep("marks-drawn-black");

    // The next start: new managers read the file.
    for (int p = 0; p < 5; ++p) wnd->SetDrawLineMgr(p, nullptr);
    for (auto& m : mgr) m.reset();
    Wire();
    mgr[0]->LoadLines();
    ASSERT_EQ(mgr[0]->m_lines.size(), 3u);
    check("after a restart");
    // The white skin: the marks keep their colours.
    SetSkin(1);
    for (auto& m : mgr) m->ApplyTheme();
    wnd->ApplyTheme();
    Paint();
    const COLORREF white = CColorManager::GetInstance()->GetColor(48);
    ASSERT_NE(white, back);
    check("white skin");
    Keep("marks-white");
}

// A saved page's chart state carries the drawn lines (one type 5 record each, pane 0 first):
// the string's size counts them, and a page restored where the product's line file is missing
// (another machine, a lost folder) brings its lines back into the file; where the file holds
// lines they stay the lines, nothing doubled.
TEST_F(DrawLinesTest, ChartStateCarriesTheDrawnLines) {
    Open();
    const RECT plot = chart.PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    CurDrawLineType[DCK_KLINE] = DLT_TEXT;
    CDrawLineMgr::TextInputProvider() = [](const LOGFONTW& font, COLORREF) {
        CDrawLineMgr::TextInput in;
        in.ok = true;
        in.text = u"note";
        in.font = font;
        in.colour = RGB(0, 128, 255);
        return in;
    };
    Click(plot.left + 350, plot.top + 120);
    mgr[0]->EditText();
    CDrawLineMgr::TextInputProvider() = nullptr;
    ASSERT_EQ(mgr[0]->m_lines.size(), 2u);
    const std::vector<DrawLineRecord> drawn = mgr[0]->m_lines;

    std::vector<std::uint8_t> blob(static_cast<std::size_t>(wnd->GetChartStateSize(true)));
    wnd->WriteChartState(blob.data());
    std::vector<ChartStateRecord> records;
    CString why;
    ASSERT_TRUE(ParseChartState(blob.data(), static_cast<int>(blob.size()), records, &why)) << platform::Utf16ToUtf8(why.view());
    int lines = 0;
    for (const ChartStateRecord& r : records) lines += r.type == KCS_DRAW_LINE;
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(records.back().text, CString(u"note"));

    // The line files are gone: the restored page brings the lines back, and into the file.
    std::filesystem::remove_all(dir / "UserData" / "880011" / "DrawLineData");
    wnd->LoadChartState(blob.data(), static_cast<int>(blob.size()));
    Show(id);
    ASSERT_EQ(mgr[0]->m_lines.size(), 2u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(mgr[0]->m_lines[i].type, drawn[i].type);
        EXPECT_EQ(mgr[0]->m_lines[i].begin.time, drawn[i].begin.time);
        EXPECT_FLOAT_EQ(mgr[0]->m_lines[i].begin.price, drawn[i].begin.price);
        EXPECT_EQ(mgr[0]->m_lines[i].end.time, drawn[i].end.time);
        EXPECT_EQ(mgr[0]->m_lines[i].fileColour, drawn[i].fileColour);
        EXPECT_EQ(mgr[0]->m_lines[i].text, drawn[i].text);
    }
    CKlineDrawLineMgr fresh;
    fresh.SetChart(&chart, 0);
    fresh.LoadLines();
    EXPECT_EQ(fresh.m_lines.size(), 2u) << "written to the file again";
    // With the file there, the page's copy adds nothing.
    wnd->LoadChartState(blob.data(), static_cast<int>(blob.size()));
    Show(id);
    EXPECT_EQ(mgr[0]->m_lines.size(), 2u);
}

TEST_F(DrawLinesTest, AnchorHandleDragReanchorsTheEnd) {
    Open();
    const RECT plot = chart.PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const DrawLineRecord r = mgr[0]->m_lines[0];
    Move(r.x2, r.y2);
    ASSERT_EQ(mgr[0]->m_bAnchorDrag, 1) << "the cursor rests on the end handle";
    Click(r.x2, r.y2);
    const int nx = r.x2 + 3 * Slot(), ny = r.y2 - 30;
    Move(nx, ny);
    Click(nx, ny);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const DrawLineRecord& after = mgr[0]->m_lines[0];
    EXPECT_EQ(after.begin.time, r.begin.time) << "the other anchor stays";
    EXPECT_EQ(after.end.time, BarTimeAt(nx));
    EXPECT_FLOAT_EQ(after.end.price, wnd->YToPrice(ny, 0));
    EXPECT_EQ(mgr[0]->m_bAnchorDrag, 0);
}

TEST_F(DrawLinesTest, LinesComeBackPerProductAndPeriod) {
    StoreBars(id, 200, 7, 6);  // weekly bars too
    Open();
    const RECT plot = chart.PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    CurDrawLineType[DCK_KLINE] = DLT_TEXT;
    CDrawLineMgr::TextInputProvider() = [](const LOGFONTW& font, COLORREF) {
        CDrawLineMgr::TextInput in;
        in.ok = true;
        in.text = u"a<b & \"c\"";
        in.font = font;
        const char16_t face[] = u"Noto Sans";
        std::copy(std::begin(face), std::end(face), in.font.lfFaceName);
        in.colour = RGB(0, 128, 255);
        return in;
    };
    Click(plot.left + 350, plot.top + 120);
    mgr[0]->EditText();  // what the view does on the manager's message
    CDrawLineMgr::TextInputProvider() = nullptr;
    ASSERT_EQ(mgr[0]->m_lines.size(), 2u);
    const std::vector<DrawLineRecord> drawn = mgr[0]->m_lines;

    // Another period has its own (empty) file; going back restores the lines.
    wnd->SetPeriod(6, FALSE);
    EXPECT_TRUE(mgr[0]->m_lines.empty());
    wnd->SetPeriod(5, FALSE);
    ASSERT_EQ(mgr[0]->m_lines.size(), 2u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(mgr[0]->m_lines[i].type, drawn[i].type);
        EXPECT_EQ(mgr[0]->m_lines[i].begin.time, drawn[i].begin.time);
        EXPECT_EQ(mgr[0]->m_lines[i].end.time, drawn[i].end.time);
        EXPECT_FLOAT_EQ(mgr[0]->m_lines[i].begin.price, drawn[i].begin.price);
    }
    EXPECT_EQ(mgr[0]->m_lines[1].text, CString(u"a<b & \"c\""));
    EXPECT_EQ(CString(mgr[0]->m_lines[1].font.lfFaceName), CString(u"Noto Sans"));
    EXPECT_EQ(mgr[0]->m_lines[1].fileColour, RGB(0, 128, 255)) << "the chosen text colour survives the file";

    // A new manager (the next start) reads the same file.
    CKlineDrawLineMgr fresh;
    fresh.SetChart(&chart, 0);
    fresh.LoadLines();
    EXPECT_EQ(fresh.m_lines.size(), 2u);
    // The indicator panes keep files of their own.
    EXPECT_TRUE(mgr[2]->m_lines.empty());
    CString name;
    name.Format(u"%d_5_2.xml", id);
    EXPECT_TRUE(std::filesystem::exists(LineFile(platform::Utf16ToUtf8(name.GetString()))) || mgr[2]->GetFilePath().Right(name.GetLength()) == name);
}

// A line file cut in half and filled with '<' (a damaged disk, another program): the lines before
// the damage load, the file is kept aside as it was and those lines written in its place, and it
// is told once.
TEST_F(DrawLinesTest, ADamagedLineFileLoadsItsGoodLinesAndIsKeptAside) {
    Open();
    const RECT plot = chart.PlotArea(0);
    for (int i = 0; i < 3; ++i) DrawSegment(plot.left + 60 + 80 * i, plot.top + 60, plot.left + 100 + 80 * i, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 3u);
    const std::string path = platform::Utf16ToUtf8(mgr[0]->GetFilePath().view());
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Cut inside the third line, then a megabyte of '<'.
    const std::size_t third = bytes.rfind("<DrawLine");
    ASSERT_NE(third, std::string::npos);
    bytes.resize(third + (bytes.size() - third) / 2);
    bytes.append(1 << 20, '<');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    platform::ResetDamagedNotes();
    CKlineDrawLineMgr fresh;
    fresh.SetChart(&chart, 0);
    fresh.LoadLines();
    EXPECT_EQ(fresh.m_lines.size(), 2u) << "the lines before the damage";
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    const std::string kept = platform::Utf16ToUtf8(notes[0].kept.view());
    EXPECT_EQ(kept.rfind(path + ".damaged-", 0), 0u) << kept;
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    // The lines read are written back at once: the next start (nothing saved in between) finds a
    // sound file and neither tells it nor keeps another copy.
    platform::ResetDamagedNotes();
    CKlineDrawLineMgr again;
    again.SetChart(&chart, 0);
    again.LoadLines();
    EXPECT_EQ(again.m_lines.size(), 2u);
    EXPECT_TRUE(platform::TakeDamagedNotes().empty());
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        copies += e.path().filename().string().rfind(std::filesystem::path(path).filename().string() + ".damaged-", 0) == 0;
    EXPECT_EQ(copies, 1);
}

TEST_F(DrawLinesTest, ScrolledOutAnchorsHideTheLineUntilTheyComeBack) {
    Open(400);
    const RECT plot = chart.PlotArea(0);
    DrawSegment(plot.left + 20, plot.top + 60, plot.left + 300, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const int t = mgr[0]->m_lines[0].begin.time;
    EXPECT_EQ(mgr[0]->m_pRoutines->m_shownLines.size(), 1u);
    wnd->PageForward();
    Paint();
    if (wnd->Bar(wnd->FirstVisible()).time > t) {
        EXPECT_TRUE(mgr[0]->m_pRoutines->m_shownLines.empty());
        wnd->PageBackward();
        Paint();
    } else {
        wnd->PageBackward();
        Paint();
        EXPECT_TRUE(mgr[0]->m_pRoutines->m_shownLines.empty());
        wnd->PageForward();
        Paint();
    }
    ASSERT_EQ(mgr[0]->m_pRoutines->m_shownLines.size(), 1u);
    EXPECT_EQ(mgr[0]->m_lines[0].begin.time, t);
}

TEST_F(DrawLinesTest, RegressionOnlyInTheMainPaneAndEraserDeletesAtOnce) {
    Open();
    CurDrawLineType[DCK_KLINE] = DLT_REGRESSION_BAND;
    const RECT sub = chart.PlotArea(1);
    if (wnd->m_vecPane[1]->visible && sub.bottom > sub.top) {
        EXPECT_EQ(mgr[1]->OnLButtonDown(sub.left + 50, sub.top + 5), 1);
        EXPECT_EQ(mgr[1]->m_bTracking, 0);
        platform::PumpPending();
        ASSERT_EQ(view->texts.size(), 1u);
        EXPECT_FALSE(view->texts[0].IsEmpty());
    }
    CurDrawLineType[DCK_KLINE] = DLT_NONE;
    const RECT plot = chart.PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    const DrawLineRecord r = mgr[0]->m_lines.at(0);
    CurDrawLineType[DCK_KLINE] = DLT_ERASER;
    const int mx = (r.x1 + r.x2) / 2, my = r.y1 + (r.y2 - r.y1) * (mx - r.x1) / (r.x2 - r.x1);
    Move(mx, my);
    ASSERT_EQ(mgr[0]->m_bHover, 1);
    Click(mx, my);
    EXPECT_TRUE(mgr[0]->m_lines.empty());
    EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_NONE);
}

TEST(DrawLineFile, DamagedRecordsAreRefusedOneByOne) {
    const char16_t* good =
        u"<DrawLine type=\"0\" text=\"\" font=\"0,0,0,0,0,0,0,0,0,0,0,0,0,\" color=\"FF0000\" begin_time=\"100\" "
        u"begin_offset=\"0.000000\" begin_price=\"2001.500000\" end_time=\"200\" end_offset=\"0.000000\" end_price=\"2002.000000\"/>\r\n";
    CString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    text += good;
    text += u"<DrawLine type=\"99\" begin_time=\"1\"/>\r\n";                   // kind out of range
    text += u"<DrawLine type=\"16\" begin_time=\"1\"/>\r\n";                   // never produced
    text += u"<DrawLine type=\"1\" color=\"XYZXYZ\" begin_time=\"1\"/>\r\n";   // colour
    text += u"<DrawLine type=\"1\" font=\"a,b\" begin_time=\"1\"/>\r\n";       // font
    text += u"<DrawLine type=\"1\" begin_time=\"1\" begin_price=\"nan\"/>\r\n";  // price
    text += u"<DrawLine type=\"1\" begin_time=\"1\" begin_offset=\"1e300\"/>\r\n";
    text += u"<DrawLine type=\"1\" begin_time=\"99999999999\"/>\r\n";
    text += u"<DrawLine type=\"22\" text=\"ok\" font=\"-12,0,0,0,400,0,0,0,134,0,0,0,0,Noto Sans\" begin_time=\"150\"/>\r\n";
    text += u"<DrawLine type=\"0\" text=\"\" font=\"0,0,0,0,0,0,0,0,0,0,0,0";  // truncated
    std::vector<DrawLineRecord> lines;
    std::vector<CString> refused;
    CDrawLineMgr::ParseLineFile(text, DCK_KLINE, 0x1A1A1A, lines, &refused);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].fileColour, RGB(255, 0, 0));
    EXPECT_EQ(lines[0].begin.time, 100);
    EXPECT_FLOAT_EQ(lines[0].begin.price, 2001.5f);
    EXPECT_EQ(lines[1].type, DLT_TEXT);
    EXPECT_EQ(lines[1].fileColour, RGB(255, 0, 0)) << "an element without a colour keeps the one before";
    EXPECT_EQ(CString(lines[1].font.lfFaceName), CString(u"Noto Sans"));
    EXPECT_EQ(lines[1].font.lfCharSet, 134);
    EXPECT_GE(refused.size(), 7u);
    // The intraday and tick charts keep text colours combined with their background.
    CDrawLineMgr::ParseLineFile(text, DCK_FENSHI, 0x1A1A1A, lines, nullptr);
    EXPECT_EQ(lines[1].colour, XorRgb(RGB(255, 0, 0), 0x1A1A1A));
    // A file of another version is not read at all.
    CString other = u"<?xml version=\"2.0\" encoding=\"UTF-8\"?>\r\n";
    other += good;
    refused.clear();
    CDrawLineMgr::ParseLineFile(other, DCK_KLINE, 0, lines, &refused);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(refused.size(), 1u);
    // Written and read back: the same lines.
    CDrawLineMgr::ParseLineFile(text, DCK_KLINE, 0, lines, nullptr);
    std::vector<DrawLineRecord> again;
    CDrawLineMgr::ParseLineFile(CDrawLineMgr::FormatLineFile(lines), DCK_KLINE, 0, again, nullptr);
    ASSERT_EQ(again.size(), lines.size());
    EXPECT_EQ(again[1].text, CString(u"ok"));
    EXPECT_EQ(CDrawLineMgr::FormatLineFile({}), CString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

}  // namespace
}  // namespace charttest
