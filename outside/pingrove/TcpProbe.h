// Times TCP connects to several servers at once: every connect is started without blocking and
// a single poll loop notes when each one is accepted or refused. With an exchange, each accepted
// connection is also asked a question and timed until its whole answer is in.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pingrove {

struct ProbeTarget {
    std::string host;
    int port = 0;
};

struct ProbeResult {
    bool connected = false;
    int latencyMs = -1;   // -1 unless connected; whole milliseconds rounded up, so at least 1
    bool answered = false;  // with an exchange: the whole answer came
    unsigned load = 0;      // from the answer
    unsigned capacity = 0;
    bool sourceUp = false;
};

// The question sent once a connection is accepted, and the reader of what comes back: it gets
// every byte received so far and returns 1 once they hold a whole sound answer (filling the
// result's answer fields), 0 while more must come, -1 when they are no answer.
struct ProbeExchange {
    std::vector<std::uint8_t> question;
    std::function<int(const std::vector<std::uint8_t>&, ProbeResult&)> answer;
};

// One result per target, in the targets' order. A name that does not resolve, a port outside
// 1..65535, a refusal or no answer within timeoutMs leaves the target unconnected. The loop
// looks at `cancel` at least every 50 ms and gives up (all unfinished targets unconnected).
// With an exchange the latency runs from the connect to the whole answer; a connection that
// gives no sound answer in time keeps its connect time and stays unanswered.
std::vector<ProbeResult> ProbeConnects(const std::vector<ProbeTarget>& targets, int timeoutMs,
                                       const std::atomic<bool>* cancel = nullptr,
                                       const ProbeExchange* exchange = nullptr);

}  // namespace pingrove
