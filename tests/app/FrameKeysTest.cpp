// The keyboard wizard in the main window, driven by typed keys: what each kind of text lists, and
// what Enter does with the chosen entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FrameFixture.h"
#include "DLGKeyAngel.h"
#include "MainFrm.h"
#include "TempDir.h"
#include "VelmoraApp.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "core/LangPublic.h"
#include "data/DataTestUtil.h"
#include "data/DataTradeBridge.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "DlgHotKey.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgSysSetting.h"
#include "HotKeys.h"
#include "TradeWindowHost.h"
#include "web/DlgReportHtml.h"
#include "lang/TextRes.h"
#include "platform/Keyboard.h"
#include "platform/LayeredWindow.h"
#include "formula/CFormularContent.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "views/DeepReportWnd.h"
#include "views/FenbiView.h"
#include "views/ReportPane.h"
#include "views/RecordingBoardActions.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

namespace {

std::string FrameKeysArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/frame";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string FrameKeysU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

class FrameKeysTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        RegisterSkinImages();
        CDorvane::GetInstance()->SetBaseDir(dir_.path().string());
        CDorvane::GetInstance()->OpenDb(u"wizard");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CConfig::GetInstance()->LoadHotKeys();
        CConfig::GetInstance()->RefreshTexts();
        std::vector<DictItem> items = {MakeDictItem("101", "XAUUSD", 0x080301, 2, "现货黄金", "Spot Gold"),
                                       MakeDictItem("102", "XAGUSD", 0x080301, 3, "现货白银", "Spot Silver"),
                                       MakeDictItem("103", "6001", 0x080301, 2, "六零零一", "Six"),
                                       MakeDictItem("104", "16", 0x080301, 2, "十六", "Sixteen"),
                                       MakeDictItem("105", "6002", 0x080301, 2, "六零零二", "Other company")};
        savedServices_ = GetTradeServices();
        InstallDataTradeServices();
        TradeServices ts = GetTradeServices();
        ts.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(ts);
        LoadDict(items);
        // The trading side offers all but the last product.
        for (const char* id : {"101", "102", "103", "104"}) {
            const KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 2);
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);
        }
        auto* macd = new CFormularContent();
        macd->name = u"MACDX";
        macd->source = u"c";
        CData::GetInstance()->GetKLineData().AddFormular(macd);
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->MoveWindow(0, 0, 1280, 800);
        frame_->ShowWindow(SW_SHOW);
        frame_->SetForegroundWindow();
        frame_->CreateKeyWizard();
        // Keys pass the application's pre-translation as in the running program.
        platform::SetAppPreTranslate([this](MSG* m) { return app_.PreTranslateMessage(m); });
        platform::PumpPending();
        actions_ = std::make_unique<RecordingBoardActions>();
    }
    void TearDown() override {
        platform::SetAppPreTranslate(nullptr);
        actions_.reset();
        CDLGKeyAngel::GetHooks().applyIndicator = nullptr;
        CDlgSysSetting::SetShowHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        if (CFormularContent* f = CData::GetInstance()->GetKLineData().FindFormular(u"MACDX"))
            CData::GetInstance()->GetKLineData().RemoveFormular(f);
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
        CTradeData::GetInstance()->ClearProducts();
        SetTradeServices(savedServices_);
        DataFixture::TearDown();
    }
    CDLGKeyAngel& Wizard() { return *frame_->GetKeyAngel(); }
    // Types text the way a person does: the first key in the main window opens the wizard, the
    // rest goes into its search line.
    void Type(const char16_t* text) {
        using namespace platform::testinput;
        frame_->SetForegroundWindow();
        platform::PumpPending();
        EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd());
        const char16_t first[2] = {text[0], 0};
        UINT vk = text[0];
        if (vk >= u'a' && vk <= u'z') vk -= 32;
        TypeKey(frame_->m_wndView.GetSafeHwnd(), vk, first);
        platform::PumpPending();
        if (text[1]) TypeText(Wizard().Wizard().Edit().GetSafeHwnd(), text + 1);
        platform::PumpPending();
    }
    void Enter() {
        platform::testinput::TypeKey(Wizard().Wizard().Edit().GetSafeHwnd(), VK_RETURN);
        platform::PumpPending();
    }
    std::vector<std::string> Column0() {
        std::vector<std::string> out;
        CCustomListCtrl& list = Wizard().Wizard().List();
        for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(FrameKeysU8(list.GetItemText(i, 0)));
        return out;
    }
    std::string Selected() {
        CCustomListCtrl& list = Wizard().Wizard().List();
        const int sel = list.GetNextItem(-1, LVNI_SELECTED);
        return sel < 0 ? std::string() : FrameKeysU8(list.GetItemText(sel, 0));
    }
    void Hide() {
        Wizard().Dismiss();
        platform::PumpPending();
    }
    CVelmoraApp app_;
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<RecordingBoardActions> actions_;
    std::vector<std::pair<std::int32_t, int>>& opened() { return actions_->charts; }
    TradeServices savedServices_;
};

TEST_F(FrameKeysTest, TypingOpensTheWizardAndListsHotKeysFormulasAndProducts) {
    ASSERT_NE(frame_->GetKeyAngel(), nullptr);
    EXPECT_FALSE(Wizard().IsWindowVisible());
    struct Case {
        const char16_t* typed;
        std::vector<std::string> list;
        std::string selected;
    };
    const Case cases[] = {
        // A digit: the hot key "6+ENTER" by its name, then products whose codes hold a 6, by number.
        {u"6", {"日线", "16", "6001"}, "日线"},
        {u"600", {"6001"}, "6001"},
        // Letters: code, then pinyin initials of the Chinese name.
        {u"xau", {"XAUUSD"}, "XAUUSD"},
        {u"xhby", {"XAGUSD"}, "XAGUSD"},
        // A formula name; the exact product code wins the selection.
        {u"macd", {"MACDX"}, "MACDX"},
        {u"16", {"16"}, "16"},
        {u"d", {"任意周期", "MACDX", "XAGUSD", "XAUUSD"}, "任意周期"},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_TRUE(Wizard().IsWindowVisible()) << FrameKeysU8(c.typed);
        EXPECT_EQ(Column0(), c.list) << FrameKeysU8(c.typed);
        EXPECT_EQ(Selected(), c.selected) << FrameKeysU8(c.typed);
        Hide();
    }
    // The wizard sits at the bottom right of the main window, 170 x 230.
    Type(u"x");
    CRect frameRc, wizardRc;
    frame_->GetClientRect(&frameRc);
    frame_->ClientToScreen(&frameRc);
    Wizard().GetWindowRect(&wizardRc);
    EXPECT_EQ(wizardRc.right, frameRc.right);
    EXPECT_EQ(wizardRc.bottom, frameRc.bottom);
    EXPECT_EQ(wizardRc.Width(), 170);
    EXPECT_EQ(wizardRc.Height(), 230);
}

// In English the products are found by a piece of their names too, whatever its case.
TEST_F(FrameKeysTest, ProductsAreFoundByTheirNamesInEnglish) {
    kvz3test::ChooseLanguage(*frame_, LANG_ENG);
    frame_->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    // The fixture's data store is not started: the dictionary hears the language as the started
    // store's hook would tell it.
    CData::GetInstance()->GetDict().OnLanguageChanged(LANG_ENG);
    platform::PumpPending();
    struct Case {
        const char16_t* typed;
        std::vector<std::string> list;
    };
    const Case cases[] = {{u"sil", {"XAGUSD"}}, {u"Gold", {"XAUUSD"}}, {u"spot", {"XAUUSD", "XAGUSD"}}, {u"qqq", {}}};
    for (const Case& c : cases) {
        Type(c.typed);
        std::vector<std::string> got = Column0();
        std::vector<std::string> want = c.list;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << FrameKeysU8(c.typed);
        Hide();
    }
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    frame_->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    CData::GetInstance()->GetDict().OnLanguageChanged(LANG_CHS);
    platform::PumpPending();
}

// The first key opens the wizard and gives it the keyboard; the window system may still send the
// keys typed right after it to the main window. Typed back to back (nothing handled in between)
// or with the queue run between keys, every key reaches the search line in order.
TEST_F(FrameKeysTest, KeysTypedWhileTheWizardOpensReachItInOrder) {
    using namespace platform::testinput;
    for (const bool pumpBetween : {false, true}) {
        SCOPED_TRACE(pumpBetween ? "queue run between keys" : "back to back");
        actions_->charts.clear();
        frame_->SetForegroundWindow();
        platform::PumpPending();
        const HWND owner = frame_->m_wndView.GetSafeHwnd();
        for (const char16_t c : std::u16string_view(u"XAG")) {
            const char16_t one[2] = {c, 0};
            TypeKey(owner, c, one, kShift);
            if (pumpBetween) platform::PumpPending();
        }
        platform::PumpPending();
        ASSERT_TRUE(Wizard().IsWindowVisible());
        CString text;
        Wizard().Wizard().Edit().GetWindowText(text);
        EXPECT_EQ(FrameKeysU8(text), "XAG");
        EXPECT_EQ(Selected(), "XAGUSD");
        // Enter comes the same way, to the window the typing began in.
        TypeKey(owner, VK_RETURN);
        platform::PumpPending();
        ASSERT_EQ(opened().size(), 1u);
        EXPECT_EQ(opened()[0].first, PackId("102"));
        EXPECT_FALSE(Wizard().IsWindowVisible());
    }
}

TEST_F(FrameKeysTest, EnterOpensTheProductOrRunsTheHotKey) {
    Type(u"xag");
    Enter();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].first, PackId("102"));
    EXPECT_EQ(opened()[0].second, -1) << "each chart keeps its own type";
    EXPECT_FALSE(Wizard().IsWindowVisible()) << "the entry carried out, the wizard goes";
    EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd()) << "the keyboard is the main window's again";

    // An indicator needs an active K-line view: on the empty page nothing happens.
    int applied = 0;
    CDLGKeyAngel::GetHooks().applyIndicator = [&](CWnd*, const CString&) { ++applied; };
    Type(u"macdx");
    Enter();
    EXPECT_EQ(applied, 0);
    Hide();

    // A hot key typed with ENTER runs its action: system settings moved to "9+ENTER".
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList())
        if (r->id == 16) std::char_traits<char16_t>::copy(r->key, u"9+ENTER", 8);
    int settings = 0;
    CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
        ++settings;
        dlg.EndDialog(IDCANCEL);
    });
    Type(u"9");
    EXPECT_EQ(Selected(), "系统设置");
    Enter();
    platform::PumpPending();
    EXPECT_EQ(settings, 1);
}

// On a chart, Enter on an indicator puts it on the chart; the wizard then goes and the keys are
// the chart's again, as after Esc: the next digit opens the wizard anew.
TEST_F(FrameKeysTest, AnIndicatorChosenWithEnterIsAppliedAndTheKeysComeBack) {
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* chart = frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_NE(chart, nullptr);
    IBusinessWnd::Activate(chart);
    platform::PumpPending();
    std::vector<std::string> applied;
    CDLGKeyAngel::GetHooks().applyIndicator = [&](CWnd*, const CString& name) { applied.push_back(FrameKeysU8(name)); };
    Type(u"macdx");
    Enter();
    ASSERT_EQ(applied, std::vector<std::string>{"MACDX"});
    EXPECT_FALSE(Wizard().IsWindowVisible()) << "the indicator applied, the wizard goes";
    EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd());
    const auto focusInChart = [&] {
        for (HWND h = ::GetFocus(); h; h = ::GetParent(h))
            if (h == chart->GetSafeHwnd()) return true;
        return false;
    };
    EXPECT_TRUE(focusInChart()) << "the keyboard is the chart's";
    // Esc takes the wizard away the same way; typing goes on in the main window.
    Type(u"m");
    ASSERT_TRUE(Wizard().IsWindowVisible());
    platform::testinput::TypeKey(Wizard().Wizard().Edit().GetSafeHwnd(), VK_ESCAPE, u"\x1b");
    platform::PumpPending();
    EXPECT_FALSE(Wizard().IsWindowVisible());
    EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd());
    EXPECT_TRUE(focusInChart());
    platform::testinput::TypeKey(::GetFocus(), '7', u"7");
    platform::PumpPending();
    EXPECT_TRUE(Wizard().IsWindowVisible()) << "a digit after Esc opens the wizard again";
    CString text;
    Wizard().Wizard().Edit().GetWindowText(text);
    EXPECT_EQ(FrameKeysU8(text), "7");
    // A double click on an entry hides the wizard from inside; the keys come back all the same.
    Type(u"macdx");
    CRect item;
    ASSERT_TRUE(Wizard().Wizard().List().GetItemRect(0, &item, LVIR_BOUNDS));
    platform::testinput::SendDoubleClick(Wizard().Wizard().List().GetSafeHwnd(), item.CenterPoint());
    platform::PumpPending();
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_FALSE(Wizard().IsWindowVisible());
    EXPECT_TRUE(Wizard().IsHiddenFlag());
    EXPECT_TRUE(focusInChart());
}

// F11 typed on the page enters full screen and, typed again where the keyboard then is, leaves
// it: no click on the page in between.
TEST_F(FrameKeysTest, F11EntersAndLeavesFullScreenWithoutAClick) {
    CDlgMessage::SetShowHook([](CDlgMessage& dlg) { dlg.EndDialog(IDOK); });  // the full-screen tip
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    frame_->SetForegroundWindow();
    platform::PumpPending();
    platform::testinput::TypeKey(frame_->m_wndView.GetSafeHwnd(), VK_F1 + 10);
    platform::PumpPending();
    ASSERT_TRUE(frame_->m_bFullScreen);
    EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd());
    ASSERT_NE(::GetFocus(), nullptr) << "the keyboard went nowhere";
    platform::testinput::TypeKey(::GetFocus(), VK_F1 + 10);
    platform::PumpPending();
    EXPECT_FALSE(frame_->m_bFullScreen);
    EXPECT_FALSE(Wizard().IsWindowVisible());
    CDlgMessage::SetShowHook(nullptr);
}

TEST_F(FrameKeysTest, AClickElsewhereHidesItAndModifiedKeysDoNotOpenIt) {
    using namespace platform::testinput;
    Type(u"x");
    ASSERT_TRUE(Wizard().IsWindowVisible());
    SendClick(frame_->m_wndView.GetSafeHwnd(), {300, 300});
    platform::PumpPending();
    EXPECT_FALSE(Wizard().IsWindowVisible());
    EXPECT_TRUE(Wizard().IsHiddenFlag());

    frame_->SetForegroundWindow();
    platform::PumpPending();
    TypeKey(frame_->m_wndView.GetSafeHwnd(), '1', u"!", kShift);
    platform::PumpPending();
    EXPECT_FALSE(Wizard().IsWindowVisible()) << "SHIFT+1 types no product";
    // Emptying the search line hides the wizard.
    Type(u"x");
    TypeKey(Wizard().Wizard().Edit().GetSafeHwnd(), VK_BACK);
    platform::PumpPending();
    EXPECT_FALSE(Wizard().IsWindowVisible());
}

TEST_F(FrameKeysTest, RendersInBothSkinsAndFollowsTheLanguage) {
    // One look in both skins: the blue-grey frame round the search line, the line white, the
    // rows light in their two alternating colours with their dark texts, white under them.
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CUserUsageHabit::GetInstance()->m_nTheme = skin;
        Type(u"d");
        ASSERT_GE(Wizard().Wizard().List().GetItemCount(), 3);
        EXPECT_TRUE(platform::RenderWindowToPng(Wizard().GetSafeHwnd(), FrameKeysArtefact(skin ? "wizard-white" : "wizard-black")));
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(Wizard().GetSafeHwnd(), img));
        CRect listRc, editRc, wizardRc;
        Wizard().GetWindowRect(&wizardRc);
        Wizard().Wizard().List().GetWindowRect(&listRc);
        Wizard().Wizard().Edit().GetWindowRect(&editRc);
        listRc.OffsetRect(-wizardRc.left, -wizardRc.top);
        editRc.OffsetRect(-wizardRc.left, -wizardRc.top);
        const std::string where = "skin " + std::to_string(skin);
        EXPECT_EQ(img.Pixel(0, editRc.CenterPoint().y), CKBWizard::kFrame) << where << ": margin left of the line";
        EXPECT_EQ(img.Pixel(editRc.CenterPoint().x, 0), CKBWizard::kFrame) << where << ": margin above the line";
        EXPECT_EQ(img.Pixel(editRc.right - 4, editRc.CenterPoint().y), CKBWizard::kEditBack) << where;
        for (int i : {1, 2}) {
            CRect row;
            ASSERT_TRUE(Wizard().Wizard().List().GetItemRect(i, &row, LVIR_BOUNDS));
            row.OffsetRect(listRc.left, listRc.top);
            const bool odd = i % 2 == 1;
            EXPECT_EQ(img.Pixel(row.right - 3, row.CenterPoint().y), odd ? CCustomListCtrl::kOddBack : CCustomListCtrl::kEvenBack)
                << where << " row " << i;
            const COLORREF ink = odd ? CCustomListCtrl::kOddText : CCustomListCtrl::kEvenText;
            int nearest = 1000;
            for (int y = row.top; y < row.bottom; ++y)
                for (int x = row.left; x < row.right; ++x) {
                    const COLORREF c = img.Pixel(x, y);
                    nearest = std::min(nearest, std::abs(int(GetRValue(c)) - int(GetRValue(ink))) +
                                                    std::abs(int(GetGValue(c)) - int(GetGValue(ink))) +
                                                    std::abs(int(GetBValue(c)) - int(GetBValue(ink))));
                }
            EXPECT_LT(nearest, 60) << where << " row " << i << ": its text in the row's text colour";
        }
        EXPECT_EQ(img.Pixel(listRc.CenterPoint().x, listRc.bottom - 4), CKBWizard::kEditBack) << where << ": under the rows";
        Hide();
    }
    CColorManager::GetInstance()->m_nSkin = 0;
    CUserUsageHabit::GetInstance()->m_nTheme = 0;
    CString title;
    Wizard().GetWindowText(title);
    EXPECT_EQ(FrameKeysU8(title), "键盘精灵");
    // The data fixture keeps the stores' notices: the frame is told of the change directly.
    kvz3test::ChooseLanguage(*frame_, LANG_ENG);
    frame_->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    platform::PumpPending();
    Wizard().GetWindowText(title);
    EXPECT_EQ(title, CTextRes::GetInstance()->LoadStringW(19580, 1));
    EXPECT_NE(FrameKeysU8(title), "键盘精灵");
    // The hot keys are renamed with the language, so the menu finds Quit's own key by its name.
    char16_t quit[64] = {};
    GetMenuStringW(GetSubMenu(frame_->m_wndView.GetMainMenu(), frame_->m_wndView.m_nSystemPos), 57665, quit, 63,
                   MF_BYCOMMAND);
    EXPECT_EQ(FrameKeysU8(CString(quit)), "Quit\tALT+F4");
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    frame_->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    platform::PumpPending();
}

// Key texts in their normal form, and the ones refused.
TEST(HotKeyText, NormalFormAndRefusals) {
    const std::pair<const char16_t*, const char16_t*> valid[] = {
        {u"ctrl + a", u"CTRL+A"}, {u" a+enter ", u"A+ENTER"}, {u"F10", u"F10"},  {u"f1", u"F1"},
        {u"esc", u"ESC"},         {u"alt+f12", u"ALT+F12"},   {u"SHIFT+9", u"SHIFT+9"}, {u"", u""},
        {u"   ", u""}};
    for (const auto& [in, out] : valid) {
        CString t(in);
        EXPECT_TRUE(CDlgHotKey::ValidateKeyText(t)) << FrameKeysU8(CString(in));
        EXPECT_EQ(FrameKeysU8(t), FrameKeysU8(CString(out)));
    }
    for (const char16_t* bad : {u"A", u"F13", u"F0", u"F", u"CTRL+SHIFT+A", u"AB+ENTER", u"CTRL+", u"+ENTER", u"CTRL+ENTER",
                                u"A+B", u"CTRL+F13", u"HOME"}) {
        CString t(bad);
        EXPECT_FALSE(CDlgHotKey::ValidateKeyText(t)) << FrameKeysU8(CString(bad));
        EXPECT_EQ(t, CString(bad)) << "a refused text stays as typed";
    }
}

// Edits in the grid are checked as they end; OK writes them into the configuration, they are
// saved with the user's settings and still work after the next start.
TEST_F(FrameKeysTest, HotKeyEditIsCheckedSavedAndUsedAfterARestart) {
    std::vector<std::string> messages;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        messages.push_back(FrameKeysU8(dlg.m_strText));
        dlg.EndDialog(IDOK);
    });
    int rendered = 0;
    CDlgHotKey::SetShowHook([&](CDlgHotKey& dlg) {
        CGridCtrl& g = dlg.m_grid;
        int settingsRow = -1, orderRow = -1;
        for (int r = 1; r < g.GetRowCount(); ++r) {
            const auto* rec = reinterpret_cast<HotKeyRecord*>(g.GetItemData(r, 0));
            if (rec->id == 16) settingsRow = r;
            if (rec->id == 37) orderRow = r;
        }
        ASSERT_GT(settingsRow, 0);
        ASSERT_GT(orderRow, 0);
        EXPECT_EQ(FrameKeysU8(g.GetItemText(settingsRow, 0)), "系统设置");
        EXPECT_EQ(FrameKeysU8(g.GetItemText(settingsRow, 1)), "CTRL+O");
        struct Edit {
            const char16_t* typed;
            const char* cell;
            const char* message;
        };
        const Edit edits[] = {
            {u"ctrl+", "CTRL+O", "快捷键定义不符合规范！"},
            {u"F4", "CTRL+O", "不可设置重复的快捷键！"},
            {u"", "CTRL+O", "不可设置重复的快捷键！"},  // ids 3, 8 and 9 have no key already
            {u"ctrl + a", "CTRL+A", nullptr},
        };
        for (const Edit& e : edits) {
            messages.clear();
            g.OnEndEditCell(settingsRow, 1, CString(e.typed));
            EXPECT_EQ(FrameKeysU8(g.GetItemText(settingsRow, 1)), e.cell) << FrameKeysU8(CString(e.typed));
            EXPECT_EQ(messages, e.message ? std::vector<std::string>{e.message} : std::vector<std::string>{});
        }
        g.OnEndEditCell(orderRow, 0, CString(u"renamed"));
        EXPECT_EQ(FrameKeysU8(g.GetItemText(orderRow, 0)), "新订单") << "the name column is not edited";
        {
            // As first shown (black skin): the rows are drawn, not left blank after the grid took
            // its place in the content area.
            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), image));
            CRect cell;
            g.GetCellRect(1, 0, &cell);
            g.ClientToScreen(&cell);
            dlg.ScreenToClient(&cell);
            EXPECT_EQ(image.Pixel(cell.right - 10, cell.CenterPoint().y), CColorManager::GetInstance()->GetColor(94))
                << "the first row of the list is not drawn";
        }
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            dlg.Invalidate();
            EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), FrameKeysArtefact(skin ? "hotkeys-white" : "hotkeys-black")));
        }
        // The help tab, clicked: the calendar view in the placeholder's place shows the help page.
        using namespace platform::testinput;
        const CPoint tab = dlg.m_rcTab[1].CenterPoint();
        SendMouse(dlg.GetSafeHwnd(), Mouse::Move, Button::None, POINT{tab.x, tab.y});
        SendClick(dlg.GetSafeHwnd(), POINT{tab.x, tab.y});
        platform::PumpPending();
        ASSERT_TRUE(dlg.m_help.GetSafeHwnd());
        EXPECT_EQ(dlg.m_help.GetDlgCtrlID(), static_cast<int>(CDlgHotKey::kHelpId));
        EXPECT_EQ(dlg.GetDlgItem(static_cast<int>(CDlgHotKey::kHelpId)), &dlg.m_help) << "the placeholder is gone";
        EXPECT_NE(dlg.m_help.GetStyle() & WS_VISIBLE, 0u);
        EXPECT_EQ(dlg.m_grid.GetStyle() & WS_VISIBLE, 0u);
        EXPECT_EQ(dlg.m_help.GetContextMenuMode(), 0);
        CString text;
        ASSERT_TRUE(platform::PumpUntil(
            [&] {
                return dlg.m_help.EvaluateScript(u"document.body ? document.body.innerText : ''", &text) &&
                       text.Find(u"ENTER") >= 0;
            },
            60000))
            << FrameKeysU8(dlg.m_help.GetUrl());
        EXPECT_NE(FrameKeysU8(dlg.m_help.GetUrl()).find("htmlpage/hotkeyhelppage.html"), std::string::npos);
        // Files dragged over the help show the move effect and are not taken; other data is refused.
        CRect help;
        dlg.m_help.GetClientRect(&help);
        const POINT mid{help.CenterPoint().x, help.CenterPoint().y};
        const HWND view = dlg.m_help.GetSafeHwnd();
        const std::vector<CString> files{CString(u"/tmp/quotes.csv")};
        EXPECT_EQ(SendDrag(view, Drag::Enter, mid, files), DROPEFFECT_MOVE);
        EXPECT_EQ(SendDrag(view, Drag::Move, POINT{mid.x + 20, mid.y + 10}, files), DROPEFFECT_MOVE);
        EXPECT_EQ(SendDrag(view, Drag::Drop, POINT{mid.x + 20, mid.y + 10}, files), DROPEFFECT_NONE);
        EXPECT_EQ(SendDrag(view, Drag::Enter, mid, {}, CString(u"CTRL+A")), DROPEFFECT_NONE);
        SendDrag(view, Drag::Leave, mid, {});
        platform::PumpPending();
        EXPECT_NE(FrameKeysU8(dlg.m_help.GetUrl()).find("htmlpage/hotkeyhelppage.html"), std::string::npos) << "nothing dropped opened";
        EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), FrameKeysArtefact("hotkeys-help")));
        // Back to the keys by their tab.
        const CPoint keys = dlg.m_rcTab[0].CenterPoint();
        SendClick(dlg.GetSafeHwnd(), POINT{keys.x, keys.y});
        platform::PumpPending();
        EXPECT_EQ(dlg.m_help.GetStyle() & WS_VISIBLE, 0u);
        EXPECT_NE(dlg.m_grid.GetStyle() & WS_VISIBLE, 0u);
        CColorManager::GetInstance()->m_nSkin = 0;
        ++rendered;
        dlg.SendMessage(CDlgHotKey::kOkMsg, 0, 0);
    });
    frame_->SendMessage(WM_COMMAND, 32936, 0);
    platform::PumpPending();
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyId(u"CTRL+A"), 16);
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyId(u"CTRL+O"), 0);

    // The next start reads the saved list.
    CConfig::GetInstance()->SaveHotKeys();
    CConfig::GetInstance()->LoadHotKeys();
    CConfig::GetInstance()->RefreshTexts();
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyId(u"CTRL+A"), 16);
    int settings = 0;
    CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
        ++settings;
        dlg.EndDialog(IDCANCEL);
    });
    frame_->SetForegroundWindow();
    platform::PumpPending();
    platform::testinput::TypeKey(frame_->m_wndView.GetSafeHwnd(), 'A', nullptr, platform::testinput::kCtrl);
    platform::PumpPending();
    EXPECT_EQ(settings, 1);
    // Cancel changes nothing.
    CDlgHotKey::SetShowHook([](CDlgHotKey& dlg) {
        dlg.m_grid.OnEndEditCell(1, 1, CString(u"F9"));
        dlg.SendMessage(CDlgHotKey::kCancelMsg, 0, 0);
    });
    const int before = CConfig::GetInstance()->FindHotKeyId(u"F9");
    frame_->SendMessage(WM_COMMAND, 32936, 0);
    platform::PumpPending();
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyId(u"F9"), before);
    CDlgHotKey::SetShowHook(nullptr);
    CDlgMessage::SetShowHook(nullptr);
    CDorvane::GetInstance()->CloseDb();
    CDorvane::GetInstance()->OpenDb(u"wizard");
}

// A key cleared in the hot-key dialog leaves its item in the menus without the key it showed;
// a key given there shows at once. (The three actions without a key are given one first: two
// empty keys count as the same key.)
TEST_F(FrameKeysTest, AClearedHotKeyLeavesNoKeyTextInTheMenus) {
    const auto itemText = [&](UINT id) {
        char16_t buf[128] = {};
        GetMenuStringW(frame_->m_wndView.GetMainMenu(), id, buf, 127, MF_BYCOMMAND);
        return FrameKeysU8(CString(buf));
    };
    // New Order (hot key 37, F4) in the Trade menu.
    ASSERT_EQ(itemText(33763), "新订单\tF4");
    CDlgMessage::SetShowHook([](CDlgMessage& dlg) { dlg.EndDialog(IDOK); });
    CDlgHotKey::SetShowHook([&](CDlgHotKey& dlg) {
        CGridCtrl& g = dlg.m_grid;
        const auto rowOf = [&](int id) {
            for (int r = 1; r < g.GetRowCount(); ++r)
                if (reinterpret_cast<HotKeyRecord*>(g.GetItemData(r, 0))->id == id) return r;
            return -1;
        };
        g.OnEndEditCell(rowOf(3), 1, CString(u"CTRL+3"));
        g.OnEndEditCell(rowOf(8), 1, CString(u"CTRL+4"));
        g.OnEndEditCell(rowOf(9), 1, CString(u"CTRL+5"));
        g.OnEndEditCell(rowOf(37), 1, CString(u""));
        EXPECT_EQ(FrameKeysU8(g.GetItemText(rowOf(37), 1)), "");
        dlg.SendMessage(CDlgHotKey::kOkMsg, 0, 0);
    });
    frame_->SendMessage(WM_COMMAND, 32936, 0);
    platform::PumpPending();
    CDlgHotKey::SetShowHook(nullptr);
    CDlgMessage::SetShowHook(nullptr);
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyId(u"F4"), 0);
    EXPECT_EQ(itemText(33763), "新订单") << "no old key";
    // The chart's menus are labelled again in place when a chart of another kind becomes active.
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* chart = frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_NE(chart, nullptr);
    IBusinessWnd::Activate(chart);
    platform::PumpPending();
    EXPECT_EQ(itemText(33763), "新订单");
}

// F3 ("Reports", a row no command of its own handles) opens the trade-record report, as the
// toolbar's report button does.
TEST_F(FrameKeysTest, F3OpensTheTradeRecordReport) {
    CTradeWindowHost host;
    EXPECT_EQ(CConfig::GetInstance()->FindHotKeyId(u"F3"), 39);
    frame_->SetForegroundWindow();
    platform::PumpPending();
    platform::testinput::TypeKey(frame_->m_wndView.GetSafeHwnd(), VK_F1 + 2);
    // The report opens once the key has gone its way (slower on a loaded machine).
    ASSERT_TRUE(platform::PumpUntil([&] { return host.FindReportDlg(0) && host.FindReportDlg(0)->GetPageKind() == 0; }, 60000))
        << "no report page";
    EXPECT_FALSE(Wizard().GetSafeHwnd() && Wizard().IsWindowVisible()) << "the key is not typed into the wizard";
    // The report is wider (1242) than the test's screen: it fits the screen, its close box and
    // Print button on it.
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ASSERT_LT(work.right - work.left, 1242);
    CDlgReportHtml* report = host.FindReportDlg(0);
    CRect rc, print = report->GetPrintRect(), close = report->m_rcClose;
    report->GetWindowRect(&rc);
    EXPECT_GE(rc.left, work.left);
    EXPECT_GE(rc.top, work.top);
    EXPECT_LE(rc.right, work.right);
    EXPECT_LE(rc.bottom, work.bottom);
    report->ClientToScreen(&print);
    report->ClientToScreen(&close);
    EXPECT_FALSE(print.IsRectEmpty());
    EXPECT_GE(print.left, work.left);
    EXPECT_LE(close.right, work.right) << "the close box is on the screen";
    host.DestroyWebWindows();
}

// Digits typed into the views' own boxes on the default page are typed there: the trade strip's
// lots and range boxes, the full tick list's volume filter and a depth tile's lots box.
TEST_F(FrameKeysTest, DigitsTypedIntoTheViewsBoxesStayThereAndOpenNoWizard) {
    using namespace platform::testinput;
    // The depth board needs the products' quotes.
    std::vector<PushedQuote> quotes = {MakeQuote(PackId("101"), 0x080301, 2350.25f, 1772445600),
                                       MakeQuote(PackId("102"), 0x080301, 28.125f, 1772445600)};
    std::vector<std::uint8_t> buf(sizeof(MarketListPage) + quotes.size() * sizeof(PushedQuote));
    MarketListPage head{0x080301, 0, 1, 0, static_cast<std::uint16_t>(quotes.size())};
    std::memcpy(buf.data(), &head, sizeof head);
    std::memcpy(buf.data() + sizeof head, quotes.data(), quotes.size() * sizeof(PushedQuote));
    CData::GetInstance()->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
    CData::GetInstance()->GetMarketData().FlushChanges();
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    auto* tick = dynamic_cast<CFenbiView*>(frame_->m_wndView.FindFirstPane(BUSINESS_TICK_VIEW));
    auto* board = dynamic_cast<CReportPane*>(frame_->m_wndView.FindFirstPane(BUSINESS_QUOTE_BOARD));
    ASSERT_TRUE(tick && board);
    tick->SetProduct(PackId("101"));
    platform::PumpPending();

    const auto typeInto = [&](CWnd& box, const char* what, IBusinessWnd* away, bool tradable = true) {
        ASSERT_TRUE(box.GetSafeHwnd()) << what;
        box.EnableWindow(TRUE);
        box.SetWindowText(u"");
        frame_->SetForegroundWindow();
        // Another pane is the active one; the click on the box makes its pane active and leaves
        // the keyboard in the box.
        if (away) IBusinessWnd::Activate(away);
        platform::PumpPending();
        CRect rc;
        box.GetClientRect(&rc);
        SendUserClick(box.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        // (A tile whose product cannot be traded keeps the click for itself; the started program's
        // test clicks a tradable tile's box.)
        if (tradable) {
            EXPECT_EQ(::GetFocus(), box.GetSafeHwnd()) << what;
        }
        TypeKey(box.GetSafeHwnd(), '7', u"7");
        TypeKey(box.GetSafeHwnd(), VK_NUMPAD0 + 3, u"3", kKeypad);
        platform::PumpPending();
        CString text;
        box.GetWindowText(text);
        EXPECT_EQ(FrameKeysU8(text), "73") << what;
        EXPECT_FALSE(Wizard().IsWindowVisible()) << what << ": the digit opened the wizard";
        EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd()) << what;
        Hide();
    };
    typeInto(tick->GetTradeStrip().LotsEdit(), "the strip's lots", board);
    typeInto(tick->GetTradeStrip().RangeEdit(), "the strip's range", board);
    tick->ShowList(CFenbiView::kFullList);
    platform::PumpPending();
    // The full list fills the page: its own pane is the active one.
    typeInto(tick->GetFullList().m_editFrom, "the volume filter's low end", nullptr);
    typeInto(tick->GetFullList().m_editTo, "the volume filter's high end", nullptr);
    tick->ShowList(CFenbiView::kTickList);
    board->GetBoard()->ShowBlock(false);
    platform::PumpPending();
    CDeepReportWnd* depth = board->GetBoard()->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    ASSERT_TRUE(depth->ActiveTiles()[0]->LotsBox());
    CTradeCombobox* lots = depth->ActiveTiles()[0]->LotsBox();
    lots->ShowWindow(SW_SHOW);
    // The test's product cannot be traded: its box shows "---" and takes no amount above 0.
    lots->m_strLast = CString();
    lots->m_dMax = 9999;
    typeInto(*lots, "a depth tile's lots", tick, false);

    // The same digit on the page itself still opens the wizard.
    Type(u"7");
    EXPECT_TRUE(Wizard().IsWindowVisible());
    Hide();
}

// An Enter the wizard acted on is spent: the main window does not take it once more.
TEST_F(FrameKeysTest, AnEnterTheWizardUsedIsNotTakenAgain) {
    Type(u"xag");
    EXPECT_EQ(frame_->m_nWizardEnter, 0) << "opening clears the flag";
    Enter();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(frame_->m_nWizardEnter, 1);
    MSG again{frame_->m_wndView.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0x1C0001};
    frame_->SetForegroundWindow();
    platform::PumpPending();
    EXPECT_TRUE(app_.PreTranslateMessage(&again)) << "swallowed once";
    EXPECT_EQ(frame_->m_nWizardEnter, 0);
    EXPECT_FALSE(app_.PreTranslateMessage(&again));
    Hide();
}

}  // namespace
