// Shared fixture of the chart tests: a product with day bars in the K-line store, the built-in
// formula library loaded, and a K-line chart on a screen in a host window.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/FenShiWnd.h"
#include "chart/KLineWnd.h"
#include "chart/TickWnd.h"
#include "controls/SkinImages.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "data/DataTestUtil.h"
#include "formula/FormulaHost.h"
#include "ShippedConfig.h"
#include "TempDir.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"

namespace charttest {

constexpr std::uint32_t kKey = 0x080301;
constexpr std::uint32_t kDay0 = 1704067200;  // 2024-01-01 00:00 UTC

class LibraryHost : public CNoUserFormulaHost {
public:
    CString GetUserName() override { return u"nobody-has-this-name"; }
    void ShowMessage(const CString&) override {}
};

// Loads the built-in library (the data hub's reset between tests empties the lists).
inline void EnsureLibrary() {
    static LibraryHost host;
    SetFormulaHost(&host);
    CKLineData& store = CData::GetInstance()->GetKLineData();
    if (!store.FindFormular(u"MACD")) store.InitFormulars();
}

class ChartHost : public CWnd {
public:
    ChartHost(int w, int h) {
        CreateEx(0, u"KvzChartHost", u"chart", WS_POPUP, CRect(0, 0, w, h), nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~ChartHost() override { DestroyWindow(); }
};

// Ticks with sequence numbers from..to-1, five seconds apart from `start`, a seeded walk around 2000.
inline void StoreTickWalk(std::int32_t pid, int from, int to, std::uint32_t start, unsigned seed = 11) {
    std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(to - from) * sizeof(TickRecord));
    PushedTicks h{pid, to - from, {}};
    std::memcpy(buf.data(), &h, sizeof h);
    std::srand(seed);
    float price = 2000;
    for (int i = from; i < to; ++i) {
        price += static_cast<float>(std::rand() % 41 - 20) / 100.0f;
        TickRecord t{start + static_cast<std::uint32_t>(i) * 5, price, static_cast<float>(1 + std::rand() % 9), {},
                     static_cast<std::uint32_t>(i)};
        std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i - from) * sizeof t, &t, sizeof t);
    }
    ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(pid, reinterpret_cast<const PushedTicks*>(buf.data())));
}

// A trading day of n minutes from its session open (18:00 UTC of the day before), a seeded walk
// around prevClose; a gap of `gap` minutes is left out after minute n / 2.
inline void StoreIntradayDay(std::int32_t pid, std::uint32_t dayStart, int n, float prevClose, int gap = 0, unsigned seed = 3) {
    const std::uint32_t open = dayStart - 6 * 3600;
    std::vector<UptrendWirePoint> pts;
    float price = prevClose;
    std::srand(seed);
    for (int i = 0; i < n; ++i) {
        const int m = i + 1 + (gap && i >= n / 2 ? gap : 0);
        price += static_cast<float>(std::rand() % 201 - 100) / 100.0f;
        pts.push_back(UptrendWirePoint{open + static_cast<std::uint32_t>(m) * 60, price, price,
                                       static_cast<float>(1 + std::rand() % 50)});
    }
    std::vector<std::uint8_t> buf(sizeof(PushedUptrend) + pts.size() * sizeof(UptrendWirePoint));
    PushedUptrend h{};
    h.productId = pid;
    h.dayStart = dayStart;
    h.prevClose = prevClose;
    h.count = static_cast<std::uint32_t>(pts.size());
    std::memcpy(buf.data(), &h, sizeof h);
    if (!pts.empty()) std::memcpy(buf.data() + sizeof h, pts.data(), pts.size() * sizeof(UptrendWirePoint));
    ASSERT_TRUE(CData::GetInstance()->GetUptrendData().SaveUptrend(pid, dayStart, reinterpret_cast<const PushedUptrend*>(buf.data())));
}

// The product trades from 18:00 UTC round the clock: its session crosses midnight.
inline void TradeRoundTheClock(std::int32_t pid) {
    BourseTimeRecord r{};
    r.productId = pid;
    r.summerStart = r.summerEnd = r.winterStart = r.winterEnd = 18 * 60;
    CData::GetInstance()->SaveBourseTime(&r);
}

class ChartFixture : public DataFixture {
protected:
    TempDir programDir;
    std::int32_t id = PackId("101");
    std::int32_t emptyId = PackId("102");
    std::unique_ptr<ChartHost> host;
    std::unique_ptr<CVirtualScreen> screen;
    std::unique_ptr<CKLineWnd> wnd;
    int width = 1000, height = 700;

    void SetUp() override {
        // The charts write the user's settings (pane counts, indicators) under the program
        // folder: each test has its own, so that none starts from what an earlier test saved.
        kvz3test::UseProgramFolder(programDir.path());
        DataFixture::SetUp();
        RegisterSkinImages();
        EnsureLibrary();
        // A new chart takes the last chart's state: each test starts from none.
        CKLineWnd::ClearLastChartState();
        CFenShiWnd::ClearLastState();
        CTickWnd::ClearLastState();
        SetSkin(0);
        LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", kKey, 3, "现货白银", "Spot Silver")});
    }
    void TearDown() override {
        wnd.reset();
        if (screen) screen->DestroyWindow();
        screen.reset();
        host.reset();
        platform::PumpPending();
        platform::ResetMessageQueue();
        SetSkin(0);
        DataFixture::TearDown();
        platform::SetAppDirOverride(CString());
    }
    static void SetSkin(int skin) {
        CConfig::GetInstance()->m_nSkin = skin;
        CColorManager::GetInstance()->m_nSkin = skin;
    }
    // n day bars: a seeded walk around 2000 with volumes; bar i is day i.
    void StoreBars(std::int32_t pid, int n, unsigned seed = 7, int period = 5) {
        std::vector<std::uint8_t> buf(sizeof(PushedKLine) + static_cast<std::size_t>(n) * sizeof(KLineWireBar));
        PushedKLine h{pid, period, 0, n};
        std::memcpy(buf.data(), &h, sizeof h);
        double price = 2000;
        std::srand(seed);
        for (int i = 0; i < n; ++i) {
            const double open = price;
            price += (std::rand() % 2001 - 1000) / 100.0;
            const double close = price;
            const double hi = std::max(open, close) + (std::rand() % 500) / 100.0;
            const double lo = std::min(open, close) - (std::rand() % 500) / 100.0;
            KLineWireBar b{kDay0 + static_cast<std::uint32_t>(i) * 86400u, static_cast<float>(open), static_cast<float>(hi),
                           static_cast<float>(lo), static_cast<float>(close), static_cast<float>(100 + std::rand() % 900),
                           static_cast<float>(1000 + std::rand() % 9000)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof b, &b, sizeof b);
        }
        CData::GetInstance()->GetKLineData().SaveKLine(pid, period, reinterpret_cast<const PushedKLine*>(buf.data()));
    }
    // An intraday day of n minutes from the session open 6 hours before dayStart, flat at price.
    static void StoreMinutes(std::int32_t pid, std::uint32_t dayStart, int n, float price) {
        std::vector<std::uint8_t> buf(sizeof(PushedUptrend) + static_cast<std::size_t>(n) * sizeof(UptrendWirePoint));
        PushedUptrend h{};
        h.productId = pid;
        h.dayStart = dayStart;
        h.prevClose = price;
        h.count = static_cast<std::uint32_t>(n);
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            const UptrendWirePoint p{dayStart - 6 * 3600 + static_cast<std::uint32_t>(i + 1) * 60, price, price, 1};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof p, &p, sizeof p);
        }
        CData::GetInstance()->GetUptrendData().SaveUptrend(pid, dayStart, reinterpret_cast<const PushedUptrend*>(buf.data()));
    }
    void MakeChart(int w = 1000, int h = 700) {
        width = w;
        height = h;
        host = std::make_unique<ChartHost>(w, h);
        screen = std::make_unique<CVirtualScreen>();
        ASSERT_TRUE(screen->CreateScreen(host.get(), CRect(0, 0, w, h), 100));
        screen->AddLayer(0);
        screen->AddLayer(1);
        screen->AddLayer(2);
        wnd = std::make_unique<CKLineWnd>();
        screen->AddWnd(wnd.get(), nullptr, TRUE, RECT{0, 0, w, h});
    }
    void Show(std::int32_t pid) {
        wnd->SetActive(TRUE);
        wnd->SetProduct(pid, FALSE);
    }
    void Paint() {
        screen->InvalidateWnd(0, wnd.get());
        screen->UpdateWindow();
        platform::PumpPending();
    }
    platform::WindowImage Picture() {
        Paint();
        platform::WindowImage img;
        platform::RenderWindow(host->GetSafeHwnd(), img);
        return img;
    }
    void Keep(const std::string& name) {
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/chart";
        std::filesystem::create_directories(folder);
        Paint();
        platform::RenderWindowToPng(host->GetSafeHwnd(), folder + "/" + name + ".png");
    }
};

}  // namespace charttest
