// Kit style files lie beside the program where anyone may replace them: any bytes must be read
// or refused cleanly, and a taken colour set must write back to the same colours.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/XTPSkinManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* ini : {"NormalBlue.ini", "Normalorange.ini", "Style"}) {
        XTPSkinColours c;
        std::string why;
        if (!CXTPSkinManager::ParseStyle(text, ini, c, why)) continue;
        XTPSkinColours again;
        if (!CXTPSkinManager::ParseStyle(CXTPSkinManager::FormatStyle("x", {{ini, c}}), ini, again, why) || !(again == c))
            __builtin_trap();
    }
    return 0;
}
