// Delayed freeing of records removed from the trade store: windows may still hold a pointer they
// obtained just before, so a removed record lives at least kRetireDelay seconds more.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::int64_t kRetireDelay = 5;

namespace retire_detail {
void Retire(void* record, void (*destroy)(void*), std::int64_t now);
std::int64_t Now();
template <class T>
void Destroy(void* p) {
    delete static_cast<T*>(p);
}
}  // namespace retire_detail

// Hands a record to the list; it is freed by a sweep at least kRetireDelay seconds after `now`.
// Retiring also sweeps what is already due, so the list never grows without bound.
template <class T>
void RetireRecordAt(T* record, std::int64_t now) {
    if (record) retire_detail::Retire(record, &retire_detail::Destroy<T>, now);
}
template <class T>
void RetireRecord(T* record) {
    RetireRecordAt(record, retire_detail::Now());
}

// Frees every record whose due time is not later than `now`.
void SweepRetiredRecordsAt(std::int64_t now);
void SweepRetiredRecords();
// Number of records waiting.
std::size_t RetiredRecordCount();
