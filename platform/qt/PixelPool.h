// Pixel memory for the pictures windows paint into, kept for the next picture.
#pragma once

#include <QImage>
#include <cstddef>

namespace platform::gdi {

// An image of the given size and format whose pixels are not initialised: the caller fills it.
// Its memory comes from the pictures freed last when one of fitting size is there, and goes back
// to them when the image's last copy is gone. Windows make a bitmap for every paint (a memory DC
// the size of the part painted) and a new one at every resize; fresh memory of that size comes
// from the system page by page, which cost more than the painting (a third of the test suite's
// processor time under the sanitizers).
QImage NewPooledImage(int width, int height, QImage::Format format);
inline QImage NewRgb32Image(int width, int height) { return NewPooledImage(width, height, QImage::Format_RGB32); }

// What the pool holds now: pictures and bytes (for tests).
struct PixelPoolContents {
    int buffers = 0;
    std::size_t bytes = 0;
};
PixelPoolContents PixelPoolNow();
// Frees the pictures the pool holds (a large window went; the next paints take fresh memory).
void EmptyPixelPool();

}  // namespace platform::gdi
