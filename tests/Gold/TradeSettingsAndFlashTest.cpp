// The trade settings (their file and dialog) and the one-click status window on their own: what
// is written, what is asked before faster trading is switched on, and the window's states.
#include "EventWait.h"
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "GoldTestUtil.h"
#include "TextFaults.h"
#include "platform/AppDir.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "controls/SkinImages.h"
#include "lang/TextRes.h"
#include "core/ColorManager.h"
#include "core/Config.h"

namespace {

std::string TradeSettingsAndFlashU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

class TradeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        saved = GetTradeServices();
        TradeServices s = saved;
        s.appDir = [this] { return CString(dir.path().string() + "/"); };
        s.account = [] { return CString(u"81234567"); };
        SetTradeServices(s);
        store = std::make_unique<CTradeData>(&symbols);
    }
    void TearDown() override {
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
        if (flash.GetSafeHwnd()) flash.DestroyWindow();
        platform::PumpPending();
        SetTradeServices(saved);
    }
    std::filesystem::path File() const { return dir.path() / "UserData" / "81234567" / "TradeSetting.ini"; }
    std::string FileText() const {
        std::ifstream f(File());
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    TempDir dir;
    TradeServices saved;
    CInterfaceSymbol symbols;
    std::unique_ptr<CTradeData> store;
    CDlgTradeSetting dlg;
    CDlgFlashTradeShow flash;
};

TEST_F(TradeSettingsTest, AFirstLoginWritesTheDefaultsAndALaterOneKeepsTheFile) {
    EXPECT_FALSE(CDlgTradeSetting::LoadSettings(store.get()));
    const std::string text = FileText();
    for (const char* line : {"TradeMode=0", "CloseMode=0", "IsConstVol=0", "ConstVol=1.00", "LastVol=1.00"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // A file with only the trade section: the lot keys are missing and read as 0.
    {
        std::ofstream f(File(), std::ios::trunc);
        f << "[TradeSet]\nTradeMode=1\nCloseMode=1\n";
    }
    EXPECT_TRUE(CDlgTradeSetting::LoadSettings(store.get()));
    EXPECT_EQ(store->m_TradeSetting.TradeMode, 1);
    EXPECT_EQ(store->m_TradeSetting.CloseMode, 1);
    EXPECT_FALSE(store->m_TradeSetting.IsConstVol);
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.ConstVol, 0.0);
    EXPECT_EQ(FileText(), "[TradeSet]\nTradeMode=1\nCloseMode=1\n") << "an existing file is not rewritten";
}

TEST_F(TradeSettingsTest, FasterTradingIsStoredOnlyAfterTheRiskWarningIsAccepted) {
    CDlgTradeSetting::LoadSettings(store.get());
    dlg.SetStore(store.get());
    int asked = 0, answer = IDCANCEL;
    dlg.SetDisclaimerFn([&] {
        ++asked;
        return answer;
    });
    std::vector<std::string> messages;
    dlg.SetMessageFn([&](const CString& t) { messages.push_back(TradeSettingsAndFlashU8(t)); });
    dlg.ShowSettings();
    ASSERT_TRUE(dlg.IsWindowVisible());
    struct Case {
        int mode, close;
        int answer;
        bool asks;
        int storedMode, storedClose;
    } cases[] = {
        {1, 0, IDCANCEL, true, 0, 0},  // declined: nothing stored
        {1, 0, IDOK, true, 1, 0},      // one click accepted
        {1, 0, IDOK, false, 1, 0},     // unchanged: not asked again
        {0, 0, IDCANCEL, false, 0, 0}, // back to confirm: never asked
        {0, 1, IDOK, true, 0, 1},      // close at once
        {2, 1, IDOK, true, 2, 1},      // double click
    };
    for (const Case& c : cases) {
        asked = 0;
        answer = c.answer;
        dlg.ShowSettings();
        dlg.SetPage1(c.mode, c.close);
        dlg.OnApply();
        EXPECT_EQ(asked != 0, c.asks) << c.mode << "/" << c.close;
        EXPECT_EQ(store->m_TradeSetting.TradeMode, c.storedMode) << c.mode << "/" << c.close;
        EXPECT_EQ(store->m_TradeSetting.CloseMode, c.storedClose) << c.mode << "/" << c.close;
    }
    EXPECT_NE(FileText().find("TradeMode=2"), std::string::npos);
    // Fixed lots without a size are refused with the settings' message and nothing changes.
    dlg.ShowSettings();
    dlg.SetPage2(true, 0.5);
    {
        // The lots box wears the skinned face: the edit part in the box's own colours.
        ASSERT_TRUE(dlg.m_comboLots.m_bSkinned);
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(dlg.m_comboLots.GetSafeHwnd(), image));
        const CRect box(2, 2, image.width - 20, image.height - 2);  // the edit part, not the drop-down button
        EXPECT_GT(image.CountColour(box, dlg.m_comboLots.m_clrBack), box.Width() * box.Height() / 3);
    }
    dlg.m_comboLots.SetWindowText(u"");
    dlg.OnApply();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], TradeSettingsAndFlashU8(LANG_TEXT(11657)));
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(store->m_TradeSetting.IsConstVol);
    dlg.m_comboLots.SetWindowText(u"0.50");
    dlg.OnApply();
    EXPECT_TRUE(store->m_TradeSetting.IsConstVol);
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.ConstVol, 0.5);
    EXPECT_NE(FileText().find("ConstVol=0.50"), std::string::npos);
    // Restore defaults changes only the page shown, and nothing until OK.
    dlg.ShowSettings();
    dlg.OnRestore();
    int mode = -1, close = -1;
    dlg.GetPage1(mode, close);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(close, 0);
    bool fixed = false;
    double lots = 0;
    EXPECT_TRUE(dlg.GetPage2(fixed, lots));
    EXPECT_TRUE(fixed);
    dlg.OnCancelButton();
    EXPECT_EQ(store->m_TradeSetting.TradeMode, 2);
}

TEST_F(TradeSettingsTest, OneClickWindowTakesOneOrderAtATimeAndTimesOut) {
    flash.SetStore(store.get());
    EXPECT_EQ(flash.ShowSending(nullptr), 1) << "nothing to show";
    EXPECT_FALSE(flash.GetSafeHwnd() && flash.IsWindowVisible());
    KVZ3_DATA_ORDER order;
    order.Symbol = u"XAUUSD";
    order.Direction = 1;
    order.Lots = 0.3;
    order.Price = 1950.25;
    flash.SetTimeoutMs(200);
    ASSERT_EQ(flash.ShowSending(&order), 1);
    EXPECT_TRUE(flash.IsWindowVisible());
    EXPECT_TRUE(flash.IsSending());
    EXPECT_EQ(flash.ShowSending(&order), 0) << "the first is still with the gateway";
    flash.OnCloseButton();
    EXPECT_TRUE(flash.IsWindowVisible()) << "Close waits for the answer";
    ASSERT_TRUE(platform::PumpUntil([&] { return !flash.IsSending(); }, kEventWaitMs));
    EXPECT_EQ(flash.GetResultCode(), CDlgFlashTradeShow::kTimeoutResult);
    CRect rc;
    flash.GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), CDlgFlashTradeShow::kTimeoutHeight);
    ASSERT_EQ(flash.ShowSending(&order), 1);
    flash.GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), CDlgFlashTradeShow::kHeight);
    // A refusal shows its text; nothing is remembered for the product.
    flash.ShowResult(nullptr, 39);
    EXPECT_FALSE(flash.IsSuccess());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "UserData" / "81234567" / "OrderInfo.ini"));
    flash.OnCloseButton();
    EXPECT_FALSE(flash.IsWindowVisible());
}

// Both pages in English and Vietnamese and both skins: the restore button and the lots page's
// lines come from the catalogue (no Chinese left in them), and pictures for a person to look at.
TEST_F(TradeSettingsTest, BothPagesSpeakTheInterfacesLanguage) {
    CDlgTradeSetting::LoadSettings(store.get());
    dlg.SetStore(store.get());
    const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(art ? art : "artefacts") + "/tradesettings";
    std::filesystem::create_directories(folder);
    for (int skin : {0, 1}) {
        for (int lang : {2, 3}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
            dlg.ShowSettings();
            ASSERT_TRUE(dlg.IsWindowVisible());
            CString restore;
            dlg.m_btnRestore.GetWindowText(restore);
            EXPECT_EQ(TradeSettingsAndFlashU8(restore), TradeSettingsAndFlashU8(LANG_TEXT(41360))) << lang;
            // The buttons' rounded corners show the window's face, not dark squares.
            for (CPngButtonEx* b : {&dlg.m_btnOk, &dlg.m_btnCancel, &dlg.m_btnRestore}) {
                platform::WindowImage corner;
                ASSERT_TRUE(platform::RenderWindow(b->GetSafeHwnd(), corner));
                EXPECT_EQ(corner.Pixel(0, 0), CColorManager::GetInstance()->GetColor(148)) << "skin " << skin;
            }
            const std::string tag = std::string(lang == 2 ? "en" : "vi") + (skin ? "_white" : "_black");
            for (int page : {1, 2}) {
                dlg.SelectPage(page);
                platform::PumpPending();
                platform::TextWatch watch;
                EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), folder + "/page" + std::to_string(page) + "_" + tag + ".png"));
                EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << tag << " page " << page;
                const auto face = [](CWnd& w) {
                    platform::WindowImage img;
                    EXPECT_TRUE(platform::RenderWindow(w.GetSafeHwnd(), img));
                    return img;
                };
                const auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
                // The tab bar shows the page's tab chosen, in the page's ground, its caption reading.
                ASSERT_EQ(dlg.m_tab.GetCurSel(), page - 1) << tag;
                ASSERT_EQ(dlg.m_tab.m_items.size(), 2u) << tag << ": the bar made again holds its two tabs";
                const platform::WindowImage bar = face(dlg.m_tab), whole = face(dlg);
                CRect tab = dlg.m_tab.m_items[static_cast<std::size_t>(page - 1)].rect;
                tab.DeflateRect(2, 2);
                const COLORREF tabGround = bar.Pixel(tab.left + 1, tab.top + 2);
                const COLORREF pageGround = whole.Pixel(whole.width / 2, whole.height / 2);
                EXPECT_EQ(tabGround, pageGround) << tag << " page " << page << ": the chosen tab opens into the page";
                int ink = 0;
                for (int y = tab.top; y < tab.bottom; ++y)
                    for (int x = tab.left; x < tab.right; ++x) ink += std::abs(luma(bar.Pixel(x, y)) - luma(tabGround)) > 90;
                EXPECT_GT(ink, 20) << tag << " page " << page << ": the chosen tab's caption";
                CRect other = dlg.m_tab.m_items[static_cast<std::size_t>(2 - page)].rect;
                EXPECT_NE(bar.Pixel(other.left + 3, other.top + 3), tabGround) << tag << " page " << page << ": the other tab";
                // The radios stand on the page's ground with their mark 12 pixels in, the chosen
                // one's mark telling it from the others'.
                CRadioEx& chosenRadio = page == 1 ? dlg.m_radioConfirm : dlg.m_radioLastLots;
                CRadioEx& clearRadio = page == 1 ? dlg.m_radioOneClick : dlg.m_radioFixedLots;
                ASSERT_TRUE(chosenRadio.m_bChecked && !clearRadio.m_bChecked);
                const platform::WindowImage on = face(chosenRadio), off = face(clearRadio);
                EXPECT_EQ(on.Pixel(on.width - 2, 1), pageGround) << tag << " page " << page;
                EXPECT_EQ(off.Pixel(off.width - 2, 1), pageGround) << tag << " page " << page;
                int marked = 0, differ = 0, left = 0;
                for (int y = 0; y < on.height; ++y) {
                    for (int x = 12; x < 24; ++x) {
                        marked += std::abs(luma(off.Pixel(x, y)) - luma(pageGround)) > 60;
                        differ += on.Pixel(x, y) != off.Pixel(x, y);
                    }
                    for (int x = 0; x < 12; ++x) left += on.Pixel(x, y) != pageGround || off.Pixel(x, y) != pageGround;
                }
                EXPECT_GT(marked, 20) << tag << " page " << page << ": the radio's ring";
                EXPECT_GT(differ, 4) << tag << " page " << page << ": the chosen radio's dot";
                EXPECT_EQ(left, 0) << tag << " page " << page << ": the mark starts 12 pixels in";
            }
        }
    }
    CColorManager::GetInstance()->m_nSkin = 0;
    CTextRes::GetInstance()->SetLangType(0);
}

// The window wears the skin of the moment: made in one skin, it takes the other at a switch made
// while it shows, and at one made while it is hidden when it shows again; on both pages every
// picture and colour (tabs, radios, buttons, the lots box) is as a window made in that skin draws it.
TEST_F(TradeSettingsTest, TheWindowWearsTheSkinOfTheMoment) {
    using namespace platform::testinput;
    CColorManager* cm = CColorManager::GetInstance();
    CDlgTradeSetting::LoadSettings(store.get());
    dlg.SetStore(store.get());
    cm->m_nSkin = 0;
    dlg.ShowSettings();
    ASSERT_TRUE(dlg.IsWindowVisible());
    const auto differing = [](CWnd& a, CWnd& b) {
        platform::WindowImage one, two;
        EXPECT_TRUE(platform::RenderWindow(a.GetSafeHwnd(), one));
        EXPECT_TRUE(platform::RenderWindow(b.GetSafeHwnd(), two));
        if (one.width != two.width || one.height != two.height) return -1;
        int n = 0;
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x) n += one.Pixel(x, y) != two.Pixel(x, y);
        return n;
    };
    const auto page = [](CDlgTradeSetting& w, int p) {
        const CRect tab = w.m_tab.m_items[static_cast<std::size_t>(p - 1)].rect;
        SendMouse(w.m_tab.GetSafeHwnd(), Mouse::Move, Button::None, tab.CenterPoint(), 0);
        SendClick(w.m_tab.GetSafeHwnd(), tab.CenterPoint());
        platform::PumpPending();
        EXPECT_EQ(w.CurrentPage(), p);
    };
    for (const bool hidden : {false, true, false, true}) {
        const int skin = cm->m_nSkin == 1 ? 0 : 1;
        SCOPED_TRACE(std::string(skin ? "white" : "black") + (hidden ? ", switched while hidden" : ", switched while shown"));
        if (hidden) {
            SendClick(dlg.m_btnCancel.GetSafeHwnd(), POINT{45, 14});
            platform::PumpPending();
            ASSERT_FALSE(dlg.IsWindowVisible());
        }
        // The switch as the skin menu makes it: the colours change and the windows are told.
        cm->m_nSkin = skin;
        CConfig::GetInstance()->NotifySettingsChanged();
        platform::PumpPending();
        if (hidden) dlg.ShowSettings();
        ASSERT_TRUE(dlg.IsWindowVisible());
        CDlgTradeSetting fresh;
        fresh.SetStore(store.get());
        fresh.ShowSettings();
        ASSERT_TRUE(fresh.IsWindowVisible());
        for (int p : {1, 2}) {
            page(dlg, p);
            page(fresh, p);
            EXPECT_EQ(differing(dlg.m_tab, fresh.m_tab), 0) << "tabs, page " << p;
            for (CPngButtonEx* b : {&dlg.m_btnOk, &dlg.m_btnCancel, &dlg.m_btnRestore}) {
                CWnd* other = fresh.GetDlgItem(b->GetDlgCtrlID());
                ASSERT_TRUE(other);
                EXPECT_EQ(differing(*b, *other), 0) << "button " << b->GetDlgCtrlID();
            }
            for (CRadioEx* r : {&dlg.m_radioConfirm, &dlg.m_radioOneClick, &dlg.m_radioCloseAtOnce, &dlg.m_radioLastLots,
                                &dlg.m_radioFixedLots}) {
                if (!r->IsWindowVisible()) continue;
                CWnd* other = fresh.GetDlgItem(r->GetDlgCtrlID());
                ASSERT_TRUE(other);
                EXPECT_EQ(differing(*r, *other), 0) << "radio " << r->GetDlgCtrlID();
            }
            if (p == 2) {
                EXPECT_EQ(differing(dlg.m_comboLots, fresh.m_comboLots), 0) << "lots box";
            }
            EXPECT_EQ(differing(dlg, fresh), 0) << "the whole window, page " << p;
        }
        fresh.DestroyWindow();
        page(dlg, 1);
    }
    cm->m_nSkin = 0;
}

// A person's clicks: a radio pressed becomes the only one of its group, and the tab bar's other
// tab shows the other page.
TEST_F(TradeSettingsTest, ClicksChooseARadioAndThePage) {
    using namespace platform::testinput;
    CDlgTradeSetting::LoadSettings(store.get());
    dlg.SetStore(store.get());
    dlg.ShowSettings();
    ASSERT_TRUE(dlg.IsWindowVisible());
    ASSERT_EQ(dlg.CurrentPage(), 1);
    ASSERT_TRUE(dlg.m_radioConfirm.m_bChecked);
    SendClick(dlg.m_radioDoubleClick.GetSafeHwnd(), POINT{18, 10});
    platform::PumpPending();
    EXPECT_TRUE(dlg.m_radioDoubleClick.m_bChecked);
    EXPECT_FALSE(dlg.m_radioConfirm.m_bChecked);
    EXPECT_FALSE(dlg.m_radioOneClick.m_bChecked);
    EXPECT_TRUE(dlg.m_radioCloseConfirm.m_bChecked) << "the close group keeps its own choice";
    int mode = -1, close = -1;
    dlg.GetPage1(mode, close);
    EXPECT_EQ(mode, 2);
    SendClick(dlg.m_radioCloseAtOnce.GetSafeHwnd(), POINT{18, 10});
    platform::PumpPending();
    dlg.GetPage1(mode, close);
    EXPECT_EQ(close, 1);
    // The lots tab: a move over it, then the press, as the mouse gives them.
    const CRect lotsTab = dlg.m_tab.m_items[1].rect;
    SendMouse(dlg.m_tab.GetSafeHwnd(), Mouse::Move, Button::None, lotsTab.CenterPoint(), 0);
    SendClick(dlg.m_tab.GetSafeHwnd(), lotsTab.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(dlg.CurrentPage(), 2);
    EXPECT_EQ(dlg.m_tab.GetCurSel(), 1);
    EXPECT_TRUE(dlg.m_radioFixedLots.IsWindowVisible());
    EXPECT_FALSE(dlg.m_radioDoubleClick.IsWindowVisible());
    SendClick(dlg.m_radioFixedLots.GetSafeHwnd(), POINT{18, 10});
    platform::PumpPending();
    EXPECT_TRUE(dlg.m_radioFixedLots.m_bChecked);
    EXPECT_FALSE(dlg.m_radioLastLots.m_bChecked);
}

TEST(WaitingWindow, ShowsTheAnimatedPictureWhileWaiting) {
    CDlgWaiting::ShowShared(false);
    EXPECT_EQ(CDlgWaiting::Shared(), nullptr) << "hiding makes nothing";
    CDlgWaiting::ShowShared(true);
    CDlgWaiting* w = CDlgWaiting::Shared();
    ASSERT_TRUE(w && w->IsWindowVisible());
    CRect rc;
    w->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), CDlgWaiting::kSize);
    EXPECT_EQ(rc.Height(), CDlgWaiting::kSize);
    // What it shows: the animation over the whole window, in every quarter of it (a bare white
    // square says nothing).
    const auto picture = [&] {
        platform::WindowImage image;
        EXPECT_TRUE(platform::RenderWindow(w->GetSafeHwnd(), image));
        return image;
    };
    const platform::WindowImage first = picture();
    ASSERT_EQ(first.width, CDlgWaiting::kSize);
    const int half = CDlgWaiting::kSize / 2;
    for (const CRect quarter : {CRect(0, 0, half, half), CRect(half, 0, 2 * half, half), CRect(0, half, half, 2 * half),
                                CRect(half, half, 2 * half, 2 * half)}) {
        const int area = quarter.Width() * quarter.Height();
        EXPECT_GT(area - first.CountColour(quarter, RGB(255, 255, 255)), area / 20)
            << "quarter at " << quarter.left << "," << quarter.top << " is bare";
    }
    EXPECT_TRUE(w->IsAnimating());
    CDlgWaiting::ShowShared(false);
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_FALSE(w->IsAnimating());
    CDlgWaiting::ReleaseShared();
    EXPECT_EQ(CDlgWaiting::Shared(), nullptr);
}

// img/loading.gif has no transparent colour: what the window shows is the file's frames, one after
// the other, over its whole client area (not the bare white under them).
TEST(WaitingWindow, ItsPictureChangesFromFrameToFrame) {
    ASSERT_TRUE(std::filesystem::exists(platform::Utf16ToUtf8((GetAppDir() + u"img/loading.gif").view())));
    CDlgWaiting::ShowShared(true);
    CDlgWaiting* w = CDlgWaiting::Shared();
    ASSERT_TRUE(w && w->IsWindowVisible());
    const auto picture = [&] {
        platform::WindowImage img;
        platform::RenderWindow(w->GetSafeHwnd(), img);
        return img.pixels;
    };
    std::vector<std::vector<std::uint32_t>> seen{picture()};
    ASSERT_EQ(seen.back().size(), static_cast<std::size_t>(CDlgWaiting::kSize * CDlgWaiting::kSize));
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            if (std::vector<std::uint32_t> now = picture(); now != seen.back()) seen.push_back(std::move(now));
            return seen.size() >= 3;
        },
        kEventWaitMs))
        << "the picture changed " << seen.size() - 1 << " times";
    for (const auto& px : seen) {
        const auto white = std::count(px.begin(), px.end(), 0xFFFFFFu);
        EXPECT_LT(white, static_cast<long>(px.size())) << "a frame shows, not the bare window";
    }
    EXPECT_TRUE(w->IsAnimating());
    CDlgWaiting::ShowShared(false);
    EXPECT_FALSE(w->IsAnimating());
    CDlgWaiting::ShowShared(true);
    EXPECT_TRUE(w->IsAnimating()) << "shown again, it plays again";
    CDlgWaiting::ReleaseShared();
}

}  // namespace

namespace {

// Fixed lots are every product's one-click lots while set; switching back to the last traded
// lots gives each product its own again (its preset, then what it last traded).
TEST_F(TradeSettingsTest, FixedLotsStandInForEachProductsOwnLotsUntilSwitchedBack) {
    CDlgTradeSetting::LoadSettings(store.get());
    KVZ3_DATA_SYMBOL gold = TradingSymbol(1, "101", "XAUUSD");
    gold.LotPresets = {0.3, 1, 2};
    KVZ3_DATA_SYMBOL silver = TradingSymbol(2, "102", "XAGUSD");
    silver.LotPresets = {2, 5};
    for (const KVZ3_DATA_SYMBOL& s : {gold, silver}) {
        ASSERT_TRUE(symbols.AddSymbol(s));
        store->AddOrUpdateProduct(s);
    }
    TradeProductEntry* g = store->FindProduct("101");
    TradeProductEntry* s = store->FindProduct("102");
    ASSERT_TRUE(g && s);
    EXPECT_NEAR(g->defaultLots, 0.3, 1e-6);
    EXPECT_NEAR(s->defaultLots, 2, 1e-6);
    dlg.SetStore(store.get());
    dlg.SetDisclaimerFn([] { return IDOK; });
    auto apply = [&](bool fixed, double lots) {
        dlg.ShowSettings();
        dlg.SetPage2(fixed, lots);
        dlg.OnApply();
    };
    apply(true, 0.5);
    EXPECT_DOUBLE_EQ(g->defaultLots, 0.5);
    EXPECT_DOUBLE_EQ(s->defaultLots, 0.5);
    apply(false, 1.0);
    EXPECT_NEAR(g->defaultLots, 0.3, 1e-6) << "gold's own lots come back";
    EXPECT_NEAR(s->defaultLots, 2, 1e-6) << "silver's own lots come back";
    EXPECT_FALSE(store->m_TradeSetting.IsConstVol);
}

}  // namespace
