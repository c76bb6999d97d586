// Pictures come from outside (advertisement images, files under the program folder): decoding
// any bytes must fail cleanly or give frames that can be walked and their delays read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GdiPlus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromMemory(data, size));
    if (!img || img->GetLastStatus() != Gdiplus::Ok) return 0;
    Gdiplus::GUID dim;
    if (img->GetFrameDimensionsList(&dim, 1) != Gdiplus::Ok) return 0;
    const unsigned frames = img->GetFrameCount(&dim);
    for (unsigned i = 0; i < frames && i < 64; ++i) {
        img->SelectActiveFrame(&dim, i);
        (void)img->GetWidth();
    }
    const unsigned bytes = img->GetPropertyItemSize(Gdiplus::PropertyTagFrameDelay);
    if (bytes) {
        std::vector<std::uint8_t> buffer(bytes);
        img->GetPropertyItem(Gdiplus::PropertyTagFrameDelay, bytes,
                             reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data()));
    }
    return 0;
}
