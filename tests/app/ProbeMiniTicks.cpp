// The probe's "--mini-ticks FILE" mode: mini mode while a page of four charts (one a tick chart)
// goes on taking ticks behind it. See ProbeMiniTicks.h.
#include "ProbeMiniTicks.h"
#include "ProbeFacts.h"

#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVZ3_PROBE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KVZ3_PROBE_ASAN)
#define KVZ3_PROBE_ASAN 1
#endif
#if KVZ3_PROBE_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "TitlBar.h"
#include "VelmoraApp.h"
#include "chart/TickWnd.h"
#include "controls/VirtualScreen.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/DlgSysSetting.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"
#include "views/KLineView.h"

// Named apart: the probe's sources may be compiled as one unit.
namespace probe_miniticks {
namespace {

std::string g_file;

// Stages: the page's chart shows, four charts asked for, their tick chart takes ticks, mini mode
// asked for, in mini mode (first half, second half), back, leaving.
enum Stage { kChart, kFour, kMiniAsked, kMiniFirst, kMiniSecond, kBack, kDone };
Stage g_stage = kChart;
int g_waited = 0;
std::string g_facts;
// Tick numbers of the tick chart's newest tick.
std::uint32_t g_shownFrom = 0, g_miniFrom = 0, g_midAt = 0;
std::size_t g_pendingMost = 0;
int g_gridChanges = 0;
std::string g_gridText;
long g_midHeapKiB = 0, g_midRssKiB = 0;

constexpr std::uint32_t kFirstHalfTicks = 20, kSecondHalfTicks = 40;
constexpr int kTimerMs = 200;
constexpr int kGiveUp = 5 * 60 * 1000 / kTimerMs;  // a stage that never comes: five minutes

long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What the program holds from the heap (the sanitizer's count in a sanitized build): freed memory
// kept for reuse does not blur it as it does the resident size.
long HeapKiB() {
#if KVZ3_PROBE_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#endif
}

void Note(const std::string& key, const std::string& value) {
    g_facts += key + "=" + value + "\n";
    if (FILE* f = std::fopen((g_file + ".progress").c_str(), "w")) {
        std::fputs(g_facts.c_str(), f);
        std::fclose(f);
    }
}
void Note(const std::string& key, long long value) { Note(key, std::to_string(value)); }

void Finish(CMainFrame* frame) {
    WriteFacts(g_file, g_facts);
    g_stage = kDone;
    if (frame) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

void Click(CWnd& w, POINT p) {
    using namespace platform::testinput;
    SendMouse(w.GetSafeHwnd(), Mouse::Move, Button::None, p);
    SendClick(w.GetSafeHwnd(), p);
}
void ClickCentre(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    Click(w, rc.CenterPoint());
}

std::vector<CKLineView*> Charts(CMainFrame& frame) {
    std::vector<IBusinessWnd*> panes;
    frame.m_wndView.FindKLineViews(panes);
    std::vector<CKLineView*> out;
    for (IBusinessWnd* p : panes)
        if (auto* k = dynamic_cast<CKLineView*>(p)) out.push_back(k);
    return out;
}

CTickWnd* TickChart(CMainFrame& frame) {
    for (CKLineView* k : Charts(frame))
        if (k->GetChartType() == CT_TICK && k->GetTickWnd().HasTicks()) return &k->GetTickWnd();
    return nullptr;
}

// The most rectangles any layer of a chart's screen keeps to repaint.
std::size_t PendingRepaint(CMainFrame& frame) {
    std::size_t most = 0;
    for (CKLineView* k : Charts(frame)) {
        CVirtualScreen* screen = k->GetTickWnd().m_pScreen;
        if (!screen) continue;
        for (int layer : screen->GetLayerNumbers()) most = std::max(most, screen->GetDirtyRects(layer).size());
    }
    return most;
}

// Pixels where a chart's window, as its paints left it, differs from a paint of all of it now
// (outside its real child controls, which the window's own image does not hold).
long long StalePixels(CKLineView& chart) {
    CVirtualScreen& screen = chart.GetScreen();
    screen.UpdateWindow();
    platform::WindowImage kept, fresh;
    // The full paint takes the events already queued first, and a tick among them changes what the
    // chart shows; the window then repaints what that tick asked for before its image is read, so
    // both pictures show the same ticks.
    if (!platform::RenderWindow(screen.GetSafeHwnd(), fresh)) return -1;
    screen.UpdateWindow();
    if (!platform::KeptWindowImage(screen.GetSafeHwnd(), kept) || kept.pixels.size() != fresh.pixels.size()) return -1;
    std::vector<CRect> controls;
    EnumChildWindows(screen.GetSafeHwnd(), [&](HWND child) {
        if (::IsWindowVisible(child)) {
            CRect rc;
            ::GetWindowRect(child, &rc);
            screen.ScreenToClient(&rc);
            controls.push_back(rc);
        }
        return TRUE;
    });
    long long differ = 0;
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < kept.height; ++y)
        for (int x = 0; x < kept.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(kept.width) + static_cast<std::size_t>(x);
            if (kept.pixels[i] == fresh.pixels[i]) continue;
            if (std::any_of(controls.begin(), controls.end(), [&](const CRect& rc) { return rc.PtInRect(CPoint(x, y)) != FALSE; }))
                continue;
            ++differ;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    if (differ)
        Note("stale.where", std::to_string(box.left) + "," + std::to_string(box.top) + "," + std::to_string(box.right) + "," +
                                std::to_string(box.bottom) + " of " + std::to_string(kept.width) + "x" + std::to_string(kept.height));
    return differ;
}

// The same for every chart of the page.
long long StalePixels(CMainFrame& frame) {
    long long differ = 0;
    for (CKLineView* k : Charts(frame)) differ += StalePixels(*k);
    return differ;
}

std::string GridText(CDlgMiniMode& mini) {
    std::string out;
    CtrlDll::CGridCtrl2& grid = mini.Grid();
    for (int r = 0; r < grid.GetRowCount(); ++r)
        for (int c = 0; c < grid.GetColumnCount(); ++c) out += platform::Utf16ToUtf8(grid.GetItemText(r, c).view()) + "|";
    return out;
}

// Tools > System Setup: four charts on a page, then OK, as a person clicks them.
void ChooseFourCharts(CMainFrame& frame) {
    CDlgSysSetting::SetShowHook([](CDlgSysSetting& dlg) {
        dlg.SelectTab(0);
        if (dlg.m_page && dlg.m_page->m_picks[4].GetSafeHwnd()) ClickCentre(dlg.m_page->m_picks[4]);
        ClickCentre(dlg.m_btnOk);
    });
    frame.SendMessage(WM_COMMAND, 32933, 0);
    platform::PumpPending();
    CDlgSysSetting::SetShowHook(nullptr);
}

void MiniTicksTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown) return;
    if (g_stage == kDone) {
        ::KillTimer(nullptr, timer);
        return;
    }
    if (++g_waited > kGiveUp) {
        Note("stuck", static_cast<long long>(g_stage));
        Finish(frame);
        return;
    }
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    const bool miniShown = mini && mini->GetSafeHwnd() && mini->IsWindowVisible();
    CTickWnd* tick = TickChart(*frame);
    const std::uint32_t newest = tick ? tick->m_ticks.newestIndex : 0;
    switch (g_stage) {
        case kChart: {
            if (!frame->IsWindowVisible()) return;
            auto* chart = dynamic_cast<CKLineView*>(frame->m_wndView.GetLayoutManager().GetPrimary());
            if (!chart || chart->GetKLineWnd().VisibleCount() <= 1) return;
            ChooseFourCharts(*frame);
            g_stage = kFour;
            g_waited = 0;
            return;
        }
        case kFour: {
            // The page of four with its tick chart taking ticks while shown.
            if (Charts(*frame).size() != 4 || !tick) return;
            if (g_shownFrom == 0) {
                g_shownFrom = newest;
                return;
            }
            if (newest < g_shownFrom + 3) return;
            Note("charts", static_cast<long long>(Charts(*frame).size()));
            Note("shown.pending", static_cast<long long>(PendingRepaint(*frame)));
            // The title bar's mini-mode box, clicked.
            const CRect box = frame->m_wndTitleBar.BoxRect(CTitlBar::BOX_MINI);
            Click(frame->m_wndTitleBar, box.CenterPoint());
            g_stage = kMiniAsked;
            g_waited = 0;
            return;
        }
        case kMiniAsked:
            if (!miniShown || frame->IsWindowVisible()) return;
            g_miniFrom = newest;
            g_gridText = GridText(*mini);
            Note("mini", "shown");
            Note("mini.from", static_cast<long long>(newest));
            g_stage = kMiniFirst;
            g_waited = 0;
            return;
        case kMiniFirst:
        case kMiniSecond: {
            if (!miniShown) {
                Note("mini", "lost");
                Finish(frame);
                return;
            }
            g_pendingMost = std::max(g_pendingMost, PendingRepaint(*frame));
            if (const std::string text = GridText(*mini); text != g_gridText) {
                g_gridText = text;
                ++g_gridChanges;
            }
            if (g_stage == kMiniFirst) {
                if (newest < g_miniFrom + kFirstHalfTicks) return;
                g_midAt = newest;
                g_midHeapKiB = HeapKiB();
                g_midRssKiB = ResidentKiB();
                Note("mid.pending", static_cast<long long>(PendingRepaint(*frame)));
                // A button of the mini window answers: the figures hidden and shown again.
                CWnd* hide = mini->GetDlgItem(6503);
                const bool before = mini->IsAccountHidden();
                if (hide) ClickCentre(*hide);
                platform::PumpPending();
                const bool toggled = mini->IsAccountHidden() != before;
                if (hide) ClickCentre(*hide);
                platform::PumpPending();
                Note("mini.button", toggled && mini->IsAccountHidden() == before ? 1 : 0);
                g_stage = kMiniSecond;
                g_waited = 0;
                return;
            }
            if (newest < g_midAt + kSecondHalfTicks) return;
            Note("mini.ticks", static_cast<long long>(newest - g_miniFrom));
            Note("end.pending", static_cast<long long>(PendingRepaint(*frame)));
            Note("mini.pendingmost", static_cast<long long>(g_pendingMost));
            Note("mini.gridchanges", g_gridChanges);
            Note("heap.growkib", HeapKiB() - g_midHeapKiB);
            Note("rss.growkib", ResidentKiB() - g_midRssKiB);
            // Back, clicked on the mini window.
            if (CWnd* back = mini->GetDlgItem(6502)) ClickCentre(*back);
            g_stage = kBack;
            g_waited = 0;
            return;
        }
        case kBack:
            if (miniShown || !frame->IsWindowVisible()) return;
            // The page shows again: its charts paint what they hold now.
            frame->UpdateWindow();
            platform::PumpPending();
            Note("back", 1);
            Note("back.pending", static_cast<long long>(PendingRepaint(*frame)));
            Note("back.stale", StalePixels(*frame));
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_file + ".back.png");
            Finish(frame);
            return;
        case kDone:
            return;
    }
}

}  // namespace
}  // namespace probe_miniticks

void StartMiniTicksProbe(const std::string& report) {
    probe_miniticks::g_file = report;
    ::SetTimer(nullptr, 0, probe_miniticks::kTimerMs, &probe_miniticks::MiniTicksTick);
}
