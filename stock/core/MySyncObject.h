// Base of the program's lock wrappers: a waitable handle and the Lock/Unlock pair.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif

// A kernel-style object that can be waited on with a time-out (milliseconds, INFINITE waits forever).
class CMyWaitable {
public:
    virtual ~CMyWaitable() = default;
    virtual bool Wait(DWORD timeoutMs) = 0;
};

class CMySyncObject {
public:
    CMySyncObject() = default;
    CMySyncObject(const CMySyncObject&) = delete;
    CMySyncObject& operator=(const CMySyncObject&) = delete;
    virtual ~CMySyncObject();

    // Waits on the handle; true only when the wait succeeded within the time-out.
    virtual bool Lock(DWORD timeoutMs = INFINITE);
    virtual bool Unlock(LONG count) = 0;

    bool HasHandle() const { return m_hObject != nullptr; }

protected:
    std::unique_ptr<CMyWaitable> m_hObject;  // null when the object has no kernel object
};
