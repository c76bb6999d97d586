// A fresh program folder with the web configuration of the tests, every singleton the web
// clients read reset, and the domain manager made anew.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EventWait.h"
#include "config/TestDirs.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/SecuritySettings.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/WorkerThread.h"
#include "web/DomainUpdateMgr.h"

class WebFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kvz3test::MakeTempDir("web");
        platform::SetAppDirOverride(CString(dir.string().c_str()));
        Write("config/zpsvr.ini", "[Version]\nMajor=2\nMinor=1\nThirdVer=5\n");
        Write("config/zpclt.ini",
              "[CONFIGVALUE]\nlogin-companyid=1\n[PhoneAccount]\nprevnum=86\n[domain]\ndomain-src=old.example.com\n");
        Write("config/zpsvrdemo.ini", "[NEWS]\nredirect=https://old.example.com/api\nredirectReport=https://old.example.com/rpt\n");
        Write("config/zpsvrreal.ini", "[NEWS]\nredirect=https://old.example.com/api\n");
        Reset();
        CConfig::GetInstance()->m_bDemo = true;
    }
    void TearDown() override {
        // What a test started on worker threads ends before the settings and the folder it reads
        // go: the manager's window closes the wait of a version query that has not begun.
        CDomainUpdateMgr::ReleaseInstance();
        platform::WaitForWorkerThreads(kEventWaitMs);
        platform::PumpPending();
        Reset();
        platform::SetAppDirOverride(CString());
        std::filesystem::remove_all(dir);
    }
    static void Reset() {
        CDomainUpdateMgr::ReleaseInstance();
        CConfig::ReleaseInstance();
        CClientConfig::ReleaseInstance();
        CSecuritySettings::Instance().ResetToDefaults();
        CTextRes::GetInstance()->SetLangType(0);
    }
    void Write(const std::string& rel, const std::string& text) { kvz3test::WriteFile(dir / rel, text); }
    std::string Read(const std::string& rel) { return kvz3test::ReadFile(dir / rel); }
    void SetIni(const std::string& rel, const char16_t* section, const char16_t* key, const std::string& value) {
        platform::WriteProfileString(CString((dir / rel).string().c_str()), section, key, CString(value.c_str()));
    }

    std::filesystem::path dir;
};
