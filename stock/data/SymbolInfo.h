// A product of the symbol dictionary as every part of the terminal copies it out.
#pragma once

#include <cstdint>

#include "platform/CString.h"

struct SymbolInfo {
    std::int32_t nid = 0;             // product id
    std::uint8_t marketKey[4] = {};   // three key bytes and a zero byte; byte 2 is the class
    std::int32_t nLotSize = 0;        // the price decimals
    std::uint16_t ushPip = 0;
    std::uint8_t reserved = 0;
    std::uint8_t Tax = 0;
    std::uint8_t flag = 0;
    CString strCode;
    CString strName;                  // name in the current interface language
    CString strNameChs;
    CString strNameCht;
    CString NameEng;                  // English, also for Vietnamese
    std::int64_t CompanyType = 0;

    std::uint32_t Key() const { return marketKey[0] | marketKey[1] << 8 | marketKey[2] << 16; }
    int ProductClass() const { return marketKey[2]; }
};

// Product class: the third byte of a market key.
inline int MarketKeyClass(std::uint32_t key) { return static_cast<int>((key >> 16) & 0xFF); }
