// The charts and the board of the running main window following the user: a product picked on a
// chart's title bar reaches the board and the tick view's trade strip, an indicator picked on the
// intraday chart lands there, the full tick list takes the chart pane and Esc brings the chart
// back, and the wheel over the board steps the linked charts' product.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVZ3_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KVZ3_TEST_ASAN)
#define KVZ3_TEST_ASAN 1
#endif
#if KVZ3_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "EventWait.h"
#include "FrameFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "TradeWindowHost.h"
#include "HotKeys.h"
#include "DLGKeyAngel.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TempDir.h"
#include "VelmoraApp.h"
#include "config/OwnUserFolder.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "core/XmlDoc.h"
#include "data/DataTestUtil.h"
#include "data/DataTradeBridge.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgSysSetting.h"
#include "chart/DrawLineMgr.h"
#include "chart/KlineTradeLineMgr.h"
#include "chart/TradeWndEx.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaHost.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Menu.h"
#include "platform/Printer.h"
#include "platform/PrintJob.h"
#include "platform/Dc.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinApp.h"
#include "platform/qt/PixelPool.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "views/ReportPane.h"
#include "grid/GridCtrl.h"
#include "views/ReportView.h"
#include "views/ToolsView.h"
#include "views/DeepReportWnd.h"
#include "views/TradeCell.h"
#include "dlg/DialogShowHook.h"
#include "dlg/KlineIndicatorsManage.h"

namespace {

constexpr std::uint32_t kMetals = 0x080301, kForex = 0x080302;
constexpr std::uint32_t kTime = 1772445600;

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/chartlinks";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// What a printer page's DC holds, as a picture.
platform::WindowImage PageImage(CDC* dc, CSize page) {
    platform::WindowImage printed;
    printed.width = page.cx;
    printed.height = page.cy;
    printed.pixels.resize(static_cast<std::size_t>(page.cx) * static_cast<std::size_t>(page.cy));
    for (int y = 0; y < page.cy; ++y)
        for (int x = 0; x < page.cx; ++x) {
            const COLORREF c = dc->GetPixel(x, y);
            printed.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.cx) + static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
        }
    return printed;
}

CString MenuText(HMENU m, int pos) {
    char16_t buf[256] = {};
    GetMenuStringW(m, static_cast<UINT>(pos), buf, 255, MF_BYPOSITION);
    return CString(buf);
}

// The command of the first item (searched through the pop-ups) whose text starts with `prefix`.
UINT FindItem(HMENU m, const CString& prefix) {
    for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
            if (UINT id = FindItem(sub, prefix)) return id;
            continue;
        }
        const CString text = MenuText(m, i);
        if (text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix) return GetMenuItemID(m, i);
    }
    return 0;
}

class LibraryHost : public CNoUserFormulaHost {
public:
    CString GetUserName() override { return u"nobody-has-this-name"; }
    void ShowMessage(const CString&) override {}
};

class ChartLinksTest : public DataFixture {
protected:
    // n ticks of gold, five seconds apart, stored as the feed would store them.
    bool SaveGoldTicks(int n) const {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{gold, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{kTime + static_cast<std::uint32_t>(i) * 5, 2350.0f + static_cast<float>(i % 17) / 4, 1.0f + static_cast<float>(i % 5), {},
                         static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        return CData::GetInstance()->GetDetailData().SaveTicks(gold, reinterpret_cast<const PushedTicks*>(buf.data()));
    }
    void SetUp() override {
        DataFixture::SetUp();
        kvz3test::UseProgramFolder(dir_.path() / "app");
        kvz3test::OpenFrameStore(dir_.path().string(), u"links");
        kvz3test::UseOwnUserFolder("chartlinks");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CUserUsageHabit::GetInstance()->WriteInt(u"MainGrid", u"LeftFrameWidth", 300);
        CUserUsageHabit::GetInstance()->WriteInt(u"MainGrid", u"ReportViewShow", 1);
        CUserUsageHabit::GetInstance()->m_nLeftFrameWidth = 300;
        savedServices_ = GetTradeServices();
        InstallDataTradeServices();
        TradeServices ts = GetTradeServices();
        ts.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(ts);
        static LibraryHost host;
        SetFormulaHost(&host);
        if (!CData::GetInstance()->GetKLineData().FindFormular(u"MACD")) CData::GetInstance()->GetKLineData().InitFormulars();
        CData::GetInstance()->GetZiXuan().ClearAllBlocks();
        CData::GetInstance()->GetZiXuan().AddBlock(CZiXuan::DefaultBlockName());
        CStockPublic::GetInstance()->LoadAll();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        LoadDict({MakeDictItem("101", "XAUUSD", kMetals, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", kMetals, 3, "现货白银", "Spot Silver"),
                  MakeDictItem("103", "XPTUSD", kMetals, 1, "铂金", "Platinum"),
                  MakeDictItem("201", "EURUSD", kForex, 5, "欧元", "Euro")});
        for (auto [id, digits] : {std::pair{"101", 2}, {"102", 3}, {"103", 1}, {"201", 5}}) {
            KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, digits);
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CInterfaceSymbol::GetInstance()->AddSymbol(sym);
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);
        }
        Page(kMetals, {MakeQuote(gold, kMetals, 2350.25f, kTime), MakeQuote(silver, kMetals, 28.125f, kTime),
                       MakeQuote(platinum, kMetals, 960.5f, kTime)});
        Page(kForex, {MakeQuote(euro, kForex, 1.08512f, kTime)});
        CData::GetInstance()->GetMarketData().FlushChanges();
        CDlgMessage::SetShowHook([](CDlgMessage& dlg) { dlg.EndDialog(IDOK); });
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
        CConfig::GetInstance()->LoadHotKeys();
        platform::SetAppPreTranslate([this](MSG* m) { return app_.PreTranslateMessage(m); });
        view().InitDefaultPage();
        platform::PumpPending();
        chart_ = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
        auto* pane = dynamic_cast<CReportPane*>(view().FindFirstPane(BUSINESS_QUOTE_BOARD));
        board_ = pane ? pane->GetBoard() : nullptr;
        tick_ = dynamic_cast<CFenbiView*>(view().FindFirstPane(BUSINESS_TICK_VIEW));
        ASSERT_TRUE(chart_ && board_ && tick_);
        board_->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
        platform::PumpPending();
    }
    void TearDown() override {
        platform::SetPopupMenuHook(nullptr);
        platform::SetAppPreTranslate(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        platform::PumpPending();
        if (CFormularContent* f = CData::GetInstance()->GetKLineData().FindFormular(u"MYIND"))
            CData::GetInstance()->GetKLineData().RemoveFormular(f);
        CTradeData::GetInstance()->ClearProducts();
        CInterfaceSymbol::GetInstance()->Clear();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        CData::GetInstance()->GetZiXuan().ClearAllBlocks();
        std::error_code ec;
        std::filesystem::remove_all(platform::Utf16ToUtf8(CUserUsageHabit::GetUserFolder().view()), ec);
        CConfig::GetInstance()->SetLoginInfo(CString(), CString(), 0, CString());
        CDorvane::GetInstance()->CloseDb();
        SetTradeServices(savedServices_);
        platform::SetAppDirOverride(CString());
        platform::ResetMessageQueue();
        DataFixture::TearDown();
    }
    void Page(std::uint32_t bourse, std::vector<PushedQuote> items) {
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{bourse, 0, 1, 0, static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        CData::GetInstance()->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
    }
    CMainView& view() { return frame_->m_wndView; }
    // 300 day bars of gold up to the quotes' day.
    void SaveGoldDayBars() {
        const int n = 300;
        std::vector<std::uint8_t> buf(sizeof(PushedKLine) + static_cast<std::size_t>(n) * sizeof(KLineWireBar));
        PushedKLine h{gold, 5, 0, n};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            const float p = 2300.0f + static_cast<float>(i % 23);
            KLineWireBar b{kTime - static_cast<std::uint32_t>(n - i) * 86400u, p, p + 3, p - 3, p + 1, 100, 1000};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof b, &b, sizeof b);
        }
        CData::GetInstance()->GetKLineData().SaveKLine(gold, 5, reinterpret_cast<const PushedKLine*>(buf.data()));
    }
    // A left click in the middle of a real child window, as a person's mouse gives it.
    static void Click(CWnd& w) {
        CRect rc;
        w.GetClientRect(&rc);
        platform::testinput::SendClick(w.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    }

    // A click on a button of the chart tool strip, as a person makes it.
    static void PressStripButton(CToolsWnd& strip, UINT id) {
        CPngButtonEx* b = strip.Button(id);
        ASSERT_TRUE(b && b->GetSafeHwnd());
        b->ShowWindow(SW_SHOW);  // the strip shows its buttons while the pointer is over it
        Click(*b);
        platform::PumpPending();
    }

    // Print preview once (Ctrl+P's command), drawn onto a PDF page at 150 dpi; `look` reads the
    // page before it is thrown away. How many pages were drawn.
    int PrintPreviewOnce(const std::function<void(CDC*, CSize)>& look) {
        int drawn = 0;
        platform::SetPrintPreviewHook([&](const CString& title, const platform::PrintPageFn& draw, bool wide) {
            platform::PrintJob job;
            EXPECT_TRUE(job.StartPdf(CString((dir_.path() / "page.pdf").string().c_str()), title, wide, 150));
            CDC* dc = job.StartPage();
            if (!dc) return false;
            const CSize page = job.GetPageSize();
            EXPECT_TRUE(draw(dc, 0, page));
            ++drawn;
            look(dc, page);
            job.DiscardPage();
            job.AbortDoc();
            return false;
        });
        frame_->SendMessage(WM_COMMAND, 57609, 0);
        platform::PumpPending();
        platform::SetPrintPreviewHook(nullptr);
        return drawn;
    }

    const std::int32_t gold = PackId("101"), silver = PackId("102"), platinum = PackId("103"), euro = PackId("201");
    TempDir dir_;
    TradeServices savedServices_;
    CVelmoraApp app_;
    std::unique_ptr<CMainFrame> frame_;
    CKLineView* chart_ = nullptr;
    CReportView* board_ = nullptr;
    CFenbiView* tick_ = nullptr;
};

}  // namespace

// The title bar's product menu lists the products by market group; the one picked shows on the
// chart. While the trading window has its window (after a login) the pick goes on to the board's
// selection and the tick view with its trade strip; before that only the chart changes.
TEST_F(ChartLinksTest, AProductPickedOnTheChartTitleBarReachesTheBoardAndTheTradeStrip) {
    std::vector<std::string> groups;
    auto pick = [&](std::int32_t product) {
        platform::SetPopupMenuHook([&, product](HMENU m) {
            groups.clear();
            for (int i = 0; i < GetMenuItemCount(m); ++i) groups.push_back(U8(MenuText(m, i)));
            return FindItem(m, CTradeData::GetInstance()->DisplayNameByLang(0, CTradeData::GetInstance()->FindProductById(product)->nameCode));
        });
        Click(chart_->GetTitleWnd().m_btnProduct);
        platform::SetPopupMenuHook(nullptr);
    };
    ASSERT_EQ(CGoldTrade::GetInstance()->GetTraderDlg(), nullptr);
    const std::int32_t boardBefore = board_->GetCurBlock(), tickBefore = tick_->GetProduct();
    ASSERT_NE(tickBefore, euro);
    pick(euro);
    ASSERT_GE(groups.size(), 2u) << "the forex and metals groups";
    EXPECT_EQ(chart_->GetProduct(), euro);
    EXPECT_EQ(board_->GetCurBlock(), boardBefore) << "no trading window: the board keeps its row";
    EXPECT_EQ(tick_->GetProduct(), tickBefore);

    // The trading window made as a login makes it (not connected).
    ASSERT_TRUE(CGoldTrade::GetInstance()->Start(frame_->GetSafeHwnd(), 0, u"81234567", u"pw", frame_.get(), 0));
    struct ReleaseTrade {
        ~ReleaseTrade() { CGoldTrade::GetInstance()->Release(); }
    } release;
    platform::PumpPending();
    pick(platinum);
    EXPECT_EQ(chart_->GetProduct(), platinum);
    EXPECT_EQ(board_->GetCurBlock(), platinum) << "the board selects it";
    EXPECT_EQ(tick_->GetProduct(), platinum);
    pick(euro);
    EXPECT_EQ(chart_->GetProduct(), euro);
    EXPECT_EQ(board_->GetCurBlock(), euro) << "the board selects it, on its own tab";
    EXPECT_EQ(board_->GetCurTab().key, static_cast<int>(kForex));
    EXPECT_EQ(tick_->GetProduct(), euro);
    EXPECT_EQ(tick_->GetTradeStrip().GetProduct(), euro) << "the trade strip trades the new product";
    CString caption;
    chart_->GetTitleWnd().m_btnProduct.GetWindowText(caption);
    EXPECT_FALSE(caption.IsEmpty());

    // Dismissing the menu changes nothing.
    platform::SetPopupMenuHook([](HMENU) { return 0u; });
    Click(chart_->GetTitleWnd().m_btnProduct);
    EXPECT_EQ(chart_->GetProduct(), euro);
    EXPECT_EQ(tick_->GetTradeStrip().GetProduct(), euro);
}

// The title bar's indicator menu: the K-line chart offers Major, Minor, Favourite and the user's
// formulas; the intraday chart its short list and the user's formulas, and the choice lands on
// the intraday chart, not on the hidden K-line chart.
TEST_F(ChartLinksTest, AnIndicatorPickedOnTheIntradayChartShowsOnTheIntradayChart) {
    auto* mine = new CFormularContent();
    mine->name = u"MYIND";
    mine->source = u"a:close;";
    mine->group = u"自编";
    mine->data.isSystem = 0;
    mine->SetCustomShown(true);  // the user lets it show among the Customized tabs
    CData::GetInstance()->GetKLineData().AddFormular(mine);
    CTextRes* tr = CTextRes::GetInstance();

    std::vector<CString> captions;
    UINT chosen = 0;
    auto pick = [&](const CString& prefix) {
        platform::SetPopupMenuHook([&, prefix](HMENU m) {
            captions.clear();
            for (int i = 0; i < GetMenuItemCount(m); ++i) captions.push_back(MenuText(m, i));
            chosen = FindItem(m, prefix);
            return chosen;
        });
    };
    pick(u"MYIND ");
    Click(chart_->GetTitleWnd().m_btnIndicator);
    EXPECT_EQ(captions, (std::vector<CString>{tr->LoadStringW(20748, 1), tr->LoadStringW(20752, 1), tr->LoadStringW(20756, 1),
                                              tr->LoadStringW(16480, 1)}));
    EXPECT_NE(chosen, 0u) << "the user's formula is in the Custom pop-up";
    {
        const std::vector<CString> overlays = chart_->GetKLineWnd().GetOverlayIndicatorNames();
        EXPECT_TRUE(chart_->GetKLineWnd().GetActivePaneIndicatorName() == u"MYIND" ||
                    std::find(overlays.begin(), overlays.end(), CString(u"MYIND")) != overlays.end())
            << "the K-line chart shows the picked formula";
    }

    chart_->SendMessage(WM_COMMAND, 33232, 0);  // the intraday chart
    platform::PumpPending();
    ASSERT_EQ(chart_->GetChartType(), CT_INTRADAY);
    const std::vector<CString> klineOverlays = chart_->GetKLineWnd().GetOverlayIndicatorNames();
    const CString klineActive = chart_->GetKLineWnd().GetActivePaneIndicatorName();
    const CString before = chart_->GetFenShiWnd().GetActivePaneIndicatorName();
    const CString target = before == u"KDJ" ? u"RSI" : u"KDJ";
    pick(target + u" ");
    Click(chart_->GetTitleWnd().m_btnIndicator);
    EXPECT_EQ(captions, (std::vector<CString>{tr->LoadStringW(20752, 1), tr->LoadStringW(20756, 1), tr->LoadStringW(16480, 1)}));
    ASSERT_NE(chosen, 0u);
    EXPECT_EQ(chart_->GetFenShiWnd().GetActivePaneIndicatorName(), target);
    EXPECT_EQ(chart_->GetKLineWnd().GetActivePaneIndicatorName(), klineActive) << "the hidden K-line chart is left alone";
    EXPECT_EQ(chart_->GetKLineWnd().GetOverlayIndicatorNames(), klineOverlays);

    // A system formula outside the intraday list is not offered; the user's formula is.
    pick(u"BOLL ");
    Click(chart_->GetTitleWnd().m_btnIndicator);
    EXPECT_EQ(chosen, 0u);
    pick(u"MYIND ");
    Click(chart_->GetTitleWnd().m_btnIndicator);
    ASSERT_NE(chosen, 0u);
    EXPECT_EQ(chart_->GetFenShiWnd().GetActivePaneIndicatorName(), CString(u"MYIND"));
    // The intraday chart's Customized tabs list the user's formula.
    CZhiBiaoSwitchWnd& strip = chart_->GetSwitchWnd();
    strip.m_bCommon = 0;
    strip.RebuildTabs();
    bool listed = false;
    for (const auto& tab : strip.m_tabs) listed = listed || tab.name == u"MYIND";
    EXPECT_TRUE(listed);
}

// Ctrl+2 (hot-key action 51) shows the full tick list in the chart pane, with the product's ticks;
// Page Down and Page Up page through them; Esc brings back the chart that was shown.
TEST_F(ChartLinksTest, TheTickListHotKeyShowsTheFullTickListAndEscReturns) {
    using namespace platform::testinput;
    ASSERT_TRUE(SaveGoldTicks(400));
    chart_->ChooseProduct(gold);
    chart_->SendMessage(WM_COMMAND, 33232, 0);  // the intraday chart first: Esc comes back to it
    chart_->Activate();
    platform::PumpPending();
    ASSERT_EQ(chart_->GetChartType(), CT_INTRADAY);
    const HWND screen = chart_->GetScreen().GetSafeHwnd();
    TypeKey(screen, '2', nullptr, kCtrl);
    platform::PumpPending();
    ASSERT_EQ(chart_->GetChartType(), CT_TICK_LIST);
    CFullFenBiWnd& list = chart_->GetFullTickList();
    EXPECT_TRUE(chart_->GetScreen().IsWndShown(&list));
    EXPECT_FALSE(chart_->GetScreen().IsWndShown(&chart_->GetFenShiWnd()));
    EXPECT_FALSE(chart_->GetScreen().IsWndShown(&chart_->GetSwitchWnd())) << "no indicator strip under the list";
    EXPECT_EQ(list.m_nId, gold);
    ASSERT_GT(list.ShownCount(), 0) << "the pane is not blank";
    const RECT rc = chart_->GetScreen().GetWndRect(&list);
    CRect client;
    chart_->GetScreen().GetClientRect(&client);
    EXPECT_EQ(rc.right - rc.left, client.Width()) << "the list spans the pane";
    auto newestShown = [&] {
        std::uint32_t newest = 0;
        for (int k = 0; k < list.ShownCount(); ++k)
            if (const TickRecord* t = list.TickInCell(k)) newest = std::max(newest, t->index);
        return newest;
    };
    EXPECT_EQ(newestShown(), 399u) << "the page follows the newest tick";
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
        chart_->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        platform::PumpPending();
        EXPECT_TRUE(platform::RenderWindowToPng(chart_->GetSafeHwnd(), Artefact(skin ? "tick_list_white" : "tick_list_black")));
    }
    CColorManager::GetInstance()->m_nSkin = 0;
    CConfig::GetInstance()->m_nSkin = 0;

    // Page Down goes to older ticks, Page Up back towards the newest.
    TypeKey(screen, VK_NEXT);
    platform::PumpPending();
    ASSERT_GT(list.ShownCount(), 0);
    const std::uint32_t older = newestShown();
    EXPECT_LT(older, 399u);
    TypeKey(screen, VK_PRIOR);
    platform::PumpPending();
    EXPECT_GT(newestShown(), older);

    TypeKey(screen, VK_ESCAPE);
    platform::PumpPending();
    EXPECT_EQ(chart_->GetChartType(), CT_INTRADAY);
    EXPECT_TRUE(chart_->GetScreen().IsWndShown(&chart_->GetFenShiWnd()));
    EXPECT_FALSE(chart_->GetScreen().IsWndShown(&list));

    // From the K-line chart the list goes back to it.
    chart_->SwitchChartType(CT_KLINE);
    TypeKey(screen, '2', nullptr, kCtrl);
    platform::PumpPending();
    ASSERT_EQ(chart_->GetChartType(), CT_TICK_LIST);
    TypeKey(screen, VK_ESCAPE);
    platform::PumpPending();
    EXPECT_EQ(chart_->GetChartType(), CT_KLINE);
}

// Bytes the program holds from the heap now: the allocator's own count (the sanitizer's in a
// sanitized build), not the resident size, which freed memory kept for reuse blurs. Pictures'
// pixels are mapped apart and not counted here.
std::size_t LiveHeapBytes() {
#if KVZ3_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// What the system gives the process now, in KiB: the heap as the allocator keeps it, pictures'
// pixels and whatever else.
long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Freed pictures wait a moment for the next paint; with nothing painting they go back.
bool PicturesGivenBack() {
    return platform::PumpUntil([] { return platform::gdi::PixelPoolNow().bytes == 0; }, kEventWaitMs);
}

// What the process may keep after the list's openings, beyond what it had before: the room of
// the kept text layouts (2 x 2 MB, and 4 MB of their pictures), which the pages' figures fill.
// The glyphs the fonts drew and the heap's slack fit in what the layouts leave (about 1 MB
// comes back in all; the maximised pane's pictures alone were some 20 MB).
constexpr long kListResidentBudgetKiB = 8 * 1024;

// Opened and closed twenty times, on the chart (CTRL+2, Escape) and from the tick view (a double
// click on its list, which maximises the pane, and another on the full list), the full tick list
// gives back what it took: the heap holds no more afterwards than after its first round (a
// picture or page of ticks kept per opening would be megabytes), and the pictures of the pane
// it maximised go back to the system, so the resident size comes back to where it was before the
// first opening but for the text layouts the pages left. Under the address checker the resident
// size also holds the freed memory it keeps in quarantine: there the heap's count and the
// pictures' memory are compared, in a build without it the resident size too.
TEST_F(ChartLinksTest, TheFullTickListGivesItsMemoryBackWhenItCloses) {
    using namespace platform::testinput;
    ASSERT_TRUE(SaveGoldTicks(400));
    chart_->ChooseProduct(gold);
    chart_->SwitchChartType(CT_KLINE);
    chart_->Activate();
    tick_->SetProduct(gold);
    platform::PumpPending();
    const HWND screen = chart_->GetScreen().GetSafeHwnd();
    CFullFenBiWnd& list = chart_->GetFullTickList();
    CVirtualScreen& tickScreen = tick_->GetScreen();
    CFullFenBiWnd& full = tick_->GetFullList();
    const auto middle = [&](CVirtualWnd* w) {
        const RECT r = tickScreen.GetWndRect(w);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    CRect paneBefore;
    tick_->GetClientRect(&paneBefore);
    auto round = [&] {
        // The chart is the active pane again after the tick view's turn.
        chart_->Activate();
        TypeKey(screen, '2', nullptr, kCtrl);
        platform::PumpPending();
        ASSERT_EQ(chart_->GetChartType(), CT_TICK_LIST);
        ASSERT_GT(list.ShownCount(), 0);
        chart_->UpdateWindow();
        TypeKey(screen, VK_ESCAPE);
        platform::PumpPending();
        ASSERT_EQ(chart_->GetChartType(), CT_KLINE);
        chart_->UpdateWindow();

        SendDoubleClick(tickScreen.GetSafeHwnd(), middle(&tick_->GetTickList()));
        platform::PumpPending();
        ASSERT_EQ(tick_->GetListState(), CFenbiView::kFullList);
        ASSERT_GT(full.ShownCount(), 0);
        CRect pane;
        tick_->GetClientRect(&pane);
        ASSERT_GT(pane.Width(), paneBefore.Width()) << "the full list takes the page";
        tick_->UpdateWindow();
        SendDoubleClick(tickScreen.GetSafeHwnd(), middle(&full));
        platform::PumpPending();
        ASSERT_EQ(tick_->GetListState(), CFenbiView::kTickList);
        tick_->GetClientRect(&pane);
        ASSERT_EQ(pane.Width(), paneBefore.Width());
        view().UpdateWindow();
    };
    // The page's own paints settle first.
    (void)PicturesGivenBack();
    const long residentBefore = ResidentKiB();
    round();
    if (HasFatalFailure()) return;
    const std::size_t before = LiveHeapBytes();
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i) round();
    if (HasFatalFailure()) return;
    const std::size_t after = LiveHeapBytes();
    EXPECT_LT(after, before + (1u << 20)) << "held " << before << " bytes after the first round, " << after << " after twenty more";
    EXPECT_TRUE(PicturesGivenBack()) << platform::gdi::PixelPoolNow().bytes << " bytes of freed pictures kept";
#if !KVZ3_TEST_ASAN
    const long residentAfter = ResidentKiB();
    EXPECT_LT(residentAfter, residentBefore + kListResidentBudgetKiB)
        << "resident " << residentBefore << " KiB before the first opening, " << residentAfter << " KiB after twenty-one";
#else
    (void)residentBefore;
#endif
}

// The wheel over the board moves its selected row by one, wrapping at the ends, and the linked
// chart and the tick view follow the row's product.
TEST_F(ChartLinksTest, TheWheelOverTheBoardStepsTheLinkedChartsProduct) {
    using namespace platform::testinput;
    chart_->SetLinked(true);
    board_->SelectProduct(gold);
    platform::PumpPending();
    CGridCtrl& grid = *board_->GetGridManager().GetGrid();
    const int first = grid.GetFixedRowCount(), last = grid.GetRowCount() - 1;
    ASSERT_GE(last - first, 2) << "the metals tab's three products";
    const int start = grid.GetFocusCell().row;
    ASSERT_EQ(static_cast<std::int32_t>(grid.GetItemData(start, 0)), gold);
    CRect rc;
    grid.GetClientRect(&rc);
    auto productOf = [&](int row) { return static_cast<std::int32_t>(grid.GetItemData(row, 0)); };

    SendWheel(grid.GetSafeHwnd(), -120, rc.CenterPoint());  // one notch towards the user: the next row
    platform::PumpPending();
    const int next = start == last ? first : start + 1;
    EXPECT_EQ(grid.GetFocusCell().row, next);
    EXPECT_EQ(board_->GetCurBlock(), productOf(next));
    EXPECT_EQ(chart_->GetProduct(), productOf(next)) << "the linked chart follows the wheel";
    EXPECT_EQ(tick_->GetProduct(), productOf(next));

    // Up past the first row comes round to the last one.
    for (int r = grid.GetFocusCell().row; r >= first; --r) {
        SendWheel(grid.GetSafeHwnd(), 120, rc.CenterPoint());
        platform::PumpPending();
    }
    EXPECT_EQ(grid.GetFocusCell().row, last);
    EXPECT_EQ(chart_->GetProduct(), productOf(last));
    // And down past the last one to the first.
    SendWheel(grid.GetSafeHwnd(), -120, rc.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(grid.GetFocusCell().row, first);
    EXPECT_EQ(chart_->GetProduct(), productOf(first));
}

// Escape on the chart gives its place to the quote board, which keeps the chart in its history:
// Enter on a row there (a double click opens nothing), or a product chosen in the keyboard wizard
// while the left board has the keyboard, brings the chart back in that place, with its period,
// showing the product; the left board stays the narrow board. (The chart once came back nowhere,
// or in the left board's narrow pane.)
TEST_F(ChartLinksTest, EscapeOnTheChartShowsTheBoardAndOpeningAProductBringsTheChartBackInItsPlace) {
    using namespace platform::testinput;
    CReportView::ForgetLastTab();  // the board Escape makes opens on the metals tab, not where an earlier test left one
    frame_->CreateKeyWizard();
    chart_->GetKLineWnd().SetPeriod(6, TRUE);  // weekly bars: the chart's own choice comes back with it
    platform::PumpPending();
    auto* left = dynamic_cast<CReportPane*>(view().FindFirstPane(BUSINESS_QUOTE_BOARD));
    ASSERT_TRUE(left);
    CRect chartRect;
    chart_->GetWindowRect(&chartRect);
    // Escape on the chart: the board takes its pane.
    auto escapeOnChart = [&]() -> CReportPane* {
        auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
        if (!chart) return nullptr;
        frame_->SetForegroundWindow();
        CRect rc;
        chart->GetScreen().GetClientRect(&rc);
        SendUserClick(chart->GetScreen().GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        TypeKey(chart->GetScreen().GetSafeHwnd(), VK_ESCAPE);
        platform::PumpPending();
        std::vector<IBusinessWnd*> boards;
        CMainView::FindBusinessWnds(view().GetRoot(), BUSINESS_QUOTE_BOARD, boards);
        return boards.size() == 2 ? dynamic_cast<CReportPane*>(boards.back()) : nullptr;
    };
    auto rowOf = [](CReportPane& pane, std::int32_t id) {
        CRect cell;
        CGridCtrl* grid = pane.GetBoard()->GetGridManager().GetGrid();
        const int row = pane.GetBoard()->GetGridManager().FindProductRow(id, false);
        if (row <= 0 || !grid->GetCellRect(row, 1, &cell)) return std::pair<HWND, CPoint>{nullptr, CPoint()};
        return std::pair<HWND, CPoint>{grid->GetSafeHwnd(), cell.CenterPoint()};
    };
    struct Way {
        const char* name;
        std::int32_t product;
        std::function<void(CReportPane& big)> open;
    };
    const Way ways[] = {
        {"Enter on a row of the board", platinum,
         [&](CReportPane& big) {
             const auto [grid, at] = rowOf(big, platinum);
             ASSERT_TRUE(grid);
             SendUserClick(grid, at);
             platform::PumpPending();
             TypeKey(::GetFocus() ? ::GetFocus() : grid, VK_RETURN);
         }},
        {"the keyboard wizard with the left board's keyboard", gold,
         [&](CReportPane&) {
             left->GetBoard()->SelectProduct(gold);  // the left board shows gold's tab
             platform::PumpPending();
             const auto [grid, at] = rowOf(*left, gold);
             ASSERT_TRUE(grid);
             SendUserClick(grid, at);
             platform::PumpPending();
             for (const char16_t c : std::u16string_view(u"XAU")) {
                 const char16_t one[2] = {c, 0};
                 TypeKey(::GetFocus() ? ::GetFocus() : grid, c, one, kShift);
                 platform::PumpPending();
             }
             TypeKey(frame_->GetKeyAngel()->Wizard().Edit().GetSafeHwnd(), VK_RETURN);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CReportPane* big = escapeOnChart();
        ASSERT_TRUE(big) << "Escape gives the chart's place to a board";
        EXPECT_EQ(view().FindFirstPane(BUSINESS_KLINE_VIEW), nullptr);
        CRect bigRect;
        big->GetWindowRect(&bigRect);
        EXPECT_EQ(bigRect, chartRect);
        ASSERT_NO_FATAL_FAILURE(way.open(*big));
        platform::PumpPending();
        auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
        ASSERT_TRUE(chart) << "a chart opens";
        CRect rc;
        chart->GetWindowRect(&rc);
        EXPECT_EQ(rc, chartRect) << "in the chart's place";
        EXPECT_EQ(chart->GetProduct(), way.product);
        EXPECT_EQ(chart->GetKLineWnd().m_nPeriod, 6) << "with its period";
        EXPECT_EQ(view().FindFirstPane(BUSINESS_QUOTE_BOARD), left) << "the left board stays";
        std::vector<IBusinessWnd*> boards;
        CMainView::FindBusinessWnds(view().GetRoot(), BUSINESS_QUOTE_BOARD, boards);
        EXPECT_EQ(boards.size(), 1u);
    }
}

// System Setup's OK with nothing changed, on a two-chart page whose second chart became the market
// depth: the page is laid out again for the two charts it is set to, and the chart that stays keeps
// its drawn line and the bars it showed (its zoom).
TEST_F(ChartLinksTest, SystemSetupOkKeepsTheChartsDrawnLineAndZoom) {
    using namespace platform::testinput;
    CUserUsageHabit::GetInstance()->m_nChartMode = 1;  // two charts
    struct ChartMode {
        ~ChartMode() { CUserUsageHabit::GetInstance()->m_nChartMode = 0; }
    } mode;
    view().InitDefaultPage();
    platform::PumpPending();
    std::vector<IBusinessWnd*> panes;
    view().FindKLineViews(panes);
    ASSERT_EQ(panes.size(), 2u);
    SaveGoldDayBars();
    auto* first = dynamic_cast<CKLineView*>(panes[0]);
    ASSERT_TRUE(first);
    for (IBusinessWnd* p : panes)
        if (auto* c = dynamic_cast<CKLineView*>(p)) {
            c->GetKLineWnd().SetPeriod(5, TRUE);
            c->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
        }
    platform::PumpPending();
    ASSERT_TRUE(first->GetKLineWnd().HasBars());
    // The second chart becomes the market depth (its context menu's command).
    IBusinessWnd::Activate(panes[1]);
    view().SendMessage(WM_COMMAND, 33230, 0);
    platform::PumpPending();
    ASSERT_EQ(view().GetLayoutManager().RegisteredViews().size(), 1u);
    // The first chart zoomed in with the arrow key, and a line drawn on it.
    IBusinessWnd::Activate(first);
    for (int i = 0; i < 3; ++i) TypeKey(first->GetScreen().GetSafeHwnd(), VK_UP);
    platform::PumpPending();
    const int shown = first->GetKLineWnd().VisibleCount();
    ASSERT_GT(shown, 0);
    DrawLineRecord line;
    line.type = DLT_HORIZONTAL;
    line.begin.price = line.end.price = 2310.5f;
    CDrawLineMgr& lines = first->GetLineMgr(DCK_KLINE, 0);
    lines.m_lines = {line};
    const HWND firstWnd = first->GetSafeHwnd();

    CDlgSysSetting::SetShowHook([](CDlgSysSetting& dlg) { dlg.SendMessage(WM_COMMAND, IDOK, 0); });
    frame_->SendMessage(WM_COMMAND, 32933, 0);
    CDlgSysSetting::SetShowHook(nullptr);
    platform::PumpPending();
    ASSERT_TRUE(::IsWindow(firstWnd)) << "the chart stays";
    ASSERT_EQ(CWnd::FromHandle(firstWnd), first);
    EXPECT_EQ(first->GetLineMgr(DCK_KLINE, 0).m_lines.size(), 1u) << "its drawn line";
    EXPECT_EQ(first->GetKLineWnd().VisibleCount(), shown) << "its zoom";
    EXPECT_EQ(first->GetProduct(), gold);
}

// The chart tool strip's buttons change the open charts at once: the ask and bid lines, the trade
// lines, and Move To Last (also from a chart's own title-bar button) on every chart of the page.
TEST_F(ChartLinksTest, TheToolStripButtonsChangeTheOpenChartsAtOnce) {
    CUserUsageHabit::GetInstance()->m_nChartMode = 1;  // two charts
    view().InitDefaultPage();
    platform::PumpPending();
    std::vector<IBusinessWnd*> panes;
    view().FindKLineViews(panes);
    ASSERT_EQ(panes.size(), 2u);
    std::vector<CKLineView*> charts;
    for (IBusinessWnd* p : panes) charts.push_back(dynamic_cast<CKLineView*>(p));
    // Day bars of gold on both charts: the margin needs bars to make room beside.
    SaveGoldDayBars();
    for (CKLineView* c : charts) {
        c->GetKLineWnd().SetPeriod(5, TRUE);
        c->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
    }
    platform::PumpPending();
    for (CKLineView* c : charts) ASSERT_TRUE(c->GetKLineWnd().HasBars());
    auto* strip = dynamic_cast<CToolsWnd*>(CWnd::FromHandle(view().GetToolStripWindow()));
    ASSERT_TRUE(strip);
    auto press = [&](UINT id) { PressStripButton(*strip, id); };
    const BOOL ask = charts[0]->GetKLineWnd().m_bShowBuyLine;
    press(109);
    for (CKLineView* c : charts) {
        EXPECT_NE(c->GetKLineWnd().m_bShowBuyLine, ask);
        EXPECT_NE(c->GetFenShiWnd().m_bShowBuyLine, ask);
    }
    const BOOL bid = charts[0]->GetKLineWnd().m_bShowSellLine;
    press(110);
    for (CKLineView* c : charts) EXPECT_NE(c->GetKLineWnd().m_bShowSellLine, bid);
    const int deal = charts[0]->GetTradeLines().GetShowMode();
    press(104);
    for (CKLineView* c : charts) EXPECT_NE(c->GetTradeLines().GetShowMode(), deal);

    // Move To Last: the strip's flag, on every chart.
    const int offset = strip->GetKLineOffsetState();
    press(105);
    EXPECT_NE(strip->GetKLineOffsetState(), offset);
    const int margin = charts[0]->GetKLineWnd().m_nRightSpace;
    for (CKLineView* c : charts) EXPECT_EQ(c->GetKLineWnd().m_nRightSpace, margin);
    // A chart's own Move To Last button toggles the strip's flag too, for both charts.
    charts[1]->GetTitleWnd().OnButtonClick(36);
    platform::PumpPending();
    EXPECT_EQ(strip->GetKLineOffsetState(), offset);
    for (CKLineView* c : charts) EXPECT_NE(c->GetKLineWnd().m_nRightSpace, margin);
    CUserUsageHabit::GetInstance()->m_nChartMode = 0;
}

// The tool strip's side buttons fold the default page's board (101) and tick view (102) to a
// pixel and bring them back at their width, remembered for the next start; with a pane maximised
// they restore it and fold nothing. The layout button (103) offers one, two or four charts with the
// current count ticked, 107 opens the indicator manager and 108 reloads every chart.
TEST_F(ChartLinksTest, TheToolStripFoldsTheSidesAndLaysOutTheCharts) {
    auto* strip = dynamic_cast<CToolsWnd*>(CWnd::FromHandle(view().GetToolStripWindow()));
    ASSERT_TRUE(strip);
    auto press = [&](UINT id) { PressStripButton(*strip, id); };
    auto width = [](CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        return r.Width();
    };
    auto shown = [](const char16_t* key) { return CUserUsageHabit::GetInstance()->ReadInt(u"MainGrid", key, -1); };
    IBusinessWnd* board = view().GetLayoutManager().GetBoard();
    ASSERT_TRUE(board && board->GetSafeHwnd());
    struct Side {
        UINT button;
        CWnd* pane;
        const char16_t* key;
    };
    for (const Side& side : {Side{101, board, u"ReportViewShow"}, Side{102, tick_, u"FenbiViewShow"}}) {
        SCOPED_TRACE(side.button);
        const int open = width(side.pane);
        ASSERT_GT(open, 50);
        const int chartBefore = width(chart_);
        press(side.button);
        EXPECT_LE(width(side.pane), 1) << "folded";
        EXPECT_GT(width(chart_), chartBefore) << "the chart takes the room";
        EXPECT_EQ(shown(side.key), 0);
        press(side.button);
        EXPECT_EQ(width(side.pane), open) << "back at its width";
        EXPECT_EQ(shown(side.key), 1);
    }
    // A maximised chart is restored first; nothing folds.
    view().MaximisePane(chart_);
    platform::PumpPending();
    ASSERT_EQ(view().GetMaximised(), chart_);
    press(101);
    EXPECT_EQ(view().GetMaximised(), nullptr);
    EXPECT_FALSE(board->m_bCollapsed);
    EXPECT_EQ(shown(u"ReportViewShow"), 1);

    // 103: the menu ticks the current count; two charts chosen lay out two and are remembered.
    std::vector<UINT> ticked;
    platform::SetPopupMenuHook([&](HMENU menu) -> UINT {
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) ticked.push_back(GetMenuItemID(menu, i));
        return 2;
    });
    press(103);
    platform::SetPopupMenuHook(nullptr);
    EXPECT_EQ(ticked, std::vector<UINT>{1});
    std::vector<IBusinessWnd*> charts;
    view().FindKLineViews(charts);
    EXPECT_EQ(charts.size(), 2u);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nChartMode, 1);

    // 107: the indicator manager.
    int managers = 0;
    DialogShowHook<CKlineIndicatorsManage>::Set([&](CKlineIndicatorsManage& dlg) {
        ++managers;
        dlg.EndDialog(IDCANCEL);
    });
    press(107);
    DialogShowHook<CKlineIndicatorsManage>::Set(nullptr);
    EXPECT_EQ(managers, 1);

    // 108: every chart of the page reloads.
    for (IBusinessWnd* c : charts) c->m_dwLastRefresh = 0;
    press(108);
    for (IBusinessWnd* c : charts) EXPECT_NE(c->m_dwLastRefresh, 0u) << "reloaded";
    CUserUsageHabit::GetInstance()->m_nChartMode = 0;
}

namespace {

// A trade notice on the status bar names its product in the script the name display asks for:
// the running frame gives the bar the trade store's names, and switching the display (as the
// trade window's name column does) or the language rewrites the notice shown.
TEST_F(ChartLinksTest, TheStatusBarNoticeFollowsTheProductNameDisplay) {
    // A trading symbol with its trade code, as the broker names it in notices.
    KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId("105")), "105", 2);
    sym.DipName = u"XAUUSD.m";
    CInterfaceSymbol::GetInstance()->AddSymbol(sym);
    CTradeData::GetInstance()->AddOrUpdateProduct(sym);
    const auto* product = CTradeData::GetInstance()->FindProductById(PackId("105"));
    ASSERT_TRUE(product);
    // The trading side's dictionary names the product in each script.
    TradeServices ts = GetTradeServices();
    ts.findDictById = [find = ts.findDictById](std::int32_t i, TradeDictEntry& out) {
        if (find) find(i, out);
        out.nameChs = u"现货黄金";
        out.nameCht = u"現貨黃金";
        out.nameEng = u"Spot Gold";
        return true;
    };
    SetTradeServices(ts);
    const std::string code = U8(product->tradeCode);
    ASSERT_EQ(code, "XAUUSD.m");
    ASSERT_EQ(U8(CTradeData::GetInstance()->DisplayNameByLang(2, code)), "Spot Gold");
    CConfig* config = CConfig::GetInstance();
    const int mode = config->m_nDisplayMode;
    config->m_nDisplayMode = 0;
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    TradeEventNotice n;
    n.time = kTime;
    n.text = u"Spot Gold buy 1.00 filled";
    n.textTw = n.text;
    n.productCode = code;
    bar.SetLatestNotice(&n);
    EXPECT_EQ(U8(bar.GetNoticeText()), "现货黄金 buy 1.00 filled");
    config->CycleDisplayMode();
    EXPECT_EQ(config->m_nDisplayMode, 2);
    EXPECT_EQ(U8(bar.GetNoticeText()), "Spot Gold buy 1.00 filled");
    config->CycleDisplayMode();
    EXPECT_EQ(U8(bar.GetNoticeText()), "现货黄金 buy 1.00 filled");
    // English interface with the English name display, then back.
    config->m_nDisplayMode = 2;
    // (The data fixture keeps the hub's posts: the frame is handed the language notice.)
    frame_->SendMessage(WM_COMMAND, 32862, 0);
    frame_->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    platform::PumpPending();
    EXPECT_EQ(U8(bar.GetNoticeText()), "Spot Gold buy 1.00 filled");
    EXPECT_TRUE(platform::RenderWindowToPng(bar.GetSafeHwnd(), Artefact("status_notice_en")));
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    frame_->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    platform::PumpPending();
    config->m_nDisplayMode = mode;
}

}  // namespace

// A fresh start reads the colour schemes the build ships. After a skin switch from the menu, the
// chart's price ladder draws a price over the previous close in the scheme's rise colour, one
// under it in its fall colour and one level with it in the skin's scheme's unchanged colour, each
// standing out from the ladder's ground.
TEST_F(ChartLinksTest, TheLadderDrawsItsPricesInTheShippedSchemesColoursInBothSkins) {
    std::error_code ec;
    const auto shipped = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "config/defaultconfig.db";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    std::filesystem::create_directories(dir_.path() / "config");
    std::filesystem::copy_file(shipped, dir_.path() / "config/defaultconfig.db", std::filesystem::copy_options::overwrite_existing);
    CConfig* config = CConfig::GetInstance();
    const auto savedColours = std::vector<COLORREF>(std::begin(config->m_aColours), std::end(config->m_aColours));
    config->m_listUserSchemes.clear();
    ASSERT_EQ(config->LoadDefaultSchemes(), 1);
    ASSERT_EQ(config->m_listDefaultSchemes.size(), 3u);
    // A main window wide enough for the quote column beside the chart.
    frame_->MoveWindow(0, 0, 1600, 900);
    IBusinessWnd::Activate(chart_);
    chart_->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
    platform::PumpPending();
    ASSERT_TRUE(chart_->IsQuoteColumnShown());
    CVirtualScreen& screen = chart_->GetScreen();
    CPriceWnd& ladder = chart_->GetPriceWnd();
    CDataBase::SetPostHook(nullptr);  // the store's notices go through the real queue
    auto far = [](COLORREF a, COLORREF b) {
        int d = 0;
        for (int shift : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        return d;
    };
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    // The pixels of a price button drawn in a colour (anti-aliased edges aside).
    auto inked = [&](const platform::WindowImage& img, CPriceButton& button, COLORREF colour) {
        const RECT column = screen.GetWndRect(&chart_->GetQuoteColumn());
        const RECT r = screen.GetWndRect(&button);
        int n = 0;
        for (int y = column.top + r.top; y < column.top + r.bottom; ++y)
            for (int x = column.left + r.left; x < column.left + r.right; ++x) n += far(img.Pixel(x, y), colour) <= 12;
        return n;
    };
    for (int skin : {1, 0}) {
        SCOPED_TRACE(skin ? "white" : "black");
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        // The skin's scheme: the first shipped one for the black skin, the third for the white one.
        const ColourScheme& scheme = *std::next(config->m_listDefaultSchemes.begin(), skin ? 2 : 0);
        const struct {
            float prevClose, sell, buy;
            COLORREF sellColour, buyColour;
        } cases[] = {{2350.0f, 2351.0f, 2349.0f, 0x38BC6C, 0x5543FF},
                     {2350.0f, 2350.0f, 2350.0f, scheme.colours[36], scheme.colours[36]}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "sell " << c.sell << " buy " << c.buy);
            PushedQuote q = MakeQuote(gold, kMetals, c.sell, kTime + 60);
            q.prevClose = c.prevClose;
            q.sell = c.sell;
            q.buy = c.buy;
            // The whole quote, as the server sends it, previous close included.
            CData::GetInstance()->GetMarketData().SaveOneMarket(gold, q, QUOTE_SINGLE);
            CData::GetInstance()->GetMarketData().FlushChanges();
            ASSERT_TRUE(platform::PumpUntil([&] { return ladder.Quote().quote.buy == c.buy; }, kEventWaitMs));
            platform::PumpPending();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(screen.GetSafeHwnd(), img));
            platform::RenderWindowToPng(screen.GetSafeHwnd(),
                                        Artefact(std::string("ladder_") + (skin ? "white_" : "black_") + (c.sell == c.buy ? "level" : "apart")));
            const RECT column = screen.GetWndRect(&chart_->GetQuoteColumn());
            const COLORREF ground = img.Pixel(column.right - 3, column.top + 45);
            for (auto [button, colour] : {std::pair<CPriceButton*, COLORREF>{&ladder.SellButton(0), c.sellColour},
                                          std::pair<CPriceButton*, COLORREF>{&ladder.BuyButton(0), c.buyColour}}) {
                EXPECT_GT(inked(img, *button, colour), 8) << std::hex << "no price drawn in 0x" << colour;
                EXPECT_GT(std::abs(luma(colour) - luma(ground)), 60) << std::hex << "0x" << colour << " on 0x" << ground;
            }
        }
    }
    config->m_listDefaultSchemes.clear();
    std::copy(savedColours.begin(), savedColours.end(), config->m_aColours);
}

// Print: the page holds the whole view, scaled down to the paper when the view is larger than
// the paper at its own size, and the quote column's tick rows print readable (a light ground,
// dark text) in both skins, every other row too.
TEST_F(ChartLinksTest, PrintedPageHoldsTheWholeViewAndItsTickRowsRead) {
    CDataBase::SetPostHook(nullptr);  // the stores' and the skin's notices reach the windows, as in the program
    {
        const int n = 60;
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{gold, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{kTime + static_cast<std::uint32_t>(i) * 5, 2350.0f + static_cast<float>(i % 17) / 4, 1.0f + static_cast<float>(i % 5),
                         {}, static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(gold, reinterpret_cast<const PushedTicks*>(buf.data())));
    }
    frame_->MoveWindow(0, 0, 1600, 1000);
    chart_->ChooseProduct(gold);
    platform::PumpPending();
    // The chart's quote column lists the product's ticks.
    CFenBiWnd& ticks = chart_->GetColumnTickList();
    platform::SetDefaultPrinterOverride(true);
    const auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (int skin : {0, 1}) {
        const std::string where = "skin " + std::to_string(skin);
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        ASSERT_GT(ticks.RowCount(), 4) << where;
        CRect viewRc;
        view().GetClientRect(&viewRc);
        // Where the tick list lies in the view.
        CRect listRc = chart_->GetScreen().GetWndRect(&ticks);
        chart_->GetScreen().ClientToScreen(&listRc);
        view().ScreenToClient(&listRc);
        const int checked = PrintPreviewOnce([&](CDC* dc, CSize page) {
            // The view is larger than the paper at its own size: it is scaled to fit, whole.
            const double f = std::min(static_cast<double>(page.cx) / viewRc.Width(), static_cast<double>(page.cy) / viewRc.Height());
            EXPECT_LT(f * 96, 150.0) << where << ": the view is larger than the paper";
            const int w = static_cast<int>(viewRc.Width() * f), h = static_cast<int>(viewRc.Height() * f);
            const platform::WindowImage printed = PageImage(dc, page);
            CMainView::SaveBitmapFile(printed, CString(Artefact(skin ? "printed_white" : "printed_black").c_str()) + u".bmp", 24);
            // Inked up to the fitted picture's right and bottom edges (the view's own edges), white beyond.
            int rightInk = 0, bottomInk = 0;
            for (int y = 0; y < h; ++y)
                for (int x = w - w / 40; x < w; ++x) rightInk += printed.Pixel(x, y) != 0xFFFFFF;
            for (int y = h - h / 40; y < h; ++y)
                for (int x = 0; x < w; ++x) bottomInk += printed.Pixel(x, y) != 0xFFFFFF;
            EXPECT_GT(rightInk, 0) << where << ": the view's right side is printed";
            EXPECT_GT(bottomInk, 0) << where << ": the view's foot is printed";
            int beyond = 0;
            for (int y = 0; y < page.cy; y += 3)
                for (int x = w + 3; x < page.cx; x += 3) beyond += printed.Pixel(x, y) != 0xFFFFFF;
            for (int y = h + 3; y < page.cy; y += 3)
                for (int x = 0; x < page.cx; x += 3) beyond += printed.Pixel(x, y) != 0xFFFFFF;
            EXPECT_EQ(beyond, 0) << where << ": ink outside the fitted picture";
            // Each tick row: a light ground with dark text on it.
            for (int r = 0; r < std::min(ticks.RowCount(), 8); ++r) {
                const int top = listRc.top + 25 + 24 * r;
                const CRect row(static_cast<int>((listRc.left + 2) * f), static_cast<int>((top + 2) * f),
                                static_cast<int>((listRc.right - 2) * f), static_cast<int>((top + 22) * f));
                int dark = 0, all = 0;
                for (int y = row.top; y < row.bottom; ++y)
                    for (int x = row.left; x < row.right; ++x, ++all) dark += luma(printed.Pixel(x, y)) < 128;
                EXPECT_LT(dark * 3, all) << where << " row " << r << ": a dark band";
                EXPECT_GT(dark, 20) << where << " row " << r << ": its texts print";
            }
        });
        EXPECT_EQ(checked, 1) << where;
    }
    platform::SetPrintPreviewHook(nullptr);
    platform::SetDefaultPrinterOverride(std::nullopt);
    frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
    platform::PumpPending();
}

// Print: the chart's own texts (title, indicator names, axis prices) print whole in both skins:
// wherever the screen shows a stroke of ink on the chart's ground, the page has dark ink too (a
// light text on the black skin is not printed as a pale core in darker edges). The pointer's
// crosshair tags are not part of the page: with the pointer over the chart the page is the same
// as without it.
TEST_F(ChartLinksTest, PrintedChartTextsAreWholeAndTheCrosshairIsNotPrinted) {
    CDataBase::SetPostHook(nullptr);
    SaveGoldDayBars();
    frame_->MoveWindow(0, 0, 1600, 1000);
    CKLineWnd& kline = chart_->GetKLineWnd();
    kline.SetPeriod(5, TRUE);
    chart_->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
    platform::PumpPending();
    ASSERT_TRUE(kline.HasBars());
    platform::SetDefaultPrinterOverride(true);
    const auto luma = [](std::uint32_t p) { return (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000; };
    for (int skin : {0, 1}) {
        const std::string where = skin ? "white skin" : "black skin";
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        CVirtualScreen& screen = chart_->GetScreen();
        CRect chartRc = screen.GetWndRect(&kline);
        screen.ClientToScreen(&chartRc);
        view().ScreenToClient(&chartRc);
        platform::WindowImage printed;
        double f = 0;
        const auto print = [&] {
            printed = {};
            PrintPreviewOnce([&](CDC* dc, CSize page) {
                CRect viewRc;
                view().GetClientRect(&viewRc);
                f = std::min(static_cast<double>(page.cx) / viewRc.Width(), static_cast<double>(page.cy) / viewRc.Height());
                printed = PageImage(dc, page);
            });
            return printed;
        };
        platform::WindowImage shown;
        ASSERT_TRUE(platform::RenderWindow(view().GetSafeHwnd(), shown));
        CMainView::SaveBitmapFile(shown, CString(Artefact(skin ? "shown_chart_white" : "shown_chart_black").c_str()) + u".bmp", 24);
        const platform::WindowImage plain = print();
        ASSERT_FALSE(plain.Empty()) << where;
        CMainView::SaveBitmapFile(plain, CString(Artefact(skin ? "printed_chart_white" : "printed_chart_black").c_str()) + u".bmp", 24);
        // The chart's ground: its most common colour.
        std::map<std::uint32_t, int> counts;
        for (int y = chartRc.top; y < chartRc.bottom; y += 2)
            for (int x = chartRc.left; x < chartRc.right; x += 2) ++counts[shown.pixels[static_cast<std::size_t>(y) * shown.width + x]];
        const std::uint32_t ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        // A stroke's core: far from the ground, light on the black skin, dark on the white one.
        const auto core = [&](std::uint32_t p) {
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (p == ground) return false;
            return skin ? std::min({r, g, b}) <= 0x60 : std::max({r, g, b}) >= 0xC0;
        };
        // The price boxes on the axis are no strokes: a box prints with its text apart from it
        // (PrintedBoxesKeepTheirTextsReadable).
        std::vector<CRect> boxes;
        if (CDC* dc = screen.GetWndDC(2, &kline)) {
            for (const RECT& r : kline.QuoteLabelRects(dc)) boxes.emplace_back(CRect(r) + chartRc.TopLeft());
            screen.ReleaseWndDC(2, dc);
        }
        ASSERT_FALSE(boxes.empty()) << where << ": the last price's box on the axis";
        const auto inBox = [&](int x, int y) {
            return std::any_of(boxes.begin(), boxes.end(), [&](const CRect& b) { return b.PtInRect(CPoint(x, y)); });
        };
        int cores = 0, pale = 0;
        for (int y = chartRc.top; y < chartRc.bottom; ++y)
            for (int x = chartRc.left; x < chartRc.right; ++x) {
                if (!core(shown.pixels[static_cast<std::size_t>(y) * shown.width + x]) || inBox(x, y)) continue;
                ++cores;
                // The darkest printed pixel where the screen pixel lands (scaling blurs by one).
                const int px = static_cast<int>(x * f), py = static_cast<int>(y * f);
                int darkest = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = std::clamp(px + dx, 0, plain.width - 1), qy = std::clamp(py + dy, 0, plain.height - 1);
                        darkest = std::min<int>(darkest, static_cast<int>(luma(plain.pixels[static_cast<std::size_t>(qy) * plain.width + qx])));
                    }
                pale += darkest >= 128;
            }
        EXPECT_GT(cores, 500) << where << ": the chart shows texts and bars";
        EXPECT_LT(pale * 100, cores) << where << ": " << pale << " of " << cores << " strokes print pale";
        // The pointer over the plot brings the crosshair's price and time tags on screen ...
        const POINT over{chartRc.left + (chartRc.Width() - kline.m_nAxisWidth) / 2 + 7 * skin, chartRc.top + chartRc.Height() / 4};
        POINT inScreen = over;
        ::ClientToScreen(view().GetSafeHwnd(), &inScreen);
        ::ScreenToClient(screen.GetSafeHwnd(), &inScreen);
        platform::testinput::SendMouse(screen.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, inScreen);
        platform::PumpPending();
        platform::WindowImage hovered;
        ASSERT_TRUE(platform::RenderWindow(view().GetSafeHwnd(), hovered));
        int tagged = 0;
        for (int y = chartRc.top; y < chartRc.bottom; ++y)
            for (int x = chartRc.right - kline.m_nAxisWidth; x < chartRc.right; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * shown.width + x;
                tagged += hovered.pixels[i] != shown.pixels[i];
            }
        ASSERT_GT(tagged, 20) << where << ": the crosshair's price tag shows on the axis";
        // ... and none of it reaches the page.
        const platform::WindowImage withPointer = print();
        ASSERT_EQ(withPointer.pixels.size(), plain.pixels.size()) << where;
        int differ = 0;
        for (std::size_t i = 0; i < plain.pixels.size(); ++i) differ += withPointer.pixels[i] != plain.pixels[i];
        EXPECT_EQ(differ, 0) << where << ": the pointer's crosshair printed";
        platform::testinput::SendMouse(screen.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, POINT{1, 1});
        screen.SendMessage(WM_MOUSELEAVE, 0, 0);
        platform::PumpPending();
    }
    platform::SetPrintPreviewHook(nullptr);
    platform::SetDefaultPrinterOverride(std::nullopt);
    frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
    platform::PumpPending();
}

// Print: a filled box with a text in it prints with its text apart from the box in both skins,
// never as one block of ink (a white or a black text on a coloured box is ink as much as the box):
// the trade strip's sell and buy prices, the chart's price boxes on the axis, a position's label on
// its line and the line's price box, the market depth board's sell and buy boxes.
TEST_F(ChartLinksTest, PrintedBoxesKeepTheirTextsReadable) {
    CDataBase::SetPostHook(nullptr);
    SaveGoldDayBars();
    frame_->MoveWindow(0, 0, 1600, 1000);
    CKLineWnd& kline = chart_->GetKLineWnd();
    kline.SetPeriod(5, TRUE);
    chart_->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
    tick_->GetTradeStrip().SetProduct(gold);
    const TradeProductEntry* product = CTradeData::GetInstance()->FindProductById(gold);
    ASSERT_TRUE(product);
    auto* position = new KVZ3_CHICANG_INDENT;
    position->Key = u"300002";
    std::strncpy(position->Code, U8(product->tradeCode).c_str(), sizeof position->Code - 1);
    position->Volume = 1;
    position->OpenPrice = 2312.5;
    position->Direction = 1;
    position->OpenTime = kTime;
    position->Product = CTradeData::GetInstance()->FindProduct("101");
    CTradeData::GetInstance()->AddPositionRow(position);
    CKlineTradeLineMgr& lines = chart_->GetTradeLines();
    lines.SetShowMode(1);
    lines.Reload(gold);
    // The board shows its market depth: a tile per product, with its sell and buy boxes.
    board_->ShowBlock(false);
    platform::PumpPending();
    ASSERT_TRUE(kline.HasBars());
    CDeepReportWnd* depth = board_->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 1;
    depth->SendMessage(WM_DATA_UPDATE, 36, 0);
    platform::PumpPending();
    {
        // The first tile's sell price rises and its buy price falls: its boxes take their colours.
        CTradeCell& tile = *depth->ActiveTiles().front();
        QuoteRecord q{};
        ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(tile.Current().productId, &q, nullptr, false));
        q.quote.sell += 1.0f;
        q.quote.buy -= 1.0f;
        tile.UpdateQuote(q);
    }
    platform::SetDefaultPrinterOverride(true);
    const auto luma = [](std::uint32_t p) { return (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000; };
    for (int skin : {0, 1}) {
        const std::string where = skin ? "white skin" : "black skin";
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        ASSERT_FALSE(lines.GetLines().empty()) << where << ": the position's line";
        // The boxes, in the view's coordinates.
        std::vector<std::pair<std::string, CRect>> boxes, labels;
        const auto inView = [&](CVirtualScreen& screen, CRect r) {
            screen.ClientToScreen(&r);
            view().ScreenToClient(&r);
            return r;
        };
        CTradeWndEx& strip = tick_->GetTradeStrip();
        boxes.emplace_back("the strip's sell price", inView(tick_->GetScreen(), tick_->GetScreen().GetWndRect(&strip.SellButton())));
        boxes.emplace_back("the strip's buy price", inView(tick_->GetScreen(), tick_->GetScreen().GetWndRect(&strip.BuyButton())));
        CVirtualScreen& screen = chart_->GetScreen();
        const CRect chartRc = inView(screen, screen.GetWndRect(&kline));
        if (CDC* dc = screen.GetWndDC(2, &kline)) {
            for (const RECT& r : kline.QuoteLabelRects(dc)) boxes.emplace_back("a price box on the axis", CRect(r) + chartRc.TopLeft());
            for (const RECT& r : lines.PriceTagRects(dc)) boxes.emplace_back("the position's price box", CRect(r) + chartRc.TopLeft());
            screen.ReleaseWndDC(2, dc);
        }
        boxes.emplace_back("the position's label", CRect(lines.GetLines().front().label) + chartRc.TopLeft());
        {
            const CTradeCell& tile = *depth->ActiveTiles().front();
            const auto onTile = [&](CRect r) {
                r += CPoint(tile.m_rect.left, tile.m_rect.top);
                depth->TileHostWnd()->ClientToScreen(&r);
                view().ScreenToClient(&r);
                return r;
            };
            boxes.emplace_back("the board's sell box", onTile(tile.Rects().sellArea));
            boxes.emplace_back("the board's buy box", onTile(tile.Rects().buyArea));
            boxes.emplace_back("a tile's lots box", onTile(tile.Rects().lotsBox));
            // The small grey labels: "last" before the price, the time, "low" and "high".
            const TileRects& r = tile.Rects();
            labels = {{"the tile's last label", onTile(CRect(r.pricePart.left + 8, r.pricePart.top, r.pricePart.left + 36, r.pricePart.bottom))},
                      {"the tile's time", onTile(CRect(r.timePart.right - 60, r.timePart.top, r.timePart.right - 8, r.timePart.bottom))},
                      {"the tile's low label", onTile(CRect(r.low.left + 8, r.low.top, r.low.left + 34, r.low.bottom + 2))},
                      {"the tile's high label", onTile(CRect(r.high.right - 34, r.high.top, r.high.right - 8, r.high.bottom + 2))}};
        }
        platform::WindowImage shown, printed;
        ASSERT_TRUE(platform::RenderWindow(view().GetSafeHwnd(), shown));
        double f = 0;
        PrintPreviewOnce([&](CDC* dc, CSize page) {
            CRect viewRc;
            view().GetClientRect(&viewRc);
            f = std::min(static_cast<double>(page.cx) / viewRc.Width(), static_cast<double>(page.cy) / viewRc.Height());
            printed = PageImage(dc, page);
        });
        ASSERT_FALSE(printed.Empty()) << where;
        CMainView::SaveBitmapFile(printed, CString(Artefact(skin ? "printed_boxes_white" : "printed_boxes_black").c_str()) + u".bmp", 24);
        for (const auto& [name, box] : boxes) {
            SCOPED_TRACE(where + ", " + name);
            ASSERT_GT(box.Width(), 8);
            ASSERT_GT(box.Height(), 8);
            // On screen the box holds a text: pixels far from the box's own colour.
            const std::uint32_t ground = shown.pixels[static_cast<std::size_t>(box.top + 1) * shown.width + box.left + 1];
            int texts = 0;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x) {
                    const std::uint32_t p = shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
                    texts += std::abs(static_cast<int>(luma(p)) - static_cast<int>(luma(ground))) > 80;
                }
            ASSERT_GT(texts, 10) << "no text in the box on screen";
            // On paper, within the box's edges, in either skin: a light box with its text dark in
            // it, never a dark block with a light text.
            const CRect paper(static_cast<int>((box.left + 1) * f) + 1, static_cast<int>((box.top + 1) * f) + 1,
                              static_cast<int>((box.right - 1) * f) - 1, static_cast<int>((box.bottom - 1) * f) - 1);
            int dark = 0, all = 0;
            for (int y = paper.top; y < paper.bottom; ++y)
                for (int x = paper.left; x < paper.right; ++x, ++all)
                    dark += luma(printed.pixels[static_cast<std::size_t>(y) * printed.width + x]) < 100;
            // The box's ground: a row of its margin above the text and one below it, clear of the
            // rounded corners, prints light (a dark block with a light text has them dark).
            for (const int inward : {1, -1}) {
                int best = 0, groundAll = 0;
                for (int k = 1; k <= 3; ++k) {
                    const int row = inward > 0 ? box.top + k : box.bottom - 1 - k;
                    const int y = static_cast<int>((row + 0.5) * f);
                    int groundLight = 0;
                    groundAll = 0;
                    for (int x = static_cast<int>((box.left + 4) * f); x < static_cast<int>((box.right - 4) * f); ++x, ++groundAll)
                        groundLight += luma(printed.pixels[static_cast<std::size_t>(y) * printed.width + x]) >= 170;
                    best = std::max(best, groundLight);
                }
                EXPECT_GT(best * 10, groundAll * 8) << "printed as a dark block: its " << (inward > 0 ? "top" : "bottom") << " margin has "
                                                     << best << " light pixels of " << groundAll;
            }
            // The lots box's text is small: a dark block in it is a highlight, not its text.
            if (name == "a tile's lots box") {
                EXPECT_LT(dark * 8, all) << "a dark block in the box: " << dark << " dark pixels of " << all;
            }
            EXPECT_GT(dark, 20) << "its text printed faint or blank: " << dark << " dark pixels of " << all;
        }
        // The small labels print dark enough to read, not as a faint grey.
        for (const auto& [name, label] : labels) {
            SCOPED_TRACE(where + ", " + name);
            const CRect paper(static_cast<int>(label.left * f), static_cast<int>(label.top * f), static_cast<int>(label.right * f),
                              static_cast<int>(label.bottom * f));
            int dark = 0;
            for (int y = paper.top; y < paper.bottom; ++y)
                for (int x = paper.left; x < paper.right; ++x)
                    dark += luma(printed.pixels[static_cast<std::size_t>(y) * printed.width + x]) < 90;
            EXPECT_GT(dark, 12) << "printed faint";
        }
    }
    CTradeData::GetInstance()->ClearPositionRows();
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 0;
    depth->SendMessage(WM_DATA_UPDATE, 36, 0);
    board_->ShowBlock(true);
    platform::SetPrintPreviewHook(nullptr);
    platform::SetDefaultPrinterOverride(std::nullopt);
    frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
    platform::PumpPending();
}

// The full tick list's filter (box, two limits, apply) stays in view however narrow the chart
// pane: at 1024 x 768 it moves to a second row of the top bar, the cells below it.
TEST_F(ChartLinksTest, TheFullTickListKeepsItsFilterInViewOnASmallScreen) {
    using namespace platform::testinput;
    {
        const int n = 200;
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{gold, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{kTime + static_cast<std::uint32_t>(i) * 5, 2350.0f + static_cast<float>(i % 17) / 4, 1.0f + static_cast<float>(i % 5),
                         {}, static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(gold, reinterpret_cast<const PushedTicks*>(buf.data())));
    }
    chart_->ChooseProduct(gold);
    chart_->Activate();
    platform::PumpPending();
    TypeKey(chart_->GetScreen().GetSafeHwnd(), '2', nullptr, kCtrl);
    platform::PumpPending();
    ASSERT_EQ(chart_->GetChartType(), CT_TICK_LIST);
    CFullFenBiWnd& list = chart_->GetFullTickList();
    CVirtualScreen& screen = chart_->GetScreen();
    for (int lang : {LANG_CHS, LANG_ENG, LANG_VIE}) {
        frame_->SendMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(lang), 0);
        for (CSize size : {CSize(1600, 1000), CSize(1024, 768)}) {
            const std::string where = "lang " + std::to_string(lang) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
            frame_->MoveWindow(0, 0, size.cx, size.cy);
            platform::PumpPending();
            const RECT listRc = screen.GetWndRect(&list);
            const int width = listRc.right - listRc.left;
            int lowest = 0;
            for (CWnd* w : {static_cast<CWnd*>(&list.m_check), static_cast<CWnd*>(&list.m_editFrom), static_cast<CWnd*>(&list.m_editTo)}) {
                CRect rc;
                w->GetWindowRect(&rc);
                screen.ScreenToClient(&rc);
                EXPECT_TRUE(w->IsWindowVisible()) << where;
                EXPECT_GE(rc.left, listRc.left) << where;
                EXPECT_LE(rc.right, listRc.right) << where << ": a filter box past the pane's edge (" << width << " wide)";
                lowest = std::max(lowest, static_cast<int>(rc.bottom) - listRc.top);
            }
            const RECT apply = screen.GetWndRect(&list.m_buttons[2]);
            EXPECT_LE(apply.right, listRc.right) << where << ": the apply button past the pane's edge";
            EXPECT_LE(lowest, list.TopBar()) << where << ": the cells start under the filter";
            EXPECT_GT(list.ShownCount(), 0) << where;
            if (lang == LANG_ENG && size.cx == 1024) {
                EXPECT_TRUE(platform::RenderWindowToPng(chart_->GetSafeHwnd(), Artefact("tick_list_1024_en")));
            }
        }
    }
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
}

// Spot gold keeps one name across the quote board, the tick view's trade strip and the trade
// panel's positions through language switches from the menu and a click that cycles the name
// form: the name form says which of its names they all show.
TEST_F(ChartLinksTest, SpotGoldHasOneNameOnTheBoardTheStripAndThePanelAfterEachSwitch) {
    CDataBase::SetPostHook(nullptr);  // the language notice goes through the real queue
    DictItem named = MakeDictItem("101", "XAUUSD", kMetals, 2, "现货黄金", "Spot Gold");
    PutText(named.nameTw, 61, "現貨黃金");
    LoadDict({named, MakeDictItem("102", "XAGUSD", kMetals, 3, "现货白银", "Spot Silver"),
              MakeDictItem("103", "XPTUSD", kMetals, 1, "铂金", "Platinum"), MakeDictItem("201", "EURUSD", kForex, 5, "欧元", "Euro")});
    board_->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
    board_->SelectProduct(gold);
    tick_->GetTradeStrip().SetProduct(gold);
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(panel && panel->GetSafeHwnd());
    const TradeProductEntry* product = CTradeData::GetInstance()->FindProductById(gold);
    ASSERT_TRUE(product);
    auto* position = new KVZ3_CHICANG_INDENT;
    position->Key = u"300001";
    std::strncpy(position->Code, U8(product->tradeCode).c_str(), sizeof position->Code - 1);
    position->Volume = 1;
    position->OpenPrice = 2350.25;
    position->Direction = 1;
    position->OpenTime = kTime;
    CTradeData::GetInstance()->AddPositionRow(position);
    panel->InsertChiCangList(*position);
    platform::PumpPending();
    CConfig* config = CConfig::GetInstance();
    const int mode = config->m_nDisplayMode;
    config->m_nDisplayMode = 0;
    CGridCtrl& grid = *board_->GetGridManager().GetGrid();
    const int nameCol = board_->GetGridManager().FindColumn(8);
    ASSERT_GE(nameCol, 0);
    const auto boardName = [&] {
        for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
            if (static_cast<std::int32_t>(grid.GetItemData(r, 0)) == gold) return U8(grid.GetItemText(r, nameCol));
        return std::string("<no gold row>");
    };
    CtrlDll::CGridCtrl2* positions = panel->GetGrid(CDlgIndent::ID_CHICANG);
    ASSERT_TRUE(positions && positions->GetRowCount() == 2);

    // Vietnamese and English show the English name in form 0; traditional Chinese turns form 0
    // into 1, and a later Vietnamese or English turns it back, as a start in that language would;
    // the positions' header click gives form 2, which every language keeps.
    const struct {
        int lang;
        bool cycle;
        int form;
        const char* name;
    } steps[] = {{LANG_VIE, false, 0, "Spot Gold"}, {LANG_ENG, false, 0, "Spot Gold"}, {LANG_CHT, false, 1, "現貨黃金"},
                 {LANG_VIE, false, 0, "Spot Gold"}, {LANG_CHT, false, 1, "現貨黃金"},  {LANG_ENG, false, 0, "Spot Gold"},
                 {LANG_VIE, true, 2, "Spot Gold"},  {LANG_CHT, false, 2, "Spot Gold"},  {LANG_CHT, true, 1, "現貨黃金"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "language " << step.lang << (step.cycle ? " and a header click" : ""));
        kvz3test::ChooseLanguage(*frame_, step.lang);
        if (step.cycle) panel->CycleProductNames();
        platform::PumpPending();
        ASSERT_EQ(config->m_nDisplayMode, step.form);
        EXPECT_EQ(boardName(), step.name) << "the quote board";
        EXPECT_EQ(U8(tick_->GetTradeStrip().ProductTitle()), step.name) << "the trade strip";
        EXPECT_EQ(U8(positions->GetItemText(1, 0)), step.name) << "the trade panel's positions";
    }
    config->m_nDisplayMode = mode;
}

// Chart Group > 4 Charts on a 1920x1080 and a 1024x768 screen, in simplified Chinese and in
// Vietnamese (the longest captions): every control of each chart's title bar stands inside its
// pane without covering another, or is offered by the overflow menu, and the linkage button
// always stands. A click on one pane's linkage button unlinks it: a product picked on another
// pane's title bar reaches the linked panes and leaves it alone. (The top panes' bars cut the
// linkage button off, so every pane followed every product change.)
TEST_F(ChartLinksTest, AtFourChartsEveryTitleBarControlIsReachableAndTheLinkageButtonUnlinksItsPane) {
    struct Screen {
        int w, h;
    };
    for (const Screen size : {Screen{1920, 1080}, Screen{1024, 768}}) {
        for (const int lang : {LANG_CHS, LANG_VIE}) {
            const std::string tag = std::to_string(size.w) + "x" + std::to_string(size.h) + " lang " + std::to_string(lang);
            SCOPED_TRACE(tag);
            frame_->MoveWindow(0, 0, size.w, size.h);
            kvz3test::ChooseLanguage(*frame_, lang);
            std::vector<IBusinessWnd*> panes;
            view().FindKLineViews(panes);
            ASSERT_FALSE(panes.empty());
            // Chart Group > 4 Charts from the chart's menu, as the user picks it.
            panes.front()->SendMessage(WM_COMMAND, 8008, 0);
            platform::PumpPending();
            panes.clear();
            view().FindKLineViews(panes);
            ASSERT_EQ(panes.size(), 4u);
            std::vector<CKLineView*> charts;
            for (IBusinessWnd* p : panes) charts.push_back(dynamic_cast<CKLineView*>(p));
            for (CKLineView* c : charts) {
                ASSERT_TRUE(c);
                c->SetLinked(true);
                // The captions in the language's words, as its notice gives them.
                CTextRes::GetInstance()->SetLangType(lang);
                c->GetTitleWnd().UpdateLang();
                c->GetTitleWnd().RefreshControls();
            }
            platform::PumpPending();
            platform::RenderWindowToPng(frame_->GetSafeHwnd(), Artefact("four_charts_" + std::to_string(size.w) + "_" + std::to_string(lang)));

            for (CKLineView* c : charts) {
                CTitleWnd& t = c->GetTitleWnd();
                CVirtualScreen& s = c->GetScreen();
                SCOPED_TRACE("chart type " + std::to_string(c->GetChartType()));
                CRect client;
                s.GetClientRect(&client);
                const int width = client.Width();
                auto rectOf = [&](CWnd& w) {
                    CRect rc;
                    w.GetWindowRect(&rc);
                    s.ScreenToClient(&rc);
                    return RECT(rc);
                };
                // What stands, and what the overflow menu must offer for what does not.
                std::vector<std::pair<std::string, RECT>> shown;
                std::vector<UINT> offered;
                struct Caption {
                    const char* name;
                    CWnd* button;
                    UINT folded;
                };
                const Caption captions[] = {{"product", &t.m_btnProduct, 0},
                                            {"period", &t.m_btnPeriod, CTitleWnd::kFoldedPeriod},
                                            {"style", &t.m_btnStyle, CTitleWnd::kFoldedStyle},
                                            {"indicator", &t.m_btnIndicator, CTitleWnd::kFoldedIndicator},
                                            {"price line", &t.m_btnPriceLine, CTitleWnd::kFoldedPriceLine}};
                for (const Caption& cap : captions) {
                    if (cap.button == &t.m_btnStyle && c->GetChartType() != 0) continue;
                    if (cap.button->IsWindowVisible()) shown.emplace_back(cap.name, rectOf(*cap.button));
                    else if (cap.folded) offered.push_back(cap.folded);
                    else ADD_FAILURE() << cap.name << " is neither shown nor offered";
                }
                const std::vector<CVirtualButton*>& tools =
                    c->GetChartType() == 0 ? t.m_klineTools : c->GetChartType() == 1 ? t.m_intradayTools : t.m_tickTools;
                for (CVirtualButton* b : tools) {
                    if (s.IsWndShown(b)) shown.emplace_back("tool " + std::to_string(b->m_nID), s.GetWndRect(b));
                    else offered.push_back(b->m_nID + 1);
                }
                ASSERT_TRUE(t.m_btnLink.IsWindowVisible()) << "the linkage button stands";
                shown.emplace_back("linkage", rectOf(t.m_btnLink));
                if (t.m_btnIndentLeft.IsWindowVisible()) {
                    shown.emplace_back("left indent", rectOf(t.m_btnIndentLeft));
                    shown.emplace_back("right indent", rectOf(t.m_btnIndentRight));
                } else {
                    offered.push_back(38);
                    offered.push_back(39);
                }
                if (t.m_btnOverflow.IsWindowVisible()) shown.emplace_back("overflow", rectOf(t.m_btnOverflow));
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    const RECT& r = shown[i].second;
                    EXPECT_GE(r.left, 0) << shown[i].first;
                    EXPECT_LE(r.right, width) << shown[i].first << " passes the bar's edge";
                    for (std::size_t j = i + 1; j < shown.size(); ++j) {
                        const RECT& o = shown[j].second;
                        EXPECT_TRUE(r.right <= o.left || o.right <= r.left) << shown[i].first << " covers " << shown[j].first;
                    }
                }
                if (offered.empty()) continue;
                ASSERT_TRUE(t.m_btnOverflow.IsWindowVisible()) << "what does not stand is in the overflow menu";
                std::vector<UINT> items;
                platform::SetPopupMenuHook([&](HMENU m) {
                    for (int i = 0; i < GetMenuItemCount(m); ++i) items.push_back(GetMenuItemID(m, i));
                    return 0u;
                });
                Click(t.m_btnOverflow);
                platform::SetPopupMenuHook(nullptr);
                for (UINT command : offered)
                    EXPECT_NE(std::find(items.begin(), items.end(), command), items.end()) << "menu item " << command;
            }

            // The first pane's linkage button clicked: a product picked on the last pane's title
            // bar reaches the other linked panes and not the first.
            CKLineView& alone = *charts.front();
            const std::int32_t kept = alone.GetProduct();
            Click(alone.GetTitleWnd().m_btnLink);
            EXPECT_FALSE(alone.IsLinked());
            EXPECT_FALSE(alone.GetTitleWnd().m_btnLink.m_bOn);
            const std::int32_t other = kept == silver ? gold : silver;
            platform::SetPopupMenuHook([&](HMENU m) {
                return FindItem(m, CTradeData::GetInstance()->DisplayNameByLang(lang, CTradeData::GetInstance()->FindProductById(other)->nameCode));
            });
            CKLineView& picker = *charts.back();
            if (picker.GetTitleWnd().m_btnProduct.IsWindowVisible()) Click(picker.GetTitleWnd().m_btnProduct);
            platform::SetPopupMenuHook(nullptr);
            platform::PumpPending();
            EXPECT_EQ(picker.GetProduct(), other);
            for (std::size_t i = 1; i + 1 < charts.size(); ++i) EXPECT_EQ(charts[i]->GetProduct(), other) << "linked pane " << i;
            EXPECT_EQ(alone.GetProduct(), kept) << "the unlinked pane keeps its product";
            // Linked again for the next round.
            Click(alone.GetTitleWnd().m_btnLink);
            EXPECT_TRUE(alone.IsLinked());
        }
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

// Four charts, the top-right pane unlinked with its linkage button, then the page's data read again
// as a login of the same account after a lost connection does: the pane stays unlinked, its button
// says so, and a product picked on another chart reaches the linked panes only. (The pane came
// back linked and followed the others.)
TEST_F(ChartLinksTest, AnUnlinkedPaneStaysUnlinkedThroughALoginAgain) {
    frame_->MoveWindow(0, 0, 1600, 1000);
    std::vector<IBusinessWnd*> panes;
    view().FindKLineViews(panes);
    ASSERT_FALSE(panes.empty());
    panes.front()->SendMessage(WM_COMMAND, 8008, 0);
    platform::PumpPending();
    panes.clear();
    view().FindKLineViews(panes);
    ASSERT_EQ(panes.size(), 4u);
    std::vector<CKLineView*> charts;
    for (IBusinessWnd* p : panes) {
        charts.push_back(dynamic_cast<CKLineView*>(p));
        ASSERT_TRUE(charts.back());
        charts.back()->SetLinked(true);
    }
    // The top-right pane: the rightmost of the topmost.
    auto rectOf = [](CWnd* w) {
        CRect rc;
        w->GetWindowRect(&rc);
        return rc;
    };
    CKLineView* topRight = charts.front();
    for (CKLineView* c : charts) {
        const CRect r = rectOf(c), best = rectOf(topRight);
        if (r.top < best.top || (r.top == best.top && r.left > best.left)) topRight = c;
    }
    ASSERT_GT(rectOf(topRight).left, 0) << "a pane on the right";
    topRight->GetTitleWnd().RefreshControls();
    platform::PumpPending();
    Click(topRight->GetTitleWnd().m_btnLink);
    ASSERT_FALSE(topRight->IsLinked());
    const std::int32_t kept = topRight->GetProduct();

    view().ReloadPageData();
    platform::PumpPending();
    EXPECT_FALSE(topRight->IsLinked()) << "the pane unlinked before the login is linked again";
    EXPECT_FALSE(topRight->GetTitleWnd().m_btnLink.m_bOn);
    EXPECT_EQ(topRight->GetProduct(), kept);

    CKLineView* picker = charts.front() == topRight ? charts.back() : charts.front();
    const std::int32_t other = kept == silver ? platinum : silver;
    picker->ChooseProduct(other);
    platform::PumpPending();
    for (CKLineView* c : charts) {
        if (c == topRight) EXPECT_EQ(c->GetProduct(), kept) << "the unlinked pane follows the others";
        else EXPECT_EQ(c->GetProduct(), other) << "a linked pane";
    }
}

// A line begun with one click of the line tool and left half-made is dropped by what takes its
// chart away from under it: Escape, another period, another product, the page closed. The tool
// goes back to none, further clicks draw nothing and no line reaches the line file. (The next
// click finished the line on whatever the chart showed then and wrote it into the file.)
TEST_F(ChartLinksTest, ALineHalfMadeIsDroppedByEscapeAPeriodAProductOrThePageClosing) {
    using namespace platform::testinput;
    SaveGoldDayBars();
    enum class End { Escape, Period, Product, Page };
    for (const End end : {End::Escape, End::Period, End::Product, End::Page}) {
        SCOPED_TRACE("how the drawing ends: " + std::to_string(static_cast<int>(end)));
        view().InitDefaultPage();
        platform::PumpPending();
        auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
        ASSERT_TRUE(chart);
        chart->GetKLineWnd().SetPeriod(5, TRUE);
        chart->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
        platform::PumpPending();
        ASSERT_TRUE(chart->GetKLineWnd().HasBars());
        IBusinessWnd::Activate(chart);
        CDrawLineMgr* mgr = &chart->GetLineMgr(DCK_KLINE, 0);
        mgr->DeleteAllLines();
        const CString file = mgr->GetFilePath();
        ASSERT_FALSE(file.IsEmpty());
        const auto click = [&](CKLineView& c, int x, int y) {
            CDrawLineMgr& m = c.GetLineMgr(DCK_KLINE, 0);
            const RECT plot = m.m_pChart->PlotArea(0);
            const POINT o = c.GetScreen().GetWndOrigin(&c.GetKLineWnd());
            const POINT at{o.x + plot.left + x, o.y + plot.top + y};
            const HWND s = c.GetScreen().GetSafeHwnd();
            SendMouse(s, Mouse::Move, Button::None, at);
            SendMouse(s, Mouse::Press, Button::Left, at, MK_LBUTTON);
            SendMouse(s, Mouse::Release, Button::Left, at);
            platform::PumpPending();
        };
        ASSERT_TRUE(chart->RunDrawToolCommand(700));
        click(*chart, 40, 30);
        ASSERT_TRUE(mgr->IsDrawingHalfMade());
        const HWND chartWnd = chart->GetSafeHwnd();

        switch (end) {
            case End::Escape: TypeKey(chart->GetScreen().GetSafeHwnd(), VK_ESCAPE); break;
            case End::Period: chart->GetKLineWnd().SetPeriod(6, TRUE); break;
            case End::Product: chart->ChooseProduct(silver); break;
            case End::Page:
                view().InitDefaultPage();
                platform::PumpPending();
                chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
                ASSERT_TRUE(chart);
                chart->GetKLineWnd().SetPeriod(5, TRUE);
                chart->LoadProduct(gold, static_cast<int>(kMetals), CT_KLINE, 0);
                mgr = &chart->GetLineMgr(DCK_KLINE, 0);
                break;
        }
        platform::PumpPending();
        if (end != End::Page && !(::IsWindow(chartWnd) && CWnd::FromHandle(chartWnd) == chart)) {
            ADD_FAILURE() << "the chart left its pane";
            continue;
        }
        EXPECT_FALSE(mgr->IsDrawingHalfMade());
        EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_NONE) << "the line tool stays chosen";
        if (end == End::Escape) {
            EXPECT_EQ(chart->GetChartType(), CT_KLINE) << "the Escape that drops the line does more";
        }
        click(*chart, 180, 110);
        click(*chart, 200, 60);
        EXPECT_TRUE(mgr->m_lines.empty()) << "a line was drawn";
        CString text;
        CXmlDoc::LoadTextFile(text, nullptr, file.GetString());
        EXPECT_EQ(text.Find(u"<DrawLine"), -1) << "the line file holds a line";
    }
}
