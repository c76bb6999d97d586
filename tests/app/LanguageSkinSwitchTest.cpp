// A language or skin switch made in the main window reaches every open window: the frame, the
// quote board (its column headers, header row and the area under its rows), the page's charts,
// the status bar's time-zone box and an open dialog, in all four languages and both skins, as the
// rendered pictures show.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "MainView.h"
#include "TopLogoWnd.h"
#include "TradeSessionHooks.h"
#include "TempDir.h"
#include "controls/PngButtonEx.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "GoldTrade.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/TradeData.h"
#include "data/Data.h"
#include "data/ZiXuan.h"
#include "dlg/DialogShowHook.h"
#include "dlg/EditBlockStock.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/LoginWndHolder.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "views/KLineView.h"
#include "views/ReportView.h"

namespace {

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/mainframe";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Light or dark as a person sees it.
// The catalogue as it ships: id to its four languages' texts, in the catalogue's column order.
const std::map<unsigned, std::vector<std::string>>& Catalogue() {
    static const auto texts = [] {
        std::map<unsigned, std::vector<std::string>> out;
        std::ifstream in(std::string(KVZ3_SOURCE_DIR) + "/lang/texts.tsv");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> cells;
            std::stringstream row(line);
            for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
            if (cells.size() >= 5) out[static_cast<unsigned>(std::stoul(cells[0]))] = {cells.begin() + 1, cells.begin() + 5};
        }
        return out;
    }();
    return texts;
}
// The catalogue's text for id in lang (0 simplified, 1 traditional, 2 English, 3 Vietnamese).
std::string Catalogued(unsigned id, int lang) {
    const auto it = Catalogue().find(id);
    return it == Catalogue().end() ? std::string("<no text ") + std::to_string(id) + ">" : it->second[static_cast<std::size_t>(lang)];
}
std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

// The look of a pane as a whole: the median over a grid of points, so that texts, lines and
// buttons on it do not decide.
int MedianLuma(const platform::WindowImage& img, const CRect& rc) {
    std::vector<int> lumas;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) lumas.push_back(Luma(img.Pixel(rc.Width() * i / 6, rc.Height() * j / 6)));
    std::nth_element(lumas.begin(), lumas.begin() + 12, lumas.end());
    return lumas[12];
}

class LanguageSkinSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::OpenFrameStore(dir_.path().string(), u"switch");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        SetSkin(0);
        CStockPublic::GetInstance()->LoadAll();
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        CLoginWndHolder::ResetForTests();
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CStockPublic::GetInstance()->LoadColumnCaptions();
        SetSkin(0);
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
    }
    static void SetSkin(int skin) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
    }
    void Command(UINT id) {
        frame_->SendMessage(WM_COMMAND, id, 0);
        platform::PumpPending();
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(LanguageSkinSwitch, ReachesTheFrameTheBoardAndAnOpenDialog) {
    // The default page: its quote board pane among the page's panes.
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    const std::vector<CReportView*> boards = frame_->PageBoards();
    ASSERT_FALSE(boards.empty());
    CReportView* board = boards.front();
    CGridManager& manager = board->GetGridManager();
    ASSERT_TRUE(manager.InitGridList(CReportView::BoardColumns()));
    CGridCtrl& grid = *manager.GetGrid();
    const int nameCol = manager.FindColumn(8);
    ASSERT_GE(nameCol, 0);
    // The page's chart panes: the K-line view and the tick view beside it.
    std::vector<IBusinessWnd*> charts;
    for (int kind : {BUSINESS_KLINE_VIEW, BUSINESS_TICK_VIEW})
        CMainView::FindBusinessWnds(frame_->m_wndView.GetRoot(), kind, charts);
    ASSERT_FALSE(charts.empty());
    CComboBox& zoneBox = frame_->m_wndStatusBar.TimeZoneBox();
    // An open dialog that follows the language: the disclaimer, modeless.
    CDlgLoginSM* dialog = CLoginWndHolder::GetInstance()->GetLoginSMDlg();
    ASSERT_NE(dialog, nullptr);
    dialog->ApplySkinAndPage();
    dialog->ShowWindow(SW_SHOW);

    std::set<std::string> nameHeaders;
    COLORREF header[2] = {}, under[2] = {};
    for (int lang : {LANG_VIE, LANG_ENG, LANG_CHT, LANG_CHS}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        ASSERT_EQ(CTextRes::GetInstance()->GetLangType(), lang);
        for (int skin : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "language " << lang << " skin " << skin);
            Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
            // The time-zone box follows the skin on the status bar's one-second check.
            frame_->m_wndStatusBar.SendMessage(WM_TIMER, 5, 0);
            // Every header in the language now in force.
            for (int c = 0; c < grid.GetColumnCount(); ++c) {
                const CString caption = CStockPublic::GetInstance()->GetColumnName(static_cast<int>(grid.GetItemData(0, c)));
                EXPECT_EQ(grid.GetItemText(0, c), caption) << "column " << c;
            }
            EXPECT_EQ(grid.GetItemText(0, nameCol), LANG_TEXT(14108));
            nameHeaders.insert(platform::Utf16ToUtf8(grid.GetItemText(0, nameCol).view()));
            // The dialog's texts too.
            CString text;
            dialog->m_btnAgree.GetWindowText(text);
            EXPECT_EQ(text, LANG_TEXT(23544));
            dialog->GetWindowText(text);
            EXPECT_EQ(text, LANG_TEXT(18344));

            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(board->GetSafeHwnd(), img));
            platform::RenderWindowToPng(frame_->GetSafeHwnd(), Artefact("switch_" + std::to_string(lang) + (skin ? "_white" : "_black")));
            CRect g;
            grid.GetWindowRect(&g);
            board->ScreenToClient(&g);
            CRect cell;
            ASSERT_TRUE(grid.GetCellRect(0, nameCol, &cell));
            // The header row's face and the grid's empty area below the (absent) rows.
            header[skin] = img.Pixel(g.left + cell.left + 2, g.top + cell.top + 2);
            under[skin] = img.Pixel(g.left + g.Width() / 2, g.bottom - 6);
            if (skin == 1) {
                EXPECT_GT(Luma(header[skin]), 150) << std::hex << header[skin];
                EXPECT_GT(Luma(under[skin]), 150) << std::hex << under[skin];
            } else {
                EXPECT_LT(Luma(header[skin]), 110) << std::hex << header[skin];
                EXPECT_LT(Luma(under[skin]), 110) << std::hex << under[skin];
            }
            // Charts and the time-zone box take the skin too.
            for (IBusinessWnd* chart : charts) {
                platform::WindowImage pane;
                ASSERT_TRUE(platform::RenderWindow(chart->GetSafeHwnd(), pane));
                CRect rc;
                chart->GetClientRect(&rc);
                const int face = MedianLuma(pane, rc);
                if (skin == 1) {
                    EXPECT_GT(face, 150) << "pane kind " << chart->GetViewKind();
                } else {
                    EXPECT_LT(face, 110) << "pane kind " << chart->GetViewKind();
                }
            }
            // The real/demo account switch in the title strip stays readable on either strip.
            CPngButtonEx& account = frame_->m_wndTitleBar.m_wndTopLogo.m_buttons[CTopLogoWnd::BTN_ACCOUNT];
            platform::WindowImage label;
            ASSERT_TRUE(platform::RenderWindow(account.GetSafeHwnd(), label));
            CRect button;
            account.GetClientRect(&button);
            const int strip = Luma(label.Pixel(1, 1));
            int inked = 0;
            for (int x = 0; x < button.Width(); ++x)
                for (int y = 0; y < button.Height(); ++y) inked += std::abs(Luma(label.Pixel(x, y)) - strip) > 90;
            EXPECT_GT(inked, 10) << "account switch text on strip of luma " << strip;
            platform::WindowImage box;
            ASSERT_TRUE(platform::RenderWindow(zoneBox.GetSafeHwnd(), box));
            CRect zone;
            zoneBox.GetClientRect(&zone);
            const COLORREF face = box.Pixel(zone.right - 4, zone.Height() / 2);
            if (skin == 1) {
                EXPECT_GT(Luma(face), 150) << std::hex << face;
            } else {
                EXPECT_LT(Luma(face), 110) << std::hex << face;
            }
        }
        EXPECT_NE(header[0], header[1]);
        EXPECT_NE(under[0], under[1]);
    }
    // Four languages, four different captions of the name column.
    EXPECT_EQ(nameHeaders.size(), 4u);
}

// An account switch shows the display modes the new account saved: its skin on the frame and the
// board, its chart mode and its rise/fall colours. An account that saved none keeps what is on
// screen, with red rising, and is given those modes.
TEST_F(LanguageSkinSwitch, AnAccountSwitchShowsTheModesTheOtherAccountSaved) {
    platform::SetAppDirOverride(CString(dir_.path().string() + "/"));
    CConfig* config = CConfig::GetInstance();
    const CString account = config->GetAccount(), enc = config->m_strEncPassword;
    const int save = config->m_nSavePassword;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int theme = habit->m_nTheme, chartMode = habit->m_nChartMode, colorMode = habit->m_nUpDownColorMode;
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    const std::vector<CReportView*> boards = frame_->PageBoards();
    ASSERT_FALSE(boards.empty());
    const auto boardLuma = [&] {
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(boards.front()->GetSafeHwnd(), img));
        CRect rc;
        boards.front()->GetClientRect(&rc);
        return MedianLuma(img, rc);
    };
    std::filesystem::create_directories(dir_.path() / "UserData/white4");
    std::filesystem::create_directories(dir_.path() / "UserData/blank");
    const CString white4 = CString(dir_.path().string() + "/UserData/white4/setting.ini");
    platform::WriteProfileString(white4, u"DefaultMode", u"Theme", u"1");
    platform::WriteProfileString(white4, u"DefaultMode", u"ChartMode", u"4");
    platform::WriteProfileString(white4, u"DefaultMode", u"UpDownColorMode", u"1");
    habit->m_nTheme = 0;
    habit->m_nChartMode = 0;
    habit->m_nUpDownColorMode = 0;
    Command(ID_SKIN_FIRST);
    ASSERT_LT(boardLuma(), 110);

    CTradeSessionHooks hooks;
    config->SetLoginInfo(u"white4", CString(), 0);
    hooks.OnAccountSwitched();
    platform::PumpPending();
    EXPECT_EQ(frame_->m_nSkin, 1);
    EXPECT_EQ(CColorManager::GetInstance()->m_nSkin, 1);
    EXPECT_EQ(habit->m_nChartMode, 2);
    EXPECT_EQ(habit->m_nUpDownColorMode, 1);
    EXPECT_GT(boardLuma(), 150);

    config->SetLoginInfo(u"blank", CString(), 0);
    hooks.OnAccountSwitched();
    platform::PumpPending();
    EXPECT_EQ(frame_->m_nSkin, 1);
    EXPECT_EQ(habit->m_nChartMode, 2);
    EXPECT_EQ(habit->m_nUpDownColorMode, 0);
    const CString blank = CString(dir_.path().string() + "/UserData/blank/setting.ini");
    EXPECT_EQ(platform::ProfileString(blank, u"DefaultMode", u"Theme"), CString(u"1"));
    EXPECT_EQ(platform::ProfileString(blank, u"DefaultMode", u"ChartMode"), CString(u"4"));
    EXPECT_EQ(platform::ProfileString(blank, u"DefaultMode", u"UpDownColorMode"), CString(u"0"));

    config->SetLoginInfo(account, enc, save);
    habit->m_nTheme = theme;
    habit->m_nChartMode = chartMode;
    habit->m_nUpDownColorMode = colorMode;
    platform::SetAppDirOverride(CString());
}

// The default database the build ships gives each skin its scheme: the skin switch takes the
// first scheme for the black skin and the third for the white one, and the quote board's and the
// charts' change colours (rise, unchanged, fall) all stand out from the skin's ground.
TEST_F(LanguageSkinSwitch, TheShippedColourSchemesGiveEachSkinReadableChangeColours) {
    std::error_code ec;
    const auto shipped = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "config/defaultconfig.db";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    std::filesystem::create_directories(dir_.path() / "config");
    std::filesystem::copy_file(shipped, dir_.path() / "config/defaultconfig.db");
    CConfig* config = CConfig::GetInstance();
    COLORREF before[kSchemeColours];
    std::copy(std::begin(config->m_aColours), std::end(config->m_aColours), before);
    // A fresh start: no user scheme, the default ones from the shipped file.
    config->m_listUserSchemes.clear();
    ASSERT_EQ(config->LoadDefaultSchemes(), 1);
    ASSERT_EQ(config->m_listDefaultSchemes.size(), 3u);
    EXPECT_EQ(config->m_listDefaultSchemes.front().id, 0);
    EXPECT_EQ(config->m_listDefaultSchemes.back().id, 1);
    for (int skin : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
        const int ground = Luma(CColorManager::GetInstance()->GetColor(48));
        EXPECT_EQ(config->GetChangeColor(1.0f), 0x38BC6Cu);
        EXPECT_EQ(config->GetChangeColor(-1.0f), 0x5543FFu);
        for (float change : {1.0f, 0.0f, -1.0f})
            EXPECT_GT(std::abs(Luma(config->GetChangeColor(change)) - ground), 60) << "change " << change;
        // The volume figures under the chart.
        EXPECT_GT(std::abs(Luma(config->m_aColours[12]) - ground), 100);
    }
    config->m_listDefaultSchemes.clear();
    std::copy(std::begin(before), std::end(before), config->m_aColours);
}

}  // namespace

// What the screen shows after a switch from the menu (the windows' kept pictures, not fresh
// paints), also when a quote's row is drawn at once through the window DC before the switch's
// paint comes: the quote board's header and empty area take the new skin, both ways, and its
// headers are drawn again in the new language.
TEST_F(LanguageSkinSwitch, TheScreenShowsTheSwitchAtOnce) {
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    const std::vector<CReportView*> boards = frame_->PageBoards();
    ASSERT_FALSE(boards.empty());
    CReportView* board = boards.front();
    CGridCtrl& grid = *board->GetGridManager().GetGrid();
    const auto quoteDrawnAtOnce = [&] {
        CClientDC dc(&grid);
        dc.SetPixel(0, grid.GetFixedRowHeight() + 1, dc.GetPixel(0, grid.GetFixedRowHeight() + 1));
    };
    for (int skin : {1, 0, 1}) {
        SCOPED_TRACE(skin);
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        quoteDrawnAtOnce();
        platform::PumpPending();
        platform::WindowImage img;
        ASSERT_TRUE(platform::KeptWindowImage(grid.GetSafeHwnd(), img));
        platform::RenderWindowToPng(frame_->GetSafeHwnd(), Artefact(std::string("skin_at_once_") + (skin ? "white" : "black")));
        CRect cell;
        ASSERT_TRUE(grid.GetCellRect(0, 0, &cell));
        const COLORREF header = img.Pixel(cell.left + 2, cell.top + 2);
        const COLORREF under = img.Pixel(img.width / 2, img.height - 6);
        // The tab strip's scroll arrows, drawn in the skin's picture.
        CPageWnd* tabs = board->GetTabStrip();
        ASSERT_TRUE(tabs && tabs->LeftArrow().GetSafeHwnd());
        platform::WindowImage arrow;
        ASSERT_TRUE(platform::RenderWindow(tabs->LeftArrow().GetSafeHwnd(), arrow));
        long long sum = 0;
        for (int y = 0; y < arrow.height; ++y)
            for (int x = 0; x < arrow.width; ++x) sum += Luma(arrow.Pixel(x, y));
        const long long arrowLuma = arrow.width > 0 && arrow.height > 0 ? sum / (arrow.width * arrow.height) : -1;
        if (skin == 1) {
            EXPECT_GT(Luma(header), 150) << std::hex << header;
            EXPECT_GT(Luma(under), 150) << std::hex << under;
            EXPECT_GT(arrowLuma, 150);
        } else {
            EXPECT_LT(Luma(header), 110) << std::hex << header;
            EXPECT_LT(Luma(under), 110) << std::hex << under;
            EXPECT_LT(arrowLuma, 110);
        }
    }
    // The header row as the screen has it: its words change with each language.
    const auto headerShown = [&] {
        platform::WindowImage img;
        EXPECT_TRUE(platform::KeptWindowImage(grid.GetSafeHwnd(), img));
        std::vector<std::uint32_t> px;
        for (int y = 0; y < grid.GetFixedRowHeight() && y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) px.push_back(img.pixels[static_cast<std::size_t>(y * img.width + x)]);
        return px;
    };
    for (int lang : {LANG_VIE, LANG_ENG, LANG_CHT}) {
        SCOPED_TRACE(lang);
        const std::vector<std::uint32_t> before = headerShown();
        frame_->SendMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(lang), 0);
        quoteDrawnAtOnce();
        platform::PumpPending();
        EXPECT_EQ(grid.GetItemText(0, 0), LANG_TEXT(14108));
        EXPECT_NE(headerShown(), before) << "the headers shown in the new language";
    }
}

// The language chosen from the menu with the page and the trade panel showing:
// each switch reaches them all at once, as the catalogue words it for the new language, and the
// watch-list manager opened then names the default and held lists in that language too.
// The skin chosen from the menu reaches the program's trade settings window, shown or hidden:
// it draws as a window made in that skin (its buttons, tabs, radios and lots box).
TEST_F(LanguageSkinSwitch, TheTradeSettingsWindowWearsTheSkinTheMenuChose) {
    CTradeWindowHost& trade = CGoldTrade::GetInstance()->GetWindowHost();
    trade.ShowTradeSettings();
    CDlgTradeSetting* settings = trade.SettingsDlg();
    ASSERT_TRUE(settings && settings->IsWindowVisible());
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
    for (const auto& [skin, hidden] : {std::pair{1, false}, {0, true}, {1, true}, {0, false}}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin << (hidden ? ", chosen while hidden" : ", chosen while shown"));
        if (hidden) settings->OnCancelButton();
        Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
        ASSERT_EQ(CColorManager::GetInstance()->m_nSkin, skin);
        if (hidden) trade.ShowTradeSettings();
        ASSERT_TRUE(settings->IsWindowVisible());
        CDlgTradeSetting fresh;
        fresh.SetStore(CTradeData::GetInstance());
        fresh.ShowSettings();
        for (int page : {2, 1}) {
            settings->SelectPage(page);
            fresh.SelectPage(page);
            // Neither lots box has the keys: no caret in one of them.
            settings->m_tab.SetFocus();
            platform::PumpPending();
            EXPECT_EQ(differing(*settings, fresh), 0) << "page " << page;
        }
        fresh.DestroyWindow();
    }
    settings->OnCancelButton();
}

TEST_F(LanguageSkinSwitch, EveryOpenWindowTakesTheMenusLanguageAtOnce) {
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    const std::vector<CReportView*> boards = frame_->PageBoards();
    ASSERT_FALSE(boards.empty());
    CReportView* board = boards.front();
    CGridCtrl& grid = *board->GetGridManager().GetGrid();
    const int nameCol = board->GetGridManager().FindColumn(8);
    ASSERT_GE(nameCol, 0);
    auto* kline = dynamic_cast<CKLineView*>(frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(kline);
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(panel && panel->GetSafeHwnd());
    CtrlDll::CGridCtrl2* positions = panel->GetGrid(CDlgIndent::ID_CHICANG);
    ASSERT_TRUE(positions);
    CZiXuan& lists = CData::GetInstance()->GetZiXuan();
    lists.AddBlock(CZiXuan::kHeldBlockName);
    CTradeWindowHost& trade = CGoldTrade::GetInstance()->GetWindowHost();
    trade.ShowTradeSettings();
    CDlgTradeSetting* settings = trade.SettingsDlg();
    ASSERT_TRUE(settings && settings->IsWindowVisible());

    for (int lang : {LANG_VIE, LANG_ENG, LANG_CHT, LANG_VIE}) {
        SCOPED_TRACE(testing::Message() << "language " << lang);
        kvz3test::ChooseLanguage(*frame_, lang);
        ASSERT_EQ(CTextRes::GetInstance()->GetLangType(), lang);
        // The quote board: its name header and the tabs that name the user's lists.
        EXPECT_EQ(U8(grid.GetItemText(0, nameCol)), Catalogued(14108, lang));
        CPageWnd& tabs = *board->GetTabStrip();
        int i = 0, listTabs = 0;
        for (const tagPAGEITEM& page : tabs.GetPageList()) {
            const int at = i++;
            if (page.key != 255) continue;
            const std::string shown = U8(tabs.GetTabCaption(at));
            if (CZiXuan::IsHeldBlock(page.name)) {
                EXPECT_EQ(shown, Catalogued(25784, lang));
            } else if (CZiXuan::IsDefaultBlockName(page.name)) {
                EXPECT_EQ(shown, Catalogued(13764, lang));
            }
            ++listTabs;
        }
        EXPECT_EQ(listTabs, 2) << "My Board and Holdings";
        // The K-line chart's title bar.
        CString caption;
        kline->GetTitleWnd().m_btnIndicator.GetWindowText(caption);
        EXPECT_EQ(U8(caption), Catalogued(10928, lang));
        kline->GetTitleWnd().m_btnPriceLine.GetWindowText(caption);
        EXPECT_EQ(U8(caption), Catalogued(13543, lang));
        // The trade panel: its tabs and the positions list's header.
        EXPECT_EQ(U8(panel->GetTabCaption(CDlgIndent::TAB_POSITIONS)).rfind(Catalogued(8633, lang), 0), 0u)
            << U8(panel->GetTabCaption(CDlgIndent::TAB_POSITIONS));
        EXPECT_EQ(U8(panel->GetTabCaption(CDlgIndent::TAB_EVENTS)), Catalogued(8645, lang));
        EXPECT_EQ(U8(positions->GetItemText(0, 0)), Catalogued(9870, lang));
        // The positions list's close-mode tip (confirmation is the mode here).
        EXPECT_EQ(U8(panel->GetCloseModeTip()), Catalogued(13270, lang));
        // The trade settings window left open: its title, tabs and buttons.
        CString text;
        settings->GetWindowText(text);
        EXPECT_EQ(U8(text), Catalogued(12914, lang));
        ASSERT_EQ(settings->m_tab.m_items.size(), 2u);
        EXPECT_EQ(U8(settings->m_tab.m_items[0].caption), Catalogued(11289, lang));
        EXPECT_EQ(U8(settings->m_tab.m_items[1].caption), Catalogued(11297, lang));
        for (const auto& [button, id] : {std::pair<CWnd*, unsigned>{&settings->m_btnOk, 9230}, {&settings->m_btnCancel, 9234},
                                         {&settings->m_btnRestore, 41360}}) {
            button->GetWindowText(text);
            EXPECT_EQ(U8(text), Catalogued(id, lang));
        }
        // The watch-list manager opened now: the default and held lists in this language.
        std::vector<std::string> named;
        DialogShowHook<CEditBlockStock>::Set([&named](CEditBlockStock& shown) {
            std::thread([&named, self = shown.GetSafeHwnd()] {
                platform::RunOnUiThread([&named, self] {
                    auto* dlg = dynamic_cast<CEditBlockStock*>(CWnd::FromHandle(self));
                    if (!dlg) return;
                    for (int i = 0; i < dlg->m_comboBlock.GetCount(); ++i) {
                        CString n;
                        dlg->m_comboBlock.GetLBText(i, n);
                        named.push_back(U8(n));
                    }
                    dlg->EndDialog(IDCANCEL);
                });
            }).join();
        });
        CEditBlockStock manager(frame_.get());
        manager.DoModal();
        DialogShowHook<CEditBlockStock>::Set(nullptr);
        EXPECT_NE(std::find(named.begin(), named.end(), Catalogued(25784, lang)), named.end());
        EXPECT_EQ(std::find(named.begin(), named.end(), Catalogued(25784, LANG_CHS)), named.end());
        EXPECT_EQ(std::find(named.begin(), named.end(), Catalogued(25788, LANG_CHS)), named.end());
    }
    settings->ShowWindow(SW_HIDE);
}
