// A decoder of GIF files (GIF87a and GIF89a, LZW): renders the frames one after another into a
// picture of the logical screen (colour indexes, the palette and a mask of the pixels written)
// and keeps a 32-bit bitmap of it for drawing. It reads from a file image it does not own and
// rejects what it cannot read without reading past the end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/GdiTypes.h"

class CDC;

struct GifDecoder {
    // Allocation and reset of the record; Free drops the bitmaps and buffers.
    static GifDecoder* Create();
    static void Reset(GifDecoder* d);
    static void Free(GifDecoder* d);

    // Opens the file image (kept by the caller while the decoder uses it); FALSE for a signature
    // other than GIF87a / GIF89a (any letter case) or a header that does not fit.
    static BOOL Open(GifDecoder* d, const std::uint8_t* data, std::size_t size);
    // Decodes the next frame: its display time in hundredths of a second (at least 1, plus the
    // milliseconds the decoding took), or -1 at the end of the data.
    static int NextFrame(GifDecoder* d);
    // Back to the first frame, the picture cleared to the background.
    static void Rewind(GifDecoder* d);
    // ownerDraw: only the pixels written so far are drawn over what is there; otherwise the
    // picture is copied, stretched into the rectangle when stretch is set.
    static void Draw(GifDecoder* d, CDC* dc, BOOL ownerDraw, BOOL stretch, int left, int top, int right, int bottom);

    int version = 0;  // 87 or 89
    const std::uint8_t* file = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::size_t firstBlock = 0;
    int width = 0;
    int height = 0;
    int background = 0;
    bool hasPicture = false;
    std::vector<std::uint8_t> pixels;  // colour indexes, width x height
    std::vector<std::uint8_t> mask;    // 1 where a pixel was written
    std::vector<std::uint8_t> backup;  // for disposal method 3
    RGBQUAD palette[256]{};
    CBitmap bitmap;  // 32-bit picture, alpha 255 where the mask is set
    std::uint32_t* bits = nullptr;

    // The frame in progress.
    RECT frame{};
    bool interlaced = false;
    int row = 0;
    int col = 0;
    int pass = 0;  // 0 .. 3; 4 = complete
    // From the last graphic control extension.
    int disposal = 0;
    bool transparent = false;
    int transparentIndex = 0;
    int delay = 0;
    int previousDisposal = 0;
    RECT previousFrame{};

    // LZW.
    int minCodeSize = 0;
    int clearCode = 256;
    int endCode = 257;
    int nextCode = 258;
    int codeSize = 9;
    int codeLimit = 512;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    int blockLeft = 0;
    bool dataEnded = false;
    std::uint16_t prefix[4096]{};
    std::uint8_t suffix[4096]{};
    std::uint8_t first[4096]{};
    std::uint8_t stack[4097]{};

private:
    bool MakePicture();
    void ReadColourTable(int entries, bool local);
    int ReadCode();
    void PutPixel(int index);
    bool DecodeImage();
    void RefreshBitmap(const RECT& area);
};
