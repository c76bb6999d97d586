// Per-user trade settings: TradeSetting.ini and OrderInfo.ini in the account's folder.
#include <charconv>
#include <optional>

#include "Gold/GoldTrader/TradeData.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/DecimalText.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

namespace {

constexpr const char16_t* kTradeSettingFile = u"TradeSetting.ini";
constexpr const char16_t* kOrderInfoFile = u"OrderInfo.ini";

// A remembered number as this program writes it; none for a text that does not read back as
// written ("0.3x", or "010" from a lost comma). A comma is the point an earlier build wrote under
// a comma locale.
std::optional<double> KeptNumber(const CString& text) { return platform::ParseKeptDecimal(CString(text).Trim().view()); }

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
    const double band = KeptNumber(platform::ProfileString(file, entry->tradeCode, u"Band", u"0")).value_or(0);
    return band > 0 && band <= largest ? static_cast<int>(band) : largest;
}

namespace {

// The values of a settings file read as the profile functions and the C runtime read them: an
// integer's leading digits (0 without any), a volume's leading number (0.0 without one). A value
// this program would not have written (not a clean number, or outside what the windows store) is
// still read that way, with a trace-log line; the names of such keys are gathered so the file is
// kept aside and the user told before a save writes over it.
class SettingsReader {
public:
    explicit SettingsReader(const CString& file) : m_file(file) {}

    // Missing: def. Otherwise the stored integer as the profile functions read it.
    int Int(const char16_t* section, const char16_t* key, int lo, int hi, int def) {
        const CString text = CString(platform::ProfileString(m_file, section, key, u"")).Trim();
        if (text.IsEmpty()) return def;
        const int read = platform::ProfileInt(m_file, section, key, def);
        const std::string s = platform::Utf16ToUtf8(text.view());
        long long v = 0;
        const auto r = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) Note(key, text);
        return read;
    }
    // Missing: 0 (no lots chosen yet). Otherwise the leading number, as _wtof reads it; a value no
    // order takes (below 0, beyond the largest lots) reads as no number, 0.0.
    double Double(const char16_t* section, const char16_t* key, double lo, double hi) {
        const CString text = CString(platform::ProfileString(m_file, section, key, u"")).Trim();
        if (text.IsEmpty()) return 0.0;
        const std::optional<double> kept = KeptNumber(text);
        if (kept && *kept >= lo && *kept <= hi) return *kept;
        Note(key, text);
        const double v = platform::LeadingDecimal(text.view());
        return v >= lo && v <= hi ? v : 0.0;
    }
    // Keeps the file aside and tells once when a value was not one this program writes.
    void KeepIfNoted() const {
        if (m_noted.IsEmpty()) return;
        platform::DamagedNote note;
        note.path = m_file;
        note.record = m_noted;
        note.kept = platform::KeepDamagedFile(m_file, false);
        note.soundPartUsed = true;  // the values are read as they stand
        platform::ReportDamaged(note);
    }

private:
    void Note(const char16_t* key, const CString& text) {
        tradesvc::Log(1, u"Trade settings: " + m_file + u": " + key + u"=" + text.Left(40) + u" is not a value this program writes; read as it stands");
        if (!m_noted.IsEmpty()) m_noted += u", ";
        m_noted += key;
    }

    CString m_file;
    CString m_noted;
};

// Lots as the order windows take them (0: none chosen yet).
constexpr double kMinLots = 0.0;
constexpr double kMaxLots = 100000.0;

}  // namespace

bool CTradeData::LoadTradeSetting() {
    m_TradeSetting = TradeSettingBlock{};
    const CString file = TradeUserFilePath(kTradeSettingFile);
    if (!FileExists(file)) return false;
    SettingsReader read(file);
    m_TradeSetting.TradeMode = read.Int(u"TradeSet", u"TradeMode", 0, 2, 0);
    m_TradeSetting.CloseMode = read.Int(u"TradeSet", u"CloseMode", 0, 2, 0);
    m_TradeSetting.IsConstVol = read.Int(u"VOLSet", u"IsConstVol", 0, 1, 0) != 0;
    m_TradeSetting.ConstVol = read.Double(u"VOLSet", u"ConstVol", kMinLots, kMaxLots);
    m_TradeSetting.LastVol = read.Double(u"VOLSet", u"LastVol", kMinLots, kMaxLots);
    read.KeepIfNoted();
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
