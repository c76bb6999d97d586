// The started program against the demo broker program, with a cookie for the broker's web host
// kept from an earlier start: the login, the trade report (F3) and an account switch send none of
// the stored cookies to the broker's web services, as the broker's record of each request shows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "sim/gateway/GatewayServer.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using kvz3test::ReadAll;

// One plain request to the broker's web port, answered before it returns.
std::string Ask(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

class StoredCookiesProgram : public kvz3test::StartedProgramFixture {};

TEST_F(StoredCookiesProgram, TheLoginTheReportAndASwitchSendNoStoredCookie) {
    // Cookies for the broker's web host under both its names, as an earlier start could have left.
    const fs::path jar = dir_.path() / "cfg/KVZ3/cookie.txt";
    fs::create_directories(jar.parent_path());
    {
        std::ofstream out(jar, std::ios::binary);
        out << "# Netscape HTTP Cookie File\n\n"
               "127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tstale\tfrom-an-earlier-start\n"
               "localhost\tFALSE\t/\tFALSE\t4102444800\tstale\tfrom-an-earlier-start\n";
    }
    fs::permissions(jar, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path log = dir_.path() / "web-requests.log";
    std::unique_ptr<ChildProcess> broker = StartBroker({"--web-request-log", log.string()});
    ASSERT_TRUE(broker);

    // The broker records a Cookie header where one comes.
    const int webPort = std::atoi(Facts(app_ / "config/kvz3-sim.ready")["web"].c_str());
    ASSERT_GT(webPort, 0);
    EXPECT_NE(Ask(webPort, "GET /?recorder HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: recorder=1\r\n\r\n").find("kvz3-sim"),
              std::string::npos);
    ASSERT_NE(ReadAll(log).find("GET / Cookie: recorder=1\n"), std::string::npos) << ReadAll(log);

    const fs::path report = dir_.path() / "cookies";
    std::map<std::string, std::string> f = RunProbe({"--stored-cookies"}, report);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
    EXPECT_NE(f["report"].find("/report/"), std::string::npos) << "the statement showed: " << f["report"];
    EXPECT_EQ(f["before"], "demo");
    EXPECT_EQ(f["after"], sim::GatewayServer::kRealLogin);

    // Every request after the recorder's own, by path; none carried a cookie.
    std::map<std::string, int> paths;
    std::istringstream lines(ReadAll(log));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find(" Cookie:"), std::string::npos) << line;
        const std::size_t sp = line.find(' ');
        ++paths[line.substr(sp + 1, line.find(' ', sp + 1) - sp - 1)];
    }
    std::string seen;
    for (const auto& [path, n] : paths) seen += " " + path + ":" + std::to_string(n);
    // The login's sign-on and the switch's, the report's sign-on, usage events, the portfolio.
    EXPECT_GE(paths["/loginApi"], 2) << seen;
    EXPECT_GE(paths["/sso/register"], 1) << seen;
    EXPECT_GE(paths["/report/rgsLogin.rgs"], 1) << seen;
    EXPECT_GE(paths["/collect"], 1) << seen;
    EXPECT_GE(paths["/collections/findOne"], 1) << seen;
}

}  // namespace
