// The demo broker program as the run command starts it: everything it keeps lives under the
// folder given by --config, so two runs with two folders share nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"
#include "sim/gateway/GatewayServer.h"

namespace fs = std::filesystem;

namespace {

bool WaitForFile(const fs::path& p, ChildProcess& program) {
    // The broker writes the demo login once its gateway listens; a broker that ended early never will.
    for (;;) {
        if (fs::exists(p)) return true;
        if (program.Wait(0)) return fs::exists(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(SimProgram, KeepsItsBookUnderTheConfigFolder) {
    TempDir dir;
    const fs::path data = dir.path() / "data", home = dir.path() / "home";
    fs::create_directories(data);
    fs::create_directories(home);
    const std::map<std::string, std::string> env{{"XDG_DATA_HOME", data.string()}, {"HOME", home.string()}};
    for (const char* run : {"first", "second"}) {
        const fs::path config = dir.path() / run;
        fs::create_directories(config);
        ChildProcess broker({KVZ3_SIM, "--config", config.string(), "--port", "0", "--gateway-port", "0", "--web-port", "0",
                             "--web-tls-port", "0"},
                            env);
        ASSERT_TRUE(broker.Started());
        ASSERT_TRUE(WaitForFile(config / "config/demo/demoaccount.ini", broker)) << run;
        EXPECT_TRUE(fs::exists(config / "sim/gateway.sqlite")) << run;
        struct stat st {};
        ASSERT_EQ(::stat((config / "sim").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the book is the user's alone";
        broker.Signal(SIGTERM);
        EXPECT_TRUE(broker.Wait(20000));
    }
    EXPECT_FALSE(fs::exists(data / "kvz3-sim")) << "a book outside the given folder";
    EXPECT_FALSE(fs::exists(home / ".local/share/kvz3-sim"));
}

// A terminal started beside the broker waits for the marker: once it is there, every file the
// terminal reads is whole, and a marker left by an earlier run is not taken for this run's.
TEST(SimProgram, MarksItsConfigurationReadyOnlyWhenEveryFileIsWritten) {
    TempDir dir;
    const fs::path config = dir.path() / "app", marker = config / "config/kvz3-sim.ready";
    fs::create_directories(config / "config");
    {
        std::ofstream stale(marker);
        stale << "stale\n";
    }
    const std::map<std::string, std::string> env{{"XDG_DATA_HOME", (dir.path() / "data").string()},
                                                 {"HOME", (dir.path() / "home").string()}};
    ChildProcess broker({KVZ3_SIM, "--config", config.string(), "--port", "0", "--gateway-port", "0", "--web-port", "0",
                         "--web-tls-port", "0"},
                        env);
    ASSERT_TRUE(broker.Started());
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        if (read(marker).find("webtls=") != std::string::npos) break;
        ASSERT_FALSE(broker.Wait(0)) << "the broker ended before its configuration was ready";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no marker";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(read(marker).find("feed="), std::string::npos);
    EXPECT_NE(read(config / "config/kvz3-sim-ca.pem").find("-----END CERTIFICATE-----"), std::string::npos);
    EXPECT_NE(read(config / "kvz3sim.pem").find("-----END PUBLIC KEY-----"), std::string::npos);
    EXPECT_NE(read(config / "config/zpclt.ini").find("list-url"), std::string::npos);
    EXPECT_NE(read(config / "config/demo/demoaccount.ini").find("password="), std::string::npos);
    broker.Signal(SIGTERM);
    EXPECT_TRUE(broker.Wait(20000));
}

}  // namespace

// The login answer carries its result in one byte: the broker refuses to start with a code it
// could only send cut to another code, and starts with one it can carry.
TEST(SimProgram, RefusesALoginResultItsAnswerCannotCarry) {
    TempDir dir;
    for (const char* code : {"999999", "-1", "256", "0", "abc"}) {
        SCOPED_TRACE(code);
        ChildProcess broker({KVZ3_SIM, "--port", "0", "--gateway-port", "0", "--web-port", "0", "--web-tls-port", "0",
                             "--gateway-db", dir.Utf8("g.sqlite"), "--gateway-refuse-login", code},
                            {});
        ASSERT_TRUE(broker.Started());
        ASSERT_TRUE(broker.Wait(20000));
        EXPECT_EQ(broker.ExitCode(), 2);
    }
    sim::GatewayOptions options;
    options.database = dir.Utf8("g.sqlite");
    options.refuseLoginResult = 999999;
    sim::GatewayServer gateway(options);
    EXPECT_FALSE(gateway.Start());
    EXPECT_FALSE(gateway.SetRefuseLogin(-1));
    EXPECT_TRUE(gateway.SetRefuseLogin(255));
}

namespace {

// A loopback socket: listening on a free port, or connected to `port` (-1 when refused).
int Listening(int& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}
int Connected(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    ::close(s);
    return -1;
}

// A SOCKS5 request without authentication through the proxy on `proxyPort`: the reply code, and
// the open tunnel in `tunnel` when it was granted (-1 for a proxy that did not answer).
int Socks5Request(int proxyPort, std::uint8_t command, std::uint32_t ip, int port, int& tunnel) {
    tunnel = Connected(proxyPort);
    if (tunnel < 0) return -1;
    const std::uint8_t hello[3] = {5, 1, 0};
    std::uint8_t method[2] = {};
    const std::uint8_t req[10] = {5, command, 0, 1, std::uint8_t(ip >> 24), std::uint8_t(ip >> 16), std::uint8_t(ip >> 8),
                                  std::uint8_t(ip), std::uint8_t(port >> 8), std::uint8_t(port)};
    std::uint8_t rep[10] = {};
    if (::send(tunnel, hello, 3, 0) != 3 || ::recv(tunnel, method, 2, MSG_WAITALL) != 2 || method[1] != 0 ||
        ::send(tunnel, req, 10, 0) != 10 || ::recv(tunnel, rep, 10, MSG_WAITALL) != 10) {
        ::close(tunnel);
        tunnel = -1;
        return -1;
    }
    if (rep[1] != 0) {
        ::close(tunnel);
        tunnel = -1;
    }
    return rep[1];
}

}  // namespace

// "--socks5-only": the broker's SOCKS5 proxy alone, as a user starts it beside the broker and
// stops it to cut the trading link. It tunnels to this machine only and CONNECT only.
TEST(SimProgram, RunsTheSocks5ProxyAloneForLoopbackConnects) {
    int proxyPort = 0;
    ::close(Listening(proxyPort));
    ChildProcess proxy({KVZ3_SIM, "--socks5-only", "--socks5-port", std::to_string(proxyPort)}, {});
    ASSERT_TRUE(proxy.Started());
    for (int probe = -1; probe < 0; probe = Connected(proxyPort)) {
        ASSERT_FALSE(proxy.Wait(0)) << "the proxy ended before it listened";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int targetPort = 0;
    const int target = Listening(targetPort);
    int tunnel = -1;
    ASSERT_EQ(Socks5Request(proxyPort, 1, INADDR_LOOPBACK, targetPort, tunnel), 0);
    const int far = ::accept(target, nullptr, nullptr);
    ASSERT_GE(far, 0);
    ASSERT_EQ(::send(tunnel, "ping", 4, 0), 4);
    char got[4] = {};
    EXPECT_EQ(::recv(far, got, 4, MSG_WAITALL), 4);
    EXPECT_EQ(std::string(got, 4), "ping");
    const struct {
        const char* what;
        std::uint8_t command;
        std::uint32_t ip;
        int reply;
    } refused[] = {
        {"a target off this machine", 1, 0xC0000201, 2},  // 192.0.2.1
        {"BIND", 2, INADDR_LOOPBACK, 7},
    };
    for (const auto& r : refused) {
        int none = -1;
        EXPECT_EQ(Socks5Request(proxyPort, r.command, r.ip, targetPort, none), r.reply) << r.what;
    }
    proxy.Signal(SIGTERM);
    ASSERT_TRUE(proxy.Wait(20000));
    EXPECT_EQ(proxy.ExitCode(), 0);
    EXPECT_EQ(::recv(tunnel, got, 1, 0), 0) << "the tunnel ends with the proxy";
    EXPECT_LT(Connected(proxyPort), 0);
    for (int fd : {tunnel, far, target}) ::close(fd);
}

// A caller that stops the program as soon as a port of it answers gets the clean stop, in every
// mode: the handlers are there before anything can answer. The window between a port answering
// and handlers put in later is short, so each mode is started many times.
TEST(SimProgram, AStopSentAsSoonAsAPortAnswersEndsItCleanly) {
    TempDir dir;
    const std::map<std::string, std::string> env{{"XDG_DATA_HOME", (dir.path() / "data").string()},
                                                 {"HOME", (dir.path() / "home").string()}};
    fs::create_directories(dir.path() / "broker");
    const struct {
        const char* mode;
        std::vector<std::string> args;  // the port the test knocks on follows
        int starts;
    } modes[] = {
        {"the proxy alone", {KVZ3_SIM, "--socks5-only", "--socks5-port"}, 30},
        // The feed is the broker's first port to answer.
        {"the broker", {KVZ3_SIM, "--config", dir.Utf8("broker"), "--gateway-port", "0", "--web-port", "0", "--web-tls-port", "0", "--port"}, 5},
    };
    for (const auto& m : modes) {
        for (int start = 0; start < m.starts; ++start) {
            SCOPED_TRACE(std::string(m.mode) + ", start " + std::to_string(start));
            int port = 0;
            ::close(Listening(port));
            std::vector<std::string> args = m.args;
            args.push_back(std::to_string(port));
            ChildProcess program(args, env);
            ASSERT_TRUE(program.Started());
            // Knocked on without a pause, so the stop follows the port's first answer closely (an
            // ended program is seen, not reaped).
            const auto ended = [&] {
                siginfo_t info{};
                return ::waitid(P_PID, static_cast<id_t>(program.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
            };
            int probe = -1;
            while ((probe = Connected(port)) < 0) ASSERT_FALSE(ended()) << "it ended before it answered";
            ::close(probe);
            program.Signal(SIGTERM);
            ASSERT_TRUE(program.Wait(20000));
            EXPECT_EQ(program.ExitCode(), 0) << "128 + the signal: it ended before its handlers were there";
        }
    }
}
