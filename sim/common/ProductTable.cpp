/*
 * Holds the product table and the lookups over it. The table is built on first use and never
 * changes afterwards, so the pointers the lookups return stay valid while the program runs and can
 * be read from several threads without a lock. A product is found by the packed form of its key
 * text or by its exact code; both searches walk the table from the top and return null when
 * nothing matches.
 */
#include "sim/common/ProductTable.h"

namespace sim {

namespace {
// The product class sits in the top byte, 0x08 for these five and 0x01 for the funds; the lower
// bytes tell the markets of a class apart.
constexpr std::uint32_t kMetals = 0x080301, kForex = 0x080302, kEnergy = 0x080303, kContracts = 0x080304,
                        kIndices = 0x080305;
// Exchange-traded funds: a class that trades in shares, so its ticks carry a volume.
constexpr std::uint32_t kFunds = 0x010306;
constexpr std::uint16_t kDay = 18 * 60;  // the trading day starts at 18:00 market time
}  // namespace

const std::vector<SimProduct>& Products() {
    static const std::vector<SimProduct> table = {
        {"101", "XAUUSD", "现货黄金", "現貨黃金", "Spot Gold", 2, kMetals, 1950.0, 0.010, 40, 100, kDay, kDay, 2000},
        {"102", "XAGUSD", "现货白银", "現貨白銀", "Spot Silver", 3, kMetals, 23.5, 0.015, 30, 5000, kDay, kDay, 1200},
        {"103", "XPTUSD", "现货铂金", "現貨鉑金", "Spot Platinum", 2, kMetals, 950.0, 0.012, 150, 100, kDay, kDay, 1000},
        {"104", "XPDUSD", "现货钯金", "現貨鈀金", "Spot Palladium", 2, kMetals, 1200.0, 0.015, 250, 100, kDay, kDay, 1200},
        {"121", "USDCNY", "美元人民币", "美元人民幣", "USD/CNY", 4, kForex, 7.18, 0.002, 30, 100000, kDay, kDay, 1000},
        {"201", "EURUSD", "欧元美元", "歐元美元", "EUR/USD", 5, kForex, 1.085, 0.004, 15, 100000, kDay, kDay, 1100},
        {"202", "GBPUSD", "英镑美元", "英鎊美元", "GBP/USD", 5, kForex, 1.265, 0.005, 20, 100000, kDay, kDay, 1300},
        {"203", "USDJPY", "美元日元", "美元日圓", "USD/JPY", 3, kForex, 148.5, 0.005, 18, 100000, kDay, kDay, 1000},
        {"204", "AUDUSD", "澳元美元", "澳元美元", "AUD/USD", 5, kForex, 0.655, 0.006, 18, 100000, kDay, kDay, 700},
        {"205", "USDCHF", "美元瑞郎", "美元瑞郎", "USD/CHF", 5, kForex, 0.88, 0.005, 20, 100000, kDay, kDay, 1000},
        {"206", "EURJPY", "欧元日元", "歐元日圓", "EUR/JPY", 3, kForex, 161.2, 0.006, 25, 100000, kDay, kDay, 1100},
        {"301", "CLWTI", "美原油", "美原油", "WTI Crude Oil", 2, kEnergy, 78.5, 0.020, 5, 1000, kDay, kDay, 800},
        {"302", "NGAS", "天然气", "天然氣", "Natural Gas", 3, kEnergy, 2.65, 0.030, 8, 10000, kDay, kDay, 300},
        {"401", "USDX", "美元指数", "美元指數", "US Dollar Index", 3, kContracts, 104.2, 0.004, 30, 1000, kDay, kDay, 1000},
        {"402", "LLG", "伦敦金", "倫敦金", "Loco London Gold", 2, kContracts, 1950.0, 0.010, 50, 100, kDay, kDay, 2000},
        {"501", "HK50", "香港50", "香港50", "HK50", 1, kIndices, 17500.0, 0.012, 10, 10, kDay, kDay, 200},
        {"502", "SP500", "标普500", "標普500", "SP500", 1, kIndices, 4700.0, 0.010, 6, 10, kDay, kDay, 500},
        {"503", "DJ30", "道琼斯", "道瓊斯", "DJ30", 1, kIndices, 37000.0, 0.009, 30, 10, kDay, kDay, 3700},
        {"504", "JPN225", "日经225", "日經225", "JPN225", 0, kIndices, 33000.0, 0.012, 10, 10, kDay, kDay, 300},
        // New products go last: the gateway numbers its symbols in this order.
        {"601", "GLD", "黄金ETF", "黃金ETF", "Gold ETF", 2, kFunds, 180.0, 0.010, 5, 100, kDay, kDay, 1800},
    };
    return table;
}

// Packing stops at the terminator or after four characters, so keys must differ within their first
// four. "601" gives 0x36 | 0x30 << 8 | 0x31 << 16 = 0x313036. The step through unsigned char keeps
// a byte above 0x7F from spreading its sign into the higher bytes.
std::int32_t PackProductId(const char* source) {
    std::uint32_t id = 0;
    for (int i = 0; i < 4 && source[i]; ++i) id |= static_cast<std::uint32_t>(static_cast<unsigned char>(source[i])) << (8 * i);
    return static_cast<std::int32_t>(id);
}

// Packs each row's key afresh and compares it with the id; the first match wins, so source keys
// must stay unique.
const SimProduct* FindProduct(std::int32_t productId) {
    for (const auto& p : Products())
        if (PackProductId(p.source) == productId) return &p;
    return nullptr;
}

const SimProduct* FindProductByCode(const std::string& code) {
    for (const auto& p : Products())
        if (code == p.code) return &p;
    return nullptr;
}

}  // namespace sim
