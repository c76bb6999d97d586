// The bridge records between quote products and trading symbols.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "outside/zpconnect/ZpRecords.h"
#include "platform/CString.h"

// One entry per trading symbol, owned by the trade store.
struct TradeProductEntry {
    std::string nameCode;          // the symbol's Name
    std::string sourceCode;        // the symbol's Source: the quote side's product key
    CString tradeCode;             // the symbol's DipName
    std::string tradeKey;          // the DipName as narrow text, made on first use by the repricing
    const KVZ3_DATA_SYMBOL* symbol = nullptr;  // held by CInterfaceSymbol; null when none
    std::int32_t productId = 0;    // the source code's first four bytes, little-endian
    std::list<KVZ3_CHICANG_INDENT*> rows;  // this product's position rows
    int rowCount = 0;
    double defaultLots = 1.0;      // the one-click lots: the fixed lot size when set, else ownLots
    double ownLots = 1.0;          // the product's own lots: its first preset, then the last traded
    double buy = 0;                // quote fields kept by the quote-driven updates
    double sell = 0;
    double last = 0;
    std::uint8_t quoted = 0;
    std::uint8_t requested = 0;
};

// A product's trading facts as every view asks for them.
struct ProductTradeInfo {
    int decimals = 2;
    int tradable = 0;              // 1 or 0
    int status = 0;                // the symbol's trade status, or a check result 404..407
    CString tradeCode;
    CString symbolName;
    CString productCode;
    int pointRatio = 1;
    int reserved = 0;
};

// Trade status of a symbol and the check results written besides it.
enum TradeStatusCode : int {
    TRADE_STATUS_NONE = 0,         // not tradable
    TRADE_STATUS_TRADABLE = 1,
    TRADE_STATUS_REFER = 2,        // reference quote only
    TRADE_STATUS_CLOSE_ONLY = 3,
    TRADE_CHECK_NO_SYMBOL = 404,
    TRADE_CHECK_OUT_OF_PERIOD = 405,
    TRADE_CHECK_TRADE_BREAK = 406,
    TRADE_CHECK_HOLIDAY = 407,
};

// Order-entry settings record: a product code and zeroed blocks the order windows fill.
struct SymbolSettingRecord {
    char code[24] = {};
    std::uint8_t blocks[4][16] = {};
    std::uint32_t values[4] = {};
};
void InitSymbolSettingRecord(SymbolSettingRecord& r);

// A product id packs up to four ASCII characters of its key, low byte first ("101" is 0x313031).
inline std::int32_t TradeKeyToProductId(const std::string& key) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < key.size() && key[i] != 0; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(key[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}
inline std::string TradeProductIdToKey(std::int32_t id) {
    std::string s;
    const auto v = static_cast<std::uint32_t>(id);
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((v >> (8 * i)) & 0xFF);
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}
