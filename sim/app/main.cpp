// kvz3-sim: the demo broker on loopback. "--config <dir>" writes the feed's address into the
// environment files under <dir>/config so the terminal finds it; "--port 0" takes a free port.
#include "sim/feed/FeedServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

void Usage() {
    std::printf(
        "kvz3-sim [--config DIR] [--port N] [--seed N] [--push-ms N] [--delay-ms N] [--drop-after-ms N]\n"
        "         [--refuse-login]\n");
}
}  // namespace

int main(int argc, char** argv) {
    sim::FeedOptions opt;
    std::string configDir;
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
        else if (a == "--delay-ms") opt.delayMs = std::atoi(next("--delay-ms"));
        else if (a == "--drop-after-ms") opt.dropAfterMs = std::atoi(next("--drop-after-ms"));
        else if (a == "--refuse-login") opt.refuseLogin = true;
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "kvz3-sim: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (opt.port < 0 || opt.port > 65535) {
        std::fprintf(stderr, "kvz3-sim: bad port\n");
        return 2;
    }
    sim::FeedServer feed(opt);
    if (!feed.Start()) {
        std::fprintf(stderr, "kvz3-sim: cannot listen on %s:%d\n", opt.host.c_str(), opt.port);
        return 1;
    }
    std::printf("kvz3-sim: market feed on %s:%d\n", opt.host.c_str(), feed.Port());
    std::fflush(stdout);
    if (!configDir.empty() && !sim::WriteTessfeedConfig(configDir, opt.host, feed.Port())) {
        std::fprintf(stderr, "kvz3-sim: cannot write the feed configuration under %s\n", configDir.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    feed.Stop();
    return 0;
}
