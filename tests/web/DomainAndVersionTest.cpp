// The domain manager's reply reading and address rewriting, and the version decision with the
// updater's command line.
#include <gtest/gtest.h>

#include "EventWait.h"
#include "WebFixture.h"
#include "platform/WorkerThread.h"
#include "web/DlgDomainUpdateMgr.h"
#include "web/DomainUpdateMgr.h"
#include "web/VersionReply.h"

namespace {

// Checks how the domain manager and the version check turn server replies into settings, addresses
// and an updater start. The parsing tests feed tables of bodies straight to the functions, mixing
// good and malformed input. The manager tests work on the one shared CDomainUpdateMgr and change
// its ini files between calls. The version decision tests save a reply as config/MsgVersion.txt,
// call the download-finished handler and watch hooks in place of the prompt, the updater start and
// the exit, so no process starts or ends. kSha has the form of a SHA-256 in hex, 64 digits, which
// the updater arguments require.
const std::string kSha(64, 'a');

}  // namespace

// A member of the wrong type counts as missing and does not fail the reply; the parse fails only
// when the body is no JSON object or has text after it. hasLoopCount is checked apart from
// loopCount because an explicit 0 and a missing member both leave the count at 0.
TEST(DomainListReplyTest, ReadsMembersOfTheirTypeOnly) {
    struct Case {
        const char* body;
        bool parsed;
        bool hasLoop;
        int loop;
        std::size_t domains;
    } cases[] = {
        {R"({"listDomain":["a.com","b.com:8443"]})", true, false, 0, 2},
        {R"({"LoopDomainCount":0,"listDomain":[]})", true, true, 0, 0},
        {R"({"LoopDomainCount":-1,"listDomain":["a.com"]})", true, true, -1, 1},
        {R"({"LoopDomainCount":"3","listDomain":"a.com"})", true, false, 0, 0},       // wrong types: absent
        {R"({"listDomain":["a.com/evil","user@b.com","c.com",7]})", true, false, 0, 1},  // only bare hosts
        {R"(["a.com"])", false, false, 0, 0},
        {"not json", false, false, 0, 0},
        {R"({"listDomain":["a.com"]} trailing)", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh reply for each body, so the zeros expected of rejected bodies are the defaults
        // and not leftovers from the case before.
        DomainListReply r;
        EXPECT_EQ(ParseDomainListReply(c.body, true, r), c.parsed) << c.body;
        EXPECT_EQ(r.hasLoopCount, c.hasLoop) << c.body;
        EXPECT_EQ(r.loopCount, c.loop) << c.body;
        EXPECT_EQ(r.domains.size(), c.domains) << c.body;
    }
}

// The second argument decides whether the update member is read at all: the same body gives an
// offer with true and none with false, and the parse succeeds both times.
TEST(DomainListReplyTest, UpdateOfferOnlyWhileFirstCycle) {
    const std::string body = R"({"update":{"version":"3.1.0","cpID":"x","url":"https://h/p.zip","sha256":"ab"}})";
    DomainListReply first, later;
    ASSERT_TRUE(ParseDomainListReply(body, true, first));
    ASSERT_TRUE(ParseDomainListReply(body, false, later));
    EXPECT_TRUE(first.hasUpdate);
    EXPECT_EQ(first.updateVersion, "3.1.0");
    EXPECT_EQ(first.updateUrl, "https://h/p.zip");
    EXPECT_FALSE(later.hasUpdate);
}

// The text is split at its first comma and both halves must be bare host names. An empty half, a
// missing comma or a path after the host refuses the whole pair.
TEST(DomainListReplyTest, PairSplitNeedsBothSides) {
    struct Case {
        const char* text;
        bool ok;
        const char16_t* oldText;
        const char16_t* newText;
    } cases[] = {
        {"trade.old.com,trade.new.com", true, u"trade.old.com", u"trade.new.com"},
        {"a,b,c", false, u"keep", u"keep"},  // "b,c" is no host name
        {",new.com", false, u"keep", u"keep"},
        {"old.com,", false, u"keep", u"keep"},
        {"nocomma", false, u"keep", u"keep"},
        {"old.com,evil.com/x", false, u"keep", u"keep"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a refused pair leaves both outputs untouched, so a caller
        // can pass the pair it already uses.
        CString o = u"keep", n = u"keep";
        EXPECT_EQ(SplitDomainPair(c.text, o, n), c.ok) << c.text;
        EXPECT_EQ(o, CString(c.oldText)) << c.text;
        EXPECT_EQ(n, CString(c.newText)) << c.text;
    }
}

using DomainManagerTest = WebFixture;

TEST_F(DomainManagerTest, AddressesCarryTheLiveDomainOnceKnown) {
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    EXPECT_EQ(mgr->GetRedirectUrl(), CString(u"https://old.example.com/api"));  // none known yet
    mgr->SetLiveDomain(u"new.example.org");
    EXPECT_EQ(mgr->GetRedirectUrl(), CString(u"https://new.example.org/api"));
    EXPECT_EQ(mgr->GetRedirectReportUrl(), CString(u"https://new.example.org/rpt"));
    // The live domain is still set here; emptying domain-src alone switches the rewriting off, and
    // the next call already sees it without a reload.
    SetIni("config/zpclt.ini", u"domain", u"domain-src", "");
    EXPECT_EQ(mgr->GetRedirectUrl(), CString(u"https://old.example.com/api"));  // no source domain: as configured
}

// The configured default becomes the live domain before any server has answered. The blanks around
// the value must be trimmed, or they would end up inside the address.
TEST_F(DomainManagerTest, DefaultDomainAppliesFromStartUp) {
    SetIni("config/zpclt.ini", u"domain", u"domain-dec", "  dec.example.net ");
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    mgr->LoadDefaultDomain();
    EXPECT_EQ(mgr->GetRedirectUrl(), CString(u"https://dec.example.net/api"));
}

// The first argument of OnDomainResult selects the target: 1 carries an old,new pair for the trade
// addresses, 0 a single live domain. A malformed result of either kind keeps the earlier value.
TEST_F(DomainManagerTest, ResultsChangeLiveDomainAndTradePair) {
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    mgr->OnDomainResult(1, "gw.old.com,gw.new.com");
    EXPECT_EQ(mgr->ReplaceTradeDomain(u"gw.old.com"), CString(u"gw.new.com"));
    mgr->OnDomainResult(1, "broken");  // the previous pair stays in force
    // The old name is replaced within a longer host too, so the subdomain "a." survives.
    EXPECT_EQ(mgr->ReplaceTradeDomain(u"a.gw.old.com"), CString(u"a.gw.new.com"));
    mgr->OnDomainResult(0, "live.example.com");
    EXPECT_EQ(mgr->GetLiveDomain(), CString(u"live.example.com"));
    mgr->OnDomainResult(0, "evil.com/path?");  // not a host: ignored
    EXPECT_EQ(mgr->GetLiveDomain(), CString(u"live.example.com"));
}

TEST_F(DomainManagerTest, EmptyListUrlOnlyStartsTheVersionQuery) {
    SetIni("config/zpsvrreal.ini", u"NEWS", u"redirect", "https://127.0.0.1:1");
    // A query first removes the reply an earlier one saved: its start shows as that file going.
    Write("config/MsgVersion.txt", "an earlier reply");
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    // No delay before the version query, so that it can start while the loop below is pumping
    // messages.
    mgr->GetWnd()->m_nVersionWaitMs = 0;
    // Compared with the count just before the cycle, so the test does not depend on where the
    // counter starts.
    const int before = mgr->GetCyclesLeft();
    mgr->RunCycle();
    EXPECT_EQ(mgr->GetCyclesLeft(), before);  // not decremented without an address
    EXPECT_TRUE(platform::PumpUntil([&] { return !std::filesystem::exists(dir / "config/MsgVersion.txt"); }, kEventWaitMs))
        << "the version query starts";
    // Its request (refused at once) ends within the test, not in the next one's folder.
    EXPECT_TRUE(platform::WaitForWorkerThreads(kEventWaitMs));
}

// The number is (first * 65536 + second) * 100 + third, so 2.1.5 gives 131073 * 100 + 5 =
// 13107305. A missing third part counts as 0, but text without a second part gives 0 as a whole.
// Letters after the digits of a part are ignored.
TEST(VersionReplyTest, VersionNumbers) {
    struct Case {
        const char* text;
        std::uint32_t number;
    } cases[] = {
        {"2.1.5", (2u * 65536u + 1u) * 100u + 5u},
        {"2.1", (2u * 65536u + 1u) * 100u},
        {"3", 0},
        {"", 0},
        {"2.1.6x", (2u * 65536u + 1u) * 100u + 6u},
        {"65538.1.0", (2u * 65536u + 1u) * 100u},  // each part taken modulo 65536
    };
    for (const Case& c : cases) EXPECT_EQ(CVersionReply::VersionToNumber(c.text), c.number) << c.text;
    // The closest neighbours: 2.2.0 gives 13107400 and 2.1.99 gives 13107399.
    EXPECT_GT(CVersionReply::VersionToNumber("2.2.0"), CVersionReply::VersionToNumber("2.1.99"));
}

// The opening of the body is compared as text, so one blank before the brace or after a colon is
// enough to refuse valid JSON. The rest must still parse and data must be an object. isForce may
// be a string or a number and stays 0 on refusal; a missing version or url does not fail the
// parse.
TEST(VersionReplyTest, ParseNeedsTheExactSuccessHeadAndDataObject) {
    struct Case {
        std::string body;
        bool ok;
        int force;
    } cases[] = {
        {R"({"code":"success","data":{"isForce":"2","version":"3.0.1","url":"https://h/p.zip","comment":"x"}})", true, 2},
        {R"({"code":"success","data":{"isForce":2,"version":"3.0.1"}})", true, 2},
        {R"({"code":"success","data":{"isForce":"1"}})", true, 1},
        {R"( {"code":"success","data":{}})", false, 0},
        {R"({"code": "success","data":{}})", false, 0},
        {R"({"code":"success","data":[]})", false, 0},
        {R"({"code":"success","data":{})", false, 0},
        {R"({"code":"fail","data":{}})", false, 0},
    };
    for (const Case& c : cases) {
        CVersionReply r;
        EXPECT_EQ(r.Parse(c.body), c.ok) << c.body;
        EXPECT_EQ(r.isForce, c.force) << c.body;
    }
}

// Each option is one list element, in this fixed order. An empty list means refusal, which a
// caller has to check before starting anything.
TEST(VersionReplyTest, UpdaterArgumentsAreAListAndRefuseBreakingValues) {
    const auto args =
        CDlgDomainUpdateMgr::BuildUpdaterArguments(3, "3.0.1", "https://h.example/p.zip", u"KVZ3", u"updateInfo.html", kSha);
    const std::vector<CString> expected = {u"-first", u"-lang:3", u"-version:3.0.1", u"-url:https://h.example/p.zip",
                                           u"-restart_exe:KVZ3", u"-comment:updateInfo.html",
                                           CString(u"-sha256:") + CString(kSha.c_str())};
    EXPECT_EQ(args, expected);
    // Each row spoils one value: a blank that could bring in a further option, a scheme that is
    // not for the web, a quote, a missing hash, a hash of the right length whose last character is
    // no hex digit, and an empty version.
    struct Bad {
        const char* version;
        const char* url;
        std::string sha;
    } bad[] = {
        {"3.0.1 -des:/tmp", "https://h/p.zip", kSha},
        {"3.0.1", "https://h/p.zip -clean /", kSha},
        {"3.0.1", "file:///etc/passwd", kSha},
        {"3.0.1", "https://h/\"p.zip", kSha},
        {"3.0.1", "https://h/p.zip", ""},
        {"3.0.1", "https://h/p.zip", std::string(63, 'a') + "g"},
        {"", "https://h/p.zip", kSha},
    };
    for (const Bad& b : bad)
        EXPECT_TRUE(CDlgDomainUpdateMgr::BuildUpdaterArguments(0, b.version, b.url, u"KVZ3", u"", b.sha).empty()) << b.url;
}

// Markup characters in the notes are escaped, while the <p/> that replaces the CR LF pair has to
// stay real markup. The second check covers the whole page, not just the notes.
TEST(VersionReplyTest, NoticePageEscapesTheReleaseNotes) {
    const std::string page = CVersionReply::MakeNoticePage("3.0.1", "a<script>x</script>\r\nb & c");
    EXPECT_NE(page.find("a&lt;script&gt;x&lt;/script&gt;<p/>b &amp; c"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

// Runs the whole decision from a saved reply to the updater start, with the outside effects
// recorded. A test sets answer, or replaces a hook, before it calls Reply, because the outcome is
// checked directly after that call.
class VersionDecisionTest : public WebFixture {
protected:
    void SetUp() override {
        WebFixture::SetUp();
        wnd = CDomainUpdateMgr::GetInstance()->GetWnd();
        wnd->m_promptHook = [this](const CString&, const CString&, UINT style) {
            styles.push_back(style);
            return answer;
        };
        wnd->m_startHook = [this](const CString& program, const std::vector<CString>& args) {
            started.push_back(args);
            this->program = program;
            // Any non-zero result serves here as a successful start; the failure test returns 0
            // instead.
            return 4242LL;
        };
        wnd->m_exitHook = [this] { ++exits; };
    }
    void Reply(const std::string& body) {
        // The file has to be there before the handler runs, since the handler reads the reply from
        // it and then removes it.
        Write("config/MsgVersion.txt", body);
        wnd->OnVersionIniDownFinish(1, kVersionCookie);
    }
    // Written without any blanks, because Parse accepts only the exact opening text. The hash is
    // included because a release without one is not offered.
    std::string VersionReply(const std::string& version, int force) {
        return R"({"code":"success","data":{"isForce":")" + std::to_string(force) + R"(","version":")" + version +
               R"(","comment":"notes","url":"https://h.example/p.zip","sha256":")" + kSha + R"("}})";
    }

    CDlgDomainUpdateMgr* wnd = nullptr;
    int answer = IDOK;
    std::vector<UINT> styles;
    std::vector<std::vector<CString>> started;
    CString program;
    int exits = 0;
};

TEST_F(VersionDecisionTest, NewerOptionalReleaseAsksAndStartsOnOk) {
    // 2.1.6 gives 13107306 against 13107305 for the local version, the smallest step that counts
    // as newer.
    Reply(VersionReply("2.1.6", 0));  // local 2.1.5
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0], 49u);  // OK and Cancel
    ASSERT_EQ(started.size(), 1u);
    // Index 2 follows from the argument order: -first, -lang, -version.
    EXPECT_EQ(started[0][2], CString(u"-version:2.1.6"));
    EXPECT_EQ(program, CDlgDomainUpdateMgr::UpdaterProgram());
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "config/MsgVersion.txt"));  // read once, then gone
    EXPECT_NE(Read("updateInfo.html").find("notes"), std::string::npos);
}

TEST_F(VersionDecisionTest, CancelOfOptionalReleaseStartsNothing) {
    answer = IDCANCEL;
    Reply(VersionReply("2.2.0", 0));
    EXPECT_EQ(styles.size(), 1u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(exits, 0);
}

// With isForce 2 the result of the prompt is not used: the updater starts although the hook
// answers Cancel.
TEST_F(VersionDecisionTest, CompulsoryReleaseStartsWhateverTheAnswer) {
    answer = IDCANCEL;
    Reply(VersionReply("2.1.6", 2));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0], 48u);  // OK only
    EXPECT_EQ(started.size(), 1u);
}

// All three replies are compulsory, which shows that isForce does not override the comparison:
// 2.1.5 equals the local version, "3" converts to 0, and the leading blank makes the last reply
// unreadable despite its high version.
TEST_F(VersionDecisionTest, SameOrOlderVersionAndBrokenRepliesShowNothing) {
    Reply(VersionReply("2.1.5", 2));
    Reply(VersionReply("3", 2));
    Reply(std::string(" ").append(VersionReply("9.9.9", 2)));  // append: GCC 12 warns falsely on " " + string
    EXPECT_TRUE(styles.empty());
    EXPECT_TRUE(started.empty());
}

// A key missing from the program's [Version] reads 0: a program folder that names only its major
// version (or none) is offered every release at or below 1.1.1 that is above what it names.
TEST_F(VersionDecisionTest, MissingVersionKeysReadZero) {
    const struct {
        const char* ini;
        const char* release;
        bool offered;
    } cases[] = {
        {"[Version]\nMajor=1\n", "1.0.1", true},
        {"[Version]\nMajor=1\n", "1.1.1", true},
        {"[Version]\nMajor=1\n", "1.0.0", false},
        {"[Version]\nMajor=1\nMinor=1\n", "1.1.1", true},
        {"", "0.0.1", true},
        {"", "1.1.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " release " + c.release);
        Write("config/zpsvr.ini", c.ini);
        // The prompt hook only appends, so the record is cleared to count the prompts of this case
        // alone.
        styles.clear();
        Reply(VersionReply(c.release, 0));
        EXPECT_EQ(styles.size(), c.offered ? 1u : 0u);
    }
}

// The reply has no sha256, so the updater arguments cannot be built. This is settled before the
// prompt, and being compulsory and newer does not help.
TEST_F(VersionDecisionTest, UncheckableReleaseIsNotOffered) {
    Reply(R"({"code":"success","data":{"isForce":"2","version":"9.0.0","url":"https://h/p.zip"}})");
    EXPECT_TRUE(styles.empty());
    EXPECT_TRUE(started.empty());
}

// The exit hook may run only after a successful start; otherwise the user would be left with
// neither the program nor its updater.
TEST_F(VersionDecisionTest, FailedUpdaterStartKeepsTheTerminalRunning) {
    wnd->m_startHook = [](const CString&, const std::vector<CString>&) { return 0LL; };
    Reply(VersionReply("2.1.6", 2));
    EXPECT_EQ(exits, 0);
}
