#include "core/MyCriticalSection.h"

bool CMyCriticalSection::Lock(DWORD) {
    m_section.lock();
    return true;
}

bool CMyCriticalSection::Unlock(LONG) {
    m_section.unlock();
    return true;
}
