// A memory DC drawing on a 32-bit top-down DIB section whose bytes the tests read directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Dc.h"

// A 32-bit top-down DIB section of w x h pixels; its bytes in *bits.
inline bool CreateTopDownDib32(CBitmap& bmp, int w, int h, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bmp.CreateDIBSection(&bi, bits) != FALSE;
}

struct DibCanvas {
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    std::uint8_t* bits = nullptr;
    int w, h;

    DibCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
        void* p = nullptr;
        EXPECT_TRUE(CreateTopDownDib32(bmp, w, h, &p));
        bits = static_cast<std::uint8_t*>(p);
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    ~DibCanvas() { dc.SelectObject(old); }

    // The pixel as a COLORREF read from the raw bytes (B, G, R, X in memory).
    COLORREF At(int x, int y) const {
        const std::uint8_t* p = bits + (static_cast<std::size_t>(y) * w + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }
    std::vector<std::uint32_t> Snapshot() const {
        std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
        std::memcpy(v.data(), bits, v.size() * 4);
        for (auto& px : v) px &= 0x00FFFFFF;
        return v;
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += At(x, y) == c;
        return n;
    }
    // Bounding box of pixels that differ from c; empty rect when none.
    CRect InkBox(COLORREF background) const {
        CRect r(w, h, -1, -1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right < 0) return CRect();
        return r;
    }
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
