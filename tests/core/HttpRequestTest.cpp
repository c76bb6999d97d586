/*
 * Runs the HTTP client against a local test server, first through the blocking HttpRequest and
 * then through CHttpAsyncRequest, whose workers post their reply to a window. HttpRequest returns
 * a libcurl code, 0 for success, and fills body and length; an HTTP error status still counts as
 * success there. Time limits, the abort flag, the CA file, the log and the cookie file are shared
 * by the whole process, so the fixture moves them into a temporary folder and resets them. Async
 * replies arrive only while the test pumps the message queue.
 */
#include <curl/curl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "EventWait.h"

#include "HttpTestServer.h"
#include "TempDir.h"
#include "core/HttpAsyncRequest.h"
#include "core/HttpRequest.h"
#include "core/SecuritySettings.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "platform/Wnd.h"

namespace {

HttpTestServer::Handler Echo() {
    // The target picks the behaviour; whatever is not listed is echoed as method, target and body,
    // so a test can see exactly what was sent. The bare words HANG and TRICKLE and the empty
    // string are no HTTP replies: the tests see them as a server that never answers, one that
    // answers without end, and one that closes without a word.
    return [](const TestHttpRequest& r) {
        if (r.target == "/missing") return HttpTestServer::Reply(404, "no such page");
        if (r.target == "/empty") return HttpTestServer::Reply(200, "");
        if (r.target == "/nul") return HttpTestServer::Reply(200, std::string("ab\0cd", 5));
        if (r.target == "/chunked") return HttpTestServer::Chunked("chunked body");
        if (r.target == "/redirect-file") return HttpTestServer::Reply(302, "", "Location: file:///etc/passwd\r\n");
        if (r.target == "/hang") return std::string("HANG");
        if (r.target == "/trickle") return std::string("TRICKLE");
        if (r.target == "/close") return std::string();
        return HttpTestServer::Reply(200, r.method + " " + r.target + " [" + r.body + "]");
    };
}

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        // Cookies, logs and the configuration of the test stay in its own folders.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldXdg = old;
        setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        SetLogLevel(5);
        std::filesystem::create_directories(dir.path() / "log");
        ASSERT_TRUE(SetLogFileName(u"http-test.txt"));
    }
    void TearDown() override {
        // Comes first: a worker still running would otherwise see the settings below change under
        // it, or go on using the test's folder after it is gone.
        EXPECT_TRUE(platform::WaitForWorkerThreads(20000));
        // The abort flag stays set until cleared, and a test that stopped early may have left it
        // on; every later request would then be refused.
        SetHttpAbort(false);
        SetHttpTimeouts(0, 0);
        SetLogLevel(0);
        CSecuritySettings::Instance().ResetToDefaults();
        platform::SetAppDirOverride(CString());
        // An empty saved value stands for a variable that was not set before.
        if (oldXdg.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    }
    std::string oldXdg;
    static std::string LogText() { return TempDir::Read(CStringA(GetLogFilePath()).str()); }
    TempDir dir;
};

TEST_F(Http, PlainGetAndPostReturnTheBodyWhateverTheStatus) {
    HttpTestServer server(Echo(), false);
    const struct {
        const char* path;
        const char* post;
        BOOL isPost;
        // A std::string rather than a char pointer, since the /nul reply has a zero byte in the
        // middle and all five bytes must come back.
        std::string body;
    } cases[] = {
        {"/a?x=1", nullptr, FALSE, "GET /a?x=1 []"},
        {"/form", "name=%E4%B8%AD&b=2", TRUE, "POST /form [name=%E4%B8%AD&b=2]"},
        {"/missing", nullptr, FALSE, "no such page"},
        {"/empty", nullptr, FALSE, ""},
        {"/nul", nullptr, FALSE, std::string("ab\0cd", 5)},
        {"/chunked", nullptr, FALSE, "chunked body"},
    };
    for (const auto& c : cases) {
        // Odd starting values show that even an empty reply overwrites both outputs, with "" and
        // 0.
        std::string body = "untouched";
        int length = -1;
        const std::string url = server.Url(c.path);
        // The arguments are the header line, the URL, the post data, the two outputs, then the
        // flags for POST and for keeping cookies. The 404 case returns 0 as well: only transport
        // failures give another code.
        EXPECT_EQ(HttpRequest(url.c_str(), url.c_str(), c.post, &body, &length, c.isPost, FALSE), 0) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
        EXPECT_EQ(length, static_cast<int>(c.body.size())) << c.path;
    }
    // The URL handed in as the header line is not sent as a header; a real header is.
    std::string body;
    int length = 0;
    ASSERT_EQ(HttpRequest("X-Kvz: 1", server.Url("/h").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    for (const auto& r : server.seen()) EXPECT_EQ(r.headers.find("\r\nhttp:"), std::string::npos);
    EXPECT_NE(server.seen().back().headers.find("\r\nX-Kvz: 1"), std::string::npos);
    EXPECT_NE(server.seen().back().headers.find("User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:13.0)"), std::string::npos);
}

TEST_F(Http, TlsPeersAreVerifiedAgainstTheConfiguredCa) {
    const std::string ca = dir / "test-ca.pem";
    // The server leaves its certificate in the file named by the third argument; the client trusts
    // it only once that file is set as the CA file.
    HttpTestServer server(Echo(), true, ca);
    std::string body = "untouched";
    int length = -1;

    // Without the CA in the configuration the server is not trusted.
    EXPECT_EQ(HttpRequest("", server.Url("/a").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(length, -1);

    CSecuritySettings::Instance().SetCaFile(CString(ca));
    ASSERT_EQ(HttpRequest("", server.Url("/a").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "GET /a []");
    // The same certificate is valid for the name localhost as well as for the default host in Url.
    ASSERT_EQ(HttpRequest("", server.Url("/b", "localhost").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "GET /b []");

    ASSERT_EQ(HttpRequest("", server.Url("/form").c_str(), "a=1&b=%E4%B8%AD", &body, &length, TRUE, FALSE), 0);
    EXPECT_EQ(body, "POST /form [a=1&b=%E4%B8%AD]");

    // A trusted certificate for another name is refused: the host is checked too.
    const std::string otherCa = dir / "other-ca.pem";
    // This certificate names localhost only, so a URL with the default host must fail although the
    // issuer is trusted.
    HttpTestServer namedOnly(Echo(), true, otherCa, "DNS:localhost");
    CSecuritySettings::Instance().SetCaFile(CString(otherCa));
    EXPECT_EQ(HttpRequest("", namedOnly.Url("/a").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_PEER_FAILED_VERIFICATION);
    ASSERT_EQ(HttpRequest("", namedOnly.Url("/c", "localhost").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "GET /c []");

    // The trusted store is kept between requests: a CA file rewritten under the same name is read
    // again, and only the new certificate is trusted.
    const std::string rewritten = dir / "rewritten-ca.pem";
    // Copying beside the target and then renaming swaps the file in one step, so that a reader
    // finds either the old certificate or the new one, never half of each.
    const auto replaceWith = [&](const std::string& from) {
        std::filesystem::copy_file(from, rewritten + ".new", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(rewritten + ".new", rewritten);
    };
    replaceWith(ca);
    CSecuritySettings::Instance().SetCaFile(CString(rewritten));
    ASSERT_EQ(HttpRequest("", server.Url("/d").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    // The other server is refused while the file still holds the first certificate, which proves
    // that its success after the swap comes from the new content.
    EXPECT_EQ(HttpRequest("", namedOnly.Url("/e", "localhost").c_str(), nullptr, &body, &length, FALSE, FALSE),
              CURLE_PEER_FAILED_VERIFICATION);
    replaceWith(otherCa);
    ASSERT_EQ(HttpRequest("", namedOnly.Url("/f", "localhost").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "GET /f []");
    // The first server worked with this path a moment ago; a store that only added certificates
    // would still accept it.
    EXPECT_EQ(HttpRequest("", server.Url("/g").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(Http, TransportFailuresReturnTheLibcurlCodeAndMaskTheLog) {
    int closedPort = 0;
    {
        // Starting a server and letting it go at the end of the block yields a port on which
        // nothing listens, so the connection is refused at once instead of timing out.
        HttpTestServer gone(Echo(), false);
        closedPort = gone.port();
    }
    std::string body = "untouched";
    int length = -1;
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/login?user=bob&pwd=s3cret";
    EXPECT_EQ(HttpRequest("", refused.c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(body, "untouched");

    HttpTestServer server(Echo(), false);
    SetHttpTimeouts(1000, 1000);
    EXPECT_EQ(HttpRequest("", server.Url("/hang").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(HttpRequest("", server.Url("/close").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_GOT_NOTHING);
    // The total limit of 1500 ms is well below the 5000 ms before it, so it is the one expected to
    // end this request.
    SetHttpTimeouts(1000, 5000, 1500);  // a reply that trickles in forever hits the total limit
    EXPECT_EQ(HttpRequest("", server.Url("/trickle").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_OPERATION_TIMEDOUT);
    // The file scheme is refused both when a server redirects to it and, in the next call, when it
    // is asked for directly. Otherwise a server could have the client read local files.
    EXPECT_EQ(HttpRequest("", server.Url("/redirect-file").c_str(), nullptr, &body, &length, FALSE, FALSE),
              CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(HttpRequest("", "file:///etc/hostname", nullptr, &body, &length, FALSE, FALSE), CURLE_UNSUPPORTED_PROTOCOL);
    // One check covers the five failed calls since the last one: none of them may touch the
    // caller's body.
    EXPECT_EQ(body, "untouched");

    const std::string log = LogText();
    // 7 is the value of CURLE_COULDNT_CONNECT, from the first request. Its URL carried a user name
    // and a password, and neither may show up in the log.
    EXPECT_NE(log.find("HTTP request failed (7"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("bob"), std::string::npos) << log;
}

// The program's end stops a worker's request that still waits (here on a server that never
// answers, past any time limit a test could wait) and refuses new ones, so no worker is left
// inside the TLS library when the process's exit handlers tear it down.
TEST_F(Http, AbortEndsARequestUnderWayAndRefusesNewOnes) {
    HttpTestServer server(Echo(), false);
    std::chrono::steady_clock::duration waited{};
    std::atomic<int> rc{-1};
    const std::string hang = server.Url("/hang");
    // The worker has its own copy of the URL but writes rc by reference, so rc is read only after
    // the wait for the workers below.
    ASSERT_TRUE(platform::StartWorkerThread([&rc, hang] {
        std::string body;
        int length = 0;
        rc = HttpRequest("", hang.c_str(), nullptr, &body, &length, FALSE, FALSE);
    }));
    // Without this wait the abort could come before the request was sent, and the test would see a
    // refusal instead of an interrupted transfer.
    ASSERT_TRUE(platform::PumpUntil([&] { return server.requests() >= 1; }, kEventWaitMs)) << "the request reached the server";
    SetHttpAbort(true);
    ASSERT_TRUE(platform::WaitForWorkerThreads(kEventWaitMs)) << "the worker ends without the server";
    EXPECT_EQ(rc.load(), CURLE_ABORTED_BY_CALLBACK);
    SetHttpAbort(false);

    // Ended at once, not at libcurl's next look at the abort (about a second on): a quit with
    // several requests waiting spends no second more on them. Many requests, each ended by the
    // abort, show it: twenty of them take seconds looked at one by one.
    std::atomic<int> ended{0};
    for (int i = 0; i < 20; ++i) {
        // Taken before the worker starts, so the wait below is for this round's request and not
        // for an earlier one.
        const int before = server.requests();
        ASSERT_TRUE(platform::StartWorkerThread([&ended, hang] {
            std::string b;
            int n = 0;
            if (HttpRequest("", hang.c_str(), nullptr, &b, &n, FALSE, FALSE) == CURLE_ABORTED_BY_CALLBACK) ++ended;
        }));
        ASSERT_TRUE(platform::PumpUntil([&] { return server.requests() > before; }, kEventWaitMs));
        // The clock runs only from the abort to the end of the worker; starting up and connecting
        // do not count.
        const auto at = std::chrono::steady_clock::now();
        SetHttpAbort(true);
        ASSERT_TRUE(platform::WaitForWorkerThreads(kEventWaitMs));
        waited += std::chrono::steady_clock::now() - at;
        SetHttpAbort(false);
    }
    EXPECT_EQ(ended.load(), 20);
    // 2000 ms over 20 rounds allows 100 ms each on average, far less than a look once a second
    // would need.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 2000)
        << "each request ends when its socket is shut, not at libcurl's next look a second on";
    SetHttpAbort(true);
    const int sent = server.requests();
    std::string body = "untouched";
    int length = -1;
    EXPECT_EQ(HttpRequest("", server.Url("/page").c_str(), nullptr, &body, &length, FALSE, FALSE), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(server.requests(), sent) << "nothing sent after the abort";
    SetHttpAbort(false);
    // Clearing the flag is enough to make requests work again; nothing else has to be set up anew.
    EXPECT_EQ(HttpRequest("", server.Url("/page").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "GET /page []");
}

TEST_F(Http, CookiesLiveInTheUserFolderReadableByTheUserOnly) {
    HttpTestServer server([](const TestHttpRequest& r) {
        if (r.target == "/set") return HttpTestServer::Reply(200, "set", "Set-Cookie: session=abc; Path=/\r\n");
        return HttpTestServer::Reply(200, r.headers.find("Cookie: session=abc") != std::string::npos ? "has" : "none");
    }, false);
    std::string body;
    int length = 0;
    ASSERT_EQ(HttpRequest("", server.Url("/set").c_str(), nullptr, &body, &length, FALSE, TRUE), 0);
    const std::string jar = HttpCookieFile();
    // The path follows XDG_CONFIG_HOME, which SetUp pointed into the temporary folder, so the
    // user's own cookies are left alone.
    EXPECT_EQ(jar, dir / "xdg/KVZ3/cookie.txt");
    ASSERT_TRUE(std::filesystem::exists(jar));
    // Compares all permission bits, so the mode must be exactly 0600: cookies can hold a login
    // session.
    EXPECT_EQ(std::filesystem::status(jar).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(HttpRequest("", server.Url("/get").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "has") << "a request without keep-cookies reads the file";
}

std::string ReadFile(const std::string& path) {
    // A file that does not exist reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A reply that sets the cookies the file keeps already leaves the file as it is, its time
// included; a new cookie is written.
TEST_F(Http, TheCookieFileIsWrittenOnlyWhenItsCookiesChange) {
    HttpTestServer server([](const TestHttpRequest& r) {
        if (r.target == "/other") return HttpTestServer::Reply(200, "set", "Set-Cookie: other=xyz; Path=/\r\n");
        return HttpTestServer::Reply(200, "set", "Set-Cookie: session=abc; Path=/\r\n");
    }, false);
    std::string body;
    int length = 0;
    const auto stamp = [](const std::string& f) {
        struct stat st {};
        ::stat(f.c_str(), &st);
        // Seconds, nanoseconds and inode number together. The inode changes when a file is
        // replaced by renaming a new one over it, so such a write is noticed even if the time
        // stayed the same.
        return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_ino);
    };
    ASSERT_EQ(HttpRequest("", server.Url("/set").c_str(), nullptr, &body, &length, FALSE, TRUE), 0);
    const std::string jar = HttpCookieFile();
    const std::string first = ReadFile(jar), firstStamp = stamp(jar);
    // Cookie files separate name and value with a tab, so this finds the pair itself and not just
    // the word.
    EXPECT_NE(first.find("session\tabc"), std::string::npos) << first;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(HttpRequest("", server.Url("/set").c_str(), nullptr, &body, &length, FALSE, TRUE), 0);
        EXPECT_EQ(ReadFile(jar), first);
        EXPECT_EQ(stamp(jar), firstStamp) << "nothing new: not written";
    }
    // The file holds what the last request's replies set, not what earlier ones left.
    ASSERT_EQ(HttpRequest("", server.Url("/other").c_str(), nullptr, &body, &length, FALSE, TRUE), 0);
    const std::string other = ReadFile(jar);
    EXPECT_EQ(other.find("session\tabc"), std::string::npos) << other;
    EXPECT_NE(other.find("other\txyz"), std::string::npos) << other;
    EXPECT_EQ(std::filesystem::status(jar).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A request that keeps cookies sends none of those stored, from earlier requests, starts or
// accounts, and leaves the file holding what its own replies set (none: no cookie at all); only
// a request that keeps nothing sends the stored ones, and it leaves the file as it is.
TEST_F(Http, OnlyARequestThatKeepsNoCookiesSendsTheStoredOnes) {
    HttpTestServer server([](const TestHttpRequest& r) {
        const std::size_t at = r.headers.find("\r\nCookie: ");
        // Cuts the value out of the Cookie header. The searched text is 10 characters long, so
        // with at = 20 the value starts at 30; the search for its end starts at 22 to step over
        // the line break at 20. An end at 39 gives 39 - 20 - 10 = 9 characters, as in "stale=old".
        const std::string sent = at == std::string::npos ? "none" : r.headers.substr(at + 10, r.headers.find("\r\n", at + 2) - at - 10);
        if (r.target == "/set") return HttpTestServer::Reply(200, sent, "Set-Cookie: session=abc; Path=/\r\n");
        // A cookie set on the way is sent on within the same request.
        if (r.target == "/hop") return HttpTestServer::Reply(302, "", "Set-Cookie: hop=1; Path=/\r\nLocation: /get\r\n");
        return HttpTestServer::Reply(200, sent);
    }, false);
    const std::string jar = HttpCookieFile();
    // No request has run yet in this test, so the folder for the cookie file is made by hand.
    std::filesystem::create_directories(std::filesystem::path(jar).parent_path());
    // One line in the Netscape format: domain, subdomain flag, path, secure flag, expiry, name and
    // value, with tabs between them. The expiry lies far ahead, so that libcurl does not drop the
    // cookie as expired.
    const std::string stored = "# Netscape HTTP Cookie File\n\n127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tstale\told\n";
    const struct {
        const char* path;
        BOOL keep;
        const char* sent;     // the Cookie header the server saw
        const char* kept;     // the cookie the file holds afterwards; nullptr: none at all
    } cases[] = {
        {"/get", FALSE, "stale=old", "stale\told"},
        {"/set", TRUE, "none", "session\tabc"},
        {"/get", TRUE, "none", nullptr},
        {"/hop", TRUE, "hop=1", "hop\t1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.keep ? " keeping cookies" : " keeping none"));
        {
            // Every case starts from the same stored cookie; without this, what one case wrote
            // would be sent by the next.
            std::ofstream out(jar, std::ios::binary | std::ios::trunc);
            out << stored;
        }
        std::string body;
        int length = 0;
        ASSERT_EQ(HttpRequest("", server.Url(c.path).c_str(), nullptr, &body, &length, FALSE, c.keep), 0);
        EXPECT_EQ(body, c.sent);
        const std::string after = ReadFile(jar);
        if (!c.keep) {
            // The whole content is compared, so even the same cookies written in another form
            // would fail.
            EXPECT_EQ(after, stored) << "a request keeping nothing writes nothing";
            continue;
        }
        EXPECT_EQ(after.find("stale"), std::string::npos) << after;
        // With no cookie set by the replies, a missing file and an empty one both pass, since
        // ReadFile returns "" for either.
        if (c.kept) EXPECT_NE(after.find(c.kept), std::string::npos) << after;
        else EXPECT_EQ(after, "");
    }
}

// Async requests: the reply reaches a window on the UI thread.
class ReplyWnd : public CWnd {
public:
    struct Got {
        UINT message;
        WPARAM w;
        LPARAM l;
        std::string body;
    };
    std::vector<Got> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The reply messages start at WM_USER or above; the window's ordinary messages go on to
        // CWnd.
        if (message >= WM_USER) {
            EXPECT_TRUE(platform::IsUiThread());
            // A wParam of 0 means there is nothing to hand over, 1 that the reply was saved to a
            // file, and anything larger stands for a body buffer. TakeReplyBody turns that buffer
            // into a string and takes it over, so it is called once, right here, for each message.
            got.push_back({message, wParam, lParam, wParam > 1 ? CHttpAsyncRequest::TakeReplyBody(wParam) : std::string()});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Pumps the queue until n replies have come in since got was last cleared, or the time is up.
    // Sleeping instead would not do, as the messages are delivered by the pumping itself.
    bool Wait(std::size_t n) { return platform::PumpUntil([&] { return got.size() >= n; }, kEventWaitMs); }
};

class HttpAsync : public Http {
protected:
    void SetUp() override {
        Http::SetUp();
        ASSERT_TRUE(wnd.CreateEx(0, u"KvzTest", u"http", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    }
    void TearDown() override {
        // A test may have destroyed the window already. The order matters: the base class waits
        // for the workers, and only then is the queue pumped and reset, so no late reply leaks
        // into the next test.
        if (IsWindow(wnd.GetSafeHwnd())) wnd.DestroyWindow();
        Http::TearDown();
        platform::PumpPending();
        platform::ResetMessageQueue();
    }
    ReplyWnd wnd;
};

TEST_F(HttpAsync, RepliesReachTheWindowWithTheCookie) {
    HttpTestServer server(Echo(), false);
    const CString file(dir / "reply.txt");
    CHttpAsyncRequest request;
    EXPECT_EQ(request.m_nMsg, WM_HTTP_REPLY);
    // Pins the number itself, which is WM_USER + 200.
    EXPECT_EQ(WM_HTTP_REPLY, 1224u);

    const struct {
        // False means StartPost, which still sends a GET here because its fourth argument is 0.
        // The two differ on a 404 and on a chunked reply: StartPost hands over the body of the
        // error page, while StartGet reports 0 for both. A saved reply ends at its first zero
        // byte, so /nul leaves just "ab" in the file.
        bool get;
        const char* path;
        BOOL save;
        WPARAM expect;  // 2: a body buffer
        std::string body;
    } cases[] = {
        {false, "/p?q=1", TRUE, 1, "GET /p?q=1 []"},
        {false, "/p", FALSE, 2, "GET /p []"},
        {false, "/empty", FALSE, 0, ""},
        {false, "/missing", FALSE, 2, "no such page"},
        {false, "/nul", TRUE, 1, "ab"},
        {true, "/g", TRUE, 1, "GET /g []"},
        {true, "/g", FALSE, 2, "GET /g []"},
        {true, "/missing", FALSE, 0, ""},
        {true, "/chunked", FALSE, 0, ""},  // no Content-Length
        {true, "/empty", FALSE, 0, ""},
    };
    LPARAM cookie = 100;
    for (const auto& c : cases) {
        // Removes the last case's file, so a reply that was not saved cannot pass on old content.
        std::filesystem::remove(CStringA(file).str());
        wnd.got.clear();
        request.m_bSaveFile = c.save;
        // Each case gets its own cookie number, starting at 101, so a reply meant for another
        // request would be noticed.
        if (c.get) request.StartGet(CString(server.Url(c.path)), file, ++cookie, wnd.GetSafeHwnd());
        else request.StartPost(CString(server.Url(c.path)), file, ++cookie, 0, wnd.GetSafeHwnd());
        ASSERT_TRUE(wnd.Wait(1)) << c.path;
        // The first reply is in already; waiting for the worker to end and pumping once more gives
        // a second one the chance to show up.
        ASSERT_TRUE(platform::WaitForWorkerThreads(5000));
        platform::PumpPending();
        ASSERT_EQ(wnd.got.size(), 1u) << "exactly one reply";
        const auto& g = wnd.got[0];
        EXPECT_EQ(g.message, WM_HTTP_REPLY);
        EXPECT_EQ(g.l, cookie);
        // A buffer's value differs from run to run, so anything above 1 is folded to 2 before the
        // comparison.
        EXPECT_EQ(g.w > 1 ? 2u : g.w, c.expect) << c.path << (c.get ? " get" : " post");
        if (c.expect == 2) { EXPECT_EQ(g.body, c.body); }
        if (c.expect == 1) { EXPECT_EQ(TempDir::Read(CStringA(file).str()), c.body); }
    }

    // The caller's own message id; a POST with the POST flag set.
    request.m_nMsg = WM_USER + 321;
    request.m_bSaveFile = FALSE;
    wnd.got.clear();
    // The fourth argument is 1, so this is a real POST. Its body is empty even though the URL is
    // the form page.
    request.StartPost(CString(server.Url("/form")), file, 7, 1, wnd.GetSafeHwnd());
    ASSERT_TRUE(wnd.Wait(1));
    EXPECT_EQ(wnd.got[0].message, WM_USER + 321u);
    EXPECT_EQ(wnd.got[0].body, "POST /form []");
}

TEST_F(HttpAsync, FailuresKeepTheOldReplyFile) {
    HttpTestServer server(Echo(), false);
    const std::string old = dir.Write("reply.xml", "<Result/>");
    CHttpAsyncRequest request;
    int closedPort = 0;
    {
        HttpTestServer gone(Echo(), false);
        closedPort = gone.port();
    }
    // The connection is refused, so the reply carries 0 and the file from earlier must keep its
    // content; a client that emptied it before asking would lose it.
    request.StartPost(CString("http://127.0.0.1:" + std::to_string(closedPort) + "/x"), CString(old), 1, 0, wnd.GetSafeHwnd());
    ASSERT_TRUE(wnd.Wait(1));
    EXPECT_EQ(wnd.got[0].w, 0u);
    EXPECT_EQ(TempDir::Read(old), "<Result/>");

    // A reply file that cannot be written is a failure, not a success.
    request.StartGet(CString(server.Url("/g")), CString(dir / "no/such/folder/reply.xml"), 2, wnd.GetSafeHwnd());
    // got is not cleared in this test, so each wait asks for one reply more and the newest is the
    // last entry.
    ASSERT_TRUE(wnd.Wait(2));
    EXPECT_EQ(wnd.got[1].w, 0u);
    EXPECT_EQ(wnd.got[1].l, 2);

    SetHttpTimeouts(1000, 1000);
    request.StartGet(CString(server.Url("/hang")), CString(old), 3, wnd.GetSafeHwnd());
    ASSERT_TRUE(wnd.Wait(3));
    EXPECT_EQ(wnd.got[2].w, 0u);
    EXPECT_EQ(TempDir::Read(old), "<Result/>");
}

// (Without a proxy in the way libcurl sends no proxy header; what counts here is the one retry.)
TEST_F(HttpAsync, GetRetriesA407Once) {
    // Both are atomic because the handler runs on the server's side while the test thread reads
    // and sets them.
    std::atomic<int> calls{0};
    std::atomic<bool> always407{false};
    HttpTestServer server([&](const TestHttpRequest&) {
        // The first call gets a 407 in any case; the later ones only once always407 is set. The
        // count goes up on every request, as it stands before the ||.
        if (++calls == 1 || always407) return HttpTestServer::Reply(407, "proxy says no", "Proxy-Authenticate: Basic realm=\"p\"\r\n");
        return HttpTestServer::Reply(200, "through");
    }, false);
    CHttpAsyncRequest request;
    request.m_bSaveFile = FALSE;
    request.StartGet(CString(server.Url("/p")), CString(), 5, wnd.GetSafeHwnd());
    ASSERT_TRUE(wnd.Wait(1));
    EXPECT_EQ(wnd.got[0].body, "through");
    // One request from the caller made two on the wire: the 407 and the retry that got through.
    EXPECT_EQ(calls.load(), 2);

    always407 = true;  // the second answer counts: the request fails
    request.StartGet(CString(server.Url("/p")), CString(), 6, wnd.GetSafeHwnd());
    ASSERT_TRUE(wnd.Wait(2));
    EXPECT_EQ(wnd.got[1].w, 0u);
    // Two more calls, both answered with 407: the client gives up after one retry and does not
    // loop.
    EXPECT_EQ(calls.load(), 4);
}

TEST_F(HttpAsync, AWindowGoneBeforeTheReplyGetsNothing) {
    HttpTestServer server([](const TestHttpRequest&) {
        // The delay leaves time to destroy the window while both requests are still waiting for an
        // answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return HttpTestServer::Reply(200, "late");
    }, false);
    CHttpAsyncRequest request;
    request.m_bSaveFile = FALSE;
    request.StartPost(CString(server.Url("/late")), CString(), 1, 0, wnd.GetSafeHwnd());
    request.StartGet(CString(server.Url("/late")), CString(), 2, wnd.GetSafeHwnd());
    wnd.DestroyWindow();
    // Destroying the window does not cancel the requests. They run to their end first, and the
    // pumping after that would deliver any reply still queued for the window.
    ASSERT_TRUE(platform::WaitForWorkerThreads(20000));
    platform::PumpPending();
    EXPECT_TRUE(wnd.got.empty());  // and the two buffers were freed (the leak checker would say)
    EXPECT_EQ(server.requests(), 2);
}

}  // namespace
