// The login window against a recording host and web services, in a fresh program folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Gold/GoldTrader/TradeData.h"
#include "TempDir.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "data/State.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWebServices.h"
#include "dlg/LoginWndHolder.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"

// Lets a test drive the real login window and then read what it asked of the application and of
// the web services. The fixture registers one recording object for each of the two interfaces, and
// calls from the window land in a vector or counter, or in an empty body. Settings, language and
// background are process-wide state, so SetUp and TearDown put them back around each test, which
// runs in its own temporary folder. Tests get their window from Make.
struct RecordingHost : ILoginHost {
    struct Start {
        CString account, password;
        int connect;
    };
    std::vector<Start> starts;
    int resets = 0, quoteTests = 0, secondInits = 0, dictionaries = 0, exits = 0;
    std::vector<int> netBreaks;
    bool frameVisible = false;
    int testParam = -1;

    void StartTrade(HWND, const CString& account, const CString& password, int connect) override {
        starts.push_back({account, password, connect});
    }
    void ResetTrade() override {}
    bool HasTradeWindow() const override { return false; }
    void TestQuoteServers(int param, HWND) override {
        ++quoteTests;
        testParam = param;
    }
    std::vector<TestedServer> GetTestedServers() const override { return m_tested; }
    void SetTested(std::vector<TestedServer> s) { m_tested = std::move(s); }
    void ResetData() override { ++resets; }
    bool IsMainFrameVisible() const override { return frameVisible; }
    CWnd* GetMainFrame() const override { return nullptr; }
    void PostNetBreak(int textId) override { netBreaks.push_back(textId); }
    void OnDictionaryComplete() override { ++dictionaries; }
    int InitOtherInformation() override {
        ++secondInits;
        return 1;
    }
    void PrepareTradeSession(bool) override {}
    void RestartTradeLogin() override {}
    void ChangeTradeLanguage() override {}
    void OnTradeConnectState(int) override {}
    void TestTradeServersForLogin(int, HWND) override {}
    void ApplySkin() override {}
    void ApplyTheme() override {}
    bool HasLoginInfo() const override { return false; }
    void LoadPages() override {}
    void LeaveAccountData() override {}
    void SyncTimeZone() override {}
    void ExitApplication() override { ++exits; }
};

struct RecordingWeb : ILoginWebServices {
    std::vector<CString> mobileQueries;
    bool answerMobile = false;
    bool QueryCustomerByMobile(const CString& mobile, const CString&, HWND) override {
        mobileQueries.push_back(mobile);
        return answerMobile;
    }
    void StartPortfolioDownload(int, int) override {}
    void RequestLoginApiToken() override {}
    void ArmDomainTimer() override {}
    void SendUsageEvent(const CString&, const CString&) override {}
    CString GetBindErrorText(const CString&, const CString&) const override { return CString(); }
    struct Confirm {
        CString real, demo;
        int promptType, bindReal, loginReal;
    };
    std::vector<Confirm> confirms;
    // Opens no dialog: it keeps the arguments and answers IDCANCEL at once, as if the user had
    // dismissed the prompt. A test of the confirmed path has to post a further answer itself.
    int ConfirmPassword(const CString& real, const CString& demo, int promptType, int bindReal, int loginReal) override {
        confirms.push_back({real, demo, promptType, bindReal, loginReal});
        return IDCANCEL;
    }
    void OpenPage(int) override {}
    void StartAdvertisement(HWND) override {}
    // The login window's advertisement: none while adFile is empty.
    CString adTitle, adLink, adFile;
    bool GetLoginPicture(CString& title, CString& link, CString& file) const override {
        if (adFile.IsEmpty()) return false;
        title = adTitle;
        link = adLink;
        file = adFile;
        return true;
    }
};

class LoginFixture : public ::testing::Test {
protected:
    // The order counts. The program folder is redirected before the singletons are released, so
    // those built afterwards find the temporary folder. SetBaseDir must follow ResetConfig, which
    // releases CDorvane and would drop the base directory with it.
    void SetUp() override {
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        std::filesystem::create_directories(dir.path() / "config/real");
        ResetConfig();
        CDorvane::GetInstance()->SetBaseDir(dir.path().string());
        ILoginHost::Set(&host);
        ILoginWebServices::Set(&web);
        CDlgLogin::s_random = [] { return 0; };
        CDlgLogin::ResetFirstStartShown();
        CState::GetInstance()->m_nMarketState = 0;
        CTradeData::GetInstance()->m_byLoginFlags[0] = CTradeData::GetInstance()->m_byLoginFlags[1] = 0;
    }
    // The window goes first, while host and web are still registered, and leftover messages are
    // pumped before the interfaces become null. Tests that have already reset login skip the first
    // step.
    void TearDown() override {
        if (login) {
            login->DestroyWindow();
            login.reset();
        }
        CLoginWndHolder::ResetForTests();
        platform::PumpPending();
        ILoginHost::Set(nullptr);
        ILoginWebServices::Set(nullptr);
        CDlgLogin::s_newBackground = -1;
        CLangPublic::GetInstance()->SetLang(0);
        CTextRes::GetInstance()->SetLangType(0);
        ResetConfig();
        platform::SetAppDirOverride(CString());
    }
    static void ResetConfig() {
        CConfig::ReleaseInstance();
        CClientConfig::ReleaseInstance();
        CUserUsageHabit::ReleaseInstance();
        CDorvane::ReleaseInstance();
    }
    // The window, created hidden or shown.
    CDlgLogin& Make(bool show = true, int newBackground = 0) {
        // Set before construction, so the window is built in the wanted look. A failed Create is
        // only an EXPECT because gtest's ASSERT needs a function returning void. Destroy and reset
        // the old window before calling Make again.
        CDlgLogin::s_newBackground = newBackground;
        login = std::make_unique<CDlgLogin>();
        EXPECT_TRUE(login->Create(CDlgLogin::IDD, nullptr));
        if (show) login->ShowWindow(SW_SHOW);
        platform::PumpPending();
        return *login;
    }
    // Writes only the number of servers, no entries for them. SetUp creates just the demo and real
    // folders, so env should be one of those: ("demo", 1) gives count=1 in config/demo/zpsvr.ini.
    void WriteTradeServers(const std::string& env, int count) {
        const CString file = CString((dir.path() / "config" / env / "zpsvr.ini").string());
        WritePrivateProfileStringW(u"ZPTRADESVR", u"count", CString(std::to_string(count)), file);
    }

    // Members are destroyed in reverse order, so a window still held by login goes before host and
    // web, and dir goes last.
    TempDir dir;
    RecordingHost host;
    RecordingWeb web;
    std::unique_ptr<CDlgLogin> login;
};
