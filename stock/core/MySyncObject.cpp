/*
 * Lock forwards to the handle's Wait, and fails immediately without one.
 */
#include "core/MySyncObject.h"

CMySyncObject::~CMySyncObject() = default;

bool CMySyncObject::Lock(DWORD timeoutMs) {
    return m_hObject ? m_hObject->Wait(timeoutMs) : false;
}
