/*
 * Keeps the formula records in order and owns them, with names as keys. Each method takes the same
 * lock for its whole run, but Find, GetFirstShown and At return plain pointers that are used after
 * the lock is released. Such a pointer lasts only until Remove, Clear or an Add of the same name
 * deletes its record.
 */
#include "CFormularList.h"

#include "core/MyAutoLock.h"

// Takes ownership at once. A record of the same name is deleted and the new one goes to the end,
// so replacing changes the order.
void CFormularList::Add(CFormularContent* record) {
    if (!record) return;
    std::unique_ptr<CFormularContent> owned(record);
    CMyAutoLock lock(&m_lock);
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if ((*it)->name == record->name) {
            // Letting go first keeps erase from deleting the record that owned is about to put
            // back.
            if (it->get() == record) it->release();  // the same record added again
            m_records.erase(it);
            break;
        }
    }
    m_records.push_back(std::move(owned));
}

CFormularContent* CFormularList::Find(const CString& name) {
    CMyAutoLock lock(&m_lock);
    for (auto& r : m_records)
        if (r->name == name) return r.get();
    return nullptr;
}

bool CFormularList::Remove(const CString& name) {
    CMyAutoLock lock(&m_lock);
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if ((*it)->name == name) {
            m_records.erase(it);
            return true;
        }
    }
    return false;
}

bool CFormularList::IsNameUsed(const CString& name, const CFormularContent* self) {
    CMyAutoLock lock(&m_lock);
    // A record may keep its own name, so this answers before the list is scanned.
    if (self && self->name == name) return false;
    for (auto& r : m_records)
        if (r->name == name) return true;
    return false;
}

CFormularContent* CFormularList::GetFirstShown() {
    CMyAutoLock lock(&m_lock);
    for (auto& r : m_records)
        if (r->data.frequentlyUsed && !r->data.onMainChart) return r.get();
    return nullptr;
}

void CFormularList::Search(const CString& text, std::vector<std::pair<CString, CString>>& results) {
    CMyAutoLock lock(&m_lock);
    for (auto& r : m_records) {
        // The limit counts what the caller already had in results: with 48 entries on arrival, at
        // most two are added.
        if (results.size() >= 50) return;
        if (r->name.Find(text) != -1) results.emplace_back(r->name, r->description);
    }
}

void CFormularList::Clear() {
    CMyAutoLock lock(&m_lock);
    m_records.clear();
}

int CFormularList::GetCount() {
    CMyAutoLock lock(&m_lock);
    return static_cast<int>(m_records.size());
}

// The callback runs under the lock and must not remove the record it is given, as the loop still
// stands on it.
void CFormularList::ForEach(const std::function<void(CFormularContent&)>& fn) {
    CMyAutoLock lock(&m_lock);
    for (auto& r : m_records) fn(*r);
}

CFormularContent* CFormularList::At(int index) {
    CMyAutoLock lock(&m_lock);
    if (index < 0) return nullptr;
    // Counts index down while walking: 2 passes two records and returns the third.
    for (auto& r : m_records)
        if (index-- == 0) return r.get();
    return nullptr;
}
