// The K-line view's settings dialogs on a live chart: a parameter change recomputes the chart's
// indicator, and the reference lines typed in their dialog are written and drawn.
#include "chart/ChartTestUtil.h"

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "controls/SelectDayDlg.h"
#include "data/DataInterface.h"
#include "data/FakeClient.h"
#include "data/MarketClock.h"
#include "dlg/DialogShowHook.h"
#include "dlg/KlineDlgChangeIndexParam.h"
#include "dlg/ReferenceLineDlg.h"
#include "formula/CFormularContent.h"
#include "platform/AppDir.h"
#include "platform/TestInput.h"
#include "views/KLineView.h"

namespace charttest {
namespace {

// Gives each test a live view of product id on a 1000 by 700 host, with 200 bars stored before the
// product is loaded. Files go to a temporary directory, so a test can read back what a dialog
// wrote without touching real user data.
class KLineViewDialogsTest : public ChartFixture {
protected:
    std::unique_ptr<ChartHost> page;
    std::unique_ptr<CKLineView> view;
    TempDir dir;

    void SetUp() override {
        ChartFixture::SetUp();
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        // The account number becomes the folder name under UserData, where the reference line test
        // later looks for its file.
        CConfig::GetInstance()->SetLoginInfo(u"81234567", u"", 0, u"");
        StoreBars(id, 200);
        page = std::make_unique<ChartHost>(1000, 700);
        view = std::make_unique<CKLineView>();
        view->SetChartNumber(1);
        ASSERT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
        view->MoveWindow(CRect(0, 0, 1000, 700));
        view->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    }
    void TearDown() override {
        // The hooks outlive a test, and their handlers capture the test's local variables by
        // reference. Clearing them here also covers a test that an ASSERT ended early.
        DialogShowHook<CKlineDlgChangeIndexParam>::Set(nullptr);
        DialogShowHook<CReferenceLineDlg>::Set(nullptr);
        DialogShowHook<CSelectDayDlg>::Set(nullptr);
        // The view's window was created inside the page, so the view goes first.
        view.reset();
        page.reset();
        CConfig::GetInstance()->SetLoginInfo(u"", u"", 0, u"");
        platform::SetAppDirOverride(CString());
        ChartFixture::TearDown();
    }
};

TEST_F(KLineViewDialogsTest, ParameterChangeRecomputesTheSelectedIndicator) {
    CKLineWnd& k = view->GetKLineWnd();
    ASSERT_TRUE(view->RunCommand(33326));
    // The indicator command acts on the active pane. Pane 0 is the main one, so pane 1 puts KDJ
    // into m_vecSubSet[0], which the next line reads.
    k.m_nActivePane = 1;
    ASSERT_TRUE(view->RunCommand(33258));  // KDJ
    ZhiBiaoLineSet* set = k.m_vecSubSet[0].get();
    ASSERT_TRUE(set && set->name == u"KDJ" && set->lineCount > 0);
    // Index of the rightmost visible bar: with FirstVisible() at 50 and 150 bars visible it is
    // 199. The values before and after the change are compared at this same index.
    const int last = k.FirstVisible() + k.VisibleCount() - 1;
    const double before = set->lines[0].values[static_cast<std::size_t>(last)];
    CFormularContent* kdj = CData::GetInstance()->GetKLineData().FindFormular(u"KDJ");
    ASSERT_TRUE(kdj);
    const float oldValue = kdj->periodParams[0].v[8];

    // Nothing selected: no dialog.
    k.m_pSelSet = nullptr;
    int opened = 0;
    // Plays the user's part when the dialog opens: it checks that the dialog was set up for KDJ,
    // types 3 into the first parameter field and presses OK. Counting the openings lets the test
    // tell a dialog that never opened from one whose change had no effect.
    DialogShowHook<CKlineDlgChangeIndexParam>::Set([&](CKlineDlgChangeIndexParam& dlg) {
        ++opened;
        EXPECT_EQ(dlg.m_strName, CString(u"KDJ"));
        EXPECT_EQ(dlg.m_nChartKind, 0);
        EXPECT_EQ(dlg.m_nPeriod, 5);
        dlg.GetDlgItem(static_cast<int>(CKlineDlgChangeIndexParam::kEditIds[0]))->SetWindowText(u"3");
        dlg.OnOK();
    });
    // The command counts as handled even with no indicator selected; only the counter shows that
    // no dialog opened.
    EXPECT_TRUE(view->RunCommand(33416));
    EXPECT_EQ(opened, 0);
    k.m_pSelSet = set;
    EXPECT_TRUE(view->RunCommand(33416));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(kdj->periodParams[0].v[8], 3.0f);
    // Fetched again from the pane, because recomputing may replace the set and leave the old
    // pointer stale.
    set = k.m_vecSubSet[0].get();
    EXPECT_NE(set->lines[0].values[static_cast<std::size_t>(last)], before);
    for (float& v : kdj->periodParams[0].v) v = oldValue;  // the library is shared by the tests
}

// On the intraday chart the overlays' names stand in the main pane's title line: a click on a name
// selects that overlay, a click on the chart's own title selects nothing, and a double click on a
// name opens the overlay's parameters.
TEST_F(KLineViewDialogsTest, AnOverlayNameInTheIntradayTitleSelectsItAndOpensItsParameters) {
    constexpr std::uint32_t tuesday = 1772409600 + 86400;
    TradeRoundTheClock(id);
    // The server clock stands one hour into the stored day, which makes it the current day for the
    // chart.
    SetMarketServerTime(tuesday + 3600);
    StoreIntradayDay(id, tuesday, 300, 2000.0f);
    ASSERT_TRUE(view->RunCommand(33232));
    ASSERT_EQ(view->GetChartType(), CT_INTRADAY);
    CFenShiWnd& f = view->GetFenShiWnd();
    ASSERT_TRUE(f.HasPoints());
    // With multiple overlays on, the second SetIndicator adds BOLL beside MA instead of replacing
    // it, hence the two entries expected below, in the order they were added.
    f.SetMultiOverlay(TRUE);
    f.SetIndicator(u"MA");
    f.SetIndicator(u"BOLL");
    ASSERT_EQ(f.m_overlays.size(), 2u);
    view->GetScreen().UpdateWindow();
    platform::PumpPending();
    ZhiBiaoLineSet* const ma = f.m_overlays.front().get();
    ZhiBiaoLineSet* const boll = f.m_overlays.back().get();
    // Where each name's box lies along the title line.
    const int y = 6;
    std::vector<std::pair<int, int>> boxes;  // first and last x of each overlay's name
    // Probes the title line pixel by pixel. The first hit on a name opens its box and later hits
    // stretch it: MA hit from x = 80 to 95 gives {80, 95}. A box is opened only when its index
    // equals the number found so far, so BOLL met before MA is ignored and the size check below
    // fails.
    for (int x = 0; x < f.m_nWidth; ++x) {
        ZhiBiaoLineSet* s = f.HitTestMainTitle(x, y);
        const int which = s == ma ? 0 : s == boll ? 1 : -1;
        if (which < 0) continue;
        if (static_cast<int>(boxes.size()) == which) boxes.emplace_back(x, x);
        if (static_cast<int>(boxes.size()) == which + 1) boxes.back().second = x;
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LT(boxes[1].second, f.m_nWidth - f.m_nAxisWidth) << "a name runs no further than the title is drawn";
    EXPECT_GT(boxes[0].first, f.m_nAxisWidth + 20) << "after the chart's own title";
    EXPECT_GT(boxes[1].first, boxes[0].second + 10) << "the second name follows the first one's values";
    EXPECT_EQ(f.HitTestMainTitle((boxes[0].first + boxes[0].second) / 2, 40), nullptr) << "below the title line";

    using namespace platform::testinput;
    // The chart has no window of its own to receive the mouse; events go to the screen window, so
    // chart coordinates are shifted by the chart's origin there.
    const POINT o = view->GetScreen().GetWndOrigin(&f);
    const HWND screen = view->GetScreen().GetSafeHwnd();
    auto click = [&](int x, bool twice) {
        SendMouse(screen, Mouse::Move, Button::None, POINT{o.x + x, o.y + y});
        if (twice)
            SendDoubleClick(screen, POINT{o.x + x, o.y + y});
        else
            SendClick(screen, POINT{o.x + x, o.y + y});
        platform::PumpPending();
    };
    click(boxes[1].first + 3, false);
    EXPECT_EQ(f.m_pSelSet, boll);
    EXPECT_EQ(f.m_nSelPane, 0);
    // The first name was shown above to start more than 20 pixels past the axis, so 5 pixels past
    // it can only be the chart's own title.
    click(f.m_nAxisWidth + 5, false);
    EXPECT_EQ(f.m_pSelSet, nullptr) << "the chart's own title is no overlay";

    CString opened;
    // Cancel leaves the parameters as they were; only the name the dialog was opened with matters
    // here.
    DialogShowHook<CKlineDlgChangeIndexParam>::Set([&](CKlineDlgChangeIndexParam& dlg) {
        opened = dlg.m_strName;
        dlg.OnCancel();
    });
    const bool cross = f.m_bCross;
    click((boxes[0].first + boxes[0].second) / 2, true);
    EXPECT_EQ(opened, CString(u"MA"));
    EXPECT_NE(f.m_bCross, cross) << "the double click also toggles the crosshair";
}

TEST_F(KLineViewDialogsTest, ReferenceLinesAreWrittenReadBackAndDrawn) {
    CKLineWnd& k = view->GetKLineWnd();
    EXPECT_TRUE(k.m_listRefLine.empty());
    std::vector<CString> shown;
    // Records what every field shows on opening, then types values only if the first field is
    // empty. That is how one handler serves both openings: the first fills the form, the second
    // finds the saved lines and just confirms them.
    DialogShowHook<CReferenceLineDlg>::Set([&](CReferenceLineDlg& dlg) {
        shown.clear();
        for (int i = 0; i < CReferenceLineDlg::kFields; ++i) {
            CString t;
            dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + i)->GetWindowText(t);
            shown.push_back(t);
        }
        if (shown[0].IsEmpty()) {
            // The values leave gaps on purpose: fields 2 and 4 hold valid prices, the latter with
            // spaces around it, and field 5 a negative one. The list must come out as 2010.5 and
            // 1990, packed in field order, with the blanks and -5 dropped.
            dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + 2)->SetWindowText(u"2010.5");
            dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + 4)->SetWindowText(u" 1990 ");
            dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + 5)->SetWindowText(u"-5");
        }
        dlg.OnOK();
    });
    EXPECT_TRUE(view->RunCommand(32919));
    EXPECT_EQ(std::vector<float>(k.m_listRefLine.begin(), k.m_listRefLine.end()), (std::vector<float>{2010.5f, 1990.0f}));
    std::ifstream in(dir.path() / "UserData" / "81234567" / "DrawLineData" / (std::to_string(id) + ".xml"));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ReferenceLine price=\"2010.500000\"/>\r\n"
              "<ReferenceLine price=\"1990.000000\"/>\r\n");
    // The next opening shows them in the first two fields.
    EXPECT_TRUE(view->RunCommand(32919));
    ASSERT_EQ(shown.size(), 8u);
    // Only the leading characters are compared, so the number of trailing decimals shown is left
    // open.
    EXPECT_EQ(shown[0].Left(6), CString(u"2010.5"));
    EXPECT_EQ(shown[1].Left(4), CString(u"1990"));
    EXPECT_TRUE(shown[2].IsEmpty());
}

// The date dialog moves the intraday chart to one day from the chosen date: a day the store holds
// shows at once; a day it lacks (before the data, in a weekend gap, after the last day) is asked
// of the server and shows when it arrives; Cancel changes nothing.
TEST_F(KLineViewDialogsTest, ChosenDateMovesTheIntradayChart) {
    constexpr std::uint32_t kThu = 1772668800;  // 2026-03-05 00:00 UTC
    constexpr std::uint32_t kFri = kThu + 86400, kSat = kFri + 86400, kMon = kSat + 2 * 86400;
    FakeClient client;
    CDataInterface::GetInstance()->SetInterfaces(&client, &client);
    SetMarketServerTime(kMon + 3600);
    // Friday alone gets a different price, so the first point's price tells whether its data is
    // the data shown. Saturday and Sunday stay without data.
    for (std::uint32_t d : {kThu, kFri, kMon}) StoreMinutes(id, d, 120, d == kFri ? 2100.0f : 2000.0f);
    ASSERT_TRUE(view->RunCommand(33232));
    CFenShiWnd& fs = view->GetFenShiWnd();
    ASSERT_EQ(fs.m_nDayCount, 1);
    EXPECT_EQ(fs.m_days->days[0].dayStart, kMon);

    std::uint32_t pick = 0;
    bool cancel = false;
    int opened = 0;
    DialogShowHook<CSelectDayDlg>::Set([&](CSelectDayDlg& dlg) {
        ++opened;
        const std::time_t t = pick;
        std::tm tm{};
        // The days are midnights in UTC. Converting with local time could give the calendar the
        // day before.
        gmtime_r(&t, &tm);
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(tm.tm_year + 1900);
        st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
        st.wDay = static_cast<WORD>(tm.tm_mday);
        dlg.m_calendar.SetCurSel(&st);
        if (cancel)
            dlg.EndDialog(IDCANCEL);
        else
            dlg.OnOK();
    });
    struct Case {
        const char* what;
        std::uint32_t day;
        bool held;
    } cases[] = {{"held", kFri, true}, {"before the data", kThu - 30 * 86400, false}, {"weekend gap", kSat, false},
                 {"after the last day", kMon + 7 * 86400, false}};
    for (const Case& c : cases) {
        // Emptied for each case, so the last request examined below belongs to this choice of
        // date.
        client.uptrends.clear();
        pick = c.day;
        EXPECT_TRUE(view->RunCommand(33345)) << c.what;
        EXPECT_EQ(fs.m_nDay, static_cast<int>(c.day)) << c.what;
        EXPECT_EQ(fs.m_nDays, 1) << c.what;
        // A request goes out even for a day already held; holding it only decides whether the
        // chart can show points at once.
        ASSERT_FALSE(client.uptrends.empty()) << c.what;
        EXPECT_EQ(client.uptrends.back().dayStart, c.day) << c.what;
        EXPECT_EQ(client.uptrends.back().num, -1) << c.what;
        if (c.held) {
            ASSERT_EQ(fs.m_nDayCount, 1) << c.what;
            EXPECT_EQ(fs.m_days->days[0].dayStart, c.day);
            EXPECT_FLOAT_EQ(fs.Point(0).price, 2100.0f);
        } else {
            // While the chosen day has no data the count is -1 and the previous day's points are
            // gone, though m_nDay already names the new day.
            EXPECT_EQ(fs.m_nDayCount, -1) << c.what;
            EXPECT_FALSE(fs.HasPoints()) << c.what;
        }
    }
    // The server's answer for the weekend day arrives: the chart shows it.
    pick = kSat;
    ASSERT_TRUE(view->RunCommand(33345));
    // The data must be in the store before the message is sent, since the message carries only the
    // kind of update and the product.
    StoreMinutes(id, kSat, 30, 2050.0f);
    view->SendMessage(WM_DATA_UPDATE, DU_UPTREND, id);
    ASSERT_EQ(fs.m_nDayCount, 1);
    EXPECT_EQ(fs.m_days->days[0].dayStart, kSat);
    EXPECT_FLOAT_EQ(fs.Point(0).price, 2050.0f);
    // Cancel keeps the day shown.
    cancel = true;
    // Thursday is held in the store, so a chart that ignored Cancel would visibly move to it.
    pick = kThu;
    ASSERT_TRUE(view->RunCommand(33345));
    EXPECT_EQ(fs.m_nDay, static_cast<int>(kSat));
    // Four cases, the repeated weekend choice and the cancelled one: six openings.
    EXPECT_EQ(opened, static_cast<int>(std::size(cases)) + 2);
    // The client is a local variable, so the interface must let go of it before the test returns.
    CDataInterface::GetInstance()->SetInterfaces(nullptr, nullptr);
}

}  // namespace
}  // namespace charttest
