// The swap history against the demo broker's report service over HTTPS: a query lists the first
// page, the page strip walks to the next and the last page, the service's refusal and a damaged
// answer leave an empty list, all through the window the session's requests open.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <cstdlib>
#include <filesystem>

#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgIntrest.h"
#include "Gold/GoldTrader/DlgQueryPage.h"
#include "TempDir.h"
#include "TextFaults.h"
#include "lang/TextRes.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "TradeWindowHost.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/SecuritySettings.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/WorkerThread.h"
#include "sim/web/WebServer.h"

namespace {

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

SYSTEMTIME Day(int y, int m, int d) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    return t;
}

std::string SwapArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

class SwapHistoryAgainstBroker : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        CTextRes::GetInstance()->SetLangType(2);
        server = std::make_unique<sim::WebServer>(sim::WebOptions());
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(sim::WriteWebConfig(dir.path().string(), *server));
        CConfig::ReleaseInstance();
        CConfig::GetInstance()->m_bDemo = true;
        CString error;
        ASSERT_TRUE(CSecuritySettings::Instance().Load(dir.File("config/security.ini"), &error));
        // Long enough for a sanitized program and server on a busy machine; a reply ends the wait.
        SetHttpTimeouts(20000, 20000, 40000);
        // The session's outside request for the swap history opens it.
        CTradeWindowHost& host = CGoldTrade::GetInstance()->GetWindowHost();
        host.ShowSwapHistory();
        swap = host.SwapHistory();
        ASSERT_TRUE(swap && swap->IsWindowVisible());
        swap->SetLogin(u"81234567");
    }
    void TearDown() override {
        if (swap) swap->ShowWindow(SW_HIDE);
        platform::WaitForWorkerThreads(15000);
        platform::PumpPending();
        server.reset();
        SetHttpTimeouts(0, 0, 0);
        CSecuritySettings::Instance().ResetToDefaults();
        CConfig::ReleaseInstance();
        CTextRes::GetInstance()->SetLangType(0);
        platform::SetAppDirOverride(CString());
    }
    bool Answered() { return platform::PumpUntil([&] { return !swap->IsQuerying(); }, kEventWaitMs); }
    std::string Status() const { return U8(swap->Pager().m_strStatus); }

    TempDir dir;
    std::unique_ptr<sim::WebServer> server;
    CDlgIntrest* swap = nullptr;
};

TEST_F(SwapHistoryAgainstBroker, QueryAndWalkThePages) {
    // Mon 5 to Fri 16 January: ten weekdays of three products, 30 rows, three pages.
    swap->SetDates(Day(2026, 1, 5), Day(2026, 1, 16));
    swap->Pager().m_nCurPage = 3;
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);  // the query button
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Status(), "Search success.");
    EXPECT_EQ(swap->RequestedPage(), 1);
    EXPECT_EQ(swap->TotalPages(), 3);
    ASSERT_EQ(swap->GetDataRowCount(), 10);
    // Newest first: the 16th's three products, then the 15th's...
    EXPECT_EQ(U8(swap->GetCellText(1, 0)), "2026-01-16 23:59:00");
    EXPECT_EQ(U8(swap->GetCellText(4, 0)), "2026-01-15 23:59:00");
    EXPECT_EQ(U8(swap->GetCellText(1, 1)), "XAUUSD");
    EXPECT_EQ(U8(swap->GetCellText(1, 3)), "-0.78");
    EXPECT_EQ(U8(swap->GetCellText(1, 4)), "0.20");
    // Wednesday the 14th rolls three days.
    EXPECT_EQ(U8(swap->GetCellText(7, 0)), "2026-01-14 23:59:00");
    EXPECT_EQ(swap->GetCellText(7, 2), LANG_TEXT(41964)) << "the broker's mode 3 in words";
    EXPECT_EQ(swap->GetCellText(1, 2), LANG_TEXT(41960)) << "the broker's mode 1 in words";
    EXPECT_EQ(U8(swap->GetCellText(7, 3)), "-2.34");

    // In every language the window's texts show whole: the query button, the status, the type.
    for (int lang : {2, 3, 0, 1}) {
        CTextRes::GetInstance()->SetLangType(lang);
        swap->ChangeLanguage();
        swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
        ASSERT_TRUE(Answered());
        platform::PumpPending();
        platform::TextWatch watch;
        ASSERT_TRUE(platform::RenderWindowToPng(swap->GetSafeHwnd(), SwapArtefact("rate_history_" + std::to_string(lang))));
        EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << lang;
        EXPECT_EQ(swap->GetCellText(7, 2), LANG_TEXT(41964)) << lang;
    }
    CTextRes::GetInstance()->SetLangType(2);
    swap->ChangeLanguage();

    CDlgQueryPage& pager = swap->Pager();
    ASSERT_TRUE(pager.PressLink(CDlgQueryPage::LINK_NEXT));
    ASSERT_TRUE(Answered());
    EXPECT_EQ(swap->RequestedPage(), 2);
    ASSERT_EQ(swap->GetDataRowCount(), 10);
    EXPECT_EQ(U8(swap->GetCellText(1, 0)), "2026-01-13 23:59:00");
    EXPECT_EQ(U8(swap->GetCellText(1, 1)), "XAGUSD");
    EXPECT_EQ(U8(swap->GetCellText(10, 0)), "2026-01-08 23:59:00");

    ASSERT_TRUE(pager.PressLink(CDlgQueryPage::LINK_END));
    ASSERT_TRUE(Answered());
    EXPECT_EQ(swap->RequestedPage(), 3);
    ASSERT_EQ(swap->GetDataRowCount(), 10);
    EXPECT_EQ(U8(swap->GetCellText(10, 0)), "2026-01-05 23:59:00");
    EXPECT_FALSE(pager.PressLink(CDlgQueryPage::LINK_NEXT));
    EXPECT_EQ(server->Requests("/report/rpt_swap.qvs"), 7) << "three pages walked, one query per language";
    EXPECT_NE(U8(swap->LastUrl()).find("Login=81234567&page_no=3&page_count=10&BeginTime=2026-01-05&EndTime=2026-01-16"),
              std::string::npos);
}

TEST_F(SwapHistoryAgainstBroker, RefusalsAndDamagedAnswersListNothing) {
    swap->SetDates(Day(2026, 1, 5), Day(2026, 1, 9));
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(Answered());
    ASSERT_EQ(swap->GetDataRowCount(), 10);
    ASSERT_EQ(swap->TotalPages(), 2);

    // Without a login the service refuses: no rows, the page count stays.
    swap->SetLogin(u"");
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(swap->GetDataRowCount(), 0);
    EXPECT_EQ(swap->TotalPages(), 2);
    EXPECT_EQ(Status(), "Search fails. Please retry.");

    swap->SetLogin(u"81234567");
    server->SetMalformed(true);
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(swap->GetDataRowCount(), 0);
    EXPECT_EQ(Status(), "Search fails. Please retry.");
    server->SetMalformed(false);

    // A service that answers nothing at all.
    server->SetRefuse(true);
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Status(), "Query failed, system busy. Please try again later.Error Code 10223");
    server->SetRefuse(false);
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(swap->GetDataRowCount(), 10);
}

}  // namespace
