// A user behind a SOCKS proxy: the proxy typed into the network settings dialog is what the next
// login connects through, to the demo broker's trading gateway, and its password shows up in no
// log line and in no file in clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "DemoBrokerFixture.h"
#include "TradeWindowHost.h"
#include "core/Config.h"
#include "core/ProxySetting.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgSetWeb.h"
#include "outside/zpconnect/TestProxy.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

constexpr const char* kProxyPassword = "Pr0xy-pass";

// The gateway client's log lines (its sink is a plain function).
std::mutex logMutex;
std::vector<std::string> logLines;
void KeepLogLine(int, const char* line) {
    std::lock_guard<std::mutex> g(logMutex);
    logLines.emplace_back(line);
}

class NetworkSettingsE2E : public DemoTradeFixture {
protected:
    void TearDown() override {
        DialogShowHook<CDlgSetWeb>::Set(nullptr);
        StopBroker();
    }
    // What every log sink and every file of the program folder hold, as one text.
    std::string EverythingWritten() {
        std::string all;
        {
            std::lock_guard<std::mutex> g(logMutex);
            for (const std::string& l : logLines) all += l + "\n";
        }
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    CTradeWindowHost host;
};

TEST_F(NetworkSettingsE2E, TheNextLoginConnectsThroughTheProxySetInTheDialog) {
    ASSERT_NO_FATAL_FAILURE(StartBroker(5));
    zpconnect::SetLogSink(KeepLogLine);
    TestProxy proxy(TestProxy::Socks5, "alice", kProxyPassword);

    DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& dlg) {
        using namespace platform::testinput;
        dlg.m_comboType.SetFocus();
        TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);
        TypeKey(dlg.m_comboType.GetSafeHwnd(), VK_DOWN);  // SOCKS5
        const std::u16string port = platform::Utf8ToUtf16(std::to_string(proxy.Port()));
        const std::u16string password = platform::Utf8ToUtf16(kProxyPassword);
        const struct {
            CEdit& edit;
            const char16_t* text;
        } typed[] = {{dlg.m_editAddr, u"127.0.0.1"}, {dlg.m_editPort, port.c_str()}, {dlg.m_editUser, u"alice"},
                     {dlg.m_editPwd, password.c_str()}};
        for (const auto& t : typed) {
            t.edit.SetFocus();
            t.edit.SetSel(0, -1);
            TypeText(t.edit.GetSafeHwnd(), t.text);
        }
        CWnd* ok = dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_OK);
        SendMouse(ok->GetSafeHwnd(), Mouse::Press, Button::Left, {10, 10}, MK_LBUTTON);
        SendMouse(ok->GetSafeHwnd(), Mouse::Release, Button::Left, {10, 10}, 0);
    });
    // As the login window opens it: the account's environment is not known yet.
    ASSERT_EQ(CDlgSetWeb::Open(nullptr, true), IDOK);
    ProxySetting saved;
    saved.Load(CConfig::GetEnvServerIni(true));
    EXPECT_EQ(saved.nType, 2);
    EXPECT_EQ(saved.Port, proxy.Port());

    ASSERT_NO_FATAL_FAILURE(LogIn(&host));
    const std::string gatewayTarget = "127.0.0.1:" + std::to_string(gateway->Port());
    const std::vector<std::string> targets = proxy.Targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), gatewayTarget), targets.end())
        << "the trading channel went through the proxy";
    EXPECT_FALSE(proxy.Refused());

    const std::string written = EverythingWritten();
    EXPECT_EQ(written.find(kProxyPassword), std::string::npos);
    EXPECT_NE(written.find("EncPassword="), std::string::npos);
}

}  // namespace
