/*
 * Builds file paths per environment and account, loads server lists and login data from ini files,
 * and saves the user's settings behind two gates. One global CConfig object carries the state; its
 * demo flag picks the environment files, so it has to be right before any of them is read.
 * StartConfiguration brings the store up, SetLoginInfo fills in the login, Save writes back, and
 * ReleaseConfiguration tears everything down without saving. Paths built from an account name go
 * through IsSafeAccountName first.
 */
#include "core/Config.h"

#include <algorithm>
#include <filesystem>

#include "core/ClientConfig.h"
#include "core/DisplayModeHook.h"
#include "core/IniValues.h"
#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"

using kvz3cfg::IniInt;
using kvz3cfg::IniText;
using kvz3cfg::IniWrite;

namespace {
// Created without a lock, so the first GetInstance call has to come before a second thread uses
// the store.
CConfig* g_config = nullptr;

// These two words are a folder name, part of a file name, the LastEnv value and the account names
// refused by AccountServerIni, so changing one moves all four.
const char16_t* EnvName(bool demo) { return demo ? u"demo" : u"real"; }
}  // namespace

// Replaces the whole mode, so group and other bits are dropped along with any execute bit. The
// error-code overload keeps a failure, such as a file that does not exist, from throwing.
void kvz3cfg::KeepOwnerOnly(const CString& file) {
    std::error_code ec;
    std::filesystem::permissions(std::filesystem::path(CStringA(platform::NativePath(file)).GetString()),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
}

// The API fills the buffer with names that each end in a null, with an empty name closing the
// list. For INFO and account, pos goes 0, 5, 13 and the loop stops, as n is 13. Names that do not
// fit in bufferChars are not seen, so a caller must leave enough room.
bool kvz3cfg::IniHasSection(const CString& file, const CString& section, bool noCase, int bufferChars) {
    std::u16string buf(static_cast<std::size_t>(bufferChars), u'\0');
    const DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(bufferChars), file);
    std::size_t pos = 0;
    while (pos < n && buf[pos]) {
        const CString name(buf.c_str() + pos);
        if (noCase ? name.CompareNoCase(section) == 0 : name == section) return true;
        pos += static_cast<std::size_t>(name.GetLength()) + 1;
    }
    return false;
}

CConfig* CConfig::GetInstance() {
    if (!g_config) g_config = new CConfig();
    return g_config;
}

// Pointers obtained earlier dangle after this; resetting the global lets the next GetInstance
// start afresh. Calling it with no store is harmless.
void CConfig::ReleaseInstance() {
    delete g_config;
    g_config = nullptr;
}

CConfig::CConfig() {
    m_vecTradeHosts.clear();
    // Covers entries 0 to 32 only; the rest of m_aColours stays at the zero of its member
    // initialiser.
    static constexpr COLORREF kInitialColours[33] = {
        0x1A1A1A, 0xFF80FF, 0xFF,     0xFF,     0xD6D6D6, 0xFFFF,   0xFF,     0x38BC6C, 0x5543FF,
        0xFFFF,   0xFF00FF, 0xFF00,   0xFFFFFF, 0xFF0000, 0x80FF,   0xFFFF,   0,        0xFFFF00,
        0xFFFF,   0xFF0000, 0xFFFF,   0xFF00,   0xFFFFFF, 0xFF,     0xFF8000, 0xC080FF, 0,
        0xD6D6D6, 0,        0xD6D6D6, 0xFF00FF, 0xFFFF,   0xCDCDCDCD,
    };
    std::copy(std::begin(kInitialColours), std::end(kInitialColours), m_aColours);
    // A negative height asks for a character height of 12 units rather than a cell height; weight
    // 600 is semi-bold and character set 134 is GB2312.
    for (auto& f : m_aFonts) {
        f = LOGFONTW{};
        f.lfHeight = -12;
        f.lfWeight = 600;
        f.lfCharSet = 134;
    }
    // The options not named here or on the next line keep their initial 0.
    for (int i : {1, 6, 8, 11, 12, 16, 18, 20}) m_aOptions[i] = 1;
    m_aOptions[15] = 16;
    CTextRes* tr = CTextRes::GetInstance();
    m_aOptionTexts[0] = tr->LoadStringW(18444, 1);
    m_aOptionTexts[2] = tr->LoadStringW(18448, 1);
    m_aOptionTexts[3] = u"MA";
    m_aOptionTexts[4] = u"MACD";
    m_aOptionTexts[5] = tr->LoadStringW(18452, 1);
    m_aOptionTexts[6] = tr->LoadStringW(18456, 1);
}

// The list holds raw pointers that the store owns, so destroying the list alone would not free the
// records.
CConfig::~CConfig() { ClearHotKeys(); }

// ---------------------------------------------------------------- environments and servers

CString CConfig::GetEnvDir() const { return GetAppDir() + u"config/" + EnvName(m_bDemo); }

CString CConfig::GetEnvServerIni() const { return GetEnvServerIni(m_bDemo); }

CString CConfig::GetEnvServerIni(bool demo) { return GetAppDir() + u"config/zpsvr" + EnvName(demo) + u".ini"; }

CString CConfig::GetTradeServerIni() const { return GetEnvDir() + u"/zpsvr.ini"; }

CString CConfig::GetTessfeedIni() const { return GetEnvDir() + u"/tessfeed.ini"; }

CString CConfig::LinkFile() const { return GetEnvServerIni(); }

std::int64_t CConfig::MakeVersionNumber(int major, int minor, int third) {
    // The third number has two decimal places of room; a larger one would collide with the next
    // minor version (1.2.100 == 1.3.0), so it is held at 99 and the order of versions is kept.
    if (third > 99) {
        WriteLog(2, u"[config] version third number %d above 99, read as 99", third);
        third = 99;
    }
    if (third < 0) third = 0;
    // Major and minor take 16 bits each, and the factor 100 makes room for the third number.
    // Version 1.2.3 gives 65538 * 100 + 3 = 6553803, which sorts below 1.3.0 at 6553900.
    const std::int64_t joined = (static_cast<std::int64_t>(major & 0xFFFF) << 16) | (minor & 0xFFFF);
    return joined * 100 + third;
}

void CConfig::LoadTradeServers() {
    const CString file = GetTradeServerIni();
    m_nTradeServerCount = IniInt(file, u"ZPTRADESVR", u"count", 1);
    m_vecTradeHosts.clear();
    for (int i = 1; i <= m_nTradeServerCount && i <= 1000; ++i) {
        CString key;
        key.Format(u"host%d", i);
        m_vecTradeHosts.push_back(IniText(file, u"ZPTRADESVR", key, u"0.0.0.0"));
    }
    m_wTradePort = static_cast<WORD>(IniInt(file, u"ZPTRADESVR", u"port", 0));
    m_strReportUrl = IniText(file, u"REPORT", u"URL");
    // The version comes from the config folder itself, not from the environment's folder as the
    // servers above do.
    const CString ver = GetAppDir() + u"config/zpsvr.ini";
    m_nVersion = MakeVersionNumber(IniInt(ver, u"Version", u"Major", 0), IniInt(ver, u"Version", u"Minor", 0),
                                   IniInt(ver, u"Version", u"ThirdVer", 0));
}

void CConfig::LoadClientLogLevel() {
    m_nClientLogLevel = IniInt(GetTessfeedIni(), u"log", u"client_loglevel", 0);
    SetLogLevel(m_nClientLogLevel);
}

void CConfig::LoadPhonePrefix() {
    m_strPhonePrefix = IniText(GetAppDir() + u"config/zpclt.ini", u"PhoneAccount", u"prevnum", u"86");
}

// ---------------------------------------------------------------- the login

bool CConfig::IsSafeAccountName(const CString& account) {
    if (account.IsEmpty() || account.GetLength() > 128) return false;
    // Both names pass the character test below but stand for the folder itself and its parent.
    if (account == u"." || account == u"..") return false;
    for (int i = 0; i < account.GetLength(); ++i) {
        const char16_t c = account[i];
        // Separators and the colon would turn one folder name into a path or a drive; control
        // characters are refused as well.
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u':') return false;
    }
    return true;
}

CString CConfig::AccountServerIni(const CString& account) {
    if (!IsSafeAccountName(account) || account == EnvName(true) || account == EnvName(false)) return CString();
    return GetAppDir() + u"config/" + account + u"/zpsvr.ini";
}

CString CConfig::GetUserDir(const CString& account) {
    const CString base = GetAppDir() + u"UserData/";
    if (!IsSafeAccountName(account)) {
        // An empty account just means nobody has logged in, so it is not logged. The line leaves
        // the refused name out.
        if (!account.IsEmpty()) WriteLog(2, u"[config] account name refused as a folder name");
        return CString();
    }
    const CString dir = base + account + u"/";
    // A second test, on the finished path rather than on the name. Callers must treat the empty
    // result as no folder and not append a file name to it.
    if (!platform::IsPathInside(base, dir)) return CString();
    return dir;
}

CString CConfig::GetUserIniPath() { return GetAppDir() + u"UserData/User.ini"; }

void CConfig::SetLoginInfo(const CString& account, const CString& encPassword, int savePassword,
                           const CString& loginText) {
    {
        // Only the account is read from another thread, so the lock covers this assignment and not
        // the members below.
        std::lock_guard<std::mutex> lock(m_accountMutex);
        m_strAccount = account;
    }
    m_strLoginText = loginText;
    m_strEncPassword = encPassword;
    m_nSavePassword = savePassword;
    // The link file depends on the demo flag, so the environment has to be chosen before the login
    // is set.
    const CString link = LinkFile();
    m_strRedirect = IniText(link, u"NEWS", u"redirect");
    m_strRedirectReport = IniText(link, u"NEWS", u"redirectReport");
    m_strRedirectNew = IniText(link, u"NEWS", u"redirectNew");
    m_strRedirectReportNew = IniText(link, u"NEWS", u"redirectReportNew");
    m_strCompanyId.Format(u"%d", CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1));
}

// Returns a copy made under the lock; a reference would let the caller read the string while a
// login replaces it.
CString CConfig::GetAccount() const {
    std::lock_guard<std::mutex> lock(m_accountMutex);
    return m_strAccount;
}

// Returns 1 even without a usable account folder, and then the addresses already held stay. With a
// folder, missing keys overwrite them with empty text and port 0.
int CConfig::LoadDefaultServers() {
    const CString dir = GetUserDir(GetAccount());
    if (dir.IsEmpty()) return 1;
    const CString file = dir + u"UserDataInfo.ini";
    m_strDefaultMarketIp = IniText(file, u"DefaultMarket", u"Ip");
    m_wDefaultMarketPort = static_cast<WORD>(IniInt(file, u"DefaultMarket", u"Port", 0));
    m_strDefaultTradeIp = IniText(file, u"DefaultTrade", u"Ip");
    m_wDefaultTradePort = static_cast<WORD>(IniInt(file, u"DefaultTrade", u"Port", 0));
    return 1;
}

// Returns 0 without a usable account folder; otherwise the result is that of the last write alone.
int CConfig::SaveDefaultServers() {
    const CString dir = GetUserDir(GetAccount());
    if (dir.IsEmpty()) return 0;
    SHCreateDirectoryExW(nullptr, dir, nullptr);
    const CString file = dir + u"UserDataInfo.ini";
    IniWrite(file, u"DefaultMarket", u"Ip", m_strDefaultMarketIp);
    IniWrite(file, u"DefaultMarket", u"Port", kvz3cfg::IntText(m_wDefaultMarketPort));
    IniWrite(file, u"DefaultTrade", u"Ip", m_strDefaultTradeIp);
    return IniWrite(file, u"DefaultTrade", u"Port", kvz3cfg::IntText(m_wDefaultTradePort)) ? 1 : 0;
}

// The time is shared with SetWebValues, so whichever of the two ran last decides what the getters
// report.
void CConfig::SetWebSid(const CString& sid, std::int64_t time) {
    m_strWebSid = sid;
    m_llWebTime = time;
}

void CConfig::SetWebValues(const CString& session, const CString& token, std::int64_t time) {
    m_strWebSession = session;
    m_strWebToken = token;
    m_llWebTime = time;
}

// Hands the 64-bit time over as two ints, low half first: 0x100000005 gives time[0] = 5 and
// time[1] = 1. Pass null when only the text is wanted.
CString CConfig::GetWebToken(int time[2]) const {
    if (time) {
        time[0] = static_cast<int>(static_cast<std::uint32_t>(m_llWebTime & 0xFFFFFFFF));
        time[1] = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_llWebTime) >> 32));
    }
    return m_strWebToken;
}

CString CConfig::GetWebSession(int time[2]) const {
    // Called only to fill in the time; the token it returns is dropped.
    GetWebToken(time);
    return m_strWebSession;
}

namespace {
std::function<void()> g_displayModeHook;
}

void SetDisplayModeHook(std::function<void()> hook) { g_displayModeHook = std::move(hook); }

// Under a traditional-Chinese interface the form goes 1, 2, 1; under the others 0, 2, 0. A value
// outside 0 to 2 falls back to 0. Each call changes the form, so the hook runs without a
// comparison.
void CConfig::CycleDisplayMode() {
    if (m_nDisplayMode == 0 || m_nDisplayMode == 1)
        m_nDisplayMode = 2;
    else if (m_nDisplayMode == 2)
        m_nDisplayMode = CTextRes::GetInstance()->GetLangType() == 1 ? 1 : 0;
    else
        m_nDisplayMode = 0;
    if (g_displayModeHook) g_displayModeHook();
}

void CConfig::ApplyLanguageToDisplayMode(int lang) {
    const int before = m_nDisplayMode;
    if (m_nDisplayMode == 0 || m_nDisplayMode == 1) m_nDisplayMode = lang == 1 ? 1 : 0;
    // The hook runs only on a real change, so a language switch that keeps the form causes no
    // needless refresh. It may still be unset at start-up, hence the test.
    if (m_nDisplayMode != before && g_displayModeHook) g_displayModeHook();
}

CString CConfig::ProductNameByMode(const CString& chs, const CString& cht, const CString& eng) const {
    const int lang = CTextRes::GetInstance()->GetLangType();
    const CString* name = &eng;
    if (m_nDisplayMode == 1) name = &cht;
    else if (m_nDisplayMode == 0 && (lang == 0 || lang == 1)) name = &chs;
    return name->IsEmpty() ? eng : *name;
}

// ---------------------------------------------------------------- load and save

bool CConfig::Load() {
    const CString userIni = GetUserIniPath();
    // Runs only while User.ini has no account section: the accounts found by LoadSavedAccounts are
    // written as numbered keys, so two of them give name1, name2 and count=2. An empty list writes
    // nothing, and the next Load tries again.
    if (!kvz3cfg::IniHasSection(userIni, u"account", false, 1024)) {
        std::list<UserAccountInfo> old;
        LoadSavedAccounts(old);
        if (!old.empty()) {
            int i = 0;
            for (const auto& a : old) {
                ++i;
                const auto key = [i](const char16_t* k) {
                    CString s;
                    s.Format(u"%s%d", k, i);
                    return s;
                };
                IniWrite(userIni, u"account", key(u"name"), a.name);
                IniWrite(userIni, u"account", key(u"lasttime"), kvz3cfg::IntText(a.lasttime));
                IniWrite(userIni, u"account", key(u"lang"), kvz3cfg::IntText(a.lang));
                IniWrite(userIni, u"account", key(u"style"), kvz3cfg::IntText(a.style));
                IniWrite(userIni, u"account", key(u"check"), a.check ? u"1" : u"0");
                // The password text is written only for an account that asked to be remembered;
                // otherwise the key is left empty.
                IniWrite(userIni, u"account", key(u"encrypt"), a.check ? a.encrypt : CString());
            }
            IniWrite(userIni, u"account", u"count", kvz3cfg::IntText(i));
            kvz3cfg::KeepOwnerOnly(userIni);
        }
    }
    CClientConfig::GetInstance();
    m_strCompanyId.Format(u"%d", CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1));
    LoadPhonePrefix();
    return true;
}

// Call this while the old account's database is still open, since the settings are written here.
// The flag then closes Save's first gate, and makes a repeated call do nothing.
void CConfig::LeaveAccountSettings() {
    if (m_bAccountLeft) return;
    if (m_bMainWndShown) SaveAccountSettings();
    m_bAccountLeft = true;
}

// Checks neither gate itself; both callers do so first.
void CConfig::SaveAccountSettings() {
    CUserUsageHabit::GetInstance()->SaveFxsmNoShowAgain();
    SaveUserSchemes();
    SaveFonts();
    SaveOptions();
    SaveOptionTexts();
    SaveColumnLists();
    if (m_bIndentExpanded >= 0) SaveIndentExpanded(m_bIndentExpanded);
    // The hot keys stay loaded: Save also runs in the middle of a session (the trade session
    // saves before a configuration-centre logout) and the keys are still in use then.
    SaveHotKeys();
    SavePeriods();
    SaveSettingsVersion();
}

void CConfig::Save() {
    // Settings of an account left (its database closed for another's) would land in the other's.
    if (m_bMainWndShown && !m_bAccountLeft) SaveAccountSettings();
    // Independent of the settings gate above, so the login can be saved even when no main window
    // was ever shown.
    if (m_bSaveLogin) {
        SaveDefaultServers();
        SaveCurrentLogin();
        const CString userIni = GetUserIniPath();
        // The environment of the login unless a caller named one.
        if (PathFileExistsW(userIni))
            IniWrite(userIni, u"INFO", u"LastEnv", m_strLastEnv.IsEmpty() ? CString(EnvName(m_bDemo)) : m_strLastEnv);
    }
    DeleteFileW(GetAppDir() + u"config/zpsvrback.ini");
}

// Filters the user's selection to known products, falls back to the default list where allowed,
// then rebuilds the block. With nothing left to show, the block still exists but gets no items.
int CConfig::InitDefaultZiXuan(const std::vector<std::int32_t>& defaultList, std::vector<std::int32_t>& selectionList,
                               const std::function<bool(std::int32_t)>& isKnown, bool* upload) {
    if (upload) *upload = false;
    // Without an isKnown function every id passes.
    auto known = [&](const std::vector<std::int32_t>& from) {
        std::vector<std::int32_t> out;
        for (std::int32_t id : from)
            if (!isKnown || isKnown(id)) out.push_back(id);
        return out;
    };
    const CString login = m_strLoginText.IsEmpty() ? GetAccount() : m_strLoginText;
    std::vector<std::int32_t> list;
    if (!selectionList.empty()) list = known(selectionList);
    const bool marked = CClientConfig::IsDefZiXuanDone(login) != 0;
    // The default list applies in two cases: the selection holds only unknown ids, marked or not,
    // or it is empty and this login was never marked. A marked login with an empty selection
    // therefore keeps an empty list instead of getting the defaults back.
    if (!defaultList.empty() && ((list.empty() && !selectionList.empty()) || (selectionList.empty() && !marked))) {
        list = known(defaultList);
        if (!marked) {
            CClientConfig::SetDefZiXuanDone(login);
            // The selection to upload takes the full default list, while the block shows only its
            // known products. The mark makes this happen once per login text.
            selectionList = defaultList;
            if (upload) *upload = true;
        }
    }
    // The block keeps its simplified-Chinese name in every language.
    const CString name = CTextRes::GetInstance()->LoadStringW(13764, 0);
    CZiXuan& zixuan = CData::GetInstance()->GetZiXuan();
    // An answer of -3 leads to emptying the block of that name, so items from an earlier login do
    // not linger in it.
    if (zixuan.AddBlock(name) == -3) zixuan.ClearBlock(name);
    if (!list.empty()) {
        WriteLog(1, u"SelectInfo listDef(%d) listSel(%d) listZixuan(%d).", static_cast<int>(defaultList.size()),
                 static_cast<int>(selectionList.size()), static_cast<int>(list.size()));
        zixuan.SetBlockItems(name, list);
    }
    return 1;
}

void CConfig::LoadAtStartUp() {
    LoadTradeServers();
    LoadLastLogins();
    LoadTimeZones();
    LoadDefaultSchemes();
    LoadDefaultFonts();
}

int StartConfiguration() {
    CClientConfig::GetInstance();
    CConfig* config = CConfig::GetInstance();
    config->CheckSysSettings();
    config->LoadAtStartUp();
    CLangPublic* lang = CLangPublic::GetInstance();
    lang->LoadLang();
    // Needs LoadLang to have run, because the name form follows the saved language.
    config->ApplyLanguageToDisplayMode(lang->GetLang());
    CStockPublic::GetInstance()->LoadAll();
    CUserUsageHabit::GetInstance();
    return lang->GetLang();
}

// ReleaseInstance deletes the store without calling Save, so anything to be kept must be saved
// before this.
void ReleaseConfiguration() {
    CStockPublic::ClearAll();
    CUserUsageHabit::ReleaseInstance();
    CLangPublic::GetInstance()->Release();
    CConfig::ReleaseInstance();
    CClientConfig::ReleaseInstance();
}

// Either pointer may be null to skip that value. It reads the real environment's file whatever the
// demo flag says and uses no CConfig object.
void GetRedirectAndCompany(CString* redirect, CString* companyId) {
    if (redirect) *redirect = IniText(GetAppDir() + u"config/zpsvrreal.ini", u"NEWS", u"redirect");
    if (companyId) companyId->Format(u"%d", CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1));
}
