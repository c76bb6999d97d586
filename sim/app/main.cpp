// kvz3-sim: the demo broker on loopback. "--config <dir>" writes the feed's and the trading
// gateway's addresses into the environment files under <dir>/config so the terminal finds them,
// and the demo login into <dir>/config/demo/demoaccount.ini, and the web services' addresses, keys and
// test CA into the configuration the terminal reads; the broker's book (accounts, orders,
// positions) lives in <dir>/sim unless --gateway-db names a file. "--port 0" takes a free port.
// "--socks5-port N" also runs a SOCKS5 proxy on loopback that the terminal's network settings can
// name; with "--socks5-only" the program is that proxy alone, so it can be stopped and started
// again while the broker keeps running.
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"
#include "sim/proxy/Socks5Proxy.h"
#include "sim/web/BookStatement.h"
#include "sim/web/WebServer.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
// SIGUSR1 ends the market's day: the broker's clock (feed and gateway) moves on to the start of
// the next trading day, so that the day's change can be seen without waiting for it.
std::atomic<int> g_dayEnds{0};
void OnDayEnd(int) { ++g_dayEnds; }
// SIGUSR2 forces every account logged in on a trading link out, with the reason of
// --gateway-kick-reason (0: the account is in use elsewhere).
std::atomic<int> g_kicks{0};
void OnKick(int) { ++g_kicks; }
// SIGHUP: the market connections open now lose the feed's data source (told so, no more quotes,
// the link up); a new connection has it again. With --second-feed the feed serving the market
// connections loses its source for good and the other feed keeps its own.
std::atomic<int> g_sourceLosses{0};
void OnSourceLoss(int) { ++g_sourceLosses; }
std::atomic<std::int64_t> g_clockShift{0};
std::int64_t BrokerNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
           g_clockShift.load();
}
void EndTheDay() {
    const std::int64_t now = BrokerNow();
    // The trading day labelled D runs from D - 6 h; the next one starts 18 h after the label.
    const std::int64_t next = sim::PriceModel::TradingDayStart(now) + 86400 - 21600;
    g_clockShift += next - now;
    std::printf("kvz3-sim: the market's day ended; the broker's clock is now %lld\n", static_cast<long long>(BrokerNow()));
    std::fflush(stdout);
}

void Usage() {
    std::printf(
        "kvz3-sim [--config DIR] [--port N] [--seed N] [--push-ms N] [--push-all] [--delay-ms N] [--drop-after-ms N]\n"
        "         [--refuse-login] [--feed-malformed-ms N [--feed-malformed-kinds 1-4]] [--gateway-port N] [--gateway-db FILE] [--gateway-page N]\n"
        "         [--gateway-drop-after-ms N] [--gateway-delay-ms N] [--gateway-order-delay-ms N] [--gateway-refuse-login CODE]\n"
        "         [--gateway-lose-deal-lists N (the first N requests for the day's deals go unanswered)]\n"
        "         [--gateway-cert PEM --gateway-key PEM] [--market-hours] [--max-deviation POINTS (100; 0 none)]\n"
        "         [--demo-mobile NUMBER (13600000000; the demo account's mobile login, prefix 86; \"\" none)]\n"
        "         [--web-port N] [--web-tls-port N] [--web-delay-ms N] [--web-refuse] [--web-malformed] [--web-version A.B.C]\n"
        "         [--web-request-log FILE (each web request's method, path and Cookie header, a line each)]\n"
        "         [--socks5-port N [--socks5-user NAME --socks5-password TEXT] [--socks5-only]]\n"
        "         [--gateway-kick-reason N (the reason SIGUSR2's forced log-out gives; 0)]\n"
        "         [--second-feed (a second market feed, listed after the first in the terminal's configuration)]\n"
        "SIGUSR1 ends the market's day: the broker's clock moves on to the start of the next trading day.\n"
        "SIGUSR2 forces every account logged in on a trading link out.\n"
        "SIGHUP: the market connections open now lose the feed's data source (new connections have it).\n"
        "  With --second-feed, a feed serving market connections loses its source for good (new connections\n"
        "  and the speed test find none); the other feed keeps its own.\n");
}

// The broker's own account file, in a folder only the user can read: under the folder given by
// --config (its "sim" folder), so separate runs keep separate books; without one, under
// XDG_DATA_HOME (or ~/.local/share).
std::string DefaultGatewayDb(const std::string& configDir) {
    namespace fs = std::filesystem;
    fs::path dir;
    if (!configDir.empty()) {
        dir = fs::path(configDir) / "sim";
    } else {
        fs::path base;
        if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
        else if (const char* h = std::getenv("HOME"); h && *h) base = fs::path(h) / ".local" / "share";
        else base = fs::temp_directory_path();
        dir = base / "kvz3-sim";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    return (dir / "gateway.sqlite").string();
}

// Written once every file of the terminal's configuration is complete, and removed at start:
// the configuration is written piece by piece as each server comes up, so a terminal started on
// the first file alone could read a half-written trust file or key.
std::filesystem::path ReadyMarker(const std::string& configDir) {
    return std::filesystem::path(configDir) / "config" / "kvz3-sim.ready";
}

bool WriteReadyMarker(const std::string& configDir, int feed, int gateway, int web, int webTls) {
    namespace fs = std::filesystem;
    const fs::path marker = ReadyMarker(configDir);
    const fs::path temp = marker.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "feed=" << feed << "\ngateway=" << gateway << "\nweb=" << web << "\nwebtls=" << webTls << "\n";
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, marker, ec);
    return !ec;
}
}  // namespace

int main(int argc, char** argv) {
    sim::FeedOptions opt;
    opt.warmUp = true;
    // The symbols carry a largest deviation unless --max-deviation 0 asks for none (fills at any price).
    sim::GatewayOptions gw = sim::ProgramGatewayOptions();
    sim::WebOptions web;
    bool gwDbGiven = false;
    std::string configDir;
    sim::Socks5Options socks;
    bool socksWanted = false, socksOnly = false;
    std::uint32_t kickReason = 0;
    bool secondFeed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kvz3-sim: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--config") configDir = next("--config");
        else if (a == "--port") opt.port = std::atoi(next("--port"));
        else if (a == "--seed") opt.seed = std::strtoull(next("--seed"), nullptr, 10);
        else if (a == "--push-ms") opt.pushIntervalMs = std::atoi(next("--push-ms"));
        else if (a == "--push-all") opt.pushAll = true;
        else if (a == "--delay-ms") opt.delayMs = std::atoi(next("--delay-ms"));
        else if (a == "--drop-after-ms") opt.dropAfterMs = std::atoi(next("--drop-after-ms"));
        else if (a == "--refuse-login") opt.refuseLogin = true;
        else if (a == "--second-feed") secondFeed = true;
        else if (a == "--feed-malformed-ms") opt.malformedEveryMs = std::atoi(next("--feed-malformed-ms"));
        else if (a == "--feed-malformed-kinds") opt.malformedKinds = std::atoi(next("--feed-malformed-kinds"));
        else if (a == "--gateway-port") gw.port = std::atoi(next("--gateway-port"));
        else if (a == "--gateway-db") gw.database = next("--gateway-db"), gwDbGiven = true;
        else if (a == "--gateway-page") gw.pageSize = std::atoi(next("--gateway-page"));
        else if (a == "--gateway-drop-after-ms") gw.dropAfterMs = std::atoi(next("--gateway-drop-after-ms"));
        else if (a == "--gateway-delay-ms") gw.delayMs = std::atoi(next("--gateway-delay-ms"));
        else if (a == "--gateway-lose-deal-lists") gw.loseDealLists = std::atoi(next("--gateway-lose-deal-lists"));
        else if (a == "--gateway-order-delay-ms") gw.orderDelayMs = std::atoi(next("--gateway-order-delay-ms"));
        else if (a == "--gateway-cert") gw.tlsCertFile = next("--gateway-cert");
        else if (a == "--gateway-key") gw.tlsKeyFile = next("--gateway-key");
        else if (a == "--gateway-kick-reason") kickReason = static_cast<std::uint32_t>(std::strtoul(next("--gateway-kick-reason"), nullptr, 10));
        else if (a == "--market-hours") gw.marketHours = true;
        else if (a == "--max-deviation") gw.maxDeviation = std::atoi(next("--max-deviation"));
        else if (a == "--demo-mobile") gw.demoMobile = next("--demo-mobile");
        else if (a == "--gateway-refuse-login") {
            // The login answer carries its result in one byte: a code outside it is refused here
            // rather than sent cut to another code.
            const char* text = next("--gateway-refuse-login");
            char* end = nullptr;
            errno = 0;
            const long code = std::strtol(text, &end, 10);
            if (errno != 0 || end == text || *end != '\0' || !sim::GatewayServer::IsLoginResult(code) || code == 0) {
                std::fprintf(stderr, "kvz3-sim: --gateway-refuse-login takes a code from 1 to 255, not %s\n", text);
                return 2;
            }
            gw.refuseLoginResult = static_cast<int>(code);
        }
        else if (a == "--web-port") web.port = std::atoi(next("--web-port"));
        else if (a == "--web-tls-port") web.tlsPort = std::atoi(next("--web-tls-port"));
        else if (a == "--web-delay-ms") web.delayMs = std::atoi(next("--web-delay-ms"));
        else if (a == "--web-refuse") web.refuse = true;
        else if (a == "--web-malformed") web.malformed = web.malformedAll = true;
        else if (a == "--web-version") web.version = next("--web-version");
        else if (a == "--web-request-log") web.requestLog = next("--web-request-log");
        else if (a == "--socks5-port") socks.port = std::atoi(next("--socks5-port")), socksWanted = true;
        else if (a == "--socks5-user") socks.user = next("--socks5-user");
        else if (a == "--socks5-password") socks.password = next("--socks5-password");
        else if (a == "--socks5-only") socksOnly = true;
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "kvz3-sim: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (opt.port < 0 || opt.port > 65535 || gw.port < 0 || gw.port > 65535 || web.port < 0 || web.port > 65535 ||
        web.tlsPort < 0 || web.tlsPort > 65535 || socks.port < 0 || socks.port > 65535) {
        std::fprintf(stderr, "kvz3-sim: bad port\n");
        return 2;
    }
    if ((socksOnly || !socks.user.empty() || !socks.password.empty()) && !socksWanted) {
        std::fprintf(stderr, "kvz3-sim: the SOCKS5 options need --socks5-port\n");
        return 2;
    }
    // The user name and password travel in one byte of length each.
    if (socks.user.size() > 255 || socks.password.size() > 255 || socks.user.empty() != socks.password.empty()) {
        std::fprintf(stderr, "kvz3-sim: --socks5-user and --socks5-password go together, up to 255 bytes each\n");
        return 2;
    }
    // Before anything a caller can wait for (a port that answers, a file under --config): a stop
    // or a day's end sent as soon as it sees one finds the handlers there, in every mode.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnDayEnd);
    std::signal(SIGUSR2, OnKick);
    std::signal(SIGHUP, OnSourceLoss);
    sim::Socks5Proxy proxy(socks);
    if (socksWanted) {
        if (!proxy.Start()) {
            std::fprintf(stderr, "kvz3-sim: cannot run the SOCKS5 proxy on %s:%d\n", socks.host.c_str(), socks.port);
            return 1;
        }
        std::printf("kvz3-sim: SOCKS5 proxy on %s:%d%s\n", socks.host.c_str(), proxy.Port(),
                    socks.user.empty() ? "" : " (user and password)");
        std::fflush(stdout);
    }
    if (socksOnly) {
        while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        proxy.Stop();
        return 0;
    }
    // The login window takes an entry of nine characters or more for a mobile number.
    if (!gw.demoMobile.empty() && (gw.demoMobile.size() < 9 || gw.demoMobile.size() > 15 ||
                                   !std::all_of(gw.demoMobile.begin(), gw.demoMobile.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
        std::fprintf(stderr, "kvz3-sim: --demo-mobile takes 9 to 15 digits\n");
        return 2;
    }
    if (!configDir.empty()) {
        std::error_code ec;
        std::filesystem::remove(ReadyMarker(configDir), ec);
    }
    opt.clock = &BrokerNow;
    sim::FeedServer feed(opt);
    if (!feed.Start()) {
        std::fprintf(stderr, "kvz3-sim: cannot listen on %s:%d\n", opt.host.c_str(), opt.port);
        return 1;
    }
    std::printf("kvz3-sim: market feed on %s:%d\n", opt.host.c_str(), feed.Port());
    std::fflush(stdout);
    // The second feed serves the same market on a port of its own.
    std::unique_ptr<sim::FeedServer> feed2;
    std::vector<int> feedPorts{feed.Port()};
    if (secondFeed) {
        sim::FeedOptions second = opt;
        second.port = 0;
        feed2 = std::make_unique<sim::FeedServer>(second);
        if (!feed2->Start()) {
            std::fprintf(stderr, "kvz3-sim: cannot listen for the second feed on %s\n", opt.host.c_str());
            return 1;
        }
        feedPorts.push_back(feed2->Port());
        std::printf("kvz3-sim: second market feed on %s:%d\n", opt.host.c_str(), feed2->Port());
        std::fflush(stdout);
    }
    if (!configDir.empty() && !sim::WriteTessfeedConfig(configDir, opt.host, feedPorts)) {
        std::fprintf(stderr, "kvz3-sim: cannot write the feed configuration under %s\n", configDir.c_str());
        return 1;
    }
    if (!gwDbGiven) gw.database = DefaultGatewayDb(configDir);
    gw.seed = opt.seed;  // the gateway's prices are the feed's
    gw.clock = &BrokerNow;
    if (gw.tlsCertFile.empty() != gw.tlsKeyFile.empty()) {
        std::fprintf(stderr, "kvz3-sim: --gateway-cert and --gateway-key go together\n");
        return 2;
    }
    sim::GatewayServer gateway(gw);
    if (!gateway.Start()) {
        std::fprintf(stderr, "kvz3-sim: cannot start the trading gateway on %s:%d\n", gw.host.c_str(), gw.port);
        return 1;
    }
    std::printf("kvz3-sim: trading gateway on %s:%d\n", gw.host.c_str(), gateway.Port());
    std::fflush(stdout);
    if (!configDir.empty()) {
        namespace fs = std::filesystem;
        const std::string account = (fs::path(configDir) / "config" / "demo" / "demoaccount.ini").string();
        if (!sim::WriteGatewayConfig(configDir, gw.host, gateway.Port(), !gw.tlsCertFile.empty()) || !gateway.EnsureDemoLogin(account)) {
            std::fprintf(stderr, "kvz3-sim: cannot write the gateway configuration under %s\n", configDir.c_str());
            return 1;
        }
    }
    // The uploaded portfolios are kept beside the broker's book.
    web.portfolioFile = (std::filesystem::path(gw.database).parent_path() / "portfolios.tsv").string();
    sim::WebServer webServer(web);
    webServer.SetStatementSource(sim::BookStatement(gateway));
    if (!webServer.Start()) {
        std::fprintf(stderr, "kvz3-sim: cannot start the web services on %s\n", web.host.c_str());
        return 1;
    }
    std::printf("kvz3-sim: web services on %s:%d (http) and %d (https)\n", web.host.c_str(), webServer.Port(), webServer.TlsPort());
    std::fflush(stdout);
    if (!configDir.empty() && !sim::WriteWebConfig(configDir, webServer)) {
        std::fprintf(stderr, "kvz3-sim: cannot write the web configuration under %s\n", configDir.c_str());
        return 1;
    }
    // The demo account's person, for a login with the mobile number. The person holds the real
    // account too, bound in the account centre, so the terminal's account menu switches between
    // the two; a mobile login goes to the real account, as a person's with a live account does.
    if (!configDir.empty() && !gw.demoMobile.empty() &&
        sim::AddDemoCustomer(webServer, (std::filesystem::path(configDir) / "config" / "demo" / "demoaccount.ini").string(), true) &&
        !gateway.Accounts().SetPhone(sim::GatewayServer::kRealLogin, gw.phonePrefix + gw.demoMobile))
        std::fprintf(stderr, "kvz3-sim: the real account keeps no mobile number\n");
    if (!configDir.empty() && !WriteReadyMarker(configDir, feed.Port(), gateway.Port(), webServer.Port(), webServer.TlsPort())) {
        std::fprintf(stderr, "kvz3-sim: cannot write %s\n", ReadyMarker(configDir).c_str());
        return 1;
    }
    std::printf("kvz3-sim: ready\n");
    std::fflush(stdout);
    for (int ended = 0, kicked = 0, lost = 0; !g_stop;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (; ended < g_dayEnds.load(); ++ended) EndTheDay();
        for (; kicked < g_kicks.load(); ++kicked) {
            gateway.KickOutAll(kickReason);
            std::printf("kvz3-sim: the logged-in accounts were forced out (reason %u)\n", kickReason);
            std::fflush(stdout);
        }
        for (; lost < g_sourceLosses.load(); ++lost) {
            int told = feed.LoseDataSource(feed2 != nullptr);
            if (feed2) told += feed2->LoseDataSource(true);
            std::printf("kvz3-sim: %d market connections lost their data source\n", told);
            if (feed2)
                std::printf("kvz3-sim: the feeds' sources: first %s, second %s\n", feed.HasDataSource() ? "up" : "down",
                            feed2->HasDataSource() ? "up" : "down");
            std::fflush(stdout);
        }
    }
    proxy.Stop();
    webServer.Stop();
    gateway.Stop();
    if (feed2) feed2->Stop();
    feed.Stop();
    return 0;
}
