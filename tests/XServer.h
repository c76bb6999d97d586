// An X server of the test's own (Xvfb) for a started program to show its windows on, on a display
// number no other server holds.
#pragma once

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EventWait.h"

namespace kvz3test {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() {
        if (server_) {
            server_->Signal(SIGTERM);
            server_->Wait(kEventWaitMs);
        }
    }

    static bool Available() { return ::access(kXvfb, X_OK) == 0; }

    // A server that finds its number taken ends, and the next is tried; the server is ours once
    // its lock file names it. False when none came up.
    bool Start(int first = 420) {
        for (int display = first; display < first + 280 && name_.empty(); ++display) {
            const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            if (std::filesystem::exists(lock)) continue;
            server_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{kXvfb, ":" + std::to_string(display), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                std::map<std::string, std::string>{});
            if (!server_->Started()) return false;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            const auto ours = [&] {
                std::ifstream in(lock);
                long pid = 0;
                return in >> pid && pid == server_->Pid() && std::filesystem::exists(socket);
            };
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
            while (!ours() && !server_->Wait(20) && std::chrono::steady_clock::now() < end) {
            }
            if (ours()) name_ = ":" + std::to_string(display);
        }
        return !name_.empty();
    }

    // Ends the server now, as a session's end does: its clients' connections break.
    void Stop() {
        if (!server_) return;
        server_->Signal(SIGTERM);
        server_->Wait(kEventWaitMs);
        server_.reset();
    }

    // The DISPLAY value of the server.
    const std::string& Name() const { return name_; }

private:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace kvz3test
