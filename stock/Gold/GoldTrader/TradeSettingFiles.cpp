// Per-user trade settings: TradeSetting.ini and OrderInfo.ini in the account's folder.
#include <charconv>

#include "Gold/GoldTrader/TradeData.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

namespace {

constexpr const char16_t* kTradeSettingFile = u"TradeSetting.ini";
constexpr const char16_t* kOrderInfoFile = u"OrderInfo.ini";

// Leading number of a text, 0.0 when it has none (as the C runtime's text-to-double).
double TextToDouble(const CString& text) {
    const std::string s = platform::Utf16ToUtf8(CString(text).Trim().view());
    std::size_t i = 0;
    if (i < s.size() && s[i] == '+') ++i;
    double v = 0;
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

bool FileExists(const CString& path) { return !path.IsEmpty() && PathFileExistsW(path.GetString()); }

CString Fmt(const char16_t* f, double v) {
    CString s;
    s.Format(f, v);
    return s;
}
CString Fmt(const char16_t* f, int v) {
    CString s;
    s.Format(f, v);
    return s;
}

// Creates the account's folder so a first save does not fail silently.
void EnsureFolderOf(const CString& file) {
    const int p = file.ReverseFind(u'/');
    if (p > 0) SHCreateDirectoryExW(nullptr, file.Left(p).GetString(), nullptr);
}

}  // namespace

CString TradeUserFilePath(const CString& fileName) {
    const CString account = tradesvc::Account();
    // The account is typed by the user: it must name exactly one folder under UserData.
    if (account.IsEmpty() || platform::SafeFileComponent(account) != account || account == u"." || account == u"..") {
        if (!account.IsEmpty()) tradesvc::Log(2, u"Trade settings: account name not usable as a folder");
        return CString();
    }
    const CString userData = platform::PathJoin(tradesvc::AppDir(), u"UserData");
    const CString path = platform::PathJoin(platform::PathJoin(userData, account), fileName);
    return platform::IsPathInside(userData, path) ? path : CString();
}

int MarketOrderDeviation(const TradeProductEntry* entry) {
    if (!entry || !entry->symbol) return 0;
    const int largest = entry->symbol->uRange_ ? entry->symbol->uRange_ : 1;
    const CString file = TradeUserFilePath(kOrderInfoFile);
    if (file.IsEmpty()) return largest;
    const double band = TextToDouble(platform::ProfileString(file, entry->tradeCode, u"Band", u"0"));
    return band > 0 && band <= largest ? static_cast<int>(band) : largest;
}

bool CTradeData::LoadTradeSetting() {
    m_TradeSetting = TradeSettingBlock{};
    const CString file = TradeUserFilePath(kTradeSettingFile);
    if (!FileExists(file)) return false;
    m_TradeSetting.TradeMode = platform::ProfileInt(file, u"TradeSet", u"TradeMode", 0);
    m_TradeSetting.CloseMode = platform::ProfileInt(file, u"TradeSet", u"CloseMode", 0);
    m_TradeSetting.IsConstVol = platform::ProfileInt(file, u"VOLSet", u"IsConstVol", 0) != 0;
    m_TradeSetting.ConstVol = TextToDouble(platform::ProfileString(file, u"VOLSet", u"ConstVol", u""));
    m_TradeSetting.LastVol = TextToDouble(platform::ProfileString(file, u"VOLSet", u"LastVol", u""));
    return true;
}

void CTradeData::SaveTradeSetting() const {
    const CString file = TradeUserFilePath(kTradeSettingFile);
    if (file.IsEmpty()) return;
    EnsureFolderOf(file);
    const TradeSettingBlock b = m_TradeSetting;
    platform::WriteProfileString(file, u"TradeSet", u"TradeMode", Fmt(u"%d", b.TradeMode));
    platform::WriteProfileString(file, u"TradeSet", u"CloseMode", Fmt(u"%d", b.CloseMode));
    platform::WriteProfileString(file, u"VOLSet", u"IsConstVol", Fmt(u"%d", b.IsConstVol ? 1 : 0));
    platform::WriteProfileString(file, u"VOLSet", u"ConstVol", Fmt(u"%.2f", b.ConstVol));
    platform::WriteProfileString(file, u"VOLSet", u"LastVol", Fmt(u"%.2f", b.LastVol));
}

void SaveSymbolOrderInfo(const KVZ3_DATA_SYMBOL& sym) {
    const CString file = TradeUserFilePath(kOrderInfoFile);
    if (file.IsEmpty() || sym.Source.IsEmpty()) return;
    EnsureFolderOf(file);
    platform::WriteProfileString(file, sym.Source, u"Digit", Fmt(u"%d", static_cast<int>(sym.Digits)));
    platform::WriteProfileString(file, sym.Source, u"Pips", Fmt(u"%d", GetPointRatio(sym)));
}

bool LoadSymbolOrderInfo(const CString& section, int& digit, int& pips) {
    const CString file = TradeUserFilePath(kOrderInfoFile);
    if (!FileExists(file)) return false;
    digit = platform::ProfileInt(file, section, u"Digit", 0);
    pips = platform::ProfileInt(file, section, u"Pips", -1);
    return pips != -1;
}

void SaveOrderLots(double lots, const CString& section) {
    if (section.IsEmpty()) return;
    const CString file = TradeUserFilePath(kOrderInfoFile);
    if (file.IsEmpty()) return;
    EnsureFolderOf(file);
    platform::WriteProfileString(file, section, u"Hands", Fmt(u"%.2f", lots));
}
