// Scope guard around a guarded access: locks on construction, unlocks on every way out.
#pragma once

#include "core/MyCriticalSection.h"
#include "core/MySyncObject.h"

class CMyAutoLock {
public:
    explicit CMyAutoLock(CMySyncObject* object);
    explicit CMyAutoLock(CMySyncObject& object) : CMyAutoLock(&object) {}
    // The stores' own lock, taken and released inline (it is on every quote's path).
    explicit CMyAutoLock(CMyCriticalSection& section)
        : m_bArmed(true), m_bLocked(section.Lock(INFINITE)), m_pObject(&section), m_pSection(&section) {}
    ~CMyAutoLock() {
        // A failed Lock (a timed-out or failed wait) must not be balanced by an Unlock.
        if (!m_bArmed || !m_bLocked) return;
        if (m_pSection) m_pSection->Unlock(0);
        else if (m_pObject) Release();
    }
    CMyAutoLock(const CMyAutoLock&) = delete;
    CMyAutoLock& operator=(const CMyAutoLock&) = delete;

    bool IsLocked() const { return m_bLocked; }

private:
    bool m_bArmed = false;
    bool m_bLocked = false;
    CMySyncObject* m_pObject = nullptr;
    CMyCriticalSection* m_pSection = nullptr;

    void Release();
};
