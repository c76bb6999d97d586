// Times TCP connects to several servers at once: every connect is started without blocking and
// a single poll loop notes when each one is accepted or refused.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace pingrove {

struct ProbeTarget {
    std::string host;
    int port = 0;
};

struct ProbeResult {
    bool connected = false;
    int latencyMs = -1;   // -1 unless connected
};

// One result per target, in the targets' order. A name that does not resolve, a port outside
// 1..65535, a refusal or no answer within timeoutMs leaves the target unconnected. The loop
// looks at `cancel` at least every 50 ms and gives up (all unfinished targets unconnected).
std::vector<ProbeResult> ProbeConnects(const std::vector<ProbeTarget>& targets, int timeoutMs,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace pingrove
