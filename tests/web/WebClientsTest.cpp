// The smaller web clients: client addresses, usage events, advertisement files, the portal's
// token, and the version query's single retry.
#include <gtest/gtest.h>

#include "WebFixture.h"
#include "core/TextConvert.h"
#include "platform/OpenLink.h"
#include "web/AdPictureMgr.h"
#include "web/BehaviorStats.h"
#include "web/DlgDomainUpdateMgr.h"
#include "web/PortalLogin.h"
#include "dlg/DlgMessage.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"

namespace {

using WebClientsTest = WebFixture;

// The fixture turns the demo environment on, so the addresses come from zpsvrdemo.ini. Their host,
// old.example.com, is also the fixture's domain-src, and both addresses must come out with the
// live domain in its place.
TEST_F(WebClientsTest, OnlineServiceAddressCarriesTheEnvironment) {
    SetIni("config/zpsvrdemo.ini", u"URL", u"OnlineService2", "https://old.example.com/chat?vister_type=V&x=");
    SetIni("config/zpsvrdemo.ini", u"URL", u"FrontIndex", "https://old.example.com/index?vister_type=V");
    // Released after both writes, so the instance that the later calls obtain is built with the
    // two addresses already on disk.
    CClientConfig::ReleaseInstance();
    std::vector<CString> opened;
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(u); });
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    mgr->SetLiveDomain(u"live.example.com");
    CTextRes::GetInstance()->SetLangType(2);
    CClientConfig::GetInstance()->ApplyLanguageUrlMode(0);
    mgr->OpenClientUrl(URL_ONLINE_SERVICE);
    mgr->OpenClientUrl(URL_FRONT_INDEX);
    platform::SetOpenWebLinkHook(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // Find returning 0 is a prefix test: V has become D, and what follows that letter is left
    // open.
    EXPECT_EQ(opened[0].Find(u"https://live.example.com/chat?vister_type=D"), 0) << CStringToUtf8(opened[0]);
    EXPECT_EQ(opened[1], CString(u"https://live.example.com/index?vister_type=V"));  // other kinds unchanged
}

// The fixture does not reset the statistics singleton. Its endpoint and device id are therefore
// saved first and put back at the end, or later tests would run with the values set here.
TEST_F(WebClientsTest, UsageEventQueries) {
    CBehaviorStats* stats = CBehaviorStats::GetInstance();
    const std::string endpoint = stats->endpoint, device = stats->deviceId;
    stats->endpoint = "https://collect.example/c";
    stats->deviceId = "machine";
    const std::string start = stats->BuildQuery("Main", "Start", "1", "");
    EXPECT_NE(start.find("&userType=1&"), std::string::npos) << start;
    EXPECT_NE(start.find("&account=&"), std::string::npos) << start;
    // With a start position of 0, rfind can match only at index 0, so this checks how the query
    // begins, including the order of its first three fields.
    EXPECT_EQ(start.rfind("logType=3&deviceId=machine&deviceType=WMRV&", 0), 0u) << start;
    const std::string click = stats->BuildQuery("Main", "ClickPush", "1&evil=2", "");
    EXPECT_NE(click.find("&userType=2&"), std::string::npos) << click;  // demo environment
    EXPECT_NE(click.find("&eventValue=1%26evil%3D2&"), std::string::npos) << click;  // cannot split the query
    stats->endpoint.clear();
    EXPECT_EQ(stats->BuildQuery("Main", "Quit", "", ""), "");  // no DataCollect address: no request
    stats->endpoint = endpoint;
    stats->deviceId = device;
}

// A name is the position number plus the text after the address's last dot, or png when there is
// no dot. Kind 1 adds "(demo)" at position 101 but not at 100 in these cases. In "x./../../KVZ3"
// the last dot leaves "/KVZ3", and in "x.png?v=1" it leaves "png?v=1"; neither can serve as an
// extension, so the name is empty.
TEST(AdPictureTest, FileNamesStayInTheAdFolder) {
    struct Case {
        int position, kind;
        const char* url;
        const char16_t* name;
    } cases[] = {
        {100, 0, "https://h/a/pic.jpg", u"100.jpg"},
        {101, 1, "https://h/a/pic.gif", u"101(demo).gif"},
        {100, 1, "https://h/a/pic.png", u"100.png"},
        {101, 0, "https://h/noext", u"101.png"},  // no dot in the address... except the host's
        {100, 0, "pic", u"100.png"},
        {100, 0, "https://h/x./../../KVZ3", u""},
        {100, 0, "https://h/x.png?v=1", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAdPictureMgr::PictureFileName(c.position, c.kind, c.url), CString(c.name)) << c.url;
}

// No singleton is released between the writes and the calls, so the switch and the manifest
// address have to follow the file while the program runs. The company id becomes the first path
// segment after adurl.
TEST_F(WebClientsTest, LoginAdvertisementFollowsTheClientFile) {
    EXPECT_FALSE(IsLoginAdEnabled());
    SetIni("config/zpclt.ini", u"source", u"LoginEnable", "1");
    EXPECT_TRUE(IsLoginAdEnabled());
    SetIni("config/zpclt.ini", u"source", u"adurl", "https://ads.example");
    SetIni("config/zpclt.ini", u"source", u"companyid", "7");
    EXPECT_EQ(CAdPictureMgr::GetInstance()->GetManifestUrl(), CString(u"https://ads.example/7/main/wmrv/main/ad/latest/manifest.json"));
}

// The first index is the account kind (0 for "real", 1 for "simulation") and the second is the
// position, turned from the JSON key "100" into a number. A picture that gives only its url still
// counts, hence two entries at position 100.
TEST(AdPictureTest, ManifestFillsKindsAndPositions) {
    CAdPictureMgr* ads = CAdPictureMgr::GetInstance();
    AdTables t;
    ASSERT_TRUE(ads->ParseManifest(
        R"({"data":{"real":{"100":{"adPics":[{"link":"https://l","title":"t","url":"https://h/a.png"},{"url":"b"}]}},"simulation":{"101":{"adPics":[{"url":"https://h/d.png"}]}}}})",
        t));
    EXPECT_EQ(t[0][100].size(), 2u);
    EXPECT_EQ(t[0][100][0].title, "t");
    EXPECT_EQ(t[1][101].size(), 1u);
    EXPECT_TRUE(t[2].empty());  // no guest: fine
    AdTables keep;
    keep[0][100].push_back({"l", "t", "u"});
    // Here "data" is an array instead of an object: the parse fails and the table passed in keeps
    // its earlier entry.
    EXPECT_FALSE(ads->ParseManifest(R"({"data":[]})", keep));
    EXPECT_EQ(keep[0][100].size(), 1u);
}

// OnReply takes ownership of the request, so each call gets a new one from the lambda. An empty
// token, a number in its place and text that is not JSON are all refused.
TEST_F(WebClientsTest, PortalOpensOnlyWithAToken) {
    std::vector<CString> opened;
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(u); });
    auto request = [] {
        auto r = std::make_unique<PortalRequest>();
        r->reportUrl = "https://portal.example/report";
        r->locale = "vn";
        return r;
    };
    EXPECT_FALSE(CPortalLogin::OnReply(request(), R"({"data":{"token":""}})"));
    EXPECT_FALSE(CPortalLogin::OnReply(request(), R"({"data":{"token":12}})"));
    EXPECT_FALSE(CPortalLogin::OnReply(request(), "not json"));
    EXPECT_TRUE(CPortalLogin::OnReply(request(), R"({"data":{"token":"t k"}})"));
    // The queue is emptied while the hook is still set, so an opening posted as a message reaches
    // the hook and not the desktop's browser. One address in the list then also shows that the
    // three refused replies opened nothing.
    platform::PumpPending();
    platform::SetOpenWebLinkHook(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString(u"https://portal.example/report?token=t+k&locale=vn&pageType=wmrv"));
    SetIni("config/zpclt.ini", u"PhoneAccount", u"PortalUrl", "http://portal.example");
    EXPECT_EQ(CPortalLogin::PortalBase(), "");  // credentials never over plain HTTP
}

// A portal the configuration names no secure address for is told to the user, who chose it from a
// menu; nothing is sent and nothing opens.
TEST_F(WebClientsTest, APortalWithoutAnAddressIsTold) {
    std::vector<CString> opened, told;
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(u); });
    CDlgMessage::SetShowHook([&](CDlgMessage& box) {
        told.push_back(box.m_strText);
        // Ending the dialog from inside the hook keeps the test from waiting for a user to press a
        // button.
        box.EndDialog(IDOK);
    });
    for (const char* base : {"", "http://portal.example"}) {
        SCOPED_TRACE(base);
        told.clear();
        SetIni("config/zpclt.ini", u"PhoneAccount", u"PortalUrl", base);
        auto r = std::make_unique<PortalRequest>();
        r->owner = CPortalLogin::GetInstance();
        r->account = "81234567";
        r->password = "secret";
        r->reportUrl = "https://portal.example/portal";
        // Thread is called directly on the test's own thread. Anything it posts is handled only
        // when the queue is pumped, so the box is counted after PumpPending.
        EXPECT_EQ(CPortalLogin::Thread(std::move(r)), 0);
        platform::PumpPending();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], LANG_TEXT(49620));
    }
    // Unlike told, this list is not cleared between rounds, so the check covers both base
    // addresses.
    EXPECT_TRUE(opened.empty());
    CDlgMessage::SetShowHook(nullptr);
    platform::SetOpenWebLinkHook(nullptr);
}

TEST_F(WebClientsTest, MissingVersionReplyIsRetriedOncePerProcess) {
    CDlgDomainUpdateMgr* wnd = CDomainUpdateMgr::GetInstance()->GetWnd();
    // The flag is static and outlives any one window, so it is set here in case an earlier test
    // has used up the retry.
    CDlgDomainUpdateMgr::s_bRetryVersion = true;
    wnd->OnVersionIniDownFinish(0, kVersionCookie);  // no reply file
    EXPECT_FALSE(CDlgDomainUpdateMgr::s_bRetryVersion);
    // Stops the retry timer, so that no version query starts after this test has ended.
    wnd->KillTimer(kVersionRetryTimer);
}

}  // namespace
