/*
 * Runs timer callbacks one at a time on a single worker thread, which the first successful
 * timeSetEvent starts. The thread sleeps until the earliest due event, then calls back with the
 * mutex released, so a callback may itself set or kill timers. A slow callback delays the others.
 */
#include "platform/MmTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Event {
    Clock::time_point due;
    UINT period = 0;  // 0: one-shot
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
};

class TimerThread {
public:
    ~TimerThread() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    UINT Set(UINT delay, LPTIMECALLBACK cb, DWORD_PTR user, bool periodic) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        // Ids start at 1 and skip 0 on wrap-around, because 0 means failure to the caller and
        // "nothing running" in m_running.
        const UINT id = m_nextId++;
        if (m_nextId == 0) m_nextId = 1;
        // A periodic timer with delay 0 gets period 1, since a stored period of 0 would make it
        // one-shot.
        m_events[id] = Event{Clock::now() + std::chrono::milliseconds(delay), periodic ? (delay ? delay : 1) : 0, cb, user};
        m_wake.notify_all();
        return id;
    }

    UINT Kill(UINT id) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A one-shot has already left the map while its callback runs, so m_running must also
        // count as known.
        const bool known = m_events.erase(id) > 0 || m_running == id;
        // Wait for a callback of this timer in progress, unless we are inside it.
        if (m_running == id && std::this_thread::get_id() != m_thread.get_id())
            m_done.wait(lock, [&] { return m_running != id; });
        return known ? 0 : 97;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            if (m_events.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto next = m_events.begin();
            for (auto it = m_events.begin(); it != m_events.end(); ++it)
                if (it->second.due < next->second.due) next = it;
            if (Clock::now() < next->second.due) {
                const Clock::time_point due = next->second.due;  // the event may go while we wait
                m_wake.wait_until(lock, due);
                continue;
            }
            const UINT id = next->first;
            const Event e = next->second;
            // The next due time builds on the old one, not on now, so lateness does not add up:
            // with period 10 and due 100, a callback ending at 125 is followed at once by those
            // for 110 and 120.
            if (e.period) next->second.due += std::chrono::milliseconds(e.period);
            else m_events.erase(next);
            m_running = id;
            lock.unlock();
            e.callback(id, 0, e.user, 0, 0);
            lock.lock();
            m_running = 0;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::map<UINT, Event> m_events;
    UINT m_nextId = 1;
    UINT m_running = 0;
    bool m_quit = false;
    std::thread m_thread;
};

TimerThread& Timers() {
    static TimerThread t;
    return t;
}

}  // namespace

UINT timeSetEvent(UINT delayMs, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (!callback) return 0;
    return Timers().Set(delayMs, callback, user, (flags & TIME_PERIODIC) != 0);
}

UINT timeKillEvent(UINT id) { return Timers().Kill(id); }
