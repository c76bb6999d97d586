/*
 * Keeps removed records in one process-wide queue and destroys them once their due second has
 * come. The untyped pointer travels with the destroy function made for its type, so one queue
 * serves different types. Adding and sweeping both move due entries into a local vector under the
 * lock and destroy them after releasing it.
 */
#include "Gold/GoldTrader/RetireList.h"

#include "core/MyAutoLock.h"
#include "core/MyCriticalSection.h"
#include "platform/Time.h"

#include <deque>
#include <vector>

namespace {

struct Retired {
    std::int64_t due;
    void* record;
    void (*destroy)(void*);
};

class RetireListImpl {
public:
    // What still waits when the static list is destroyed goes here, whatever its due time.
    ~RetireListImpl() {
        for (auto& r : list_) r.destroy(r.record);
    }
    void Add(void* record, void (*destroy)(void*), std::int64_t now) {
        std::vector<Retired> due;
        {
            CMyAutoLock g(m_);
            TakeDue(now, due);
            // A record retired at second 100 is due at 105: a sweep at 104 leaves it, one at 105
            // frees it.
            list_.push_back({now + kRetireDelay, record, destroy});
        }
        for (auto& r : due) r.destroy(r.record);
    }
    void Sweep(std::int64_t now) {
        std::vector<Retired> due;
        {
            CMyAutoLock g(m_);
            TakeDue(now, due);
        }
        // Records are destroyed outside the lock: a destructor may retire in turn.
        for (auto& r : due) r.destroy(r.record);
    }
    std::size_t Count() {
        CMyAutoLock g(m_);
        return list_.size();
    }

private:
    // Entries are in due order (constant delay), so the walk stops at the first one not due.
    void TakeDue(std::int64_t now, std::vector<Retired>& out) {
        while (!list_.empty() && list_.front().due <= now) {
            out.push_back(list_.front());
            list_.pop_front();
        }
    }
    CMyCriticalSection m_;
    std::deque<Retired> list_;
};

RetireListImpl& List() {
    static RetireListImpl impl;
    return impl;
}

}  // namespace

namespace retire_detail {
void Retire(void* record, void (*destroy)(void*), std::int64_t now) { List().Add(record, destroy, now); }
std::int64_t Now() { return platform::NowMs() / 1000; }
}  // namespace retire_detail

void SweepRetiredRecordsAt(std::int64_t now) { List().Sweep(now); }
void SweepRetiredRecords() { SweepRetiredRecordsAt(retire_detail::Now()); }
std::size_t RetiredRecordCount() { return List().Count(); }
