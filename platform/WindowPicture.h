// What a person would see of a window: the window and its visible children painted offscreen,
// for tests that look at colours at chosen points and keep pictures as artefacts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

namespace platform {

struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB rows
    // COLORREF at (x, y); CLR_INVALID outside.
    COLORREF At(int x, int y) const;
    bool SavePng(const std::string& path) const;
};

// Paints now (WM_ERASEBKGND, WM_PAINT of the window and its children) and returns the picture.
WindowPicture PaintWindowPicture(HWND hWnd);

}  // namespace platform
