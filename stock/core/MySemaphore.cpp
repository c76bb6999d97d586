/*
 * Builds a counting semaphore from a mutex, a condition variable and a count kept between 0 and a
 * maximum. The inherited Lock reaches Wait, which takes one unit or times out. Unlock reaches
 * Release, which adds units and wakes waiters.
 */
#include "core/MySemaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class CountingSemaphore : public CMyWaitable {
public:
    CountingSemaphore(LONG initial, LONG maximum) : m_count(initial), m_max(maximum) {}

    bool Wait(DWORD timeoutMs) override {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] { return m_count > 0; };
        if (timeoutMs == INFINITE) {
            m_cv.wait(lock, ready);
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
            return false;
        }
        --m_count;
        return true;
    }

    bool Release(LONG count) {
        {
            std::lock_guard lock(m_mutex);
            // Compared by subtraction because m_count + count could overflow LONG. With maximum 5
            // and count 4, releasing 2 fails (2 > 1) and adds nothing.
            if (count > m_max - m_count) return false;
            m_count += count;
        }
        // One unit can satisfy only one waiter; several may satisfy more, and the rest wait again.
        if (count == 1)
            m_cv.notify_one();
        else
            m_cv.notify_all();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    LONG m_count;
    LONG m_max;
};

}  // namespace

CMySemaphore::CMySemaphore(LONG initialCount, LONG maximumCount) {
    if (maximumCount < 1) maximumCount = 1;
    if (initialCount < 0) initialCount = 0;
    if (initialCount > maximumCount) initialCount = maximumCount;
    m_hObject = std::make_unique<CountingSemaphore>(initialCount, maximumCount);
}

bool CMySemaphore::Unlock(LONG count) {
    if (count < 1 || !m_hObject) return false;
    return static_cast<CountingSemaphore*>(m_hObject.get())->Release(count);
}
