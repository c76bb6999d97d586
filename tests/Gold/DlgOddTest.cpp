// The order window: the rules of its inputs as tables, and the window itself over a session window
// with a recording gateway link: what it sends, what it refuses and what a person sees.
#include "EventWait.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <functional>

#include "GoldTestUtil.h"
#include "TextFaults.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "data/DataBase.h"
#include "data/PriceHelpers.h"
#include "platform/AppDir.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"

namespace {

std::string DlgOddU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

constexpr std::int32_t kGold = 0x313031;  // "101"

TEST(OrderInputRules, VolumeCheck) {
    struct Case {
        double v, open, minV, maxV, step;
        bool ok;
        const char* why;
    };
    const Case cases[] = {
        {0.10, 0.01, 0.01, 50, 0.01, true, "a multiple of the step inside the range"},
        {0.015, 0.01, 0.01, 50, 0.01, false, "not a multiple of the step"},
        {0.0, 0.01, 0.01, 50, 0.01, false, "nothing"},
        {0.005, 1, 0.01, 50, 0.005, false, "below the minimum"},
        {60, 1, 0.01, 50, 0.01, false, "above the maximum"},
        {49.995, 1, 0.01, 49.995, 0.01, true, "the maximum passes though off the step"},
        {0.333, 0.333, 0.01, 50, 0.01, true, "the volume the window opened with passes"},
        {0.3, 1, 0.01, 50, 0.0, true, "no step: only the range counts"},
        {-1, 1, 0.01, 50, 0.01, false, "negative"},
    };
    for (const Case& c : cases) {
        CString why;
        EXPECT_EQ(CDlgOdd::CheckVolumeValue(c.v, c.open, c.minV, c.maxV, c.step, &why), c.ok) << c.why;
        if (!c.ok) {
            EXPECT_FALSE(why.IsEmpty()) << c.why;
        }
    }
}

TEST(OrderInputRules, RoundedPriceRange) {
    struct Case {
        int digits;
        double value, upper, lower;
        bool inside;
    };
    const Case cases[] = {
        {2, 1200.004, 1200.00, 1100.0, true},   // within one unit of the next decimal
        {2, 1200.02, 1200.00, 1100.0, false},
        {2, 1099.99, 1200.00, 1100.0, false},
        {2, 50000.12, 50000.12, 49000.0, true},  // large prices keep their last decimal
        {2, 50000.13, 50000.12, 49000.0, false},
        {0, 10, 10, 5, true},
        {5, 1.10001, 1.10000, 1.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDlgOdd::CompareRoundedPrices(c.digits, c.value, c.upper, c.lower), c.inside) << c.value << " in " << c.lower
                                                                                                   << ".." << c.upper;
}

TEST(OrderInputRules, DefaultStopsLieOnOrBeyondTheMinimumDistance) {
    OrderProductFacts f;
    f.known = true;
    f.digits = 2;
    f.minDistance = 0.50;
    struct Case {
        bool buy, stopLoss;
        double ref, want;
    };
    const Case cases[] = {
        {true, true, 1200.37, 1199.80},   // buy SL 1199.87 rounded down
        {true, false, 1200.37, 1200.90},  // buy TP 1200.87 rounded up
        {false, true, 1200.37, 1200.90},  // sell SL above
        {false, false, 1200.37, 1199.80}, // sell TP below
        {true, true, 1200.00, 1199.50},   // already on the grid
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CDlgOdd::DefaultStop(c.buy, c.stopLoss, c.ref, f), c.want, 1e-9) << c.buy << c.stopLoss;
}

TEST(OrderInputRules, DefaultPendingPricesAndBands) {
    EXPECT_DOUBLE_EQ(CDlgOdd::DefaultPendPrice(0, 1200.00, 1199.50, 0.5), 1199.50);  // buy limit under the ask
    EXPECT_DOUBLE_EQ(CDlgOdd::DefaultPendPrice(1, 1200.00, 1199.50, 0.5), 1200.00);  // sell limit over the bid
    EXPECT_DOUBLE_EQ(CDlgOdd::DefaultPendPrice(2, 1200.00, 1199.50, 0.5), 1200.50);  // buy stop over the ask
    EXPECT_DOUBLE_EQ(CDlgOdd::DefaultPendPrice(3, 1200.00, 1199.50, 0.5), 1199.00);  // sell stop under the bid
    OrderProductFacts f;
    f.known = true;
    f.digits = 2;
    f.minDistance = 0.5;
    // A buy's stop loss must lie at least the minimum distance below the price.
    EXPECT_FALSE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_BELOW, 1200.0, 1199.5, f));
    EXPECT_TRUE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_BELOW, 1200.0, 1199.6, f));
    EXPECT_TRUE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_BELOW, 1200.0, 1201.0, f));
    EXPECT_FALSE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_ABOVE, 1200.0, 1300.0, f));
    EXPECT_TRUE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_ABOVE, 1200.0, 1200.4, f));
    f.maxDistance = 50;
    EXPECT_TRUE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_ABOVE, 1200.0, 1300.0, f)) << "beyond the outer distance";
    f.known = false;
    EXPECT_FALSE(CDlgOdd::IsOutsideBand(CDlgOdd::BAND_ABOVE, 1200.0, 1200.1, f)) << "no product: nothing to check against";
    EXPECT_DOUBLE_EQ(CDlgOdd::ParseNumber(u"abc"), 0.0);
    EXPECT_DOUBLE_EQ(CDlgOdd::ParseNumber(u" 12.5"), 12.5);
}

// The order window over a logged-in session window whose gateway link records the requests.
class OrderWindowTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        RegisterSkinImages();
        savedLang = CTextRes::GetInstance()->GetLangType();
        CTextRes::GetInstance()->SetLangType(2);  // English
        TradeServices s = GetTradeServices();
        s.getQuote = [](std::int32_t id, TradeQuote& q) {
            if (id != kGold) return false;
            q.buy = 1200.37;
            q.sell = 1199.87;
            return true;
        };
        s.quoteState = [] { return 1; };
        s.findDictById = [](std::int32_t id, TradeDictEntry& out) {
            if (id != kGold) return false;
            out.id = id;
            out.code = u"XAUUSD";
            out.nameChs = u"黄金";
            out.nameCht = u"黃金";
            out.nameEng = u"Gold";
            out.decimals = 2;
            return true;
        };
        s.dictReceiveCount = [] { return 1u; };
        s.account = [] { return CString(u"81234567"); };
        SetTradeServices(s);
        dlg->SetTradeWindows(windows);
        ConnectAndLogin();
        dlg->OnListVersion(TradeListVersion{});
        KVZ3_DATA_SYMBOL gold = TradingSymbol(1, "101", "XAUUSD");
        gold.MinVolume = 0.01;
        gold.MaxVolume = 50;
        gold.VolumeStep = 0.01;
        gold.StopLevel = 50;
        gold.PipsRatio = 1;
        gold.uRange_ = 30;
        gold.LotPresets = {0.1, 0.5, 1};
        gold.MarginInitial = 1000;
        dlg->OnSymbolListPage({gold}, true, 1, 1, 1);
        link->calls.clear();
        win.SetTrader(dlg.get(), store.get());
        win.SetMessageFn([this](const CString& text, const CString&, UINT, bool) {
            messages.push_back(DlgOddU8(text));
            return IDOK;
        });
        OrderWindowParam p;
        p.code = u"XAUUSD";
        p.productId = kGold;
        p.direction = 1;
        ASSERT_TRUE(win.ShowNewOrder(p));
    }
    void TearDown() override {
        if (win.GetSafeHwnd()) win.DestroyWindow();
        dlg->SetTradeWindows(noWindows);
        CTextRes::GetInstance()->SetLangType(savedLang);
        SessionTest::TearDown();
    }
    void Type(CEdit& e, const char16_t* text) { e.SetWindowText(text); }
    void Tick(CMySkinCheckBox& box) {
        box.SetCheck(TRUE);
        win.SendMessage(box.GetDlgCtrlID() == 8001 ? 1247 : 1248, 0, 0);
    }
    CString Text(const CWnd& w) const {
        CString t;
        w.GetWindowText(t);
        return t;
    }
    // A click on a radio as a person makes it; waits until the window took the type.
    void ClickRadio(CMySkinRadioButton& radio, int wantType) {
        CRect r;
        radio.GetClientRect(&r);
        platform::testinput::SendClick(radio.GetSafeHwnd(), r.CenterPoint());
        ASSERT_TRUE(platform::PumpUntil([&] { return win.m_nPendType == wantType; }, kEventWaitMs)) << wantType;
    }
    CRect ClientRectOf(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        win.ScreenToClient(&r);
        return r;
    }
    std::string Lines() const {
        std::string s;
        for (const CString& l : win.ViewLines()) s += DlgOddU8(l) + "|";
        return s;
    }
    // A standing pending order on gold (type 2 limit, 4 stop; direction 1 buys) of 0.3 lots, in the
    // store; the caller adds its stops and opens the window on it.
    static KVZ3_DATA_ORDER StandingOrder(std::uint32_t id, std::uint8_t direction, std::uint8_t type, double price) {
        KVZ3_DATA_ORDER o;
        o.id = id;
        o.Direction = direction;
        o.Type = type;
        o.Status = 1;
        o.Symbol = u"XAUUSD";
        o.Lots = 0.3;
        o.Price = price;
        return o;
    }

    struct Windows : CNoTradeWindows {
        std::vector<int> pages, webPages;
        void UpdateTradeLines(std::int32_t, std::uint32_t, int, int) override {}
        void ShowTradePanePage(int tab) override { pages.push_back(tab); }
        void OpenWebPage(int code) override { webPages.push_back(code); }
        void OpenServiceUrl() override {}
        void RefreshWebPages() override {}
    } windows;
    CDlgOdd win;
    std::vector<std::string> messages;
    int savedLang = 0;
};

// The trade store's notices reach the open window: a product that comes or goes changes the
// list, and new terms of the window's own product are loaded without losing what was typed.
TEST_F(OrderWindowTest, TheProductListFollowsTheStoresNotices) {
    TradeServices s = GetTradeServices();
    const auto goldOnly = s.findDictById;
    s.findDictById = [goldOnly](std::int32_t id, TradeDictEntry& out) {
        if (id != 0x323031) return goldOnly(id, out);
        out.id = id;
        out.code = u"XAGUSD";
        out.nameEng = u"Silver";
        out.decimals = 3;
        return true;
    };
    // The store's notices are posted to its windows.
    s.postMessage = [](TradeWnd w, UINT msg, WPARAM wp, LPARAM lp) {
        return ::PostMessageW(static_cast<HWND>(w), msg, wp, lp) != FALSE;
    };
    SetTradeServices(s);
    ASSERT_EQ(win.m_comboProduct.GetCount(), 1);
    KVZ3_DATA_SYMBOL silver = TradingSymbol(2, "102", "XAGUSD");
    silver.MaxVolume = 50;
    silver.VolumeStep = 0.01;
    silver.MinVolume = 0.01;
    dlg->OnSymbolCmd(silver, false);
    platform::PumpPending();
    ASSERT_EQ(win.m_comboProduct.GetCount(), 2);
    EXPECT_EQ(win.SelectedSymbolId(), 1u) << "the window's product stays chosen";

    Type(win.m_editVolume, u"0.30");
    KVZ3_DATA_SYMBOL gold = *store->FindSymbolEntry("XAUUSD")->symbol;
    gold.MaxVolume = 20;
    dlg->OnSymbolCmd(gold, true);
    platform::PumpPending();
    EXPECT_DOUBLE_EQ(win.Facts().maxVolume, 20);
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.30");

    dlg->OnSymbolDeleteCmd(2);
    platform::PumpPending();
    EXPECT_EQ(win.m_comboProduct.GetCount(), 1);
    EXPECT_EQ(win.SelectedSymbolId(), 1u);
}

TEST_F(OrderWindowTest, ALanguageChangeRelabelsAndKeepsWhatWasTyped) {
    Type(win.m_editVolume, u"0.70");
    CTextRes::GetInstance()->SetLangType(0);
    win.SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    EXPECT_EQ(Text(win.m_btnMarketTab), CTextRes::GetInstance()->LoadStringW(9194, 1));
    EXPECT_EQ(Text(win.m_btnPendTab), CTextRes::GetInstance()->LoadStringW(26912, 1));
    EXPECT_EQ(Text(win.m_btnOk), CTextRes::GetInstance()->LoadStringW(9230, 1));
    EXPECT_EQ(Text(win.m_editStopLoss), CTextRes::GetInstance()->LoadStringW(11485, 1));
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.70");
    EXPECT_EQ(win.m_comboExpiry.GetCount(), 2);
    // The title names the window's job; the product list names the product in the new language.
    CString caption;
    win.GetWindowText(caption);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(11629, 1));
    CString product;
    win.m_comboProduct.GetLBText(win.m_comboProduct.GetCurSel(), product);
    EXPECT_NE(product.Find(u"黄金"), -1) << DlgOddU8(product);
}

// Pixels of a rectangle within a small distance of a colour (text edges are blended).
int CountNear(const platform::WindowImage& img, const CRect& r, COLORREF c, int tolerance = 40) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = img.Pixel(x, y);
            n += std::abs(GetRValue(p) - GetRValue(c)) <= tolerance && std::abs(GetGValue(p) - GetGValue(c)) <= tolerance &&
                 std::abs(GetBValue(p) - GetBValue(c)) <= tolerance;
        }
    return n;
}

// A point of the body below the rows (the window is folded: nothing is drawn there).
int RowTopForTest(int row) { return 70 + row * 28; }

TEST_F(OrderWindowTest, ASkinChangeRecoloursTheButtons) {
    CColorManager* cm = CColorManager::GetInstance();
    const int saved = cm->m_nSkin;
    for (int skin : {1, 0}) {
        cm->m_nSkin = skin;
        win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        EXPECT_EQ(win.m_btnOk.m_crText, 0xFFFFFFu) << "white on the colour of the side";
        EXPECT_EQ(win.m_btnPendTab.m_crText, skin ? 0x333333u : 0xFFFFFFu) << "the tab not shown";
        EXPECT_EQ(win.m_btnMarketTab.m_crText, 0xFFFFFFu) << "the tab shown, on the accent face";
        // The body takes the skin's colour and the check boxes stand on it with their pictures.
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), image));
        EXPECT_EQ(image.Pixel(30, RowTopForTest(5) + 10), cm->GetColor(107)) << skin;
        EXPECT_EQ(win.m_checkStopLoss.m_crBack, cm->GetColor(107));
        EXPECT_EQ(win.m_checkStopLoss.m_imageList.GetImageCount(), 2);
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/orderdlg";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(win.GetSafeHwnd(), folder + "/market_input_" + (skin ? "white" : "black") + ".png");
    }
    cm->m_nSkin = saved;
}

// The lot presets wear their own picture, the skin's (586 white, 637 black), not the Cancel
// button's, and follow a skin switch at run time.
TEST_F(OrderWindowTest, TheLotPresetsWearThePresetPictureOfTheSkin) {
    CColorManager* cm = CColorManager::GetInstance();
    const int saved = cm->m_nSkin;
    ASSERT_TRUE(win.m_btnPresets[0].IsWindowVisible());
    for (int skin : {1, 0, 1}) {
        cm->m_nSkin = skin;
        win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(win.m_btnPresets[0].GetSafeHwnd(), image));
        const COLORREF face = skin ? RGB(0x9A, 0x9A, 0x9A) : RGB(0x3C, 0x3C, 0x3C);
        const int all = image.width * image.height;
        EXPECT_GT(CountNear(image, CRect(0, 0, image.width, image.height), face, 8), all / 2) << "skin " << skin;
        EXPECT_GT(CountNear(image, CRect(0, 0, image.width, image.height), RGB(255, 255, 255), 60), 3) << "white figures, skin " << skin;
    }
    cm->m_nSkin = saved;
    win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
}

// Every picture button stands on the window's body: the rounded corners of the tabs, OK, Cancel
// and the lot presets show the body, and the details chevron reads on it, in either skin and
// through a skin switch at run time.
TEST_F(OrderWindowTest, ThePictureButtonsStandOnTheWindowsBody) {
    CColorManager* cm = CColorManager::GetInstance();
    const int saved = cm->m_nSkin;
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    ASSERT_TRUE(win.m_btnPresets[0].IsWindowVisible());
    ASSERT_TRUE(win.m_btnExpand.IsWindowVisible());
    for (int skin : {1, 0, 1}) {
        cm->m_nSkin = skin;
        win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        platform::PumpPending();
        const COLORREF body = cm->GetColor(107);
        const struct {
            CPngButtonEx* b;
            const char* name;
        } buttons[] = {{&win.m_btnMarketTab, "market tab"}, {&win.m_btnPendTab, "pending tab"}, {&win.m_btnOk, "OK"},
                       {&win.m_btnCancel, "Cancel"},        {&win.m_btnPresets[0], "preset"},  {&win.m_btnExpand, "details"}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(testing::Message() << "skin " << skin << " " << b.name);
            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(b.b->GetSafeHwnd(), image));
            for (CPoint p : {CPoint(0, 0), CPoint(image.width - 1, 0), CPoint(0, image.height - 1), CPoint(image.width - 1, image.height - 1)})
                EXPECT_EQ(image.Pixel(p.x, p.y), body) << std::hex << "corner " << p.x << "," << p.y;
        }
        // The chevron: a mark that stands out from the body.
        platform::WindowImage chevron;
        ASSERT_TRUE(platform::RenderWindow(win.m_btnExpand.GetSafeHwnd(), chevron));
        int marked = 0;
        for (int y = 0; y < chevron.height; ++y)
            for (int x = 0; x < chevron.width; ++x) marked += std::abs(luma(chevron.Pixel(x, y)) - luma(body)) > 90;
        EXPECT_GT(marked, 6) << "skin " << skin;
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/orderdlg";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(win.GetSafeHwnd(), folder + "/buttons_on_body_" + (skin ? "white" : "black") + ".png");
    }
    cm->m_nSkin = saved;
    win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
}

// The direction radios wear the radio pictures on the window's body in either skin, the chosen
// side's name on its own colour (Buy kind 122, Sell kind 123), through a skin switch at run time.
TEST_F(OrderWindowTest, TheDirectionRadiosTakeTheSkinsColoursAndPictures) {
    CColorManager* cm = CColorManager::GetInstance();
    const int saved = cm->m_nSkin;
    auto look = [&](CMySkinRadioButton& radio, platform::WindowImage& image) {
        platform::PumpPending();
        ASSERT_TRUE(platform::RenderWindow(radio.GetSafeHwnd(), image));
    };
    for (int skin : {1, 0, 1}) {
        SCOPED_TRACE(skin);
        cm->m_nSkin = skin;
        win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        for (bool sell : {true, false}) {
            CMySkinRadioButton& chosen = sell ? win.m_radioSell : win.m_radioBuy;
            CMySkinRadioButton& other = sell ? win.m_radioBuy : win.m_radioSell;
            CRect r;
            chosen.GetClientRect(&r);
            platform::testinput::SendClick(chosen.GetSafeHwnd(), r.CenterPoint());
            ASSERT_TRUE(platform::PumpUntil([&] { return chosen.GetCheck() == 1 && other.GetCheck() == 0; }, kEventWaitMs));
            platform::WindowImage on, off;
            look(chosen, on);
            look(other, off);
            const COLORREF body = cm->GetColor(107), mark = cm->GetColor(sell ? 121 : 120);
            EXPECT_EQ(off.Pixel(off.width - 2, 1), body) << "the unchosen radio stands on the body";
            EXPECT_EQ(on.Pixel(on.width - 2, 1), body);
            EXPECT_GT(CountNear(on, CRect(14, 0, on.width, on.height), mark, 6), 40) << "the chosen side's colour, sell " << sell;
            EXPECT_EQ(CountNear(off, CRect(14, 0, off.width, off.height), mark, 6), 0);
            // The picture: a round mark with a white inside at the left.
            const int top = (on.height - 12) / 2;
            EXPECT_GT(CountNear(off, CRect(0, top, 12, top + 12), RGB(255, 255, 255), 10), 20);
            EXPECT_GT(CountNear(on, CRect(0, top, 12, top + 12), RGB(0x35, 0x99, 0xE3), 10), 3) << "the chosen dot";
        }
    }
    cm->m_nSkin = saved;
    win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
}

TEST_F(OrderWindowTest, OpensWithTheProductsDefaultsAndShowsThePrices) {
    EXPECT_TRUE(win.IsWindowVisible());
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "30") << "the maximum deviation";
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.01") << "fewer than five presets: the minimum volume";
    EXPECT_EQ(DlgOddU8(Text(win.m_btnPresets[0])), "0.1");
    EXPECT_EQ(DlgOddU8(Text(win.m_btnPresets[2])), "1");
    EXPECT_TRUE(win.m_btnPresets[2].IsWindowVisible());
    EXPECT_FALSE(win.m_btnPresets[3].IsWindowVisible());
    win.SendMessage(1628, 0, 0);  // a fourth preset does not exist
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.01");
    win.SendMessage(1626, 0, 0);
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.50");
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "None");
    EXPECT_TRUE(win.m_radioBuy.GetCheck());
    EXPECT_EQ(Lines(), "Buy: 1200.37|Sell: 1199.87|");
    // Ticking the stops writes defaults on the grid beyond the minimum distance of 0.50.
    Tick(win.m_checkStopLoss);
    Tick(win.m_checkTakeProfit);
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "1199.80");
    EXPECT_EQ(DlgOddU8(Text(win.m_editTakeProfit)), "1200.90");
    CDlgOdd::Hints hints = win.InputHints();
    EXPECT_EQ(DlgOddU8(hints.range), "(1200.07 - 1200.67)") << "the ask within 30 points";
    EXPECT_EQ(DlgOddU8(hints.stopLoss), "≤1199.87");
    EXPECT_EQ(DlgOddU8(hints.takeProfit), "≥1200.87");
    win.SendMessage(1246, 0, 0);  // sell
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "1200.40");
    EXPECT_EQ(DlgOddU8(Text(win.m_editTakeProfit)), "1199.30");
    hints = win.InputHints();
    EXPECT_EQ(DlgOddU8(hints.range), "(1199.57 - 1200.17)");
    EXPECT_EQ(DlgOddU8(hints.stopLoss), "≥1200.37");
    EXPECT_EQ(DlgOddU8(hints.takeProfit), "≤1199.37");

    platform::WindowImage image;
    platform::RenderWindow(win.GetSafeHwnd(), image);
    EXPECT_EQ(image.Pixel(0, 0), 0x000000u) << "frame";
    // The prices in the plain colour until the quote moves, then in the move's colour with its
    // arrow, both in the colours a rise and a fall have everywhere else (green up, red down).
    const CRect priceRow(20, 50, 360, 70);
    EXPECT_GT(CountNear(image, priceRow, tradedlg::Colour(176), 20), 10);
    EXPECT_EQ(win.PriceMove(), 0);
    for (int move : {1, -1}) {
        TradeQuote q;
        q.buy = 1200.37 + move * 0.2;
        q.sell = 1199.87 + move * 0.2;
        win.UpdateQuote(kGold, q);
        EXPECT_EQ(win.PriceMove(), move);
        ASSERT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), image));
        EXPECT_GT(CountNear(image, priceRow, tradedlg::Colour(move > 0 ? 174 : 173), 20), 10) << move;
        EXPECT_GT(image.CountColour(priceRow, move > 0 ? RGB(0x2E, 0xB4, 0x4E) : RGB(0xE0, 0x3A, 0x3A)), 10) << move;
        EXPECT_EQ(image.CountColour(priceRow, move > 0 ? RGB(0xE0, 0x3A, 0x3A) : RGB(0x2E, 0xB4, 0x4E)), 0) << move;
    }
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/orderdlg";
    std::filesystem::create_directories(folder);
    platform::RenderWindowToPng(win.GetSafeHwnd(), folder + "/market_input.png");
}

TEST_F(OrderWindowTest, RefusedInputsShowOneMessageAndSendNothing) {
    struct Case {
        const char16_t* deviation;
        const char16_t* volume;
        bool sl;
        const char16_t* slText;
        const char* message;
    };
    const Case cases[] = {
        {u"", u"0.10", false, u"", "Please enter the maximum deviation."},
        {u"31", u"0.10", false, u"", "The value of maximum deviation is 30"},
        {u"10", u"0.015", false, u"", "The range of order size is 0.01 lots to 50.00 lots"},
        {u"10", u"60", false, u"", "The range of order size is 0.01 lots to 50.00 lots"},
        {u"10", u"0.10", true, u"1200.00", "The range of SL in price is "},
    };
    for (const Case& c : cases) {
        messages.clear();
        Type(win.m_editPrice, c.deviation);
        Type(win.m_editVolume, c.volume);
        win.m_checkStopLoss.SetCheck(c.sl);
        win.SendMessage(1247, 0, 0);
        if (c.sl) Type(win.m_editStopLoss, c.slText);
        win.OnSend();
        ASSERT_EQ(messages.size(), 1u) << c.message;
        EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
        EXPECT_EQ(link->Count("PendOrder"), 0);
        EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);
    }
}

TEST_F(OrderWindowTest, MarketOrderIsSentOnceAndItsResultShown) {
    Type(win.m_editVolume, u"0.20");
    Tick(win.m_checkStopLoss);
    win.OnSend();
    win.OnSend();  // a second click while sending is ignored
    ASSERT_EQ(link->Count("PendOrder"), 1);
    const KVZ3_DATA_ORDER& o = link->orders.back();
    EXPECT_EQ(o.Direction, 1);
    EXPECT_EQ(o.Type, 1);
    EXPECT_EQ(o.Status, 1);
    EXPECT_EQ(DlgOddU8(o.Symbol), "XAUUSD");
    EXPECT_DOUBLE_EQ(o.Lots, 0.2);
    EXPECT_DOUBLE_EQ(o.Price, 1200.37);
    EXPECT_EQ(o.Deviation, 30);
    EXPECT_DOUBLE_EQ(o.StopLoss, 1199.80);
    EXPECT_DOUBLE_EQ(o.TakeProfit, 0);
    EXPECT_EQ(o.Flag, 1);
    const TradeRequest* req = store->FindRequest(o.Seq);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->kind, TRADE_REQ_MARKET);
    EXPECT_TRUE(win.IsBusy());
    EXPECT_EQ(DlgOddU8(Text(win.m_btnSending)), "Sending.  ");
    EXPECT_FALSE(win.m_btnOk.IsWindowVisible());

    // The gateway's acknowledgement carries the filled order with its position.
    KVZ3_DATA_ORDER ack = o;
    ack.id = 900;
    ack.PositionID = 77;
    ack.Price = 1200.41;
    ack.OrderTime = 1700000000;
    win.SetOrderDlgOrder(ack);
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_RESULT);
    EXPECT_EQ(win.GetResultCode(), 0);
    // The kind's title, the ticket and its time, the order with its lots, and its stops.
    EXPECT_EQ(Lines(), "Position is opened by market order|Position ID:#77|" + DlgOddU8(FormatUserTime(1700000000)) +
                           "|Buy 0.20 Lot(s)  Gold @1200.41|SL: @1199.80|TP: None|");
    {
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/orderdlg";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(win.GetSafeHwnd(), folder + "/market_result.png");
    }
    EXPECT_EQ(DlgOddU8(Text(win.m_btnOk)), "Back To Trade");
    // Back to trade: a fresh input view.
    win.OnSend();
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);
    EXPECT_TRUE(win.m_btnOk.IsWindowVisible());
}

// A send that finds the trading link down fails where the user sees it: nothing stays registered,
// the window stays on its input, and the same order goes once the link is back.
TEST_F(OrderWindowTest, AnOrderOnADownLinkIsRefusedAndNothingWaitsForIt) {
    Type(win.m_editVolume, u"0.20");
    const std::size_t requests = store->GetRequestCount();
    link->linkUp = false;
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 1);
    EXPECT_EQ(store->FindRequest(link->orders.back().Seq), nullptr);
    EXPECT_EQ(store->GetRequestCount(), requests);
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], DlgOddU8(LANG_TEXT(10697)));
    link->linkUp = true;
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 2);
    EXPECT_TRUE(win.IsBusy());
    EXPECT_EQ(store->GetRequestCount(), requests + 1);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(OrderWindowTest, InputsAreRememberedPerProduct) {
    Type(win.m_editPrice, u"12");
    Type(win.m_editVolume, u"0.40");
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 1);
    win.ShowMarketOrderResult(nullptr, 64);
    win.OnCancelButton();
    const std::string file = dir.Utf8("UserData/81234567/OrderInfo.ini");
    ASSERT_TRUE(std::filesystem::exists(file));
    OrderWindowParam p;
    p.code = u"XAUUSD";
    p.productId = kGold;
    p.direction = 2;
    ASSERT_TRUE(win.ShowNewOrder(p));
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "12");
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.40");
    EXPECT_TRUE(win.m_radioSell.GetCheck());
    // A remembered deviation above today's maximum is cut to it; a volume above the maximum too.
    {
        std::ofstream f(file);
        f << "[XAUUSD]\nBand=99\nHands=1000\nnPips=0\n";
    }
    win.OnCancelButton();
    ASSERT_TRUE(win.ShowNewOrder(p));
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "30");
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "50.00");
}

// The result of a modification names the kind of order modified, and the number under the order
// id's own heading, in every language.
TEST_F(OrderWindowTest, AModifiedStopOrderSaysStopUnderItsOrderId) {
    const struct {
        int lang;
        std::uint8_t type;
        const char* title;
        const char* ticket;
    } cases[] = {
        {2, 4, "Stop order has been modified", "Order ID:#"}, {2, 2, "Limit order has been modified", "Order ID:#"},
        {0, 4, "停损挂单已修改", "订单号：#"},                  {1, 4, "停損掛單已修改", "訂單號：#"},
        {3, 4, "Đã sửa lệnh dừng", "Mã lệnh:#"},             {3, 2, "Đã sửa lệnh giới hạn", "Mã lệnh:#"},
    };
    std::uint32_t id = 4712;
    const int lang = CTextRes::GetInstance()->GetLangType();
    for (const auto& c : cases) {
        CTextRes::GetInstance()->SetLangType(c.lang);
        KVZ3_DATA_ORDER o = StandingOrder(++id, 1, c.type, c.type == 4 ? 1230.00 : 1190.00);
        ASSERT_TRUE(store->AddOrUpdateOrder(&o));
        ASSERT_TRUE(win.ShowModifyOrder(o, -1));
        Type(win.m_editPrice, c.type == 4 ? u"1231.00" : u"1189.00");
        win.OnSend();
        ASSERT_EQ(win.GetSendState(), CDlgOdd::SEND_SENDING) << ::testing::PrintToString(messages);
        KVZ3_DATA_ORDER changed = o;
        changed.Price = c.type == 4 ? 1231.00 : 1189.00;
        win.ShowPendOrderResult(&changed, 0, 1);
        const std::vector<CString> lines = win.ViewLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(DlgOddU8(lines[0]), c.title) << c.lang;
        EXPECT_EQ(DlgOddU8(lines[1]), c.ticket + std::to_string(id)) << c.lang;
        win.OnCancelButton();
    }
    CTextRes::GetInstance()->SetLangType(lang);
}

TEST_F(OrderWindowTest, ModifyingAStandingOrder) {
    KVZ3_DATA_ORDER o = StandingOrder(4711, 2, 2, 1210.00);
    o.StopLoss = 1215.00;
    o.Flag = 1;
    ASSERT_TRUE(store->AddOrUpdateOrder(&o));
    ASSERT_TRUE(win.ShowModifyOrder(o, -1));
    EXPECT_EQ(DlgOddU8(Text(win)), "Modify Order #4711");
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "1210.00");
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.30");
    EXPECT_FALSE(win.m_editVolume.IsWindowEnabled()) << "the volume of a standing order stays";
    EXPECT_TRUE(win.m_radioLimitSell.GetCheck());
    EXPECT_EQ(win.m_comboPendType.GetCurSel(), 1);
    EXPECT_TRUE(win.m_checkStopLoss.GetCheck());
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "1215.00");
    EXPECT_EQ(DlgOddU8(Text(win.m_editTakeProfit)), "None");
    EXPECT_TRUE(win.Shows(4711));
    // Nothing changed: nothing goes out.
    win.OnSend();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Order has not been modified yet.");
    EXPECT_EQ(link->Count("UpdateOrder"), 0);
    // A new price goes out as a modification of the same order.
    Type(win.m_editPrice, u"1211.50");
    win.OnSend();
    ASSERT_EQ(link->Count("UpdateOrder"), 1);
    EXPECT_EQ(link->Count("PendOrder"), 0);
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_SENDING);
    KVZ3_DATA_ORDER changed = o;
    changed.Price = 1211.50;
    win.ShowPendOrderResult(&changed, 0, 1);
    CString first;
    win.m_btnOk.GetWindowText(first);
    EXPECT_EQ(DlgOddU8(first), "View Orders");
    win.OnSend();
    EXPECT_FALSE(win.IsWindowVisible());

    // A stop-loss line dragged on the chart: the stored order keeps its stop, so the dragged one
    // is a change even when nothing else is touched.
    KVZ3_DATA_ORDER dragged = o;
    dragged.StopLoss = 1220.00;
    ASSERT_TRUE(win.ShowModifyOrder(dragged, 5));
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "1220.00");
    messages.clear();
    win.OnSend();
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(link->Count("UpdateOrder"), 2);
    win.ShowPendOrderResult(nullptr, 64, 1);
    win.OnCancelButton();

    // Filled or cancelled meanwhile: refused with its text.
    store->DeleteOrder(o.id);
    ASSERT_TRUE(win.ShowModifyOrder(o, -1));
    Type(win.m_editPrice, u"1212.00");
    messages.clear();
    win.OnSend();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Limit orders canceled or executed, please check");
    EXPECT_EQ(link->Count("UpdateOrder"), 2);
}

TEST_F(OrderWindowTest, AHundredPositionsAndOrdersStopNewOrdersButNotModifications) {
    KVZ3_DATA_ORDER o = StandingOrder(0, 1, 2, 1100);
    o.Lots = 0.1;
    for (std::uint32_t id = 1; id <= 100; ++id) {
        o.id = id;
        ASSERT_TRUE(store->AddOrUpdateOrder(&o));
    }
    win.OnSend();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Open positions and pending orders can not be exceeded 100");
    EXPECT_EQ(link->Count("PendOrder"), 0);
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);
    win.OnCancelButton();
    o.id = 7;
    ASSERT_TRUE(win.ShowModifyOrder(o, -1));
    Type(win.m_editPrice, u"1101.00");
    win.OnSend();
    EXPECT_EQ(link->Count("UpdateOrder"), 1);
}

TEST_F(OrderWindowTest, RefusalAndTimeOutShowTheirTexts) {
    win.OnSend();
    ASSERT_TRUE(win.IsBusy());
    win.ShowMarketOrderResult(nullptr, 64);
    EXPECT_EQ(win.GetSendState(), CDlgOdd::SEND_RESULT);
    EXPECT_EQ(Lines(), "Failed to submit order|" + DlgOddU8(GetRetCodeText(64)) + "|");
    EXPECT_EQ(DlgOddU8(Text(win.m_btnOk)), "Back");
    win.OnSend();
    ASSERT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);

    win.OnSend();
    ASSERT_TRUE(win.IsBusy());
    win.OnTimer(100);  // sixty seconds without an answer
    EXPECT_EQ(win.GetResultCode(), CDlgOdd::kTimeoutResult);
    EXPECT_EQ(Lines().rfind("Operator Timeout|Order submission timeout", 0), 0u) << Lines();
    EXPECT_TRUE(win.m_btnSending.IsWindowVisible());
    EXPECT_TRUE(win.m_btnSending.IsWindowEnabled());
    // A late answer still replaces the time-out view.
    win.ShowMarketOrderResult(nullptr, 64);
    EXPECT_EQ(win.GetResultCode(), 64);
    win.OnCancelButton();
    EXPECT_FALSE(win.IsWindowVisible());
}

TEST_F(OrderWindowTest, PendingOrderSendsItsTypeSideAndExpiry) {
    win.SendMessage(1256, 0, 0);  // pending tab: a buy opens as a buy limit
    EXPECT_EQ(win.m_nOrderKind, 1);
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "1199.87") << "ask - minimum distance";
    EXPECT_TRUE(win.m_radioLimitBuy.GetCheck());
    // The Buy radio of the stop row, clicked.
    ClickRadio(win.m_radioStopBuy, 2);
    EXPECT_TRUE(win.m_radioStopBuy.GetCheck());
    EXPECT_FALSE(win.m_radioLimitBuy.GetCheck());
    EXPECT_EQ(win.m_comboPendType.GetCurSel(), 2);
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "1200.87");
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 1) << ::testing::PrintToString(messages);
    const KVZ3_DATA_ORDER& o = link->orders.back();
    EXPECT_EQ(o.Type, 4);
    EXPECT_EQ(o.Direction, 1);
    EXPECT_EQ(o.Flag, 2) << "weekly";
    EXPECT_DOUBLE_EQ(o.Price, 1200.87);
    EXPECT_EQ(store->FindRequest(o.Seq)->kind, TRADE_REQ_PEND);
    KVZ3_DATA_ORDER ack = o;
    ack.id = 901;
    win.ShowPendOrderResult(&ack, 0, 0);
    EXPECT_EQ(Lines(), "Order Submitted|Order ID:#901||Buy 0.01 Lot(s)  Gold @1200.87|");
}

// With the trade summary switched on, a placed pending order and its modification each start the
// summary afresh with the order's line and the panel's newest order and event lines.
TEST_F(OrderWindowTest, APlacedAndAModifiedPendingOrderWriteTheirSummaryLines) {
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    std::filesystem::create_directories(dir.path() / "app");
    std::filesystem::create_directories(dir.path() / "cwd");
    std::ofstream(dir.Utf8("app/openoutput.txt")) << "";
    platform::SetAppDirOverride(CString((dir.path() / "app").string() + "/"));
    ASSERT_EQ(::chdir((dir.path() / "cwd").c_str()), 0);
    store->m_strLoginAccount = u"81234567";
    auto output = [&] {
        std::ifstream f(dir.Utf8("cwd/output.txt"));
        std::vector<std::string> out;
        for (std::string line; std::getline(f, line);) {
            const std::string marker = "] 交易简述：";
            const auto p = line.find(marker);
            out.push_back(p == std::string::npos ? line : line.substr(p + marker.size()));
        }
        return out;
    };
    win.SendMessage(1256, 0, 0);  // pending tab
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 1) << ::testing::PrintToString(messages);
    KVZ3_DATA_ORDER ack = link->orders.back();
    ack.id = 901;
    win.ShowPendOrderResult(&ack, 0, 0);
    std::vector<std::string> lines = output();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("挂单成功,交易账号=\"81234567\",订单号=\"901\",方向=\"Buy\",", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("仓位动态-挂单,交易账号=\"81234567\",", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("仓位动态-实时动态,交易账号=\"81234567\",", 0), 0u) << lines[2];
    win.OnCancelButton();

    ASSERT_TRUE(store->AddOrUpdateOrder(&ack));
    ASSERT_TRUE(win.ShowModifyOrder(ack, -1));
    Type(win.m_editPrice, u"1190.00");
    win.OnSend();
    ASSERT_EQ(link->Count("UpdateOrder"), 1) << ::testing::PrintToString(messages);
    KVZ3_DATA_ORDER modified = ack;
    modified.Price = 1190.0;
    win.ShowPendOrderResult(&modified, 0, 1);
    lines = output();
    ASSERT_EQ(lines.size(), 3u) << "the modification starts the summary afresh: " << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("挂单成功,交易账号=\"81234567\",订单号=\"901\",", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("价格=\"1190.000000\""), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("仓位动态-挂单,", 0), 0u) << lines[1];
    (void)!::chdir(old);
    platform::SetAppDirOverride(CString());
}

// The list of the four types (kept hidden: the radios are what a person uses) and the radios of the
// two rows choose the same type; a standing order's type cannot be changed.
TEST_F(OrderWindowTest, TheTypeListAndTheRadiosAgreeAndAStandingOrderKeepsItsType) {
    win.SendMessage(1256, 0, 0);  // pending tab
    ASSERT_FALSE(win.m_comboPendType.IsWindowVisible());
    EXPECT_FALSE(win.m_radioBuy.IsWindowVisible()) << "the market side radios give way to the type rows";
    win.m_comboPendType.SetCurSel(3);  // sell stop from the list
    win.SendMessage(WM_COMMAND, MAKEWPARAM(1118, CBN_SELCHANGE), reinterpret_cast<LPARAM>(win.m_comboPendType.GetSafeHwnd()));
    EXPECT_EQ(win.m_nPendType, 3);
    EXPECT_TRUE(win.m_radioStopSell.GetCheck());
    for (CMySkinRadioButton* r : {&win.m_radioLimitBuy, &win.m_radioLimitSell, &win.m_radioStopBuy}) EXPECT_FALSE(r->GetCheck());
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "1199.37") << "bid - minimum distance";
    ClickRadio(win.m_radioLimitSell, 1);
    EXPECT_EQ(win.m_comboPendType.GetCurSel(), 1);
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "1200.37") << "bid + minimum distance";
    ClickRadio(win.m_radioStopSell, 3);
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 1) << ::testing::PrintToString(messages);
    EXPECT_EQ(link->orders.back().Type, 4);
    EXPECT_EQ(link->orders.back().Direction, 2);
    win.ShowPendOrderResult(nullptr, 64, 0);
    win.OnCancelButton();

    const KVZ3_DATA_ORDER o = StandingOrder(4712, 1, 4, 1250.00);
    ASSERT_TRUE(store->AddOrUpdateOrder(&o));
    ASSERT_TRUE(win.ShowModifyOrder(o, -1));
    EXPECT_TRUE(win.m_radioStopBuy.GetCheck());
    EXPECT_FALSE(win.m_comboPendType.IsWindowEnabled());
    CRect r;
    win.m_radioLimitSell.GetClientRect(&r);
    platform::testinput::SendClick(win.m_radioLimitSell.GetSafeHwnd(), r.CenterPoint());
    platform::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(win.m_nPendType, 2);
    EXPECT_FALSE(win.m_radioLimitSell.GetCheck());
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "1250.00");
}

// A standing order whose stops were set in pips opens in pips, and unchanged it is not sent.
TEST_F(OrderWindowTest, AnOrderWithStopsInPipsOpensInPips) {
    KVZ3_DATA_ORDER o = StandingOrder(4713, 2, 2, 1210.00);
    o.PointsFlag = 1;
    o.StopLoss = 1210.50;
    o.StopLossPoints = 50;
    ASSERT_TRUE(store->AddOrUpdateOrder(&o));
    ASSERT_TRUE(win.ShowModifyOrder(o, -1));
    EXPECT_TRUE(win.IsPipsMode());
    EXPECT_TRUE(win.m_checkInPip.GetCheck());
    EXPECT_TRUE(win.m_checkStopLoss.GetCheck());
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "50");
    EXPECT_FALSE(win.m_checkTakeProfit.GetCheck());
    EXPECT_EQ(DlgOddU8(Text(win.m_editTakeProfit)), "None");
    win.OnSend();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Order has not been modified yet.") << "50 pips above 1210.00 is the stored stop";
    // Ten pips more move the stop by 0.10.
    Type(win.m_editStopLoss, u"60");
    win.OnSend();
    ASSERT_EQ(link->Count("UpdateOrder"), 1);
    EXPECT_DOUBLE_EQ(link->updates.back().StopLoss, 1210.60);
}

// What is typed shows at once: the range hint follows the deviation, an input outside what the
// product allows turns red, and a stop's "None" makes way while it has the focus.
TEST_F(OrderWindowTest, TypingRefreshesHintsAndColours) {
    using platform::testinput::TypeText;
    win.m_editPrice.SetFocus();
    win.m_editPrice.SetSel(0, -1);
    TypeText(win.m_editPrice.GetSafeHwnd(), u"5");
    ASSERT_TRUE(platform::PumpUntil([&] { return DlgOddU8(Text(win.m_editPrice)) == "5"; }, kEventWaitMs));
    EXPECT_EQ(DlgOddU8(win.ShownHints().range), "(1200.32 - 1200.42)") << "the buy price 1200.37 give or take 5 points";
    EXPECT_EQ(DlgOddU8(win.ShownHints().margin), DlgOddU8(win.InputHints().margin));

    auto redIn = [&](CWnd& w) {
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), img));
        return CountNear(img, ClientRectOf(w), RGB(255, 0, 0), 60);
    };
    win.SendMessage(1256, 0, 0);  // a buy limit at 1199.87 is allowed
    EXPECT_EQ(redIn(win.m_editPrice), 0);
    win.m_editPrice.SetFocus();
    win.m_editPrice.SetSel(0, -1);
    TypeText(win.m_editPrice.GetSafeHwnd(), u"1300");
    ASSERT_TRUE(platform::PumpUntil([&] { return DlgOddU8(Text(win.m_editPrice)) == "1300"; }, kEventWaitMs));
    EXPECT_GT(redIn(win.m_editPrice), 0) << "a buy limit above the price";
    win.SendMessage(1250, 0, 0);  // the details
    win.m_editPrice.SetWindowText(u"1199.87");
    Tick(win.m_checkStopLoss);
    EXPECT_EQ(redIn(win.m_editStopLoss), 0) << DlgOddU8(Text(win.m_editStopLoss));
    win.m_editStopLoss.SetFocus();
    win.m_editStopLoss.SetSel(0, -1);
    TypeText(win.m_editStopLoss.GetSafeHwnd(), u"1199.80");
    ASSERT_TRUE(platform::PumpUntil([&] { return DlgOddU8(Text(win.m_editStopLoss)) == "1199.80"; }, kEventWaitMs));
    EXPECT_GT(redIn(win.m_editStopLoss), 0) << "a stop loss closer than the minimum distance";
    EXPECT_EQ(DlgOddU8(win.ShownHints().stopLossDistance), "(pips 7)");

    // An emptied stop shows "None" when left and makes way for typing when entered again.
    win.m_editStopLoss.SetWindowText(u"0");
    win.m_editVolume.SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return DlgOddU8(Text(win.m_editStopLoss)) == "None"; }, kEventWaitMs));
    win.m_editStopLoss.SetFocus();
    ASSERT_TRUE(platform::PumpUntil([&] { return Text(win.m_editStopLoss).IsEmpty(); }, kEventWaitMs));
}

// The details fold and open: the window is short without them and tall with them, wider in
// Vietnamese; the stop inputs show only while open.
TEST_F(OrderWindowTest, DetailsFoldAndOpenWithTheWindowSize) {
    struct Case {
        int lang;
        bool expanded;
        int width, height;
    } cases[] = {
        {2, false, CDlgOdd::kWidth, CDlgOdd::kCollapsedHeight},
        {2, true, CDlgOdd::kWidth, CDlgOdd::kExpandedHeight},
        {3, true, CDlgOdd::kWideWidth, CDlgOdd::kExpandedHeight},
        {3, false, CDlgOdd::kWideWidth, CDlgOdd::kCollapsedHeight},
        {0, false, CDlgOdd::kWidth, CDlgOdd::kCollapsedHeight},
    };
    EXPECT_FALSE(win.IsExpanded()) << "folded after it is made";
    for (const Case& c : cases) {
        CTextRes::GetInstance()->SetLangType(c.lang);
        win.ChangeLanguage();
        if (win.IsExpanded() != c.expanded) win.SendMessage(1250, 0, 0);  // the details button
        CRect rc;
        win.GetWindowRect(&rc);
        EXPECT_EQ(rc.Width(), c.width) << c.lang << " " << c.expanded;
        EXPECT_EQ(rc.Height(), c.height) << c.lang << " " << c.expanded;
        EXPECT_EQ(win.m_editStopLoss.IsWindowVisible() != FALSE, c.expanded);
        EXPECT_EQ(win.m_checkInPip.IsWindowVisible() != FALSE, c.expanded);
        // The buttons stay at the bottom of the window.
        CRect ok;
        win.m_btnOk.GetWindowRect(&ok);
        EXPECT_EQ(rc.bottom - ok.bottom, 20);
        // The stop spins answer only while the stops show.
        EXPECT_EQ(win.SpinAt(win.SpinRect(CDlgOdd::SPIN_SL_UP).CenterPoint()), c.expanded ? CDlgOdd::SPIN_SL_UP : -1);
        EXPECT_EQ(win.SpinAt(win.SpinRect(CDlgOdd::SPIN_VOLUME_DOWN).CenterPoint()), CDlgOdd::SPIN_VOLUME_DOWN);
        const std::string tag = std::to_string(c.lang) + (c.expanded ? "-open" : "-folded");
        const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(art ? art : "artefacts") + "/orderwindow";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(win.GetSafeHwnd(), folder + "/details-" + tag + ".png");
    }
    CTextRes::GetInstance()->SetLangType(2);
}

// The four inputs are trade edits whose decimals and ranges follow the order kind, the product
// and the stop mode.
TEST_F(OrderWindowTest, TheInputsTakeTheirDecimalsAndRanges) {
    const OrderProductFacts& f = win.Facts();
    EXPECT_EQ(win.m_editPrice.GetDecimals(), 0) << "market: whole points of deviation";
    EXPECT_DOUBLE_EQ(win.m_editPrice.GetMaximum(), static_cast<double>(f.maxDeviation));
    EXPECT_EQ(win.m_editVolume.GetDecimals(), 2);
    EXPECT_DOUBLE_EQ(win.m_editVolume.GetMaximum(), f.maxVolume);
    EXPECT_EQ(win.m_editStopLoss.GetDecimals(), f.digits);
    EXPECT_DOUBLE_EQ(win.m_editStopLoss.GetMaximum(), 999999.9999);
    win.SendMessage(1256, 0, 0);  // pending tab
    EXPECT_EQ(win.m_editPrice.GetDecimals(), f.digits);
    EXPECT_DOUBLE_EQ(win.m_editPrice.GetMaximum(), 99999.999);
    Tick(win.m_checkStopLoss);
    win.m_checkInPip.SetCheck(TRUE);
    win.SendMessage(1249, 0, 0);
    ASSERT_TRUE(win.IsPipsMode());
    EXPECT_EQ(win.m_editTakeProfit.GetDecimals(), f.pipDecimals);
    EXPECT_DOUBLE_EQ(win.m_editTakeProfit.GetMinimum(), -999999.0);
    win.m_checkInPip.SetCheck(FALSE);
    win.SendMessage(1249, 0, 0);
    EXPECT_DOUBLE_EQ(win.m_editTakeProfit.GetMinimum(), 0.0);
    win.SendMessage(1255, 0, 0);  // market again
    EXPECT_EQ(win.m_editPrice.GetDecimals(), 0);
}

// A market order has no expiry: its margin row and the details button close up under the volume
// row; a pending order shows the expiry list there and the two below it.
TEST_F(OrderWindowTest, OnlyAPendingOrderHasAnExpiryRow) {
    const auto top = [this](CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        win.ScreenToClient(&r);
        return r.top;
    };
    const int step = top(win.m_editVolume) - top(win.m_editPrice);
    ASSERT_GT(step, 0);
    EXPECT_EQ(win.m_nOrderKind, 0);
    EXPECT_FALSE(win.m_comboExpiry.IsWindowVisible());
    EXPECT_EQ(top(win.m_btnExpand), top(win.m_editVolume) + step);
    win.SendMessage(1256, 0, 0);  // pending tab
    EXPECT_TRUE(win.m_comboExpiry.IsWindowVisible());
    EXPECT_EQ(top(win.m_comboExpiry), top(win.m_editVolume) + step);
    EXPECT_EQ(top(win.m_btnExpand), top(win.m_comboExpiry) + step);
    win.SendMessage(1255, 0, 0);  // back to the market tab
    EXPECT_EQ(win.m_nOrderKind, 0);
    EXPECT_EQ(top(win.m_btnExpand), top(win.m_editVolume) + step);
}

// The margin row is drawn again whenever the volume changes, on either tab, with no quote moving
// to repaint the window: typing 1 lot shows the margin of 1 lot, not that of the lots before.
TEST_F(OrderWindowTest, TheMarginRowFollowsTheTypedVolumeOnBothTabs) {
    for (const UINT tab : {1255u, 1256u}) {  // market, pending
        win.SendMessage(tab, 0, 0);
        const struct {
            const char16_t* typed;
            const char* margin;
        } cases[] = {{u"1", "1000.00"}, {u"0.37", "370.00"}, {u"2", "2000.00"}};
        for (const auto& c : cases) {
            win.m_editVolume.SetFocus();
            win.m_editVolume.SendMessage(EM_SETSEL, 0, -1);
            platform::testinput::TypeText(win.m_editVolume.GetSafeHwnd(), c.typed);
            EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), DlgOddU8(CString(c.typed)));
            EXPECT_TRUE(platform::PumpUntil([&] { return DlgOddU8(win.PaintedMargin()) == c.margin; }, kEventWaitMs))
                << (tab == 1255u ? "market: " : "pending: ") << DlgOddU8(CString(c.typed)) << " lots drew " << DlgOddU8(win.PaintedMargin());
        }
    }
}

// One step of each spin and arrow key, from a given text: the market deviation in whole points
// up to its maximum, the volume by its step down to its minimum, the stops by a point (to "0" at
// the bottom) or, in pips, by one pip.
TEST_F(OrderWindowTest, SpinsStepEachInputWithinItsRange) {
    win.SendMessage(1250, 0, 0);
    Tick(win.m_checkStopLoss);
    Tick(win.m_checkTakeProfit);
    struct Case {
        CEdit* edit;
        const char16_t* before;
        int code;
        const char* after;
    } cases[] = {
        {&win.m_editPrice, u"10", CDlgOdd::SPIN_PRICE_UP, "11"},
        {&win.m_editPrice, u"30", CDlgOdd::SPIN_PRICE_UP, "30"},  // the maximum deviation
        {&win.m_editPrice, u"0", CDlgOdd::SPIN_PRICE_DOWN, "0"},
        {&win.m_editVolume, u"0.50", CDlgOdd::SPIN_VOLUME_UP, "0.51"},
        {&win.m_editVolume, u"50.00", CDlgOdd::SPIN_VOLUME_UP, "50.00"},
        {&win.m_editVolume, u"0.05", CDlgOdd::SPIN_VOLUME_DOWN, "0.04"},
        {&win.m_editVolume, u"0.01", CDlgOdd::SPIN_VOLUME_DOWN, "0.01"},
        {&win.m_editVolume, u"0.005", CDlgOdd::SPIN_VOLUME_DOWN, "0.01"},
        {&win.m_editStopLoss, u"1199.50", CDlgOdd::SPIN_SL_DOWN, "1199.49"},
        {&win.m_editStopLoss, u"1199.50", CDlgOdd::SPIN_SL_UP, "1199.51"},
        {&win.m_editStopLoss, u"0.02", CDlgOdd::SPIN_SL_DOWN, "0.01"},
        {&win.m_editStopLoss, u"0.01", CDlgOdd::SPIN_SL_DOWN, "0"},
        {&win.m_editTakeProfit, u"0.02", CDlgOdd::SPIN_TP_DOWN, "0"},  // the take profit's bottom is higher
        {&win.m_editTakeProfit, u"1201.00", CDlgOdd::SPIN_TP_UP, "1201.01"},
    };
    for (const Case& c : cases) {
        Type(*c.edit, c.before);
        win.SpinStep(c.code);
        EXPECT_EQ(DlgOddU8(Text(*c.edit)), c.after) << DlgOddU8(CString(c.before)) << " code " << c.code;
    }
    // The arrow keys step the focused input the same way.
    Type(win.m_editVolume, u"0.50");
    MSG key{win.m_editVolume.GetSafeHwnd(), WM_KEYDOWN, VK_UP, 0};
    win.PreTranslateMessage(&key);
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "0.51");
    key.wParam = VK_DOWN;
    key.hwnd = win.m_editPrice.GetSafeHwnd();
    Type(win.m_editPrice, u"10");
    win.PreTranslateMessage(&key);
    EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), "9");
    // An unticked stop does not move; in pips a stop moves by one pip.
    Type(win.m_editTakeProfit, u"1201.00");
    win.m_checkTakeProfit.SetCheck(FALSE);
    win.SpinStep(CDlgOdd::SPIN_TP_UP);
    EXPECT_EQ(DlgOddU8(Text(win.m_editTakeProfit)), "1201.00");
    win.m_checkInPip.SetCheck(TRUE);
    win.SendMessage(1249, 0, 0);
    Type(win.m_editStopLoss, u"50");
    win.SpinStep(CDlgOdd::SPIN_SL_UP);
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "51");
}

// A spin held down keeps stepping until the button comes up, wherever it comes up (over another
// window too), or until another window takes the mouse.
TEST_F(OrderWindowTest, AHeldSpinRepeatsUntilReleased) {
    using platform::testinput::Button;
    using platform::testinput::Mouse;
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, u"KvzTest", u"", WS_POPUP | WS_VISIBLE, CRect(600, 0, 700, 100), nullptr, 0));
    const CPoint at = win.SpinRect(CDlgOdd::SPIN_VOLUME_UP).CenterPoint();
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"button up on the spin", [&] { SendMouse(win.GetSafeHwnd(), Mouse::Release, Button::Left, at); }},
        {"button up over another window", [&] { SendMouse(other.GetSafeHwnd(), Mouse::Release, Button::Left, POINT{5, 5}); }},
        {"another window takes the mouse", [&] { other.SetCapture(); }},
    };
    for (const auto& c : cases) {
        Type(win.m_editVolume, u"0.10");
        SendMouse(win.GetSafeHwnd(), Mouse::Press, Button::Left, at, MK_LBUTTON);
        // The press is delivered from the queue.
        ASSERT_TRUE(platform::PumpUntil([&] { return DlgOddU8(Text(win.m_editVolume)) == "0.11"; }, kEventWaitMs)) << c.how;
        EXPECT_EQ(CWnd::GetCapture(), &win) << c.how;
        ASSERT_TRUE(platform::PumpUntil([&] { return CDlgOdd::ParseNumber(Text(win.m_editVolume)) >= 0.1299; }, kEventWaitMs)) << c.how;
        c.end();
        const CString released = Text(win.m_editVolume);
        platform::PumpUntil([] { return false; }, 3 * CDlgOdd::kSpinRepeatMs);
        EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), DlgOddU8(released)) << c.how;
        ReleaseCapture();
        EXPECT_EQ(CWnd::GetCapture(), nullptr) << c.how;
    }
}

// Stops in pips: ticking "In Pip" turns the prices into their distance in pips and back; a
// market order sends the prices the pips stand for and the pips themselves; the choice is kept
// per product and comes back with the next order.
TEST_F(OrderWindowTest, PipsModeConvertsStopsSendsTheirPointsAndIsRemembered) {
    win.SendMessage(1250, 0, 0);
    EXPECT_FALSE(win.m_checkInPip.IsWindowEnabled()) << "no stop ticked yet";
    Tick(win.m_checkStopLoss);
    EXPECT_TRUE(win.m_checkInPip.IsWindowEnabled());
    Type(win.m_editStopLoss, u"1199.80");
    win.m_checkInPip.SetCheck(TRUE);
    win.SendMessage(1249, 0, 0);
    ASSERT_TRUE(win.IsPipsMode());
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "57") << "(1200.37 - 1199.80) / 0.01";
    win.m_checkInPip.SetCheck(FALSE);
    win.SendMessage(1249, 0, 0);
    EXPECT_EQ(DlgOddU8(Text(win.m_editStopLoss)), "1199.80");
    win.m_checkInPip.SetCheck(TRUE);
    win.SendMessage(1249, 0, 0);
    // A newly ticked stop starts at the minimum distance, in pips.
    Tick(win.m_checkTakeProfit);
    EXPECT_EQ(DlgOddU8(Text(win.m_editTakeProfit)), "50");
    Type(win.m_editStopLoss, u"80");
    Type(win.m_editTakeProfit, u"120");
    win.OnSend();
    ASSERT_EQ(link->Count("PendOrder"), 1) << ::testing::PrintToString(messages);
    const KVZ3_DATA_ORDER& o = link->orders.back();
    EXPECT_NEAR(o.StopLoss, 1199.57, 1e-9);
    EXPECT_NEAR(o.TakeProfit, 1201.57, 1e-9);
    EXPECT_EQ(o.StopLossPoints, 80);
    EXPECT_EQ(o.TakeProfitPoints, 120);
    EXPECT_EQ(o.PointsFlag, 0);
    // Pips out of the band are refused as the prices they stand for.
    win.ShowMarketOrderResult(nullptr, 64);
    win.OnSend();  // "Back"
    messages.clear();
    Type(win.m_editStopLoss, u"10");
    win.OnSend();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(DlgOddU8(LANG_TEXT(13250)), 0), 0u) << messages[0];
    win.OnCancelButton();
    // The next order of the product opens in pips.
    OrderWindowParam p;
    p.code = u"XAUUSD";
    p.productId = kGold;
    p.direction = 1;
    ASSERT_TRUE(win.ShowNewOrder(p));
    EXPECT_TRUE(win.m_checkInPip.GetCheck());
    EXPECT_TRUE(win.IsPipsMode());
}

// The result view's second button: a look at the new position or order, or the deposit page when
// the money was short; the window stays open for the deposit.
TEST_F(OrderWindowTest, ResultButtonsLeadToThePanelOrTheDepositPage) {
    struct Case {
        int kind;     // 0 market, 1 pending
        int result;
        const char* second;
        int wantPage;  // tab shown, -1 none
        bool wantDeposit, staysOpen;
    } cases[] = {
        {0, 0, "View Position", 0, false, false},
        {1, 0, "View Orders", 1, false, false},
        {0, 39, "Deposit", -1, true, true},
        {0, 64, "Close", -1, false, false},
    };
    for (const Case& c : cases) {
        windows.pages.clear();
        windows.webPages.clear();
        OrderWindowParam p;
        p.code = u"XAUUSD";
        p.productId = kGold;
        p.direction = 1;
        ASSERT_TRUE(win.ShowNewOrder(p));
        if (c.kind == 1) win.SendMessage(1256, 0, 0);  // the pending tab
        win.OnSend();
        ASSERT_TRUE(win.IsBusy()) << c.result;
        if (c.result == 0) {
            KVZ3_DATA_ORDER ack = link->orders.back();
            ack.id = 900 + static_cast<std::uint32_t>(c.kind);
            ack.PositionID = 77;
            if (c.kind == 0) win.SetOrderDlgOrder(ack);
            else win.ShowPendOrderResult(&ack, 0, 0);
        } else if (c.kind == 0) {
            win.ShowMarketOrderResult(nullptr, c.result);
        }
        ASSERT_EQ(win.GetSendState(), CDlgOdd::SEND_RESULT) << c.result;
        EXPECT_EQ(DlgOddU8(Text(win.m_btnCancel)), c.second);
        win.OnCancelButton();
        EXPECT_EQ(windows.pages, c.wantPage < 0 ? std::vector<int>{} : std::vector<int>{c.wantPage}) << c.second;
        EXPECT_EQ(windows.webPages, c.wantDeposit ? std::vector<int>{100} : std::vector<int>{}) << c.second;
        EXPECT_EQ(win.IsWindowVisible() != FALSE, c.staysOpen) << c.second;
        if (c.staysOpen) win.OnSend();  // back to the input view
    }
}

// The result page's buttons hold their captions whole in every language ("Quay lại giao dịch" was
// cut to "Quay lại giao d..."), for a fill and for a refusal, and the input page's pair is back to
// its own size afterwards.
TEST_F(OrderWindowTest, TheResultPagesButtonsShowTheirCaptionsWhole) {
    CRect inputOk;
    win.m_btnOk.GetWindowRect(&inputOk);
    for (int lang : {3, 2, 1, 0}) {
        CTextRes::GetInstance()->SetLangType(lang);
        win.SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        for (int result : {0, 39}) {
            SCOPED_TRACE("language " + std::to_string(lang) + ", result " + std::to_string(result));
            OrderWindowParam p;
            p.code = u"XAUUSD";
            p.productId = kGold;
            p.direction = 1;
            ASSERT_TRUE(win.ShowNewOrder(p));
            win.OnSend();
            ASSERT_TRUE(win.IsBusy());
            if (result == 0) {
                KVZ3_DATA_ORDER ack = link->orders.back();
                ack.id = 950;
                ack.PositionID = 78;
                win.SetOrderDlgOrder(ack);
            } else {
                win.ShowMarketOrderResult(nullptr, result);
            }
            ASSERT_EQ(win.GetSendState(), CDlgOdd::SEND_RESULT);
            platform::WindowImage shown;
            ASSERT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), shown));
            EXPECT_FALSE(win.m_btnOk.IsCaptionCut()) << DlgOddU8(Text(win.m_btnOk));
            EXPECT_FALSE(win.m_btnCancel.IsCaptionCut()) << DlgOddU8(Text(win.m_btnCancel));
            CRect ok, cancel, client;
            win.m_btnOk.GetWindowRect(&ok);
            win.m_btnCancel.GetWindowRect(&cancel);
            win.GetWindowRect(&client);
            EXPECT_EQ(ok.Width(), cancel.Width());
            EXPECT_LT(ok.right, cancel.left);
            EXPECT_GE(ok.left, client.left);
            EXPECT_LE(cancel.right, client.right);
            win.OnSend();  // back to the input view
            ASSERT_EQ(win.GetSendState(), CDlgOdd::SEND_INPUT);
            win.m_btnOk.GetWindowRect(&ok);
            EXPECT_EQ(ok.Width(), inputOk.Width());
        }
    }
    CTextRes::GetInstance()->SetLangType(2);
    win.SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
}

// Runs `check` with the order window in each language and skin, on its pending and its market
// tab, each chosen by a click on it.
template <class Check>
void InEveryLanguageSkinAndTab(CDlgOdd& win, Check&& check) {
    CColorManager* cm = CColorManager::GetInstance();
    for (int lang : {3, 2, 1, 0}) {
        CTextRes::GetInstance()->SetLangType(lang);
        win.SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        for (int skin : {1, 0}) {
            cm->m_nSkin = skin;
            win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
            for (CPngButtonEx* tab : {&win.m_btnPendTab, &win.m_btnMarketTab}) {
                CRect r;
                tab->GetClientRect(&r);
                platform::testinput::SendClick(tab->GetSafeHwnd(), r.CenterPoint());
                platform::PumpPending();
                check(lang, skin, tab == &win.m_btnPendTab);
            }
        }
    }
}

// Every text the order window draws shows whole and apart from its neighbours, in each language
// and skin, on the market and the pending tab, folded and with its details open.
TEST_F(OrderWindowTest, EveryTextShowsWholeInEveryLanguageSkinAndTab) {
    CColorManager* cm = CColorManager::GetInstance();
    const int saved = cm->m_nSkin;
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/orderdlg";
    std::filesystem::create_directories(folder);
    InEveryLanguageSkinAndTab(win, [&](int lang, int skin, bool pending) {
        for (int details = 0; details < 2; ++details) {
            win.SendMessage(1250, 0, 0);  // the details button: open, then fold again
            platform::PumpPending();
            const std::string name = std::to_string(lang) + (skin ? "_white" : "_black") + (pending ? "_pending" : "_market") +
                                     (win.IsExpanded() ? "_details" : "");
            SCOPED_TRACE(name);
            win.Invalidate();
            platform::TextWatch watch;
            ASSERT_TRUE(platform::RenderWindowToPng(win.GetSafeHwnd(), folder + "/texts_" + name + ".png"));
            EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{});
        }
    });
    cm->m_nSkin = saved;
}

// The tab of the order kind shown stands out from the other in both skins, its caption readable
// on its face, and the mark follows a click on the other tab.
TEST_F(OrderWindowTest, TheShownKindsTabStandsOutInBothSkins) {
    CColorManager* cm = CColorManager::GetInstance();
    const int saved = cm->m_nSkin;
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (int skin : {1, 0}) {
        cm->m_nSkin = skin;
        win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        for (CPngButtonEx* shown : {&win.m_btnPendTab, &win.m_btnMarketTab}) {
            CPngButtonEx* other = shown == &win.m_btnPendTab ? &win.m_btnMarketTab : &win.m_btnPendTab;
            CRect r;
            shown->GetClientRect(&r);
            platform::testinput::SendClick(shown->GetSafeHwnd(), r.CenterPoint());
            platform::PumpPending();
            SCOPED_TRACE(testing::Message() << "skin " << skin << (shown == &win.m_btnPendTab ? " pending" : " market"));
            platform::WindowImage on, off;
            ASSERT_TRUE(platform::RenderWindow(shown->GetSafeHwnd(), on));
            ASSERT_TRUE(platform::RenderWindow(other->GetSafeHwnd(), off));
            const COLORREF onFace = on.Pixel(4, on.height / 2), offFace = off.Pixel(4, off.height / 2);
            EXPECT_GT(std::abs(luma(onFace) - luma(offFace)) + std::abs(GetBValue(onFace) - GetBValue(offFace)), 60)
                << std::hex << onFace << " against " << offFace;
            EXPECT_GT(std::abs(luma(shown->m_crText) - luma(onFace)), 90) << "the caption on its face";
            EXPECT_GT(std::abs(luma(other->m_crText) - luma(offFace)), 90) << "the other caption on its face";
        }
    }
    cm->m_nSkin = saved;
}

// The pending order's price row names its side of the market and the default price of its type:
// "≤" under the buy price less the smallest distance for a buy limit, and so on for each type (buy
// 1200.37, sell 1199.87, smallest distance 0.50).
TEST_F(OrderWindowTest, ThePendingPriceRowShowsItsSideAndTheDefaultPrice) {
    auto click = [](CWnd& w) {
        CRect r;
        w.GetClientRect(&r);
        platform::testinput::SendClick(w.GetSafeHwnd(), r.CenterPoint());
        platform::PumpPending();
    };
    click(win.m_btnPendTab);
    ASSERT_EQ(win.m_nOrderKind, 1);
    struct Case {
        CMySkinRadioButton* radio;
        int type;
        const char* hint;
    } cases[] = {{&win.m_radioLimitSell, 1, "≥1200.37"},
                 {&win.m_radioStopBuy, 2, "≥1200.87"},
                 {&win.m_radioStopSell, 3, "≤1199.37"},
                 {&win.m_radioLimitBuy, 0, "≤1199.87"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ClickRadio(*c.radio, c.type);
        EXPECT_EQ(DlgOddU8(win.ShownHints().price), c.hint);
        // The hint is what the row shows, beside the price that defaults to it.
        win.Invalidate();
        platform::TextWatch watch;
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), img));
        int shown = 0, cut = 0;
        for (const platform::DrawnLine& l : watch.Take()) {
            if (DlgOddU8(CString(l.text.c_str())) != c.hint) continue;
            ++shown;
            cut += l.cut;
        }
        EXPECT_GT(shown, 0);
        EXPECT_EQ(cut, 0);
        EXPECT_EQ(DlgOddU8(Text(win.m_editPrice)), std::string(c.hint).substr(3)) << "the price defaults to it";
    }
    // A market order has no such hint.
    click(win.m_btnMarketTab);
    EXPECT_TRUE(win.ShownHints().price.IsEmpty());
}

// The rows are named as the window's layout names them: the tabs "Market" and "Limit", "Product:"
// before the list, the deviation's "Range", "Price:" and "Amount:" on the price and lots rows.
TEST_F(OrderWindowTest, TheRowsAndTabsCarryTheirNames) {
    auto drawn = [&] {
        win.Invalidate();
        platform::TextWatch watch;
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), img));
        std::vector<std::string> lines;
        for (const platform::DrawnLine& l : watch.Take()) lines.push_back(DlgOddU8(CString(l.text.c_str())));
        return lines;
    };
    auto has = [](const std::vector<std::string>& lines, const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(DlgOddU8(Text(win.m_btnMarketTab)), "Market");
    EXPECT_EQ(DlgOddU8(Text(win.m_btnPendTab)), "Limit");
    std::vector<std::string> lines = drawn();
    for (const char* name : {"Product:", "Max Deviation", "Range (", "Amount:"}) EXPECT_TRUE(has(lines, name)) << name;
    EXPECT_FALSE(has(lines, "Lots")) << ::testing::PrintToString(lines);
    win.SendMessage(1256, 0, 0);  // pending tab
    lines = drawn();
    for (const char* name : {"Product:", "Price:", "Amount:"}) EXPECT_TRUE(has(lines, name)) << name;
    EXPECT_FALSE(win.m_comboPendType.IsWindowVisible());
    // The product list stands right of its name.
    CRect list;
    win.m_comboProduct.GetWindowRect(&list);
    win.ScreenToClient(&list);
    EXPECT_GE(list.left, 250);
}

// The lots row: the volume's range stands right of the lots box and its spin, the presets after
// it, all whole and apart, in every language and skin and on both tabs; a long range narrows the
// presets, which still work.
TEST_F(OrderWindowTest, TheLotsRangeStandsInTheLotsRowBeforeThePresets) {
    // The store's notices of new terms are posted to its windows.
    TradeServices s = GetTradeServices();
    s.postMessage = [](TradeWnd w, UINT msg, WPARAM wp, LPARAM lp) {
        return ::PostMessageW(static_cast<HWND>(w), msg, wp, lp) != FALSE;
    };
    SetTradeServices(s);
    KVZ3_DATA_SYMBOL gold = *store->FindSymbolEntry("XAUUSD")->symbol;
    gold.MaxVolume = 1000;
    gold.LotPresets = {0.01, 0.5, 1, 20, 100};
    dlg->OnSymbolCmd(gold, true);
    platform::PumpPending();
    ASSERT_DOUBLE_EQ(win.Facts().maxVolume, 1000);
    CColorManager* cm = CColorManager::GetInstance();
    const int savedSkin = cm->m_nSkin;
    InEveryLanguageSkinAndTab(win, [&](int lang, int skin, bool pending) {
        SCOPED_TRACE(std::to_string(lang) + (skin ? " white" : " black") + (pending ? " pending" : " market"));
        win.Invalidate();
        platform::TextWatch watch;
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(win.GetSafeHwnd(), img));
        const std::vector<platform::DrawnLine> lines = watch.Take();
        std::vector<platform::DrawnLine> range;
        for (const platform::DrawnLine& l : lines)
            if (DlgOddU8(CString(l.text.c_str())) == "(0.01-1000)") range.push_back(l);
        ASSERT_EQ(range.size(), 1u) << "the range is drawn once";
        EXPECT_FALSE(range[0].cut);
        const CRect box = ClientRectOf(win.m_editVolume);
        const CRect at = range[0].box;
        EXPECT_GE(at.CenterPoint().y, box.top) << "in the lots row";
        EXPECT_LE(at.CenterPoint().y, box.bottom);
        EXPECT_GE(at.left, box.right + 12) << "right of the box and its spin";
        CRect client;
        win.GetClientRect(&client);
        int left = at.right;
        for (CPngButtonEx& preset : win.m_btnPresets) {
            ASSERT_TRUE(preset.IsWindowVisible());
            const CRect p = ClientRectOf(preset);
            EXPECT_GE(p.left, left) << "after the range and the preset before";
            EXPECT_LE(p.right, client.right - 4) << "inside the window";
            EXPECT_GE(p.Width(), 20);
            left = p.right;
        }
        EXPECT_EQ(kvz3test::TextFaults(lines), std::vector<std::string>{});
    });
    cm->m_nSkin = savedSkin;
    win.SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
    // The narrowed presets still set the lots when clicked.
    CRect r;
    win.m_btnPresets[4].GetClientRect(&r);
    platform::testinput::SendClick(win.m_btnPresets[4].GetSafeHwnd(), r.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(DlgOddU8(Text(win.m_editVolume)), "100.00");
    // Back to a short range: the presets stand closer to the box again.
    const int wide = ClientRectOf(win.m_btnPresets[0]).left;
    gold.MaxVolume = 50;
    dlg->OnSymbolCmd(gold, true);
    platform::PumpPending();
    EXPECT_LT(ClientRectOf(win.m_btnPresets[0]).left, wide);
}

}  // namespace
