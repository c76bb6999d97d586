// In-process lock of every store. Re-entrant for the thread that holds it.
#pragma once

#include <mutex>

#include "core/MySyncObject.h"

// Final, so a scope guard on a critical section locks without a virtual call.
class CMyCriticalSection final : public CMySyncObject {
public:
    CMyCriticalSection() = default;
    ~CMyCriticalSection() override = default;

    // The time-out is ignored: the wait is unbounded, as for a critical section.
    bool Lock(DWORD = INFINITE) override {
        m_section.lock();
        return true;
    }
    // The count is ignored.
    bool Unlock(LONG = 0) override {
        m_section.unlock();
        return true;
    }

private:
    std::recursive_mutex m_section;
};
