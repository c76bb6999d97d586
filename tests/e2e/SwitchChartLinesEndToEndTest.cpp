// The charts of the main window across an account switch against the demo broker: a position of
// the first account shows as a line on the page's K-line chart; once the session moves to another
// account, no line of the old account stays on the chart.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TradeWindowHost.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/SkinImages.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "chart/ChartHelpers.h"
#include "data/State.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "chart/TickWnd.h"
#include "views/KLineView.h"

namespace {

class Windows : public CTradeWindowHost {
public:
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

class SwitchChartLines : public DemoTradeFixture {
protected:
    void SetUp() override {
        // The frame's pictures and resources from beside the program, as in an installation.
        kvz3test::MakeProgramFolder(dir.path());
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(17));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1280, 800);
        frame->ShowWindow(SW_SHOW);
        platform::PumpPending();
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        platform::PumpPending();
        StopBroker();
    }
    // A value of the demo account the broker wrote into the program folder.
    CString DemoAccountValue(const char16_t* key) const {
        const std::string ini = dir.Utf8("config/demo/demoaccount.ini");
        return platform::ProfileString(CString(platform::Utf8ToUtf16(ini).c_str()), u"account", key);
    }
    // The default page's chart, showing Spot Gold.
    CKLineView* PageChartOnGold() {
        CMainView& view = frame->m_wndView;
        view.InitDefaultPage();
        platform::PumpPending();
        auto* chart = dynamic_cast<CKLineView*>(view.FindFirstPane(BUSINESS_KLINE_VIEW));
        if (chart) chart->ChooseProduct(gold);
        return chart;
    }
    // The title bar's account switch to `account`, done once the new account's main window shows.
    void SwitchTo(int real, const CString& account, const CString& password) {
        const std::uint32_t before = dlg->GetAccountId();
        dlg->SwitchLoginEx(real, account, password);
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return dlg->GetAccountId() != 0 && dlg->GetAccountId() != before && dlg->MainWindowShown() && dlg->GetAccountSwitchFlag() == 0; },
            kEventWaitMs))
            << platform::Utf16ToUtf8(account.view());
    }
    Windows windows;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(SwitchChartLines, AnAccountSwitchLeavesNoLineOfTheOldAccountOnTheChart) {
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    CKLineView* chart = PageChartOnGold();
    ASSERT_TRUE(chart);
    chart->GetTradeLines().SetShowMode(1);
    CKLineWnd& k = chart->GetKLineWnd();
    ASSERT_TRUE(platform::PumpUntil([&] { return k.m_bData && k.m_nId == gold && k.VisibleCount() >= 2; }, kEventWaitMs));

    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !chart->GetTradeLines().GetLines().empty(); }, kEventWaitMs));
    EXPECT_EQ(chart->GetTradeLines().GetLines().front().kind, TLK_POSITION);

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetTradeLines().GetLines().empty(); }, kEventWaitMs))
        << "the old account's position line stays on the chart";
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown(); }, kEventWaitMs));
    platform::PumpPending();
    EXPECT_TRUE(chart->GetTradeLines().GetLines().empty()) << "the new account holds no position";
}

// The line file's drawn lines, as the file holds them.
int LinesInFile(const CString& path) {
    std::ifstream in(std::filesystem::path(platform::Utf16ToUtf8(path.view())));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int n = 0;
    for (auto at = text.find("<DrawLine"); at != std::string::npos; at = text.find("<DrawLine", at + 1)) ++n;
    return n;
}

// A line finished with two clicks, then the line tool again and one click on the chart; the
// account switches to the real account and back to the demo one. The half-made line is dropped:
// no tool stays chosen, a click on the chart afterwards draws nothing, and neither the chart nor
// its line file holds more than the finished line. (The next click finished the line begun
// before the switch and wrote it into the demo account's file.)
TEST_F(SwitchChartLines, ALineHalfMadeAtAnAccountSwitchIsDroppedAndAFinishedLineKept) {
    using namespace platform::testinput;
    const CString password = DemoAccountValue(u"password"), demoName = DemoAccountValue(u"name");
    const std::uint32_t demoId = dlg->GetAccountId();
    CKLineView* chart = PageChartOnGold();
    ASSERT_TRUE(chart);
    CKLineWnd& k = chart->GetKLineWnd();
    ASSERT_TRUE(platform::PumpUntil([&] { return k.m_bData && k.m_nId == gold && k.VisibleCount() >= 20; }, kEventWaitMs));
    platform::PumpPending();
    CDrawLineMgr& mgr = chart->GetLineMgr(DCK_KLINE, 0);
    ASSERT_TRUE(mgr.m_pChart);
    mgr.DeleteAllLines();
    const CString file = mgr.GetFilePath();
    ASSERT_FALSE(file.IsEmpty());
    const auto halfMade = [&] { return mgr.m_bTracking || mgr.m_nDrawClicks % 2 == 1; };
    const RECT plot = mgr.m_pChart->PlotArea(0);
    const POINT o = chart->GetScreen().GetWndOrigin(&k);
    const HWND screen = chart->GetScreen().GetSafeHwnd();
    const auto click = [&](int x, int y) {
        const POINT at{o.x + plot.left + x, o.y + plot.top + y};
        SendMouse(screen, Mouse::Move, Button::None, at);
        SendMouse(screen, Mouse::Press, Button::Left, at, MK_LBUTTON);
        SendMouse(screen, Mouse::Release, Button::Left, at);
        platform::PumpPending();
    };
    // A line finished: the line tool, two clicks.
    ASSERT_TRUE(chart->RunDrawToolCommand(700));
    click(40, 30);
    click(180, 110);
    ASSERT_EQ(mgr.m_lines.size(), 1u);
    ASSERT_EQ(LinesInFile(file), 1);
    // One begun: the tool again and one click.
    ASSERT_TRUE(chart->RunDrawToolCommand(700));
    click(60, 90);
    ASSERT_TRUE(halfMade());

    struct Step {
        int real;
        CString account;
    } steps[] = {{1, u"86000001"}, {0, demoName}};
    for (const Step& s : steps) ASSERT_NO_FATAL_FAILURE(SwitchTo(s.real, s.account, password));
    ASSERT_EQ(dlg->GetAccountId(), demoId);
    EXPECT_FALSE(halfMade()) << "the line begun before the switch is still being drawn";
    EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_NONE) << "the line tool stays chosen after the switch";
    // The user clicks on the chart again, away from where the line was begun.
    chart->ChooseProduct(gold);
    ASSERT_TRUE(platform::PumpUntil([&] { return k.m_bData && k.m_nId == gold && k.VisibleCount() >= 20; }, kEventWaitMs));
    click(200, 40);
    click(220, 60);
    EXPECT_LE(mgr.m_lines.size(), 1u) << "the half-made line was finished after the switch";
    EXPECT_EQ(LinesInFile(file), 1) << "the demo account's line file holds the half-made line or lost the finished one";
}

// The tick chart of the page across an account switch to the real account and back: once ticks
// come again, its MACD pane carries its title with the lines' names, "MACD(12,26,9)" then
// dif/dea/macd, as before the switch.
TEST_F(SwitchChartLines, TheTickChartsIndicatorPaneKeepsItsTitleAcrossAnAccountSwitch) {
    const CString password = DemoAccountValue(u"password"), demoName = DemoAccountValue(u"name");
    const std::uint32_t demoId = dlg->GetAccountId();
    CKLineView* chart = PageChartOnGold();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->RunCommand(33231));
    CTickWnd& t = chart->GetTickWnd();
    ZhiBiaoLineSet& macd = *t.m_subSets[0];
    // The pane's title as drawn: the name with its parameters, then a title item per titled line.
    const auto titled = [&] {
        return t.HasTicks() && t.m_nId == gold && t.m_panes.size() == 5 && t.m_panes[1]->visible &&
               macd.name == CString(u"MACD") && macd.lineCount == 3 && t.m_panes[1]->titleItems.size() == 4 &&
               t.SetTitle(&macd) == CString(u"MACD(12,26,9)");
    };
    const auto described = [&] {
        return std::string("ticks ") + std::to_string(t.Count()) + " visible " + std::to_string(t.m_panes[1]->visible) + " set " +
               platform::Utf16ToUtf8(macd.name.view()) + " lines " + std::to_string(macd.lineCount) + " items " +
               std::to_string(t.m_panes[1]->titleItems.size()) + " title " + platform::Utf16ToUtf8(t.SetTitle(&macd).view());
    };
    ASSERT_TRUE(platform::PumpUntil(titled, kEventWaitMs)) << "before the switch: " << described();

    struct Step {
        int real;
        CString account;
    } steps[] = {{1, u"86000001"}, {0, demoName}};
    for (const Step& s : steps) {
        ASSERT_NO_FATAL_FAILURE(SwitchTo(s.real, s.account, password));
        // Ticks come again, and a newer one after them: the chart has drawn its page afresh.
        ASSERT_TRUE(platform::PumpUntil([&] { return t.HasTicks() && t.m_nId == gold; }, kEventWaitMs));
        const std::uint32_t newest = t.Tick(t.First() + t.Count() - 1).index;
        ASSERT_TRUE(platform::PumpUntil([&] { return t.HasTicks() && t.Tick(t.First() + t.Count() - 1).index != newest; }, kEventWaitMs));
        platform::PumpPending();
        EXPECT_TRUE(titled()) << platform::Utf16ToUtf8(s.account.view()) << ": " << described();
    }
    EXPECT_EQ(dlg->GetAccountId(), demoId);
}

// The tick chart's MACD pane through bad feed data (quotes out of range, a quote in two halves,
// then a record kind the program does not know, which closes the market connection and logs in
// again), the market's day end, and an account switch (a login again, with the formula library
// read again) followed by both once more: once ticks come again after each, the screen shows the
// pane's title "MACD(12,26,9)" and each line's name with its value, as before.
TEST_F(SwitchChartLines, TheTickChartsIndicatorTitleStandsAgainAfterBadFeedDataAndTheDaysEnd) {
    const CString password = DemoAccountValue(u"password"), demoName = DemoAccountValue(u"name");
    CKLineView* chart = PageChartOnGold();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->RunCommand(33231));
    CTickWnd& t = chart->GetTickWnd();
    ZhiBiaoLineSet& macd = *t.m_subSets[0];
    const auto titled = [&] {
        return t.HasTicks() && t.m_nId == gold && t.m_panes.size() == 5 && t.m_panes[1]->visible &&
               macd.name == CString(u"MACD") && macd.lineCount == 3 && t.m_panes[1]->titleItems.size() == 4 &&
               t.SetTitle(&macd) == CString(u"MACD(12,26,9)");
    };
    const HWND screen = chart->GetScreen().GetSafeHwnd();
    // What the screen shows now in the pane's title row, then what a fresh paint of it draws: the
    // title in its colour, each line's colour after it, and the title's texts with their values.
    const auto shown = [&](const std::string& when) {
        SCOPED_TRACE(when);
        platform::PumpPending();
        ASSERT_TRUE(titled()) << "ticks " << t.Count() << " lines " << macd.lineCount << " items " << t.m_panes[1]->titleItems.size()
                              << " title " << platform::Utf16ToUtf8(t.SetTitle(&macd).view());
        const POINT o = chart->GetScreen().GetWndOrigin(&t);
        const int top = o.y + t.GetPaneY(1);
        platform::WindowImage image;
        // A fresh paint of the title row: its texts as drawn.
        const auto drawnRow = [&] {
            platform::TextWatch watch;
            t.Redraw();
            std::vector<std::string> texts;
            if (!platform::RenderWindow(screen, image)) return texts;
            for (const platform::DrawnLine& l : watch.Take())
                if (l.box.top >= top - 2 && l.box.top <= top + 4 && l.box.left >= o.x && l.box.left < o.x + t.GetChartRight())
                    texts.push_back(platform::Utf16ToUtf8(std::u16string_view(l.text)));
            return texts;
        };
        const auto valued = [](const std::vector<std::string>& texts) {
            for (const char* line : {"dif:", "dea:", "macd:"}) {
                const auto it = std::find_if(texts.begin(), texts.end(), [&](const std::string& s) { return s.rfind(line, 0) == 0; });
                if (it == texts.end() || it->size() == std::strlen(line) || std::isdigit(static_cast<unsigned char>(it->back())) == 0) return false;
            }
            return true;
        };
        // The lines' values follow the ticks by the pane's computation (names alone until then,
        // as on a loaded machine at the start).
        std::vector<std::string> row;
        platform::PumpUntil([&] { return valued(row = drawnRow()); }, kEventWaitMs);
        ASSERT_TRUE(platform::RenderWindow(screen, image));
        const RECT name = t.m_panes[1]->titleItems[0].rect;
        const RECT nameOnScreen{o.x + name.left, top, o.x + name.right, top + 13};
        const RECT rest{o.x + name.right, top, o.x + t.GetChartRight(), top + 13};
        EXPECT_GT(image.CountColour(nameOnScreen, chartpaint::Kind(51)), 0) << "the title's name is not on the screen";
        for (int li = 0; li < macd.lineCount; ++li)
            EXPECT_GT(image.CountColour(rest, static_cast<COLORREF>(macd.lines[static_cast<std::size_t>(li)].color)), 0)
                << "line " << li << " is not in the title row";
        SCOPED_TRACE(::testing::PrintToString(row));
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row[0], "MACD(12,26,9)");
        for (const char* line : {"dif:", "dea:", "macd:"}) {
            const auto it = std::find_if(row.begin(), row.end(), [&](const std::string& s) { return s.rfind(line, 0) == 0; });
            ASSERT_NE(it, row.end()) << line;
            const std::string value = it->substr(std::string(line).size());
            EXPECT_TRUE(!value.empty() && value != "---" && (std::isdigit(static_cast<unsigned char>(value.back())) != 0)) << *it;
        }
    };
    // Ticks come again, and a newer one after them.
    const auto ticksAgain = [&] {
        ASSERT_TRUE(platform::PumpUntil([&] { return t.HasTicks() && t.m_nId == gold; }, kEventWaitMs));
        const std::uint32_t newest = t.Tick(t.First() + t.Count() - 1).index;
        ASSERT_TRUE(platform::PumpUntil([&] { return t.HasTicks() && t.Tick(t.First() + t.Count() - 1).index != newest; }, kEventWaitMs));
    };
    const sim::SimProduct* xau = sim::FindProductByCode("XAUUSD");
    ASSERT_TRUE(xau);
    const auto badFeedData = [&] {
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return feed->LoggedInConnections() > 0 && CState::GetInstance()->m_nMarketState.load() == 3; }, kEventWaitMs));
        PushedQuote q = feed->MakeQuote(*xau, feed->Now());
        q.price = std::numeric_limits<float>::quiet_NaN();
        std::vector<std::uint8_t> bad;
        tessfeed::AppendFrame(bad, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
        q = feed->MakeQuote(*xau, feed->Now());
        q.buy = -5;
        tessfeed::AppendFrame(bad, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
        ASSERT_GT(feed->SendRawToAll(bad), 0);
        std::vector<std::uint8_t> halves;
        q = feed->MakeQuote(*xau, feed->Now());
        tessfeed::AppendFrame(halves, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
        feed->SendRawToAll(halves, halves.size() / 2);
        std::vector<std::uint8_t> unknown;
        const std::uint32_t value = 7;
        tessfeed::AppendFrame(unknown, 4711, 0, &value, 4);
        const int logins = feed->LoginsSeen();
        ASSERT_GT(feed->SendRawToAll(unknown), 0);
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return feed->LoginsSeen() > logins && CState::GetInstance()->m_nMarketState.load() == 3; }, kEventWaitMs))
            << "the market connection came back";
        ASSERT_NO_FATAL_FAILURE(ticksAgain());
    };
    const auto dayEnd = [&] {
        // The clock passes the start of the next trading day (18:00 UTC).
        const std::int64_t now = gateway->Now();
        const std::int64_t next = ((now + 21600) / 86400) * 86400 + 86400 - 21600;
        clockShift->fetch_add(next - now + 1);
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return t.HasTicks() && static_cast<std::int64_t>(t.Tick(t.First() + t.Count() - 1).time) >= next; }, kEventWaitMs))
            << "the chart reaches the new day";
        ASSERT_NO_FATAL_FAILURE(ticksAgain());
    };
    const auto logInAgain = [&] {
        struct Step {
            int real;
            CString account;
        } steps[] = {{1, u"86000001"}, {0, demoName}};
        for (const Step& s : steps) ASSERT_NO_FATAL_FAILURE(SwitchTo(s.real, s.account, password));
        chart->ChooseProduct(gold);
        ASSERT_NO_FATAL_FAILURE(ticksAgain());
    };
    // The K-line chart shown meanwhile, the window made smaller, the tick chart shown again.
    const auto resizedBehind = [&](int height) {
        ASSERT_TRUE(chart->RunCommand(33233));
        platform::PumpPending();
        frame->MoveWindow(0, 0, 1280, height);
        platform::PumpPending();
        ASSERT_TRUE(chart->RunCommand(33231));
        ASSERT_NO_FATAL_FAILURE(ticksAgain());
    };
    ASSERT_TRUE(platform::PumpUntil(titled, kEventWaitMs));
    ASSERT_NO_FATAL_FAILURE(shown("at the start"));
    ASSERT_NO_FATAL_FAILURE(resizedBehind(640));
    ASSERT_NO_FATAL_FAILURE(shown("after a resize while the K-line chart showed"));
    ASSERT_NO_FATAL_FAILURE(badFeedData());
    ASSERT_NO_FATAL_FAILURE(shown("after bad feed data"));
    ASSERT_NO_FATAL_FAILURE(dayEnd());
    ASSERT_NO_FATAL_FAILURE(shown("after the day's end"));
    ASSERT_NO_FATAL_FAILURE(logInAgain());
    ASSERT_NO_FATAL_FAILURE(shown("after a login again"));
    ASSERT_NO_FATAL_FAILURE(badFeedData());
    ASSERT_NO_FATAL_FAILURE(shown("after bad feed data, after the login again"));
    ASSERT_NO_FATAL_FAILURE(dayEnd());
    ASSERT_NO_FATAL_FAILURE(shown("after the day's end, after the login again"));
}

}  // namespace
