// In-process lock of every store. Re-entrant for the thread that holds it.
#pragma once

#include <mutex>

#include "core/MySyncObject.h"

class CMyCriticalSection : public CMySyncObject {
public:
    CMyCriticalSection() = default;
    ~CMyCriticalSection() override = default;

    // The time-out is ignored: the wait is unbounded, as for a critical section.
    bool Lock(DWORD timeoutMs = INFINITE) override;
    // The count is ignored.
    bool Unlock(LONG count = 0) override;

private:
    std::recursive_mutex m_section;
};
