// The tick lists: which ticks the compact list shows in which row and colour, how the full list
// lays its page out, pages through a day and filters it by volume, and how both look.
#include <cstdlib>

#include "chart/ChartTestUtil.h"

#include "chart/FenBiWnd.h"
#include "chart/FullFenBiWnd.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/MessageWatch.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace charttest {
namespace {

constexpr std::uint32_t kFenBiWndStockKey = 0x010301;  // market kind 1: volume and flag columns
constexpr std::uint32_t kT0 = kDay0 + 10 * 3600;

// A plain pane laid over part of another: the one under it is then drawn through the bottom
// layer's picture, not straight onto the window.
class CoverPane : public CVirtualWnd {
public:
    void Draw(int layer, CDC* dc) override {
        if (layer == 0) dc->FillSolidRect(0, 0, 60, 20, RGB(200, 40, 40));
    }
};

class TickListTest : public ChartFixture {
protected:
    std::int32_t stock = PackId("103");

    void SetUp() override {
        ChartFixture::SetUp();
        LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", kKey, 3, "现货白银", "Spot Silver"),
                  MakeDictItem("103", "600000", kFenBiWndStockKey, 2, "浦发银行", "SPD Bank")});
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 0;
    }
    void TearDown() override {
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 0;
        CTextRes::GetInstance()->SetLangType(0);
        ChartFixture::TearDown();
    }
    // n ticks with sequence numbers 0..n-1, one a second from t0; price and volume from the callbacks.
    template <class Price, class Volume>
    void StoreTicks(std::int32_t pid, int n, Price price, Volume volume, std::uint32_t t0 = kT0) {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{pid, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{t0 + static_cast<std::uint32_t>(i), price(i), volume(i), {'B', 0, 0, 0},
                         static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(pid, reinterpret_cast<const PushedTicks*>(buf.data())));
        std::uint8_t key[3] = {};
        SymbolInfo info;
        ASSERT_TRUE(CData::GetInstance()->GetDict().GetSymbolInfo(pid, &info));
        std::memcpy(key, info.marketKey, 3);
        PushedQuote q = MakeQuote(pid, info.Key(), price(n > 0 ? n - 1 : 0), t0 + static_cast<std::uint32_t>(n));
        CData::GetInstance()->GetMarketData().SaveOneMarket(pid, q, QUOTE_SINGLE);
    }
    void StoreRising(std::int32_t pid, int n) {
        StoreTicks(pid, n, [](int i) { return 2000.0f + static_cast<float>(i % 7); },
                   [](int i) { return static_cast<float>(100 * (i + 1)); });
    }
    void Host(int w, int h) {
        MakeChart(w, h);
        screen->ShowWnd(wnd.get(), FALSE);
    }
    static std::vector<std::uint32_t> Seqs(const std::vector<const TickRecord*>& ticks) {
        std::vector<std::uint32_t> out;
        for (const TickRecord* t : ticks) out.push_back(t ? t->index : 0xFFFFFFFFu);
        return out;
    }
    std::vector<std::uint32_t> Rows(const CFenBiWnd& list) {
        std::vector<const TickRecord*> v;
        for (int r = 0; r < list.RowCount(); ++r) v.push_back(list.TickInRow(r));
        return Seqs(v);
    }
    std::vector<std::uint32_t> Cells(const CFullFenBiWnd& full) {
        std::vector<const TickRecord*> v;
        for (int k = 0; k < full.PageSize(); ++k) v.push_back(full.TickInCell(k));
        return Seqs(v);
    }
    // A click in the middle of a window, as the mouse makes it.
    static void ClickMiddle(CWnd& w) {
        CRect rc;
        w.GetClientRect(&rc);
        platform::testinput::SendUserClick(w.GetSafeHwnd(), POINT{rc.Width() / 2, rc.Height() / 2});
        platform::PumpPending();
    }
    // Keys as a person types them: to whatever has the keyboard.
    static void TypeToFocus(const char16_t* text) {
        for (const char16_t* p = text; *p; ++p) {
            const char16_t one[2] = {*p, 0};
            const UINT vk = *p == u'.' ? VK_OEM_PERIOD : *p >= u'a' && *p <= u'z' ? *p - 32 : *p;
            platform::testinput::TypeKey(::GetFocus(), vk, one);
            platform::PumpPending();
        }
    }
    void KeepScreen(const std::string& name) {
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/chart";
        std::filesystem::create_directories(folder);
        screen->UpdateWindow();
        platform::PumpPending();
        platform::RenderWindowToPng(host->GetSafeHwnd(), folder + "/" + name + ".png");
    }
    // What the screen keeps after its partial repaints is what a full repaint draws.
    void ExpectKeptAsWhole(CFullFenBiWnd& full, const std::string& step) {
        screen->UpdateWindow();
        platform::PumpPending();
        ASSERT_EQ(screen->GetLowestDirtyLayer(), -1) << step;
        platform::WindowImage kept;
        ASSERT_TRUE(platform::KeptWindowImage(screen->GetSafeHwnd(), kept));
        screen->InvalidateWnd(0, &full);
        screen->UpdateWindow();
        platform::PumpPending();
        platform::WindowImage whole;
        platform::RenderWindow(host->GetSafeHwnd(), whole);
        ASSERT_EQ(kept.pixels.size(), whole.pixels.size()) << step;
        int differ = 0, firstX = -1, firstY = -1;
        // Below the top bar, whose filter controls are windows of their own.
        for (std::size_t i = static_cast<std::size_t>(CFullFenBiWnd::kTopBar * whole.width); i < whole.pixels.size(); ++i)
            if (kept.pixels[i] != whole.pixels[i] && differ++ == 0) {
                firstX = static_cast<int>(i) % whole.width;
                firstY = static_cast<int>(i) / whole.width;
            }
        EXPECT_EQ(differ, 0) << step << ": first at " << firstX << "," << firstY;
    }
};

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

TEST_F(TickListTest, RowsFollowTheHeightAndTheNewestTickLeads) {
    StoreRising(stock, 40);
    Host(300, 400);
    CFenBiWnd list;
    screen->AddWnd(&list, nullptr, TRUE, RECT{0, 0, 300, 121});
    list.SetActive(TRUE);
    list.SetProduct(stock);
    // 121 px: (121 - 25) / 24 = 4 rows from 5 ticks; the oldest of the five only colours row 4.
    EXPECT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.ShownCount(), 4);
    EXPECT_EQ(list.m_bHasPrev, 1);
    EXPECT_EQ(Rows(list), (std::vector<std::uint32_t>{39, 38, 37, 36}));
    CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 1;
    EXPECT_EQ(Rows(list), (std::vector<std::uint32_t>{36, 37, 38, 39})) << "oldest first with the option on";

    // A taller list waits for the next timer tick before it asks for more.
    screen->MoveWnd(&list, RECT{0, 0, 300, 25 + 24 * 10});
    EXPECT_EQ(list.ShownCount(), 4);
    EXPECT_EQ(list.m_bReloadOnTimer, 1);
    list.OnTimer(0);
    EXPECT_EQ(list.ShownCount(), 10);
    EXPECT_EQ(list.m_bReloadOnTimer, 0);
}

TEST_F(TickListTest, EmptySingleAndHugeDays) {
    Host(300, 400);
    struct Case {
        int stored, height, shown, hasPrev;
    } cases[] = {
        {0, 121, -1, 0},      // no ticks: nothing but the background and the header
        {1, 121, 1, 0},       // one tick: one row, nothing before it
        {3, 121, 3, 0},       // fewer than fit
        {5, 121, 4, 1},       // exactly rows + 1
        {100000, 700, 28, 1}, // a huge day: only what fits is read
        {40, 10, 1, 1},       // lower than the header: still one tick
    };
    std::vector<std::unique_ptr<CFenBiWnd>> lists;  // the screen keeps every pane it hosted
    for (const Case& c : cases) {
        CData::GetInstance()->GetDetailData().ClearProduct(stock);
        if (c.stored) StoreRising(stock, c.stored);
        CFenBiWnd& list = *lists.emplace_back(std::make_unique<CFenBiWnd>());
        screen->AddWnd(&list, nullptr, TRUE, RECT{0, 0, 300, c.height});
        list.SetActive(TRUE);
        list.SetProduct(stock);
        EXPECT_EQ(list.ShownCount(), c.shown) << c.stored << " ticks, " << c.height << " px";
        if (c.shown > 0) {
            EXPECT_EQ(list.m_bHasPrev, c.hasPrev) << c.stored;
            EXPECT_EQ(list.TickInRow(0)->index, static_cast<std::uint32_t>(c.stored - 1)) << c.stored;
        }
    }
}

TEST_F(TickListTest, PriceColourAndArrowCompareWithThePreviousTick) {
    TickList list;
    list.records = {TickRecord{kT0, 10.0f, 1, {}, 0}, TickRecord{kT0 + 1, 10.0f, 1, {}, 1},
                    TickRecord{kT0 + 2, 10.5f, 1, {}, 2}, TickRecord{kT0 + 3, 10.2f, 1, {}, 3}};
    list.firstShownIndex = 1;
    list.shownCount = 3;
    struct Case {
        int i;
        bool hasPrev;
        int kind;
    } cases[] = {
        {1, true, 174},   // same price as the tick before: unchanged, no arrow
        {2, true, 172},   // rise
        {3, true, 173},   // fall
        {1, false, 174},  // the first row without its previous tick
    };
    for (const Case& c : cases) {
        const TickRecord* prev = fenbi::PreviousTick(list, c.i, c.hasPrev);
        EXPECT_EQ(fenbi::PriceColour(id, list.records[static_cast<std::size_t>(c.i)].price, prev),
                  CColorManager::GetInstance()->GetColor(c.kind))
            << c.i << " " << c.hasPrev;
    }
    EXPECT_EQ(fenbi::PreviousTick(list, 1, false), nullptr);
    list.firstShownIndex = 0;
    EXPECT_EQ(fenbi::PreviousTick(list, 0, true), nullptr) << "never before the array";
    EXPECT_EQ(PriceDiffPoints(2, 10.0f, 10.0f), 0) << "equal prices draw no arrow";
}

TEST_F(TickListTest, VolumeCellAndColumnsByMarketKind) {
    const std::uint8_t fx[4] = {1, 3, 8, 0}, metal[4] = {1, 3, 4, 0}, stockKey[4] = {1, 3, 1, 0}, fut[4] = {1, 3, 2, 0};
    EXPECT_FALSE(fenbi::HasVolume(fx));
    EXPECT_FALSE(fenbi::HasVolume(metal));
    EXPECT_TRUE(fenbi::HasVolume(stockKey));
    EXPECT_TRUE(fenbi::HasVolume(fut));
    const TickRecord flagged{kT0, 1, 2500, {'S', 0, 0, 0}, 0}, plain{kT0, 1, 12, {0, 0, 0, 0}, 0};
    EXPECT_EQ(fenbi::VolumeText(flagged, 1), CString(u"2.5K  S"));
    EXPECT_EQ(fenbi::VolumeText(plain, 1), CString(u"12    "));
    EXPECT_EQ(fenbi::VolumeText(flagged, 2), CString(u"2.5K  ")) << "only stock-like markets show the flag";
}

TEST(FullTickListGeometry, ColumnsShareTheSpareWidth) {
    struct Case {
        int width;
        bool volume;
        FenBiColumns want;
    } cases[] = {
        {500, true, {6, 141, 147, 125, 272, 165, 437}},
        {259, true, {6, 71, 77, 71, 148, 100, 248}},  // narrower than one block's unit: as built
        {260, true, {6, 71, 77, 71, 148, 100, 248}},  // exactly one unit, nothing spare
        {400, false, {6, 71 + 71 * 40 / 142, 6 + 71 + 71 * 40 / 142, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const FenBiColumns got = ComputeFenBiColumns(c.width, c.volume);
        EXPECT_EQ(got.timeW, c.want.timeW) << c.width;
        EXPECT_EQ(got.priceX, c.want.priceX) << c.width;
        if (c.volume) {
            EXPECT_EQ(got.priceW, c.want.priceW) << c.width;
            EXPECT_EQ(got.volumeX, c.want.volumeX) << c.width;
            EXPECT_EQ(got.volumeW, c.want.volumeW) << c.width;
            EXPECT_EQ(got.blockW, c.want.blockW) << c.width;
        } else {
            EXPECT_EQ(got.volumeW, 0);
            EXPECT_EQ(got.blockW, got.volumeX) << "no volume column";
        }
    }
}

TEST(FullTickListGeometry, VolumeFilterTexts) {
    struct Case {
        const char16_t *lo, *hi;
        bool ok;
        float from, to;
    } cases[] = {
        {u"5000", u"2000000", true, 5000, 2000000},
        {u"5K", u"2M", true, 5000, 2000000},
        {u"", u"10K", true, 0, 10000},
        {u"300", u"", true, 300, 0},
        {u"", u"", true, 0, 0},
        {u"10K5", u"1K1K", true, 100005, 10001000},  // every K is 000, every M 000000, where they stand
        {u"1M2K", u"", false, 0, 0},        // 10000002000: past any volume
        {u"KK", u"", true, 0, 0},
        {u"5K", u"1K", false, 0, 0},      // highest below lowest
        {u"5000", u"1000", false, 0, 0},
        {u"2.5K", u"", false, 0, 0},      // no point
        {u"5k", u"", false, 0, 0},        // the letters as the list shows them
        {u"", u"0", false, 0, 0},         // a highest limit of 0
        {u"", u"0K", false, 0, 0},
        {u"3000000000", u"", false, 0, 0},  // more than any volume can be
        {u"", u"99999999999", false, 0, 0},
        {u"3K", u"3M", true, 3000, 3000000},
        {u"", u"3KM", false, 0, 0},        // three thousand million: past any volume
        {u"2000000000", u"2100000000", true, 2e9f, 2.1e9f},
        {u"1-2", u"", false, 0, 0},
    };
    for (const Case& c : cases) {
        float from = -1, to = -1;
        EXPECT_EQ(ParseVolumeFilter(c.lo, c.hi, &from, &to), c.ok) << CStringA(c.lo).GetString() << " "
                                                                    << CStringA(c.hi).GetString();
        if (c.ok) {
            EXPECT_FLOAT_EQ(from, c.from);
            EXPECT_FLOAT_EQ(to, c.to);
        } else {
            EXPECT_EQ(from, -1) << "a refused pair changes nothing";
        }
    }
}

TEST_F(TickListTest, FullListBlocksAndRowsFollowTheSize) {
    StoreRising(stock, 10);
    Host(1200, 800);
    CFullFenBiWnd full;
    screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 500, 80});
    full.SetActive(TRUE);
    full.SetProduct(stock);
    // A page narrower than its top bar takes the volume filter on a second row of the bar: its
    // cells start 40 pixels lower.
    struct Case {
        int w, h, blocks, rows;
    } cases[] = {{700, 80, 2, 1}, {700, 79, 2, 1}, {700, 100, 2, 2}, {1000, 260, 3, 10}, {500, 140, 1, 2}, {100, 300, 1, 10}};
    for (const Case& c : cases) {
        screen->MoveWnd(&full, RECT{0, 0, c.w, c.h});
        EXPECT_EQ(full.Blocks(), c.blocks) << c.w << "x" << c.h;
        EXPECT_EQ(full.RowsPerBlock(), c.rows) << c.w << "x" << c.h;
    }
}

TEST_F(TickListTest, FullListPagesThroughTheDay) {
    StoreRising(stock, 35);
    Host(600, 400);
    CFullFenBiWnd full;
    // One block of ten rows (under a two-row top bar): a page of ten ticks.
    screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 300, 300});
    full.SetActive(TRUE);
    full.SetProduct(stock);
    ASSERT_EQ(full.PageSize(), 10);
    auto page = [](int newest) {
        std::vector<std::uint32_t> v;
        for (int s = newest; s > newest - 10; --s) v.push_back(s >= 0 ? static_cast<std::uint32_t>(s) : kNone);
        return v;
    };
    EXPECT_EQ(Cells(full), page(34));
    EXPECT_EQ(full.m_nAnchorId, -1);
    full.OnKeyDown(VK_PRIOR);  // Page Up on the newest page: nothing
    EXPECT_EQ(Cells(full), page(34));

    full.OnKeyDown(VK_NEXT);
    EXPECT_EQ(Cells(full), page(24));
    EXPECT_EQ(full.m_bHasPrev, 1);
    full.OnButtonClick(1);
    EXPECT_EQ(Cells(full), page(14));
    full.OnButtonClick(1);
    // Five ticks remain older than 5: the page is filled from the oldest tick instead.
    EXPECT_EQ(Cells(full), page(9));
    EXPECT_EQ(full.m_bHasPrev, 0) << "nothing older than tick 0";
    full.OnKeyDown(VK_NEXT);
    EXPECT_EQ(Cells(full), page(9)) << "a full page of the oldest ticks stays";

    full.OnKeyDown(VK_PRIOR);
    EXPECT_EQ(Cells(full), page(19));
    full.OnButtonClick(0);
    full.OnButtonClick(0);
    EXPECT_EQ(Cells(full), page(34)) << "paging newer ends on the newest page";
    EXPECT_EQ(full.m_nAnchorId, -1) << "which follows new ticks again";
}

TEST_F(TickListTest, FullListFiltersByVolume) {
    // Volumes 1000, 2000, ..., 40000 (tick i has (i + 1) thousand).
    StoreTicks(stock, 40, [](int i) { return 10.0f + static_cast<float>(i % 3); },
               [](int i) { return 1000.0f * static_cast<float>(i + 1); });
    Host(600, 400);
    CFullFenBiWnd full;
    screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 300, 300});
    full.SetActive(TRUE);
    full.SetProduct(stock);
    full.m_check.SetCheck(BST_CHECKED);
    full.OnFilterCheck();
    EXPECT_TRUE(full.m_editFrom.IsWindowEnabled());
    full.m_editFrom.SetWindowText(u"5000");
    full.m_editTo.SetWindowText(u"9000");
    full.OnButtonClick(2);
    EXPECT_FLOAT_EQ(full.m_fVolumeFrom, 5000);
    EXPECT_FLOAT_EQ(full.m_fVolumeTo, 9000);
    EXPECT_EQ(Cells(full), (std::vector<std::uint32_t>{8, 7, 6, 5, 4, kNone, kNone, kNone, kNone, kNone}));

    full.m_editTo.SetWindowText(u"3M.5");  // refused (pasted past the box): the filter and the page stay
    full.OnButtonClick(2);
    EXPECT_FLOAT_EQ(full.m_fVolumeTo, 9000);
    EXPECT_EQ(full.ShownCount(), 5);

    full.m_editFrom.SetWindowText(u"50000");  // nothing that high: no cells, paging does nothing
    full.m_editTo.SetWindowText(u"");
    full.OnButtonClick(2);
    EXPECT_EQ(full.ShownCount(), -1);
    full.PageNext();
    EXPECT_EQ(full.ShownCount(), -1);

    full.ResetFilter();
    EXPECT_EQ(full.m_check.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(full.m_editFrom.IsWindowEnabled());
    full.UpdateData(-1, 0);
    EXPECT_EQ(full.ShownCount(), 10);
}

// The volume filter as a person sets it: the box ticked with the mouse, limits typed with the keys
// ("5K" is 5,000, "2M" 2,000,000), the filter's button clicked. A refused pair ("5K"-"1K", a point)
// leaves the filter and the page as they were; a live tick shows only when its volume is in range.
TEST_F(TickListTest, FullListVolumeFilterTypedWithThousandsAndMillions) {
    const std::vector<float> volumes = {400, 1000, 4999, 5000, 8000, 10000, 10001, 500000, 2000000, 2000001, 7000000, 6000};
    StoreTicks(stock, static_cast<int>(volumes.size()), [](int i) { return 10.0f + static_cast<float>(i % 3); },
               [&](int i) { return volumes[static_cast<std::size_t>(i)]; });
    Host(900, 420);
    CFullFenBiWnd full;
    screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 900, 420});
    full.SetActive(TRUE);
    full.SetProduct(stock);
    ASSERT_GE(full.PageSize(), 20);
    // Emptied, clicked, then typed key by key.
    auto type = [&](CEdit& box, const char16_t* text) {
        box.SetWindowText(u"");
        ClickMiddle(box);
        TypeToFocus(text);
        CString typed;
        box.GetWindowText(typed);
        EXPECT_EQ(typed, CString(text)) << "typed as it stands";
    };
    auto apply = [&] {
        const POINT o = screen->GetWndOrigin(&full.m_buttons[2]);
        const RECT r = screen->GetWndRect(&full.m_buttons[2]);
        const POINT at{o.x + (r.right - r.left) / 2, o.y + (r.bottom - r.top) / 2};
        platform::testinput::SendMouse(screen->GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, at);
        platform::testinput::SendUserClick(screen->GetSafeHwnd(), at);
        platform::PumpPending();
        full.UpdateData(stock, 0);  // the page the request asked for
    };
    // The sequence numbers shown, newest first.
    auto shown = [&] {
        std::vector<std::uint32_t> v;
        for (int k = 0; k < full.PageSize() && full.TickInCell(k); ++k) v.push_back(full.TickInCell(k)->index);
        return v;
    };
    using Seqs = std::vector<std::uint32_t>;
    ClickMiddle(full.m_check);
    ASSERT_TRUE(full.m_editFrom.IsWindowEnabled());

    struct Case {
        const char16_t *lo, *hi;
        Seqs want;  // empty: refused, the page before stays
    } cases[] = {
        {u"5K", u"2M", {11, 8, 7, 6, 5, 4, 3}},
        {u"", u"10K", {11, 5, 4, 3, 2, 1, 0}},
        {u"5K", u"1K", {}},
        {u"2.5K", u"", {}},
        {u"1M", u"", {10, 9, 8}},
        {u"", u"", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    Seqs before = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.lo).GetString() + std::string("-") + CStringA(c.hi).GetString());
        const float fromBefore = full.m_fVolumeFrom, toBefore = full.m_fVolumeTo;
        type(full.m_editFrom, c.lo);
        type(full.m_editTo, c.hi);
        apply();
        if (c.want.empty()) {
            EXPECT_EQ(shown(), before) << "refused: the page stays";
            EXPECT_EQ(full.m_fVolumeFrom, fromBefore);
            EXPECT_EQ(full.m_fVolumeTo, toBefore);
        } else {
            EXPECT_EQ(shown(), c.want);
        }
        before = shown();
    }

    // On again at 5K-2M, live ticks: a louder one stays out, one in range leads the page.
    type(full.m_editFrom, u"5K");
    type(full.m_editTo, u"2M");
    apply();
    ASSERT_EQ(shown(), (Seqs{11, 8, 7, 6, 5, 4, 3}));
    std::uint32_t seq = static_cast<std::uint32_t>(volumes.size());
    auto live = [&](float volume) {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + sizeof(TickRecord));
        const PushedTicks h{stock, 1, {}};
        const TickRecord t{kT0 + seq, 11.0f, volume, {'B', 0, 0, 0}, seq};
        ++seq;
        std::memcpy(buf.data(), &h, sizeof h);
        std::memcpy(buf.data() + sizeof h, &t, sizeof t);
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(stock, reinterpret_cast<const PushedTicks*>(buf.data())));
        full.UpdateData(stock, 0);
    };
    live(3000000);
    EXPECT_EQ(shown(), (Seqs{11, 8, 7, 6, 5, 4, 3})) << "3,000,000 is past 2M";
    live(2000000);
    EXPECT_EQ(shown(), (Seqs{13, 11, 8, 7, 6, 5, 4, 3})) << "2,000,000 is 2M itself";
    live(4000);
    EXPECT_EQ(shown(), (Seqs{13, 11, 8, 7, 6, 5, 4, 3}));

    // Unticked with the mouse, applied: every tick again.
    ClickMiddle(full.m_check);
    EXPECT_FALSE(full.m_editFrom.IsWindowEnabled());
    apply();
    EXPECT_EQ(shown().size(), volumes.size() + 3);
}

// A new tick moves the full list's cells a row on (newest first) or back (oldest first, once the
// page is full) by moving their picture; only the cells that then show something else are drawn
// again (the first of each block, a new cell). Ticks the volume filter keeps out change nothing.
// What the window keeps after repaints of only those parts is pixel for pixel what a repaint of
// everything gives, in both skins.
// The full list marks where a trading day begins (18:00 UTC): a dotted line on the side of the
// day's first tick that faces the last tick of the day before, newest first and oldest first; the
// mark moves with its tick as new ticks come, as a full repaint draws it.
TEST_F(TickListTest, FullListMarksWhereATradingDayBegins) {
    const std::uint32_t begins = kDay0 + 18 * 3600;
    // Ticks 0-14 close the day, 15-19 open the next one.
    StoreTicks(stock, 20, [](int i) { return 2000.0f + static_cast<float>(i % 7); },
               [](int i) { return static_cast<float>(100 * (i + 1)); }, begins - 15);
    Host(900, 500);
    CFullFenBiWnd full;
    screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 900, 500});
    full.SetActive(TRUE);
    full.SetProduct(stock);
    ASSERT_GT(full.PageSize(), 20);
    const auto marked = [&] {
        std::vector<std::uint32_t> out;
        for (int i = full.m_ticks.firstShownIndex; i < full.m_ticks.firstShownIndex + full.m_ticks.shownCount; ++i)
            if (full.StartsTradingDay(i)) out.push_back(full.m_ticks.records[static_cast<std::size_t>(i)].index);
        return out;
    };
    const auto cellOf = [&](std::uint32_t seq) {
        for (int k = 0; k < full.PageSize(); ++k)
            if (full.TickInCell(k) && full.TickInCell(k)->index == seq) return k;
        return -1;
    };
    // The pixels of a row of a tick's cell that differ from the list's background.
    const auto inked = [&](std::uint32_t seq, int dy) {
        screen->InvalidateWnd(0, &full);
        screen->UpdateWindow();
        platform::PumpPending();
        platform::WindowImage image;
        platform::RenderWindow(host->GetSafeHwnd(), image);
        const int k = cellOf(seq), rows = full.RowsPerBlock();
        const int x0 = (k / rows) * full.Pitch(), y = full.CellTop() + (k % rows) * CFullFenBiWnd::kCell + dy;
        const COLORREF ground = image.Pixel(x0 + full.Pitch() - 4, y);
        int n = 0;
        for (int x = x0 + 2; x < x0 + full.Pitch() - 2; ++x) n += image.Pixel(x, y) != ground;
        return n;
    };
    for (const int oldestFirst : {0, 1}) {
        SCOPED_TRACE(oldestFirst ? "oldest first" : "newest first");
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = oldestFirst;
        full.UpdateData(stock, 0);
        EXPECT_EQ(marked(), std::vector<std::uint32_t>{15});
        // Newest first tick 15 stands over tick 14, oldest first under it.
        ASSERT_EQ(cellOf(14), cellOf(15) + (oldestFirst ? -1 : 1));
        const int side = oldestFirst ? 1 : CFullFenBiWnd::kCell - 1;
        EXPECT_GT(inked(15, side), 40) << "a line across the day's first tick's cell";
        EXPECT_EQ(inked(17, side), 0) << "none inside a day";
    }
    CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 0;
    screen->InvalidateWnd(0, &full);
    ExpectKeptAsWhole(full, "marked");
    // A new tick moves the cells and the mark with them.
    std::vector<std::uint8_t> buf(sizeof(PushedTicks) + sizeof(TickRecord));
    const PushedTicks h{stock, 1, {}};
    const TickRecord t{begins + 5, 2003.0f, 50.0f, {'S', 0, 0, 0}, 20};
    std::memcpy(buf.data(), &h, sizeof h);
    std::memcpy(buf.data() + sizeof h, &t, sizeof t);
    ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(stock, reinterpret_cast<const PushedTicks*>(buf.data())));
    full.UpdateData(stock, 0);
    ASSERT_EQ(cellOf(15), 5);
    ExpectKeptAsWhole(full, "a tick after the mark");
}

TEST_F(TickListTest, FullListNewTicksMoveTheCellsAndMatchAFullRepaint) {
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        SetSkin(skin);
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 0;
        CData::GetInstance()->GetDetailData().ClearData();
        StoreTicks(stock, 300, [](int i) { return 2000.0f + static_cast<float>(i % 7); },
                   [](int i) { return static_cast<float>(1000 * (1 + i % 9)); });
        Host(900, 500);
        CFullFenBiWnd full;
        screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 900, 500});
        full.SetActive(TRUE);
        full.SetProduct(stock);
        const int rows = full.RowsPerBlock(), page = full.PageSize();
        ASSERT_GT(full.Blocks(), 2);
        ASSERT_EQ(full.ShownCount(), page);
        int seq = 300;
        // n ticks of the given volume, then the list's notice.
        auto push = [&](int n, float volume) {
            std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
            PushedTicks h{stock, n, {}};
            std::memcpy(buf.data(), &h, sizeof h);
            for (int i = 0; i < n; ++i, ++seq) {
                const TickRecord t{kT0 + static_cast<std::uint32_t>(seq), 2000.0f + static_cast<float>(seq % 5), volume,
                                   {'S', 0, 0, 0}, static_cast<std::uint32_t>(seq)};
                std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
            }
            ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(stock, reinterpret_cast<const PushedTicks*>(buf.data())));
            full.UpdateData(stock, 0);
        };
        const auto expectKeptAsWhole = [&](const std::string& step) { ExpectKeptAsWhole(full, step); };
        expectKeptAsWhole("start");
        // The middle of the second block: moved, not drawn again.
        const RECT middle{full.Pitch() + 10, CFullFenBiWnd::kCellTop + (rows / 2) * CFullFenBiWnd::kCell + 5,
                          full.Pitch() + 100, CFullFenBiWnd::kCellTop + (rows / 2) * CFullFenBiWnd::kCell + 15};
        for (int k = 0; k < 4; ++k) {
            push(1, 3000);
            ASSERT_EQ(full.TickInCell(0)->index, static_cast<std::uint32_t>(seq - 1));
            ASSERT_EQ(full.TickInCell(rows)->index, static_cast<std::uint32_t>(seq - 1 - rows)) << "a block's last row went on to the next block";
            EXPECT_FALSE(screen->IsLayerRectDirty(0, middle)) << "tick " << k;
            expectKeptAsWhole("newest first, tick " + std::to_string(k));
        }
        push(3, 5000);
        expectKeptAsWhole("three ticks at once");

        // Only ticks of 4000 to 6000.
        full.m_check.SetCheck(BST_CHECKED);
        full.OnFilterCheck();
        full.m_editFrom.SetWindowText(u"4000");
        full.m_editTo.SetWindowText(u"6000");
        full.OnButtonClick(2);
        full.UpdateData(stock, 0);  // the page the request asked for
        expectKeptAsWhole("filtered");
        const std::uint32_t newest = full.TickInCell(0)->index;
        push(1, 9000);
        EXPECT_EQ(full.TickInCell(0)->index, newest) << "a louder tick stays out";
        EXPECT_EQ(screen->GetLowestDirtyLayer(), -1) << "and nothing is drawn";
        push(1, 5000);
        EXPECT_EQ(full.TickInCell(0)->index, static_cast<std::uint32_t>(seq - 1));
        EXPECT_EQ(full.TickInCell(1)->index, newest);
        expectKeptAsWhole("filtered tick");
        full.ResetFilter();
        full.ApplyFilter();

        // Oldest first: the full page moves back a row, the newest tick in the last cell.
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 1;
        screen->InvalidateWnd(0, &full);
        expectKeptAsWhole("oldest first");
        for (int k = 0; k < 2; ++k) {
            push(1, 3000);
            ASSERT_EQ(full.TickInCell(page - 1)->index, static_cast<std::uint32_t>(seq - 1));
            EXPECT_FALSE(screen->IsLayerRectDirty(0, middle)) << "tick " << k;
            expectKeptAsWhole("oldest first, tick " + std::to_string(k));
        }
        // Paged back, a new tick changes nothing shown.
        full.PageNext();
        expectKeptAsWhole("paged back");
        push(1, 3000);
        expectKeptAsWhole("tick while paged back");
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 0;
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

// However the ticks came, the list after them looks as a full repaint of it: many single ticks
// (each moving the page a row, blocks handing their last row on), bursts, paging back and to the
// newest again, a resize, a new trading day and a switch to another product, newest or oldest
// first; and so does a paint of the layers above the cells after them, which takes the cells from
// the list's kept picture (the bottom layer's own was not moved with them).
TEST_F(TickListTest, FullListAfterManyTicksLooksAsAFullRepaint) {
    enum Step { kTicks, kBurst, kPageBackAndNewest, kResize, kNewDay, kOtherProduct, kOldestFirst, kAbove, kCovered };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"ticks", {kTicks, kBurst, kTicks}},
        {"paged", {kTicks, kPageBackAndNewest, kTicks}},
        {"resized", {kTicks, kResize, kTicks, kBurst}},
        {"new day", {kTicks, kNewDay, kTicks}},
        {"other product", {kTicks, kOtherProduct, kTicks, kBurst}},
        {"layers above", {kTicks, kAbove, kBurst, kAbove}},
        {"oldest first", {kOldestFirst, kTicks, kAbove, kBurst, kAbove}},
        {"under another pane", {kCovered, kTicks, kAbove, kBurst}},
    };
    CoverPane cover;
    const std::int32_t gold = PackId("101");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 0;
        CData::GetInstance()->GetDetailData().ClearData();
        StoreTicks(stock, 200, [](int i) { return 2000.0f + static_cast<float>(i % 7); },
                   [](int i) { return static_cast<float>(1000 * (1 + i % 9)); });
        StoreTicks(gold, 150, [](int i) { return 1900.0f + static_cast<float>(i % 5) / 4; }, [](int) { return 0.0f; });
        Host(900, 500);
        CFullFenBiWnd full;
        screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 900, 500});
        full.SetActive(TRUE);
        full.SetProduct(stock);
        std::int32_t shown = stock;
        std::uint32_t day = kT0;
        int seq[2] = {200, 150};
        // n ticks of the shown product in one delivery, then the list's notice.
        auto push = [&](int n) {
            int& next = seq[shown == stock ? 0 : 1];
            std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
            PushedTicks h{shown, n, {}};
            std::memcpy(buf.data(), &h, sizeof h);
            for (int i = 0; i < n; ++i, ++next) {
                // Rises, falls and repeats, so that colours and arrows change along the page.
                const float price = (shown == stock ? 2000.0f : 1900.0f) + static_cast<float>((next * 7) % 5);
                const TickRecord t{day + static_cast<std::uint32_t>(next), price, static_cast<float>(100 * (1 + next % 13)),
                                   {'S', 0, 0, 0}, static_cast<std::uint32_t>(next)};
                std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
            }
            ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(shown, reinterpret_cast<const PushedTicks*>(buf.data())));
            full.UpdateData(shown, 0);
        };
        const auto expectAsWhole = [&](const std::string& step) { ExpectKeptAsWhole(full, step); };
        expectAsWhole("start");
        for (const Step step : c.steps) {
            switch (step) {
                case kTicks:
                    // More single ticks than a block has rows: every block hands rows on.
                    for (int k = 0; k < full.RowsPerBlock() + 3; ++k) {
                        push(1);
                        screen->UpdateWindow();
                        platform::PumpPending();
                    }
                    ASSERT_EQ(full.TickInCell(CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] ? full.ShownCount() - 1 : 0)->index,
                              static_cast<std::uint32_t>(seq[shown == stock ? 0 : 1] - 1));
                    expectAsWhole("single ticks");
                    break;
                case kBurst:
                    push(5);
                    expectAsWhole("five at once");
                    break;
                case kPageBackAndNewest:
                    full.PageNext();
                    expectAsWhole("paged back");
                    push(1);
                    expectAsWhole("a tick while paged back");
                    full.ResetFilter();
                    full.ApplyFilter();
                    expectAsWhole("back to the newest");
                    break;
                case kResize:
                    screen->MoveWnd(&full, RECT{0, 0, 700, 430});
                    full.OnTimer(0);  // the rows per block follow the height on the timer
                    expectAsWhole("resized");
                    break;
                case kNewDay:
                    day += 86400;
                    seq[0] = 0;
                    CData::GetInstance()->GetDetailData().ClearProduct(stock);
                    push(3);
                    ASSERT_EQ(full.ShownCount(), 3);
                    expectAsWhole("a new day's first ticks");
                    break;
                case kOtherProduct:
                    shown = gold;
                    full.SetProduct(gold);
                    expectAsWhole("another product");
                    break;
                case kOldestFirst:
                    CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] = 1;
                    screen->InvalidateWnd(0, &full);
                    expectAsWhole("oldest first");
                    break;
                case kCovered:
                    // Over the top bar, which the comparison leaves out.
                    screen->AddWnd(&cover, nullptr, TRUE, RECT{800, 5, 860, 25});
                    expectAsWhole("under another pane");
                    break;
                case kAbove: {
                    // After ticks painted one by one: the layers above from the headings' line
                    // down, then a part of the list over its top rows (as when a window over it
                    // goes), each painted on its own.
                    for (int k = 0; k < 3; ++k) {
                        push(1);
                        screen->UpdateWindow();
                        platform::PumpPending();
                    }
                    const RECT cells = screen->GetWndRect(&full);
                    screen->InvalidateLayers(1, RECT{cells.left, cells.top + CFullFenBiWnd::kCellTop, cells.right, cells.bottom});
                    screen->UpdateWindow();
                    platform::PumpPending();
                    const RECT part{50, CFullFenBiWnd::kCellTop - 5, 400, CFullFenBiWnd::kCellTop + 45};
                    screen->InvalidateWnd(0, &full, &part);
                    expectAsWhole("the layers above over the cells, then a part of the list");
                    break;
                }
            }
        }
        screen->DestroyWindow();
        screen.reset();
        host.reset();
    }
}

TEST_F(TickListTest, ATitleWiderThanItsAreaMovesTheTopBar) {
    LoadDict({MakeDictItem("103", "600000", kFenBiWndStockKey, 2, "浦发银行浦发银行浦发银行浦发银行浦发银行浦发银行",
                           "A product with a very long English name for the title")});
    StoreRising(stock, 10);
    Host(900, 400);
    CFullFenBiWnd full;
    screen->AddWnd(&full, nullptr, TRUE, RECT{0, 0, 900, 300});
    full.SetProduct(stock);
    ASSERT_GT(full.m_nTitleWidth, 230);
    const int e = full.m_nTitleExtra;
    EXPECT_EQ(e, full.m_nTitleWidth - 230);
    EXPECT_EQ(screen->GetWndRect(&full.m_buttons[0]).left, e + 220);
    EXPECT_EQ(screen->GetWndRect(&full.m_buttons[2]).left, e + 560);
    CRect rc;
    full.m_check.GetWindowRect(&rc);
    screen->ScreenToClient(&rc);
    EXPECT_EQ(rc.left, e + 340);
}

// The volume boxes as a person meets them, in both skins: unticked they are grey against the
// list's ground (not a field to type in), a click on one and keys typed go nowhere, not even to the window
// behind; ticked they are white fields that take what is typed ("10K5").
TEST_F(TickListTest, FullListVolumeBoxesLookDisabledAndTakeNoKeysUntilTicked) {
    StoreRising(stock, 40);
    auto rgb = [](COLORREF c) { return static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin ? "white" : "black");
        SetSkin(skin);
        Host(900, 420);
        auto full = std::make_unique<CFullFenBiWnd>();
        screen->AddWnd(full.get(), nullptr, TRUE, RECT{0, 0, 900, 420});
        full->SetActive(TRUE);
        full->SetProduct(stock);
        screen->InvalidateWnd(0, full.get());
        auto groundOf = [&](CWnd& w) {
            platform::WindowImage img;
            screen->UpdateWindow();
            platform::PumpPending();
            platform::RenderWindow(host->GetSafeHwnd(), img);
            CRect rc;
            w.GetWindowRect(&rc);
            host->ScreenToClient(&rc);
            // Right of the middle, clear of a short left-aligned text.
            const CPoint c(rc.right - 8, rc.CenterPoint().y);
            return img.pixels[static_cast<std::size_t>(c.y * img.width + c.x)];
        };
        const COLORREF ground = CColorManager::GetInstance()->GetColor(82);
        const std::uint32_t face = rgb(RGB((GetRValue(ground) + 0x80) / 2, (GetGValue(ground) + 0x80) / 2, (GetBValue(ground) + 0x80) / 2));
        ASSERT_FALSE(full->m_editFrom.IsWindowEnabled());
        EXPECT_EQ(groundOf(full->m_editFrom), face) << "an unticked box looks disabled";
        EXPECT_EQ(groundOf(full->m_editTo), face);
        KeepScreen(std::string("fulltick-boxes-off-") + (skin ? "white" : "black"));

        // The chart behind the box has the keyboard; a click on the disabled box takes it away.
        screen->SetFocus();
        platform::PumpPending();
        ClickMiddle(full->m_editFrom);
        EXPECT_EQ(::GetFocus(), full->m_editFrom.GetSafeHwnd()) << "the keyboard is the disabled box's";
        std::vector<UINT> reached;
        const platform::MessageWatch old = platform::SetMessageWatch([&](HWND h, UINT m, WPARAM, LPARAM) {
            if ((m == WM_KEYDOWN || m == WM_CHAR) && h != full->m_editFrom.GetSafeHwnd()) reached.push_back(m);
        });
        TypeToFocus(u"10K5");
        platform::SetMessageWatch(old);
        CString text;
        full->m_editFrom.GetWindowText(text);
        EXPECT_TRUE(text.IsEmpty()) << platform::Utf16ToUtf8(text.view());
        EXPECT_TRUE(reached.empty()) << "keys typed on a disabled box reached another window";

        // Ticked with the mouse: white fields that take digits only.
        ClickMiddle(full->m_check);
        ASSERT_TRUE(full->m_editFrom.IsWindowEnabled());
        EXPECT_NE(groundOf(full->m_editFrom), face) << "a ticked box is a field to type in";
        KeepScreen(std::string("fulltick-boxes-on-") + (skin ? "white" : "black"));
        ClickMiddle(full->m_editFrom);
        EXPECT_EQ(::GetFocus(), full->m_editFrom.GetSafeHwnd());
        TypeToFocus(u"10K5");
        full->m_editFrom.GetWindowText(text);
        EXPECT_EQ(platform::Utf16ToUtf8(text.view()), "10K5");
        ClickMiddle(full->m_check);
        EXPECT_FALSE(full->m_editFrom.IsWindowEnabled());
        EXPECT_EQ(groundOf(full->m_editFrom), face) << "unticked again";
        full.reset();
        screen->DestroyWindow();
        screen.reset();
    }
}

TEST_F(TickListTest, PicturesInBothSkinsAndTwoLanguages) {
    StoreRising(stock, 200);
    for (int skin : {0, 1}) {
        for (int lang : {0, 2}) {
            SetSkin(skin);
            CTextRes::GetInstance()->SetLangType(lang);
            Host(900, 420);
            auto list = std::make_unique<CFenBiWnd>();
            auto full = std::make_unique<CFullFenBiWnd>();
            screen->AddWnd(list.get(), nullptr, TRUE, RECT{0, 0, 300, 420});
            screen->AddWnd(full.get(), nullptr, TRUE, RECT{302, 0, 900, 420});
            list->SetActive(TRUE);
            list->SetProduct(stock);
            full->SetActive(TRUE);
            full->SetProduct(stock);
            full->UpdateLanguage();
            screen->InvalidateWnd(0, list.get());
            screen->InvalidateWnd(0, full.get());
            KeepScreen("ticklists-" + std::string(skin ? "white" : "black") + (lang ? "-en" : "-zh"));
            const platform::WindowImage img = [&] {
                platform::WindowImage i;
                screen->UpdateWindow();
                platform::PumpPending();
                platform::RenderWindow(host->GetSafeHwnd(), i);
                return i;
            }();
            auto at = [&](int x, int y) { return img.pixels[static_cast<std::size_t>(y * img.width + x)]; };
            auto rgb = [](COLORREF c) { return static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
            // Rows are striped in the order they are drawn, oldest first: 16 rows put the 16th
            // (kind 97) at the top.
            ASSERT_EQ(list->RowCount(), 16);
            EXPECT_EQ(at(2, 3), rgb(CColorManager::GetInstance()->GetColor(86))) << "header band";
            EXPECT_EQ(at(2, 30), rgb(CColorManager::GetInstance()->GetColor(97))) << "top row";
            EXPECT_EQ(at(2, 55), rgb(CColorManager::GetInstance()->GetColor(157))) << "second row";
            EXPECT_EQ(at(302, 40), 0x474747u) << "full list grid";
            // The page buttons' labels in chart colour entry 5 as the skin has it (kind 84), not the
            // black skin's yellow of the built-in table.
            auto near = [&](int l, int t, int r, int b, COLORREF c) {
                int n = 0;
                for (int y = t; y < b; ++y)
                    for (int x = l; x < r; ++x) {
                        const std::uint32_t p = at(x, y), want = rgb(c);
                        n += std::abs(int(p >> 16 & 0xFF) - int(want >> 16 & 0xFF)) < 40 &&
                             std::abs(int(p >> 8 & 0xFF) - int(want >> 8 & 0xFF)) < 40 && std::abs(int(p & 0xFF) - int(want & 0xFF)) < 40;
                    }
                return n;
            };
            const COLORREF label = CColorManager::GetInstance()->GetColor(84);
            EXPECT_GT(near(302 + 220, 0, 302 + 302, 40, label), 5) << "Previous/Next in kind 84";
            if (skin == 1) {
                EXPECT_EQ(near(302 + 220, 0, 302 + 302, 40, RGB(0xFF, 0xFF, 0x00)), 0) << "no yellow on white";
            }
            full.reset();
            list.reset();
            screen->DestroyWindow();
            screen.reset();
            host.reset();
            wnd.reset();
        }
    }
}

}  // namespace
}  // namespace charttest
