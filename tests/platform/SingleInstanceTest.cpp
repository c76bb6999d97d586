// The single-instance socket in one process: a hand-over from another thread reaches the handler
// on the UI thread, and what is not a request is refused without reaching it.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "EventWait.h"

#include "TempDir.h"
#include "platform/MessageQueue.h"
#include "platform/SingleInstance.h"

namespace {

// Sends raw bytes and returns the answer (empty when the server closed without one).
std::string RawRequest(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // This text matches no expected answer, so a failed connection cannot pass for the empty
        // answer of a server that closed in silence.
        return "connect failed";
    }
    [[maybe_unused]] ssize_t w = ::write(fd, bytes.data(), bytes.size());
    std::string answer;
    char buf[64];
    // A read that waits five seconds fails and ends the loop just as the server's close does, so a
    // silent server cannot hang the test.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(r));
    ::close(fd);
    return answer;
}

// Points XDG_RUNTIME_DIR at a temporary folder for each test, so the socket never meets that of a
// program really running for this user.
class SingleInstanceSocket : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied because setenv below may invalidate the pointer from getenv. hadOld_
        // tells an unset variable from an empty one, so TearDown can restore either.
        saved_ = old ? old : "";
        hadOld_ = old != nullptr;
        std::filesystem::create_directories(dir_.path() / "run");
        // Replacing the permissions drops all group and other bits, leaving the owner-only folder
        // that a runtime directory is meant to be.
        std::filesystem::permissions(dir_.path() / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", (dir_.path() / "run").c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    TempDir dir_;
    std::string saved_;
    bool hadOld_ = false;
};

TEST_F(SingleInstanceSocket, HandOverReachesTheHandlerOnTheUiThread) {
    platform::SingleInstance running(CString(u"KVZ3"));
    EXPECT_EQ(running.SocketPath(), CString((dir_.path() / "run/KVZ3.instance").string()));
    std::atomic<int> calls{0};
    UINT got = 0;
    WPARAM gotW = 0;
    // The handler runs on the thread that pumps below, which is why got and gotW need no lock or
    // atomic.
    ASSERT_TRUE(running.Listen([&](UINT m, WPARAM w, LPARAM) {
        EXPECT_TRUE(platform::IsUiThread());
        got = m;
        gotW = w;
        ++calls;
    }));

    std::atomic<int> result{-1};
    // The hand-over gets a thread of its own so that this one is free to pump the queue through
    // which the handler is called.
    std::thread second([&] { result = platform::SingleInstance(CString(u"KVZ3")).HandOver(1468, 100, 0) ? 1 : 0; });
    // Both conditions are awaited because the answer to the second thread and the handler's call
    // may finish in either order; -1 means no answer yet.
    EXPECT_TRUE(platform::PumpUntil([&] { return result != -1 && calls == 1; }, kEventWaitMs));
    second.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(got, 1468u);
    EXPECT_EQ(gotW, 100u);

    // Another program name is another instance.
    EXPECT_FALSE(platform::SingleInstance(CString(u"KVZ3-other")).HandOver(1468, 100, 0, 500));
}

TEST_F(SingleInstanceSocket, AnythingButARequestIsRefused) {
    platform::SingleInstance running(CString(u"KVZ3"));
    std::atomic<int> calls{0};
    ASSERT_TRUE(running.Listen([&](UINT, WPARAM, LPARAM) { ++calls; }));
    const std::string path = CStringA(running.SocketPath()).GetString();

    // A request is one line of exactly three numbers. Too few, too many or non-numeric fields are
    // answered with "0", and only the last row is accepted. Coming after five refusals, it also
    // shows that the server goes on serving.
    const struct {
        std::string bytes;
        std::string answer;
    } cases[] = {
        {"hello\n", "0\n"},
        {"1468 100\n", "0\n"},
        {"1468 100 0 7\n", "0\n"},
        {"-1 x 0\n", "0\n"},
        {std::string(200, '1'), ""},  // no line within the limit: dropped
        {"1468 100 0\n", "1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        std::string answer;
        std::atomic<bool> done{false};
        std::thread client([&] {
            answer = RawRequest(path, c.bytes);
            // Set last, once the answer is stored; the join below then makes the answer readable
            // from this thread.
            done = true;
        });
        EXPECT_TRUE(platform::PumpUntil([&] { return done.load(); }, kEventWaitMs));
        client.join();
        EXPECT_EQ(answer, c.answer);
    }
    // Only the well-formed row may reach the handler.
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// A socket file left by an instance that died is taken over; the new one is the user's alone, a
// peer that goes without a word leaves the instance serving, and closing removes the file.
TEST_F(SingleInstanceSocket, ASocketLeftBehindIsTakenOverAndClosingRemovesIt) {
    platform::SingleInstance running(CString(u"KVZ3"));
    // The path is known before Listen, and creating the object has not claimed it, so the test can
    // bind a socket there itself.
    const std::string path = CStringA(running.SocketPath()).GetString();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);  // the file stays, nobody listens
    }
    // The file exists but nobody accepts on it, so the hand-over must report failure and not take
    // the file as proof of a running instance.
    EXPECT_FALSE(platform::SingleInstance(CString(u"KVZ3")).HandOver(1468, 100, 0, 500));

    std::atomic<int> calls{0};
    ASSERT_TRUE(running.Listen([&](UINT, WPARAM, LPARAM) { ++calls; }));
    EXPECT_TRUE(running.IsListening());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask leaves the nine permission bits: read and write for the owner, nothing for anyone
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::atomic<int> result{-1};
    std::thread second([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // connects and leaves without a request
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        result = platform::SingleInstance(CString(u"KVZ3")).HandOver(1468, 100, 0) ? 1 : 0;
    });
    // One call in total: the peer that left without a request does not count, and the real
    // hand-over after it still gets through.
    EXPECT_TRUE(platform::PumpUntil([&] { return result != -1 && calls == 1; }, kEventWaitMs));
    second.join();
    EXPECT_EQ(result, 1);

    running.Close();
    EXPECT_FALSE(running.IsListening());
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
