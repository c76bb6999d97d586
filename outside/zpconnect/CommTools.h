// Record helpers the gateway client offers with its records.
#pragma once

#include "outside/zpconnect/ZpRecords.h"

class CCommTools {
public:
    // Clears an order record to its empty state.
    static void ZeroStruct(KVZ3_DATA_ORDER& order);
    // Makes a position row from a position: key, code, volume, prices, side and amounts.
    static void CopyStruct(const _st_Data2_Pos& pos, KVZ3_CHICANG_INDENT& row);
};
