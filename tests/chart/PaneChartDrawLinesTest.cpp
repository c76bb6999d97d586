// Drawn lines on the intraday and the tick chart, driven with the mouse through the screen window:
// hovering a line, picking it up and dropping it, dragging an end handle to a new point, the Text
// tool with its input, the line-attributes edit, and the per-product line files they keep.
#include "ChartTestUtil.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "chart/FenShiDrawLineMgr.h"
#include "chart/FenShiWnd.h"
#include "chart/TickDrawLineMgr.h"
#include "chart/TickWnd.h"
#include "core/XmlDoc.h"
#include "data/PriceHelpers.h"
#include "data/MarketClock.h"
#include "platform/AppDir.h"
#include "platform/Cursor.h"
#include "platform/TestInput.h"

namespace charttest {
namespace {

// The tick walk starts at 10:00 on this day (1772409600 + 36000), and the intraday day is the one
// after. Fixed dates keep the data independent of the real clock.
constexpr std::uint32_t kPaneChartDrawLinesMonday = 1772409600;  // 2026-03-02 00:00 UTC
constexpr std::uint32_t kPaneChartDrawLinesTuesday = kPaneChartDrawLinesMonday + 86400;

// Stands in for the view that owns the chart: the draw managers send their messages to this
// window, which notes down the two draw-tool messages and answers neither. A test that wants the
// text input must therefore call EditText itself.
class Notices : public CWnd {
public:
    Notices() { CreateEx(0, u"KvzPaneDrawNotices", u"n", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    // The window is destroyed here and not left to the base class, because once this destructor
    // ends a virtual call no longer reaches the WindowProc below.
    ~Notices() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAWTOOL_END || message == WM_DRAWTOOL_EDITTEXT) {
            got.push_back({message, wParam});
            return 0;
        }
        // The tip text travels in lParam as a payload. It is taken out and dropped at once, as no
        // test here reads it.
        if (message == WM_CHART_TIPTEXT) {
            platform::TakePayload<CString>(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Message and wParam in order of arrival, so front() is the first notice since the window was
    // made.
    std::vector<std::pair<UINT, WPARAM>> got;
};

// Parameter: the chart kind (intraday or tick).
class PaneDrawLinesTest : public ChartFixture, public ::testing::WithParamInterface<int> {
protected:
    std::filesystem::path dir;
    std::unique_ptr<CFenShiWnd> fs;
    std::unique_ptr<CTickWnd> tw;
    // Points at whichever of fs and tw Open made and owns nothing. It stays null until then, which
    // TearDown checks.
    CPaneChartWnd* chart = nullptr;
    CFenShiDrawChart fsBinding;
    CTickDrawChart tickBinding;
    // Points into fsBinding or tickBinding, so it is valid only after Open and needs no deletion.
    IDrawLineChart* binding = nullptr;
    // One manager per pane; the index is the pane number given to SetChart and SetDrawLineMgr.
    std::unique_ptr<CDrawLineMgr> mgr[5];
    std::unique_ptr<Notices> notices;

    // The test parameter, which also serves as the index into the per-kind globals
    // CurDrawLineType, ActiveDrawPane and DrawCursors.
    int Kind() const { return GetParam(); }

    // Tool choice, shown line, cursors and last chart state are global and outlive a test, so each
    // is put back here before the chart exists. The program folder is then pointed at a temporary
    // one so that line files never land beside the real program.
    void SetUp() override {
        ChartFixture::SetUp();
        CFenShiWnd::ClearLastState();
        CTickWnd::ClearLastState();
        // Process id and chart kind are both in the name, so test processes running side by side
        // do not share line files.
        dir = std::filesystem::temp_directory_path() /
              ("kvz3-panelines-" + std::to_string(::getpid()) + "-" + std::to_string(Kind()));
        // A run that broke off may have left a folder of the same name, and its old line files
        // would be loaded as if they were this test's.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "UserData" / "880011");
        // The cursor files the build draws beside the program.
        const std::filesystem::path built = platform::Utf16ToUtf8(GetAppDir().GetString());
        // The copy must come before the override below: the source path was read from GetAppDir
        // while that still named the build's folder.
        std::filesystem::copy(built / "cursor", dir / "cursor", std::filesystem::copy_options::recursive);
        // Drops cursors loaded by an earlier test, so that this one reads them from its own
        // folder.
        FreeDrawCursors();
        platform::SetAppDirOverride(CString((dir.string() + "/").c_str()));
        CConfig::GetInstance()->SetLoginInfo(u"880011", u"", 0);
        for (int& t : CurDrawLineType) t = DLT_NONE;
        for (ShownLine& s : SelDrawLine) s = ShownLine();
        TradeRoundTheClock(id);
    }
    // Takes things down from the users to the used: the chart lets go of the managers, the
    // managers go before the chart and the notice window they were given, and the folder goes
    // last, when nothing is left that could write to it.
    void TearDown() override {
        if (chart)
            for (int p = 0; p < 5; ++p) chart->SetDrawLineMgr(p, nullptr);
        // The providers are reached through static functions, so one left set would answer for the
        // next test.
        CDrawLineMgr::TextInputProvider() = nullptr;
        CDrawLineMgr::AttributesProvider() = nullptr;
        for (auto& m : mgr) m.reset();
        FreeDrawCursors();
        fs.reset();
        tw.reset();
        notices.reset();
        ResetClocks();
        ChartFixture::TearDown();
        platform::SetAppDirOverride(CString());
        std::filesystem::remove_all(dir);
    }
    // Builds the screen, the stored data, the chart of the test's kind and its five managers, in
    // that order. Tests call it first, since chart, binding and mgr are empty before it.
    void Open() {
        width = 900;
        height = 600;
        host = std::make_unique<ChartHost>(width, height);
        screen = std::make_unique<CVirtualScreen>();
        ASSERT_TRUE(screen->CreateScreen(host.get(), CRect(0, 0, width, height), 100));
        for (int l : {0, 1, 2}) screen->AddLayer(l);
        notices = std::make_unique<Notices>();
        if (Kind() == DCK_FENSHI) {
            // Server time is pinned to 01:00 on the stored Tuesday (1772496000 + 3600), so that
            // day is the current one whatever the real date.
            SetMarketServerTime(kPaneChartDrawLinesTuesday + 3600);
            StoreIntradayDay(id, kPaneChartDrawLinesTuesday, 1100, 2000.0f);
            fs = std::make_unique<CFenShiWnd>();
            chart = fs.get();
            // The binding gets its window before the loop below hands it to the managers.
            fsBinding.SetWnd(fs.get());
            binding = &fsBinding;
        } else {
            StoreTickWalk(id, 0, 1500, kPaneChartDrawLinesMonday + 10 * 3600);
            tw = std::make_unique<CTickWnd>();
            chart = tw.get();
            tickBinding.SetWnd(tw.get());
            binding = &tickBinding;
        }
        screen->AddWnd(chart, nullptr, TRUE, RECT{0, 0, width, height});
        for (int p = 0; p < 5; ++p) {
            mgr[p] = NewMgr();
            mgr[p]->SetChart(binding, p);
            mgr[p]->SetNotifyWnd(notices->GetSafeHwnd());
            chart->SetDrawLineMgr(p, mgr[p].get());
        }
        if (fs) {
            fs->SetActive(TRUE);
            fs->SetProduct(id, FALSE);
            // Tests turn pixels into data points and back, which means nothing on an empty chart,
            // so setup stops here if the data did not arrive.
            ASSERT_TRUE(fs->HasPoints());
        } else {
            tw->SetActive(TRUE);
            tw->SetProduct(id, FALSE);
            ASSERT_TRUE(tw->HasTicks());
        }
        Paint();
    }
    // Redraws the chart on layers 0 and 1 and then runs the posted messages. After it a line's
    // pixel positions and the list of notices are both current, which is why every mouse helper
    // ends with it.
    void Paint() {
        screen->InvalidateWnd(0, chart);
        screen->InvalidateWnd(1, chart);
        screen->UpdateWindow();
        platform::PumpPending();
    }
    // The move goes to the screen window, not the chart, so it takes the same route as a real
    // mouse event, including the choice of chart and pane.
    void Move(int x, int y) {
        using namespace platform::testinput;
        SendMouse(screen->GetSafeHwnd(), Mouse::Move, Button::None, POINT{x, y});
        Paint();
    }
    // A whole click: move, press, release. The move comes first so that the line or handle under
    // the point is already hovered when the button goes down. Picking up and dropping are two
    // separate clicks, with no button held between them.
    void Click(int x, int y) {
        using namespace platform::testinput;
        SendMouse(screen->GetSafeHwnd(), Mouse::Move, Button::None, POINT{x, y});
        SendMouse(screen->GetSafeHwnd(), Mouse::Press, Button::Left, POINT{x, y}, MK_LBUTTON);
        SendMouse(screen->GetSafeHwnd(), Mouse::Release, Button::Left, POINT{x, y});
        Paint();
    }
    // The Text tool at (x, y) with the text a<b & "c" in RGB(0, 128, 255), as the view's input gives it.
    void PlaceText(int x, int y) {
        CurDrawLineType[Kind()] = DLT_TEXT;
        Click(x, y);
        CDrawLineMgr::TextInputProvider() = [](const LOGFONTW& font, COLORREF) {
            CDrawLineMgr::TextInput in;
            in.ok = true;
            in.text = u"a<b & \"c\"";
            in.font = font;
            // A negative height asks for a character height of 14 units; a positive one would mean
            // the cell height.
            in.font.lfHeight = -14;
            in.colour = RGB(0, 128, 255);
            return in;
        };
        // Called directly because the notice window only records the request for text. It is
        // manager 0, so the point clicked must lie in the main pane.
        mgr[0]->EditText();
    }
    std::unique_ptr<CDrawLineMgr> NewMgr() const {
        if (Kind() == DCK_FENSHI) return std::make_unique<CFenShiDrawLineMgr>();
        return std::make_unique<CTickDrawLineMgr>();
    }
    // The tool is chosen anew on each call because it ends with the line it drew. The first click
    // sets the begin anchor, the move to the midpoint stretches the line, and the second click
    // sets the end.
    void DrawSegment(int xa, int ya, int xb, int yb) {
        CurDrawLineType[Kind()] = DLT_SEGMENT;
        Click(xa, ya);
        Move((xa + xb) / 2, (ya + yb) / 2);
        Click(xb, yb);
    }
    // The time key of the data point under x: a minute's time or a tick's sequence number.
    std::int32_t KeyAt(int x) const {
        // Counts whole steps from the first visible point and drops the fraction. With first index
        // 100 at x = 10 and a step of 5, x = 33 gives 23 / 5 = 4.6, so index 104. It expects x to
        // lie within the visible data.
        const int f = binding->FirstVisible();
        const int i = f + static_cast<int>((x - binding->IndexToX(f)) / binding->DataStep());
        return binding->TimeKey(i);
    }
    // Path of the product's line file under the logged-in user's folder; the two chart kinds keep
    // separate folders, so the same product has one file in each.
    std::filesystem::path LineFile() const {
        CString name;
        name.Format(u"%d.xml", id);
        return dir / "UserData" / "880011" / (Kind() == DCK_FENSHI ? "FenShi_DrawLineData" : "TickDrawLineData") /
               platform::Utf16ToUtf8(name.GetString());
    }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A new manager of the same kind reading the pane's file (the next start).
    std::vector<DrawLineRecord> Reloaded() {
        std::unique_ptr<CDrawLineMgr> fresh = NewMgr();
        // Bound to the same chart and pane 0, so only lines of the main pane's file come back,
        // with their positions worked out against the same data.
        fresh->SetChart(binding, 0);
        fresh->LoadLines();
        return fresh->m_lines;
    }
    // Paints first, so a change made directly on a manager is in the picture without a mouse
    // event.
    platform::WindowImage Shot() {
        Paint();
        platform::WindowImage img;
        platform::RenderWindow(host->GetSafeHwnd(), img);
        return img;
    }
};

TEST_P(PaneDrawLinesTest, SegmentIsAnchoredToItsDataPointsAndPaintedOnTheLineLayer) {
    Open();
    const RECT plot = binding->PlotArea(0);
    const int xa = plot.left + 120, ya = plot.top + 60, xb = plot.left + 420, yb = plot.top + 200;
    DrawSegment(xa, ya, xb, yb);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    // A reference into the vector, which ends with DeleteAllLines; the pixel (mx, my) is therefore
    // worked out before that call.
    const DrawLineRecord& r = mgr[0]->m_lines[0];
    EXPECT_EQ(r.begin.time, KeyAt(xa));
    EXPECT_EQ(r.end.time, KeyAt(xb));
    EXPECT_NEAR(r.begin.price, binding->YToPrice(ya, 0), 1e-3);
    EXPECT_NEAR(r.end.price, binding->YToPrice(yb, 0), 1e-3);
    EXPECT_EQ(CurDrawLineType[Kind()], DLT_NONE) << "the tool ends with the line";
    EXPECT_TRUE(std::filesystem::exists(LineFile()));
    // The segment shows on screen near its middle, and goes when it is deleted.
    const int mx = (r.x1 + r.x2) / 2, my = r.y1 + (r.y2 - r.y1) * (mx - r.x1) / std::max(1, r.x2 - r.x1);
    // Two pictures that differ only in the line are compared over a 5 x 5 square around its
    // middle. No colour needs to be known, and a pixel or two of rounding in the midpoint does no
    // harm.
    const platform::WindowImage with = Shot();
    mgr[0]->DeleteAllLines();
    const platform::WindowImage without = Shot();
    int changed = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) changed += with.Pixel(mx + dx, my + dy) != without.Pixel(mx + dx, my + dy);
    EXPECT_GT(changed, 0);
}

TEST_P(PaneDrawLinesTest, HoverPickUpDropAndDeleteKey) {
    Open();
    const RECT plot = binding->PlotArea(0);
    CurDrawLineType[Kind()] = DLT_HORIZONTAL;
    Click(plot.left + 200, plot.top + 100);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    // Read back from the record and not taken as plot.top + 100, because the line is placed from
    // its stored price and may sit a pixel off the click.
    const int y = mgr[0]->m_lines[0].y1;
    const float before = mgr[0]->m_lines[0].begin.price;
    // 200 pixels right of the click that made the line: a horizontal line is hit at any x along
    // it, only y matters.
    Move(plot.left + 400, y);
    EXPECT_EQ(mgr[0]->m_bHover, 1);
    EXPECT_EQ(ActiveDrawPane[Kind()], 0);
    // The chart's cursor is its kind's hover cursor, read from the program's cursor folder.
    EXPECT_TRUE(chart->OnSetCursor(plot.left + 400, y));
    ASSERT_NE(DrawCursors[Kind()][DCUR_HOVER], nullptr);
    EXPECT_EQ(GetCursor(), DrawCursors[Kind()][DCUR_HOVER]);
    // This click picks the line up; the one after the move drops it.
    Click(plot.left + 400, y);
    EXPECT_EQ(mgr[0]->m_bMoving, 1);
    chart->OnSetCursor(plot.left + 400, y);
    EXPECT_EQ(GetCursor(), DrawCursors[Kind()][DCUR_MOVE]);
    Move(plot.left + 400, y + 40);
    Click(plot.left + 400, y + 40);
    EXPECT_EQ(mgr[0]->m_bMoving, 0);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    // One pixel of tolerance leaves room for rounding between the drop point, the price and the
    // position drawn from that price.
    EXPECT_NEAR(mgr[0]->m_lines[0].y1, y + 40, 1);
    EXPECT_LT(mgr[0]->m_lines[0].begin.price, before) << "lower on screen is a lower price";
    ASSERT_EQ(Reloaded().size(), 1u);
    EXPECT_FLOAT_EQ(Reloaded()[0].begin.price, mgr[0]->m_lines[0].begin.price) << "the move reached the file";
    // Dropped wholly below the chart: the line stays where it was.
    const int y2 = mgr[0]->m_lines[0].y1;
    Move(plot.left + 400, y2);
    Click(plot.left + 400, y2);
    // The window is 600 high, so y = 800 lies below all panes and the drop has no price to take.
    Click(plot.left + 400, height + 200);
    EXPECT_EQ(mgr[0]->m_lines[0].y1, y2);
    // Delete over the hovered line removes it and empties the file.
    Move(plot.left + 300, y2);
    // The delete key acts on the hovered line, so the hover is made sure of before the key is
    // sent.
    ASSERT_EQ(mgr[0]->m_bHover, 1);
    chart->OnKeyDown(VK_DELETE);
    EXPECT_TRUE(mgr[0]->m_lines.empty());
    EXPECT_TRUE(Reloaded().empty());
}

TEST_P(PaneDrawLinesTest, EndHandleDragReanchorsOnlyThatEnd) {
    Open();
    const RECT plot = binding->PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    // A copy, not a reference: the drag changes the record in place, and the old anchors are
    // needed for the comparison afterwards.
    const DrawLineRecord r = mgr[0]->m_lines[0];
    // The cursor still rests on the end point after drawing. Moving it 30 pixels away and back
    // makes the manager find the handle afresh.
    Move(r.x2 + 30, r.y2 + 30);
    Move(r.x2, r.y2);
    ASSERT_EQ(mgr[0]->m_bAnchorDrag, 1) << "the cursor rests on the end handle";
    Click(r.x2, r.y2);
    const int nx = r.x2 + 150, ny = r.y2 - 50;
    Move(nx, ny);
    Click(nx, ny);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const DrawLineRecord& after = mgr[0]->m_lines[0];
    EXPECT_EQ(after.begin.time, r.begin.time);
    EXPECT_FLOAT_EQ(after.begin.price, r.begin.price);
    EXPECT_EQ(after.end.time, KeyAt(nx));
    EXPECT_NEAR(after.end.price, binding->YToPrice(ny, 0), 1e-3);
    EXPECT_EQ(mgr[0]->m_bAnchorDrag, 0);
    // at(0) throws on an empty list, so a line missing from the file fails the test and is not
    // read past the end.
    EXPECT_EQ(Reloaded().at(0).end.time, after.end.time);
}

TEST_P(PaneDrawLinesTest, TextToolTakesItsInputAndKeepsTheChosenColourInTheFile) {
    Open();
    const RECT plot = binding->PlotArea(0);
    CurDrawLineType[Kind()] = DLT_TEXT;
    Click(plot.left + 250, plot.top + 120);
    platform::PumpPending();
    ASSERT_FALSE(notices->got.empty());
    EXPECT_EQ(notices->got.front().first, WM_DRAWTOOL_EDITTEXT) << "the view is asked for the text";
    EXPECT_TRUE(mgr[0]->m_lines.empty()) << "nothing is added before the text";

    // Cancelled input ends the tool with no line.
    CDrawLineMgr::TextInputProvider() = [](const LOGFONTW&, COLORREF) { return CDrawLineMgr::TextInput{}; };
    // The input comes back with its ok flag unset, which counts as cancelled: the waiting position
    // is given up and the tool ends.
    mgr[0]->EditText();
    EXPECT_TRUE(mgr[0]->m_lines.empty());
    EXPECT_EQ(CurDrawLineType[Kind()], DLT_NONE);

    // The cancelled input ended the tool, so the helper chooses it again and clicks a second time.
    PlaceText(plot.left + 250, plot.top + 120);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const COLORREF background = CColorManager::GetInstance()->GetColor(48);
    EXPECT_EQ(mgr[0]->m_lines[0].text, CString(u"a<b & \"c\""));
    EXPECT_EQ(mgr[0]->m_lines[0].fileColour, RGB(0, 128, 255));
    // XORing the drawn colour with the ground again gives the chosen one. On a white ground RGB(0,
    // 128, 255) would be held as RGB(255, 127, 0), and drawing it XOR white shows RGB(0, 128,
    // 255).
    EXPECT_EQ(mgr[0]->m_lines[0].colour, XorRgb(RGB(0, 128, 255), background)) << "drawn XOR the background";
    const std::vector<DrawLineRecord> back = Reloaded();
    ASSERT_EQ(back.size(), 1u);
    // The text holds <, & and quotes, which have a meaning in XML, so equality shows that they are
    // escaped on writing and restored on reading.
    EXPECT_EQ(back[0].text, mgr[0]->m_lines[0].text);
    EXPECT_EQ(back[0].fileColour, RGB(0, 128, 255));
    EXPECT_EQ(back[0].colour, mgr[0]->m_lines[0].colour);
    EXPECT_EQ(back[0].begin.time, mgr[0]->m_lines[0].begin.time);

    // A skin switch redraws the text XOR the new background, keeping the chosen colour.
    SetSkin(1);
    // Only fileColour can give the right result here: colour still holds the XOR with the old
    // skin's ground.
    mgr[0]->ApplyTheme();
    EXPECT_EQ(mgr[0]->m_lines[0].colour, XorRgb(RGB(0, 128, 255), CColorManager::GetInstance()->GetColor(48)));
    EXPECT_EQ(mgr[0]->m_lines[0].fileColour, RGB(0, 128, 255));
}

TEST_P(PaneDrawLinesTest, AttributesMoveTheAnchorsOntoDataPointsOfThePage) {
    Open();
    const RECT plot = binding->PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const DrawLineRecord r = mgr[0]->m_lines[0];
    const int mx = (r.x1 + r.x2) / 2, my = r.y1 + (r.y2 - r.y1) * (mx - r.x1) / (r.x2 - r.x1);
    Move(mx, my);
    ASSERT_EQ(mgr[0]->m_bHover, 1);

    // Static, so that the lambda below can use these without a capture.
    static CDrawLineMgr::AttributeInput seen;
    static std::int64_t wantT1, wantT2;
    const int f = binding->FirstVisible(), n = binding->VisibleCount();
    // Begin: a key between two data points (intraday: 30 s after a minute) moves to the next
    // point; end: a key past the page comes back to the last shown point.
    wantT1 = binding->TimeKey(f + 10);
    // Widened to 64 bits before the addition, so a large time key cannot overflow.
    wantT2 = static_cast<std::int64_t>(binding->TimeKey(f + n - 1)) + 100000;
    CDrawLineMgr::AttributesProvider() = [](const CDrawLineMgr::AttributeInput& cur, int) {
        seen = cur;
        CDrawLineMgr::AttributeInput out = cur;
        out.ok = true;
        // Period 16 is what the intraday chart reports, and its keys are times, so 30 s falls
        // between two minutes. Tick keys are sequence numbers, so there the key is left exact.
        out.t1 = wantT1 + (cur.period == 16 ? 30 : 0);
        out.t2 = wantT2;
        out.p1 = 1990.5f;
        out.p2 = 2010.25f;
        out.colour = RGB(10, 200, 30);
        return out;
    };
    ASSERT_EQ(mgr[0]->EditLineAttributes(), 1);
    EXPECT_EQ(seen.t1, r.begin.time) << "the dialog starts from the line's anchors";
    EXPECT_EQ(seen.t2, r.end.time);
    EXPECT_EQ(seen.period, Kind() == DCK_FENSHI ? 16 : -1);
    EXPECT_EQ(seen.digits, GetPriceDigits(binding->ProductId())) << "prices shown with the product's digits";
    const DrawLineRecord& a = mgr[0]->m_lines[0];
    // Intraday: the key of point f + 10 plus 30 s lies before point f + 11 and is moved up to it.
    // Tick: the exact key stays on f + 10.
    EXPECT_EQ(a.begin.time, Kind() == DCK_FENSHI ? binding->TimeKey(f + 11) : binding->TimeKey(f + 10));
    EXPECT_EQ(a.end.time, binding->TimeKey(f + n - 1));
    EXPECT_FLOAT_EQ(a.begin.price, 1990.5f);
    EXPECT_FLOAT_EQ(a.end.price, 2010.25f);
    // A segment holds the chosen colour as it is, unlike a Text line, whose colour is XORed with
    // the ground.
    EXPECT_EQ(a.colour, RGB(10, 200, 30));
    EXPECT_TRUE(a.shown);
    const std::vector<DrawLineRecord> back = Reloaded();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].begin.time, a.begin.time);
    EXPECT_EQ(back[0].fileColour, RGB(10, 200, 30));
}

// The tick chart keeps a line on its ticks while the page moves: scrolled away the line hides,
// paged back it returns where it was.
class TickDrawLinesTest : public PaneDrawLinesTest {};

TEST_P(TickDrawLinesTest, PageMovesAndZoomKeepTheLineOnItsTicks) {
    Open();
    const RECT plot = binding->PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    ASSERT_EQ(mgr[0]->m_lines.size(), 1u);
    const DrawLineRecord r = mgr[0]->m_lines[0];
    // One page back puts the segment's ticks outside the view. The record stays in the list and
    // only its shown flag goes.
    tw->MoveBackward();
    Paint();
    EXPECT_FALSE(mgr[0]->m_lines[0].shown);
    tw->MoveForward();
    Paint();
    ASSERT_TRUE(mgr[0]->m_lines[0].shown);
    EXPECT_EQ(mgr[0]->m_lines[0].x1, r.x1);
    EXPECT_EQ(mgr[0]->m_lines[0].y1, r.y1);
    // Zooming out halves the step: the anchors stay on their ticks.
    tw->ZoomOut();
    Paint();
    ASSERT_TRUE(mgr[0]->m_lines[0].shown);
    EXPECT_EQ(mgr[0]->m_lines[0].begin.time, r.begin.time);
    // The pixel has moved with the smaller step, so the check goes back from x to the tick under
    // it and not to the old x.
    EXPECT_EQ(KeyAt(mgr[0]->m_lines[0].x1), r.begin.time);
}

// A saved layout carries every pane's lines (the full form only) and a new chart of the kind
// takes them back into the managers of their panes; a line naming a pane or tool kind out of
// range is refused and the good ones are kept.
TEST_P(PaneDrawLinesTest, SavedLayoutCarriesTheLinesOfEveryPane) {
    Open();
    const RECT plot = binding->PlotArea(0);
    DrawSegment(plot.left + 100, plot.top + 60, plot.left + 300, plot.top + 200);
    PlaceText(plot.left + 250, plot.top + 120);
    ASSERT_EQ(mgr[0]->m_lines.size(), 2u);
    DrawLineRecord sub = mgr[0]->m_lines[0];
    sub.type = DLT_HORIZONTAL;
    // Put straight into the list, without the mouse. With the arrow below there are four lines:
    // two in pane 0, one in pane 1 and one in pane 2.
    mgr[2]->m_lines.push_back(sub);
    // An up arrow keeps its own green; it is XORed onto the chart, so its routine is handed green
    // XOR the ground, and the layout must carry the green, not what the routine was handed.
    DrawLineRecord arrow = sub;
    arrow.type = DLT_UP_ARROW;
    arrow.fileColour = RGB(0, 255, 0);
    arrow.colour = XorRgb(arrow.fileColour, binding->Background());
    mgr[1]->m_lines.push_back(arrow);

    auto size = [&](CPaneChartWnd* c, bool full) {
        return Kind() == DCK_FENSHI ? static_cast<CFenShiWnd*>(c)->GetChartStateSize(full)
                                    : static_cast<CTickWnd*>(c)->GetChartStateSize(full);
    };
    const int full = size(chart, true);
    // Four lines give 4 * 158 = 632, and the one text, a<b & "c", has 9 characters, so 18 more:
    // the full form is 650 bytes longer than the short one.
    EXPECT_EQ(full, size(chart, false) + 4 * 158 + 2 * 9) << "158 bytes a line and two a character of its text";
    // WriteChartState is given no buffer size, so the buffer must have the length the full form
    // reported.
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(full), 0);
    chart->WriteChartState(blob.data());

    // A second chart of the kind with its own managers, as another view would have.
    std::unique_ptr<CPaneChartWnd> other;
    if (Kind() == DCK_FENSHI)
        other = std::make_unique<CFenShiWnd>();
    else
        other = std::make_unique<CTickWnd>();
    screen->AddWnd(other.get(), nullptr, FALSE, RECT{0, 0, width, height});
    std::unique_ptr<CDrawLineMgr> theirs[5];
    for (int p = 0; p < 5; ++p) {
        theirs[p] = NewMgr();
        // The second set of managers shares the first chart's binding, so both read anchors
        // against the same data and the records can be compared field by field.
        theirs[p]->SetChart(binding, p);
        other->SetDrawLineMgr(p, theirs[p].get());
    }
    auto load = [&](const std::vector<std::uint8_t>& b) {
        if (Kind() == DCK_FENSHI)
            static_cast<CFenShiWnd*>(other.get())->LoadChartState(b.data(), static_cast<int>(b.size()));
        else
            static_cast<CTickWnd*>(other.get())->LoadChartState(b.data(), static_cast<int>(b.size()));
    };
    load(blob);
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        // Fatal on purpose: the loop below indexes both lists by the first one's size.
        ASSERT_EQ(theirs[p]->m_lines.size(), mgr[p]->m_lines.size());
        for (std::size_t i = 0; i < mgr[p]->m_lines.size(); ++i) {
            const DrawLineRecord &a = mgr[p]->m_lines[i], &b = theirs[p]->m_lines[i];
            EXPECT_EQ(b.type, a.type);
            EXPECT_EQ(b.begin.time, a.begin.time);
            EXPECT_EQ(b.end.time, a.end.time);
            EXPECT_FLOAT_EQ(b.begin.price, a.begin.price);
            EXPECT_FLOAT_EQ(b.end.price, a.end.price);
            EXPECT_EQ(b.colour, a.colour);
            EXPECT_EQ(b.fileColour, a.fileColour) << "a Text line keeps the colour the user chose";
            EXPECT_EQ(b.text, a.text);
            EXPECT_EQ(b.font.lfHeight, a.font.lfHeight);
        }
    }
    // The last state a new window starts from never carries lines.
    for (auto& m : theirs) m->m_lines.clear();
    load(Kind() == DCK_FENSHI ? CFenShiWnd::GetLastState() : CTickWnd::GetLastState());
    for (auto& m : theirs) EXPECT_TRUE(m->m_lines.empty());

    // Hand-made line records: pane 7 and tool kind 99 are refused, the good one is kept.
    const std::uint32_t type = Kind() == DCK_FENSHI ? 4 : 3;
    // Builds one record by hand: a 12-byte header (total length 156, value length 144, record
    // type) and then the value. Within the value the tool kind is at 0, begin time at 100, begin
    // price at 112, end time at 116, pane at 132 and colour at 136; the rest stays zero.
    auto record = [&](std::int32_t kind, std::int32_t pane) {
        std::vector<std::uint8_t> r(12 + 144, 0);
        const std::uint32_t total = 156, vlen = 144;
        std::memcpy(r.data(), &total, 4);
        std::memcpy(r.data() + 4, &vlen, 4);
        std::memcpy(r.data() + 8, &type, 4);
        std::memcpy(r.data() + 12, &kind, 4);
        // A key of a point on the page, used for both anchors, so a record can be refused only for
        // its pane or its kind.
        const std::int32_t t = binding->TimeKey(binding->FirstVisible() + 5);
        std::memcpy(r.data() + 12 + 100, &t, 4);
        std::memcpy(r.data() + 12 + 116, &t, 4);
        const float price = 2000;
        std::memcpy(r.data() + 12 + 112, &price, 4);
        std::memcpy(r.data() + 12 + 132, &pane, 4);
        const std::uint32_t colour = kDrawColourNone;
        std::memcpy(r.data() + 12 + 136, &colour, 4);
        return r;
    };
    std::vector<std::uint8_t> hand;
    // The good record comes last, so it is reached only if the loader steps over the refused ones
    // and does not stop at them.
    for (const auto& r : {record(DLT_HORIZONTAL, 7), record(99, 0), record(DLT_HORIZONTAL, 3)}) hand.insert(hand.end(), r.begin(), r.end());
    load(hand);
    // The record with kind 99 named pane 0, a valid pane, so an empty list there shows that the
    // kind alone was refused.
    EXPECT_TRUE(theirs[0]->m_lines.empty());
    ASSERT_EQ(theirs[3]->m_lines.size(), 1u);
    EXPECT_EQ(theirs[3]->m_lines[0].type, DLT_HORIZONTAL);
    EXPECT_FLOAT_EQ(theirs[3]->m_lines[0].begin.price, 2000.0f);
    // theirs is declared after other and so would be destroyed first; the chart has to let go of
    // the managers before that.
    for (int p = 0; p < 5; ++p) other->SetDrawLineMgr(p, nullptr);
    other.reset();
}

// Runs every case of this suite once per chart kind, with the kind's name as the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(IntradayAndTick, PaneDrawLinesTest, ::testing::Values(int{DCK_FENSHI}, int{DCK_TICK}),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == DCK_FENSHI ? "Intraday" : "Tick"; });
// The derived suite runs only its own cases. Those of PaneDrawLinesTest belong to that suite and
// are not repeated here.
INSTANTIATE_TEST_SUITE_P(TickOnly, TickDrawLinesTest, ::testing::Values(int{DCK_TICK}));

}  // namespace
}  // namespace charttest
