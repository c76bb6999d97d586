// The web pages against the demo broker: after a trading login the notices are fetched; a notice
// the gateway pushes pops up once and, opened, is shown and marked read in the message centre;
// the message centre lists, opens and marks; the report dialog signs on, follows links inside
// itself and shows a page's message box as the program's own; the account picture is fetched,
// re-encoded and scaled. Pages run in Qt WebEngine (started on first use).
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "DemoAutoLogin.h"
#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "TradeWindowHost.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "BrokerWebServices.h"
#include "core/HttpRequest.h"
#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "platform/LayeredWindow.h"
#include "platform/ImageFile.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/Printer.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WorkerThread.h"
#include "sim/web/BookStatement.h"
#include "sim/gateway/GatewayServer.h"
#include "sim/web/WebServer.h"
#include "web/BehaviorStats.h"
#include "web/DlgReportHtml.h"
#include "web/DomainUpdateMgr.h"
#include "web/NewPopDlg.h"
#include "web/WebNoticeMgr.h"
#include "web/WebPageDlg.h"
#include "web/WebPageDlg1.h"
#include "web/WxPic.h"
#include "web/ZPHtmlView.h"
#include "core/HttpTestServer.h"
#include "platform/Wnd.h"
#include "web/WebMsgService.h"
#include "app/FrameFixture.h"
#include "MainFrm.h"
#include "MainView.h"
#include "core/LangPublic.h"
#include "data/PriceHelpers.h"

namespace {

// The web engine is slow on a loaded machine: a wait ends as soon as its condition holds, so a
// long limit costs nothing when all is well.
constexpr int kWaitMs = 60000;

namespace fs = std::filesystem;

std::string U8(const CString& s) { return CStringToUtf8(s); }

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/web";
    fs::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string Eval(CWebBrowser* b, const char16_t* script) {
    CString out;
    if (!b || !b->EvaluateScript(script, &out, 5000)) return "<no answer>";
    return U8(out);
}

// The pages the program ships, in the test's program folder.
void CopyPages(const fs::path& to) {
    for (const char* folder : {"htmlpage", "webdlg"})
        fs::copy(fs::path(KVZ3_SOURCE_DIR) / "dist" / folder, to / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

class WebPagesEndToEnd : public DemoBrokerFixture {
protected:
    void SetUp() override {
        DemoBrokerFixture::SetUp();
        if (HasFatalFailure()) return;
        CopyPages(dir.path());
        StartBrokerWebServices(dir.path(), web);
        if (HasFatalFailure()) return;
        CDomainUpdateMgr::ReleaseInstance();
        CTextRes::GetInstance()->SetLangType(0);
        platform::SetOpenWebLinkHook([this](const CString& u) { opened.push_back(U8(u)); });
    }
    void TearDown() override {
        CZPHtmlView::SetMessageHook(nullptr);
        platform::SetOpenWebLinkHook(nullptr);
        if (CTradeWindowHost* host = CTradeWindowHost::Current()) host->DestroyWebWindows();
        CWebNoticeMgr::Release();
        platform::WaitForWorkerThreads(15000);
        platform::PumpPending();
        CDomainUpdateMgr::ReleaseInstance();
        DemoBrokerFixture::TearDown();
        web.reset();
        SetHttpTimeouts(0, 0, 0);
        CWebPageDlg1::SetAnswerWaitMs(0);
        CDlgReportHtml::SetReportWaitMs(0);
        CSecuritySettings::Instance().ResetToDefaults();
    }
    CGoldTraderDlg* LogIn() {
        if (!gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")) || !login->Start()) return nullptr;
        CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
        if (!dlg || !platform::PumpUntil([&] { return dlg->SymbolsLoaded() && dlg->MainWindowShown(); }, kWaitMs)) return nullptr;
        return dlg;
    }
    std::string ReadMarks() const {
        std::ifstream in(dir.path() / "config/webmsg_account.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<sim::WebServer> web;
    std::vector<std::string> opened;
};

TEST_F(WebPagesEndToEnd, PushedNoticePopsUpOnceAndIsReadInTheMessageCentre) {
    CGoldTraderDlg* dlg = LogIn();
    ASSERT_TRUE(dlg);
    // The login fetched the notices: the list, then the first notice's detail.
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/queryMsg/query") >= 2; }, kWaitMs));
    ASSERT_TRUE(CWebNoticeMgr::NoticeWindow());
    ASSERT_TRUE(platform::PumpUntil([] { return !CWebNoticeMgr::NoticeWindow()->Notices().empty(); }, kWaitMs));
    EXPECT_EQ(CWebNoticeMgr::NoticeWindow()->Notices().front().dataid, 301);
    EXPECT_FALSE(CWebNoticeMgr::NoticeWindow()->IsWindowVisible());

    sim::SimMessage pushed;
    pushed.dataid = 777;
    pushed.subcolumn = 8;
    pushed.title = "Pushed: the gold market opens late";
    pushed.content = "<p>The gold market opens one hour late on Monday.</p>";
    // The sign-on after login gives the web session the message channel logs in with.
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetChannelState(1) == CS_LOGGEDIN; }, kWaitMs)) << "the message channel";
    web->Messages().AddMessage(pushed);
    platform::PumpUntil([] { return false; }, 300);
    // In the interface's language (simplified Chinese here), as the gateway sends each user's.
    CTextRes::GetInstance()->SetLangType(0);
    const std::string langCode = "zh_CN";
    gateway->PushNotice(1, R"({"data":{"dataid":777,"title":"Pushed: the gold market opens late",)"
                           R"("description":"<p>The gold market opens one hour late on Monday.</p>","lang":")" +
                               langCode + R"(","type":{"column":"99","subcolumn":"8"}}})");
    ASSERT_TRUE(platform::PumpUntil([] { return NoticePopupCount() == 1 && FindOldestNoticePopup()->IsWindowVisible(); }, kWaitMs));
    CNewPopDlg* pop = FindOldestNoticePopup();
    EXPECT_EQ(pop->m_nNoticeId, 777);
    CString caption;
    pop->GetWindowText(caption);
    EXPECT_EQ(U8(caption), "Service Notice");
    platform::RenderWindowToPng(pop->GetSafeHwnd(), Artefact("pushed_notice"));

    // No address of its own: the button opens the message centre at the notice.
    pop->ClickButton();
    EXPECT_FALSE(pop->IsWindowVisible());
    EXPECT_TRUE(opened.empty());
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(centre && centre->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->List1().size() == 3 && !centre->GetDetailPage().IsEmpty() &&
                                                 U8(centre->GetDetailPage()).find("right.html") != std::string::npos; },
                                    kWaitMs))
        << U8(centre->GetDetailPage());
    EXPECT_EQ(centre->List1()[0].dataid, 777);
    // The pushed notice is the one opened.
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            std::ifstream detail(fs::path(U8(centre->GetDetailPage())));
            const std::string text((std::istreambuf_iterator<char>(detail)), {});
            return text.find("Pushed: the gold market opens late") != std::string::npos;
        },
        kWaitMs));
    EXPECT_NE(ReadMarks().find("|777|"), std::string::npos) << ReadMarks();
    // It popped up once, and the session window let it go when it closed.
    EXPECT_EQ(NoticePopupCount(), 0);

    // The page shows the lines once its engine has drawn them.
    CWebBrowser* page = centre->GetBrowser();
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.querySelectorAll('[id^=ButtonList]').length") == "5"; },
                                    kWaitMs));
    EXPECT_NE(Eval(page, u"document.getElementById('ButtonList1').textContent").find("Pushed: the gold"), std::string::npos);
    EXPECT_NE(Eval(page, u"document.getElementById('mainiframe').src").find("right.html"), std::string::npos);
    // The message centre takes no dragged files: refused on entering, nothing opens.
    CRect area;
    page->GetClientRect(&area);
    const std::vector<CString> files{CString(u"/tmp/notice.html")};
    EXPECT_EQ(platform::testinput::SendDrag(page->GetSafeHwnd(), platform::testinput::Drag::Enter,
                                            POINT{area.CenterPoint().x, area.CenterPoint().y}, files),
              DROPEFFECT_NONE);
}

TEST_F(WebPagesEndToEnd, MessageCentreListsOpensAndMarks) {
    ASSERT_TRUE(LogIn());
    CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->List2().size() == 2; }, kWaitMs))
        << "private list " << centre->List1().size() << ", list requests " << web->Requests("/queryPrivateMsg/queryAll");
    ASSERT_EQ(centre->List1().size(), 2u);
    EXPECT_EQ(centre->GetSkipCount(), 3) << "every element of the private reply";
    EXPECT_GT(centre->GetExpiry(), 0);
    for (const char* id : {"|101|", "|102|", "|201|", "|202|"}) EXPECT_NE(ReadMarks().find(id), std::string::npos) << id;
    EXPECT_EQ(ReadMarks().find("|103|"), std::string::npos) << "withdrawn";

    CWebBrowser* page = centre->GetBrowser();
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.querySelectorAll('[id^=ButtonList]').length") == "4"; },
                                    kWaitMs));
    // All new the first time, the first too: the opening shows its detail but only a click marks
    // a message read.
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/queryPrivateMsg/queryById") + web->Requests("/queryMsg/query") > 0; },
                                    kWaitMs))
        << "the first message's detail";
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.querySelectorAll('#content-i3 img').length") == "4"; }, kWaitMs));
    EXPECT_EQ(centre->List1()[0].isNew, 1);
    EXPECT_EQ(Eval(page, u"document.querySelectorAll('#ButtonList1 img').length"), "1") << "the message shown keeps its \"new\" mark";
    // A click on the live-room line: marked read, its detail from the private query.
    const int byId = web->Requests("/queryPrivateMsg/queryById");
    Eval(page, u"document.getElementById('ButtonList2').click(); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/queryPrivateMsg/queryById") == byId + 1; }, kWaitMs));
    EXPECT_EQ(centre->List1()[1].isNew, 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.querySelectorAll('#content-i3 img').length") == "3"; }, kWaitMs));
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            std::ifstream in(fs::path(U8(centre->GetDetailPage())));
            return std::string(std::istreambuf_iterator<char>(in), {}).find("Live room opens") != std::string::npos;
        },
        kWaitMs));
    // A public line: the public query.
    Eval(page, u"document.getElementById('ButtonList3').click(); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->List2()[0].isNew == 0; }, kWaitMs));
    // The window in both skins, once the detail is drawn.
    platform::PumpUntil([&] { return Eval(page, u"document.getElementById('mainiframe') ? 'y' : ''") == "y"; }, kWaitMs);
    platform::PumpUntil([] { return false; }, 800);
    platform::RenderWindowToPng(centre->GetSafeHwnd(), Artefact("message_centre_black"));
    CUserUsageHabit::GetInstance()->m_nTheme = 1;
    centre->ReloadSkinPage();
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.querySelectorAll('[id^=ButtonList]').length") == "4" &&
                                                 Eval(page, u"location.href").find("_white") != std::string::npos; },
                                    kWaitMs));
    platform::PumpUntil([] { return false; }, 400);
    platform::RenderWindowToPng(centre->GetSafeHwnd(), Artefact("message_centre_white"));
    CUserUsageHabit::GetInstance()->m_nTheme = 0;
    // Closing hides; the next opening starts with a login again.
    centre->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(centre->IsWindowVisible());
}

// The message centre closes by its own close button and by Esc pressed in its page, and its
// title speaks the language chosen while it was hidden as well as one chosen while it shows.
TEST_F(WebPagesEndToEnd, MessageCentreClosesByButtonAndEscAndFollowsTheLanguage) {
    CTextRes::GetInstance()->SetLangType(3);
    ASSERT_TRUE(LogIn());
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(centre && centre->GetSafeHwnd());
    CTextRes::GetInstance()->SetLangType(2);
    const int viewsBefore = CWebBrowser::LivePageViews();
    CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
    ASSERT_TRUE(centre->IsWindowVisible());
    EXPECT_EQ(CWebBrowser::LivePageViews(), viewsBefore + 1);
    CString title;
    centre->GetWindowText(title);
    EXPECT_EQ(U8(title), "Message") << "not the Vietnamese of the start";
    CWebBrowser* page = centre->GetBrowser();
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.getElementById('ButtonCancel') ? 'y' : ''") == "y"; }, kWaitMs));
    platform::PumpUntil([&] { return centre->List1().size() == 2; }, kWaitMs);
    platform::RenderWindowToPng(centre->GetSafeHwnd(), Artefact("message_centre_close_button"));

    // A switch while it shows: the title follows, the lists are asked for once more.
    CTextRes::GetInstance()->SetLangType(3);
    CWebNoticeMgr::GetInstance()->ChangeLanguage();
    centre->GetWindowText(title);
    EXPECT_EQ(title, LANG_TEXT(12533));
    EXPECT_EQ(U8(title), "Tin nhắn");
    // The lines asked for again carry their categories in it too.
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            return Eval(page, u"(document.querySelector('#ButtonList1') || {}).textContent || ''").rfind("【Tin nhắn của tôi】", 0) == 0 &&
                   Eval(page, u"(document.querySelector('#ButtonList2') || {}).textContent || ''").rfind("【Tin phòng trực tiếp】", 0) == 0;
        },
        kWaitMs))
        << Eval(page, u"document.getElementById('content-i3').textContent");
    CTextRes::GetInstance()->SetLangType(2);

    // The close button in the page's corner.
    Eval(page, u"document.getElementById('ButtonCancel').click(); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return !centre->IsWindowVisible(); }, kWaitMs)) << "the close button hides it";
    // The closed window holds no engine page: its view goes, and comes again with the window.
    ASSERT_TRUE(platform::PumpUntil([&] { return CWebBrowser::LivePageViews() == viewsBefore; }, kWaitMs))
        << CWebBrowser::LivePageViews() << " views alive";
    EXPECT_FALSE(centre->GetBrowser());

    // Esc pressed in the page.
    CWebNoticeMgr::GetInstance()->OpenMessageCenter(0);
    ASSERT_TRUE(centre->IsWindowVisible());
    page = centre->GetBrowser();
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.getElementById('ButtonCancel') ? 'y' : ''") == "y"; }, kWaitMs));
    Eval(page, u"document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return !centre->IsWindowVisible(); }, kWaitMs)) << "Esc hides it";
    ASSERT_TRUE(platform::PumpUntil([&] { return CWebBrowser::LivePageViews() == viewsBefore; }, kWaitMs));
    // A key the page takes for itself (Esc in a box that handles it) leaves the window open.
    CWebNoticeMgr::GetInstance()->OpenMessageCenter(0);
    page = centre->GetBrowser();
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.getElementById('ButtonCancel') ? 'y' : ''") == "y"; }, kWaitMs));
    Eval(page, u"document.body.addEventListener('keydown', function (e) { e.preventDefault(); }, {once: true});"
               u"document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true, cancelable: true})); 1");
    platform::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(centre->IsWindowVisible());
    CTextRes::GetInstance()->SetLangType(0);
}

TEST_F(WebPagesEndToEnd, MalformedRepliesKeepWhatWasShown) {
    ASSERT_TRUE(LogIn());
    CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->List2().size() == 2; }, kWaitMs));
    web->SetMalformed(true);
    const int lists = web->Requests("/queryPrivateMsg/queryAll");
    CWebNoticeMgr::GetInstance()->OpenMessageCenter(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/queryPrivateMsg/queryAll") == lists + 1; }, kWaitMs));
    // The list shown stays and a line under it says the reply could not be read.
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->ListRefused(); }, kWaitMs));
    CWebBrowser* page = centre->GetBrowser();
    const std::string line = U8(CTextRes::GetInstance()->LoadStringW(41916, 1));
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return Eval(page, u"(document.getElementById('list-refused') || {}).textContent || ''") == line; }, kWaitMs))
        << Eval(page, u"document.getElementById('content-i3').innerHTML");
    EXPECT_EQ(centre->List1().size(), 2u);
    EXPECT_EQ(centre->List2().size(), 2u);
    // A readable list again: the line goes.
    web->SetMalformed(false);
    const int again = web->Requests("/queryPrivateMsg/queryAll");
    CWebNoticeMgr::GetInstance()->OpenMessageCenter(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/queryPrivateMsg/queryAll") == again + 1 && !centre->ListRefused(); }, kWaitMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(page, u"document.getElementById('list-refused') ? 'y' : 'n'") == "n"; }, kWaitMs));
}

// What the message centre's detail pane says instead of a message, as the page shows it: the
// note's first line and its "try again" (empty when there is none).
struct PaneNote {
    std::string text, retry;
};
PaneNote ReadPaneNote(CWebPageDlg1* centre) {
    CWebBrowser* page = centre->GetBrowser();
    return {Eval(page, u"(document.querySelector('#zp_right #zp_note p') || {}).innerText || ''"),
            Eval(page, u"(document.querySelector('#zp_right #ButtonRetry') || {}).innerText || ''")};
}
void ClickRetry(CWebPageDlg1* centre) { Eval(centre->GetBrowser(), u"document.getElementById('ButtonRetry').click(); 1"); }
int LoginsSent(const CWebPageDlg1* centre) {
    const auto& sent = centre->SentRequests();
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const CWebPageDlg1::Sent& s) { return s.cookie == WRC_LOGIN; }));
}
// The lists and the first message's detail are shown: no note in the pane.
bool ShowsTheMessages(CWebPageDlg1* centre) {
    CWebBrowser* page = centre->GetBrowser();
    return Eval(page, u"document.querySelectorAll('[id^=ButtonList]').length") == "4" &&
           Eval(page, u"document.getElementById('zp_note') ? 'note' : 'none'") == "none" &&
           Eval(page, u"(document.getElementById('mainiframe') || {}).src || ''").find("right") != std::string::npos;
}

// The message service refusing: the centre says so in the interface language (not spinning on)
// with a "try again", which asks once more; answered then, the messages are shown.
TEST_F(WebPagesEndToEnd, MessageCentreSaysARefusedServiceInTheInterfaceLanguageAndTriesAgain) {
    ASSERT_TRUE(LogIn());
    web->SetRefuse(true);
    const struct {
        int lang;
        const char* text;
        const char* retry;
    } cases[] = {
        {LANG_ENG, "The message service could not be reached.", "Try again"},
        {LANG_VIE, "Không kết nối được dịch vụ tin nhắn.", "Thử lại"},
    };
    CWebPageDlg1* centre = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        CTextRes::GetInstance()->SetLangType(c.lang);
        CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
        centre = CWebNoticeMgr::MessageCentre();
        ASSERT_TRUE(centre && centre->IsWindowVisible());
        PaneNote note;
        EXPECT_TRUE(platform::PumpUntil(
            [&] {
                note = ReadPaneNote(centre);
                return note.text == c.text && note.retry == c.retry;
            },
            kWaitMs))
            << note.text << " / " << note.retry;
        EXPECT_EQ(centre->GetOutage(), CWebPageDlg1::Outage::Failed);
    }
    platform::RenderWindowToPng(centre->GetSafeHwnd(), Artefact("message_centre_refused"));

    web->SetRefuse(false);
    const int logins = LoginsSent(centre);
    ClickRetry(centre);
    EXPECT_TRUE(platform::PumpUntil([&] { return LoginsSent(centre) == logins + 1; }, kWaitMs)) << "asked once more";
    EXPECT_TRUE(platform::PumpUntil([&] { return ShowsTheMessages(centre); }, kWaitMs)) << ReadPaneNote(centre).text;
    EXPECT_EQ(centre->GetOutage(), CWebPageDlg1::Outage::None);
}

// The message service answering late: after the wait the centre says it has not answered; a
// request that then gives up is told as failed. "Try again" with the service answering shows the
// messages, and the superseded request ending afterwards leaves them shown.
TEST_F(WebPagesEndToEnd, MessageCentreSaysALateServiceAndTriesAgain) {
    ASSERT_TRUE(LogIn());
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    CWebPageDlg1::SetAnswerWaitMs(300);
    web->SetDelayMs(120000);
    SetHttpTimeouts(0, 0, 8000);
    CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(centre);
    PaneNote note;
    auto shows = [&](const char* text) {
        return platform::PumpUntil(
            [&] {
                note = ReadPaneNote(centre);
                return note.text == text && note.retry == "Try again";
            },
            kWaitMs);
    };
    EXPECT_TRUE(shows("The message service has not answered in time.")) << note.text;
    EXPECT_EQ(centre->GetOutage(), CWebPageDlg1::Outage::Late);
    platform::RenderWindowToPng(centre->GetSafeHwnd(), Artefact("message_centre_late"));
    // The request runs out of time.
    EXPECT_TRUE(shows("The message service could not be reached.")) << note.text;

    // Asked again, still late; asked once more with the service answering, while the late
    // request is still under way.
    ClickRetry(centre);
    EXPECT_TRUE(shows("The message service has not answered in time.")) << note.text;
    ASSERT_EQ(centre->AwaitedAnswers(), 1);
    web->SetDelayMs(0);
    ClickRetry(centre);
    ASSERT_TRUE(platform::PumpUntil([&] { return ShowsTheMessages(centre); }, kWaitMs)) << ReadPaneNote(centre).text;
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->AwaitedAnswers() == 0; }, kWaitMs));
    platform::PumpPending();
    EXPECT_TRUE(ShowsTheMessages(centre)) << "the late request's end covered the message: " << ReadPaneNote(centre).text;
    EXPECT_EQ(centre->GetOutage(), CWebPageDlg1::Outage::None);
}

// Nothing to show: "no messages" is said in the interface language.
TEST_F(WebPagesEndToEnd, MessageCentreSaysNoMessagesInTheInterfaceLanguage) {
    ASSERT_TRUE(LogIn());
    web->Messages().RemoveAll();
    const struct {
        int lang;
        const char* text;
    } cases[] = {
        {LANG_ENG, "No notices or messages"},
        {LANG_VIE, "Hiện không có thông báo hoặc tin nhắn"},
        {LANG_CHS, "目前没有公告或消息"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        CTextRes::GetInstance()->SetLangType(c.lang);
        CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
        CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
        ASSERT_TRUE(centre);
        PaneNote note;
        EXPECT_TRUE(platform::PumpUntil(
            [&] {
                note = ReadPaneNote(centre);
                return note.text == c.text;
            },
            kWaitMs))
            << note.text;
        EXPECT_EQ(note.retry, "");
        EXPECT_TRUE(centre->List1().empty());
    }
}

// With nothing to list (the first reply unreadable) the message centre's line carries the time
// now in the user's display zone, as the messages' own times and every other window do.
TEST_F(WebPagesEndToEnd, AnEmptyMessageListGivesTheTimeInTheUsersZone) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    CWebPageDlg1::SetClock([now] { return now; });
    web->SetMalformed(true);
    ASSERT_TRUE(LogIn());
    // Under Vietnamese, its words too.
    CTextRes::GetInstance()->SetLangType(LANG_VIE);
    // The user's zone, kept with the account's settings.
    const int savedZone = CurrentUserTimeZone();
    SetUserTimeZone(8);
    CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(platform::PumpUntil([&] { return centre->ListRefused(); }, kWaitMs));
    const std::time_t shown = static_cast<std::time_t>(now + 8 * 3600);
    std::tm tm{};
    gmtime_r(&shown, &tm);
    char want[32];
    std::strftime(want, sizeof want, "%Y-%m-%d %H:%M:%S", &tm);
    CWebBrowser* page = centre->GetBrowser();
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return Eval(page, u"(document.querySelector('#ButtonList1 .time') || {}).textContent || ''") == want; }, kWaitMs))
        << Eval(page, u"document.getElementById('content-i3').innerHTML") << " want " << want;
    EXPECT_EQ(Eval(page, u"(document.querySelector('#ButtonList1') || {}).firstChild.textContent"), "Không có dữ liệu");
    web->SetMalformed(false);
    CWebPageDlg1::SetClock(nullptr);
    SetUserTimeZone(savedZone);
}

// The service-domain manager moves the trading servers and the message server: the trading
// channel connects to the host its trade-domain pair gives, the message channel to the host with
// the live service domain put in; neither configured host exists.
TEST_F(WebPagesEndToEnd, TradeAndMessageChannelsConnectWhereTheServiceDomainsSay) {
    const CString links = CString((dir.path() / "config/zpsvrdemo.ini").string().c_str());
    platform::WriteProfileString(links, u"ZPGAMESVR", u"host1", u"trade.kvz3.invalid");
    platform::WriteProfileString(links, u"ZPMARKETSVR", u"host1", u"msg.kvz3.invalid");
    const CString clt = CString((dir.path() / "config/zpclt.ini").string().c_str());
    platform::WriteProfileString(clt, u"domain", u"domain-src", u"msg.kvz3.invalid");
    CClientConfig::ReleaseInstance();
    CDomainUpdateMgr::ReleaseInstance();
    CDomainUpdateMgr* domains = CDomainUpdateMgr::GetInstance();
    domains->OnDomainResult(1, "trade.kvz3.invalid,127.0.0.1");
    domains->OnDomainResult(0, "127.0.0.1");
    CGoldTraderDlg* dlg = LogIn();
    ASSERT_TRUE(dlg) << "the trading channel reached the broker through the trade-domain pair";
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_TRUE(platform::PumpUntil([&] { return dlg->GetChannelState(1) == CS_LOGGEDIN; }, kWaitMs))
        << "the message channel reached the broker through the live domain";
}

// The account menu's online service opens the service's client address for a demo visitor and
// tells the usage statistics that a consultation began.
TEST_F(WebPagesEndToEnd, OnlineServiceOpensItsAddressAndSendsItsUsageEvent) {
    ASSERT_TRUE(LogIn());
    // The statistics service of this run's broker (the reporter is made once per process).
    CBehaviorStats* stats = CBehaviorStats::GetInstance();
    const std::string endpoint = stats->endpoint, device = stats->deviceId;
    stats->endpoint = web->TlsBaseUrl() + "/collect";
    stats->deviceId = "e2e-device";
    CGoldTrade::GetInstance()->OpenWebMenu(CString(u"在线客服"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/service?vister_type=D&account="), std::string::npos) << opened[0];
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            for (const std::string& e : web->CollectedEvents())
                if (e.find("Live800") != std::string::npos && e.find("Advisory") != std::string::npos) return true;
            return false;
        },
        kWaitMs));
    platform::WaitForWorkerThreads(15000);
    stats->endpoint = endpoint;
    stats->deviceId = device;
}

// F3's report is the account's statement from the broker's book: its deals of the range with
// their profit and the balance after each, the range chosen in the page.
// F3's window shows once its view has a page to show (the busy page first): never a blank window.
bool ShownWithItsPage(CDlgReportHtml* dlg) {
    bool blank = false;
    const bool shown = platform::PumpUntil(
        [&] {
            blank = blank || (dlg->IsWindowVisible() && !dlg->ViewHasPage());
            return dlg->IsWindowVisible();
        },
        kWaitMs);
    EXPECT_FALSE(blank) << "shown before its page";
    return shown && !blank;
}

TEST_F(WebPagesEndToEnd, ReportPageShowsTheAccountStatementFromTheBook) {
    web->SetStatementSource(sim::BookStatement(*gateway));
    CGoldTraderDlg* trader = LogIn();
    ASSERT_TRUE(trader);
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    KVZ3_DATA_DEAL deal;
    deal.id = gateway->Book().NextDealId();
    deal.PositionID = 424242;
    deal.Direction = 1;
    deal.Action = 8;
    deal.Symbol = u"XAUUSD";
    deal.Lots = 0.5;
    deal.Price = 2310.25;
    deal.Time = gateway->Now();
    deal.Profit = 12.5;
    deal.Balance = 10012.5;
    ASSERT_TRUE(gateway->Book().AddDeal(deal, trader->GetAccountId()));
    // Silver at its three decimals, opened earlier.
    KVZ3_DATA_DEAL silver = deal;
    silver.id = gateway->Book().NextDealId();
    silver.PositionID = 424243;
    silver.Action = 1;
    silver.Symbol = u"XAGUSD";
    silver.Price = 21.007;
    silver.Time = deal.Time - 60;
    silver.Profit = 0;
    silver.Balance = 10000;
    ASSERT_TRUE(gateway->Book().AddDeal(silver, trader->GetAccountId()));
    // The user reads times at GMT+8, as every other window shows them.
    const int savedZone = CurrentUserTimeZone();
    SetUserTimeZone(8);
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    host->OpenReportPage(0);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg && ShownWithItsPage(dlg));
    CReportHtmlView* view = dlg->GetView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(view, u"document.getElementById('deals') ? 'y' : ''") == "y"; }, kWaitMs))
        << U8(view->GetUrl());
    EXPECT_EQ(Eval(view, u"String(document.getElementById('deals').rows.length)"), "3") << "the header and the deals";
    const std::string table = Eval(view, u"document.getElementById('deals').textContent");
    EXPECT_NE(table.find("424242"), std::string::npos) << table;
    EXPECT_NE(table.find("XAUUSD"), std::string::npos) << table;
    EXPECT_NE(table.find("Sell (close)"), std::string::npos) << table;
    EXPECT_NE(table.find("10012.50"), std::string::npos) << table;
    EXPECT_EQ(Eval(view, u"document.getElementById('profit').textContent"), "12.50");
    EXPECT_EQ(Eval(view, u"document.getElementById('opening').textContent"), "10000.00");
    // Each deal's time in the user's zone and its price at its product's decimals.
    auto cell = [&](int row, int col) {
        return Eval(view, platform::Utf8ToUtf16("document.getElementById('deals').rows[" + std::to_string(row) + "].cells[" +
                                                std::to_string(col) + "].textContent")
                              .c_str());
    };
    auto at8 = [](std::int64_t t) {
        const std::time_t shown = static_cast<std::time_t>(t + 8 * 3600);
        std::tm tm{};
        gmtime_r(&shown, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(buf);
    };
    EXPECT_EQ(cell(0, 0), "Time (GMT+8)");
    EXPECT_EQ(cell(1, 0), at8(silver.Time));
    EXPECT_EQ(cell(1, 6), "21.007");
    EXPECT_EQ(cell(2, 0), at8(deal.Time));
    EXPECT_EQ(cell(2, 6), "2310.25");
    platform::PumpUntil([] { return false; }, 500);
    platform::RenderWindowToPng(dlg->GetSafeHwnd(), Artefact("report_statement"));

    // Each deal's side as the terminal's lists name it: direction 1 is a buy; an opening fill
    // trades the position's side, a closing deal (which carries its position's direction) the
    // other one.
    struct SideCase {
        int direction;
        int action;
        const char* want;
    } sides[] = {
        {1, 1, "Buy (open)"},         {2, 1, "Sell (open)"},        {1, 2, "Buy (open)"},
        {2, 4, "Sell (open)"},        {2, 8, "Buy (close)"},        {1, 16, "Sell (stop loss)"},
        {2, 32, "Buy (take profit)"}, {2, 128, "Buy (close)"},
    };
    std::uint32_t position = 500000;
    for (const SideCase& c : sides) {
        KVZ3_DATA_DEAL d = deal;
        d.id = gateway->Book().NextDealId();
        d.PositionID = ++position;
        d.Direction = static_cast<decltype(d.Direction)>(c.direction);
        d.Action = static_cast<decltype(d.Action)>(c.action);
        d.Profit = 0;
        ASSERT_TRUE(gateway->Book().AddDeal(d, trader->GetAccountId()));
    }
    Eval(view, u"document.getElementById('show').click(); 1");
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return Eval(view, u"String(document.getElementById('deals') ? document.getElementById('deals').rows.length : 0)") ==
                     std::to_string(3 + std::size(sides)); },
        kWaitMs));
    EXPECT_EQ(cell(0, 0), "Time (GMT+8)") << "the range chosen in the page keeps the zone";
    position = 500000;
    for (const SideCase& c : sides) {
        const std::string id = std::to_string(++position);
        const std::string js = "(function(){var r=document.getElementById('deals').rows;for(var i=1;i<r.length;++i)"
                               "if(r[i].cells[2].textContent=='" + id + "')return r[i].cells[4].textContent;return '';})()";
        EXPECT_EQ(Eval(view, platform::Utf8ToUtf16(js).c_str()), c.want)
            << "direction " << c.direction << " action " << c.action;
    }
    // A range before the deal: nothing in it.
    Eval(view, u"document.getElementById('from').value = '2020-01-01'; document.getElementById('to').value = '2020-01-31';"
               u"document.getElementById('show').click(); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(view, u"document.getElementById('none') ? 'y' : ''") == "y"; }, kWaitMs))
        << U8(view->GetUrl());
    EXPECT_EQ(Eval(view, u"document.getElementById('from').value"), "2020-01-01");

    // Opened in another interface language, the page speaks it, and its range form keeps it.
    const struct {
        int lang;
        const char* title;
        const char* closed;  // the closing deal's side
        const char* none;
    } langs[] = {
        {LANG_VIE, "Lịch sử giao dịch", "Bán (đóng)", "Không có giao dịch trong khoảng thời gian này."},
        {LANG_CHS, "交易记录", "卖出（平仓）", "此期间没有成交。"},
        {LANG_CHT, "交易記錄", "賣出（平倉）", "此期間沒有成交。"},
        {LANG_ENG, "Trade record", "Sell (close)", "No deals in this period."},
    };
    const std::u16string sideOfDeal =
        u"(function(){var r=document.getElementById('deals').rows;for(var i=1;i<r.length;++i)"
        u"if(r[i].cells[2].textContent=='424242')return r[i].cells[4].textContent;return '';})()";
    for (const auto& c : langs) {
        SCOPED_TRACE(c.title);
        CTextRes::GetInstance()->SetLangType(c.lang);
        host->OpenReportPage(0);
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return Eval(view, u"document.title") == c.title && Eval(view, u"document.getElementById('deals') ? 'y' : ''") == "y"; },
            kWaitMs))
            << Eval(view, u"document.title");
        EXPECT_EQ(Eval(view, u"document.getElementById('band').textContent").find(c.title) != std::string::npos, true);
        EXPECT_EQ(Eval(view, sideOfDeal.c_str()), c.closed);
        Eval(view, u"document.getElementById('from').value = '2020-01-01'; document.getElementById('to').value = '2020-01-31';"
                   u"document.getElementById('show').click(); 1");
        ASSERT_TRUE(platform::PumpUntil([&] { return Eval(view, u"document.getElementById('none') ? 'y' : ''") == "y"; }, kWaitMs));
        EXPECT_EQ(Eval(view, u"document.getElementById('none').textContent"), c.none);
        EXPECT_EQ(Eval(view, u"document.title"), c.title);
    }
    // The wait page names the wait with its spaces (the address carries them as "+").
    const int lang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(2);
    ASSERT_TRUE(view->NavigateNoCache(dlg->GetBusyPage()));
    const std::string waiting = U8(LANG_TEXT(26920));
    ASSERT_NE(waiting.find(' '), std::string::npos);
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return Eval(view, u"document.getElementById('msg') ? document.getElementById('msg').textContent : ''") == waiting; },
        kWaitMs))
        << Eval(view, u"document.getElementById('msg') ? document.getElementById('msg').textContent : ''");
    CTextRes::GetInstance()->SetLangType(lang);
    SetUserTimeZone(savedZone);
}

// F3 at once after login, the page engine not started yet: the window shows only once its busy
// page is there, and that page fills the view under the caption band at the window's size, with
// no scroll bar; in either skin.
TEST_F(WebPagesEndToEnd, TheReportShowsItsBusyPageFillingTheWindowAndNothingBefore) {
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    // The statement stays away (a delay of seconds let it come before a loaded machine had read
    // the busy page): the busy page is what shows.
    web->SetDelayMs(120000);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg);
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white" : "black");
        CConfig::GetInstance()->m_nSkin = white ? 1 : 0;
        host->OpenReportPage(0);
        EXPECT_FALSE(dlg->IsWindowVisible()) << "shown before its page came";
        ASSERT_TRUE(ShownWithItsPage(dlg));
        CReportHtmlView* view = dlg->GetView();
        ASSERT_TRUE(view);
        CRect client, page;
        dlg->GetClientRect(&client);
        view->GetClientRect(&page);
        EXPECT_EQ(page.Width(), client.Width());
        EXPECT_EQ(page.Height(), client.Height() - CDlgReportHtml::kBand);
        EXPECT_NE(Eval(view, u"location.pathname").find(white ? "busy_white.html" : "busy.html"), std::string::npos);
        char size[64];
        std::snprintf(size, sizeof size, "%dx%d", page.Width(), page.Height());
        // The page as it stands when the window first shows: laid out at the view's size, its
        // background over all of it, nothing to scroll.
        EXPECT_EQ(Eval(view, u"innerWidth + 'x' + innerHeight"), size);
        EXPECT_EQ(Eval(view, u"(function(){var d=document.documentElement,b=document.body.getBoundingClientRect();"
                             u"return [d.scrollWidth<=innerWidth&&d.scrollHeight<=innerHeight,"
                             u"b.width>=innerWidth&&b.height>=innerHeight].join(',');})()"),
                  "true,true");
        EXPECT_EQ(Eval(view, u"getComputedStyle(document.body).backgroundColor"), white ? "rgb(255, 255, 255)" : "rgb(34, 34, 34)");
        platform::RenderWindowToPng(dlg->GetSafeHwnd(), Artefact(white ? "report_busy_white" : "report_busy"));
        dlg->ShowWindow(SW_HIDE);
        ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->GetView(); }, kWaitMs));
    }
    CConfig::GetInstance()->m_nSkin = 0;
    web->SetRefuse(true);  // ends the requests held back
    web->SetDelayMs(0);
    web->SetRefuse(false);
}

// What F3's window says in place of the statement, as its page shows it: the note's first line
// and its "try again" (empty when there is none).
PaneNote ReadReportNote(CDlgReportHtml* dlg) {
    CWebBrowser* page = dlg->GetView();
    return {Eval(page, u"(document.querySelector('#busy #zp_note p') || {}).innerText || ''"),
            Eval(page, u"(document.querySelector('#busy #ButtonRetry') || {}).innerText || ''")};
}
bool ShowsTheStatement(CDlgReportHtml* dlg) {
    return Eval(dlg->GetView(), u"document.getElementById('deals') && !document.getElementById('zp_note') ? 'y' : ''") == "y";
}

// F3 with the report service refusing or answering what cannot be read (each bad kind in turn):
// the window says in the interface language that the statement could not be loaded, with a
// "try again", instead of waiting on; tried again with the service sound, the statement shows.
TEST_F(WebPagesEndToEnd, TheReportSaysAStatementThatCannotLoadAndTriesAgain) {
    web->SetStatementSource(sim::BookStatement(*gateway));
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    const struct {
        const char* fault;
        std::function<void(bool)> set;
        int lang;
        const char* text;
        const char* retry;
        int tries;  // openings and tries again with the fault on
    } cases[] = {
        {"refused", [&](bool on) { web->SetRefuse(on); }, LANG_ENG, "The account statement could not be loaded.", "Try again", 2},
        {"malformed", [&](bool on) { web->SetMalformedAll(on); }, LANG_VIE, "Không tải được báo cáo tài khoản.", "Thử lại", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        CTextRes::GetInstance()->SetLangType(c.lang);
        c.set(true);
        host->OpenReportPage(0);
        CDlgReportHtml* dlg = host->ReportDlg(0);
        ASSERT_TRUE(dlg && ShownWithItsPage(dlg) && dlg->GetView());
        for (int i = 0; i < c.tries; ++i) {
            SCOPED_TRACE(i);
            const int signOns = web->Requests("/loginApi");
            if (i > 0) Eval(dlg->GetView(), u"document.getElementById('ButtonRetry').click(); 1");
            PaneNote note;
            EXPECT_TRUE(platform::PumpUntil(
                [&] {
                    note = ReadReportNote(dlg);
                    return dlg->GetOutage() == CDlgReportHtml::Outage::Failed && note.text == c.text && note.retry == c.retry &&
                           (i == 0 || std::string(c.fault) == "refused" || web->Requests("/loginApi") > signOns);
                },
                kWaitMs))
                << note.text << " / " << note.retry << " / " << U8(dlg->GetView()->GetUrl());
        }
        platform::RenderWindowToPng(dlg->GetSafeHwnd(), Artefact(std::string("report_") + c.fault));
        c.set(false);
        Eval(dlg->GetView(), u"document.getElementById('ButtonRetry').click(); 1");
        EXPECT_TRUE(platform::PumpUntil([&] { return ShowsTheStatement(dlg) && dlg->GetOutage() == CDlgReportHtml::Outage::None; }, kWaitMs))
            << ReadReportNote(dlg).text;
        dlg->ShowWindow(SW_HIDE);
        ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->GetView(); }, kWaitMs));
    }
    CTextRes::GetInstance()->SetLangType(0);
}

// F3 with the report service answering late: after the window's wait it says the statement has
// not come, with a "try again"; the statement that comes afterwards is shown. A late request the
// service then drops is told as failed.
TEST_F(WebPagesEndToEnd, TheReportSaysALateStatementAndShowsItWhenItComes) {
    web->SetStatementSource(sim::BookStatement(*gateway));
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    CDlgReportHtml::SetReportWaitMs(200);
    web->SetDelayMs(1500);
    host->OpenReportPage(0);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg && ShownWithItsPage(dlg) && dlg->GetView());
    PaneNote note;
    auto shows = [&](const char* text) {
        return platform::PumpUntil(
            [&] {
                note = ReadReportNote(dlg);
                return note.text == text && note.retry == "Try again";
            },
            kWaitMs);
    };
    EXPECT_TRUE(shows("The account statement has not arrived in time.")) << note.text;
    EXPECT_EQ(dlg->GetOutage(), CDlgReportHtml::Outage::Late);
    platform::RenderWindowToPng(dlg->GetSafeHwnd(), Artefact("report_late"));
    // Shown, the window has done waiting.
    EXPECT_TRUE(platform::PumpUntil([&] { return ShowsTheStatement(dlg) && dlg->GetOutage() == CDlgReportHtml::Outage::None; }, kWaitMs))
        << ReadReportNote(dlg).text;

    // Late, and then the service drops the request: only once the page says it is late (a
    // time-out raced the page on a loaded machine).
    dlg->ShowWindow(SW_HIDE);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->GetView(); }, kWaitMs));
    web->SetDelayMs(120000);
    host->OpenReportPage(0);
    EXPECT_TRUE(shows("The account statement has not arrived in time.")) << note.text;
    web->SetRefuse(true);
    EXPECT_TRUE(shows("The account statement could not be loaded.")) << note.text;
    EXPECT_EQ(dlg->GetOutage(), CDlgReportHtml::Outage::Failed);
    web->SetRefuse(false);
    web->SetDelayMs(0);
    CDlgReportHtml::SetReportWaitMs(0);
    Eval(dlg->GetView(), u"document.getElementById('ButtonRetry').click(); 1");
    EXPECT_TRUE(platform::PumpUntil([&] { return ShowsTheStatement(dlg); }, kWaitMs)) << ReadReportNote(dlg).text;
    CTextRes::GetInstance()->SetLangType(0);
}

// A language chosen while F3's window says the statement is late: the window waits again in the
// new language at once (not the old note, whose "try again" no longer had anything to try), and
// what it says next, and its "try again", are in that language and work.
TEST_F(WebPagesEndToEnd, TheReportsNotesFollowALanguageChosenMeanwhile) {
    web->SetStatementSource(sim::BookStatement(*gateway));
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    CDlgReportHtml::SetReportWaitMs(200);
    web->SetDelayMs(120000);
    host->OpenReportPage(0);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg && ShownWithItsPage(dlg) && dlg->GetView());
    PaneNote note;
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            note = ReadReportNote(dlg);
            return note.text == "The account statement has not arrived in time." && note.retry == "Try again";
        },
        kWaitMs))
        << note.text;
    // The next wait outlasts the test: what shows after the switch is the switch's doing.
    CDlgReportHtml::SetReportWaitMs(kWaitMs * 4);
    CTextRes::GetInstance()->SetLangType(LANG_VIE);
    host->ChangeLanguage();
    // What the busy page says next is in Vietnamese: the wait told again ("Đang tải dữ liệu..."),
    // or, should the service have given up on the sign-on meanwhile, its note with "Thử lại".
    std::string wait;
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            wait = Eval(dlg->GetView(), u"(document.querySelector('#busy #msg') || {}).innerText || ''");
            note = ReadReportNote(dlg);
            return (wait == "Đang tải dữ liệu..." && note.retry.empty()) ||
                   (note.text == "Không tải được báo cáo tài khoản." && note.retry == "Thử lại");
        },
        kWaitMs))
        << wait << " / " << note.text << " / " << note.retry;
    // The service drops the request: told in Vietnamese, and its "try again" brings the statement.
    web->SetRefuse(true);
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            note = ReadReportNote(dlg);
            return note.text == "Không tải được báo cáo tài khoản." && note.retry == "Thử lại";
        },
        kWaitMs))
        << note.text << " / " << note.retry;
    web->SetRefuse(false);
    web->SetDelayMs(0);
    Eval(dlg->GetView(), u"document.getElementById('ButtonRetry').click(); 1");
    EXPECT_TRUE(platform::PumpUntil([&] { return ShowsTheStatement(dlg) && dlg->GetOutage() == CDlgReportHtml::Outage::None; }, kWaitMs))
        << ReadReportNote(dlg).text;
    CDlgReportHtml::SetReportWaitMs(0);
    CTextRes::GetInstance()->SetLangType(0);
}

// The sign-on made after every login can still be under way when the user opens the report: that
// one brings the statement. A second would write the same reply files, and whichever came second
// found its file taken and was told as a failure over the statement on its way.
TEST_F(WebPagesEndToEnd, TheReportOpenedWhileASignOnIsUnderWayTakesThatOnesAnswer) {
    web->SetStatementSource(sim::BookStatement(*gateway));
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg);
    // The login's own sign-on has come and gone.
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/sso/register") > 0 && !dlg->SignOnUnderWay(); }, kWaitMs));
    const int signOns = web->Requests("/loginApi");
    web->SetDelayMs(300);
    host->OpenWebPage(-2);  // as a login makes it
    ASSERT_TRUE(dlg->SignOnUnderWay());
    host->OpenReportPage(0);
    ASSERT_TRUE(ShownWithItsPage(dlg) && dlg->GetView());
    // The statement comes and every sign-on is done, with no failure told on the way, and never
    // two sign-ons at once: they share their reply files.
    const auto statementWithoutAFailure = [&] {
        bool failed = false;
        const bool shown = platform::PumpUntil(
            [&] {
                failed = failed || dlg->GetOutage() == CDlgReportHtml::Outage::Failed;
                return ShowsTheStatement(dlg) && !dlg->SignOnUnderWay();
            },
            kWaitMs);
        EXPECT_EQ(web->MostAtOnce("/loginApi"), 1) << "sign-ons under way at once";
        return shown && !failed;
    };
    EXPECT_TRUE(statementWithoutAFailure()) << ReadReportNote(dlg).text;
    EXPECT_EQ(dlg->GetOutage(), CDlgReportHtml::Outage::None);
    EXPECT_EQ(web->Requests("/loginApi"), signOns + 1);

    // A sign-on made in another language (or for another account) does not stand in: the report
    // signs on again, and the two together still bring the statement, told of no failure.
    dlg->ShowWindow(SW_HIDE);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg->GetView(); }, kWaitMs));
    host->OpenWebPage(-2);
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    host->OpenReportPage(0);
    EXPECT_TRUE(statementWithoutAFailure()) << ReadReportNote(dlg).text;
    EXPECT_EQ(web->Requests("/loginApi"), signOns + 3) << "a sign-on in another language is its own";
    web->SetDelayMs(0);
    CTextRes::GetInstance()->SetLangType(0);
}

// The main window's choices reach the shown report page: a display time zone picked in the status
// bar asks the page again for its times in that zone, and a language picked in the menu asks it
// again in that language under a title in it, and retitles the message centre shown beside it.
TEST_F(WebPagesEndToEnd, TheMainWindowsTimeZoneAndLanguageAskTheShownReportPageAgain) {
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
    kvz3test::OpenFrameStore(dir.path().string(), u"webpages");
    std::unique_ptr<CMainFrame> frame = kvz3test::ShowMainFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    host->OpenReportPage(0);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg && ShownWithItsPage(dlg));
    CReportHtmlView* view = dlg->GetView();
    ASSERT_TRUE(view);
    // The address the page was last asked at, its service part read as the broker reads it.
    const auto asked = [&] {
        std::string url = U8(view->GetUrl());
        for (const auto& [code, c] : {std::pair<const char*, const char*>{"%3D", "="}, {"%2B", "+"}, {"%26", "&"}})
            for (std::size_t at; (at = url.find(code)) != std::string::npos;) url.replace(at, 3, c);
        return url;
    };
    const auto shownWith = [&](const std::string& part) {
        return platform::PumpUntil(
            [&] {
                return asked().find("/report/rgsLogin.rgs?") != std::string::npos && asked().find(part) != std::string::npos &&
                       Eval(view, u"document.title") == "Trade record";
            },
            kWaitMs);
    };
    const int zone = CurrentUserTimeZone();
    ASSERT_TRUE(shownWith("timeZones=" + U8(CDlgReportHtml::TimeZoneText(zone)))) << asked();
    EXPECT_NE(asked().find("lang=zh_CN"), std::string::npos) << asked();

    // The status bar's time zone box, stepped with the arrow key.
    CComboBox& zoneBox = frame->m_wndStatusBar.TimeZoneBox();
    zoneBox.SetFocus();
    platform::testinput::TypeKey(zoneBox.GetSafeHwnd(), zone < 12 ? VK_DOWN : VK_UP);
    platform::PumpPending();
    const int picked = zone < 12 ? zone + 1 : zone - 1;
    ASSERT_EQ(CurrentUserTimeZone(), picked);
    EXPECT_TRUE(shownWith("timeZones=" + U8(CDlgReportHtml::TimeZoneText(picked)))) << asked();

    // The message centre beside it, then English from the menu.
    CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    ASSERT_TRUE(centre && centre->IsWindowVisible());
    CString before;
    dlg->GetWindowText(before);
    frame->SendMessage(WM_COMMAND, ID_LANG_FIRST + LANG_ENG, 0);
    platform::PumpPending();
    ASSERT_EQ(CTextRes::GetInstance()->GetLangType(), LANG_ENG);
    EXPECT_TRUE(shownWith(std::string("lang=") + webmsg::LangCode(LANG_ENG))) << asked();
    CString title;
    dlg->GetWindowText(title);
    EXPECT_EQ(U8(title), U8(LANG_TEXT(8496)));
    EXPECT_NE(U8(title), U8(before));
    centre->GetWindowText(title);
    EXPECT_EQ(U8(title), "Message");

    // Back to the language the test began in (no menu offers simplified Chinese).
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
    SetUserTimeZone(zone);
    dlg->SendMessage(WM_CLOSE, 0, 0);
    centre->SendMessage(WM_CLOSE, 0, 0);
    frame->DestroyWindow();
    frame.reset();
    CDorvane::GetInstance()->CloseDb();
    platform::PumpPending();
}

TEST_F(WebPagesEndToEnd, ReportPageSignsOnFollowsLinksInsideAndShowsMessages) {
    ASSERT_TRUE(LogIn());
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    const int viewsBefore = CWebBrowser::LivePageViews();
    host->OpenReportPage(0);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg && ShownWithItsPage(dlg));
    CReportHtmlView* view = dlg->GetView();
    ASSERT_TRUE(view);
    EXPECT_EQ(CWebBrowser::LivePageViews(), viewsBefore + 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->IsReportLoaded() && Eval(view, u"document.title") == "Trade record"; }, kWaitMs))
        << U8(view->GetUrl());
    EXPECT_NE(U8(view->GetUrl()).find("/report/rgsLogin.rgs?token=ticket-"), std::string::npos);
    CRect rc;
    dlg->GetWindowRect(&rc);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(rc.Width(), std::min(1242, static_cast<int>(work.right - work.left))) << "its own width, or the screen's when smaller";

    // The page is drawn: wait for the band's colour.
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            platform::WindowImage img;
            return platform::RenderWindow(dlg->GetSafeHwnd(), img) &&
                   img.Pixel(200, CDlgReportHtml::kBand + 30) == RGB(0x2a, 0x6f, 0xdb);
        },
        kWaitMs));
    platform::RenderWindowToPng(dlg->GetSafeHwnd(), Artefact("report_dialog"));

    // Links that do not begin with "http" go nowhere; a web link opens in the view itself.
    Eval(view, u"document.getElementById('rel').click(); document.getElementById('js').click(); 1");
    platform::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(Eval(view, u"document.title"), "Trade record");
    Eval(view, u"document.getElementById('inner').click(); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return Eval(view, u"document.getElementById('title') ? "
                                                             u"document.getElementById('title').textContent : ''") ==
                                                 "Trade record, page 2"; },
                                    kWaitMs));
    EXPECT_NE(U8(view->GetUrl()).find("tradeRecord.do?page=2"), std::string::npos);
    EXPECT_TRUE(opened.empty()) << "nothing went to the desktop's browser";

    // A page's message box is the program's, captioned with the view's name.
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<UINT> types;
    CZPHtmlView::SetMessageHook([&](const CString& cap, const CString& text, UINT type) -> int {
        boxes.emplace_back(U8(cap), U8(text));
        types.push_back(type);
        return IDOK;
    });
    Eval(view, u"document.getElementById('msg').click(); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return !boxes.empty(); }, kWaitMs));
    EXPECT_EQ(boxes[0].first, U8(LANG_TEXT(10763)));
    EXPECT_EQ(boxes[0].second, "Close the report?");
    EXPECT_EQ(types[0], static_cast<UINT>(MB_OKCANCEL));
    EXPECT_EQ(Eval(view, u"String(window.answer)"), "true");

    // window.external reaches the program only with the offered names.
    std::vector<std::string> calls;
    view->onExternal = [&](const CString& m, std::uint32_t arg) { calls.push_back(U8(m) + ":" + std::to_string(arg)); };
    Eval(view, u"window.external.ClickItem(5); window.external.GetMoreNews(); "
               u"document.documentElement.setAttribute('data-kvz3-external','DeleteFiles:1');"
               u"document.dispatchEvent(new Event('kvz3-external')); 1");
    ASSERT_TRUE(platform::PumpUntil([&] { return calls.size() >= 2; }, kWaitMs));
    platform::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(calls, (std::vector<std::string>{"ClickItem:5", "GetMoreNews:0"}));

    // The page prints (here to a PDF file); the report view keeps the browser's menu away.
    ASSERT_TRUE(view->PrintToPdf(CString((dir.path() / "report.pdf").string().c_str())));
    {
        std::ifstream pdf(dir.path() / "report.pdf", std::ios::binary);
        std::string head(4, '\0');
        pdf.read(head.data(), 4);
        EXPECT_EQ(head, "%PDF");
    }
    EXPECT_EQ(view->GetContextMenuMode(), 0);
    // The caption band's Print button: the program's print dialog, whose choice (here a PDF
    // file) the page is printed to.
    int dialogs = 0;
    const fs::path chosen = dir.path() / "report-printed.pdf";
    platform::SetPrintDialogHook([&](platform::PrintChoice& choice) {
        ++dialogs;
        choice.pdfPath = CString(chosen.string().c_str());
        return true;
    });
    const CRect print = dlg->GetPrintRect();
    ASSERT_FALSE(print.IsRectEmpty());
    CPoint onButton(print.CenterPoint().x, print.CenterPoint().y);
    dlg->ClientToScreen(&onButton);
    EXPECT_EQ(dlg->OnNcHitTest(onButton), HTCLIENT) << "the button is not part of the band that moves the window";
    platform::testinput::SendClick(dlg->GetSafeHwnd(), POINT{print.CenterPoint().x, print.CenterPoint().y});
    ASSERT_TRUE(platform::PumpUntil([&] { return dialogs > 0 && fs::exists(chosen) && fs::file_size(chosen) > 4; }, kWaitMs));
    EXPECT_EQ(dialogs, 1);
    platform::SetPrintDialogHook(nullptr);
    {
        std::ifstream pdf(chosen, std::ios::binary);
        std::string head(4, '\0');
        pdf.read(head.data(), 4);
        EXPECT_EQ(head, "%PDF") << "the page printed to the chosen file";
    }
    platform::RenderWindowToPng(dlg->GetSafeHwnd(), (dir.path() / "report_print_button.png").string());

    // Files dragged over the report show the move effect; a drop is declined and the report stays.
    // Text is refused.
    {
        using namespace platform::testinput;
        CRect area;
        view->GetClientRect(&area);
        const POINT mid{area.CenterPoint().x, area.CenterPoint().y};
        const std::vector<CString> files{CString((dir.path() / "statement.pdf").string().c_str())};
        EXPECT_EQ(SendDrag(view->GetSafeHwnd(), Drag::Enter, mid, files), DROPEFFECT_MOVE);
        EXPECT_EQ(SendDrag(view->GetSafeHwnd(), Drag::Move, POINT{mid.x - 30, mid.y}, files), DROPEFFECT_MOVE);
        EXPECT_EQ(SendDrag(view->GetSafeHwnd(), Drag::Drop, POINT{mid.x - 30, mid.y}, files), DROPEFFECT_NONE);
        EXPECT_EQ(SendDrag(view->GetSafeHwnd(), Drag::Enter, mid, {}, CString(u"https://broker.example/")), DROPEFFECT_NONE);
        SendDrag(view->GetSafeHwnd(), Drag::Leave, mid, {});
        platform::PumpPending();
        EXPECT_NE(U8(view->GetUrl()).find("tradeRecord.do?page=2"), std::string::npos) << "nothing dropped opened";
    }

    // A page may not go to a file of this computer outside the program's pages.
    EXPECT_FALSE(view->Navigate(u"file:///etc/passwd"));
    dlg->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg->IsWindowVisible());
    // Closed, the window holds no engine page; opened again, it signs on and shows the report.
    ASSERT_TRUE(platform::PumpUntil([&] { return CWebBrowser::LivePageViews() == viewsBefore; }, kWaitMs))
        << CWebBrowser::LivePageViews() << " views alive";
    EXPECT_FALSE(dlg->GetView());
    host->OpenReportPage(0);
    view = dlg->GetView();
    ASSERT_TRUE(view && ShownWithItsPage(dlg));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->IsReportLoaded() && Eval(view, u"document.title") == "Trade record"; }, kWaitMs))
        << U8(view->GetUrl());
    dlg->SendMessage(WM_CLOSE, 0, 0);
}

// After a switch the message channel logs in with the new account's web session, and the picture
// is the new account's: the switch to the real account signs on to the web services as that
// account and fetches its picture; the switch back to the demo account signs on as it again and
// takes the real account's picture away. The switch skipped both: the channel logged the new
// account in with the session of the account left, and the picture stayed the one before.
TEST_F(WebPagesEndToEnd, AfterASwitchTheMessageChannelAndThePictureAreTheNewAccounts) {
    const std::string ini = dir.Utf8("config/demo/demoaccount.ini");
    CGoldTraderDlg* dlg = LogIn();
    ASSERT_TRUE(dlg);
    const CString password = platform::ProfileString(CString(platform::Utf8ToUtf16(ini).c_str()), u"account", u"password");
    sim::GatewayAccount demo, real;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, demo));
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kRealLogin, real));
    const auto sessionUser = [&] {
        int time[2] = {0, 0};
        return web->UserOfSession(U8(CConfig::GetInstance()->GetWebSession(time)));
    };
    // The user the message channel's last login named, and the one its session belongs to.
    const auto channelLogin = [&] {
        const auto logins = gateway->MessageLogins();
        return logins.empty() ? std::string("-") : logins.back().first + "/" + web->UserOfSession(logins.back().second);
    };
    const fs::path picture = dir.path() / "wx2.bmp";
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetChannelState(1) == CS_LOGGEDIN && !gateway->MessageLogins().empty(); }, kWaitMs));
    EXPECT_EQ(channelLogin(), "demo/demo");
    EXPECT_EQ(sessionUser(), "demo");
    EXPECT_FALSE(fs::exists(picture)) << "no picture for a demo account";

    struct Step {
        int real;
        const char16_t* account;
        std::uint32_t id;
        const char* name;
        bool picture;
    } steps[] = {{1, u"86000001", real.accountId, "86000001", true}, {0, u"demo", demo.accountId, "demo", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::size_t channelLogins = gateway->MessageLogins().size();
        const std::size_t pictures = web->PictureAccounts().size();
        dlg->SwitchLoginEx(s.real, s.account, password);
        ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == s.id && dlg->MainWindowShown(); }, kWaitMs));
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return dlg->GetChannelState(1) == CS_LOGGEDIN && gateway->MessageLogins().size() > channelLogins; }, kWaitMs))
            << "the message channel did not log in again";
        EXPECT_EQ(channelLogin(), std::string(s.name) + "/" + s.name) << "the channel's session is not the new account's";
        EXPECT_EQ(sessionUser(), s.name);
        if (s.picture) {
            ASSERT_TRUE(platform::PumpUntil([&] { return web->PictureAccounts().size() > pictures && fs::exists(picture); }, kWaitMs))
                << "the new account's picture was not fetched";
            EXPECT_EQ(web->PictureAccounts().back(), s.name);
            platform::WaitForWorkerThreads(15000);
            int w = 0, h = 0;
            EXPECT_TRUE(platform::ImageFileSize(CString(picture.string().c_str()), &w, &h));
            EXPECT_EQ(w, 100);
        } else {
            EXPECT_FALSE(fs::exists(picture)) << "the account left's picture stayed";
            EXPECT_EQ(web->PictureAccounts().size(), pictures);
        }
    }
}

// F3 and, before its statement has come, a switch to the real account: the window opened for the
// demo account goes with its session, none of the demo account's statement is fetched or shown
// after that, and once the real account is logged in the window opens again with the real
// account's statement. The sign-on of the account left went on and its statement showed for the
// new account, or the window closed a while later with nothing said.
TEST_F(WebPagesEndToEnd, AStatementAskedForJustBeforeASwitchIsTheNewAccounts) {
    std::mutex servedMutex;
    std::vector<std::string> served;  // the logins whose statements the service gave
    web->SetStatementSource([&, book = sim::BookStatement(*gateway)](const std::string& who, std::int64_t from, std::int64_t to) {
        {
            std::lock_guard lock(servedMutex);
            served.push_back(who);
        }
        return book(who, from, to);
    });
    const auto servedTo = [&] {
        std::lock_guard lock(servedMutex);
        return served;
    };
    const std::string ini = dir.Utf8("config/demo/demoaccount.ini");
    CGoldTraderDlg* trader = LogIn();
    ASSERT_TRUE(trader);
    const CString password = platform::ProfileString(CString(platform::Utf8ToUtf16(ini).c_str()), u"account", u"password");
    sim::GatewayAccount real;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kRealLogin, real));
    CTradeWindowHost* host = CTradeWindowHost::Current();
    ASSERT_TRUE(host);
    CDlgReportHtml* dlg = host->ReportDlg(0);
    ASSERT_TRUE(dlg);
    host->OpenReportPage(0);  // F3
    EXPECT_TRUE(dlg->SignOnUnderWay());
    trader->SwitchLoginEx(1, u"86000001", password);
    EXPECT_FALSE(dlg->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil([&] { return trader->GetAccountId() == real.accountId && trader->MainWindowShown(); }, kWaitMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->IsWindowVisible() && dlg->GetView() && ShowsTheStatement(dlg); }, kWaitMs))
        << "the statement window did not come back with a statement";
    const std::string account = Eval(dlg->GetView(), u"document.getElementById('account').innerText");
    EXPECT_NE(account.find("86000001"), std::string::npos) << account;
    EXPECT_EQ(dlg->GetOutage(), CDlgReportHtml::Outage::None);
    for (const std::string& who : servedTo()) EXPECT_EQ(who, "86000001") << "a statement of the account left was fetched";
    dlg->SendMessage(WM_CLOSE, 0, 0);
}

TEST_F(WebPagesEndToEnd, AccountPictureIsFetchedReencodedAndScaled) {
    CWxPic pic;
    pic.SetAccount(u"86000001", u"pw&1");
    EXPECT_EQ(pic.Thread(), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ImageFileSize(CString((dir.path() / "wx2.bmp").string().c_str()), &w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    EXPECT_TRUE(fs::exists(dir.path() / "bdwc.bmp"));
    EXPECT_FALSE(fs::exists(dir.path() / "wx.bmp")) << "deleted after the copy";
    ASSERT_TRUE(platform::ImageFileSize(CString((dir.path() / "bdwc.bmp").string().c_str()), &w, &h));
    EXPECT_EQ(w, 64);

    web->SetMalformed(true);
    EXPECT_EQ(pic.Thread(), -10) << "no picture address";
    EXPECT_EQ(CWxPic::PictureUrl(R"({"url":"file:///etc/passwd"})"), "") << "only web addresses";
    EXPECT_EQ(CWxPic::PictureUrl(R"({"url":"https://h/p.bmp"})"), "https://h/p.bmp");
}

// Pages over TLS: beside the system's store a certificate is taken only when the authority of the
// configured CA file issued it for the page's host. Another authority, another name, no file, or
// a file without a certificate: the window says it cannot load the page and the server never sees
// a request.
TEST(PageCertificates, OnlyTheConfiguredAuthorityIsTrustedAndOnlyForTheNameItGave) {
    TempDir dir;
    // A CA file of an authority no server here uses.
    HttpTestServer stranger([](const TestHttpRequest&) { return std::string(); }, true, dir.path() / "stranger-ca.pem");
    {
        std::ofstream(dir.path() / "no-cert.pem") << "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n";
    }
    enum class Trust { Own, Stranger, None, NoCertificate };
    struct Case {
        const char* what;
        const char* names;
        Trust trust;
        bool loads;
    } cases[] = {
        {"another authority", "DNS:localhost", Trust::Stranger, false},
        {"another name", "DNS:other.example", Trust::Own, false},
        {"no CA file", "DNS:localhost", Trust::None, false},
        {"no certificate in the CA file", "DNS:localhost", Trust::NoCertificate, false},
        {"the configured authority", "DNS:localhost", Trust::Own, true},
    };
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzTest", u"pages", WS_POPUP | WS_VISIBLE, CRect(10, 10, 610, 410), nullptr, 0));
    int n = 0;
    for (const Case& c : cases) {
        const fs::path ownCa = dir.path() / ("ca" + std::to_string(++n) + ".pem");
        std::atomic<int> requests{0};
        HttpTestServer server(
            [&](const TestHttpRequest&) {
                ++requests;
                const std::string body = "<html><body><p id=\"ok\">ok</p></body></html>";
                return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body;
            },
            true, ownCa.string(), c.names);
        const fs::path trusted = c.trust == Trust::Own ? ownCa
                                 : c.trust == Trust::Stranger ? dir.path() / "stranger-ca.pem"
                                 : c.trust == Trust::NoCertificate ? dir.path() / "no-cert.pem"
                                                                   : fs::path();
        CSecuritySettings::Instance().SetCaFile(CString(platform::Utf8ToUtf16(trusted.string()).c_str()));
        CZPHtmlView view;
        ASSERT_TRUE(view.CreateView(CRect(0, 0, 600, 400), &parent, 100)) << c.what;
        ASSERT_TRUE(view.Navigate(CString(platform::Utf8ToUtf16("https://localhost:" + std::to_string(server.port()) + "/").c_str())));
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return view.ShowsLoadFailure() || Eval(&view, u"document.getElementById('ok') ? 'y' : ''") == "y"; }, kWaitMs))
            << c.what;
        EXPECT_EQ(!view.ShowsLoadFailure(), c.loads) << c.what;
        EXPECT_EQ(requests.load() > 0, c.loads) << c.what;
        view.DestroyWindow();
        platform::PumpPending();
    }
    CSecuritySettings::Instance().ResetToDefaults();
}

}  // namespace

