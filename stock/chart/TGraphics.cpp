/*
 * Draws a soft-edged line by stepping one pixel at a time along its longer axis and sharing the
 * colour between the two pixels that straddle the exact position on the other axis. DrawLine sets
 * the end pixels at full colour and has Blend mix those in between. Pixels off the buffer are
 * skipped one by one, so a line may start or end outside it.
 */
#include "chart/TGraphics.h"

#include <cstdlib>

namespace {

struct Rgb {
    float r, g, b;
};

std::uint32_t Blend(std::uint32_t old, const Rgb& c, float f) {
    // The old pixel keeps share f, the line colour 1 - f; each product is truncated on its own.
    const float keep = f, take = 1.0f - f;
    const auto ch = [&](int shift, float line) {
        const float o = static_cast<float>((old >> shift) & 0xFF);
        int v = static_cast<int>(o * keep) + static_cast<int>(line * take);
        if (v > 255) v = 255;
        if (v < 0) v = 0;
        return static_cast<std::uint32_t>(v) << shift;
    };
    return ch(16, c.r) | ch(8, c.g) | ch(0, c.b);
}

}  // namespace

void CTGraphics::DrawLine(int x1, int y1, int x2, int y2, COLORREF colour) {
    if (!m_pBits || m_nWidth <= 0 || m_nHeight <= 0) return;
    // COLORREF keeps red in the low byte and the buffer keeps it in bits 16 to 23, so red and blue
    // change places.
    const std::uint32_t pixel = (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    const Rgb c{static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
                static_cast<float>((colour >> 16) & 0xFF)};
    x1 += m_nOffsetX;
    x2 += m_nOffsetX;
    y1 += m_nOffsetY;
    y2 += m_nOffsetY;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; };
    auto at = [&](int x, int y) -> std::uint32_t& {
        return m_pBits[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x)];
    };
    if (inside(x1, y1)) at(x1, y1) = pixel;
    if (inside(x2, y2)) at(x2, y2) = pixel;
    const int dx = x2 - x1, dy = y2 - y1;
    if (std::abs(dy) < std::abs(dx)) {
        int xs = x1, ys = y1, xl = x2;
        if (x2 < x1) {
            xs = x2;
            ys = y2;
            xl = x1;
        }
        const float k = static_cast<float>(dy) / static_cast<float>(dx);
        float p = static_cast<float>(ys);
        for (int x = xs + 1; x <= xl - 1; ++x) {
            p += k;
            // Skipped only after p has moved on, so the line enters the buffer at the right
            // height.
            if (x < 0) continue;
            if (x >= m_nWidth) break;
            const int n = static_cast<int>(p);
            const float f = p - static_cast<float>(n);
            // From (0,0) to (4,1) k is 0.25; at x 1 the pixel in row 0 takes 0.75 of the line
            // colour and the one in row 1 takes 0.25.
            if (n >= 0 && n < m_nHeight) at(x, n) = Blend(at(x, n), c, f);
            if (n + 1 >= 0 && n + 1 < m_nHeight) at(x, n + 1) = Blend(at(x, n + 1), c, 1.0f - f);
        }
    } else {
        // dy 0 here means dx is 0 too: the line is one point, already set, and k would divide by
        // zero.
        if (dy == 0) return;
        int xs = x1, ys = y1, yl = y2;
        if (y2 < y1) {
            xs = x2;
            ys = y2;
            yl = y1;
        }
        const float k = static_cast<float>(dx) / static_cast<float>(dy);
        float p = static_cast<float>(xs);
        for (int y = ys + 1; y <= yl - 1; ++y) {
            p += k;
            if (y < 0) continue;
            if (y >= m_nHeight) break;
            const int n = static_cast<int>(p);
            const float f = p - static_cast<float>(n);
            if (n >= 0 && n < m_nWidth) at(n, y) = Blend(at(n, y), c, f);
            if (n + 1 >= 0 && n + 1 < m_nWidth) at(n + 1, y) = Blend(at(n + 1, y), c, 1.0f - f);
        }
    }
}
