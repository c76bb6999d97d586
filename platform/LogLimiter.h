// Keeps repeated refusals from flooding a log: a line of a kind is let through at most once per
// window (a minute by default); the next line let through says how many of its kind were left
// out. Kinds are short fixed texts ("feed: unknown command 4711"); at most kMaxKinds are
// remembered, the longest quiet one forgotten first. Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace platform {

class LogLimiter {
public:
    static constexpr std::size_t kMaxKinds = 256;

    explicit LogLimiter(std::int64_t windowMs = 60000) : m_windowMs(windowMs) {}

    // True when a line of this kind may be written at nowMs (a steady clock in milliseconds);
    // then `suppressed` holds how many of the kind were refused since the last one written.
    bool Allow(const std::string& kind, std::int64_t nowMs, std::uint64_t& suppressed);
    // The same on the steady clock.
    bool Allow(const std::string& kind, std::uint64_t& suppressed);
    void Clear();

    // The process-wide limiter of refusal lines.
    static LogLimiter& Refusals();

private:
    struct Entry {
        std::int64_t lastMs = 0;
        std::uint64_t suppressed = 0;
    };
    std::int64_t m_windowMs;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_kinds;
};

// "text" for a line let through with nothing left out before it, else "text (N more like it
// left out)".
std::string WithSuppressed(const std::string& text, std::uint64_t suppressed);

}  // namespace platform
