// Renders a window with its children the way a person would see it, without a screen: used by
// UI tests (QT_QPA_PLATFORM=offscreen) and for looking at what the program shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

namespace platform {

struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // row-major, 0x00RRGGBB

    bool Empty() const { return width <= 0 || height <= 0; }
    // The pixel as a COLORREF (CLR_INVALID outside the image).
    COLORREF Pixel(int x, int y) const;
    // How many pixels of the rectangle (client coordinates, right/bottom excluded) have this colour.
    int CountColour(const RECT& area, COLORREF colour) const;
};

// Paints the window (shown or not) and its visible children into an image of its client area.
bool RenderWindow(HWND hWnd, WindowImage& out);
// The open list of a combo box, as it shows below the box; false when the list is closed.
bool RenderDroppedList(HWND combo, WindowImage& out);
// The window's own client image as the paints so far left it, without painting it again (what
// repaints of only the changed parts add up to).
bool KeptWindowImage(HWND hWnd, WindowImage& out);
// The same, written as a PNG file; false (logged) when the window is stale or the file cannot be
// written.
bool RenderWindowToPng(HWND hWnd, const std::string& path);

// The whole screen as a person sees it: the display's picture where the window system gives one,
// otherwise the program's visible top-level windows drawn at their places on a black screen.
bool RenderScreen(WindowImage& out);
// The display's colour depth in bits per pixel.
int ScreenDepth();

}  // namespace platform
