// The program behind the demo broker's SOCKS5 proxy (kvz3-sim --socks5-only), the proxy set in
// the demo environment's network settings: a proxy that goes away after the login is a lost
// trading link the user is told of, and the positions come back with the proxy; a proxy that is
// not there at the login is told in the login window. The trace log names the proxy each failed
// connect went through.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackPort.h"
#include "StartedProgramFixture.h"
#include "lang/TextRes.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "sim/gateway/GatewayServer.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;

bool Listens(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A text of the catalogue in the language the program showed (the facts' "lang").
std::string Text(unsigned id, const std::map<std::string, std::string>& facts) {
    return platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringEx(id + std::stoi(facts.at("lang"))).view());
}

class ProxyProgram : public kvz3test::StartedProgramFixture {
protected:
    // The network settings of both environments name the proxy (SOCKS5), and the trace log keeps
    // the session's events.
    void UseProxy(const std::string& host, int port) {
        for (const char* env : {"zpsvrdemo.ini", "zpsvrreal.ini"}) {
            const CString file((app_ / "config" / env).u16string().c_str());
            ASSERT_TRUE(platform::WriteProfileString(file, u"SetWeb", u"nType", u"2"));
            ASSERT_TRUE(platform::WriteProfileString(file, u"SetWeb", u"Addr", CString(platform::Utf8ToUtf16(host).c_str())));
            ASSERT_TRUE(platform::WriteProfileString(file, u"SetWeb", u"Port", CString(platform::Utf8ToUtf16(std::to_string(port)).c_str())));
        }
        std::ofstream(app_ / "config/demo/tessfeed.ini", std::ios::app) << "\n[log]\nclient_loglevel=1\n";
    }
    std::unique_ptr<ChildProcess> StartProxy(int port) {
        auto proxy = std::make_unique<ChildProcess>(
            std::vector<std::string>{KVZ3_SIM, "--socks5-only", "--socks5-port", std::to_string(port)}, env_);
        EXPECT_TRUE(proxy->Started());
        EXPECT_TRUE(WaitFor([&] { return Listens(port) || proxy->Wait(0); }, 60000));
        EXPECT_TRUE(Listens(port)) << "the proxy did not start";
        return proxy;
    }
    // A gold position of the demo account in the broker's book, before the broker starts on it.
    void HoldAPosition() {
        sim::GatewayOptions o;
        o.database = (dir_.path() / "gateway.sqlite").string();
        sim::GatewayServer book(o);
        ASSERT_TRUE(book.Start());
        fs::create_directories(app_ / "config/demo");
        ASSERT_TRUE(book.EnsureDemoLogin((app_ / "config/demo/demoaccount.ini").string()));
        sim::GatewayAccount demo;
        ASSERT_TRUE(book.Accounts().Find(sim::GatewayServer::kDemoLogin, demo));
        double bid = 0, ask = 0;
        ASSERT_TRUE(book.Quote("XAUUSD", book.Now(), bid, ask));
        _st_Data2_Pos p;
        p.id = book.Book().NextPositionId();
        p.AccountID = demo.accountId;
        p.Direction = 1;
        p.Lots = 0.5;
        p.Symbol = u"XAUUSD";
        p.OpenPrice = ask;
        p.OpenTime = book.Now();
        ASSERT_TRUE(book.Book().SavePosition(p));
        book.Stop();
    }
};

// Stopped after the login, the proxy takes the trading link with it: the status bar's lamp goes
// out and stays out through the reconnections that fail, the network tip comes up by itself with
// the session's reconnection countdown, the account figures read "---". Started again, the
// session reconnects through it, the position comes back and the tip goes.
TEST_F(ProxyProgram, AStoppedProxyIsALostTradeLinkToldAtOnceAndThePositionComesBackWithIt) {
    ASSERT_NO_FATAL_FAILURE(HoldAPosition());
    const int proxyPort = kvz3test::SteadyLoopbackPort();
    std::unique_ptr<ChildProcess> broker = StartBroker();
    ASSERT_NO_FATAL_FAILURE(UseProxy("127.0.0.1", proxyPort));
    std::unique_ptr<ChildProcess> proxy = StartProxy(proxyPort);
    const fs::path report = dir_.path() / "proxyloss";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--proxy-loss", report.string()}, env_);
    ASSERT_TRUE(program.Started());

    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up"); }, 180000)) << Logs();
    const auto up = Facts(report.string() + ".up");
    EXPECT_EQ(up.at("lamp"), "1");
    EXPECT_EQ(up.at("tip"), "0");
    EXPECT_EQ(up.at("positions"), "1");
    EXPECT_EQ(up.at("pane.positions"), "1");
    EXPECT_NE(up.at("balance"), "---");

    proxy->Signal(SIGTERM);
    ASSERT_TRUE(proxy->Wait(20000));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".lost"); }, 120000))
        << "the lost link was not told\n" << Logs();
    const auto lost = Facts(report.string() + ".lost");
    EXPECT_EQ(lost.at("lamp"), "0") << "the lamp stays out while the session reconnects";
    EXPECT_EQ(lost.at("tip"), "1");
    const std::string countdown = Text(8791, lost);
    EXPECT_EQ(lost.at("tip.trade").substr(0, countdown.find('%')), countdown.substr(0, countdown.find('%')))
        << "the tip tells the reconnection: " << lost.at("tip.trade");
    EXPECT_EQ(lost.at("tip.trade"), lost.at("status"));
    EXPECT_EQ(lost.at("balance"), "---");
    EXPECT_EQ(lost.at("positions"), "0");
    const std::string logs = Logs();
    EXPECT_NE(logs.find("CGoldTraderDlg::OnDisconnect!"), std::string::npos);
    EXPECT_NE(logs.find("OnConnect Fail! socket=0 through SOCKS5 proxy 127.0.0.1:" + std::to_string(proxyPort)), std::string::npos)
        << "the trace log names the proxy the failed reconnection went through";

    proxy = StartProxy(proxyPort);
    std::ofstream(report.string() + ".go") << "\n";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 120000)) << "the link did not come back\n" << Logs();
    const auto back = Facts(report);
    EXPECT_EQ(back.at("lamp"), "1");
    EXPECT_EQ(back.at("tip"), "0") << "the tip goes once the link is back";
    EXPECT_EQ(back.at("positions"), "1");
    EXPECT_EQ(back.at("pane.positions"), "1");
    EXPECT_EQ(back.at("balance"), up.at("balance"));
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    proxy->Signal(SIGTERM);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// A proxy that is not there at the login (nothing listens on its port, or its name does not
// resolve): the login window tells the failed transfer, and the trace log names the proxy tried.
TEST_F(ProxyProgram, AProxyThatIsNotThereAtTheLoginIsToldAndTheTraceLogNamesIt) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const struct {
        std::string host;
        int port;
    } proxies[] = {{"127.0.0.1", kvz3test::SteadyLoopbackPort()}, {"no-such-proxy.invalid", 1080}};
    for (const auto& p : proxies) {
        SCOPED_TRACE(p.host);
        ASSERT_NO_FATAL_FAILURE(UseProxy(p.host, p.port));
        fs::remove_all(app_ / "log");
        fs::create_directories(app_ / "log");
        const fs::path report = dir_.path() / ("logintip-" + p.host);
        const auto facts = RunProbe({"--login-tip"}, report);
        EXPECT_EQ(facts.at("tip"), Text(7016, facts));
        EXPECT_NE(Logs().find("OnConnect Fail! socket=0 through SOCKS5 proxy " + p.host + ":" + std::to_string(p.port)),
                  std::string::npos)
            << Logs();
    }
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
