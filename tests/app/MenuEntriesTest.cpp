// The windows that no button opens are reached from the menus: the main menu bar in each of the
// four languages, the K-line chart's own menu and the Analysis menu; printing goes through the
// print dialog to the chosen printer or file; the screen picture is a bitmap file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "VelmoraApp.h"
#include "TempDir.h"
#include "EventWait.h"
#include "core/ClientConfig.h"
#include "WindowLook.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/Data.h"
#include "ProgramFormulaHost.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgFormularFugai.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgUserGuide.h"
#include "web/ZPHtmlView.h"
#include "dlg/DlgPageManage.h"
#include "dlg/DlgProduct.h"
#include "dlg/DlgZhouQiCiXu.h"
#include "dlg/EditColumn.h"
#include "dlg/EditBlockStock.h"
#include "dlg/KlineIndicatorsManage.h"
#include "dlg/ReferenceLineDlg.h"
#include "views/ReportPane.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"
#include "platform/AppDir.h"
#include "platform/CommonDialogs.h"
#include "platform/Menu.h"
#include "platform/OpenLink.h"
#include "platform/MessageQueue.h"
#include "platform/PrintJob.h"
#include "platform/Profile.h"
#include "platform/ShowInFolder.h"
#include "platform/LayeredWindow.h"
#include "platform/Printer.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "platform/Utf.h"
#include "views/KLineView.h"
#include "web/WebNoticeMgr.h"
#include "web/WebPageDlg1.h"

namespace {

std::string MenuEntriesU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

std::string MenuEntriesMenuText(HMENU menu, UINT item, UINT flags) {
    char16_t buf[128] = {};
    GetMenuStringW(menu, item, buf, 128, flags);
    return platform::Utf16ToUtf8(buf);
}

// The command of the item that reads `text` in a menu or its sub-menus; 0 when none does.
UINT MenuEntriesFindItem(HMENU menu, const std::string& text) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (UINT id = MenuEntriesFindItem(sub, text)) return id;
        } else {
            std::string item = MenuEntriesMenuText(menu, static_cast<UINT>(i), MF_BYPOSITION);
            if (const auto tab = item.find('\t'); tab != std::string::npos) item.resize(tab);
            if (item == text) return GetMenuItemID(menu, i);
        }
    }
    return 0;
}

std::string MenuEntriesArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/menu-entries";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

class MenuEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::UseProgramFolder(AppDir());
        kvz3test::OpenFrameStore(dir_.path().string(), u"menuentries");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        platform::SetDefaultPrinterOverride(true);
        CDlgMessage::SetShowHook([this](CDlgMessage& dlg) {
            messages_.push_back(MenuEntriesU8(dlg.m_strText));
            captions_.push_back(MenuEntriesU8(dlg.m_strCaption));
            dlg.EndDialog(IDOK);
        });
        platform::SetShowInFolderHook([this](const CString& path) { shown_.push_back(MenuEntriesU8(path)); });
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        platform::SetPopupMenuHook(nullptr);
        platform::SetPrintDialogHook(nullptr);
        platform::SetPrintPreviewHook(nullptr);
        platform::SetShowInFolderHook(nullptr);
        platform::SetDefaultPrinterOverride(std::nullopt);
        platform::SetInstalledPrintersOverride(std::nullopt);
        platform::SetPdfPrinterFolderOverride(CString());
        CDlgMessage::SetShowHook(nullptr);
        CDlgPageManage::SetShowHook(nullptr);
        DialogShowHook<CEditBlockStock>::Set(nullptr);
        DialogShowHook<CDlgProduct>::Set(nullptr);
        DialogShowHook<CKlineIndicatorsManage>::Set(nullptr);
        DialogShowHook<CReferenceLineDlg>::Set(nullptr);
        DialogShowHook<CDlgZhouQiCiXu>::Set(nullptr);
        DialogShowHook<CDlgEditBlockName>::Set(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
        platform::SetAppDirOverride(CString());
    }
    std::filesystem::path AppDir() const { return dir_.path() / "app"; }
    // Opens the menu bar's items in turn; the pop-up hook picks the item labelled `label`.
    UINT ChooseFromMenuBar(const std::string& label) {
        return ChooseFromMenuBar(std::function<UINT(HMENU)>([&](HMENU menu) { return MenuEntriesFindItem(menu, label); }));
    }
    UINT ChooseFromMenuBar(const std::function<UINT(HMENU)>& pick) {
        platform::SetPopupMenuHook(pick);
        UINT chosen = 0;
        for (int i = 0; i < frame_->m_wndMenuBar.GetItemCount() && !chosen; ++i) chosen = frame_->m_wndMenuBar.OpenItem(i);
        platform::SetPopupMenuHook(nullptr);
        platform::PumpPending();
        return chosen;
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
    std::vector<std::string> messages_;
    std::vector<std::string> captions_;
    std::vector<std::string> shown_;
};

// Each window reached from the main menu bar, in every language: the label, the command it sends
// and the window that comes up.
TEST_F(MenuEntriesTest, TheMainMenuOpensEveryWindowThatHasNoButton) {
    struct Entry {
        UINT command;
        const char* labels[4];  // simplified Chinese, traditional Chinese, English, Vietnamese
    };
    const Entry entries[] = {
        {33205, {"保存页面", "儲存頁面", "Save Page", "Lưu trang"}},
        {33206, {"页面管理", "頁面管理", "Manage Pages", "Quản lý trang"}},
        {33334, {"自选管理(&W)", "自選管理(&W)", "Watch Lists(&W)", "Danh mục tự chọn(&W)"}},
        {33265, {"新增常用指标", "新增常用指標", "Add Favorite", "Thêm chỉ báo thường dùng"}},
        {33266, {"删除常用指标", "刪除常用指標", "Delete Favorite", "Xóa chỉ báo thường dùng"}},
        {32967, {"代码对照(&C)", "代碼對照(&C)", "Product Codes(&C)", "Mã sản phẩm(&C)"}},
        {57607, {"打印(&R)...", "列印(&R)...", "Print(&R)...", "In(&R)..."}},
        {57609, {"打印预览(&V)", "列印預覽(&V)", "Print Preview(&V)", "Xem trước khi in(&V)"}},
    };
    // Entries that open no dialog of their own: quick printing, the message centre (a web page) and
    // the screenshot (a message once saved).
    const Entry plain[] = {
        {57608, {"快速打印(&Q)", "快速列印(&Q)", "Quick Print(&Q)", "In nhanh(&Q)"}},
        {51060, {"消息中心", "訊息中心", "Message Centre", "Trung tâm tin nhắn"}},
        {33332, {"保存全屏截图", "儲存全螢幕截圖", "Save Screenshot", "Lưu ảnh toàn màn hình"}},
    };
    std::vector<std::string> opened;
    std::string tag;  // language and skin of the pictures taken
    // The pictures by window and tag, and what is wrong with their texts.
    std::map<std::string, platform::WindowImage> pictures;
    std::vector<std::string> faults;
    const auto snap = [&](CWnd& dlg, const std::string& name) {
        if (!tag.empty()) {
            kvz3test::WindowLook look = kvz3test::LookAtWindow(dlg, MenuEntriesArtefact(name + tag));
            pictures[name + tag] = std::move(look.image);
            for (const std::string& f : look.faults) faults.push_back(name + tag + ": " + f);
        }
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    };
    CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
        opened.push_back(dlg.m_nMode == CDlgPageManage::kSaveMode ? "page-save" : "page-list");
        snap(dlg, opened.back());
    });
    DialogShowHook<CEditBlockStock>::Set([&](CEditBlockStock& dlg) {
        opened.push_back("watch-lists");
        snap(dlg, opened.back());
    });
    DialogShowHook<CKlineIndicatorsManage>::Set([&](CKlineIndicatorsManage& dlg) {
        opened.push_back("indicators:" + MenuEntriesU8(dlg.m_strCaption));
        snap(dlg, "indicators-" + std::to_string(opened.size()));
    });
    DialogShowHook<CDlgProduct>::Set([&](CDlgProduct& dlg) {
        opened.push_back("codes:" + std::to_string(dlg.m_nPickMode));
        snap(dlg, "product-codes");
    });
    platform::SetPrintDialogHook([&](platform::PrintChoice&) {
        opened.push_back("print-dialog");
        return false;
    });
    platform::SetPrintPreviewHook([&](const CString&, const platform::PrintPageFn&, bool) {
        opened.push_back("preview");
        return false;
    });
    // No printer installed: the PDF printer is the default.
    platform::SetDefaultPrinterOverride(std::nullopt);
    platform::SetInstalledPrintersOverride(platform::InstalledPrinters{});
    const std::filesystem::path pdfFolder = dir_.path() / "documents";
    std::filesystem::create_directories(pdfFolder);
    platform::SetPdfPrinterFolderOverride(CString(pdfFolder.string().c_str()));
    const auto countFiles = [](const std::filesystem::path& folder) {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
        return n;
    };
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        platform::PumpPending();
        const std::string add = MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(16396, 1));
        const std::string del = MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(16408, 1));
        for (const Entry& e : entries) {
            opened.clear();
            EXPECT_EQ(ChooseFromMenuBar(e.labels[lang]), e.command) << e.labels[lang];
            platform::PumpPending();
            std::vector<std::string> expected;
            switch (e.command) {
                case 33205: expected = {"page-save"}; break;
                case 33206: expected = {"page-list"}; break;
                case 33334: expected = {"watch-lists"}; break;
                case 33265: expected = {"indicators:" + add}; break;
                case 33266: expected = {"indicators:" + del}; break;
                case 32967: expected = {"codes:-1"}; break;
                case 57607: expected = {"print-dialog"}; break;
                case 57609: expected = {"preview"}; break;
                default: break;
            }
            EXPECT_EQ(opened, expected) << e.labels[lang];
        }
        // Quick printing writes the page to the PDF printer's file at once (no printer is
        // installed here) and names it; the message centre comes up; the screenshot is saved and
        // named.
        for (const Entry& e : plain) {
            SCOPED_TRACE(e.labels[lang]);
            // Screenshots are named by the second: the folder starts empty.
            std::filesystem::remove_all(AppDir() / "screen");
            const std::size_t pdfsBefore = countFiles(pdfFolder);
            messages_.clear();
            opened.clear();
            EXPECT_EQ(ChooseFromMenuBar(e.labels[lang]), e.command);
            platform::PumpPending();
            EXPECT_TRUE(opened.empty()) << "no dialog of its own";
            switch (e.command) {
                case 57608:
                    EXPECT_EQ(countFiles(pdfFolder), pdfsBefore + 1);
                    ASSERT_EQ(messages_.size(), 1u);
                    EXPECT_NE(messages_[0].find(pdfFolder.string()), std::string::npos) << messages_[0];
                    break;
                case 51060: {
                    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
                    ASSERT_TRUE(centre);
                    EXPECT_TRUE(centre->IsWindowVisible());
                    centre->ShowWindow(SW_HIDE);
                    EXPECT_TRUE(messages_.empty());
                    break;
                }
                case 33332:
                    EXPECT_EQ(countFiles(AppDir() / "screen"), 1u);
                    EXPECT_EQ(messages_.size(), 1u);
                    break;
                default: break;
            }
        }
    }
    // The windows as a person sees them, in English and Vietnamese, on both skins: each opens,
    // shows its texts whole and takes the skin.
    // The page and watch-list windows are plain system dialogs, alike in both skins.
    struct Window {
        UINT command;
        std::string name;
        bool skinned;
    };
    const std::vector<Window> windows = {{33205u, "page-save", false},
                                         {33206u, "page-list", false},
                                         {33334u, "watch-lists", false},
                                         {33265u, "indicators-1", true},
                                         {32967u, "product-codes", true}};
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
        for (int lang : {LANG_ENG, LANG_VIE}) {
            kvz3test::ChooseLanguage(*frame_, lang);
            platform::PumpPending();
            tag = std::string(lang == LANG_ENG ? "-en" : "-vi") + (skin ? "-white" : "-black");
            for (const Window& w : windows) {
                opened.clear();
                frame_->SendMessage(WM_COMMAND, w.command, 0);
                platform::PumpPending();
                EXPECT_EQ(opened.size(), 1u) << w.name << tag;
                EXPECT_TRUE(pictures.count(w.name + tag)) << w.name << tag;
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    for (const Window& w : windows)
        for (const char* lang : {"-en", "-vi"}) {
            const platform::WindowImage& black = pictures[w.name + lang + "-black"];
            const platform::WindowImage& white = pictures[w.name + lang + "-white"];
            ASSERT_FALSE(black.Empty()) << w.name << lang;
            ASSERT_FALSE(white.Empty()) << w.name << lang;
            EXPECT_EQ(black.pixels != white.pixels, w.skinned) << w.name << lang << (w.skinned ? ": the same in both skins" : ": not the system's look");
        }
    CColorManager::GetInstance()->m_nSkin = 0;
    CConfig::GetInstance()->m_nSkin = 0;
    CWebNoticeMgr::Release();
}

// The Message Centre entry opens the message centre, titled in the current language; Help's User
// Guide opens the guide of the current language shipped in the program folder.
TEST_F(MenuEntriesTest, TheMessageCentreAndTheUserGuideOpenFromTheMenus) {
    std::vector<std::string> documents;
    platform::SetOpenProgramDocumentHook([&](const CString& path) { documents.push_back(MenuEntriesU8(path)); });
    struct Case {
        int lang;
        const char* centre;
        const char* guide;
        const char* file;
    };
    const Case cases[] = {{LANG_ENG, "Message Centre", "User Guide(&H)", "guide_en.html"},
                          {LANG_VIE, "Trung tâm tin nhắn", nullptr, "guide_vi.html"},
                          {LANG_CHS, "消息中心", "使用说明(&H)", "guide_zh.html"}};
    for (const Case& c : cases) {
        kvz3test::ChooseLanguage(*frame_, c.lang);
        platform::PumpPending();
        EXPECT_EQ(ChooseFromMenuBar(c.centre), 51060u) << c.centre;
        CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
        ASSERT_TRUE(centre && centre->GetSafeHwnd());
        EXPECT_TRUE(centre->IsWindowVisible()) << c.centre;
        CString title;
        centre->GetWindowText(title);
        EXPECT_EQ(title, CTextRes::GetInstance()->LoadStringW(12533, 1)) << c.centre;
        // Wider (1274) than the test's screen, the centre opens fitted to it, its page (the close
        // box at its top right among it) on the screen. The test platform keeps a shown window's
        // frame two pixels in from the screen's left edge.
        RECT work{};
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
        ASSERT_LT(work.right - work.left, CWebPageDlg1::kWidth);
        CRect rc;
        centre->GetClientRect(&rc);
        centre->ClientToScreen(&rc);
        EXPECT_LE(rc.Width(), work.right - work.left) << c.centre;
        EXPECT_LE(rc.Height(), work.bottom - work.top) << c.centre;
        EXPECT_TRUE(rc.left >= work.left && rc.top >= work.top && rc.right <= work.right + 2 && rc.bottom <= work.bottom)
            << rc.left << "," << rc.top << " " << rc.Width() << "x" << rc.Height() << " on " << work.right << "x" << work.bottom;
        centre->SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(centre->IsWindowVisible());
        documents.clear();
        if (c.guide) EXPECT_EQ(ChooseFromMenuBar(c.guide), 32965u) << c.guide;
        else frame_->SendMessage(WM_COMMAND, 32965, 0);
        ASSERT_EQ(documents.size(), 1u) << c.file;
        EXPECT_NE(documents[0].find(std::string("/htmlpage/") + c.file), std::string::npos) << documents[0];
        std::ifstream guide(documents[0]);
        EXPECT_NE(std::string(std::istreambuf_iterator<char>(guide), {}).find("id=\"guide\""), std::string::npos) << documents[0];
    }
    // A desktop with no program for web pages: the shipped guide opens in the program's own view,
    // and no message says it could not be opened.
    std::vector<std::string> declined;
    platform::SetDesktopDocumentHook([&](const CString& file) {
        declined.push_back(MenuEntriesU8(file));
        return false;
    });
    {
        std::vector<std::string> said;
        CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
            said.push_back(MenuEntriesU8(dlg.m_strText));
            dlg.EndDialog(IDOK);
        });
        frame_->SendMessage(WM_COMMAND, 32965, 0);
        CDlgMessage::SetShowHook(nullptr);
        ASSERT_EQ(declined.size(), 1u);
        EXPECT_TRUE(said.empty()) << said.front();
        CDlgUserGuide* guide = CDlgUserGuide::Current();
        ASSERT_TRUE(guide && guide->GetSafeHwnd());
        EXPECT_TRUE(guide->IsWindowVisible());
        CString title;
        guide->GetWindowText(title);
        EXPECT_EQ(title, CTextRes::GetInstance()->LoadStringW(47532, 1));
        ASSERT_TRUE(guide->View());
        EXPECT_NE(MenuEntriesU8(guide->File()).find("/htmlpage/guide_zh.html"), std::string::npos) << MenuEntriesU8(guide->File());
        const int views = CWebBrowser::LivePageViews();
        guide->SendMessage(WM_CLOSE, 0, 0);
        EXPECT_FALSE(guide->IsWindowVisible()) << "closing hides it";
        EXPECT_TRUE(platform::PumpUntil([&] { return !guide->View() && CWebBrowser::LivePageViews() == views - 1; }, kEventWaitMs))
            << "closed, it lets its page go";
        // Opened again, the same window makes its page again.
        frame_->SendMessage(WM_COMMAND, 32965, 0);
        EXPECT_EQ(CDlgUserGuide::Current(), guide);
        EXPECT_TRUE(guide->IsWindowVisible());
        ASSERT_TRUE(guide->View());
        EXPECT_EQ(CWebBrowser::LivePageViews(), views);
        EXPECT_NE(MenuEntriesU8(guide->File()).find("/htmlpage/guide_zh.html"), std::string::npos);
        CDlgUserGuide::Release();
    }
    platform::SetOpenProgramDocumentHook([&](const CString& p) { documents.push_back(MenuEntriesU8(p)); });
    // A guide named outside the program folder is not opened.
    const CString zpclt = platform::PathJoin(GetAppDir(), u"config/zpclt.ini");
    WritePrivateProfileStringW(u"CONFIGVALUE", u"help-pdf0", u"../outside.html", zpclt);
    std::ofstream(dir_.path() / "outside.html") << "<p>not the program's</p>";
    CClientConfig::ReleaseInstance();
    documents.clear();
    // Nor is it left at nothing: the user is told the guide could not be opened.
    std::vector<std::string> told;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        told.push_back(MenuEntriesU8(dlg.m_strText));
        dlg.EndDialog(IDOK);
    });
    frame_->SendMessage(WM_COMMAND, 32965, 0);
    EXPECT_TRUE(documents.empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(41996, 1).Left(6))), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("outside.html"), std::string::npos) << told[0];
    CDlgMessage::SetShowHook(nullptr);
    CClientConfig::ReleaseInstance();
    CWebNoticeMgr::Release();
    platform::SetOpenProgramDocumentHook(nullptr);
}

// The chart's own menu and the Analysis menu reach the reference lines and the period order; the
// chart menu also makes a new watch-list block.
TEST_F(MenuEntriesTest, TheChartMenusOpenReferenceLinesPeriodOrderAndANewBlock) {
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    IBusinessWnd::Activate(chart);
    platform::PumpPending();
    int references = 0, orders = 0;
    std::string tag;
    DialogShowHook<CReferenceLineDlg>::Set([&](CReferenceLineDlg& dlg) {
        ++references;
        if (!tag.empty()) platform::RenderWindowToPng(dlg.GetSafeHwnd(), MenuEntriesArtefact("reference-lines" + tag));
        dlg.EndDialog(IDCANCEL);
    });
    DialogShowHook<CDlgZhouQiCiXu>::Set([&](CDlgZhouQiCiXu& dlg) {
        ++orders;
        if (!tag.empty()) platform::RenderWindowToPng(dlg.GetSafeHwnd(), MenuEntriesArtefact("period-order" + tag));
        dlg.EndDialog(IDCANCEL);
    });
    const auto chooseInChart = [&](const std::string& label) {
        platform::SetPopupMenuHook([&](HMENU menu) { return MenuEntriesFindItem(menu, label); });
        chart->ShowContextMenu(100, 100);
        platform::SetPopupMenuHook(nullptr);
        platform::PumpPending();
    };
    const char* refs[] = {"参考线(&R)", "參考線(&R)", "Reference Line(&R)", "Đường tham chiếu(&R)"};
    const char* periods[] = {"周期顺序(&O)", "週期順序(&O)", "Period Order(&O)", "Thứ tự chu kỳ(&O)"};
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
        for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
            kvz3test::ChooseLanguage(*frame_, lang);
            platform::PumpPending();
            tag = lang == LANG_ENG || lang == LANG_VIE ? std::string(lang == LANG_ENG ? "-en" : "-vi") + (skin ? "-white" : "-black")
                                                        : std::string();
            chooseInChart(refs[lang]);
            chooseInChart(periods[lang]);
            EXPECT_EQ(references, 1) << refs[lang];
            EXPECT_EQ(orders, 1) << periods[lang];
            references = orders = 0;
        }
    }
    tag.clear();
    CColorManager::GetInstance()->m_nSkin = 0;
    CConfig::GetInstance()->m_nSkin = 0;
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
    IBusinessWnd::Activate(chart);
    platform::PumpPending();

    // The Analysis menu of the active chart: the same two, reference lines for the K-line chart only.
    EXPECT_EQ(ChooseFromMenuBar("参考线(&R)"), 32919u);
    EXPECT_EQ(references, 1);
    EXPECT_EQ(ChooseFromMenuBar("周期顺序(&O)"), 33364u);
    EXPECT_EQ(orders, 1);
    HMENU analysis = frame_->m_wndView.GetAnalysisMenu();
    ASSERT_TRUE(analysis);
    EXPECT_EQ(GetMenuState(analysis, 32919, MF_BYCOMMAND) & MF_GRAYED, 0u);
    chart->SwitchChartType(CT_INTRADAY);
    frame_->m_wndView.UpdateMenusForPane(chart);
    EXPECT_EQ(GetMenuState(frame_->m_wndView.GetAnalysisMenu(), 32919, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    chart->SwitchChartType(CT_KLINE);
    frame_->m_wndView.UpdateMenusForPane(chart);
    EXPECT_EQ(GetMenuState(frame_->m_wndView.GetAnalysisMenu(), 32919, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // A new block from the chart's menu; a seventh is refused with the limit's text.
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    std::vector<std::string> named;
    int n = 0;
    DialogShowHook<CDlgEditBlockName>::Set([&](CDlgEditBlockName& dlg) {
        const CString name = CString(u"Blk") + CString(std::to_string(++n).c_str());
        named.push_back(MenuEntriesU8(name));
        dlg.m_edit.SetWindowText(name);
        dlg.OnOK();
    });
    while (static_cast<int>(zx.GetBlockNames().size()) < CZiXuan::kMaxBlocks) {
        const std::size_t before = zx.GetBlockNames().size();
        chooseInChart("新增自选板块");
        ASSERT_EQ(zx.GetBlockNames().size(), before + 1) << "a new block";
        EXPECT_TRUE(zx.BlockExists(CString(platform::Utf8ToUtf16(named.back()).c_str())));
    }
    messages_.clear();
    chooseInChart("新增自选板块");
    EXPECT_EQ(static_cast<int>(zx.GetBlockNames().size()), CZiXuan::kMaxBlocks);
    EXPECT_EQ(n, CZiXuan::kMaxBlocks + 1) << "the name is asked before the limit is told";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(25804, 1)));
    zx.ClearAllBlocks();
}

// A new watch list may not take the name a tab of the quote board in view carries: the name prompt
// says the name is taken and stays open; another name passes.
TEST_F(MenuEntriesTest, AWatchListNameATabOfTheBoardInViewCarriesIsRefused) {
    using namespace platform::testinput;
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    auto* board = dynamic_cast<CReportPane*>(frame_->m_wndView.FindFirstPane(BUSINESS_QUOTE_BOARD));
    ASSERT_TRUE(board && board->GetBoard() && board->GetBoard()->GetTabStrip());
    CRect rc;
    board->GetClientRect(&rc);
    SendUserClick(board->GetSafeHwnd(), POINT{rc.Width() / 2, rc.Height() / 2});
    platform::PumpPending();
    int kind = 0;
    ASSERT_EQ(frame_->GetActiveBusinessWnd(&kind), board);
    ASSERT_EQ(kind, BUSINESS_QUOTE_BOARD);
    // A tab of the board that names no watch list.
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    CString tab;
    for (const tagPAGEITEM& page : board->GetBoard()->GetTabStrip()->GetPageList())
        if (!page.name.IsEmpty() && !zx.BlockExists(page.name) && CDlgEditBlockName::IsValidName(page.name) &&
            CDlgEditBlockName::CutName(page.name) == page.name) {
            tab = page.name;
            break;
        }
    ASSERT_FALSE(tab.IsEmpty()) << "the board has a tab of its own";
    std::vector<bool> stayed;
    DialogShowHook<CDlgEditBlockName>::Set([&](CDlgEditBlockName& dlg) {
        auto name = [&](const CString& text) {
            dlg.m_edit.SetFocus();
            dlg.m_edit.SendMessage(EM_SETSEL, 0, -1);
            TypeText(dlg.m_edit.GetSafeHwnd(), text.GetString());
            platform::PumpPending();
            CWnd* ok = dlg.GetDlgItem(IDOK);
            SendMouse(ok->GetSafeHwnd(), Mouse::Move, Button::None, {5, 5});
            SendClick(ok->GetSafeHwnd(), {5, 5});
            platform::PumpPending();
            stayed.push_back(dlg.ContinueModal() != FALSE);
        };
        name(tab);
        name(u"Fresh7");
        if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
    });
    messages_.clear();
    CDlgEditBlockName dlg(frame_.get());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(stayed, (std::vector<bool>{true, false}));
    EXPECT_EQ(messages_, (std::vector<std::string>{MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(25812, 1))}));
    EXPECT_EQ(dlg.GetBlockName(), CString(u"Fresh7"));
}

// The menus tick and grey their items as they open under the mouse: the price adjustment in force,
// the chart's overlay and pane count, reference lines for the K-line chart only, the column editor
// for the quote board only, and closing a pane only while another shares the page.
TEST_F(MenuEntriesTest, TheMenusTickAndGreyTheirItemsAsTheyOpen) {
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW));
    IBusinessWnd* board = frame_->m_wndView.FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(board);
    const auto clickPane = [&](CWnd* pane) {
        CRect rc;
        pane->GetClientRect(&rc);
        platform::testinput::SendUserClick(pane->GetSafeHwnd(), POINT{rc.Width() / 2, rc.Height() / 2});
        platform::PumpPending();
    };
    clickPane(chart);
    ASSERT_EQ(frame_->m_wndView.GetActivePane(), chart);
    CMenuBar& bar = frame_->m_wndMenuBar;
    struct Seen {
        UINT state = static_cast<UINT>(-1);  // -1: in no menu of the bar
        std::string text;
    };
    // Clicks every item of the menu bar in turn and reads the command's item in the pop-up that
    // opens; `choose` picks it there.
    const auto open = [&](UINT command, bool choose = false) {
        Seen seen;
        std::function<bool(HMENU)> find = [&](HMENU menu) {
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                if (HMENU sub = GetSubMenu(menu, i)) {
                    if (find(sub)) return true;
                } else if (GetMenuItemID(menu, i) == command) {
                    seen.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
                    seen.text = MenuEntriesMenuText(menu, static_cast<UINT>(i), MF_BYPOSITION);
                    return true;
                }
            }
            return false;
        };
        platform::SetPopupMenuHook([&](HMENU menu) { return find(menu) && choose && !(seen.state & MF_GRAYED) ? command : 0u; });
        for (int i = 0; i < bar.GetItemCount() && seen.state == static_cast<UINT>(-1); ++i) {
            const CRect rc = bar.GetItemRect(i);
            platform::testinput::SendClick(bar.GetSafeHwnd(), POINT{rc.CenterPoint().x, rc.CenterPoint().y});
        }
        platform::SetPopupMenuHook(nullptr);
        platform::PumpPending();
        return seen;
    };
    const auto checked = [&](UINT command) { return (open(command).state & MF_CHECKED) != 0; };
    const auto greyed = [&](UINT command) { return (open(command).state & MF_GRAYED) != 0; };

    // In every language: the adjustment in force is ticked in the Analysis menu, and the items of
    // the Chart menu are there with the close key beside "Close Window".
    const char* closeTexts[] = {"关闭窗口\tCtrl+F4", "關閉視窗\tCtrl+F4", "Close Window\tCtrl+F4", "Đóng cửa sổ\tCtrl+F4"};
    CConfig::GetInstance()->m_nExRightsMode = 0;
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        platform::PumpPending();
        clickPane(chart);
        EXPECT_TRUE(checked(33245)) << lang;
        EXPECT_FALSE(checked(33246)) << lang;
        EXPECT_FALSE(checked(33247)) << lang;
        EXPECT_EQ(open(33210).text, closeTexts[lang]);
        EXPECT_NE(open(32935).state, static_cast<UINT>(-1)) << lang;
    }
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
    clickPane(chart);

    // Choosing an adjustment moves the tick to it.
    for (UINT command : {33247u, 33246u, 33245u}) {
        open(command, true);
        EXPECT_EQ(CConfig::GetInstance()->m_nExRightsMode, static_cast<int>(command - 33245));
        for (UINT other : {33245u, 33246u, 33247u}) EXPECT_EQ(checked(other), other == command) << command << " " << other;
    }

    // Overlay: ticked once switched on for the K-line chart, unticked on the tick chart.
    EXPECT_FALSE(checked(33267));
    open(33267, true);
    EXPECT_TRUE(chart->GetKLineWnd().m_bMultiOverlay);
    EXPECT_TRUE(checked(33267));
    // Pane count: the item of the chart's count.
    for (UINT command : {33325u, 33324u}) {
        open(command, true);
        EXPECT_EQ(chart->GetPaneCount(), static_cast<int>(command - 33323));
        for (UINT item = 33324; item <= 33328; ++item) EXPECT_EQ(checked(item), item == command) << command << " " << item;
    }
    EXPECT_FALSE(greyed(32919));
    chart->SwitchChartType(CT_TICK);
    platform::PumpPending();
    EXPECT_FALSE(checked(33267));
    EXPECT_TRUE(greyed(32919));
    chart->SwitchChartType(CT_KLINE);
    platform::PumpPending();
    EXPECT_TRUE(checked(33267));
    open(33267, true);

    // Edit Columns is for the quote board: greyed over the chart, and on the board it opens the editor.
    EXPECT_TRUE(greyed(32935));
    clickPane(board);
    ASSERT_EQ(frame_->m_wndView.GetActivePane(), board);
    EXPECT_FALSE(greyed(32935));
    int editors = 0;
    DialogShowHook<CEditColumn>::Set([&](CEditColumn& dlg) {
        ++editors;
        dlg.EndDialog(IDCANCEL);
    });
    open(32935, true);
    platform::PumpPending();
    DialogShowHook<CEditColumn>::Set(nullptr);
    EXPECT_EQ(editors, 1);

    // Close Window closes the active pane until one is left, which cannot be closed.
    int closed = 0;
    while (!greyed(33210) && closed < 20) {
        open(33210, true);
        ++closed;
    }
    EXPECT_GT(closed, 0);
    IBusinessWnd* last = frame_->m_wndView.GetActivePane();
    ASSERT_TRUE(last);
    EXPECT_EQ(static_cast<ITreeNode*>(last), frame_->m_wndView.GetRoot()) << "one pane is left when the item greys";
    CConfig::GetInstance()->m_nExRightsMode = 0;
}

// Print: the dialog first, then the page on the printer or in the file chosen there; a cancelled
// dialog prints nothing. Preview draws the same page.
TEST_F(MenuEntriesTest, PrintGoesThroughTheDialogToAPdf) {
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    const std::filesystem::path pdf = dir_.path() / "page.pdf";
    int asked = 0;
    platform::SetPrintDialogHook([&](platform::PrintChoice& choice) {
        ++asked;
        choice.pdfPath = CString(pdf.string().c_str());
        choice.copies = 2;
        return true;
    });
    frame_->SendMessage(WM_COMMAND, 57607, 0);
    platform::PumpPending();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.find("/Type /Page"), std::string::npos) << "one page";
    EXPECT_GT(bytes.size(), 5000u) << "the page's picture is in it";

    std::filesystem::remove(pdf);
    platform::SetPrintDialogHook([&](platform::PrintChoice& choice) {
        ++asked;
        choice.pdfPath = CString(pdf.string().c_str());
        return false;
    });
    frame_->SendMessage(WM_COMMAND, 57607, 0);
    platform::PumpPending();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "cancelled: nothing printed";

    // The preview shows the page grey, in landscape.
    const std::filesystem::path previewPdf = dir_.path() / "preview.pdf";
    int pages = 0;
    bool landscape = false;
    platform::SetPrintPreviewHook([&](const CString& title, const platform::PrintPageFn& draw, bool wide) {
        landscape = wide;
        pages = platform::PrintToPdf(CString(previewPdf.string().c_str()), title, draw, wide);
        return false;
    });
    frame_->SendMessage(WM_COMMAND, 57609, 0);
    platform::PumpPending();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(landscape);

    // The picture keeps its size on paper: on a 192-dpi page it covers twice the view's pixels,
    // from the page's origin, whatever the page's size.
    frame_->ShowWindow(SW_RESTORE);
    frame_->MoveWindow(0, 0, 700, 500);
    platform::PumpPending();
    CRect viewRc;
    frame_->m_wndView.GetClientRect(&viewRc);
    int checked = 0;
    platform::SetPrintPreviewHook([&](const CString& title, const platform::PrintPageFn& draw, bool wide) {
        platform::PrintJob job;
        EXPECT_TRUE(job.StartPdf(CString((dir_.path() / "dpi.pdf").string().c_str()), title, wide, 192));
        CDC* dc = job.StartPage();
        if (!dc) return false;
        const CSize size = job.GetPageSize();
        EXPECT_TRUE(draw(dc, 0, size));
        const int w = viewRc.Width() * 2, h = viewRc.Height() * 2;
        // Inked up to the scaled size (the view's grey picture), white beyond it.
        if (w + 8 < size.cx && h + 8 < size.cy) {
            ++checked;
            // Beyond the view's own size, up to twice it, the picture is drawn.
            int inked = 0;
            for (int y = h / 2 + 4; y < h - 2; y += 3)
                for (int x = w / 2 + 4; x < w - 2; x += 3) inked += dc->GetPixel(x, y) != 0xFFFFFF;
            EXPECT_GT(inked, 0) << "the picture reaches twice the view's size";
            for (int y = 0; y < size.cy; y += 11) EXPECT_EQ(dc->GetPixel(w + 4, y), 0xFFFFFFu) << y;
            for (int x = 0; x < size.cx; x += 11) EXPECT_EQ(dc->GetPixel(x, h + 4), 0xFFFFFFu) << x;
        }
        job.DiscardPage();
        job.AbortDoc();
        return false;
    });
    frame_->SendMessage(WM_COMMAND, 57609, 0);
    platform::PumpPending();
    EXPECT_EQ(checked, 1) << "the view fits the page twice over";

    // Without a printer neither runs.
    platform::SetDefaultPrinterOverride(false);
    messages_.clear();
    frame_->SendMessage(WM_COMMAND, 57607, 0);
    platform::PumpPending();
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(18828, 1)));
}

// On a desktop with no printer installed the PDF printer is the default: Print opens the dialog on
// a file named after the page, Quick Print writes the file at once and says where; a configured
// printer stays the default, and printers without a default still answer "No default printer!".
TEST_F(MenuEntriesTest, WithoutAPrinterThePdfPrinterIsTheDefault) {
    frame_->m_wndView.InitDefaultPage();
    kvz3test::ChooseLanguage(*frame_, LANG_ENG);
    platform::PumpPending();
    platform::SetDefaultPrinterOverride(std::nullopt);
    platform::SetInstalledPrintersOverride(platform::InstalledPrinters{});
    // The documents folder does not exist yet: printing makes it.
    const std::filesystem::path folder = dir_.path() / "documents";
    platform::SetPdfPrinterFolderOverride(CString(folder.string().c_str()));
    const auto pdfs = [&] {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path());
        return out;
    };
    const auto isPdf = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return bytes.rfind("%PDF", 0) == 0 && bytes.find("/Type /Page") != std::string::npos;
    };
    EXPECT_TRUE(platform::HasDefaultPrinter());
    EXPECT_EQ(platform::GetDefaultPrinterName(), platform::PdfPrinterName());

    std::vector<CString> offered;
    platform::SetPrintDialogHook([&](platform::PrintChoice& choice) {
        offered.push_back(choice.pdfPath);
        return true;
    });
    messages_.clear();
    EXPECT_EQ(ChooseFromMenuBar("Print(&R)..."), 57607u);
    platform::PumpPending();
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
    ASSERT_EQ(offered.size(), 1u);
    const std::filesystem::path chosen(platform::Utf16ToUtf8(offered[0].view()));
    EXPECT_EQ(chosen.parent_path(), folder);
    EXPECT_EQ(chosen.extension(), ".pdf");
    ASSERT_TRUE(std::filesystem::exists(chosen));
    EXPECT_TRUE(isPdf(chosen));

    int previews = 0;
    platform::SetPrintPreviewHook([&](const CString&, const platform::PrintPageFn&, bool) {
        ++previews;
        return false;
    });
    EXPECT_EQ(ChooseFromMenuBar("Print Preview(&V)"), 57609u);
    platform::PumpPending();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(messages_.empty());

    // Quick print: no dialog, a second file beside the first, and the user told its name.
    EXPECT_EQ(ChooseFromMenuBar("Quick Print(&Q)"), 57608u);
    platform::PumpPending();
    EXPECT_EQ(offered.size(), 1u);
    const std::vector<std::filesystem::path> files = pdfs();
    ASSERT_EQ(files.size(), 2u);
    const std::filesystem::path quick = files[0] == chosen ? files[1] : files[0];
    EXPECT_TRUE(isPdf(quick));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(quick.string()), std::string::npos) << messages_[0];

    // A configured printer stays the default; installed printers with none chosen do not print.
    platform::SetInstalledPrintersOverride(platform::InstalledPrinters{{u"Office"}, u"Office"});
    EXPECT_TRUE(platform::HasDefaultPrinter());
    EXPECT_FALSE(platform::DefaultPrinterIsPdf());
    EXPECT_EQ(platform::GetDefaultPrinterName(), CString(u"Office"));
    platform::SetInstalledPrintersOverride(platform::InstalledPrinters{{u"Office", u"Lab"}, CString()});
    messages_.clear();
    offered.clear();
    EXPECT_EQ(ChooseFromMenuBar("Print(&R)..."), 57607u);
    platform::PumpPending();
    EXPECT_TRUE(offered.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(18828, 1)));
    EXPECT_EQ(pdfs().size(), 2u);
    platform::SetInstalledPrintersOverride(std::nullopt);
    platform::SetPdfPrinterFolderOverride(CString());
}

// The screen picture, chosen from the Chart menu, is the whole screen as a bitmap file in the
// "screen" folder.
TEST_F(MenuEntriesTest, TheScreenPictureIsTheWholeScreenAsABitmapFile) {
    frame_->m_wndView.InitDefaultPage();
    kvz3test::ChooseLanguage(*frame_, LANG_VIE);
    platform::PumpPending();
    // Pictures of an earlier run of this program folder are not this run's.
    std::filesystem::remove_all(AppDir() / "screen");
    messages_.clear();
    EXPECT_EQ(ChooseFromMenuBar("Lưu ảnh toàn màn hình"), 33332u);
    platform::PumpPending();
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(AppDir() / "screen")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".bmp");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(files[0].filename().string()), std::string::npos);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(26988, 1))) << "the Screenshots caption";
    // Then the folder opens with the picture selected.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(std::filesystem::path(shown_[0]).filename(), files[0].filename());
    std::ifstream in(files[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    const auto at32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const auto at16 = [&](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    EXPECT_EQ(at32(2), bytes.size());
    EXPECT_EQ(at32(10), 54u);
    platform::WindowImage screen;
    ASSERT_TRUE(platform::RenderScreen(screen));
    EXPECT_EQ(static_cast<int>(at32(18)), screen.width);
    EXPECT_EQ(static_cast<int>(at32(22)), screen.height);
    const int bits = at16(28);
    EXPECT_TRUE(bits == 24 || bits == 32);
    EXPECT_EQ(bytes.size(), 54u + static_cast<std::size_t>(((bits * screen.width + 31) / 32) * 4) * screen.height);
    // The main window is on it: the pixel at its client's top left is the screen's there.
    CPoint origin(0, 0);
    frame_->ClientToScreen(&origin);
    platform::WindowImage client;
    ASSERT_TRUE(platform::RenderWindow(frame_->GetSafeHwnd(), client));
    if (origin.x < screen.width && origin.y < screen.height) {
        EXPECT_EQ(screen.Pixel(origin.x + 5, origin.y + 5), client.Pixel(5, 5));
    }
}

// A second start of the program asks this one to come to the front: it does so only once the login
// has finished.
TEST_F(MenuEntriesTest, ASecondStartBringsItForwardOnlyOnceLoggedIn) {
    CVelmoraApp app;
    frame_->ShowWindow(SW_MINIMIZE);
    platform::PumpPending();
    ASSERT_TRUE(frame_->IsIconic());
    frame_->SendMessage(WM_USER + 444, 100, 0);
    platform::PumpPending();
    EXPECT_TRUE(frame_->IsIconic()) << "still logging in";
    app.m_bLoginDone = 1;
    frame_->SendMessage(WM_USER + 444, 100, 0);
    platform::PumpPending();
    EXPECT_FALSE(frame_->IsIconic());
}

// A window that runs the test's next step when a step message reaches it.
class StepWnd : public CWnd {
public:
    static constexpr UINT kStep = WM_USER + 0x3A1;
    std::function<void(WPARAM)> onStep;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kStep && onStep) {
            onStep(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The item of a menu (or its sub-menus) that sends `command`; 0 when none does.
UINT MenuEntriesFindCommand(HMENU menu, UINT command) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (MenuEntriesFindCommand(sub, command)) return command;
        } else if (GetMenuItemID(menu, i) == command) {
            return command;
        }
    }
    return 0;
}

// The Indicator Manager from the menu bar, an import whose indicators clash with the library, and
// "Cancel All" clicked in the question: the manager stays on top of the main window with the
// keyboard, takes Escape, and once it is closed the main window takes the user's keys again.
// A test's program folder shares the build's pictures and resources, but not what the program
// writes: linked, a user's settings written by one test process (a chart's indicator overlay,
// imported formulas) came back in every later test of the build.
TEST(ProgramFolder, WhatTheProgramWritesStaysInTheTestsOwnFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    ASSERT_FALSE(ec);
    for (const char* name : {"UserData", "screen", "dict"}) fs::create_directories(bin / name);  // as earlier runs leave them
    TempDir dir;
    const fs::path app = dir.path() / "app";
    kvz3test::MakeProgramFolder(app);
    for (const char* name : {"UserData", "screen", "dict", "log", "config"}) EXPECT_FALSE(fs::is_symlink(app / name)) << name;
    EXPECT_TRUE(fs::is_symlink(app / "img")) << "the shipped pictures are shared";
}

// A window and the chain of windows holding it, for a failure message.
std::string DescribeWindow(HWND h) {
    std::string out;
    for (HWND w = h; w; w = ::GetParent(w)) {
        CWnd* c = CWnd::FromHandle(w);
        CString text;
        if (c) c->GetWindowText(text);
        const bool child = (::GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD) != 0;
        out += (out.empty() ? "" : child ? " in " : " owned by ") +
               std::string(c ? CStringA(c->GetClassName()).GetString() : "?") + " '" + CStringA(text).GetString() + "'" +
               (::IsWindowVisible(w) ? "" : " (hidden)");
    }
    return out.empty() ? "nothing" : out;
}

TEST_F(MenuEntriesTest, CancelAllInTheImportQuestionLeavesTheIndicatorManagerOnTopAndTheMainWindowWorking) {
    CProgramFormulaHost::Install();
    auto* mine = new CFormularContent();
    mine->name = u"KVZCLASH";
    mine->source = u"mine";
    mine->group = u"1.趋向指标";
    CData::GetInstance()->GetKLineData().AddFormular(mine);
    const std::filesystem::path file = dir_.path() / "clash.xj";
    {
        CFormularContent a, b;
        a.name = u"KVZCLASH";
        b.name = u"KVZNEW";
        a.source = b.source = u"theirs";
        a.group = b.group = u"1.趋向指标";
        CDlgMessage::SetShowHook([](CDlgMessage& d) { d.EndDialog(IDOK); });
        ASSERT_TRUE(ExportFormulars(CString(file.string().c_str()), false, u"", {std::vector<CFormularContent*>{&a, &b}, {}, {}}));
    }
    platform::SetCommonDialogHook([&](platform::CommonDialogRequest& r) {
        r.fileName = CString(file.string().c_str());
        return true;
    });
    // The user's steps, each taken from the message loop of the window that is up at the time.
    StepWnd driver;
    ASSERT_TRUE(driver.CreateEx(0, u"KvzStepDriver", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    const auto clickButton = [](CWnd& dlg, UINT id) {
        CWnd* button = dlg.GetDlgItem(static_cast<int>(id));
        if (!button) return false;
        CRect rc;
        button->GetClientRect(&rc);
        platform::testinput::SendUserClick(button->GetSafeHwnd(), rc.CenterPoint());
        return true;
    };
    CKlineIndicatorsManage* manager = nullptr;
    CDlgFormularFugai* question = nullptr;
    HWND questionWnd = nullptr;
    int asked = 0;
    bool held = false, onTop = false, active = false, escaped = false;
    enum { kClickImport = 1, kAnswer, kLookAtTheManager };
    DialogShowHook<CKlineIndicatorsManage>::Set([&](CKlineIndicatorsManage& m) {
        manager = &m;
        driver.PostMessage(StepWnd::kStep, kClickImport);
    });
    DialogShowHook<CDlgFormularFugai>::Set([&](CDlgFormularFugai& q) {
        ++asked;
        question = &q;
        questionWnd = q.GetSafeHwnd();
        driver.PostMessage(StepWnd::kStep, kAnswer);
    });
    driver.onStep = [&](WPARAM step) {
        switch (step) {
        case kClickImport:
            if (!clickButton(*manager, CKlineIndicatorsManage::kImportId)) {
                ADD_FAILURE() << "no import button";
                manager->EndDialog(IDCANCEL);
            }
            driver.PostMessage(StepWnd::kStep, kLookAtTheManager);
            break;
        case kAnswer:
            EXPECT_TRUE(clickButton(*question, CDlgFormularFugai::kSkipAllId));
            break;
        case kLookAtTheManager: {
            // Once the question has come and gone.
            if (!asked || ::IsWindow(questionWnd)) {
                driver.PostMessage(StepWnd::kStep, kLookAtTheManager);
                break;
            }
            // The activation the question's end hands on arrives from the window system.
            platform::PumpUntil([] { return ::GetActiveWindow() != nullptr; });
            held = !frame_->IsWindowEnabled();
            CRect rc;
            manager->GetWindowRect(&rc);
            const HWND at = ::WindowFromPoint(rc.CenterPoint());
            onTop = at == manager->GetSafeHwnd() || ::IsChild(manager->GetSafeHwnd(), at);
            active = ::GetActiveWindow() == manager->GetSafeHwnd();
            // The user closes it with Escape, typed to whichever window has the keyboard.
            platform::testinput::TypeKey(::GetActiveWindow(), VK_ESCAPE);
            escaped = !manager->ContinueModal();
            if (!escaped) manager->EndDialog(IDCANCEL);
            break;
        }
        default: break;
        }
    };
    EXPECT_EQ(ChooseFromMenuBar(std::function<UINT(HMENU)>([](HMENU menu) { return MenuEntriesFindCommand(menu, 33333); })), 33333u);
    platform::SetCommonDialogHook(nullptr);
    DialogShowHook<CDlgFormularFugai>::Set(nullptr);
    CProgramFormulaHost::Uninstall();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CData::GetInstance()->GetKLineData().FindFormular(u"KVZCLASH")->source, CString(u"mine"));
    EXPECT_FALSE(CData::GetInstance()->GetKLineData().FindFormular(u"KVZNEW")) << "Cancel All brings nothing in";
    EXPECT_TRUE(held) << "the main window waits for the manager";
    EXPECT_TRUE(onTop) << "the manager stays above the main window";
    EXPECT_TRUE(active) << "the manager has the keyboard";
    EXPECT_FALSE(::IsWindow(questionWnd));
    EXPECT_TRUE(escaped) << "the manager took the Escape key";
    // The main window is back: enabled, active, on top, and the keys typed go to it.
    EXPECT_TRUE(frame_->IsWindowEnabled());
    EXPECT_EQ(::GetActiveWindow(), frame_->GetSafeHwnd());
    CRect main;
    frame_->GetWindowRect(&main);
    const HWND at = ::WindowFromPoint(main.CenterPoint());
    EXPECT_TRUE(at == frame_->GetSafeHwnd() || ::IsChild(frame_->GetSafeHwnd(), at))
        << "found " << DescribeWindow(at);
    HWND keyTo = nullptr;
    platform::SetAppPreTranslate([&](MSG* m) -> BOOL {
        if (m->message == WM_KEYDOWN && m->wParam == VK_F1 + 7) keyTo = m->hwnd;
        return FALSE;
    });
    platform::testinput::TypeKey(::GetActiveWindow(), VK_F1 + 7);
    platform::SetAppPreTranslate(nullptr);
    EXPECT_TRUE(keyTo && (keyTo == frame_->GetSafeHwnd() || ::IsChild(frame_->GetSafeHwnd(), keyTo)));
    if (CFormularContent* f = CData::GetInstance()->GetKLineData().FindFormular(u"KVZCLASH"))
        CData::GetInstance()->GetKLineData().RemoveFormular(f);
}

}  // namespace

// Once Market Depth or the quote board took the tick view's pane, the Chart menu's System Layout
// brings the system page back with its tick view, in every language.
TEST_F(MenuEntriesTest, TheChartMenusSystemLayoutBringsTheTickViewBack) {
    using namespace platform::testinput;
    const char* labels[4] = {"系统页面", "系統頁面", "System Layout", "Bố cục hệ thống"};
    CMainView& view = frame_->m_wndView;
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        SCOPED_TRACE(labels[lang]);
        kvz3test::ChooseLanguage(*frame_, lang);
        view.InitDefaultPage();
        platform::PumpPending();
        IBusinessWnd* tick = view.FindFirstPane(BUSINESS_TICK_VIEW);
        ASSERT_TRUE(tick);
        CRect r;
        tick->GetClientRect(&r);
        SendClick(tick->GetSafeHwnd(), r.CenterPoint());
        platform::PumpPending();
        ASSERT_EQ(view.GetActivePane(), tick);
        // Market Depth takes the tick view's pane.
        view.SendMessage(WM_COMMAND, 33230, 0);
        platform::PumpPending();
        ASSERT_EQ(view.FindFirstPane(BUSINESS_TICK_VIEW), nullptr);
        EXPECT_EQ(ChooseFromMenuBar(labels[lang]), 32980u);
        platform::PumpPending();
        EXPECT_NE(view.FindFirstPane(BUSINESS_TICK_VIEW), nullptr);
        EXPECT_NE(view.FindFirstPane(BUSINESS_KLINE_VIEW), nullptr);
        EXPECT_EQ(MenuEntriesU8(view.GetPageName()), MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(7218, 1)));
    }
}

// A pane other than a chart, clicked, takes the chart's Analysis menu out of the menu bar (the
// Trade menu is then the third again); the chart, clicked, brings it back.
TEST_F(MenuEntriesTest, TheAnalysisMenuLeavesTheBarWhenAnotherPaneIsClicked) {
    using namespace platform::testinput;
    CMainView& view = frame_->m_wndView;
    view.InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* chart = view.FindFirstPane(BUSINESS_KLINE_VIEW);
    IBusinessWnd* board = view.FindFirstPane(BUSINESS_QUOTE_BOARD);
    IBusinessWnd* tick = view.FindFirstPane(BUSINESS_TICK_VIEW);
    ASSERT_TRUE(chart && board && tick);
    const auto click = [&](IBusinessWnd* pane) {
        CRect rc;
        pane->GetClientRect(&rc);
        SendUserClick(pane->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        EXPECT_EQ(view.GetActivePane(), pane);
    };
    const auto barItems = [&] {
        std::vector<std::string> items;
        for (int i = 0; i < frame_->m_wndMenuBar.GetItemCount(); ++i)
            items.push_back(MenuEntriesU8(frame_->m_wndMenuBar.GetItemText(i)));
        return items;
    };
    const std::string analysis = MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(16464, 1));
    const std::string trade = MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(16500, 1));
    click(chart);
    std::vector<std::string> items = barItems();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[2], analysis);
    EXPECT_EQ(items[3], trade);
    for (IBusinessWnd* other : {board, tick}) {
        click(other);
        items = barItems();
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(std::count(items.begin(), items.end(), analysis), 0) << other->GetViewKind();
        EXPECT_EQ(items[2], trade);
        click(chart);
        items = barItems();
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[2], analysis);
    }
    // The charts' tool strip is theirs: a click on it leaves the menu in the bar.
    IBusinessWnd* strip = view.FindFirstPane(BUSINESS_TOOL_STRIP);
    ASSERT_TRUE(strip);
    SendUserClick(strip->GetSafeHwnd(), POINT{2, 1});
    platform::PumpPending();
    ASSERT_EQ(view.GetActivePane(), strip);
    items = barItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[2], analysis);
}

// Data Refresh from the Chart menu: every business window of the page reloads its data, the tick
// view, a second quote board and a chart a pane change made among them.
TEST_F(MenuEntriesTest, DataRefreshReloadsEveryBusinessWindowOfThePage) {
    CMainView& view = frame_->m_wndView;
    view.InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* board = view.FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_TRUE(board);
    // The board's pane split twice: one new pane becomes a second board, the other a chart.
    for (const int kind : {BUSINESS_QUOTE_BOARD, BUSINESS_KLINE_VIEW}) {
        IBusinessWnd::Activate(board);
        view.SendMessage(WM_COMMAND, 33208, 0);
        platform::PumpPending();
        IBusinessWnd* empty = view.FindFirstPane(BUSINESS_PLAIN);
        ASSERT_TRUE(empty);
        IBusinessWnd::Activate(empty);
        view.SendMessage(WM_COMMAND, kind == BUSINESS_QUOTE_BOARD ? 33229 : 33233, 0);
        platform::PumpPending();
    }
    std::vector<IBusinessWnd*> panes;
    for (const int kind : {BUSINESS_QUOTE_BOARD, BUSINESS_KLINE_VIEW, BUSINESS_TICK_VIEW})
        CMainView::FindBusinessWnds(view.GetRoot(), kind, panes);
    ASSERT_EQ(std::count_if(panes.begin(), panes.end(), [](IBusinessWnd* p) { return p->GetViewKind() == BUSINESS_QUOTE_BOARD; }), 2);
    ASSERT_EQ(std::count_if(panes.begin(), panes.end(), [](IBusinessWnd* p) { return p->GetViewKind() == BUSINESS_KLINE_VIEW; }), 2);
    ASSERT_EQ(std::count_if(panes.begin(), panes.end(), [](IBusinessWnd* p) { return p->GetViewKind() == BUSINESS_TICK_VIEW; }), 1);
    // Each last reloaded long enough ago to reload again.
    const DWORD before = GetTickCount();
    for (IBusinessWnd* pane : panes) pane->m_dwLastRefresh = before - 60000;
    EXPECT_EQ(ChooseFromMenuBar("数据刷新(&P)"), 33774u);
    for (IBusinessWnd* pane : panes)
        EXPECT_GE(pane->m_dwLastRefresh - (before - 60000), 60000u) << "pane kind " << pane->GetViewKind() << " was not reloaded";
}

// A toolbar button 51056 configured for the environment takes the Trade menu's deposit item's
// place, under the button's name; the other items stay.
TEST_F(MenuEntriesTest, TheDepositButtonReplacesTheTradeMenusDepositItem) {
    std::ofstream(AppDir() / "config/zpsvrreal.ini", std::ios::app)
        << "\nbuttonid29=51056\nbuttonname029=入金\nbuttonname129=入金\nbuttonname229=Fund Now\nbuttonname329=Nạp ngay\n";
    CConfig::GetInstance()->m_bDemo = false;
    kvz3test::ChooseLanguage(*frame_, LANG_ENG);
    std::vector<std::pair<UINT, std::string>> tradeMenu;
    ChooseFromMenuBar(std::function<UINT(HMENU)>([&](HMENU menu) -> UINT {
        bool isTrade = false;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) isTrade = isTrade || GetMenuItemID(menu, i) == 33763;
        if (isTrade) {
            tradeMenu.clear();
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                tradeMenu.emplace_back(GetMenuItemID(menu, i), MenuEntriesMenuText(menu, static_cast<UINT>(i), MF_BYPOSITION));
        }
        return 0u;
    }));
    CConfig::GetInstance()->m_bDemo = true;
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    ASSERT_GE(tradeMenu.size(), 5u);
    std::vector<UINT> ids;
    for (const auto& [id, text] : tradeMenu) ids.push_back(id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 33712u), 0) << "the deposit item is replaced";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 33790u), 1) << "the swap history stays";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 33780u), 1) << "the customer centre stays";
    const auto button = std::find(ids.begin(), ids.end(), 51056u);
    ASSERT_NE(button, ids.end());
    const auto centre = std::find(ids.begin(), ids.end(), 33780u);
    EXPECT_EQ(centre - button, 1) << "in the deposit item's place, before the customer centre";
    EXPECT_EQ(tradeMenu[static_cast<std::size_t>(button - ids.begin())].second, "Fund Now");
}

// System Layout asks about an unsaved new page: the question under its "Message" caption (the
// message dialog's own caption reads "Notice").
TEST_F(MenuEntriesTest, TheSavePageQuestionHasItsCaption) {
    CMainView& view = frame_->m_wndView;
    kvz3test::ChooseLanguage(*frame_, LANG_ENG);
    view.InitDefaultPage();
    platform::PumpPending();
    view.SetPageUnsaved(true);
    messages_.clear();
    captions_.clear();
    EXPECT_EQ(ChooseFromMenuBar("System Layout"), 32980u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], MenuEntriesU8(CTextRes::GetInstance()->LoadStringW(19696, 1)));
    EXPECT_EQ(captions_[0], "Message");
    EXPECT_FALSE(view.IsPageUnsaved());
}
