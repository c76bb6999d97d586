// The download job against a loopback HTTP server: a package is installed only when its SHA-256
// is the one the updater was given; failing addresses are passed over; what the update window is
// told along the way.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <mutex>

#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "core/HttpTestServer.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "platform/Wnd.h"
#include "update/DownloadJob.h"
#include "update/HttpDownload.h"
#include "update/InnerThread.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSettings.h"
#include "update/UpdateTexts.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

// Stands in for the update window: records what the job tells it.
class ProbeWindow : public CWnd {
public:
    // Holds a copy of the text, because the message brings only a pointer to the sender's
    // characters.
    struct Status {
        WPARAM flags;
        std::string text;
    };
    std::vector<Status> statuses;
    // Pairs of total and done, in the order in which they were reported.
    std::vector<std::pair<long long, long long>> progress;
    int done = 0, failed = 0;

    // Notes the four update messages and then hands every message on to the base class. A status
    // with a null pointer is kept as an empty text.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_UPD_STATUS) {
            const auto* t = reinterpret_cast<const char16_t*>(lParam);
            statuses.push_back({wParam, U8(CString(t ? t : u""))});
        } else if (message == WM_UPD_PROGRESS) {
            progress.emplace_back(static_cast<long long>(wParam), static_cast<long long>(lParam));
        } else if (message == WM_UPD_DONE) {
            ++done;
        } else if (message == WM_UPD_FAILED) {
            ++failed;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives each test an old installation, a server with ready packages and a window that records. The
// order of the members matters: install is built from dir, and the server, whose handler reads the
// zip strings, is destroyed before them.
struct JobFixture : ::testing::Test {
    TempDir dir;
    fs::path install = dir.path() / "install";
    std::string packageZip, otherZip, evilZip, resourceZip;
    std::unique_ptr<HttpTestServer> server;
    ProbeWindow window;

    void SetUp() override {
        CUpdateSettings::Instance().Reset();
        WriteFile(install / "KVZ3", "old program");
        WriteFile(install / "config/zpsvr.ini", "[Version]\nMajor=3\n");
        // 0100755 is a regular file with execute rights, as the program needs.
        ASSERT_TRUE(MakeZip(dir.Utf8("p.zip"), {{"KVZ3", "new program", 0100755}, {"config/zpsvr.ini", "[Version]\nMajor=4\n"}}));
        ASSERT_TRUE(MakeZip(dir.Utf8("o.zip"), {{"KVZ3", "tampered program", 0100755}}));
        // The second name climbs out of the folder it is unpacked into; the first is harmless, so
        // a test can see whether part of such a package gets installed.
        ASSERT_TRUE(MakeZip(dir.Utf8("e.zip"), {{"KVZ3", "new"}, {"../escape.txt", "out"}}));
        ASSERT_TRUE(MakeZip(dir.Utf8("r.zip"), {{"res/pic.png", std::string(300, 'p')}}));
        packageZip = ReadFile(dir.path() / "p.zip");
        otherZip = ReadFile(dir.path() / "o.zip");
        evilZip = ReadFile(dir.path() / "e.zip");
        resourceZip = ReadFile(dir.path() / "r.zip");
        // The handler looks the strings up when a request comes in, so a test can replace evilZip
        // after SetUp and "/e.zip" serves the new content.
        server = std::make_unique<HttpTestServer>([this](const TestHttpRequest& r) -> std::string {
            if (r.target == "/p.zip") return HttpTestServer::Reply(200, packageZip);
            if (r.target == "/o.zip") return HttpTestServer::Reply(200, otherZip);
            if (r.target == "/e.zip") return HttpTestServer::Reply(200, evilZip);
            if (r.target == "/r.zip") return HttpTestServer::Reply(200, resourceZip);
            if (r.target == "/chunked.zip") return HttpTestServer::Chunked(packageZip);
            if (r.target == "/proxy") return HttpTestServer::Reply(407, "auth");
            if (r.target == "/short")
                return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(500, 's');
            return HttpTestServer::Reply(404, "none");
        },
                                                   false);
        ASSERT_TRUE(window.CreateEx(0, u"KvzUpdateProbe", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        CUpdateSettings& s = CUpdateSettings::Instance();
        s.installFolder = CString(install.string());
        // The expected checksum belongs to p.zip. A test that wants another package to get past
        // this check has to set it anew.
        s.packageSha256 = Sha256(packageZip);
        s.language = 2;
        SetUpdateWindow(window.m_hWnd);
        // No waiting between attempts, so the tests with failing addresses stay quick; TearDown
        // puts 1000 back for whatever runs after.
        SetDownloadJobPause(0);
    }
    // Waits for the job first, since it may still be using the window, the settings and the
    // folder. The handle is withdrawn before the window is destroyed, so nothing is sent to a
    // window that is going away.
    void TearDown() override {
        platform::WaitForWorkerThreads(10000);
        SetUpdateWindow(nullptr);
        window.DestroyWindow();
        CUpdateSettings::Instance().Reset();
        SetDownloadJobPause(1000);
    }
    std::string Url(const std::string& path) { return server->Url(path); }

    // Runs job 1 to its end notification.
    void RunJob() {
        ASSERT_TRUE(StartUpdateJob(1));
        // Keeps handling messages while it waits, so that the job's reports reach the window.
        ASSERT_TRUE(platform::PumpUntil([] { return platform::RunningWorkerThreads() == 0; }, kEventWaitMs));
        // Picks up what was still in the queue when the thread count reached zero; the last status
        // may be among it.
        platform::PumpPending();
        ASSERT_FALSE(window.statuses.empty());
    }
    // Needs at least one status, which RunJob asserts before it returns.
    const ProbeWindow::Status& Final() { return window.statuses.back(); }
};

}  // namespace

// The full course of a good job: one status when unpacking starts, one at the end with flag 0, a
// last progress report where done equals total, and no unpacked files left behind. The job's
// closing text has no version number in it.
TEST_F(JobFixture, PackageWithTheGivenChecksumIsInstalled) {
    CUpdateSettings::Instance().AddPackageAddress(Url("/p.zip"));
    RunJob();
    EXPECT_EQ(ReadFile(install / "KVZ3"), "new program");
    EXPECT_EQ(ReadFile(install / "config/zpsvr.ini"), "[Version]\nMajor=4\n");
    EXPECT_EQ(window.done, 1);
    EXPECT_EQ(window.failed, 0);
    ASSERT_EQ(window.statuses.size(), 2u);
    EXPECT_EQ(window.statuses[0].text, "Download successful ,start extracting update package ...");
    EXPECT_EQ(Final().flags, 0u);
    EXPECT_EQ(Final().text, "Upgrade Completed, Updated to");
    ASSERT_FALSE(window.progress.empty());
    const long long n = static_cast<long long>(packageZip.size());
    EXPECT_EQ(window.progress.back(), std::make_pair(n, n));
    EXPECT_FALSE(fs::exists(U8(CUpdateSettings::Instance().GetUpdateSourceFolder())));
}

// o.zip is a sound archive that would unpack; only its checksum differs from the one set in SetUp.
// The snapshots are compared whole, so not even a log file may appear in the installation.
TEST_F(JobFixture, PackageWithAnotherChecksumIsNeverInstalled) {
    CUpdateSettings::Instance().AddPackageAddress(Url("/o.zip"));
    const auto before = Snapshot(install);
    RunJob();
    EXPECT_EQ(Snapshot(install), before);
    EXPECT_EQ(window.failed, 1);
    EXPECT_EQ(window.done, 0);
    EXPECT_EQ(Final().flags, 1u);
    EXPECT_EQ(U8(CString(Final().text.c_str())), U8(UpdateTextIn(IDS_UPD_CHECKSUM_FAILED, 2)));
}

// A 404 and a wrong checksum both count as a failure of that address alone. Three requests for
// three addresses show that each was tried once and that the job did not give up at the wrong
// package.
TEST_F(JobFixture, FailingAddressesArePassedOverInOrder) {
    CUpdateSettings& s = CUpdateSettings::Instance();
    s.AddPackageAddress(Url("/missing.zip"));
    s.AddPackageAddress(Url("/o.zip"));      // wrong package: the next address may have the right one
    s.AddPackageAddress(Url("/chunked.zip"));  // no Content-Length: read to the end of the reply
    RunJob();
    EXPECT_EQ(ReadFile(install / "KVZ3"), "new program");
    EXPECT_EQ(window.done, 1);
    const auto seen = server->seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/missing.zip");
    // Asks caches on the way for the current package instead of a stored one.
    EXPECT_NE(seen[0].headers.find("Cache-Control: no-cache"), std::string::npos);
}

// With no address left, the job ends in the general network text and the error flag, not in the
// checksum text, since no package ever arrived.
TEST_F(JobFixture, AllAddressesFailingEndsInTheNetworkError) {
    CUpdateSettings::Instance().AddPackageAddress(Url("/missing.zip"));
    const auto before = Snapshot(install);
    RunJob();
    EXPECT_EQ(window.failed, 1);
    EXPECT_EQ(Final().flags, 1u);
    EXPECT_EQ(Final().text, "Network Error:Retry Or Contact Customer service");
    EXPECT_EQ(Snapshot(install), before);
}

TEST_F(JobFixture, RefusedArchiveIsReportedAndNothingIsInstalled) {
    CUpdateSettings& s = CUpdateSettings::Instance();
    // The checksum is made to fit, so the refusal can come only from the archive's entries.
    s.packageSha256 = Sha256(evilZip);
    s.AddPackageAddress(Url("/e.zip"));
    const auto before = Snapshot(install);
    RunJob();
    auto after = Snapshot(install);
    // The log is the one change allowed in the installation. With it taken out, the snapshots must
    // match, so the harmless KVZ3 entry was not installed either.
    after.erase("Update2.log");  // says why
    EXPECT_EQ(after, before);
    // "../escape.txt" seen from the installation would be this path, next to it.
    EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
    EXPECT_EQ(Final().flags, 1u);
    EXPECT_EQ(Final().text, U8(UpdateTextIn(IDS_UPD_REFUSED_ENTRY, 2)));
    EXPECT_EQ(window.done, 0);
}

// A small package with the right checksum that would unpack to far more than it is: refused
// before anything is unpacked, told as such, the installation untouched and the log says why.
TEST_F(JobFixture, PackageThatWouldUnpackBeyondItsBoundIsNotInstalled) {
    // 8u << 20 is 8,388,608 zero bytes, which compress to a tiny part of that.
    ASSERT_TRUE(MakeZip(dir.Utf8("b.zip"), {{"KVZ3", "new"}, {"data/zeros.bin", std::string(8u << 20, '\0')}}));
    evilZip = ReadFile(dir.path() / "b.zip");
    CUpdateSettings& s = CUpdateSettings::Instance();
    s.packageSha256 = Sha256(evilZip);
    s.AddPackageAddress(Url("/e.zip"));
    const auto before = Snapshot(install);
    RunJob();
    auto after = Snapshot(install);
    // Read before the entry is erased. If there was no log, the index gives an empty text and the
    // next check fails with it.
    const std::string log = after["Update2.log"];
    EXPECT_NE(log.find("data/zeros.bin"), std::string::npos) << log;
    after.erase("Update2.log");
    EXPECT_EQ(after, before);
    EXPECT_EQ(Final().flags, 1u);
    EXPECT_EQ(Final().text, U8(UpdateTextIn(IDS_UPD_TOO_LARGE, 2)));
    EXPECT_EQ(window.done, 0);
    EXPECT_FALSE(fs::exists(U8(s.GetUpdateSourceFolder())));
}

// The resource package brings its own checksum in the "#sha256=" part of its address, while the
// main one is checked against the settings.
TEST_F(JobFixture, TwoPackagesShareOneProgressTotal) {
    CUpdateSettings& s = CUpdateSettings::Instance();
    s.companyName = u"Firm";
    s.AddPackageAddress(Url("/p.zip"));
    s.AddResourceAddress(Url("/r.zip") + "#sha256=" + Sha256(resourceZip));
    RunJob();
    EXPECT_EQ(window.done, 1);
    EXPECT_EQ(ReadFile(install / "res/pic.png"), std::string(300, 'p'));
    const long long a = static_cast<long long>(packageZip.size()), total = a + static_cast<long long>(resourceZip.size());
    ASSERT_FALSE(window.progress.empty());
    bool reachedA = false;
    // With packages of 400 and 200 bytes, each report would have the total 600, and done would
    // reach 400 and go on to 600. Starting again from 0 for the second package would make the bar
    // jump back.
    for (const auto& [t, d] : window.progress) {
        EXPECT_EQ(t, total);
        EXPECT_LE(d, total);
        if (d == a) reachedA = true;
    }
    EXPECT_TRUE(reachedA);
    EXPECT_EQ(window.progress.back().second, total);
}

// The main package is in order and still not installed: one package that can not be checked stops
// the whole job before it touches the installation.
TEST_F(JobFixture, ResourcePackageWithoutAChecksumIsRefused) {
    CUpdateSettings& s = CUpdateSettings::Instance();
    s.companyName = u"Firm";
    s.AddPackageAddress(Url("/p.zip"));
    s.AddResourceAddress(Url("/r.zip"));
    const auto before = Snapshot(install);
    RunJob();
    EXPECT_EQ(Snapshot(install), before);
    EXPECT_EQ(window.failed, 1);
}

TEST_F(JobFixture, DisabledJobOnlyReportsThatItDidNothing) {
    // The false makes the thread end without work. Its only trace is a status with flag 0x10000
    // instead of 0 or 1, and the server gets no request.
    ASSERT_TRUE(diduvu::StartThread(new CInnerThread(1, false), nullptr));
    ASSERT_TRUE(platform::PumpUntil([] { return platform::RunningWorkerThreads() == 0; }, kEventWaitMs));
    platform::PumpPending();
    ASSERT_EQ(window.statuses.size(), 1u);
    EXPECT_EQ(window.statuses[0].flags, 0x10000u);
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(JobFixture, EndNotificationAfterTheWindowIsGoneSendsNothing) {
    CUpdateSettings::Instance().AddPackageAddress(Url("/missing.zip"));
    // The settings of the job still hold the old handle, so the job has to notice for itself that
    // the window is gone. RunJob is not used here because it insists on a status.
    window.DestroyWindow();
    ASSERT_TRUE(StartUpdateJob(1));
    ASSERT_TRUE(platform::PumpUntil([] { return platform::RunningWorkerThreads() == 0; }, kEventWaitMs));
    EXPECT_TRUE(window.statuses.empty());
}

TEST(HttpDownload, HttpsPeersAreVerifiedAgainstTheConfiguredCa) {
    TempDir dir;
    const std::string ca = dir.Utf8("ca.pem");
    // Comes before the first use of ca, because nothing else here writes that file.
    HttpTestServer server([](const TestHttpRequest&) { return HttpTestServer::Reply(200, "package"); }, true, ca);
    HttpDownload d;
    // Without a CA file the server's certificate has no known issuer. The same address works once
    // the file is set, so the certificate was the only obstacle.
    SetDownloadCaFile(std::string());
    EXPECT_FALSE(d.Download(server.Url("/p.zip"), dir.File("f"), nullptr, -1, 0));  // unknown issuer
    EXPECT_EQ(d.m_result, HttpDownload::NetworkError);
    SetDownloadCaFile(ca);
    EXPECT_TRUE(d.Download(server.Url("/p.zip"), dir.File("f"), nullptr, -1, 0));
    EXPECT_EQ(ReadFile(dir.path() / "f"), "package");
    // The setting outlives the download object, so it is cleared for the tests that follow.
    SetDownloadCaFile(std::string());
}

TEST_F(JobFixture, HttpsPackageIsTrustedThroughTheInstallationsCaFile) {
    const std::string ca = (install / "config/test-ca.pem").string();
    HttpTestServer tls([this](const TestHttpRequest&) { return HttpTestServer::Reply(200, packageZip); }, true, ca);
    // The path is relative to the installation. The test does not set the CA file itself, so the
    // job must have read it from here before it downloads.
    WriteFile(install / "config/security.ini", "[tls]\nca_file=config/test-ca.pem\n");
    CUpdateSettings::Instance().AddPackageAddress(tls.Url("/p.zip"));
    RunJob();
    EXPECT_EQ(window.done, 1);
    EXPECT_EQ(ReadFile(install / "KVZ3"), "new program");
    SetDownloadCaFile(std::string());
}

// m_result is 0 after a success, the HTTP status when the server answered with a refusal, and one
// of the class's own codes when the reply broke off, no connection came about or the file failed.
TEST(HttpDownload, ResultTable) {
    TempDir dir;
    HttpTestServer server(
        [](const TestHttpRequest& r) -> std::string {
            if (r.target == "/proxy") return HttpTestServer::Reply(407, "auth");
            if (r.target == "/short")
                return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(500, 's');
            if (r.target == "/ok") return HttpTestServer::Reply(200, "package");
            return HttpTestServer::Reply(404, "none");
        },
        false);
    struct Case {
        std::string url;
        bool ok;
        int result;
    } cases[] = {
        {server.Url("/ok"), true, 0},
        {server.Url("/missing"), false, 404},
        {server.Url("/short"), false, HttpDownload::ShortBody},
        {"http://127.0.0.1:1/none", false, HttpDownload::NetworkError},
        {"ftp://127.0.0.1/file", false, HttpDownload::NetworkError},  // only http and https
        {"file:///etc/hostname", false, HttpDownload::NetworkError},
    };
    // A new object for each row, so no result is carried over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpDownload d;
        EXPECT_EQ(d.Download(c.url, dir.File("f"), nullptr, -1, 0), c.ok);
        EXPECT_EQ(d.m_result, c.result);
    }
    HttpDownload d;
    ASSERT_TRUE(d.Download(server.Url("/ok"), dir.File("f"), nullptr, -1, 0));
    EXPECT_EQ(ReadFile(dir.path() / "f"), "package");
    // The checksum comes with the download itself, so a caller can compare it without reading the
    // file again.
    EXPECT_EQ(d.m_sha256, Sha256("package"));
    // A proxy that asks for credentials is asked once more, then the address fails with 407.
    const int before = server.requests();
    EXPECT_FALSE(d.Download(server.Url("/proxy"), dir.File("f"), nullptr, -1, 0));
    EXPECT_EQ(d.m_result, 407);
    EXPECT_EQ(server.requests() - before, 2);
    // The file cannot be written.
    EXPECT_FALSE(d.Download(server.Url("/ok"), dir.File("no/such/folder/f"), nullptr, -1, 0));
    // The server would have answered with 200, so the code tells a local failure from one of the
    // address.
    EXPECT_EQ(d.m_result, HttpDownload::FileError);
    int code = 0;
    // Gives the size of the reply, 7 for "package", or -1 on failure, with the HTTP status in
    // code.
    EXPECT_EQ(ProbeUrl(server.Url("/ok"), code), 7);
    EXPECT_EQ(ProbeUrl(server.Url("/missing"), code), -1);
    EXPECT_EQ(code, 404);
}
