// Feeds arbitrary bytes to the login's reading of a server-list reply: the result is one of the
// five codes, and success always comes with both kinds of server.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dlg/DlgLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<TestedServer> trade, market;
    const int r = CDlgLogin::ParseServerReply(std::string(reinterpret_cast<const char*>(data), size), trade, market);
    if (r < 0 || r > 4) std::abort();
    if (r == 0 && (trade.empty() || market.empty())) std::abort();
    return 0;
}
