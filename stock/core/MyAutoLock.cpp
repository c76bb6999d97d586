#include "core/MyAutoLock.h"

CMyAutoLock::CMyAutoLock(CMySyncObject* object) : m_bArmed(true), m_pObject(object) {
    m_bLocked = m_pObject ? m_pObject->Lock(INFINITE) : false;
}

CMyAutoLock::~CMyAutoLock() {
    // A failed Lock (a timed-out or failed wait) must not be balanced by an Unlock.
    if (m_bArmed && m_bLocked && m_pObject) m_pObject->Unlock(0);
}
