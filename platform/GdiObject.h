// Base of the drawing objects (pens, brushes, fonts, bitmaps, regions). An object owns one handle
// in the process-wide handle table; the handle stays usable by every DC that selected it even after
// the object is deleted, so deleting a selected object never leaves a DC drawing with freed state.
#pragma once

#include "platform/GdiTypes.h"

class CGdiObject {
public:
    CGdiObject();
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* out) const;
    BOOL UnrealizeObject() { return m_hObject != nullptr; }

    // The wrapper of a handle: the object that owns it, else a temporary one kept until the handle
    // is deleted. Null for an unknown handle.
    static CGdiObject* FromHandle(HGDIOBJ h);

    HGDIOBJ m_hObject = nullptr;

protected:
    // Takes a freshly created handle, deleting the previous one.
    BOOL Own(HGDIOBJ h);
};

// Stock objects, always valid, never deleted.
HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ h);
int GetObject(HGDIOBJ h, int size, void* out);
