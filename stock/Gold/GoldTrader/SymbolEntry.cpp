/*
 * Turns symbol records into sheet entries with derived trading figures. Make builds an entry with
 * its codes and Refresh updates it later; both use SetFigures for the shared figures and PipSizeOf
 * for the pip size. Neither touches the sheet, so the caller stores a new entry under its trade
 * code.
 */
#include "Gold/GoldTrader/SymbolEntry.h"

#include "Gold/GoldTrader/TradeServices.h"
#include "platform/Utf.h"

namespace {
std::string SymbolEntryNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }
}  // namespace

std::map<std::string, std::unique_ptr<CSymbolEntry>>& GetSymbolSheet() {
    static std::map<std::string, std::unique_ptr<CSymbolEntry>> sheet;
    return sheet;
}

CSymbolEntry* FindSymbolEntry(const std::string& tradeCode) {
    auto& sheet = GetSymbolSheet();
    // find leaves the sheet unchanged for an unknown code, where operator[] would add a null
    // entry.
    auto it = sheet.find(tradeCode);
    return it == sheet.end() ? nullptr : it->second.get();
}

double CSymbolEntry::PipSizeOf(const CString& code, int digits) {
    double point = 1.0;
    for (int i = 0; i < digits; ++i) point *= 0.1;
    if (code.Find(u"JPY") >= 0) return 0.01;
    // The empty test keeps an empty code from matching a silver code that is itself empty.
    if (!code.IsEmpty() && code == tradesvc::SilverCode()) return 0.01;
    if (!code.IsEmpty() && code == tradesvc::GoldCode()) return point;
    // This test must precede the next one, because CLWTI also begins with CL and would otherwise
    // get 0.01.
    if (code.Find(u"CLWTI") >= 0) return 0.0001;
    if (code.Find(u"CL") == 0) return 0.01;
    if (code.Find(u"B") == 0) return 0.01;
    return 0.0001;
}

void CSymbolEntry::SetFigures(const KVZ3_DATA_SYMBOL& s) {
    sourceCode = SymbolEntryNarrow(s.Source);
    minVolume = s.MinVolume;
    maxVolume = s.MaxVolume;
    volumeStep = s.VolumeStep;
    interestFlag = s.InterestType;
    swapBuy = static_cast<float>(s.SwapBuy);
    swapSell = static_cast<float>(s.SwapSell);
    contractSize = s.ContractSize;
    spread[0] = s.Spread[0];
    spread[1] = s.Spread[1];
    digits = s.Digits;
    // A symbol without any ratio has stops in plain points.
    const std::uint32_t ratio = s.LargePipsRatio != 0 ? s.LargePipsRatio : s.PipsRatio != 0 ? s.PipsRatio : 1;
    // A stop level of 50 with a ratio of 10 gives a distance of 5 on both sides.
    stopDistance[0] = stopDistance[1] = static_cast<float>(static_cast<double>(s.StopLevel) / ratio);
    tradeStatus = s.TradeStatus;
    enable = s.Enable;
    digits32 = s.Digits;
    point = 1.0;
    for (int i = 0; i < s.Digits; ++i) point *= 0.1;
    // Refresh runs this again, so the old presets go first or they would pile up.
    lotPresets.clear();
    for (double lots : s.LotPresets) lotPresets.push_back(static_cast<float>(lots));
}

std::unique_ptr<CSymbolEntry> CSymbolEntry::Make(const KVZ3_DATA_SYMBOL& s) {
    auto e = std::make_unique<CSymbolEntry>();
    e->tradeCode = SymbolEntryNarrow(s.DipName);
    e->tradeCodeW = s.DipName;
    e->SetFigures(s);
    e->pipsRatio = s.LargePipsRatio;
    e->pipsRatioByte = s.PipsRatio;
    e->pipSize = PipSizeOf(e->tradeCodeW, s.Digits);
    return e;
}

void CSymbolEntry::Refresh(const KVZ3_DATA_SYMBOL& s) {
    SetFigures(s);
    value1 = 0;
    value2 = 0;
    pipsRatio = s.LargePipsRatio != 0 ? s.LargePipsRatio : s.PipsRatio != 0 ? s.PipsRatio : 1;
    // The same rule as a new entry: a change of the symbol must not change its pip size.
    pipSize = PipSizeOf(tradeCodeW, s.Digits);
}
