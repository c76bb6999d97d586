// The network settings dialog as a person meets it, and what it leaves in the server file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DialogTestUtil.h"
#include "TextFaults.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "TempDir.h"
#include "core/Config.h"
#include "core/ProxySetting.h"
#include "core/SecuritySettings.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgSetWeb.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

namespace {

class NetworkSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config");
        CSecuritySettings::Instance().ResetToDefaults();
        CConfig::GetInstance()->m_bDemo = true;
        CTextRes::GetInstance()->SetLangType(0);
        host.CreateEx(0, u"KvzHost", u"", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0);
    }
    void TearDown() override {
        DialogShowHook<CDlgSetWeb>::Set(nullptr);
        host.DestroyWindow();
        CConfig::GetInstance()->m_bDemo = true;
        platform::SetAppDirOverride(CString());
    }
    static CString Text(CWnd& w) {
        CString t;
        w.GetWindowText(t);
        return t;
    }
    std::string ServerFile() const {
        std::ifstream in(dir.path() / "config/zpsvrdemo.ini");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces what an edit holds by typing, as a person would after selecting it all.
    static void Retype(CEdit& edit, const char16_t* text) {
        edit.SetFocus();
        edit.SetSel(0, -1);
        platform::testinput::TypeText(edit.GetSafeHwnd(), text);
    }
    TempDir dir;
    CWnd host;
};

TEST_F(NetworkSettingsTest, FreshInstallationShowsNoProxyWithDisabledDefaults) {
    CDlgSetWeb dlg(&host);
    ASSERT_TRUE(dlg.Create(CDlgSetWeb::IDD, &host));
    EXPECT_EQ(dlg.m_comboType.GetCurSel(), 0);
    EXPECT_EQ(dlg.m_comboType.GetCount(), 3);
    EXPECT_EQ(Text(dlg.m_editPort), CString(u"8080"));
    EXPECT_EQ(Text(dlg.m_editAddr), CString(ProxySetting::kDefaultAddr));
    EXPECT_FALSE(dlg.m_editAddr.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_editPwd.IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(CDlgSetWeb::IDC_RADIO_BROWSER)->IsWindowVisible());
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(7813));
    EXPECT_EQ(Text(*dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_OK)), CString(u"确定"));  // blanks removed
    dlg.DestroyWindow();
}

TEST_F(NetworkSettingsTest, SetupWritesAndCancelDoesNotUndo) {
    CDlgSetWeb dlg(&host);
    ASSERT_TRUE(dlg.Create(CDlgSetWeb::IDD, &host));
    dlg.m_comboType.SetCurSel(2);
    dlg.OnSelChangeType();
    EXPECT_TRUE(dlg.m_editAddr.IsWindowEnabled());
    dlg.m_editAddr.SetWindowText(u"10.0.0.5");
    dlg.m_editPort.SetWindowText(u"1080");
    dlg.m_editUser.SetWindowText(u"me");
    dlg.m_editPwd.SetWindowText(u"secret");
    dlg.OnSave();
    dlg.OnBtnCancel();
    ProxySetting p;
    p.Load();
    EXPECT_EQ(p.nType, 2);
    EXPECT_EQ(p.Port, 1080);
    EXPECT_EQ(p.Addr, CString(u"10.0.0.5"));
    EXPECT_EQ(p.Name, CString(u"me"));
    EXPECT_EQ(p.Password, CString(u"secret"));
    const auto perms = std::filesystem::status(dir.path() / "config/zpsvrdemo.ini").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
    dlg.DestroyWindow();
}

// Run modally as its openers run it, filled through its controls: the list by the arrow key and
// the edits by typing; OK saves. The password reaches the file only enciphered, and an older
// clear-text entry is still read and then replaced.
TEST_F(NetworkSettingsTest, TypedProxyIsSavedWithTheCipheredPasswordOnOk) {
    platform::WriteProfileString(ProxySetting::IniPath(), u"SetWeb", u"Password", u"old clear");
    ProxySetting before;
    before.Load();
    EXPECT_EQ(before.Password, CString(u"old clear"));

    bool ran = false;
    DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& dlg) {
        ran = true;
        EXPECT_EQ(Text(dlg.m_editPwd), CString(u"old clear"));
        dlg.m_comboType.SetFocus();
        platform::testinput::TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);
        platform::testinput::TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);
        platform::PumpPending();
        EXPECT_EQ(dlg.m_comboType.GetCurSel(), 2);
        EXPECT_TRUE(dlg.m_editPwd.IsWindowEnabled()) << "the list's change enables the edits";
        Retype(dlg.m_editAddr, u"proxy.example.net");
        Retype(dlg.m_editPort, u"1080x");  // digits only
        Retype(dlg.m_editUser, u"alice");
        Retype(dlg.m_editPwd, u"pa ss:wörd");
        platform::PumpPending();
        dlgtest::Press(*dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_OK));
    });
    EXPECT_EQ(CDlgSetWeb::Open(&host), IDOK);
    ASSERT_TRUE(ran);

    ProxySetting p;
    p.Load();
    EXPECT_EQ(p.nType, 2);
    EXPECT_EQ(p.Addr, CString(u"proxy.example.net"));
    EXPECT_EQ(p.Port, 1080);
    EXPECT_EQ(p.Name, CString(u"alice"));
    EXPECT_EQ(p.Password, CString(u"pa ss:wörd"));
    const std::string file = ServerFile();
    EXPECT_EQ(file.find("wörd"), std::string::npos) << file;
    EXPECT_EQ(file.find("old clear"), std::string::npos) << "the clear-text entry is gone";
    EXPECT_NE(file.find("EncPassword="), std::string::npos);
    EXPECT_EQ(platform::ProfileString(ProxySetting::IniPath(), u"SetWeb", u"nWebType"), CString(u"1"));
}

TEST_F(NetworkSettingsTest, CancelLeavesTheFileUntouched) {
    DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& dlg) {
        dlg.m_comboType.SetFocus();
        platform::testinput::TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);
        dlgtest::Press(*dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_CANCEL));
    });
    EXPECT_EQ(CDlgSetWeb::Open(&host), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config/zpsvrdemo.ini"));
}

// A proxy the gateway could never reach is told in the dialog, which stays open with the field to
// mend; nothing is written until the fields are sound. "No Proxy" saves whatever the disabled
// fields hold.
TEST_F(NetworkSettingsTest, UnusableProxyFieldsAreToldAndNothingIsSaved) {
    const std::u16string longHost(300, u'h');
    const std::u16string longLabel = std::u16string(64, u'p') + u".net";
    const struct {
        const char16_t* port;
        const char16_t* addr;
        UINT text;  // 0: saved
    } cases[] = {{u"70000", u"proxy.example.net", 47504}, {u"0", u"proxy.example.net", 47504},
                 {u"", u"proxy.example.net", 47504},      {u"1080", u"", 47508},
                 {u"1080", u"my proxy", 47508},           {u"65535", u"proxy.example.net", 0},
                 // What no connect can look up: a pasted address, a port in the address, an
                 // underscore, an empty or over-long label. A name that does not resolve is
                 // learnt at the login, where the trace log names it.
                 {u"1080", u"socks5://proxy.example.net", 47740}, {u"1080", u"proxy.example.net:1080", 47740},
                 {u"1080", u"proxy_1.example.net", 47740},        {u"1080", u"proxy..example.net", 47740},
                 {u"1080", u"-proxy.example.net", 47740},         {u"1080", u"proxy-.example.net", 47740},
                 {u"1080", longLabel.c_str(), 47740},
                 {u"1080", u"127.0.0.1", 0},                      {u"1080", u"::1", 0},
                 {u"1080", u"no-such-proxy.invalid", 0}};
    std::vector<CString> messages;
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        messages.push_back(m.m_strText);
        m.EndDialog(IDOK);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.port) + " " + platform::Utf16ToUtf8(c.addr).substr(0, 20));
        messages.clear();
        std::filesystem::remove(dir.path() / "config/zpsvrdemo.ini");
        bool stayed = false;
        DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& dlg) {
            dlg.m_comboType.SetFocus();
            platform::testinput::TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);
            platform::testinput::TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);
            dlg.m_editPort.SetWindowText(c.port);  // as pasted: the field's limit holds typing only
            dlg.m_editAddr.SetWindowText(c.addr);
            dlgtest::Press(*dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_OK));
            platform::PumpPending();
            // Refused: the dialog is still there to mend the field; Cancel then closes it.
            stayed = !messages.empty();
            if (stayed) dlgtest::Press(*dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_CANCEL));
        });
        const INT_PTR result = CDlgSetWeb::Open(&host);
        if (c.text == 0) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(messages.empty());
            ProxySetting p;
            p.Load();
            EXPECT_EQ(CString(p.Port == 65535 ? u"65535" : u"1080"), CString(c.port));
            EXPECT_EQ(p.Addr, CString(c.addr));
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(messages.size(), 1u);
            CString expected = LANG_TEXT(c.text);
            if (c.text == 47508) expected.Format(LANG_TEXT(c.text).GetString(), CDlgSetWeb::kMaxText);
            EXPECT_EQ(messages[0], expected);
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "config/zpsvrdemo.ini"));
        }
    }
    CDlgMessage::SetShowHook(nullptr);
    DialogShowHook<CDlgSetWeb>::Set(nullptr);

    // The address field holds what the file keeps, typed or pasted, so an address is never cut
    // behind the user's back.
    CDlgSetWeb dlg(&host);
    ASSERT_TRUE(dlg.Create(CDlgSetWeb::IDD, &host));
    dlg.m_comboType.SetCurSel(2);
    dlg.OnSelChangeType();
    Retype(dlg.m_editAddr, longHost.c_str());
    EXPECT_EQ(Text(dlg.m_editAddr).GetLength(), CDlgSetWeb::kMaxText);
    dlg.m_editAddr.SetWindowText(longHost.c_str());
    EXPECT_EQ(Text(dlg.m_editAddr).GetLength(), CDlgSetWeb::kMaxText);
    EXPECT_FALSE(CDlgSetWeb::IsProxyAddress(CString(longHost.c_str())));
    dlg.DestroyWindow();
}

TEST_F(NetworkSettingsTest, EachEnvironmentKeepsItsOwnProxy) {
    ProxySetting demo;
    demo.Save(1, 1, u"demo.proxy", u"1111", u"", u"");
    CConfig::GetInstance()->m_bDemo = false;
    ProxySetting real;
    real.Load();
    EXPECT_EQ(real.nType, 0);
    EXPECT_EQ(real.Port, 8080);
    CConfig::GetInstance()->m_bDemo = true;
    demo.Load();
    EXPECT_EQ(demo.Addr, CString(u"demo.proxy"));
    EXPECT_EQ(demo.nType, 1);
}

TEST_F(NetworkSettingsTest, NonNumericPortReadsBackAsZero) {
    ProxySetting p;
    p.Save(1, 2, u"h", u"abc", u"", u"");
    p.Load();
    EXPECT_EQ(p.Port, 0);
}

// In every language the dialog's title and labels are that language's texts, each label shows
// whole in its place, and the proxy kinds are listed in it.
TEST_F(NetworkSettingsTest, RendersInEveryLanguage) {
    const std::pair<UINT, UINT> labels[] = {{CDlgSetWeb::IDC_LABEL_TYPE, 7861}, {CDlgSetWeb::IDC_LABEL_ADDR, 7837},
                                            {CDlgSetWeb::IDC_LABEL_PORT, 7841}, {CDlgSetWeb::IDC_LABEL_USER, 7845},
                                            {CDlgSetWeb::IDC_LABEL_PWD, 7849},  {CDlgSetWeb::IDC_BTN_SET, 7853}};
    for (int lang = 0; lang < 4; ++lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        int checked = 0;
        dlgtest::RenderDialog<CDlgSetWeb>("network_settings_" + std::to_string(lang), [&](CDlgSetWeb& dlg) {
            DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& shown) {
                platform::PumpPending();
                CString text;
                shown.GetWindowText(text);
                EXPECT_EQ(text, LANG_TEXT(7813)) << lang;
                for (const auto& [control, id] : labels) {
                    CWnd* w = shown.GetDlgItem(control);
                    ASSERT_TRUE(w) << control;
                    w->GetWindowText(text);
                    EXPECT_EQ(text, LANG_TEXT(id)) << lang << " control " << control;
                    ++checked;
                }
                EXPECT_EQ(shown.m_comboType.GetCount(), 3) << lang;
                CString kind;
                shown.m_comboType.GetLBText(0, kind);
                EXPECT_EQ(kind, LANG_TEXT(7825)) << lang;
                // Every text drawn shows whole and apart from the others.
                platform::TextWatch watch;
                platform::RenderWindowToPng(shown.GetSafeHwnd(), dlgtest::Artefact("network_settings_" + std::to_string(lang)));
                EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << lang;
                shown.EndDialog(IDCANCEL);
            });
            (void)dlg;
        });
        EXPECT_EQ(checked, 6) << lang;
    }
    CTextRes::GetInstance()->SetLangType(0);
}

}  // namespace
