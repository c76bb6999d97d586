/*
 * Decodes a GIF animation frame by frame from memory into palette indices, a mask of covered
 * pixels and a 32-bit bitmap. Open checks the header and reads the global colours; each NextFrame
 * walks the blocks to the next image and has DecodeImage draw it over the picture so far; Draw
 * shows the current state, and Rewind returns to the first block. All parsing moves the one read
 * position pos. Only a pointer to the data is kept, so the buffer must outlive the decoding.
 */
#include "controls/GifDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/Dc.h"

namespace {
constexpr long long kMaxPixels = 4096LL * 4096LL;
// Interlaced rows come in four passes: 0, 8, 16 and so on, then 4, 12, then 2, 6, 10, then 1, 3,
// 5.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

int Millis() {
    using namespace std::chrono;
    // Only differences of this value are used, and a steady clock keeps them right when the system
    // time is changed.
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

GifDecoder* GifDecoder::Create() {
    // Out of memory gives the caller null instead of an exception.
    auto* d = new (std::nothrow) GifDecoder;
    return d;
}

void GifDecoder::Reset(GifDecoder* d) {
    if (!d) return;
    Free(d);
    d->version = 0;
    d->file = nullptr;
    d->size = d->pos = d->firstBlock = 0;
    d->width = d->height = d->background = 0;
    d->frame = RECT{};
    d->interlaced = false;
    d->row = d->col = d->pass = 0;
    d->disposal = d->previousDisposal = 0;
    d->transparent = false;
    d->transparentIndex = d->delay = 0;
    d->previousFrame = RECT{};
    d->clearCode = 256;
    std::memset(d->palette, 0, sizeof d->palette);
}

void GifDecoder::Free(GifDecoder* d) {
    if (!d) return;
    d->bitmap.DeleteObject();
    // bits points into the bitmap's own memory, so it must not outlast the bitmap.
    d->bits = nullptr;
    d->hasPicture = false;
    d->pixels.clear();
    d->mask.clear();
    d->backup.clear();
}

bool GifDecoder::MakePicture() {
    // Both the global and a local colour table ask for the picture; the first success makes it and
    // later calls change nothing.
    if (hasPicture) return true;
    if (width <= 0 || height <= 0) return false;
    // A picture larger than any animation we show is refused rather than allocated.
    if (static_cast<long long>(width) * height > kMaxPixels) return false;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Each pixel starts as the background index with mask 0, meaning that no frame has drawn it
    // yet.
    pixels.assign(n, static_cast<std::uint8_t>(background));
    mask.assign(n, 0);
    backup.assign(n, 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first. As 32-bit rows have no padding, y * width + x is
    // then the same pixel in bits, pixels and mask.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    if (!bitmap.CreateDIBSection(&info, &p) || !p) {
        // Emptied again so that a failed attempt holds no memory; hasPicture stays false and a
        // later call may retry.
        pixels.clear();
        mask.clear();
        backup.clear();
        return false;
    }
    bits = static_cast<std::uint32_t*>(p);
    hasPicture = true;
    RefreshBitmap(RECT{0, 0, width, height});
    return true;
}

// Reads without a bounds check: callers first make sure that entries * 3 bytes remain.
void GifDecoder::ReadColourTable(int entries, bool local) {
    for (int i = 0; i < entries; ++i) {
        RGBQUAD q{};
        q.rgbRed = file[pos];
        q.rgbGreen = file[pos + 1];
        q.rgbBlue = file[pos + 2];
        pos += 3;
        palette[i] = q;
    }
    (void)local;
}

BOOL GifDecoder::Open(GifDecoder* d, const std::uint8_t* data, std::size_t size) {
    // The signature takes 6 bytes and the screen description 7, all of them read below.
    if (!d || !data || size < 13) return FALSE;
    char sig[7] = {};
    for (int i = 0; i < 6; ++i) sig[i] = static_cast<char>(std::tolower(data[i]));
    int version = 0;
    if (std::memcmp(sig, "gif87a", 6) == 0) version = 87;
    else if (std::memcmp(sig, "gif89a", 6) == 0) version = 89;
    else return FALSE;
    Free(d);
    Reset(d);
    d->version = version;
    d->file = data;
    d->size = size;
    // Sizes are stored low byte first: 0x40, 0x01 is 320.
    d->width = data[6] | data[7] << 8;
    d->height = data[8] | data[9] << 8;
    const int flags = data[10];
    d->background = data[11];
    d->pos = 13;
    if (flags & 0x80) {
        // The low three bits give the table size: 0 means 2 colours, 7 means 256 colours in 768
        // bytes.
        const int entries = 1 << (1 + (flags & 7));
        if (d->pos + static_cast<std::size_t>(entries) * 3 > size) return FALSE;
        d->ReadColourTable(entries, false);
        // Without a global table there is no picture yet; DecodeImage makes it when an image
        // brings its own colours.
        d->MakePicture();
    }
    d->firstBlock = d->pos;
    return TRUE;
}

void GifDecoder::Rewind(GifDecoder* d) {
    if (!d) return;
    d->pos = d->firstBlock;
    // Otherwise the last frame's disposal would be carried out before the first frame of the new
    // round.
    d->previousDisposal = 0;
    d->disposal = 0;
    d->transparent = false;
    if (d->hasPicture) {
        std::fill(d->pixels.begin(), d->pixels.end(), static_cast<std::uint8_t>(d->background));
        std::fill(d->mask.begin(), d->mask.end(), 0);
        d->RefreshBitmap(RECT{0, 0, d->width, d->height});
    }
}

// Takes the next codeSize bits, lowest first, joining codes that run across bytes or sub-blocks.
// With 9 bits, the bytes 0x00, 0x03 give code 256 and leave 7 bits holding 1. The result is -1
// when the data runs out or at the empty sub-block that closes the image; the latter also sets
// dataEnded, so that DecodeImage does not skip any further.
int GifDecoder::ReadCode() {
    while (bitCount < codeSize) {
        if (blockLeft == 0) {
            if (pos >= size) return -1;
            blockLeft = file[pos++];
            if (blockLeft == 0) {
                dataEnded = true;
                return -1;
            }
        }
        if (pos >= size) return -1;
        bitBuffer |= static_cast<std::uint32_t>(file[pos++]) << bitCount;
        bitCount += 8;
        --blockLeft;
    }
    const int code = static_cast<int>(bitBuffer & ((1u << codeSize) - 1));
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    return code;
}

void GifDecoder::PutPixel(int index) {
    // Pass 4 marks a full frame; surplus pixels are dropped.
    if (pass >= 4) return;
    const int x = frame.left + col;
    const int y = frame.top + row;
    // A pixel outside the picture is not stored, but the position below still advances, or the
    // rest of the frame would shift.
    if (x >= 0 && x < width && y >= 0 && y < height) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        if (transparent) {
            // A transparent pixel leaves both the earlier index and its mask as they were.
            if (index != transparentIndex) {
                pixels[at] = static_cast<std::uint8_t>(index);
                mask[at] = 1;
            }
        } else {
            // An opaque pixel is written as well: the mask tells what the frames have covered.
            pixels[at] = static_cast<std::uint8_t>(index);
            mask[at] = 1;
        }
    }
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    if (++col < w) return;
    col = 0;
    if (!interlaced) {
        if (++row >= h) pass = 4;
        return;
    }
    row += kPassStep[pass];
    // A loop, since short frames can skip whole passes. With h 3, row 0 is followed by 8, then 4,
    // both too large, and then 2 in the third pass.
    while (row >= h) {
        if (++pass >= 4) return;
        row = kPassStart[pass];
    }
}

void GifDecoder::RefreshBitmap(const RECT& area) {
    if (!bits) return;
    const int l = std::max(0, static_cast<int>(area.left));
    const int t = std::max(0, static_cast<int>(area.top));
    const int r = std::min(width, static_cast<int>(area.right));
    const int b = std::min(height, static_cast<int>(area.bottom));
    for (int y = t; y < b; ++y) {
        for (int x = l; x < r; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            const RGBQUAD& q = palette[pixels[at]];
            // The top byte is the alpha, 0 where no frame has drawn; the colour is written even
            // there, which is why Draw makes a masked copy.
            bits[at] = static_cast<std::uint32_t>(mask[at] ? 0xFF000000u : 0u) | static_cast<std::uint32_t>(q.rgbRed) << 16 |
                       static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
        }
    }
}

// Expects pos just behind the image's 0x2C byte. The previous frame's disposal is carried out
// first, then this frame's area is saved if needed, and only then are pixels decoded.
bool GifDecoder::DecodeImage() {
    if (pos + 9 > size) return false;
    const int left = file[pos] | file[pos + 1] << 8;
    const int top = file[pos + 2] | file[pos + 3] << 8;
    const int w = file[pos + 4] | file[pos + 5] << 8;
    const int h = file[pos + 6] | file[pos + 7] << 8;
    const int flags = file[pos + 8];
    pos += 9;
    interlaced = (flags & 0x40) != 0;
    if (flags & 0x80) {
        const int entries = 1 << (1 + (flags & 7));
        if (pos + static_cast<std::size_t>(entries) * 3 > size) return false;
        ReadColourTable(entries, true);
        MakePicture();
    }
    // Fails when neither a global nor a local table has led to a picture.
    if (!hasPicture || pos >= size) return false;

    // What the previous frame asked to happen once it had been shown.
    if (previousDisposal == 2) {
        std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(background));
        std::fill(mask.begin(), mask.end(), 0);
    } else if (previousDisposal == 3) {
        // Puts back the indices saved before the previous frame was drawn, cut to the part of that
        // frame inside the picture.
        for (int y = std::max(0, static_cast<int>(previousFrame.top)); y < std::min(height, static_cast<int>(previousFrame.bottom)); ++y) {
            const int x0 = std::max(0, static_cast<int>(previousFrame.left));
            const int x1 = std::min(width, static_cast<int>(previousFrame.right));
            if (x1 <= x0) continue;
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0);
            std::memcpy(&pixels[at], &backup[at], static_cast<std::size_t>(x1 - x0));
        }
    }
    frame = RECT{left, top, left + w, top + h};
    // Saved after the previous disposal and before the first new pixel, so the backup is what must
    // reappear after this frame.
    if (disposal == 3) {
        for (int y = std::max(0, top); y < std::min(height, top + h); ++y) {
            const int x0 = std::max(0, left);
            const int x1 = std::min(width, left + w);
            if (x1 <= x0) continue;
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0);
            std::memcpy(&backup[at], &pixels[at], static_cast<std::size_t>(x1 - x0));
        }
    }
    row = col = 0;
    // An empty frame starts as full, so PutPixel ignores whatever its data holds.
    pass = (w <= 0 || h <= 0) ? 4 : 0;

    // LZW.
    minCodeSize = file[pos++];
    // The limit of 11 keeps the starting code size within the 12 bits that codes may reach.
    if (minCodeSize < 1 || minCodeSize > 11) minCodeSize = std::clamp(minCodeSize, 1, 11);
    // For 8-bit pixels: clear code 256, end code 257, first free entry 258, codes of 9 bits, limit
    // 512.
    clearCode = 1 << minCodeSize;
    endCode = clearCode + 1;
    nextCode = clearCode + 2;
    codeSize = minCodeSize + 1;
    codeLimit = 1 << codeSize;
    bitBuffer = 0;
    bitCount = 0;
    blockLeft = 0;
    dataEnded = false;
    for (int i = 0; i < clearCode; ++i) {
        prefix[i] = 0xFFFF;
        suffix[i] = static_cast<std::uint8_t>(i);
        first[i] = static_cast<std::uint8_t>(i);
    }
    int old = -1;
    for (;;) {
        const int code = ReadCode();
        if (code < 0 || code == endCode) break;
        if (code == clearCode) {
            // The old entries need no erasing: codes above nextCode are refused, and each entry is
            // rewritten before it can be used again.
            nextCode = clearCode + 2;
            codeSize = minCodeSize + 1;
            codeLimit = 1 << codeSize;
            old = -1;
            continue;
        }
        int sp = 0;
        int cur = code;
        // The first code after a clear has no predecessor, so it draws one pixel and adds no
        // entry.
        if (old < 0) {
            if (code >= clearCode) break;  // bad data: the first code must be a literal
            PutPixel(code);
            old = code;
            continue;
        }
        if (code > nextCode || (code == nextCode && nextCode >= 4096)) break;  // bad data
        // This code names the entry about to be made: the previous string plus its own first
        // pixel. After 256 and 5, code 258 pushes 5 and then walks old, which draws 5, 5. The
        // extra pixel is pushed first because the stack empties backwards.
        if (code == nextCode) {
            stack[sp++] = first[old];
            cur = old;
        }
        // The chain runs from a string's last pixel to its first, and the stack turns it round. It
        // ends at a literal, so the prefix of a literal is never followed.
        while (cur >= clearCode && sp < 4096) {
            stack[sp++] = suffix[cur];
            cur = prefix[cur];
        }
        stack[sp++] = static_cast<std::uint8_t>(cur);
        const std::uint8_t head = static_cast<std::uint8_t>(cur);
        while (sp > 0) PutPixel(stack[--sp]);
        if (nextCode < 4096) {
            // The new entry is the previous string with the first pixel of the current one. At
            // 4096 entries the table stays as it is until a clear code.
            prefix[nextCode] = static_cast<std::uint16_t>(old);
            suffix[nextCode] = head;
            first[nextCode] = first[old];
            ++nextCode;
            // When nextCode reaches 512, the next code is read with 10 bits; growth ends at 12.
            if (nextCode >= codeLimit && codeSize < 12) {
                ++codeSize;
                codeLimit = 1 << codeSize;
            }
        }
        old = code;
    }
    // Skip what is left of the data sub-blocks up to the next block.
    if (!dataEnded) {
        while (pos < size) {
            const int n = file[pos++];
            if (n == 0) break;
            pos += static_cast<std::size_t>(n);
        }
        // A length byte near the end can carry pos past the data.
        if (pos > size) pos = size;
    }
    // Set before the repaint below, which already uses this colour.
    if (transparent) palette[transparentIndex] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    previousDisposal = disposal;
    previousFrame = frame;
    // The whole picture, since a new colour table or a disposal can change pixels outside this
    // frame.
    RefreshBitmap(RECT{0, 0, width, height});
    return true;
}

// Gives -1 when no further frame can be read and 0 when decoding failed before any picture
// existed; a decoded frame never gives 0. To repeat the animation the caller must call Rewind.
int GifDecoder::NextFrame(GifDecoder* d) {
    if (!d || !d->file) return -1;
    const int started = Millis();
    bool control = false;
    for (;;) {
        if (d->pos >= d->size) return -1;
        const std::uint8_t b = d->file[d->pos];
        if (b == 0x21) {
            if (d->pos + 2 > d->size) return -1;
            const std::uint8_t label = d->file[d->pos + 1];
            d->pos += 2;
            if (label == 0xF9) {
                // Size byte, flags, two delay bytes, transparent index and closing zero.
                if (d->pos + 6 > d->size) return -1;
                const int blockSize = d->file[d->pos];
                const int flags = d->file[d->pos + 1];
                d->delay = d->file[d->pos + 2] | d->file[d->pos + 3] << 8;
                d->transparentIndex = d->file[d->pos + 4];
                d->transparent = (flags & 1) != 0;
                // Flags of 0x09 mean transparency on and disposal 2.
                d->disposal = (flags >> 2) & 7;
                // Lands on the closing zero when the size is right, so the loop below ends at
                // once.
                d->pos += static_cast<std::size_t>(blockSize) + 1;
                control = true;
            }
            // Skip the rest of the extension sub-block by sub-block.
            while (d->pos < d->size) {
                const int n = d->file[d->pos++];
                if (n == 0) break;
                d->pos += static_cast<std::size_t>(n);
            }
            continue;
        }
        // pos stays on this byte, so further calls give -1 again.
        if (b != 0x2C) return -1;  // the trailer, or data we cannot read
        ++d->pos;
        break;
    }
    if (!control) {
        // A frame of its own: no transparency, no disposal of its own.
        d->transparent = false;
        d->disposal = 0;
        d->delay = 1;
    }
    if (!d->DecodeImage()) {
        if (!d->hasPicture) return 0;
        return -1;
    }
    const int delay = d->delay == 0 ? 1 : d->delay;
    const int total = delay + (Millis() - started);
    return total == 0 ? 1 : total;
}

// Draws over the target with the uncovered pixels left out when ownerDraw is set, and as an opaque
// picture otherwise. right and bottom count only when stretching.
void GifDecoder::Draw(GifDecoder* d, CDC* dc, BOOL ownerDraw, BOOL stretch, int left, int top, int right, int bottom) {
    if (!d || !dc || !d->hasPicture) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&d->bitmap);
    if (ownerDraw) {
        // Only the pixels written so far cover what is there: a premultiplied copy in which the
        // others are fully transparent.
        CBitmap masked;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = d->width;
        info.bmiHeader.biHeight = -d->height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        if (masked.CreateDIBSection(&info, &p) && p) {
            auto* out = static_cast<std::uint32_t*>(p);
            const std::size_t n = d->pixels.size();
            // Blending adds the source colour as it stands, so an uncovered pixel must be zero in
            // its colour too, not just in its alpha.
            for (std::size_t i = 0; i < n; ++i) out[i] = d->mask[i] ? d->bits[i] : 0u;
            CDC src;
            src.CreateCompatibleDC(dc);
            CBitmap* prev = src.SelectObject(&masked);
            BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            // Stretched over the target when asked, as the opaque picture is.
            const int w = stretch ? right - left : d->width, h = stretch ? bottom - top : d->height;
            dc->AlphaBlend(left, top, w, h, &src, 0, 0, d->width, d->height, bf);
            if (prev) src.SelectObject(prev);
        }
    } else if (stretch) {
        dc->StretchBlt(left, top, right - left, bottom - top, &mem, 0, 0, d->width, d->height, SRCCOPY);
    } else {
        dc->BitBlt(left, top, d->width, d->height, &mem, 0, 0, SRCCOPY);
    }
    // The bitmap belongs to the decoder and must leave this DC, or it could not be selected at the
    // next call or deleted by Free.
    if (old) mem.SelectObject(old);
}
