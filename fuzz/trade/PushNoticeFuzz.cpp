// Feeds arbitrary text to the reader of pushed notices: it must never fail, and a notice read
// without "data" must come out empty.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Gold/GoldTrader/PushNotice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PushNotice notice;
    notice.title = u"left over";
    const bool hasData = ParsePushNotice(std::string_view(reinterpret_cast<const char*>(data), size), notice);
    if (!hasData && (!notice.title.IsEmpty() || notice.dataId != 0 || notice.language != 0)) std::abort();
    if (notice.language < 0 || notice.language > 2) std::abort();
    return 0;
}
