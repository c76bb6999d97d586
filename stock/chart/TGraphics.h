// Anti-aliased straight lines written straight into a 32-bit top-down pixel buffer (a drawing
// layer), two pixels per step with Wu's intensity split. Knows nothing of clip regions: it only
// keeps inside the buffer.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

class CTGraphics {
public:
    virtual ~CTGraphics() = default;

    // Window coordinates; the offsets place the window on the buffer. Pixels are 0x00RRGGBB.
    void DrawLine(int x1, int y1, int x2, int y2, COLORREF colour);

    std::uint32_t* m_pBits = nullptr;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nOffsetX = 0;
    std::int32_t m_nOffsetY = 0;
};
