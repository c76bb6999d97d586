// The demo broker's products. The market feed and the trading gateway both take product ids,
// codes, decimals, spreads and sessions from this one table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SimProduct {
    const char* source;     // quote-side product key text, e.g. "101"
    const char* code;       // dictionary code, e.g. "XAUUSD"
    const char* nameZh;     // UTF-8
    const char* nameTw;
    const char* nameEn;
    int decimals;
    std::uint32_t marketKey;  // three bytes; the third is the product class
    double basePrice;
    double dailyVolatility;   // fraction of the price
    int spreadPoints;         // Buy minus Sell in points
    int contractSize;
    std::uint16_t sessionStart;  // minutes after midnight, market time; equal start and end = full day
    std::uint16_t sessionEnd;
    std::uint32_t marginPerLot;  // US dollars a lot holds as margin (the symbol's initial margin)
};

const std::vector<SimProduct>& Products();
// The packed product id of a key text: up to four ASCII characters, low byte first ("101" is 0x313031).
std::int32_t PackProductId(const char* source);
const SimProduct* FindProduct(std::int32_t productId);
const SimProduct* FindProductByCode(const std::string& code);

}  // namespace sim
