// The order windows' sheet of trading symbols: one entry per trade code with the figures the
// order, close and stop-loss dialogs read (volumes, spreads, decimals, stop distance, pip size).
// The session fills it as symbols arrive and refreshes an entry when its symbol changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/zpconnect/ZpRecords.h"
#include "platform/CString.h"

class CSymbolEntry {
public:
    // A new entry for a symbol that arrives for the first time.
    static std::unique_ptr<CSymbolEntry> Make(const KVZ3_DATA_SYMBOL& symbol);
    // Takes the changing figures of the symbol; the codes the entry was made with stay.
    void Refresh(const KVZ3_DATA_SYMBOL& symbol);
    // The pip size of a trade code: 0.01 for yen pairs, silver, oil ("CL" but not "CLWTI") and
    // codes beginning with "B"; the point for gold; 0.0001 otherwise.
    static double PipSizeOf(const CString& tradeCode, int digits);

    std::string tradeCode;         // the sheet key
    std::string text2;
    std::string sourceCode;
    double value01 = 0.1;
    double minVolume = 0;
    double maxVolume = 0;
    double volumeStep = 0;
    std::uint32_t value1 = 0;
    std::uint8_t interestFlag = 0;
    float swapBuy = 0;
    float swapSell = 0;
    std::uint32_t contractSize = 0;
    std::int32_t spread[2] = {0, 0};
    std::uint8_t digits = 0;
    std::uint32_t pipsRatio = 0;
    std::uint8_t pipsRatioByte = 0;
    std::uint32_t value2 = 0;
    float stopDistance[2] = {0, 0};
    std::uint8_t tradeStatus = 0;
    std::uint8_t enable = 0;
    CString tradeCodeW;
    std::int32_t digits32 = 0;
    double point = 1;
    std::vector<float> lotPresets;
    double pipSize = 0.0001;

private:
    void SetFigures(const KVZ3_DATA_SYMBOL& symbol);
};

// The process-wide sheet, keyed by trade code (user-interface thread only).
std::map<std::string, std::unique_ptr<CSymbolEntry>>& GetSymbolSheet();
CSymbolEntry* FindSymbolEntry(const std::string& tradeCode);
