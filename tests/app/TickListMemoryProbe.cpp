// The probe's "--tick-list-memory FILE [--tick-list-rounds N] [--tick-list-from chart]" mode:
// once the page's chart shows its history and the tick view its ticks, the full tick list is
// opened and closed N times (40 when not given) as a person does it: a double click on the tick
// view's list and another on the full list, or with "chart" CTRL+2 on the chart and Escape. Each
// opening waits until the list shows its ticks and is painted, each closing until the page is
// back and painted. FILE gets a line at the start and after every closing: the round, the
// program's resident memory, its anonymous part, the heap's bytes in use and the pixel memory kept
// for the next pictures (KiB); three seconds after the last, "end", then one after the allocator
// gave its free memory back ("trimmed"). The program then leaves through its Exit
// command, or at once without its clean-up with "--tick-list-abrupt" (for a heap profiler: what is
// still held then is what the rounds left).
#include "TickListMemoryProbe.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "MainFrm.h"
#include "MainView.h"
#include "VelmoraApp.h"
#include "chart/FenBiWnd.h"
#include "chart/FullFenBiWnd.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/qt/PixelPool.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"

namespace ticklistmemory {

std::string g_file;
int g_rounds = 40;
bool g_fromChart = false;
bool g_abrupt = false;

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

void Line(const char* what, int round) {
    const struct mallinfo2 m = mallinfo2();
    const platform::gdi::PixelPoolContents pool = platform::gdi::PixelPoolNow();
    if (FILE* f = std::fopen(g_file.c_str(), "a")) {
        std::fprintf(f, "%s %d rss_kib=%ld anon_kib=%ld heap_kib=%zu pool_kib=%zu pool_buffers=%d\n", what, round, StatusKiB("VmRSS"),
                     StatusKiB("RssAnon"), (m.uordblks + m.hblkhd) / 1024, pool.bytes / 1024, pool.buffers);
        std::fclose(f);
    }
}

POINT Middle(CVirtualScreen& screen, CVirtualWnd* wnd) {
    const RECT r = screen.GetWndRect(wnd);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int phase = -1, round = 0, waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary());
    auto* tick = dynamic_cast<CFenbiView*>(view.FindFirstPane(BUSINESS_TICK_VIEW));
    if (!chart || !tick) return;
    CFullFenBiWnd& full = g_fromChart ? chart->GetFullTickList() : tick->GetFullList();
    CVirtualScreen& screen = g_fromChart ? chart->GetScreen() : tick->GetScreen();
    const auto painted = [&] {
        platform::PumpPending();
        frame->UpdateWindow();
        view.UpdateWindow();
        chart->UpdateWindow();
        tick->UpdateWindow();
    };
    if (phase < 0) {
        // The page settled: its chart with history and the tick view with ticks.
        if ((chart->GetKLineWnd().VisibleCount() <= 1 || tick->GetTickList().ShownCount() <= 0) && ++waited < 200) return;
        if (++waited < 10) return;
        std::remove(g_file.c_str());
        painted();
        Line("start", 0);
        phase = 0;
        waited = 0;
        return;
    }
    if (round >= g_rounds) {
        // Freed pictures wait a moment for the next paint before they go back.
        if (++waited < 30) return;
        ::KillTimer(nullptr, timer);
        Line("end", round);
        malloc_trim(0);
        Line("trimmed", round);
        if (g_abrupt) std::_Exit(0);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        return;
    }
    using namespace platform::testinput;
    if (phase == 0) {
        if (g_fromChart) {
            chart->SwitchChartType(CT_KLINE);
            SendUserClick(screen.GetSafeHwnd(), Middle(screen, &chart->GetKLineWnd()));
            TypeKey(screen.GetSafeHwnd(), '2', nullptr, kCtrl);
        } else {
            SendDoubleClick(screen.GetSafeHwnd(), Middle(screen, &tick->GetTickList()));
        }
        phase = 1;
        waited = 0;
        return;
    }
    if (phase == 1) {
        if ((!screen.IsWndShown(&full) || full.ShownCount() <= 0) && ++waited < 100) return;
        painted();
        if (g_fromChart) TypeKey(screen.GetSafeHwnd(), VK_ESCAPE);
        else SendDoubleClick(screen.GetSafeHwnd(), Middle(screen, &full));
        phase = 2;
        waited = 0;
        return;
    }
    if (screen.IsWndShown(&full) && ++waited < 100) return;
    // The pane's maximising is posted: it is undone by the next tick.
    if (++waited < 2) return;
    painted();
    ++round;
    Line("round", round);
    phase = 0;
    waited = 0;
}

}  // namespace ticklistmemory


bool TickListMemoryArg(int argc, char** argv, int& i) {
    const std::string a = argv[i];
    if (a == "--tick-list-memory" && i + 1 < argc) ticklistmemory::g_file = argv[++i];
    else if (a == "--tick-list-rounds" && i + 1 < argc) ticklistmemory::g_rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--tick-list-from" && i + 1 < argc) ticklistmemory::g_fromChart = std::string(argv[++i]) == "chart";
    else if (a == "--tick-list-abrupt") ticklistmemory::g_abrupt = true;
    else return false;
    return true;
}

bool TickListMemoryWanted() { return !ticklistmemory::g_file.empty(); }

void StartTickListMemory() {
    if (!ticklistmemory::g_file.empty()) ::SetTimer(nullptr, 0, 100, &ticklistmemory::Tick);
}
