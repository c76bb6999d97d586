// The time-zone file as the configuration reads it, followed by the lookups the data hub makes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CConfig* config = CConfig::GetInstance();
    config->ParseTimeZones(std::string(reinterpret_cast<const char*>(data), size));
    BYTE a, b, c, d;
    for (const char16_t* code : {u"EURUSD", u"XAUUSD", u"CL1805", u"B1", u"HK50", u"A", u""}) {
        config->FindSummerSession(code, 1, &a, &b, &c, &d);
        config->FindWinterSession(code, 5, &a, &b, &c, &d);
    }
    return 0;
}
