/*
 * Keeps one user's interface choices in an ini file and mirrors some of them in members.
 * GetUserFolder asks CConfig for the account on each call, so after a login the same object works
 * on another file, while a member keeps its old value until a method sets it again. Writes go
 * through WriteString, which creates the folder when needed, except those of WriteMiniGridTitle.
 * Readers fall back to a default when nothing is stored. The display modes pass through
 * WriteModeKey, which also stamps the time and notifies.
 */
#include "core/UserUsageHabit.h"

#include <ctime>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/IniValues.h"
#include "platform/AppDir.h"

using kvz3cfg::IniInt;
using kvz3cfg::IniText;

namespace {

CUserUsageHabit* g_habit = nullptr;
// Passed as the default when asking whether an indicator key exists: getting it back means the key
// is absent. It must therefore never be saved as an indicator name.
const char16_t* const kNotSetMarker = u"Pellacor";

CString NowText() { return kvz3cfg::IntText(static_cast<std::int64_t>(std::time(nullptr))); }

// Joins a key or section name and a number: "ViewCount" and 3 give "ViewCount3".
CString KeyNum(const char16_t* name, int n) {
    CString s;
    s.Format(u"%s%d", name, n);
    return s;
}

CString ChartSectionOf(int n) { return KeyNum(u"Chart", n); }

// Pages, panes and chart numbers all count from 1 to 4. The view count arrays have four entries
// indexed by page - 1, so this check also keeps those accesses in bounds.
bool ValidPage(int p) { return p >= 1 && p <= 4; }

}  // namespace

CUserUsageHabit* CUserUsageHabit::GetInstance() {
    if (!g_habit) g_habit = new CUserUsageHabit();
    return g_habit;
}

void CUserUsageHabit::ReleaseInstance() {
    // Pointers handed out by GetInstance dangle after this. Clearing g_habit lets the next
    // GetInstance build a new object, with its members back at their defaults.
    delete g_habit;
    g_habit = nullptr;
}

CString CUserUsageHabit::GetUserFolder() {
    const CString account = CConfig::GetInstance()->GetAccount();
    if (account.IsEmpty()) return GetAppDir() + u"UserData/";
    return CConfig::GetUserDir(account);  // empty for a name that would leave UserData
}

CString CUserUsageHabit::GetSettingFile() {
    const CString dir = GetUserFolder();
    // An empty folder must stay empty here: a bare "setting.ini" would be a path relative to the
    // working directory.
    return dir.IsEmpty() ? CString() : dir + u"setting.ini";
}

bool CUserUsageHabit::UserFolderExists() {
    const CString dir = GetUserFolder();
    return !dir.IsEmpty() && PathIsDirectoryW(dir);
}

int CUserUsageHabit::ReadInt(const CString& section, const CString& key, int def) const {
    if (!UserFolderExists()) return def;
    return IniInt(GetSettingFile(), section, key, def);
}

void CUserUsageHabit::WriteInt(const CString& section, const CString& key, int value) {
    WriteString(section, key, kvz3cfg::IntText(value));
}

CString CUserUsageHabit::ReadString(const CString& section, const CString& key, const CString& def) const {
    if (!UserFolderExists()) return def;
    return IniText(GetSettingFile(), section, key, def);
}

void CUserUsageHabit::WriteString(const CString& section, const CString& key, const CString& text) {
    const CString dir = GetUserFolder();
    // No usable folder means the value is dropped without a report to the caller.
    if (dir.IsEmpty()) return;
    // The folder is made by the first write, not by a read, so a user who has saved nothing may
    // have none.
    if (!PathIsDirectoryW(dir)) SHCreateDirectoryExW(nullptr, dir, nullptr);
    kvz3cfg::IniWrite(GetSettingFile(), section, key, text);
}

bool CUserUsageHabit::IsAccountHidden() {
    const CString file = GetSettingFile();
    // The path stands for the account: when a login changes it, the cached flag no longer fits and
    // is read again. With the same path the file is not touched.
    if (!m_accountHideRead || file != m_accountHideFile) {
        m_bAccountHide = ReadInt(u"IndentInfo", u"AccountHide", 0) != 0 ? 1 : 0;
        m_accountHideFile = file;
        m_accountHideRead = true;
    }
    return m_bAccountHide != 0;
}

void CUserUsageHabit::SetAccountHidden(bool hidden) {
    // The choice holds for the session even where the file cannot take it (told once).
    m_bAccountHide = hidden ? 1 : 0;
    // Recording the path marks the flag as current for this account, so that the next
    // IsAccountHidden returns this choice and does not replace it from the file.
    m_accountHideFile = GetSettingFile();
    m_accountHideRead = true;
    WriteInt(u"IndentInfo", u"AccountHide", m_bAccountHide);
}

// The value and the time are written before the notification, so that a listener that reads the
// file finds the new mode. The time under LastTime is also what NeedsFirstSetup looks for.
void CUserUsageHabit::WriteModeKey(const char16_t* key, const CString& value) {
    WriteString(u"DefaultMode", key, value);
    WriteString(u"DefaultMode", u"LastTime", NowText());
    Notify(DU_USER_HABIT, 0);
}

void CUserUsageHabit::SetTheme(int theme) {
    // The member keeps the number as passed; the file gets only "1" or "0".
    m_nTheme = theme;
    WriteModeKey(u"Theme", theme ? u"1" : u"0");
}

void CUserUsageHabit::SetChartMode(int mode) {
    m_nChartMode = mode;
    // The file has its own codes: mode 0 is stored as 1, mode 1 as 2 and mode 2 as 4.
    // ReadDefaultMode turns them back, so both places must change together.
    WriteModeKey(u"ChartMode", mode == 2 ? u"4" : (mode == 1 ? u"2" : u"1"));
}

void CUserUsageHabit::SetUpDownColorMode(int mode) {
    m_nUpDownColorMode = mode;
    WriteModeKey(u"UpDownColorMode", mode ? u"1" : u"0");
}

bool CUserUsageHabit::HasSavedChartMode() const {
    if (!UserFolderExists()) return false;
    // 100 is none of the accepted codes, so a missing key counts as not saved. A stored 0 does
    // count, and ReadDefaultMode reads it as mode 0.
    const int v = IniInt(GetSettingFile(), u"DefaultMode", u"ChartMode", 100);
    return v == 0 || v == 1 || v == 2 || v == 4;
}

void CUserUsageHabit::ReadDefaultMode(int* theme, int* chartMode, int* colorMode) const {
    // These zeros are the result when there is no user folder. The members are not changed; the
    // caller gets the values through whichever pointers are not null.
    int t = 0, c = 0, u = 0;
    if (UserFolderExists()) {
        const CString f = GetSettingFile();
        t = IniInt(f, u"DefaultMode", u"Theme", 0) != 0 ? 1 : 0;
        const int cm = IniInt(f, u"DefaultMode", u"ChartMode", 1);
        // The reverse of SetChartMode: 2 gives 1, 4 gives 2, and any other code gives 0.
        c = cm == 2 ? 1 : (cm == 4 ? 2 : 0);
        u = IniInt(f, u"DefaultMode", u"UpDownColorMode", 0) != 0 ? 1 : 0;
    }
    if (theme) *theme = t;
    if (chartMode) *chartMode = c;
    if (colorMode) *colorMode = u;
}

bool CUserUsageHabit::NeedsFirstSetup() const {
    if (!UserFolderExists()) return true;
    const CString f = GetSettingFile();
    // 99 stands for a key never written, since SetMzsmNoShowAgain stores only 0 or 1. Setup counts
    // as done once that answer exists, whichever it was, and a display mode has been saved.
    if (IniInt(f, u"MZSM", u"NotShowAgain", 99) == 99) return true;
    return IniText(f, u"DefaultMode", u"LastTime").IsEmpty();
}

// The order must match the arrays v and out in the two methods below, which pair keys and values
// by index.
static const char16_t* const kMiniKeys[6] = {u"HighPrice", u"LowPrice", u"Time", u"SaleRate", u"BuyRate", u"Zhangdie"};

void CUserUsageHabit::WriteMiniGridTitle(bool high, bool low, bool time, bool saleRate, bool buyRate, bool zhangdie) {
    // Unlike WriteString, this does not create the folder: without one the titles are not saved.
    if (!UserFolderExists()) return;
    const bool v[6] = {high, low, time, saleRate, buyRate, zhangdie};
    for (int i = 0; i < 6; ++i) kvz3cfg::IniWrite(GetSettingFile(), u"MiniGridTitle", kMiniKeys[i], v[i] ? u"1" : u"0");
}

bool CUserUsageHabit::ReadMiniGridTitle(bool* high, bool* low, bool* time, bool* saleRate, bool* buyRate, bool* zhangdie) const {
    // On false the caller's variables keep their values. On true each one with a non-null pointer
    // is set, to false where its key is missing.
    if (!UserFolderExists()) return false;
    bool* out[6] = {high, low, time, saleRate, buyRate, zhangdie};
    for (int i = 0; i < 6; ++i)
        if (out[i]) *out[i] = IniInt(GetSettingFile(), u"MiniGridTitle", kMiniKeys[i], 0) != 0;
    return true;
}

void CUserUsageHabit::SetMzsmNoShowAgain(bool flag) { WriteString(u"MZSM", u"NotShowAgain", flag ? u"1" : u"0"); }

bool CUserUsageHabit::IsMzsmNoShowAgain() const { return IniInt(GetSettingFile(), u"MZSM", u"NotShowAgain", 0) != 0; }

bool CUserUsageHabit::HasMzsmNoShowAgain() const {
    // The default 99 separates a stored 0 from no answer at all, which IsMzsmNoShowAgain reports
    // alike as false.
    return UserFolderExists() && IniInt(GetSettingFile(), u"MZSM", u"NotShowAgain", 99) != 99;
}

void CUserUsageHabit::UpdateMzsmLastTime() {
    const CString dir = GetUserFolder();
    if (!dir.IsEmpty() && !PathIsDirectoryW(dir)) SHCreateDirectoryExW(nullptr, dir, nullptr);
    // A 64-bit time, written whole ("%lld").
    const CString last = IniText(GetSettingFile(), u"MZSM", u"LastTime", u"0");
    // Judged by the time read before the write below; after that write the stored time is no
    // longer 0, so the next call finds a first show no more.
    m_bMzsmFirstShow = (last.IsEmpty() || last == u"0") ? 1 : 0;
    WriteString(u"MZSM", u"LastTime", NowText());
}

int CUserUsageHabit::GetGmtTimeZone() const {
    // The user's own zone wins; the client configuration supplies the default, and 0 is the last
    // resort.
    return IniInt(GetSettingFile(), u"GMT", u"TimeZone", CClientConfig::GetInt(u"CONFIGVALUE", u"gmt-timezone", 0));
}

void CUserUsageHabit::SetGmtTimeZone(int hours) { WriteInt(u"GMT", u"TimeZone", hours); }

void CUserUsageHabit::LoadFxsmNoShowAgain() { m_bFxsmNoShowAgain = IniInt(GetSettingFile(), u"FXSM", u"NoShowAgain", 0); }

// Writes whatever the member holds. Call LoadFxsmNoShowAgain first, or the initial 0 may replace
// the user's stored choice.
void CUserUsageHabit::SaveFxsmNoShowAgain() { WriteString(u"FXSM", u"NoShowAgain", m_bFxsmNoShowAgain ? u"1" : u"0"); }

void CUserUsageHabit::SetMainGridShow(int view, bool show) {
    // Only views 0 and 1 have a key; any other number is ignored.
    if (view == 0) WriteString(u"MainGrid", u"ReportViewShow", show ? u"1" : u"0");
    else if (view == 1) WriteString(u"MainGrid", u"FenbiViewShow", show ? u"1" : u"0");
}

void CUserUsageHabit::SetFloatSize(int width, int height) {
    // Sizes are raised to the minimum before they are compared, and only a changed side is
    // written. From the initial 1130 x 320, a call with 1200 and 200 stores FloatWidth 1200 and
    // leaves FloatHeight alone.
    if (width < 1130) width = 1130;
    if (height < 320) height = 320;
    if (width != m_nFloatWidth) {
        m_nFloatWidth = width;
        WriteInt(u"IndentInfo", u"FloatWidth", width);
    }
    if (height != m_nFloatHeight) {
        m_nFloatHeight = height;
        WriteInt(u"IndentInfo", u"FloatHeight", height);
    }
}

CString CUserUsageHabit::GetChartSection(int chartKind) {
    // An unknown kind gives an empty section name, which HasViewCount and the sub-indicator
    // methods take as a reason to stop.
    switch (chartKind) {
        case 0: return u"klineChart";
        case 1: return u"fenshiChart";
        case 2: return u"tickChart";
        default: return CString();
    }
}

bool CUserUsageHabit::HasViewCount(int chartKind, int page) const {
    const CString sec = GetChartSection(chartKind);
    if (sec.IsEmpty() || !ValidPage(page)) return false;
    // The default -1 makes a missing key fail the test, as does a stored 0 or a negative count.
    return IniInt(GetSettingFile(), sec, KeyNum(u"ViewCount", page), -1) > 0;
}

int CUserUsageHabit::GetViewCount(int kind, int page) {
    static constexpr int kDefaults[3] = {2, 1, 2};
    // The kind is used as an index without a check, so it must be 0, 1 or 2, as the public
    // wrappers pass.
    const int def = kDefaults[kind];
    if (!ValidPage(page)) return def;
    int v = IniInt(GetSettingFile(), GetChartSection(kind), KeyNum(u"ViewCount", page), def);
    // A count outside 1 to 5 is replaced by the default, not clamped: a stored 7 for kind 1 gives
    // 1. The file itself is left as it is.
    if (v < 1 || v > 5) v = def;
    int* members = kind == 0 ? m_nKLineViews : (kind == 1 ? m_nFenShiViews : m_nTickViews);
    members[page - 1] = v;
    return v;
}

void CUserUsageHabit::SetViewCount(int kind, int page, int count) {
    // A bad page or count is refused whole, leaving both member and file unchanged.
    if (!ValidPage(page) || count < 1 || count > 5) return;
    int* members = kind == 0 ? m_nKLineViews : (kind == 1 ? m_nFenShiViews : m_nTickViews);
    members[page - 1] = count;
    // The file decides whether there is anything to write: the remembered figure may be another
    // account's (the file follows the login), and skipping on it lost this account's choice.
    if (ReadInt(GetChartSection(kind), KeyNum(u"ViewCount", page), -1) == count) return;
    WriteInt(GetChartSection(kind), KeyNum(u"ViewCount", page), count);
}

int CUserUsageHabit::GetKLineViewCount(int page) { return GetViewCount(0, page); }
int CUserUsageHabit::GetFenShiViewCount(int page) { return GetViewCount(1, page); }
int CUserUsageHabit::GetTickViewCount(int page) { return GetViewCount(2, page); }
void CUserUsageHabit::SetKLineViewCount(int page, int count) { SetViewCount(0, page, count); }
void CUserUsageHabit::SetFenShiViewCount(int page, int count) { SetViewCount(1, page, count); }
void CUserUsageHabit::SetTickViewCount(int page, int count) { SetViewCount(2, page, count); }

bool CUserUsageHabit::HasMainIndicator(int page) const {
    if (!ValidPage(page)) return false;
    // Tells a missing key from a saved one, which GetMainIndicator alone cannot do when it returns
    // an empty text.
    return IniText(GetSettingFile(), u"klineChart", KeyNum(u"ZhuTuZhiBiao", page), kNotSetMarker) != kNotSetMarker;
}

CString CUserUsageHabit::GetMainIndicator(int page) const {
    if (!ValidPage(page)) return CString();
    return IniText(GetSettingFile(), u"klineChart", KeyNum(u"ZhuTuZhiBiao", page));
}

void CUserUsageHabit::SetMainIndicator(int page, const CString& names) {
    if (ValidPage(page)) WriteString(u"klineChart", KeyNum(u"ZhuTuZhiBiao", page), names);
}

// Page 2 and pane 3 give "FuTuZhiBiao2_3". The chart kind is not in the key; it selects the
// section.
static CString SubKey(int page, int pane) {
    CString s;
    s.Format(u"FuTuZhiBiao%d_%d", page, pane);
    return s;
}

bool CUserUsageHabit::HasSubIndicator(int chartKind, int page, int pane) const {
    const CString sec = GetChartSection(chartKind);
    // ValidPage serves for the pane too, as both run from 1 to 4.
    if (sec.IsEmpty() || !ValidPage(page) || !ValidPage(pane)) return false;
    return IniText(GetSettingFile(), sec, SubKey(page, pane), kNotSetMarker) != kNotSetMarker;
}

CString CUserUsageHabit::GetSubIndicator(int chartKind, int page, int pane) const {
    const CString sec = GetChartSection(chartKind);
    if (sec.IsEmpty() || !ValidPage(page) || !ValidPage(pane)) return CString();
    return IniText(GetSettingFile(), sec, SubKey(page, pane));
}

void CUserUsageHabit::SetSubIndicator(int chartKind, int page, int pane, const CString& name) {
    const CString sec = GetChartSection(chartKind);
    if (sec.IsEmpty() || !ValidPage(page) || !ValidPage(pane)) return;
    WriteString(sec, SubKey(page, pane), name);
}

int CUserUsageHabit::GetChartBool(int chart, const CString& key, int def) const {
    // A bad chart number returns def unchanged, while the line below yields only 0 or 1, even for
    // a default such as 5.
    if (!ValidPage(chart)) return def;
    return IniInt(GetSettingFile(), ChartSectionOf(chart), key, def ? 1 : 0) != 0 ? 1 : 0;
}

int CUserUsageHabit::GetChartInt(int chart, const CString& key, int def) const {
    if (!ValidPage(chart)) return def;
    // The value is returned as stored, with no range check; limits are up to the caller.
    return IniInt(GetSettingFile(), ChartSectionOf(chart), key, def);
}

void CUserUsageHabit::SetChartBool(int chart, const CString& key, int value) {
    // Charts outside 1 to 4 are ignored, so no section is made that GetChartBool would refuse to
    // read.
    if (ValidPage(chart)) WriteString(ChartSectionOf(chart), key, value ? u"1" : u"0");
}

void CUserUsageHabit::SetChartInt(int chart, const CString& key, int value) {
    if (ValidPage(chart)) WriteInt(ChartSectionOf(chart), key, value);
}
