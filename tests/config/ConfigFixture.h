// A fresh program folder per test with every configuration singleton reset, and a window that
// collects the data-update messages posted to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestDirs.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Wnd.h"

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kvz3test::MakeTempDir("cfg");
        platform::SetAppDirOverride(CString(dir.string().c_str()));
        ResetSingletons();
        CDorvane::GetInstance()->SetBaseDir(dir.string());
    }
    void TearDown() override {
        ResetSingletons();
        platform::SetAppDirOverride(CString());
        std::filesystem::remove_all(dir);
    }
    static void ResetSingletons() {
        CConfig::ReleaseInstance();
        CClientConfig::ReleaseInstance();
        CUserUsageHabit::ReleaseInstance();
        CStockPublic::ClearAll();
        CLangPublic::GetInstance()->Release();
        CDorvane::ReleaseInstance();
        CTextRes::GetInstance()->SetLangType(0);
    }
    void Write(const std::string& rel, const std::string& text) { kvz3test::WriteFile(dir / rel, text); }
    std::string Read(const std::string& rel) { return kvz3test::ReadFile(dir / rel); }
    bool Exists(const std::string& rel) { return std::filesystem::exists(dir / rel); }
    CString Ini(const std::string& rel, const char16_t* sec, const char16_t* key, const char16_t* def = u"") {
        return platform::ProfileString(CString((dir / rel).string().c_str()), sec, key, def);
    }
    // Logs in as `account` on its own settings database.
    void LoginAs(const CString& account, bool demo = true) {
        CConfig* c = CConfig::GetInstance();
        c->m_bDemo = demo;
        c->SetLoginInfo(account, CString(), 0);
        CDorvane::GetInstance()->OpenDb(account);
    }

    std::filesystem::path dir;
};

// A window whose queued WM_DATA_UPDATE messages can be taken out in order.
class UpdateSink {
public:
    UpdateSink() { wnd.CreateEx(0, u"KvzCfgSink", u"sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    ~UpdateSink() {
        Take();
        wnd.DestroyWindow();
    }
    HWND Handle() const { return wnd.m_hWnd; }
    // The kinds (wParam) queued for this window, removed from the queue.
    std::vector<int> Take() {
        std::vector<int> kinds;
        MSG m{};
        while (PeekMessage(&m, wnd.m_hWnd, WM_DATA_UPDATE, WM_DATA_UPDATE, PM_REMOVE)) {
            EXPECT_EQ(m.lParam, 0);
            kinds.push_back(static_cast<int>(m.wParam));
        }
        return kinds;
    }

private:
    CWnd wnd;
};
