// The chart commands of the main window's page against the demo broker, chosen as a person
// chooses them: a right click on the chart opens its menu (its marks read there), the command is
// picked from it, and the question it asks is answered with the mouse on the box's buttons.
// Delete Indicator asks its yes/no question with the question picture and, confirmed, also puts
// the indicator strip away; Reverse Indicator with both axes normal asks first and turns the
// price axis too; Delete All Lines on the intraday and tick charts leaves the lines of the later
// sub-panes; a press that draws on the intraday chart drops an indicator selected before, so
// Delete takes the line; the K-line chart's trade lines stand over the drawn lines.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "MainFrm.h"
#include "MainView.h"
#include "ShippedConfig.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "chart/FenShiWnd.h"
#include "chart/KlineTradeLineMgr.h"
#include "chart/TickWnd.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgDrawTool.h"
#include "dlg/DlgMessage.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "views/KLineView.h"

namespace {

using namespace platform::testinput;

class Windows : public CTradeWindowHost {
public:
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

// A question as the box showed it.
struct Asked {
    CString text;
    UINT style = 0;
    UINT picture = 0;
    int skin = -1;
};

// The marks of a menu's items by command (sub-menus included).
struct MenuSeen {
    std::vector<UINT> ids;
    std::vector<UINT> checked;
    bool Has(UINT id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    bool Checked(UINT id) const { return std::find(checked.begin(), checked.end(), id) != checked.end(); }
};

void Walk(HMENU m, MenuSeen& seen) {
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
            Walk(sub, seen);
            continue;
        }
        const UINT id = GetMenuItemID(m, i);
        if (id == 0) continue;
        seen.ids.push_back(id);
        if (GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) seen.checked.push_back(id);
    }
}

class ChartCommandsE2E : public DemoTradeFixture {
protected:
    void SetUp() override {
        kvz3test::MakeProgramFolder(dir.path());
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(23));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
    }
    void TearDown() override {
        platform::SetAppPreTranslate(nullptr);
        platform::SetPopupMenuHook(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        if (frame && frame->GetSafeHwnd()) {
            frame->SendMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
            frame->DestroyWindow();
        }
        frame.reset();
        platform::PumpPending();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CConfig::GetInstance()->m_aOptions[20] = 1;
        CurDrawLineType[DCK_KLINE] = CurDrawLineType[DCK_FENSHI] = CurDrawLineType[DCK_TICK] = DLT_NONE;
        StopBroker();
    }
    // The main window in the language, its default page's chart on Spot Gold.
    CKLineView* OpenPage(int lang) {
        CLangPublic::GetInstance()->SetLang(lang);
        frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1280, 800);
        frame->ShowWindow(SW_SHOW);
        // Keys pass the application's pre-translation, which hands them to the active pane, as in
        // the running program.
        platform::SetAppPreTranslate([this](MSG* m) { return app.PreTranslateMessage(m); });
        platform::PumpPending();
        CMainView& view = frame->m_wndView;
        view.InitDefaultPage();
        platform::PumpPending();
        auto* chart = dynamic_cast<CKLineView*>(view.FindFirstPane(BUSINESS_KLINE_VIEW));
        if (!chart) return nullptr;
        chart->ChooseProduct(gold);
        CKLineWnd& k = chart->GetKLineWnd();
        EXPECT_TRUE(platform::PumpUntil([&] { return k.m_bData && k.m_nId == gold && k.VisibleCount() >= 20; }, kEventWaitMs));
        return chart;
    }
    void Skin(int skin) {
        frame->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
    }
    // The chart window shown by the view.
    static CVirtualWnd* Shown(CKLineView* v) {
        switch (v->GetChartType()) {
            case CT_INTRADAY: return &v->GetFenShiWnd();
            case CT_TICK: return &v->GetTickWnd();
            default: return &v->GetKLineWnd();
        }
    }
    // The chart type shown with three panes, its data, and an indicator in a sub-pane.
    void ShowChart(CKLineView* v, int type) {
        if (v->GetChartType() != type) v->RunCommand(type == CT_INTRADAY ? 33232u : type == CT_TICK ? 33231u : 33233u);
        platform::PumpPending();
        ASSERT_EQ(v->GetChartType(), type);
        v->RunCommand(33326);
        CFenShiWnd& f = v->GetFenShiWnd();
        CTickWnd& t = v->GetTickWnd();
        CKLineWnd& k = v->GetKLineWnd();
        const auto ready = [&] {
            if (type == CT_INTRADAY) return f.m_bData && f.m_nDayCount > 0 && f.m_points.size() >= 20 && SubPane(v) > 0;
            if (type == CT_TICK) return t.HasTicks() && t.Count() >= 20 && SubPane(v) > 0;
            return k.m_bData && k.VisibleCount() >= 20 && SubPane(v) > 0;
        };
        ASSERT_TRUE(platform::PumpUntil(ready, kEventWaitMs)) << "chart type " << type;
        platform::PumpPending();
        ASSERT_EQ(v->GetPaneCount(), 3);
    }
    // The first shown sub-pane of the chart shown (0: none).
    static int SubPane(CKLineView* v) {
        for (int p = 1; p <= 4; ++p) {
            if (v->GetChartType() == CT_INTRADAY) {
                if (v->GetFenShiWnd().m_panes.size() == 5 && v->GetFenShiWnd().m_panes[static_cast<std::size_t>(p)]->visible) return p;
            } else if (v->GetChartType() == CT_TICK) {
                if (v->GetTickWnd().m_panes.size() == 5 && v->GetTickWnd().m_panes[static_cast<std::size_t>(p)]->visible) return p;
            } else if (v->GetKLineWnd().m_vecPane.size() == 5 && v->GetKLineWnd().m_vecPane[static_cast<std::size_t>(p)]->visible) {
                return p;
            }
        }
        return 0;
    }
    // A point (chart coordinates) on the line of the first shown sub-pane's indicator, as the
    // chart's own hit test finds it, near the middle of the chart's width.
    static bool IndicatorPoint(CKLineView* v, POINT* at) {
        const int p = SubPane(v);
        if (p <= 0) return false;
        const auto i = static_cast<std::size_t>(p - 1);
        for (int dx : {0, -40, 40, -80, 80}) {
            if (v->GetChartType() == CT_INTRADAY) {
                CFenShiWnd& f = v->GetFenShiWnd();
                const int x = f.m_nWidth / 2 + dx;
                for (int y = 0; y < f.m_nHeight; ++y)
                    if (f.HitTestIndicator(f.m_subSets[i].get(), p, x, y)) return *at = POINT{x, y}, true;
            } else if (v->GetChartType() == CT_TICK) {
                CTickWnd& t = v->GetTickWnd();
                const int x = t.m_nWidth / 2 + dx;
                for (int y = 0; y < t.m_nHeight; ++y)
                    if (t.HitTestIndicator(t.m_subSets[i].get(), p, x, y)) return *at = POINT{x, y}, true;
            } else {
                CKLineWnd& k = v->GetKLineWnd();
                const int x = k.GetChartRight() / 2 + dx;
                for (int y = k.GetPaneRectTop(p); y < k.GetPaneRectBottom(p); ++y)
                    if (k.HitIndicatorLines(k.m_vecSubSet[i].get(), p, x, y)) return *at = POINT{x, y}, true;
            }
        }
        return false;
    }
    static CString Selected(CKLineView* v) {
        switch (v->GetChartType()) {
            case CT_INTRADAY: return v->GetFenShiWnd().GetSelectedIndicatorName();
            case CT_TICK: return v->GetTickWnd().GetSelectedIndicatorName();
            default: return v->GetKLineWnd().GetSelectedIndicatorName();
        }
    }
    static POINT OnScreen(CKLineView* v, POINT at) {
        const POINT o = v->GetScreen().GetWndOrigin(Shown(v));
        return POINT{o.x + at.x, o.y + at.y};
    }
    // A right click at the chart point; the menu it opens is read and `pick` chooses from it.
    MenuSeen RightClick(CKLineView* v, POINT at, std::function<UINT(const MenuSeen&)> pick) {
        MenuSeen seen;
        bool shown = false;
        platform::SetPopupMenuHook([&](HMENU m) {
            shown = true;
            Walk(m, seen);
            return pick ? pick(seen) : 0u;
        });
        const HWND screen = v->GetScreen().GetSafeHwnd();
        const POINT p = OnScreen(v, at);
        SendMouse(screen, Mouse::Move, Button::None, p);
        SendMouse(screen, Mouse::Press, Button::Right, p, MK_RBUTTON);
        SendMouse(screen, Mouse::Release, Button::Right, p);
        platform::SetPopupMenuHook(nullptr);
        platform::PumpPending();
        EXPECT_TRUE(shown) << "no menu at " << at.x << "," << at.y;
        return seen;
    }
    void LeftClick(CKLineView* v, POINT at) {
        const HWND screen = v->GetScreen().GetSafeHwnd();
        const POINT p = OnScreen(v, at);
        SendMouse(screen, Mouse::Move, Button::None, p);
        SendMouse(screen, Mouse::Press, Button::Left, p, MK_LBUTTON);
        SendMouse(screen, Mouse::Release, Button::Left, p);
        platform::PumpPending();
    }
    // Questions are answered with the mouse: the first button (Yes) when `yes`, else the second.
    // Each box is kept as a picture, named by the test's question, its number and the skin.
    void AnswerQuestions(std::vector<Asked>* asked, const bool* yes, const std::string& name) {
        CDlgMessage::SetShowHook([asked, yes, name](CDlgMessage& dlg) {
            asked->push_back(Asked{dlg.m_strText, dlg.m_nStyle, dlg.PictureId(), CColorManager::GetInstance()->m_nSkin});
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), ArtefactFolder("chartcommands") + "/" + name + "_" +
                                                               std::to_string(asked->size()) + "_skin" +
                                                               std::to_string(CColorManager::GetInstance()->m_nSkin) + ".png");
            CWnd& button = *yes ? dlg.m_btnFirst : dlg.m_btnSecond;
            const HWND h = button.GetSafeHwnd();
            SendMouse(h, Mouse::Move, Button::None, {10, 10}, 0);
            SendMouse(h, Mouse::Press, Button::Left, {10, 10}, MK_LBUTTON);
            SendMouse(h, Mouse::Release, Button::Left, {10, 10}, 0);
        });
    }
    // The x of the last point the chart shows.
    static int DataRight(CKLineView* v) {
        if (v->GetChartType() != CT_INTRADAY) return v->GetTickWnd().m_nWidth;
        CFenShiWnd& f = v->GetFenShiWnd();
        return static_cast<int>((static_cast<double>(f.m_points.size()) - 1) * f.m_fXScale) + f.m_nAxisWidth + 1;
    }
    // A point of the chart's plot where the right click selects nothing (main pane, off its lines).
    static POINT Plain(CKLineView* v) {
        CKLineWnd& k = v->GetKLineWnd();
        const int x = k.GetChartRight() / 3;
        for (int y = k.GetPaneRectTop(0) + 30; y < k.GetPaneRectBottom(0) - 10; y += 3) {
            bool onLine = false;
            for (auto& s : k.m_listOverlaySet) onLine = onLine || k.HitIndicatorLines(s.get(), 0, x, y);
            if (!onLine) return POINT{x, y};
        }
        return POINT{x, k.GetPaneRectTop(0) + 30};
    }

    Windows windows;
    CVelmoraApp app;
    std::unique_ptr<CMainFrame> frame;
};

// Delete Indicator on each chart and in each skin: a right click on the first sub-pane's line
// selects it and opens the indicator menu; Delete Indicator asks 20776 with the question picture
// and Yes/No. No keeps everything; Yes removes the indicator's pane and puts the indicator strip
// away, in the view and as the configured default.
TEST_F(ChartCommandsE2E, DeleteIndicatorAsksYesNoWithTheQuestionPictureAndPutsTheStripAway) {
    CKLineView* chart = OpenPage(LANG_CHS);
    ASSERT_TRUE(chart);
    std::vector<Asked> asked;
    bool yes = false;
    AnswerQuestions(&asked, &yes, "delete_indicator");
    const CString question = CTextRes::GetInstance()->LoadStringW(20776, 1);
    for (int skin : {0, 1}) {
        Skin(skin);
        for (int type : {CT_KLINE, CT_INTRADAY, CT_TICK}) {
            SCOPED_TRACE(testing::Message() << "skin " << skin << " chart " << type);
            // The strip shown and three panes, as a user has them before.
            if (!chart->IsStripOn()) chart->RunCommand(50232);
            ASSERT_NO_FATAL_FAILURE(ShowChart(chart, type));
            ASSERT_TRUE(chart->IsStripOn());
            ASSERT_TRUE(chart->GetScreen().IsWndShown(&chart->GetSwitchWnd()));
            const int panes = chart->GetPaneCount();
            for (bool answer : {false, true}) {
                yes = answer;
                POINT at{};
                ASSERT_TRUE(IndicatorPoint(chart, &at)) << "no line in the first sub-pane";
                const std::size_t before = asked.size();
                const MenuSeen menu = RightClick(chart, at, [](const MenuSeen& m) { return m.Has(33415) ? 33415u : 0u; });
                ASSERT_TRUE(menu.Has(33415)) << "the indicator menu after a right click on its line";
                if (!answer) {
                    EXPECT_FALSE(Selected(chart).IsEmpty()) << "No dropped the selection";
                }
                ASSERT_EQ(asked.size(), before + 1) << "Delete Indicator asked nothing";
                EXPECT_EQ(asked.back().text, question);
                EXPECT_EQ(asked.back().style & (MB_TYPEMASK | MB_ICONMASK), MB_ICONQUESTION | MB_YESNO);
                EXPECT_EQ(asked.back().picture, 502u) << "the question picture";
                EXPECT_EQ(asked.back().skin, skin);
                if (!answer) {
                    EXPECT_EQ(chart->GetPaneCount(), panes) << "No deleted the indicator";
                    EXPECT_TRUE(chart->IsStripOn());
                    EXPECT_TRUE(chart->GetScreen().IsWndShown(&chart->GetSwitchWnd()));
                    EXPECT_EQ(CConfig::GetInstance()->m_aOptions[20], 1);
                }
            }
            EXPECT_EQ(chart->GetPaneCount(), panes - 1) << "Yes kept the indicator";
            EXPECT_TRUE(Selected(chart).IsEmpty());
            EXPECT_FALSE(chart->IsStripOn()) << "the strip stays on";
            EXPECT_FALSE(chart->GetScreen().IsWndShown(&chart->GetSwitchWnd())) << "the strip stays shown";
            EXPECT_EQ(CConfig::GetInstance()->m_aOptions[20], 0) << "the configured strip";
        }
    }
}

// Reverse Indicator (the English chart menu) in each skin: with both axes normal it asks 20780
// (Yes/No); No changes nothing, Yes turns the price axis and the sub-panes' axes. The menu then
// ticks both; chosen again it turns only the sub-panes back, without a question.
TEST_F(ChartCommandsE2E, ReverseIndicatorAsksFirstAndTurnsThePriceAxisToo) {
    CKLineView* chart = OpenPage(LANG_ENG);
    ASSERT_TRUE(chart);
    CKLineWnd& k = chart->GetKLineWnd();
    std::vector<Asked> asked;
    bool yes = false;
    AnswerQuestions(&asked, &yes, "reverse_indicator");
    const CString question = CTextRes::GetInstance()->LoadStringW(20780, 1);
    for (int skin : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        Skin(skin);
        ASSERT_NO_FATAL_FAILURE(ShowChart(chart, CT_KLINE));
        ASSERT_FALSE(k.m_bReverse);
        ASSERT_FALSE(k.m_bSubReverse);
        const auto choose = [](UINT id) { return [id](const MenuSeen& m) { return m.Has(id) ? id : 0u; }; };
        for (bool answer : {false, true}) {
            yes = answer;
            const std::size_t before = asked.size();
            const MenuSeen menu = RightClick(chart, Plain(chart), choose(33373));
            ASSERT_TRUE(menu.Has(33373)) << "the English chart menu offers Reverse Indicator";
            EXPECT_FALSE(menu.Checked(33373));
            EXPECT_FALSE(menu.Checked(33371));
            ASSERT_EQ(asked.size(), before + 1) << "Reverse Indicator asked nothing";
            EXPECT_EQ(asked.back().text, question);
            EXPECT_EQ(asked.back().style & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_YESNO));
            EXPECT_EQ(asked.back().skin, skin);
            EXPECT_EQ(k.m_bReverse != 0, answer);
            EXPECT_EQ(k.m_bSubReverse != 0, answer);
        }
        // Both turned: the menu ticks both; the command turns the sub-panes back alone.
        const std::size_t before = asked.size();
        const MenuSeen menu = RightClick(chart, Plain(chart), choose(33373));
        EXPECT_TRUE(menu.Checked(33373)) << "the sub-panes' reversal is not ticked";
        EXPECT_TRUE(menu.Checked(33371));
        EXPECT_EQ(asked.size(), before) << "asked again with the price axis turned";
        EXPECT_TRUE(k.m_bReverse);
        EXPECT_FALSE(k.m_bSubReverse);
        RightClick(chart, Plain(chart), choose(33371));
        EXPECT_FALSE(k.m_bReverse);
    }
}

// The marks of the three charts' menus: the chart group of the habit, the overlay product
// choice, no coordinate item for coordinate type 2, the intraday chart's days as asked.
TEST_F(ChartCommandsE2E, TheChartMenusMarkTheChartsState) {
    CKLineView* chart = OpenPage(LANG_CHS);
    ASSERT_TRUE(chart);
    CKLineWnd& k = chart->GetKLineWnd();
    ASSERT_NO_FATAL_FAILURE(ShowChart(chart, CT_KLINE));
    MenuSeen menu = RightClick(chart, Plain(chart), nullptr);
    EXPECT_TRUE(menu.Checked(33363)) << "no overlay product";
    EXPECT_FALSE(menu.Checked(33362));
    EXPECT_TRUE(menu.Checked(8006)) << "the one-chart group";
    EXPECT_FALSE(menu.Checked(8007));
    EXPECT_TRUE(menu.Checked(33365));
    k.SetCoordinateType(2);
    platform::PumpPending();
    menu = RightClick(chart, Plain(chart), nullptr);
    EXPECT_FALSE(menu.Checked(33365)) << "coordinate type 2 ticks the price coordinate";
    EXPECT_FALSE(menu.Checked(33370));
    k.SetCoordinateType(0);
    const int silver = sim::PackProductId(sim::FindProductByCode("XAGUSD")->source);
    k.SetOverlayProduct(silver);
    platform::PumpPending();
    menu = RightClick(chart, Plain(chart), nullptr);
    EXPECT_TRUE(menu.Checked(33362)) << "an overlay product";
    EXPECT_FALSE(menu.Checked(33363));
    k.ClearOverlayProducts();
    k.SetCoordinateType(0);
    // The intraday chart: three days chosen from its menu are ticked in it.
    ASSERT_NO_FATAL_FAILURE(ShowChart(chart, CT_INTRADAY));
    const POINT plain{chart->GetFenShiWnd().m_nWidth / 3, 40};
    menu = RightClick(chart, plain, [](const MenuSeen&) { return 33341u; });
    EXPECT_TRUE(menu.Checked(33346)) << "today's chart";
    EXPECT_TRUE(menu.Checked(8006));
    menu = RightClick(chart, plain, nullptr);
    EXPECT_TRUE(menu.Checked(33341)) << "the three days asked for";
    EXPECT_FALSE(menu.Checked(33346));
    ASSERT_NO_FATAL_FAILURE(ShowChart(chart, CT_TICK));
    menu = RightClick(chart, POINT{chart->GetTickWnd().m_nWidth / 3, 40}, nullptr);
    EXPECT_TRUE(menu.Checked(8006)) << "the tick chart's chart group";
}

// Delete All Lines from a drawn line's menu on the intraday and tick charts: the lines of the
// main pane and the first sub-pane go, a line in the second sub-pane stays.
TEST_F(ChartCommandsE2E, DeleteAllLinesOnTheIntradayAndTickChartsKeepsTheLaterSubPanesLines) {
    CKLineView* chart = OpenPage(LANG_CHS);
    ASSERT_TRUE(chart);
    for (int type : {CT_INTRADAY, CT_TICK}) {
        SCOPED_TRACE(testing::Message() << "chart " << type);
        ASSERT_NO_FATAL_FAILURE(ShowChart(chart, type));
        const int kind = type == CT_INTRADAY ? DCK_FENSHI : DCK_TICK;
        for (int p = 0; p < 5; ++p) chart->GetLineMgr(kind, p).DeleteAllLines();
        CDrawLineMgr& main = chart->GetLineMgr(kind, 0);
        CDrawLineMgr& third = chart->GetLineMgr(kind, 2);
        ASSERT_TRUE(main.m_pChart);
        ASSERT_TRUE(third.m_pChart);
        RECT top = main.m_pChart->PlotArea(0), low = third.m_pChart->PlotArea(2);
        // The intraday chart's day runs on past its last minute: the lines stay where minutes are.
        top.right = low.right = std::min<int>(top.right, DataRight(chart));
        ASSERT_GT(low.bottom - low.top, 30) << "the second sub-pane is shown";
        // A level segment in the middle of each pane.
        const auto segment = [&](const RECT& r) {
            ASSERT_TRUE(chart->RunDrawToolCommand(700));
            LeftClick(chart, POINT{r.left + 20, (r.top + r.bottom) / 2});
            LeftClick(chart, POINT{std::min<int>(r.left + 200, r.right - 10), (r.top + r.bottom) / 2});
        };
        segment(top);
        segment(low);
        ASSERT_EQ(main.m_lines.size(), 1u);
        ASSERT_EQ(third.m_lines.size(), 1u);
        // The pointer on the main pane's line, the right click: its menu's Delete All Lines.
        const POINT on{top.left + 40, (top.top + top.bottom) / 2};
        SendMouse(chart->GetScreen().GetSafeHwnd(), Mouse::Move, Button::None, OnScreen(chart, POINT{on.x - 1, on.y}));
        const MenuSeen menu = RightClick(chart, on, [](const MenuSeen& m) { return m.Has(729) ? 729u : 0u; });
        ASSERT_TRUE(menu.Has(729)) << "the drawn line's menu";
        platform::PumpPending();
        EXPECT_TRUE(main.m_lines.empty()) << "the main pane's line stays";
        EXPECT_EQ(third.m_lines.size(), 1u) << "the second sub-pane's line went too";
        third.DeleteAllLines();
    }
}

// On the intraday chart an indicator line is selected with a click, then a line drawn over the
// price pane: the drawing press drops the selection, as on the tick chart, and Delete with the
// pointer on the new line deletes that line without asking about the indicator.
TEST_F(ChartCommandsE2E, DeleteAfterDrawingOnTheIntradayChartTakesTheLineNotTheIndicatorSelectedBefore) {
    CKLineView* chart = OpenPage(LANG_CHS);
    ASSERT_TRUE(chart);
    std::vector<Asked> asked;
    bool yes = false;
    AnswerQuestions(&asked, &yes, "delete_after_drawing");
    ASSERT_NO_FATAL_FAILURE(ShowChart(chart, CT_INTRADAY));
    CDrawLineMgr& main = chart->GetLineMgr(DCK_FENSHI, 0);
    main.DeleteAllLines();
    POINT at{};
    ASSERT_TRUE(IndicatorPoint(chart, &at));
    LeftClick(chart, at);
    ASSERT_FALSE(Selected(chart).IsEmpty()) << "a click on the indicator's line selects it";
    ASSERT_TRUE(main.m_pChart);
    RECT top = main.m_pChart->PlotArea(0);
    top.right = std::min<int>(top.right, DataRight(chart));
    const int y = (top.top + top.bottom) / 2;
    ASSERT_TRUE(chart->RunDrawToolCommand(700));
    LeftClick(chart, POINT{top.left + 20, y});
    EXPECT_TRUE(Selected(chart).IsEmpty()) << "the drawing press kept the indicator selected";
    LeftClick(chart, POINT{std::min<int>(top.left + 200, top.right - 10), y});
    ASSERT_EQ(main.m_lines.size(), 1u);
    const HWND screen = chart->GetScreen().GetSafeHwnd();
    SendMouse(screen, Mouse::Move, Button::None, OnScreen(chart, POINT{top.left + 39, y}));
    SendMouse(screen, Mouse::Move, Button::None, OnScreen(chart, POINT{top.left + 40, y}));
    platform::PumpPending();
    ASSERT_EQ(::GetFocus(), screen) << "the chart has the keyboard";
    TypeKey(screen, VK_DELETE);
    platform::PumpPending();
    EXPECT_TRUE(asked.empty()) << "Delete asked about the indicator";
    EXPECT_TRUE(main.m_lines.empty()) << "the line just drawn stays";
    EXPECT_TRUE(chart->GetFenShiWnd().m_panes[1]->visible) << "the indicator went";
}

// The K-line chart paints the drawn lines first and the trade lines over them: where a drawn line
// crosses the line of an open position, the position's line shows.
TEST_F(ChartCommandsE2E, TheKLineChartsTradeLinesStandOverTheDrawnLines) {
    CKLineView* chart = OpenPage(LANG_CHS);
    ASSERT_TRUE(chart);
    ASSERT_NO_FATAL_FAILURE(ShowChart(chart, CT_KLINE));
    CKLineWnd& k = chart->GetKLineWnd();
    k.m_bCross = FALSE;
    chart->GetTradeLines().SetShowMode(1);
    CDrawLineMgr& main = chart->GetLineMgr(DCK_KLINE, 0);
    main.DeleteAllLines();
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !chart->GetTradeLines().GetLines().empty(); }, kEventWaitMs));
    platform::PumpPending();
    constexpr COLORREF kTrade = RGB(236, 122, 0), kDrawn = RGB(0, 200, 255);
    const HWND screen = chart->GetScreen().GetSafeHwnd();
    const POINT o = chart->GetScreen().GetWndOrigin(&k);
    // The position's line: its row in the middle of the bars.
    ASSERT_TRUE(main.m_pChart);
    const int x = std::min(k.GetChartRight() / 2, main.m_pChart->DataEndX() - 60);
    platform::WindowImage image;
    ASSERT_TRUE(platform::RenderWindow(screen, image));
    int y = -1;
    for (int row = k.GetPaneRectTop(0); row < k.GetPaneRectBottom(0) && y < 0; ++row) {
        int run = 0;
        for (int c = x - 60; c <= x + 60; ++c) run += image.Pixel(o.x + c, o.y + row) == kTrade;
        if (run > 110) y = row;
    }
    ASSERT_GE(y, 0) << "no position line in the chart";
    // A drawn segment across it, slanting over several bars, inside the price pane's plot.
    const RECT plot = main.m_pChart->PlotArea(0);
    const int from = std::max<int>(y - 30, plot.top + 2), to = std::min<int>(y + 30, plot.bottom - 2);
    ASSERT_GE(y - from, 6) << "the position's line lies at the plot's edge";
    ASSERT_GE(to - y, 6);
    ::SendMessage(chart->GetSafeHwnd(), WM_DRAWTOOL_COLOR, 0, static_cast<LPARAM>(kDrawn));
    ASSERT_TRUE(chart->RunDrawToolCommand(700));
    LeftClick(chart, POINT{x - 40, from});
    LeftClick(chart, POINT{x + 40, to});
    ASSERT_EQ(main.m_lines.size(), 1u);
    // The pointer away, in the lowest pane: no line is hovered.
    SendMouse(screen, Mouse::Move, Button::None, POINT{o.x + x + 200, o.y + k.GetPaneRectBottom(2) - 5});
    platform::PumpPending();
    ASSERT_TRUE(platform::RenderWindow(screen, image));
    platform::RenderWindowToPng(screen, ArtefactFolder("chartcommands") + "/trade_over_drawn.png");
    // Where the segment runs just above and below the position's row, and what shows on the row.
    const auto drawnAt = [&](int row) {
        for (int c = x - 60; c <= x + 60; ++c)
            if (image.Pixel(o.x + c, o.y + row) == kDrawn) return c;
        return -1;
    };
    const int above = drawnAt(y - 3), below = drawnAt(y + 3);
    ASSERT_GE(above, 0) << "the drawn segment is not there";
    ASSERT_GE(below, 0);
    int drawnOnRow = 0, tradeOnRow = 0;
    for (int c = std::min(above, below) - 2; c <= std::max(above, below) + 2; ++c) {
        drawnOnRow += image.Pixel(o.x + c, o.y + y) == kDrawn;
        tradeOnRow += image.Pixel(o.x + c, o.y + y) == kTrade;
    }
    EXPECT_EQ(drawnOnRow, 0) << "the drawn line covers the position's line";
    EXPECT_GT(tradeOnRow, 0);
    main.DeleteAllLines();
    ::SendMessage(chart->GetSafeHwnd(), WM_DRAWTOOL_COLOR, 0, static_cast<LPARAM>(RGB(255, 255, 0)));
}

}  // namespace
