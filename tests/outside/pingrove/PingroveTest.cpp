// The speed test against real loopback sockets: servers that listen are timed and ranked first,
// closed ports and unusable entries come last, unconnected; each finished kind is announced once
// to the window that asked, and the servers come from the environment's configuration files.
#include <gtest/gtest.h>

#include "EventWait.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <thread>

#include "TempDir.h"
#include "outside/pingrove/PingroveTester.h"
#include "outside/pingrove/TcpProbe.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"

namespace {

constexpr UINT kResultMsg = WM_USER + 222;

// A loopback port that accepts connections while the object lives.
class Listener {
public:
    // The address is zeroed, so the bind asks for port 0 and the system picks a free port, which
    // getsockname then reads back. The backlog lets the system complete connections by itself, so
    // a test can connect without a thread calling accept.
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 16);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { Close(); }
    // Resetting the descriptor makes a second call harmless: ClosedPort closes early and the
    // destructor then finds nothing to close.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port nobody listens on.
int ClosedPort() {
    // Binding first yields a port number that was free a moment ago; after the close, a connection
    // to it is refused.
    Listener l;
    const int port = l.port();
    l.Close();
    return port;
}

// Records the kind carried in lParam for each announcement, in order of arrival, so a kind
// announced twice would show as two entries.
class ResultWnd : public CWnd {
public:
    std::vector<LPARAM> kinds;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kResultMsg) {
            kinds.push_back(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// A market server for one speed test: it takes one connection, reads the question and answers
// as told (its load, its quote source down, bytes that are no answer, or nothing), after a pause
// when given one.
class ProbedServer {
public:
    enum class Answer { Load, SourceDown, Garbage, Silent };
    // The whole exchange runs on its own thread because the test thread is busy pumping messages.
    // Each wait for the peer is limited to five seconds, so the destructor's join returns even
    // when nobody connects.
    explicit ProbedServer(Answer answer, int pauseMs = 0) {
        thread_ = std::thread([this, answer, pauseMs] {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::uint8_t question[sizeof(tessfeed::FrameHeader)];
            std::size_t got = 0;
            pollfd q{c, POLLIN, 0};
            // TCP may deliver the header in pieces, so reading goes on until it is complete, the
            // peer closes or a wait runs out.
            while (got < sizeof question && poll(&q, 1, 5000) > 0) {
                const ssize_t n = recv(c, question + got, sizeof question - got, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            tessfeed::FrameHeader h{};
            std::memcpy(&h, question, sizeof h);
            // Set before any answer is sent, so a test that has received the answer also sees the
            // flag. A valid question is a whole header with the probe command and no payload.
            asked = got == sizeof question && h.command == tessfeed::C_PROBE && h.length == 0;
            if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            std::vector<std::uint8_t> out;
            // Load 3 and capacity 32 are the values the tests expect back. The last field is 0
            // when the quote source is down.
            tessfeed::ProbeRecord r{3, 32, answer == Answer::SourceDown ? 0 : 1};
            if (answer == Answer::Garbage) out.assign(16, 0xEE);
            else if (answer != Answer::Silent) tessfeed::AppendFrame(out, tessfeed::S_PROBE, h.requestId, &r, sizeof r);
            // With MSG_NOSIGNAL, a tester that has already hung up causes a failed send instead of
            // a SIGPIPE that would end the test program.
            if (!out.empty()) send(c, out.data(), out.size(), MSG_NOSIGNAL);
            // Held open until the tester is done with it.
            pollfd w{c, POLLIN, 0};
            // The tester's hang-up also makes the socket readable, which ends this wait early.
            // Closing sooner would turn the silent server into an immediate end of stream instead
            // of a timeout.
            poll(&w, 1, 5000);
            close(c);
        });
    }
    // The thread uses the members, so it must finish before they are destroyed; destroying a
    // std::thread that is still joinable would also terminate the program.
    ~ProbedServer() {
        thread_.join();
    }
    int port() const { return listener_.port(); }
    std::atomic<bool> asked{false};

private:
    // Members are initialized in this order: the listener must come before the descriptor copied
    // from it. The thread starts in the constructor body, when both are ready.
    Listener listener_;
    int fd_ = listener_.fd();
    std::thread thread_;
};

TEST(TcpProbe, ListeningRefusedAndUnusableTargets) {
    Listener open;
    const int closed = ClosedPort();
    // Results are matched to targets by index. Only the first target can connect; the others are a
    // refused port, port 0, an empty host and a port above 65535.
    const std::vector<pingrove::ProbeTarget> targets = {
        {"127.0.0.1", open.port()}, {"127.0.0.1", closed}, {"0.0.0.0", 0}, {"", 80}, {"127.0.0.1", 70000}};
    const auto r = pingrove::ProbeConnects(targets, 2000);
    ASSERT_EQ(r.size(), targets.size());
    EXPECT_TRUE(r[0].connected);
    EXPECT_GE(r[0].latencyMs, 0);
    EXPECT_LT(r[0].latencyMs, 2000);
    for (std::size_t i = 1; i < r.size(); ++i) {
        EXPECT_FALSE(r[i].connected) << i;
        EXPECT_EQ(r[i].latencyMs, -1) << i;
    }
}

TEST(TcpProbe, CancelEndsTheWaitWithEverythingUnconnected) {
    // The flag is already set before the call, so even a listening port is reported as
    // unconnected.
    std::atomic<bool> cancel{true};
    Listener open;
    const auto r = pingrove::ProbeConnects({{"127.0.0.1", open.port()}}, 5000, &cancel);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].connected);
}

TEST(PingroveRank, AnsweringServersByLatencyThenTheRestInTheirOrder) {
    auto make = [](const char* host, int latency, int connected) {
        TestServerResult r;
        r.host = CString(platform::Utf8ToUtf16(host));
        r.latency = latency;
        r.connected = connected;
        return r;
    };
    // c leads with 5 ms; b and e tie at 30 ms and keep their given order. The failed a and d go
    // last although their latency of -1 is the smallest number, so ranking cannot go by latency
    // alone. Only the leader is marked as preferred.
    const auto ranked = CPingroveTester::RankResults(
        {make("a", -1, 0), make("b", 30, 1), make("c", 5, 1), make("d", -1, 0), make("e", 30, 1)});
    std::vector<std::string> order;
    std::vector<int> preferred;
    for (const auto& r : ranked) {
        order.push_back(Narrow(r.host));
        preferred.push_back(r.preferred);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "e", "a", "d"}));
    EXPECT_EQ(preferred, (std::vector<int>{1, 0, 0, 0, 0}));
}

class PingroveTesterTest : public ::testing::Test {
protected:
    // The window has to exist before its handle is given to the tester as the target of the
    // announcements.
    void SetUp() override {
        ASSERT_TRUE(wnd.CreateEx(0, u"KvzTest", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        std::filesystem::create_directories(dir.path() / "config" / "demo");
        std::filesystem::create_directories(dir.path() / "config" / "real");
        tester = GetPingroveInterface();
        tester->Init();
        tester->SetProgramDir(CString(dir.path().string() + "/"));
        tester->SetNotify(wnd.GetSafeHwnd(), kResultMsg);
        tester->SetTimeout(2000);
    }
    // The tester is released before the window it notifies is destroyed. The queue is then emptied
    // and reset, so no announcement carries over into the next test.
    void TearDown() override {
        ReleasePingroveInterface(tester);
        wnd.DestroyWindow();
        platform::PumpPending();
        platform::ResetMessageQueue();
    }
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir.path() / rel).parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the tester reads it.
        std::ofstream(dir.Utf8(rel)) << text;
    }
    // Runs one kind to its end: a first argument of 1 starts the test, 0 collects its results. The
    // announcements are counted before the start, so one left from an earlier run cannot pass for
    // this one.
    std::list<TestServerResult> RunKind(int kind) {
        const std::size_t before = wnd.kinds.size();
        std::list<TestServerResult> ignored;
        EXPECT_EQ(tester->Test(1, kind, ignored), 1);
        EXPECT_TRUE(platform::PumpUntil([&] { return wnd.kinds.size() > before; }, kEventWaitMs));
        std::list<TestServerResult> out;
        tester->Test(0, kind, out);
        return out;
    }

    TempDir dir;
    ResultWnd wnd;
    IPingrove* tester = nullptr;
};

TEST_F(PingroveTesterTest, TradeServersOfTheEnvironmentAreTimedAndAnnouncedOnce) {
    Listener a, b;
    const int closed = ClosedPort();
    // The closed port is listed first, so finding it last in the results shows that they were
    // ranked and not just copied from the file.
    Write("config/zpsvrdemo.ini", "[ZPGAMESVR]\ncount=3\nhost1=127.0.0.1\nport1=" + std::to_string(closed) +
                                      "\nhost2=127.0.0.1\nport2=" + std::to_string(a.port()) +
                                      "\nhost3=127.0.0.1\nport3=" + std::to_string(b.port()) + "\n");
    Write("config/zpsvrreal.ini", "[ZPGAMESVR]\ncount=1\nhost1=127.0.0.1\nport1=" + std::to_string(closed) + "\n");
    tester->SetEnvironment(1);
    const auto results = RunKind(PINGROVE_TRADE);
    // RunKind stops at the first announcement; pumping once more would bring in a second one if it
    // had been posted.
    platform::PumpPending();
    EXPECT_EQ(wnd.kinds, (std::vector<LPARAM>{PINGROVE_TRADE}));
    ASSERT_EQ(results.size(), 3u);
    auto it = results.begin();
    const TestServerResult first = *it++;
    const TestServerResult second = *it++;
    const TestServerResult last = *it;
    EXPECT_EQ(first.connected, 1);
    EXPECT_EQ(first.preferred, 1);
    EXPECT_EQ(second.connected, 1);
    EXPECT_EQ(second.preferred, 0);
    // Either listener may answer faster, so the test compares latencies and does not expect a
    // particular port first.
    EXPECT_LE(first.latency, second.latency);
    EXPECT_EQ(last.port, closed);
    EXPECT_EQ(last.connected, 0);
    EXPECT_EQ(last.latency, -1);
    EXPECT_EQ(Narrow(last.host), "127.0.0.1");

    // The real environment names only the closed port; the quote kind has nothing yet.
    tester->SetEnvironment(0);
    const auto real = RunKind(PINGROVE_TRADE);
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real.front().connected, 0);
    // No quote servers are configured here, yet the run is still announced, since RunKind waits
    // for that message; its result is simply empty.
    EXPECT_TRUE(RunKind(PINGROVE_QUOTE).empty());
    // Reset forgets every kind's results.
    tester->Reset();
    std::list<TestServerResult> after;
    // Collecting returns 0 and leaves the list empty once the results are gone.
    EXPECT_EQ(tester->Test(0, PINGROVE_TRADE, after), 0);
    EXPECT_TRUE(after.empty());
}

TEST_F(PingroveTesterTest, QuoteServersComeFromTessfeedAndTheAccountFileIsPreferredWhenSafe) {
    ProbedServer quote(ProbedServer::Answer::Load);
    Listener own;
    auto* impl = static_cast<CPingroveTester*>(tester);
    Write("config/demo/tessfeed.ini", "[stocksvr]\ncount=2\nIP1=127.0.0.1\nport1=" + std::to_string(quote.port()) +
                                          "\nIP2=127.0.0.2\nport2=1\n");
    Write("config/zpsvrdemo.ini", "[ZPGAMESVR]\ncount=1\nhost1=10.1.1.1\nport1=7001\n");
    Write("config/81234567/zpsvr.ini",
          "[ZPGAMESVR]\ncount=1\nhost1=127.0.0.1\nport1=" + std::to_string(own.port()) + "\n");
    Write("secret/zpsvr.ini", "[ZPGAMESVR]\ncount=1\nhost1=6.6.6.6\nport1=66\n");
    // The environment's own folder is no account's, whatever it holds.
    Write("config/demo/zpsvr.ini", "[ZPGAMESVR]\ncount=1\nhost1=7.7.7.7\nport1=77\n");
    tester->SetEnvironment(1);

    const auto quotes = impl->ConfiguredServers(PINGROVE_QUOTE);
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes[0].port, quote.port());
    EXPECT_EQ(Narrow(quotes[1].host), "127.0.0.2");

    struct Case {
        const char16_t* user;
        const char* host;
    };
    for (const Case& c : {Case{u"", "10.1.1.1"}, Case{u"81234567", "127.0.0.1"}, Case{u"nobody", "10.1.1.1"},
                          Case{u"../secret", "10.1.1.1"}, Case{u"../../etc", "10.1.1.1"}, Case{u"demo", "10.1.1.1"}}) {
        tester->SetUser(c.user);
        const auto trade = impl->ConfiguredServers(PINGROVE_TRADE);
        ASSERT_EQ(trade.size(), 1u) << Narrow(c.user);
        EXPECT_EQ(Narrow(trade[0].host), c.host) << Narrow(c.user);
    }

    const auto results = RunKind(PINGROVE_QUOTE);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.front().port, quote.port());
    EXPECT_EQ(results.front().connected, 1);
    EXPECT_EQ(results.front().load, 3u);
}

// A market server is asked how busy it is: the answer gives its load and capacity, and only a
// server whose quote source answered counts as connected; the latency covers the whole exchange
// (a slow answer reads slow) and is never 0 ms for an answer that came.
TEST_F(PingroveTesterTest, MarketServersAreAskedTheirLoadAndTimedUntilTheirAnswer) {
    using A = ProbedServer::Answer;
    struct Case {
        const char* what;
        A answer;
        int pauseMs;
        int connected;
        unsigned load, capacity;
        int minLatency;
    } cases[] = {
        {"answers with its load", A::Load, 0, 1, 3, 32, 1},
        {"answers slowly", A::Load, 150, 1, 3, 32, 150},
        {"its quote source is down", A::SourceDown, 0, 0, 3, 32, 1},
        {"answers with no answer", A::Garbage, 0, 0, 0, 0, 1},
        {"never answers", A::Silent, 0, 0, 0, 0, 1},
    };
    // Long enough for the answer delayed by 150 ms, short enough that the silent server soon runs
    // into the timeout.
    tester->SetTimeout(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each case, because one serves a single connection. Its destructor
        // joins the thread before the next case begins.
        ProbedServer server(c.answer, c.pauseMs);
        tester->SetServers(PINGROVE_QUOTE, {{u"127.0.0.1", server.port()}});
        const auto results = RunKind(PINGROVE_QUOTE);
        ASSERT_EQ(results.size(), 1u);
        const TestServerResult& r = results.front();
        EXPECT_TRUE(server.asked.load()) << "the question reached the server";
        // A server whose quote source is down still delivers load 3 and capacity 32, but counts as
        // unconnected; garbage and silence leave both at 0.
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.load, c.load);
        EXPECT_EQ(r.capacity, c.capacity);
        EXPECT_GE(r.latency, c.minLatency) << "the connection was accepted: its time is shown";
        EXPECT_LT(r.latency, 10000);
    }
}

TEST_F(PingroveTesterTest, AGivenListReplacesTheFilesAndHugeCountsAreBounded) {
    Listener l;
    // The file claims two billion servers and names none. The list is cut to kMaxServers, so a
    // wrong count cannot make it grow without limit.
    Write("config/zpsvrdemo.ini", "[ZPGAMESVR]\ncount=2000000000\n");
    tester->SetEnvironment(1);
    auto* impl = static_cast<CPingroveTester*>(tester);
    EXPECT_EQ(impl->ConfiguredServers(PINGROVE_TRADE).size(), static_cast<std::size_t>(CPingroveTester::kMaxServers));
    tester->SetServers(PINGROVE_TRADE, {{u"127.0.0.1", l.port()}});
    const auto results = RunKind(PINGROVE_TRADE);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().connected, 1);
    // An empty list withdraws the given one, and the configuration file counts again.
    tester->SetServers(PINGROVE_TRADE, {});
    EXPECT_EQ(impl->ConfiguredServers(PINGROVE_TRADE).size(), static_cast<std::size_t>(CPingroveTester::kMaxServers));
}

TEST_F(PingroveTesterTest, ReleasingWhileTestingStopsQuietly) {
    // An address that does not answer keeps the test running until it is released.
    tester->SetServers(PINGROVE_TRADE, {{u"10.255.255.1", 9}});
    // The timeout is far longer than the test should take, so it is the release that has to end
    // the pending connection.
    tester->SetTimeout(30000);
    std::list<TestServerResult> ignored;
    ASSERT_EQ(tester->Test(1, PINGROVE_TRADE, ignored), 1);
    ReleasePingroveInterface(tester);
    // Keeps TearDown from releasing the same tester a second time.
    tester = nullptr;
    platform::PumpPending();
    // Whatever finished before the release may have been announced; nothing arrives afterwards.
    const std::size_t seen = wnd.kinds.size();
    // The condition is never true, so this pumps for the full 100 ms and gives a late announcement
    // time to show up.
    platform::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(wnd.kinds.size(), seen);
}

}  // namespace
