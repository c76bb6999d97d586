/*
 * Two record helpers that start from a default-constructed record and then fill it, so a reused
 * target keeps nothing of its earlier contents.
 */
#include "outside/zpconnect/CommTools.h"

#include <cstring>

#include "platform/Utf.h"

void CCommTools::ZeroStruct(KVZ3_DATA_ORDER& order) { order = KVZ3_DATA_ORDER{}; }

void CCommTools::CopyStruct(const _st_Data2_Pos& pos, KVZ3_CHICANG_INDENT& row) {
    row = KVZ3_CHICANG_INDENT{};
    row.Key.Format(u"%d", static_cast<int>(pos.id));
    const std::string code = platform::Utf16ToUtf8(pos.Symbol.view());
    const std::size_t n = platform::Utf8PrefixBytes(code, sizeof(row.Code) - 1);
    // Stays zero-terminated: the row was just cleared and at most sizeof(Code) - 1 bytes are
    // copied, cut at a character boundary.
    std::memcpy(row.Code, code.data(), n);
    row.Volume = pos.Lots;
    row.Margin = pos.Margin;
    row.Amount1 = pos.Swap;
    row.OpenPrice = pos.OpenPrice;
    row.Amount2 = pos.Commission;
    row.Direction = pos.Direction;
    row.Profit = pos.Profit;
    row.StopLoss = pos.StopLoss;
    row.TakeProfit = pos.TakeProfit;
    row.OpenTime = pos.OpenTime;
}
