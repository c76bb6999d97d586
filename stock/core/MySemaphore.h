// Counting semaphore (the trade command queue counts its entries with one).
#pragma once

#include "core/MySyncObject.h"

class CMySemaphore : public CMySyncObject {
public:
    static constexpr LONG kMaxCount = 0x7FFFFFFF;

    explicit CMySemaphore(LONG initialCount = 0, LONG maximumCount = kMaxCount);
    ~CMySemaphore() override = default;

    // Lock (inherited) takes one count, waiting up to the time-out.
    // Unlock releases count units; false when count < 1 or the maximum would be passed.
    bool Unlock(LONG count) override;
};
