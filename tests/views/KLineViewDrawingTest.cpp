// Drawing on the intraday and tick charts of a K-line view: the view's tool command picks the tool
// of the chart kind shown, two clicks through the screen window place a segment on the data, the
// line is painted, kept in the kind's line file and restored with the product, follows the ticks
// when the page moves, and the delete-all command empties the file.
#include "chart/ChartTestUtil.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgDrawlineProprety.h"
#include "platform/AppDir.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "views/KLineView.h"

namespace charttest {
namespace {

// Redirects user files to a directory of its own and clears the drawing state that charts share.
// Each test stores its data first and then builds the page and view itself, so that LoadProduct
// finds the data in place.
class KLineViewDrawingTest : public ChartFixture {
protected:
    std::filesystem::path dir;
    std::unique_ptr<ChartHost> page;
    std::unique_ptr<CKLineView> view;

    void SetUp() override {
        ChartFixture::SetUp();
        // The process id keeps test processes running at the same time out of each other's files;
        // leftovers under the same name are removed first.
        dir = std::filesystem::temp_directory_path() / ("kvz3-viewlines-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "UserData" / "880011");
        platform::SetAppDirOverride(CString((dir.string() + "/").c_str()));
        CConfig::GetInstance()->SetLoginInfo(u"880011", u"", 0);
        // The current tool per chart kind and the selected line are globals, so a tool left active
        // by one test would turn the next test's clicks into drawing.
        for (int& t : CurDrawLineType) t = DLT_NONE;
        for (ShownLine& s : SelDrawLine) s = ShownLine();
        CFenShiWnd::ClearLastState();
        CTickWnd::ClearLastState();
    }
    void TearDown() override {
        // The view closes while the directory override still holds, and the directory is deleted
        // last, so nothing written on closing can land elsewhere.
        view.reset();
        page.reset();
        ResetClocks();
        ChartFixture::TearDown();
        platform::SetAppDirOverride(CString());
        std::filesystem::remove_all(dir);
    }
    // Stores 300 one-minute points for a trading day whose session opens at 18:00 the evening
    // before (18 * 60 = 1080 minutes). The first point is at day - 6 h + 1 min, or 18:01, and the
    // last at 23:00. Prices cycle from 2000 to 2010.
    void StoreIntradayDay(std::uint32_t day) {
        BourseTimeRecord r{};
        r.productId = id;
        r.summerStart = r.summerEnd = r.winterStart = r.winterEnd = 18 * 60;
        CData::GetInstance()->SaveBourseTime(&r);
        SetMarketServerTime(day + 3600);
        // The store takes one block: the header with the point count, directly followed by the
        // points. Copying with memcpy avoids any demand on how the records are aligned within the
        // byte buffer.
        std::vector<std::uint8_t> buf(sizeof(PushedUptrend) + 300 * sizeof(UptrendWirePoint));
        PushedUptrend h{id, day, 2000.0f, {}, {}, {}, 300};
        std::memcpy(buf.data(), &h, sizeof h);
        for (std::uint32_t i = 0; i < 300; ++i) {
            UptrendWirePoint p{day - 6 * 3600 + (i + 1) * 60, 2000.0f + static_cast<float>(i % 11), 2000.0f, 3};
            std::memcpy(buf.data() + sizeof h + i * sizeof p, &p, sizeof p);
        }
        CData::GetInstance()->GetUptrendData().SaveUptrend(id, day, reinterpret_cast<const PushedUptrend*>(buf.data()));
    }
    // Stores ticks from up to but not including to, 5 seconds apart. Time, price and index all
    // derive from i, so a later call such as StoreTicks(2000, 2001) continues the series of
    // StoreTicks(0, 2000) with exactly one newer tick.
    void StoreTicks(int from, int to) {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(to - from) * sizeof(TickRecord));
        PushedTicks h{id, to - from, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = from; i < to; ++i) {
            TickRecord t{1772445600u + static_cast<std::uint32_t>(i) * 5, 2000.0f + static_cast<float>(i % 13), 1, {},
                         static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i - from) * sizeof t, &t, sizeof t);
        }
        CData::GetInstance()->GetDetailData().SaveTicks(id, reinterpret_cast<const PushedTicks*>(buf.data()));
    }
    void Paint() {
        view->GetScreen().UpdateWindow();
        platform::PumpPending();
    }
    // Takes chart coordinates and sends the events to the screen window, which hosts the chart.
    // The paint at the end lets the chart finish its reaction before the test looks at the result.
    void Click(CVirtualWnd* chart, int x, int y) {
        using namespace platform::testinput;
        const POINT o = view->GetScreen().GetWndOrigin(chart);
        const HWND s = view->GetScreen().GetSafeHwnd();
        SendMouse(s, Mouse::Move, Button::None, POINT{o.x + x, o.y + y});
        SendMouse(s, Mouse::Press, Button::Left, POINT{o.x + x, o.y + y}, MK_LBUTTON);
        SendMouse(s, Mouse::Release, Button::Left, POINT{o.x + x, o.y + y});
        Paint();
    }
    // Returns the bytes unchanged. A file that cannot be opened gives an empty string, so a search
    // for a line finds nothing in either an absent or an emptied file.
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A restored page's chart shows what the product's line files hold (a line drawn or deleted since
// the page was saved included), on the K-line, intraday and tick charts alike; the page's own
// copy fills only a pane that has no file, and goes into its file.
TEST_F(KLineViewDrawingTest, ARestoredPageShowsTheLinesItsFilesHold) {
    StoreBars(id, 200);
    StoreIntradayDay(1772409600 + 86400);
    StoreTicks(0, 2000);
    page = std::make_unique<ChartHost>(1002, 702);
    view = std::make_unique<CKLineView>();
    view->SetChartNumber(1);
    ASSERT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
    view->MoveWindow(CRect(0, 0, 1000, 700));
    view->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    // A horizontal line has one price, so both ends carry it; the tests compare only the begin
    // price.
    const auto line = [](float price) {
        DrawLineRecord r;
        r.type = DLT_HORIZONTAL;
        r.begin.price = r.end.price = price;
        return r;
    };
    for (int kind : {DCK_KLINE, DCK_FENSHI, DCK_TICK}) {
        CDrawLineMgr& mgr = view->GetLineMgr(kind, 0);
        mgr.m_lines = {line(2001.5f)};
        mgr.SaveLines();
    }
    // Taken while the files hold 2001.5, so the record carries its own copy of that line. The
    // cases below then change the files behind its back. The caller owns the record and frees it
    // at the end.
    PaneRecord* saved = view->SavePaneRecord();
    ASSERT_TRUE(saved);
    struct Case {
        const char* what;
        std::vector<float> fileNow;  // empty: the file is gone
        bool removeFile;
        std::vector<float> shown;
    };
    const std::vector<Case> cases = {
        {"lines drawn since the page was saved", {1990.0f, 1995.0f}, false, {1990.0f, 1995.0f}},
        {"every line deleted since", {}, false, {}},
        {"the files gone: the page's copy", {}, true, {2001.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the files to the state of the case through the first view. Saving an empty list
        // is not the same as having no file: the former means every line was deleted and must show
        // none, the latter lets the record's copy return.
        for (int kind : {DCK_KLINE, DCK_FENSHI, DCK_TICK}) {
            CDrawLineMgr& mgr = view->GetLineMgr(kind, 0);
            mgr.m_lines.clear();
            for (float p : c.fileNow) mgr.m_lines.push_back(line(p));
            mgr.SaveLines();
            if (c.removeFile) std::remove(platform::Utf16ToUtf8(mgr.GetFilePath().view()).c_str());
        }
        // A second view stands in for the reopened page. It needs its own control id because the
        // first view still occupies 100.
        auto other = std::make_unique<CKLineView>();
        other->SetChartNumber(1);
        ASSERT_TRUE(other->CreatePane(page.get(), 101, u"KvzKLineView"));
        other->MoveWindow(CRect(0, 0, 1000, 700));
        // The same record is restored in all three cases, so restoring must leave it intact.
        other->RestorePaneRecord(saved);
        for (int kind : {DCK_KLINE, DCK_FENSHI, DCK_TICK}) {
            SCOPED_TRACE(kind);
            const std::vector<DrawLineRecord>& lines = other->GetLineMgr(kind, 0).m_lines;
            // Stops here on a different count, since the loop below indexes c.shown by the number
            // of lines found.
            ASSERT_EQ(lines.size(), c.shown.size());
            for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_FLOAT_EQ(lines[i].begin.price, c.shown[i]);
            if (c.removeFile) {
                CDrawLineMgr& mgr = other->GetLineMgr(kind, 0);
                // Reads the file again in place of the list in memory; the line survives only if
                // restoring wrote it to disk.
                mgr.LoadLines();
                EXPECT_EQ(mgr.m_lines.size(), 1u) << "the page's copy went into the file";
            }
        }
        other.reset();
    }
    FreePaneRecord(saved);
}

// Line Attributes opened from the K-line chart's line: the anchor price, a float, reads with
// the product's price digits, not with every digit the float holds.
TEST_F(KLineViewDrawingTest, LineAttributesShowTheAnchorPriceWithTheProductsDigits) {
    StoreBars(id, 200);
    page = std::make_unique<ChartHost>(1000, 700);
    view = std::make_unique<CKLineView>();
    view->SetChartNumber(1);
    ASSERT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
    view->MoveWindow(CRect(0, 0, 1000, 700));
    view->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    Paint();
    CKLineWnd& k = view->GetKLineWnd();
    ASSERT_TRUE(k.HasBars());
    // Sets the tool directly instead of through a command. A horizontal line needs a single click,
    // which places the anchor at a price derived from the pixel row, usually one with a long
    // fraction.
    CurDrawLineType[DCK_KLINE] = DLT_HORIZONTAL;
    const int x = k.GetChartLeft() + 300, y = k.GetPaneTop(0) + 101;
    Click(&k, x, y);
    // Hovered, as the line menu's command needs.
    {
        using namespace platform::testinput;
        const POINT o = view->GetScreen().GetWndOrigin(&k);
        // Moves 60 pixels along the same row: away from the anchor but still on the line, as it is
        // horizontal.
        SendMouse(view->GetScreen().GetSafeHwnd(), Mouse::Move, Button::None, POINT{o.x + x + 60, o.y + y});
        Paint();
    }
    CString shown;
    bool ran = false;
    // Reads the first anchor's price as displayed, then cancels so that the line stays unchanged.
    DialogShowHook<CDlgDrawlineProprety>::Set([&](CDlgDrawlineProprety& d) {
        ran = true;
        d.m_price[0].GetWindowText(shown);
        d.EndDialog(IDCANCEL);
    });
    view->RunCommand(728);
    // Cleared before the assertion that may leave the test, because the handler refers to local
    // variables and this fixture's TearDown does not clear hooks.
    DialogShowHook<CDlgDrawlineProprety>::Set(nullptr);
    ASSERT_TRUE(ran) << "the attributes dialog did not open";
    // Find gives a negative result when there is no point, which is what zero digits require.
    // Otherwise the characters after the point are counted: "2004.37" has length 7 and its point
    // at 4, so 7 - 4 - 1 = 2 digits.
    const int dot = shown.Find(u'.');
    const int digits = GetPriceDigits(id);
    if (digits == 0)
        EXPECT_LT(dot, 0) << platform::Utf16ToUtf8(shown.view());
    else
        EXPECT_EQ(shown.GetLength() - dot - 1, digits) << platform::Utf16ToUtf8(shown.view());
}

// Runs the same life of a line on both charts: pick the tool, draw, paint, save, reload, delete.
// The two differ in what an anchor's time field holds and in the folder of the line file.
TEST_F(KLineViewDrawingTest, SegmentsOnTheIntradayAndTickCharts) {
    struct Kind {
        int chartType;
        int kind;
        UINT command;
        const char* folder;
    };
    StoreIntradayDay(1772409600 + 86400);
    StoreTicks(0, 2000);
    page = std::make_unique<ChartHost>(1002, 702);
    view = std::make_unique<CKLineView>();
    view->SetChartNumber(1);
    ASSERT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
    view->MoveWindow(CRect(0, 0, 1000, 700));
    view->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    for (const Kind& k : {Kind{CT_INTRADAY, DCK_FENSHI, 33232, "FenShi_DrawLineData"},
                          Kind{CT_TICK, DCK_TICK, 33231, "TickDrawLineData"}}) {
        SCOPED_TRACE(k.folder);
        ASSERT_TRUE(view->RunCommand(k.command));
        ASSERT_EQ(view->GetChartType(), k.chartType);
        // The two charts are different classes, so one branch is cast to the common base to give
        // the expression a single type.
        CVirtualWnd* chart = k.kind == DCK_FENSHI ? static_cast<CVirtualWnd*>(&view->GetFenShiWnd()) : &view->GetTickWnd();
        CDrawLineMgr& mgr = view->GetLineMgr(k.kind, 0);
        ASSERT_NE(mgr.m_pChart, nullptr);
        ASSERT_GT(mgr.m_pChart->VisibleCount(), 10);
        Paint();
        // The command goes to the chart kind on display, so the chart must be switched first; the
        // K-line tool must stay untouched.
        EXPECT_TRUE(view->RunCommand(700));
        EXPECT_EQ(CurDrawLineType[k.kind], DLT_SEGMENT);
        EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_NONE) << "the K-line chart keeps its tool";
        const RECT plot = mgr.m_pChart->PlotArea(0);
        const int xa = plot.left + 100, ya = plot.top + 40, xb = plot.left + 300, yb = plot.top + 150;
        Click(chart, xa, ya);
        Click(chart, xb, yb);
        ASSERT_EQ(mgr.m_lines.size(), 1u);
        EXPECT_EQ(CurDrawLineType[k.kind], DLT_NONE) << "the tool ends with the line";
        // A copy, not a reference: the list is cleared and rebuilt below while this record serves
        // as the expected value.
        const DrawLineRecord r = mgr.m_lines[0];
        EXPECT_FLOAT_EQ(r.begin.price, mgr.m_pChart->YToPrice(ya, 0));
        if (k.kind == DCK_TICK) {
            CTickWnd& t = view->GetTickWnd();
            // On the tick chart the time field holds the tick's index, not a clock time; several
            // ticks could share one second, but each index is distinct.
            EXPECT_EQ(r.begin.time, static_cast<std::int32_t>(t.Tick(t.XToIndex(xa)).index)) << "anchored on the tick under the click";
            EXPECT_EQ(r.end.time, static_cast<std::int32_t>(t.Tick(t.XToIndex(xb)).index));
        } else {
            // A minute is narrower than a pixel here: the anchor lands within the pixel's minutes.
            CFenShiWnd& f = view->GetFenShiWnd();
            // The tolerance is the seconds covered by one pixel plus one minute. At half a pixel
            // per minute that is 60 / 0.5 + 60 = 180 seconds.
            EXPECT_NEAR(r.begin.time, static_cast<std::int32_t>(f.Point(f.XToIndex(xa)).time), 60.0 / f.m_fXScale + 60);
            EXPECT_NEAR(r.x1, xa, 1);
        }
        // Painted in the drawn-line colour between its ends.
        view->GetScreen().InvalidateWnd(1, chart);
        Paint();
        platform::WindowImage img;
        platform::RenderWindow(view->GetScreen().GetSafeHwnd(), img);
        const POINT o = view->GetScreen().GetWndOrigin(chart);
        const int mx = o.x + (r.x1 + r.x2) / 2, my = o.y + (r.y1 + r.y2) / 2;
        int hits = 0;
        // Searches a 5 by 5 block around the midpoint, as halving and rounding can put the
        // computed point beside a sloping line. One pixel of the line's colour is enough.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) hits += img.Pixel(mx + dx, my + dy) == RGB(255, 0, 255);
        EXPECT_GT(hits, 0);
        // Kept in the kind's folder per product, restored when the product is loaded again.
        CString name;
        name.Format(u"%d.xml", id);
        const std::filesystem::path file = dir / "UserData" / "880011" / k.folder / platform::Utf16ToUtf8(name.GetString());
        EXPECT_NE(Read(file).find("<DrawLine type=\"0\""), std::string::npos);
        // Only the list in memory is emptied, without saving, so the line can come back from
        // nowhere but the file. Passing the chart type to LoadProduct keeps the same chart on
        // display.
        mgr.m_lines.clear();
        view->LoadProduct(id, static_cast<int>(kKey), k.chartType, 0);
        ASSERT_EQ(mgr.m_lines.size(), 1u);
        EXPECT_EQ(mgr.m_lines[0].begin.time, r.begin.time);
        EXPECT_NEAR(mgr.m_lines[0].x1, r.x1, 1) << "a rebuilt line stays where it was drawn";
        if (k.kind == DCK_TICK) {
            // A new tick moves the page that follows the newest tick: the line moves with its ticks.
            const int x1 = mgr.m_lines[0].x1;
            StoreTicks(2000, 2001);
            view->SendMessage(WM_DATA_UPDATE, DU_DETAIL, id);
            // A tick is one pixel wide here, so one new tick shifts the line left by exactly one
            // pixel.
            EXPECT_EQ(mgr.m_lines[0].x1, x1 - 1);
        }
        // Deleting must reach the disk as well as the list, or the line would return at the next
        // load.
        EXPECT_TRUE(view->RunCommand(729));
        EXPECT_TRUE(mgr.m_lines.empty());
        EXPECT_EQ(Read(file).find("<DrawLine"), std::string::npos);
    }
}

}  // namespace
}  // namespace charttest
