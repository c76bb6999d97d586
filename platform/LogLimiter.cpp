/*
 * Compares the time of each call with the time its kind was last let through, under one mutex, and
 * merely counts the lines it refuses. WithSuppressed turns the count handed back into text for the
 * log.
 */
#include "platform/LogLimiter.h"

#include <chrono>

namespace platform {

bool LogLimiter::Allow(const std::string& kind, std::int64_t nowMs, std::uint64_t& suppressed) {
    std::lock_guard<std::mutex> l(m_mutex);
    auto it = m_kinds.find(kind);
    if (it == m_kinds.end()) {
        if (m_kinds.size() >= kMaxKinds) {
            auto quiet = m_kinds.begin();
            for (auto k = m_kinds.begin(); k != m_kinds.end(); ++k)
                if (k->second.lastMs < quiet->second.lastMs) quiet = k;
            m_kinds.erase(quiet);
        }
        m_kinds[kind] = Entry{nowMs, 0};
        suppressed = 0;
        return true;
    }
    Entry& e = it->second;
    // A refusal leaves lastMs alone, so the window runs from the last line let through: with 60000
    // ms and a line at 0, a call at 59999 is refused and one at 60000 passes.
    if (nowMs - e.lastMs < m_windowMs) {
        ++e.suppressed;
        return false;
    }
    suppressed = e.suppressed;
    e = Entry{nowMs, 0};
    return true;
}

bool LogLimiter::Allow(const std::string& kind, std::uint64_t& suppressed) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return Allow(kind, static_cast<std::int64_t>(now.count()), suppressed);
}

void LogLimiter::Clear() {
    std::lock_guard<std::mutex> l(m_mutex);
    m_kinds.clear();
}

LogLimiter& LogLimiter::Refusals() {
    static LogLimiter limiter;
    return limiter;
}

std::string WithSuppressed(const std::string& text, std::uint64_t suppressed) {
    if (suppressed == 0) return text;
    return text + " (" + std::to_string(suppressed) + " more like it left out)";
}

}  // namespace platform
