// Feeds arbitrary bodies to the reader of the configuration centre's web-login reply: it must
// never fail, and a body that is not a JSON object must give nothing at all.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Gold/GoldTrader/ConfigCenterReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConfigCenterReply r = ParseConfigCenterReply(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.json && (!r.mobilePhone.IsEmpty() || !r.demoCustomerNumber.IsEmpty() || !r.errorCode.IsEmpty() ||
                    !r.errorMessage.IsEmpty()))
        std::abort();
    return 0;
}
