// Pens: solid, dashed, dotted, null; cosmetic width 1 or wider geometric ones.
#pragma once

#include "platform/GdiObject.h"

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The constructors drop CreatePen's result. Code that must know whether the pen was made
    // should default-construct it and call CreatePen itself.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr) {
        CreatePen(style, width, brush, styleCount, styles);
    }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    // Only the x part of lopnWidth is used as the width; a null pointer gives FALSE.
    BOOL CreatePenIndirect(const LOGPEN* lp);
    int GetLogPen(LOGPEN* lp) const;
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN h);
};

HPEN CreatePen(int style, int width, COLORREF color);
