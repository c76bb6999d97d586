// An owning, ordered list of formula records with unique names: the K-line store keeps two of
// them (the working list and the copies as loaded). Single additions and look-ups take the
// list's lock; the file operations walk it on the user-interface thread.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "CFormularContent.h"
#include "core/MyCriticalSection.h"

class CFormularList {
public:
    CFormularList() = default;
    CFormularList(const CFormularList&) = delete;
    CFormularList& operator=(const CFormularList&) = delete;

    // Takes the record; a record of the same name is freed and the new one goes to the end.
    // Null does nothing.
    void Add(CFormularContent* record);
    // First record with that name (exact comparison), or null.
    CFormularContent* Find(const CString& name);
    // Removes and frees the first record with that name; false when there is none.
    bool Remove(const CString& name);
    // True when another record has that name while self is named otherwise.
    bool IsNameUsed(const CString& name, const CFormularContent* self);
    // First record that is frequently used and drawn in a sub-chart, or null.
    CFormularContent* GetFirstShown();
    // Name and description of the records whose name contains text, in list order, until the
    // container holds 50 entries.
    void Search(const CString& text, std::vector<std::pair<CString, CString>>& results);
    void Clear();
    int GetCount();
    bool IsEmpty() { return GetCount() == 0; }
    // Walks the records in list order.
    void ForEach(const std::function<void(CFormularContent&)>& fn);
    // Record at a position in list order, or null.
    CFormularContent* At(int index);

private:
    CMyCriticalSection m_lock;
    std::list<std::unique_ptr<CFormularContent>> m_records;
};
