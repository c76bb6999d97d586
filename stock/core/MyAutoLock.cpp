/*
 * Waits without limit for the lock; a null object leaves m_bLocked false.
 */
#include "core/MyAutoLock.h"

CMyAutoLock::CMyAutoLock(CMySyncObject* object) : m_bArmed(true), m_pObject(object) {
    m_bLocked = m_pObject ? m_pObject->Lock(INFINITE) : false;
}

void CMyAutoLock::Release() { m_pObject->Unlock(0); }
