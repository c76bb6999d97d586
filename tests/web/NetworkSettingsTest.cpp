// The network settings dialog as a person meets it, and what it leaves in the server file.
#include <gtest/gtest.h>

#include "WebFixture.h"
#include "web/DlgSetWeb.h"
#include "web/ProxySetting.h"

namespace {

// Drives the proxy settings dialog through its controls and handlers, then reads the result back
// through ProxySetting, so the checks cover what reached the file and not just what the dialog
// shows. Each test opens the dialog over a hidden host window that SetUp creates and TearDown
// destroys before the base fixture cleans up. The demo flag in CConfig selects which server file
// is read and written.
class NetworkSettingsTest : public WebFixture {
protected:
    void SetUp() override {
        WebFixture::SetUp();
        host.CreateEx(0, u"KvzHost", u"", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0);
    }
    void TearDown() override {
        host.DestroyWindow();
        WebFixture::TearDown();
    }
    CString Text(CWnd& w) {
        CString t;
        w.GetWindowText(t);
        return t;
    }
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

// OnSave writes at once, so a later Cancel has nothing to take back. Choosing type 2 must be
// followed by OnSelChangeType, since that handler enables the fields.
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
    // The file now holds the proxy password, so group and others may have no access at all.
    const auto perms = std::filesystem::status(dir / "config/zpsvrdemo.ini").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
    dlg.DestroyWindow();
}

TEST_F(NetworkSettingsTest, EachEnvironmentKeepsItsOwnProxy) {
    ProxySetting demo;
    demo.Save(1, 1, u"demo.proxy", u"1111", u"", u"");
    // Nothing was saved for the real environment, so Load has to give type 0 and port 8080, not
    // the demo values.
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
    // The default 8080 is for a missing port; text that is no number gives 0.
    EXPECT_EQ(p.Port, 0);
}

}  // namespace
