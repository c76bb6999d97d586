// Scope guard around a guarded access: locks on construction, unlocks on every way out.
#pragma once

#include "core/MySyncObject.h"

class CMyAutoLock {
public:
    explicit CMyAutoLock(CMySyncObject* object);
    explicit CMyAutoLock(CMySyncObject& object) : CMyAutoLock(&object) {}
    ~CMyAutoLock();
    CMyAutoLock(const CMyAutoLock&) = delete;
    CMyAutoLock& operator=(const CMyAutoLock&) = delete;

    bool IsLocked() const { return m_bLocked; }

private:
    bool m_bArmed = false;
    bool m_bLocked = false;
    CMySyncObject* m_pObject = nullptr;
};
