// The loading animation is a file beside the program: any bytes must decode to frames or stop
// cleanly, never read past the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy(data, data + size);  // exact bounds for the sanitizer
    GifDecoder* d = GifDecoder::Create();
    if (!d) return 0;
    if (GifDecoder::Open(d, copy.data(), copy.size())) {
        for (int i = 0; i < 32 && GifDecoder::NextFrame(d) >= 0; ++i) {}
        GifDecoder::Rewind(d);
        GifDecoder::NextFrame(d);
    }
    GifDecoder::Free(d);
    delete d;
    return 0;
}
