// What the chart benchmarks share: a 1920x1080 screen painted through its layers onto one image
// and a second image the same picture's expensive part is drawn on straight (the reference), a
// product in the dictionary, the formula library, and the run that prints the ratios at the end.
#pragma once

#include <benchmark/benchmark.h>

#include "../InterleavedArgs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "formula/FormulaHost.h"
#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"
#include "platform/Rgn.h"

namespace chartbench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

inline std::int32_t PackId(const char* s) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && s[i]; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// One product with two price decimals.
inline void LoadDict(std::int32_t id, std::uint32_t marketKey, const std::u16string& code) {
    DictItem d{};
    d.productId = id;
    d.marketKey = marketKey;
    d.decimals = 2;
    d.pip = 1;
    d.companyType = 1;
    std::memcpy(d.code, code.data(), code.size() * 2);
    std::vector<std::uint8_t> dict(4 + sizeof(DictItem));
    const std::uint32_t n = 1;
    std::memcpy(dict.data(), &n, 4);
    std::memcpy(dict.data() + 4, &d, sizeof d);
    CData::GetInstance()->GetDict().OnDict(reinterpret_cast<const DictPayload*>(dict.data()));
}

class LibraryHost : public CNoUserFormulaHost {
public:
    CString GetUserName() override { return u"nobody-has-this-name"; }
    void ShowMessage(const CString&) override {}
};

inline void LoadFormulaLibrary() {
    static LibraryHost host;
    SetFormulaHost(&host);
    CData::GetInstance()->GetKLineData().InitFormulars();
}

// The screen with the given layers and one window over all of it, the image the screen paints
// on, and the reference image.
struct Canvas {
    CVirtualScreen screen;
    CDC target;
    CBitmap targetBitmap;
    CDC direct;
    CBitmap directBitmap;

    void Open(CVirtualWnd* wnd, std::initializer_list<int> layers) {
        screen.CreateEx(0, u"BenchScreen", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        screen.SendMessage(WM_SIZE, 0, MAKELPARAM(kWidth, kHeight));
        for (int n : layers) screen.AddLayer(n);
        screen.AddWnd(wnd, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        for (CDC* dc : {&target, &direct}) dc->CreateCompatibleDC(nullptr);
        targetBitmap.CreateCompatibleBitmap(&target, kWidth, kHeight);
        target.SelectObject(&targetBitmap);
        directBitmap.CreateCompatibleBitmap(&direct, kWidth, kHeight);
        direct.SelectObject(&directBitmap);
    }
    // Recomposes what lies in `invalid` onto the image.
    void Paint(const RECT& invalid) {
        CRgn clip;
        clip.CreateRectRgnIndirect(&invalid);
        target.SelectClipRgn(&clip);
        screen.PaintOn(&target);
        target.SelectClipRgn(nullptr);
    }
    void PaintDirty() { Paint(screen.GetDirtyBox()); }
    // Recomposes what the screen invalidated, clipped to the union of its dirty areas as a
    // window's update region is.
    void PaintDirtyRegion() {
        CRgn clip;
        screen.GetDirtyRgn(&clip);
        target.SelectClipRgn(&clip);
        screen.PaintOn(&target);
        target.SelectClipRgn(nullptr);
    }
};

// Keeps each run's real time by benchmark name.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
            cpuTimes[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The run named exactly so; with repetitions its median (the aggregates' "_mean", "_stddev" and
    // "_cv" rows share the name's start and must not be taken for it).
    double Time(const std::string& name) const {
        auto it = times.find(name + "_median");
        if (it == times.end()) it = times.find(name);
        return it != times.end() ? it->second : 0;
    }
    // The median over repetitions when the run repeated, else the single run's time.
    double Median(const std::string& name) const {
        const auto it = times.find(name + "_median");
        return it != times.end() ? it->second : Time(name);
    }
    // The same for the processor time, which a busy machine disturbs less than the real time.
    double MedianCpu(const std::string& name) const {
        auto it = cpuTimes.find(name + "_median");
        if (it == cpuTimes.end()) it = cpuTimes.find(name);
        return it != cpuTimes.end() ? it->second : 0;
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
};

using benchutil::InterleavedArgs;

// Runs the registered benchmarks against a fixture made after `prepare`, then hands the times to
// `report`, which prints the ratios.
template <class Fixture>
int RunChartBench(int argc, char** argv, Fixture*& global, const std::function<void()>& prepare,
                  const std::function<void(const TimesReporter&)>& report) {
    platform::GuiSession gui(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    prepare();
    TimesReporter reporter;
    {
        Fixture fixture;
        global = &fixture;
        ::benchmark::RunSpecifiedBenchmarks(&reporter);
        global = nullptr;
        fixture.canvas.screen.DestroyWindow();
    }
    report(reporter);
    platform::PumpPending();
    ::benchmark::Shutdown();
    return 0;
}

}  // namespace chartbench
