// The probe's "--chart-commands FILE": once the page's chart shows gold's bars, in the black and
// then the white skin, on the K-line, intraday and tick charts in turn (three panes each, the
// indicator strip on), the user right-clicks the first sub-pane's indicator line, chooses Delete
// Indicator from the menu that opens and answers the question with the mouse: No, then again Yes.
// FILE gets "delete.SKIN.CHART=style|picture|text|panes after No|panes after Yes|strip shown|
// strip configured" (the question's style and picture, 1 when its text is 20776). Then, in
// English, on the K-line chart with both axes normal, Reverse Indicator is chosen from the chart
// menu and answered No, then Yes, then chosen again: "reverse.SKIN=style|text|after No (price
// axis, sub-panes)|after Yes|ticked in the menu after Yes|after the third choice|questions asked".
// The program then leaves through its Exit command.
#include "ProbeChartCommands.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "MainFrm.h"
#include "MainView.h"
#include "ProbeFacts.h"
#include "VelmoraApp.h"
#include "chart/FenShiWnd.h"
#include "chart/TickWnd.h"
#include "core/Config.h"
#include "dlg/DlgMessage.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "views/KLineView.h"

// Named, not anonymous: the probe's sources are compiled as one unit, beside AppProbe's helpers.
namespace chartcmdprobe {

namespace ti = platform::testinput;

std::string g_report;

CKLineView* PageChart(CMainView& view) {
    std::vector<IBusinessWnd*> panes;
    CMainView::FindBusinessWnds(view.GetRoot(), BUSINESS_KLINE_VIEW, panes);
    for (IBusinessWnd* p : panes)
        if (auto* k = dynamic_cast<CKLineView*>(p)) return k;
    return nullptr;
}

CVirtualWnd* Shown(CKLineView& v) {
    if (v.GetChartType() == CT_INTRADAY) return &v.GetFenShiWnd();
    if (v.GetChartType() == CT_TICK) return &v.GetTickWnd();
    return &v.GetKLineWnd();
}

int SubPane(CKLineView& v) {
    for (int p = 1; p <= 4; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (v.GetChartType() == CT_INTRADAY) {
            if (v.GetFenShiWnd().m_panes.size() == 5 && v.GetFenShiWnd().m_panes[i]->visible) return p;
        } else if (v.GetChartType() == CT_TICK) {
            if (v.GetTickWnd().m_panes.size() == 5 && v.GetTickWnd().m_panes[i]->visible) return p;
        } else if (v.GetKLineWnd().m_vecPane.size() == 5 && v.GetKLineWnd().m_vecPane[i]->visible) {
            return p;
        }
    }
    return 0;
}

bool HasData(CKLineView& v) {
    if (v.GetChartType() == CT_INTRADAY) return v.GetFenShiWnd().m_nDayCount > 0 && v.GetFenShiWnd().m_points.size() >= 20;
    if (v.GetChartType() == CT_TICK) return v.GetTickWnd().HasTicks() && v.GetTickWnd().Count() >= 20;
    return v.GetKLineWnd().m_bData && v.GetKLineWnd().VisibleCount() >= 20;
}

// A point on the first shown sub-pane's indicator line, as the chart's hit test finds it.
bool IndicatorPoint(CKLineView& v, POINT* at) {
    const int p = SubPane(v);
    if (p <= 0) return false;
    const auto i = static_cast<std::size_t>(p - 1);
    for (int dx : {0, -40, 40, -80, 80}) {
        if (v.GetChartType() == CT_INTRADAY) {
            CFenShiWnd& f = v.GetFenShiWnd();
            for (int y = 0; y < f.m_nHeight; ++y)
                if (f.HitTestIndicator(f.m_subSets[i].get(), p, f.m_nWidth / 2 + dx, y)) return *at = POINT{f.m_nWidth / 2 + dx, y}, true;
        } else if (v.GetChartType() == CT_TICK) {
            CTickWnd& t = v.GetTickWnd();
            for (int y = 0; y < t.m_nHeight; ++y)
                if (t.HitTestIndicator(t.m_subSets[i].get(), p, t.m_nWidth / 2 + dx, y)) return *at = POINT{t.m_nWidth / 2 + dx, y}, true;
        } else {
            CKLineWnd& k = v.GetKLineWnd();
            const int x = k.GetChartRight() / 2 + dx;
            for (int y = k.GetPaneRectTop(p); y < k.GetPaneRectBottom(p); ++y)
                if (k.HitIndicatorLines(k.m_vecSubSet[i].get(), p, x, y)) return *at = POINT{x, y}, true;
        }
    }
    return false;
}

// A point of the K-line's price pane off every indicator line.
POINT Plain(CKLineView& v) {
    CKLineWnd& k = v.GetKLineWnd();
    const int x = k.GetChartRight() / 3;
    for (int y = k.GetPaneRectTop(0) + 30; y < k.GetPaneRectBottom(0) - 10; y += 3) {
        bool onLine = false;
        for (auto& s : k.m_listOverlaySet) onLine = onLine || k.HitIndicatorLines(s.get(), 0, x, y);
        if (!onLine) return POINT{x, y};
    }
    return POINT{x, k.GetPaneRectTop(0) + 30};
}

// A right click at the chart point; `want` is chosen from the menu when it offers it. Whether it
// did, and whether `ticked` was ticked there.
bool RightClickChoose(CKLineView& v, POINT at, UINT want, UINT ticked = 0, bool* tick = nullptr) {
    bool offered = false;
    platform::SetPopupMenuHook([&](HMENU m) {
        std::function<void(HMENU)> walk = [&](HMENU h) {
            for (int i = 0; i < GetMenuItemCount(h); ++i) {
                if (HMENU sub = GetSubMenu(h, i)) {
                    walk(sub);
                    continue;
                }
                const UINT id = GetMenuItemID(h, i);
                if (id == want) offered = true;
                if (tick && id == ticked) *tick = (GetMenuState(h, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
            }
        };
        walk(m);
        return offered ? want : 0u;
    });
    const POINT o = v.GetScreen().GetWndOrigin(Shown(v));
    const POINT p{o.x + at.x, o.y + at.y};
    const HWND screen = v.GetScreen().GetSafeHwnd();
    ti::SendMouse(screen, ti::Mouse::Move, ti::Button::None, p);
    ti::SendMouse(screen, ti::Mouse::Press, ti::Button::Right, p, MK_RBUTTON);
    ti::SendMouse(screen, ti::Mouse::Release, ti::Button::Right, p);
    platform::SetPopupMenuHook(nullptr);
    platform::PumpPending();
    return offered;
}

struct Question {
    UINT style = 0, picture = 0;
    CString text;
};

void Run(CMainFrame& frame, CKLineView& chart) {
    std::string facts;
    std::vector<Question> asked;
    bool yes = false;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        asked.push_back(Question{dlg.m_nStyle, dlg.PictureId(), dlg.m_strText});
        CWnd& button = yes ? dlg.m_btnFirst : dlg.m_btnSecond;
        ti::SendMouse(button.GetSafeHwnd(), ti::Mouse::Move, ti::Button::None, {10, 10}, 0);
        ti::SendMouse(button.GetSafeHwnd(), ti::Mouse::Press, ti::Button::Left, {10, 10}, MK_LBUTTON);
        ti::SendMouse(button.GetSafeHwnd(), ti::Mouse::Release, ti::Button::Left, {10, 10}, 0);
    });
    const auto show = [&](UINT type) {
        const UINT command = type == CT_INTRADAY ? 33232u : type == CT_TICK ? 33231u : 33233u;
        if (chart.GetChartType() != static_cast<int>(type)) chart.SendMessage(WM_COMMAND, command, 0);
        chart.SendMessage(WM_COMMAND, 33326, 0);
        // The indicator's values come with the data: wait until its line can be hit.
        POINT on{};
        return platform::PumpUntil([&] { return HasData(chart) && SubPane(chart) > 0 && IndicatorPoint(chart, &on); }, 60000);
    };
    for (int skin : {0, 1}) {
        frame.SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        for (UINT type : {static_cast<UINT>(CT_KLINE), static_cast<UINT>(CT_INTRADAY), static_cast<UINT>(CT_TICK)}) {
            const std::string key = "delete." + std::to_string(skin) + "." + std::to_string(type);
            if (!chart.IsStripOn()) chart.SendMessage(WM_COMMAND, 50232, 0);
            if (!show(type)) {
                facts += key + "=no data\n";
                continue;
            }
            int panes[2] = {0, 0};
            std::size_t before = asked.size();
            for (int round = 0; round < 2; ++round) {
                yes = round == 1;
                POINT at{};
                if (!IndicatorPoint(chart, &at) || !RightClickChoose(chart, at, 33415)) break;
                platform::PumpPending();
                panes[round] = chart.GetPaneCount();
            }
            const Question q = asked.size() > before ? asked.back() : Question{};
            facts += key + "=" + std::to_string(q.style) + "|" + std::to_string(q.picture) + "|" +
                     std::to_string(q.text == CTextRes::GetInstance()->LoadStringW(20776, 1) ? 1 : 0) + "|" +
                     std::to_string(panes[0]) + "|" + std::to_string(panes[1]) + "|" +
                     std::to_string(chart.GetScreen().IsWndShown(&chart.GetSwitchWnd()) ? 1 : 0) + "|" +
                     std::to_string(CConfig::GetInstance()->m_aOptions[20]) + "\n";
            WriteFacts(g_report + ".progress", facts);
        }
    }
    frame.SendMessage(WM_COMMAND, ID_LANG_FIRST + LANG_ENG, 0);
    platform::PumpPending();
    CKLineWnd& k = chart.GetKLineWnd();
    for (int skin : {0, 1}) {
        frame.SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        const std::string key = "reverse." + std::to_string(skin);
        if (!show(CT_KLINE)) {
            facts += key + "=no data\n";
            continue;
        }
        const std::size_t before = asked.size();
        std::string axes[3];
        bool ticked = false;
        for (int round = 0; round < 3; ++round) {
            yes = round == 1;
            RightClickChoose(chart, Plain(chart), 33373, 33373, round == 2 ? &ticked : nullptr);
            platform::PumpPending();
            axes[round] = std::to_string(k.m_bReverse ? 1 : 0) + std::to_string(k.m_bSubReverse ? 1 : 0);
        }
        const Question q = asked.size() > before ? asked[before] : Question{};
        facts += key + "=" + std::to_string(q.style) + "|" +
                 std::to_string(q.text == CTextRes::GetInstance()->LoadStringW(20780, 1) ? 1 : 0) + "|" + axes[0] + "|" +
                 axes[1] + "|" + std::to_string(ticked ? 1 : 0) + "|" + axes[2] + "|" + std::to_string(asked.size() - before) + "\n";
        // Back to the normal price axis for the next skin.
        if (k.m_bReverse) chart.SendMessage(WM_COMMAND, 33371, 0);
        WriteFacts(g_report + ".progress", facts);
    }
    CDlgMessage::SetShowHook(nullptr);
    WriteFacts(g_report, facts);
}

void ChartCommandsTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CKLineView* chart = PageChart(frame->m_wndView);
    if ((!chart || !HasData(*chart)) && ++waited < 600) return;
    ::KillTimer(nullptr, timer);
    if (chart) Run(*frame, *chart);
    else WriteFacts(g_report, "chart=none\n");
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

}  // namespace chartcmdprobe

void StartChartCommands(const std::string& report) {
    chartcmdprobe::g_report = report;
    ::SetTimer(nullptr, 0, 200, &chartcmdprobe::ChartCommandsTick);
}
