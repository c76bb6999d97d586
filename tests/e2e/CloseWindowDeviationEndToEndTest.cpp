// The close window against a demo broker that keeps deviations: the deviation typed in the window
// decides whether a close goes through when the market moved between the quote and the fill; the
// window's price row carries the rise and fall pictures, its ".." tip, and every text of the
// single and the batch close is in the interface's language (pictures in both skins, English and
// Vietnamese).
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <filesystem>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "TradeWindowHost.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Profile.h"
#include "platform/DamagedFiles.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/MarketData.h"
#include "views/DeepReportWnd.h"
#include "views/TradeCell.h"
#include "outside/zpconnect/ZpProtocol.h"
#include <fstream>
#include <sstream>
#include <thread>
#include <cmath>
#include <chrono>
#include "platform/Utf.h"
#include "sim/gateway/GatewayServer.h"

namespace {

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

bool HasHan(const CString& s) {
    for (char16_t c : s.view())
        if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
    return false;
}

class Host : public CTradeWindowHost {
public:
    std::vector<std::string> messages;
    int ShowMessage(const CString& text, const CString&, UINT, bool) override {
        messages.push_back(U8(text));
        return IDOK;
    }
};

class CloseDeviationE2E : public DemoTradeFixture {
protected:
    void SetUp() override {
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(31));
        // Deviations are served and kept from the first symbol list on.
        gateway->SetMaxDeviation(200);
        ASSERT_NO_FATAL_FAILURE(LogIn(&host, 2));
        ASSERT_TRUE(WaitForGoldSymbol());
    }
    void TearDown() override {
        for (CWnd* w : std::initializer_list<CWnd*>{host.CloseDlg(), host.StopDlg(), host.FlashDlg()})
            if (w && w->GetSafeHwnd()) w->DestroyWindow();
        StopBroker();
        CColorManager::GetInstance()->m_nSkin = 0;
        CTextRes::GetInstance()->SetLangType(0);
    }
    _st_Data2_Pos OpenByOneClick(double lots) {
        CTradeData* store = CTradeData::GetInstance();
        const std::size_t before = store->GetPositionCount();
        EXPECT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 200, lots));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending() && store->GetPositionCount() > before; }, kEventWaitMs));
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        store->CopyPositions(positions);
        return positions.empty() ? _st_Data2_Pos{} : positions.rbegin()->second;
    }
    bool Held(std::uint32_t id) {
        _st_Data2_Pos p;
        return CTradeData::GetInstance()->GetPositionById(id, p);
    }
    // Types the deviation into the close window and clicks OK, as a person does.
    void TypeDeviationAndConfirm(CDlgPingCang* close, const char16_t* deviation) {
        close->m_editDeviation.SetWindowText(u"");
        close->m_editDeviation.SetFocus();
        platform::testinput::TypeText(close->m_editDeviation.GetSafeHwnd(), deviation);
        CRect ok;
        close->m_btnOk.GetClientRect(&ok);
        platform::testinput::SendClick(close->m_btnOk.GetSafeHwnd(), {ok.CenterPoint().x, ok.CenterPoint().y});
    }
    std::string Folder() {
        const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(art ? art : "artefacts") + "/closewindow";
        std::filesystem::create_directories(folder);
        return folder;
    }

    Host host;
};

// The market moves 30 points against the close between the window's quote and the fill: a close
// sent with deviation 0 is refused ("price has changed") and the position stays; the same close
// with 100 typed goes through.
TEST_F(CloseDeviationE2E, TheTypedDeviationDecidesWhetherAMovedCloseGoesThrough) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    gateway->SetFillSlip(30);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    EXPECT_DOUBLE_EQ(close->m_editDeviation.GetMaximum(), 200.0) << "the broker's largest deviation";
    TypeDeviationAndConfirm(close, u"0");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), static_cast<int>(sim::GatewayServer::kPriceChanged));
    EXPECT_TRUE(Held(pos.id));
    close->OnCancelButton();

    dlg->CancelOrderOrClose(gold, pos.id, 0);
    ASSERT_TRUE(close->IsWindowVisible());
    TypeDeviationAndConfirm(close, u"100");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), 0);
    EXPECT_TRUE(platform::PumpUntil([&] { return !Held(pos.id); }, kEventWaitMs));
    int typed = -1;
    for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
        if (o.Type == 8 && (o.PositionID == pos.id || o.SecondID == pos.id)) typed = o.Deviation;
    EXPECT_EQ(typed, 100);
    close->OnCancelButton();
}

// The price row shows the move's picture beside each price once the quote moved; the spot under
// the amount's label carries the ".." tip; the single and the batch close speak the interface's
// language, in both skins.
TEST_F(CloseDeviationE2E, PicturesTipAndTextsOfTheCloseWindow) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    CString tip;
    close->DotsTip().GetText(tip, close, 1);
    EXPECT_EQ(U8(tip), "..");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->PriceMarker() != 0; }, kEventWaitMs)) << "no quote moved";
    // The picture stands right of the sell price's text: red for a rise, green for a fall.
    platform::WindowImage image;
    ASSERT_TRUE(platform::RenderWindow(close->GetSafeHwnd(), image));
    int marked = 0;
    for (int y = 52; y < 68; ++y)
        for (int x = 160; x < 240; ++x) {
            const COLORREF c = image.Pixel(x, y);
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            if ((r > 0xC0 && g < 0x60 && b < 0x60) || (g > 0xA0 && r < 0x60 && b < 0x80)) ++marked;
        }
    EXPECT_GT(marked, 8);
    close->OnCancelButton();

    const std::string folder = Folder();
    for (int skin : {0, 1}) {
        for (int lang : {2, 3}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            host.ChangeSkin();
            host.ChangeLanguage();
            const std::string tag = std::string(lang == 2 ? "en" : "vi") + (skin ? "_white" : "_black");
            dlg->CancelOrderOrClose(gold, pos.id, 0);
            ASSERT_TRUE(close->IsWindowVisible());
            CString title;
            close->GetWindowText(title);
            EXPECT_FALSE(HasHan(title)) << tag << " " << U8(title);
            platform::RenderWindowToPng(close->GetSafeHwnd(), folder + "/close_" + tag + ".png");
            close->OnCancelButton();
            dlg->OpenBatchClose(U8(pos.Symbol), true);
            ASSERT_TRUE(close->IsBatch());
            close->GetWindowText(title);
            EXPECT_EQ(U8(title), U8(LANG_TEXT(41348))) << tag;
            EXPECT_FALSE(HasHan(title)) << tag;
            for (CWnd* radio : {static_cast<CWnd*>(&close->m_radioBuyPositions), static_cast<CWnd*>(&close->m_radioSellPositions)}) {
                CString t;
                radio->GetWindowText(t);
                EXPECT_FALSE(t.IsEmpty() || HasHan(t)) << tag << " " << U8(t);
            }
            for (const CString& line : close->BatchViewLines()) EXPECT_FALSE(HasHan(line)) << tag << " " << U8(line);
            platform::RenderWindowToPng(close->GetSafeHwnd(), folder + "/batch_" + tag + ".png");
            close->OnCancelButton();
        }
    }
}

// A second login after the broker changed its largest deviation takes the new one, although the
// symbol list of the first login is in the cache; a one-click close by single click then goes
// with the deviation typed for the product earlier and gets through a market that moved less,
// and the day's log says what was sent.
TEST_F(CloseDeviationE2E, TheBrokersLargestDeviationOutlivesTheCachedListAndOneClickCloseSendsTheTypedOne) {
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_EQ(store->FindProduct("101")->symbol->uRange_, 200);
    gateway->SetMaxDeviation(100);
    // A new start of the program: new session objects, an empty store, the same user folder.
    const int symbolAsks = gateway->RequestsSeen(zpconnect::REQ_GROUP_SYMBOL_LIST);
    login.reset();
    CGoldTrade::GetInstance()->Release();
    store->ClearAll();
    login = std::make_unique<CDemoAutoLogin>();
    ASSERT_NO_FATAL_FAILURE(LogIn(&host, 2));
    ASSERT_TRUE(WaitForGoldSymbol());
    EXPECT_EQ(store->FindProduct("101")->symbol->uRange_, 100) << "the cached list of the other deviation is not taken";
    EXPECT_GT(gateway->RequestsSeen(zpconnect::REQ_GROUP_SYMBOL_LIST), symbolAsks);

    SetLogLevel(LOG_LEVEL_EVENT);
    ASSERT_TRUE(SetLogFileName(u"closes.txt"));
    std::filesystem::create_directories(dir.path() / "log");
    // 5 typed into the close window is taken (not cut to 1) and remembered for gold (the
    // one-click orders remember theirs too, so both positions are opened first).
    const _st_Data2_Pos typed = OpenByOneClick(0.10);
    const _st_Data2_Pos quick = OpenByOneClick(0.10);
    dlg->CancelOrderOrClose(gold, typed.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    EXPECT_DOUBLE_EQ(close->m_editDeviation.GetMaximum(), 100.0);
    host.messages.clear();
    TypeDeviationAndConfirm(close, u"5");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(close->GetResultCode(), 0);
    close->OnCancelButton();

    // One click closes at once: the market moved 3 points, within the 5 remembered.
    store->m_TradeSetting.CloseMode = 1;
    gateway->SetFillSlip(3);
    TradeQuote q;
    ASSERT_TRUE(GoldQuote(gold, q));
    dlg->CancelOrderOrClose(gold, quick.id, 0, true, q.sell);
    ASSERT_TRUE(platform::PumpUntil([&] { return !Held(quick.id); }, kEventWaitMs)) << ::testing::PrintToString(host.messages);
    store->m_TradeSetting.CloseMode = 0;
    gateway->SetFillSlip(0);
    int sent = -1;
    for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
        if (o.Type == 8 && o.PositionID == quick.id) sent = o.Deviation;
    EXPECT_EQ(sent, 5);
    std::ifstream in(U8(GetLogFilePath()));
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    const std::string line = "close sent: posid=" + std::to_string(quick.id) + ",volume=0.10,";
    const auto at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("deviation=5 (largest 100)", at), std::string::npos) << log.substr(at, 200);
    SetLogLevel(0);
    if (close->IsWindowVisible()) close->OnCancelButton();
}

// A depth tile's one-click buy goes with the deviation the order window would send for the
// product (the remembered one, else the broker's largest), so a small move does not refuse it.
TEST_F(CloseDeviationE2E, ADepthTilesOneClickBuyCarriesTheDeviationSetting) {
    CTradeData* store = CTradeData::GetInstance();
    QuoteRecord rec;
    ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(gold, &rec, nullptr, false));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzTest", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 300), nullptr, 0));
    CDeepReportWnd depth;
    ASSERT_TRUE(depth.Create(CRect(0, 0, 640, 300), &parent, &parent));
    const DepthBlock block{u"", static_cast<std::int32_t>(rec.Key())};
    depth.SetBlock(4, &block);
    depth.UpdateRptMarketData(block, true);
    CTradeCell* tile = nullptr;
    for (CTradeCell* t : depth.ActiveTiles())
        if (t->Current().productId == gold) tile = t;
    ASSERT_TRUE(tile);
    CTradeCell::GetHooks().addTrade = [](std::int32_t id, int direction, int range, double lots) {
        return CGoldTrade::GetInstance()->AddTrade(id, direction, range, lots);
    };
    store->m_TradeSetting.TradeMode = 1;
    tile->ApplyTradeSettings();
    gateway->SetFillSlip(30);
    auto buyByClick = [&] {
        const std::size_t before = store->GetPositionCount();
        const CPoint buy(tile->m_rect.left + tile->Rects().buyArea.right - 10, tile->m_rect.top + tile->Rects().buyArea.top + 10);

        // The pointer comes over the button first, as a person's does.
        platform::testinput::SendMouse(depth.TileHostWnd()->GetSafeHwnd(), platform::testinput::Mouse::Move,
                                       platform::testinput::Button::None, buy, 0);
        platform::testinput::SendClick(depth.TileHostWnd()->GetSafeHwnd(), buy);
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && flash->IsWindowVisible() && !flash->IsSending(); }, kEventWaitMs));
        const bool opened = store->GetPositionCount() > before;
        if (flash) flash->ShowWindow(SW_HIDE);
        return opened;
    };
    auto lastDeviation = [&] {
        int d = -1;
        for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
            if (o.Type == 1) d = o.Deviation;
        return d;
    };
    // Nothing remembered: the broker's largest, 200; the 30-point move is within it.
    EXPECT_TRUE(buyByClick());
    EXPECT_EQ(lastDeviation(), 200);
    // 50 remembered for gold (as the order window keeps it): within it again.
    const CString file = TradeUserFilePath(u"OrderInfo.ini");
    std::filesystem::create_directories(std::filesystem::path(U8(file)).parent_path());
    platform::WriteProfileString(file, u"XAUUSD", u"Band", u"50");
    EXPECT_TRUE(buyByClick());
    EXPECT_EQ(lastDeviation(), 50);
    // 10 remembered: the move is past it and the broker refuses, as it would the order window's.
    platform::WriteProfileString(file, u"XAUUSD", u"Band", u"10");
    EXPECT_FALSE(buyByClick());
    EXPECT_EQ(lastDeviation(), 10);
    EXPECT_EQ(host.FlashDlg()->GetResultCode(), static_cast<int>(sim::GatewayServer::kPriceChanged));
    gateway->SetFillSlip(0);
    CTradeCell::GetHooks() = CTradeCell::Hooks{};
    store->m_TradeSetting.TradeMode = 0;
    depth.DestroyWindow();
    parent.DestroyWindow();
}

// A TradeSetting.ini whose fixed lots are no number, met at the login against the broker.
class DamagedTradeSettingsE2E : public DemoTradeFixture {
protected:
    void SetUp() override {
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(31));
        platform::ResetDamagedNotes();
    }
    void TearDown() override {
        CTradeCell::GetHooks() = CTradeCell::Hooks{};
        CTradeData::GetInstance()->m_TradeSetting = TradeSettingBlock{};
        if (host.FlashDlg() && host.FlashDlg()->GetSafeHwnd()) host.FlashDlg()->DestroyWindow();
        StopBroker();
        CTextRes::GetInstance()->SetLangType(0);
    }
    Host host;
};

// Fixed one-click lots of "abc" read as the C runtime reads them: 0.0, no fixed lots at all. A
// depth tile's one-click buy then goes into the broker's book with gold's own one-click lots (its
// first lot preset, 0.01), not with a lot; the trade mode is the file's, and the file is kept
// aside as it was and told.
TEST_F(DamagedTradeSettingsE2E, AOneClickBuyAfterDamagedFixedLotsGoesInWithTheProductsOwnLots) {
    const std::filesystem::path folder = dir.path() / "UserData" / sim::GatewayServer::kDemoLogin;
    std::filesystem::create_directories(folder);
    const std::string damaged =
        "[TradeSet]\r\nTradeMode=1\r\nCloseMode=0\r\n[VOLSet]\r\nIsConstVol=1\r\nConstVol=abc\r\nLastVol=1.00\r\n";
    std::ofstream(folder / "TradeSetting.ini", std::ios::binary) << damaged;
    ASSERT_NO_FATAL_FAILURE(LogIn(&host, 2));
    ASSERT_TRUE(WaitForGoldSymbol());
    CTradeData* store = CTradeData::GetInstance();
    EXPECT_EQ(store->m_TradeSetting.TradeMode, 1);
    EXPECT_TRUE(store->m_TradeSetting.IsConstVol);
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.ConstVol, 0.0);
    // The copy kept aside beside it, as the file was.
    std::string kept;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("TradeSetting.ini.damaged-", 0) == 0) {
            std::ifstream in(e.path(), std::ios::binary);
            kept = std::string(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_EQ(kept, damaged) << "the copy kept aside";

    QuoteRecord rec;
    ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(gold, &rec, nullptr, false));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzTest", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 300), nullptr, 0));
    CDeepReportWnd depth;
    ASSERT_TRUE(depth.Create(CRect(0, 0, 640, 300), &parent, &parent));
    const DepthBlock block{u"", static_cast<std::int32_t>(rec.Key())};
    depth.SetBlock(4, &block);
    depth.UpdateRptMarketData(block, true);
    CTradeCell* tile = nullptr;
    for (CTradeCell* t : depth.ActiveTiles())
        if (t->Current().productId == gold) tile = t;
    ASSERT_TRUE(tile);
    CTradeCell::GetHooks().addTrade = [](std::int32_t id, int direction, int range, double lots) {
        return CGoldTrade::GetInstance()->AddTrade(id, direction, range, lots);
    };
    tile->ApplyTradeSettings();
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    const std::size_t before = gateway->Book().Positions(account.accountId).size();
    const CPoint buy(tile->m_rect.left + tile->Rects().buyArea.right - 10, tile->m_rect.top + tile->Rects().buyArea.top + 10);
    platform::testinput::SendMouse(depth.TileHostWnd()->GetSafeHwnd(), platform::testinput::Mouse::Move,
                                   platform::testinput::Button::None, buy, 0);
    platform::testinput::SendClick(depth.TileHostWnd()->GetSafeHwnd(), buy);
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->Book().Positions(account.accountId).size() > before; }, kEventWaitMs));
    const std::vector<_st_Data2_Pos> book = gateway->Book().Positions(account.accountId);
    const auto newest = std::max_element(book.begin(), book.end(), [](const _st_Data2_Pos& a, const _st_Data2_Pos& b) { return a.id < b.id; });
    ASSERT_NE(newest, book.end());
    EXPECT_DOUBLE_EQ(newest->Lots, 0.01) << "gold's first lot preset, not the 1.00 a default would trade";
    CDlgFlashTradeShow* flash = host.FlashDlg();
    EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending(); }, kEventWaitMs));
    depth.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace

// The expected profit is the one of the price the window shows, in the same repaint: the window
// takes the feed's newest quote, while the store's product entry is priced by a notice still
// waiting in the queue (the panel's row follows it a moment later).
TEST_F(CloseDeviationE2E, TheExpectedProfitIsThatOfTheShownPrice) {
    const _st_Data2_Pos pos = OpenByOneClick(1.00);
    ASSERT_NE(pos.id, 0u);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    const TradeProductEntry* entry = CTradeData::GetInstance()->FindProductById(gold);
    ASSERT_TRUE(entry && entry->symbol);
    const double contract = entry->symbol->ContractSize;
    const bool buy = pos.Direction == 1;
    for (int round = 0; round < 4; ++round) {
        // Not pumping: the feed's thread stores the quote, the trade store's notice waits.
        const double entryPrice = buy ? entry->sell : entry->buy;
        TradeQuote q;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
        while (!(tradesvc::GetQuote(gold, q) && std::fabs((buy ? q.sell : q.buy) - entryPrice) > 1e-9) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        const double shown = buy ? q.sell : q.buy;
        ASSERT_GT(std::fabs(shown - entryPrice), 1e-9) << "the quote never moved";
        close->SendMessage(WM_TIMER, CDlgPingCang::kQuoteTimer, 0);
        const std::vector<CString> lines = close->ViewLines();
        ASSERT_EQ(lines.size(), 4u);
        // The price line shows the sell and the buy price; the last line the expected profit.
        std::istringstream prices(U8(lines[1]).substr(U8(LANG_TEXT(12569)).size()));
        double sell = 0, buyPrice = 0;
        prices >> sell >> buyPrice;
        EXPECT_NEAR(buy ? sell : buyPrice, shown, 0.005) << U8(lines[1]);
        const double expected = std::round((buy ? shown - pos.OpenPrice : pos.OpenPrice - shown) * contract * pos.Lots * 100) / 100;
        const std::string profitLine = U8(lines[3]);
        const double profit = std::stod(profitLine.substr(profitLine.rfind(' ') + 1));
        EXPECT_NEAR(profit, expected, 0.005) << "at " << shown << " opened " << pos.OpenPrice << ": " << profitLine;
        platform::PumpPending();
    }
    close->OnCancelButton();
}
