// The main frame's windows and dialogs in all four interface languages and both skins: every
// label, button and check box shows its whole text (a text longer than its control is drawn
// smaller or carries its whole text as a tooltip), and each window is rendered offscreen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "TempDir.h"
#include "LabelFit.h"
#include "TextFaults.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "controls/PngButtonEx.h"
#include "dlg/BindDlgBase.h"
#include "dlg/DLgBindDemoAccount.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgBindRealAccount.h"
#include "dlg/DlgConfirmPwd.h"
#include "DlgHotKey.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgNetTip.h"
#include "dlg/DlgSetWeb.h"
#include "dlg/DlgSysSetting.h"
#include "dlg/DlgTestServerSpeed.h"
#include "grid/GridCtrl.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/Font.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Utf.h"

namespace {

int Luma(COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; }

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/languages";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

class FrameLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::OpenFrameStore(dir_.path().string(), u"framelanguages");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CConfig::GetInstance()->LoadHotKeys();
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        CDlgTestServerSpeed::SetShowHook(nullptr);
        CDlgHotKey::SetShowHook(nullptr);
        CDlgSysSetting::SetShowHook(nullptr);
        CBindDlgBase::SetShowHook(nullptr);
        DialogShowHook<CDlgSetWeb>::Set(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CColorManager::GetInstance()->m_nSkin = 0;
        CConfig::GetInstance()->m_nSkin = 0;
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
    }
    // Checks and renders a window in the language and skin in force.
    void Look(CWnd& wnd, const std::string& name, CToolTipCtrl* tips = nullptr, const CString& tipped = CString()) {
        platform::PumpPending();
        wnd.Invalidate();
        // Drawn first: self-drawn captions find out whether they are cut while they paint.
        platform::TextWatch watch;
        EXPECT_TRUE(platform::RenderWindowToPng(wnd.GetSafeHwnd(), Artefact(name)));
        EXPECT_EQ(kvz3test::CutLabels(wnd, tips), std::vector<std::string>{}) << name;
        // And what the windows draw themselves.
        EXPECT_EQ(kvz3test::TextFaults(watch.Take(), {std::u16string(tipped.view())}), std::vector<std::string>{}) << name;
    }
    void Command(UINT id) {
        frame_->SendMessage(WM_COMMAND, id, 0);
        platform::PumpPending();
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameLanguagesTest, DialogsShowTheirWholeTextsInEveryLanguageAndSkin) {
    for (int lang = 0; lang < 4; ++lang) {
        kvz3test::ChooseLanguage(*frame_, lang);
        ASSERT_EQ(CLangPublic::GetInstance()->GetLang(), lang);
        for (int skin : {0, 1}) {
            Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
            const std::string tag = "_" + std::to_string(lang) + (skin ? "_white" : "_black");
            SCOPED_TRACE(tag);
            Look(*frame_, "frame" + tag);

            {
                CDlgNetTip tip;
                ASSERT_TRUE(tip.CreateTip(frame_.get()));
                tip.RefreshTexts();
                tip.SetWindowPos(nullptr, 0, 0, CDlgNetTip::kWidth, CDlgNetTip::kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
                Look(tip, "net_tip" + tag);
                for (int i = 0; i < 3; ++i) EXPECT_TRUE(tip.LineFits(i)) << U8(tip.GetLine(i));
                tip.DestroyWindow();
            }
            DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& dlg) {
                dlg.m_comboType.SetCurSel(2);
                dlg.OnSelChangeType();
                Look(dlg, "network_settings" + tag, &dlg.m_fit.Tips());
                // Only the Chinese texts are spaced out; a Vietnamese "Đồng ý" keeps its blank.
                CString ok;
                dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_OK)->GetWindowText(ok);
                if (lang >= 2) {
                    EXPECT_EQ(ok, LANG_TEXT(7615));
                }
                dlg.OnBtnCancel();
            });
            Command(33791);

            CDlgTestServerSpeed::SetShowHook([&](CDlgTestServerSpeed& dlg) {
                Look(dlg, "speed_test" + tag);
                // The column titles stand out from their header cells in both skins.
                for (int k = 0; k < 2; ++k) {
                    CGridCtrl& g = dlg.m_grid[k];
                    EXPECT_GT(std::abs(Luma(g.GetItemBkColour(0, 1)) - Luma(g.GetItemFgColour(0, 1))), 60) << "grid " << k;
                }
                // Below the rows the lists show the dialog's own background.
                platform::WindowImage img;
                ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                CRect list;
                dlg.m_grid[1].GetWindowRect(&list);
                dlg.ScreenToClient(&list);
                EXPECT_EQ(img.Pixel(list.CenterPoint().x, list.bottom - 8), img.Pixel(2, img.height - 2));
                dlg.SendMessage(CDlgTestServerSpeed::kCloseMsg, 0, 0);
            });
            Command(33738);

            CConfig::GetInstance()->RefreshTexts();
            CDlgHotKey::SetShowHook([&](CDlgHotKey& dlg) {
                Look(dlg, "hot_keys" + tag);
                // The column titles (colour kind 91) stand out from their header cells.
                platform::WindowImage img;
                ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                const COLORREF face = img.Pixel(20, 47), title = CColorManager::GetInstance()->GetColor(91 - 2);
                EXPECT_GT(std::abs(Luma(face) - Luma(title)), 60) << "header face " << std::hex << face;
                // The help tab shows the help page of the language.
                const CPoint tab = dlg.m_rcTab[1].CenterPoint();
                platform::testinput::SendClick(dlg.GetSafeHwnd(), POINT{tab.x, tab.y});
                const char* page = lang == 1 ? "hotkeyhelppage_tr.html" : lang == 2 ? "hotkeyhelppage_en.html"
                                   : lang == 3 ? "hotkeyhelppage_vi.html" : "hotkeyhelppage.html";
                CString loaded;
                EXPECT_TRUE(platform::PumpUntil(
                    [&] {
                        return dlg.m_help.EvaluateScript(u"document.readyState + ' ' + location.href", &loaded) &&
                               U8(loaded).rfind("complete", 0) == 0 && U8(loaded).find(page) != std::string::npos;
                    },
                    60000))
                    << U8(loaded);
                Look(dlg, "hot_keys_help" + tag);
                dlg.SendMessage(CDlgHotKey::kCancelMsg, 0, 0);
            });
            Command(32936);

            CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
                Look(dlg, "system_settings" + tag);
                // The General page: its two boxes whole, on the dialog's own ground.
                dlg.SelectTab(1);
                Look(dlg, "system_settings_general" + tag);
                platform::WindowImage img;
                ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                const COLORREF ground = img.Pixel(5, 60);
                for (CWnd* box : {static_cast<CWnd*>(&dlg.m_chkAutoRun), static_cast<CWnd*>(&dlg.m_chkTray)}) {
                    CRect r;
                    box->GetWindowRect(&r);
                    dlg.ScreenToClient(&r);
                    EXPECT_EQ(img.Pixel(r.right - 2, r.top + 1), ground) << "a block behind the box's words";
                }
                dlg.EndDialog(IDCANCEL);
            });
            Command(32933);

            CBindDlgBase::SetShowHook([&](CBindDlgBase& dlg) {
                dlg.SetFailure(LANG_TEXT(7016));
                // Cut with its tooltip (checked below): the line's room cannot grow.
                Look(dlg, "binding_" + std::to_string(dlg.GetTemplateId()) + tag, nullptr, LANG_TEXT(7016));
                // The long failure is cut at the line's end, whole in its tooltip.
                if (lang >= 2) {
                    EXPECT_EQ(dlg.GetFailureTip(), LANG_TEXT(7016));
                }
                dlg.EndDialog(IDCANCEL);
            });
            {
                CDlgConfirmPwd confirm(frame_.get());
                confirm.SetRealAccount(u"86000010");
                confirm.SetDemoAccount(u"9000010");
                confirm.DoModal();
                CDlgBindRealAccount real(frame_.get());
                real.DoModal();
                CDLgBindDemoAccount demo(frame_.get());
                demo.SetAccounts(std::vector<CString>{u"9000010", u"9000011"});
                demo.DoModal();
            }
        }
    }
}

}  // namespace
