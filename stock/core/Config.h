// The process-wide configuration store: the environment in use (real or demo) and its server
// files, the account that is logged in, the saved accounts of User.ini, the hot keys and periods,
// the product time zones, the per-user files and the blobs of the user's settings database.
// Written on the user-interface thread only; the account is also read from the market-data
// thread, so it is guarded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "core/ConfigBlobs.h"
#include "data/DataBase.h"
#include "platform/CString.h"
#include "platform/GdiTypes.h"

// One saved account of User.ini.
struct UserAccountInfo {
    CString name;
    int check = 0;               // remember the password
    int lang = 0;                // interface language at its last login
    int style = 0;               // skin at its last login
    std::int64_t lasttime = 0;   // seconds since 1970 (UTC)
    CString encrypt;             // EncryptPassword hex text; empty unless `check`
};

// One chart period of the period bar.
struct PeriodItem {
    int code = 0;   // E_KLINE_PERIOD value, 0 = tick chart
    int shown = 0;  // 1 shown in the period bar
    CString name;
};

// The trading times of one weekday of a product group, 13 bytes.
struct DaySession {
    BYTE uptrend[3];
    BYTE uptrend2[3];
    BYTE week;
    BYTE open[3];
    BYTE close[3];
};
static_assert(sizeof(DaySession) == 13, "DaySession is 13 bytes");

// A colour scheme: sixty colours and the two ints stored with its blob.
struct ColourScheme {
    CString name;
    COLORREF colours[kSchemeColours] = {};
    int id = 0;    // the skin it belongs to: 0 black, 1 white
    int flag = 0;
};

// Product groups of the time-zone file, in file order.
enum TimeZoneGroup : int {
    TZ_FX, TZ_GOLD, TZ_CNH, TZ_USDX, TZ_USOIL, TZ_UKOIL, TZ_GOLDX, TZ_CIF, TZ_HSI, TZ_SSI, TZ_ES, TZ_YM, TZ_NQ,
    TZ_GROUP_COUNT
};

// One trading server as the last speed test measured it; the list keeps the test's order,
// fastest first, the servers that did not answer (latency -1) last.
struct TestedServerInfo {
    CString host;
    WORD port = 0;
    int latency = -1;
    unsigned load = 0;
    unsigned capacity = 0;
};

class CStockPublic;

class CConfig : public CDataBase {
public:
    static CConfig* GetInstance();
    // Deletes the store (the application's exit); the next GetInstance creates a fresh one.
    static void ReleaseInstance();

    bool Load() override;
    virtual void Save();

    // The application's start-up reads (after CheckSysSettings and the run-at-logon check), in
    // order: the trade servers, the legacy last logins and skin, the product time zones, the
    // default colour schemes and fonts.
    void LoadAtStartUp();

    // ---- environments and servers
    CString GetEnvDir() const;                 // <program>/config/demo or .../real
    CString GetEnvServerIni() const;           // <program>/config/zpsvrdemo.ini or zpsvrreal.ini
    // The server file of one environment, whichever is current.
    static CString GetEnvServerIni(bool demo);
    CString GetTradeServerIni() const;         // <program>/config/<env>/zpsvr.ini
    CString GetTessfeedIni() const;            // <program>/config/<env>/tessfeed.ini
    void LoadTradeServers();
    // Rereads the environment's trace level and makes the trace log use it from now on.
    void LoadClientLogLevel();
    void LoadPhonePrefix();
    CString GetPhonePrefix() const { return m_strPhonePrefix; }
    // Major, minor and third number of config/zpsvr.ini, joined so that each part has room.
    static std::int64_t MakeVersionNumber(int major, int minor, int third);

    // ---- the login
    // `loginText` is what was typed at the login (the account, or a mobile number); empty means the
    // account itself. Every login replaces the one before, so a saved entry never mixes two.
    void SetLoginInfo(const CString& account, const CString& encPassword, int savePassword,
                      const CString& loginText = CString());
    void SetLoginText(const CString& text) { m_strLoginText = text; }
    CString GetAccount() const;
    CString GetTradeHost() const { return m_strServerHost; }
    int LoadDefaultServers();
    int SaveDefaultServers();
    void SetWebSid(const CString& sid, std::int64_t time);
    void SetWebValues(const CString& session, const CString& token, std::int64_t time);
    CString GetWebSid() const { return m_strWebSid; }
    CString GetWebToken(int time[2]) const;
    CString GetWebSession(int time[2]) const;
    CString GetCompanyId() const { return m_strCompanyId; }
    CString GetRedirectUrl() const { return m_strRedirect; }
    CString GetRedirectReportUrl() const { return m_strRedirectReport; }
    CString GetRedirectNewUrl() const { return m_strRedirectNew; }
    CString GetRedirectReportNewUrl() const { return m_strRedirectReportNew; }
    void CycleDisplayMode();
    // At the start (once the saved language is read) and at every language switch alike: a name
    // form 0 or 1 takes the script of the language (1 for traditional Chinese, else 0), so no
    // language keeps the traditional names of an earlier one; form 2 stays.
    void ApplyLanguageToDisplayMode(int lang);
    // A product's name as the name form says, for the windows that follow it (the quote board,
    // the tick view's trade strip): form 2 the English name, form 1 the traditional-Chinese one,
    // form 0 the simplified-Chinese one under a Chinese interface and the English one otherwise.
    // A missing name gives the English one.
    CString ProductNameByMode(const CString& chs, const CString& cht, const CString& eng) const;
    bool IsWhiteSkin() const { return m_nSkin == 1; }
    void NotifySettingsChanged() { Notify(DU_CONFIG, 0); }
    void NotifyListChanged() { Notify(DU_CONFIG_LIST, 0); }
    void NotifyIndicatorsChanged() { Notify(DU_INDICATORS, 0); }

    // Builds the default watch-list block from the portfolio lists of the login: the user's
    // selection (kept when it holds known products) or, the first time, the company's default
    // list. `isKnown` tells whether the trade store knows a product id. Returns 1; `upload` is set
    // when the selection list was filled from the default one and is to be uploaded.
    int InitDefaultZiXuan(const std::vector<std::int32_t>& defaultList, std::vector<std::int32_t>& selectionList,
                          const std::function<bool(std::int32_t)>& isKnown, bool* upload);

    // Folder of an account under UserData (trailing '/'); empty when the name would leave it.
    static CString GetUserDir(const CString& account);
    static bool IsSafeAccountName(const CString& account);
    // The account's own server file, config/<account>/zpsvr.ini; empty for a name that cannot own
    // a folder there: an unsafe one, or an environment's ("demo", "real"), whose folder holds that
    // environment's own files.
    static CString AccountServerIni(const CString& account);
    static CString GetUserIniPath();  // <program>/UserData/User.ini

    // ---- saved accounts (User.ini)
    void LoadSavedAccounts(std::list<UserAccountInfo>& out) const;
    int RemoveSavedAccount(const CString& name);
    int SaveCurrentLogin();
    int LoadLastLogins();

    // ---- hot keys and periods
    void LoadHotKeys();
    void SaveHotKeys();
    // The records stay owned by the store and live until the next LoadHotKeys or the store's end.
    std::list<HotKeyRecord*> GetHotKeyList() const { return {m_listHotKeys.begin(), m_listHotKeys.end()}; }
    void AddHotKeyIfMissing(int id, const char16_t* key);
    int FindHotKeyId(const CString& text) const;
    std::list<HotKeyRecord*> FindEnterHotKeys(const CString& text) const;
    void LoadPeriods();
    void SavePeriods();
    void RefreshTexts();
    static CString GetPeriodName(int code);
    static CString GetHotKeyName(int id);
    const std::vector<PeriodItem>& GetPeriods() const { return m_vecPeriods; }
    std::vector<PeriodItem>& Periods() { return m_vecPeriods; }

    // ---- product time zones
    void LoadTimeZones();
    // Parses the TIMEZONE element of a time-zone file's text; false (lists left empty) on a damaged file.
    bool ParseTimeZones(const std::string& utf8);
    void GetDaySessions(const CString& code, std::list<DaySession>& out, bool summer) const;
    void FindSummerSession(const CString& code, BYTE weekday, BYTE* a, BYTE* b, BYTE* c, BYTE* d) const;
    void FindWinterSession(const CString& code, BYTE weekday, BYTE* a, BYTE* b, BYTE* c, BYTE* d) const;
    // Whether a UTC time lies in the summer period: second Sunday of March to first Sunday of November.
    static bool IsSummerTime(std::int64_t utcSeconds);
    // The session of a time's weekday (UTC), from the summer or winter lists by the time's season.
    void FindSessionAt(const CString& code, std::int64_t utcSeconds, BYTE* a, BYTE* b, BYTE* c, BYTE* d) const;

    // ---- per-user order and system settings
    int LoadOrderDefaults(const CString& section, int* band, double* hands, int* pips) const;
    void SaveIndentExpanded(int expanded);
    bool IsIndentExpanded() const;
    bool LacksIndentSection() const;
    void CheckSysSettings();
    void SetAutoRun(int on);
    bool IsAutoRun() const;
    void SetTray(int on);
    bool GetTrayFlag() const;
    int GetLockFlag() const;
    CString GetAutoRunName() const;
    static CString GetSysSettingIni();
    CString GetImgDirOfSkin() const;

    // ---- settings-database blobs
    void LoadUserSettings();
    // Another account's settings database is about to be opened: the settings held now are saved
    // into their own account's (once a main window has shown them), and no save writes them
    // anywhere until the next account's settings are loaded.
    void LeaveAccountSettings();
    int LoadDefaultSchemes();
    int LoadUserSchemes();
    int SaveUserSchemes();
    int LoadDefaultFonts();
    int LoadUserFonts();
    int SaveFonts();
    int LoadOptions();
    int SaveOptions();
    int LoadOptionTexts();
    int SaveOptionTexts();
    void LoadColumnList(int kind);
    void SaveColumnLists();
    int CheckSettingsVersion();
    int SaveSettingsVersion();
    // Named page layout of the user database; null when absent. The caller frees with delete[].
    unsigned char* LoadUserLayoutBlob(const CString& name, int& size);
    COLORREF GetChangeColor(float change) const;
    // Entry e of the chart colour scheme as the skin in force has it: the entries a skin switch
    // fills (0, 2, 3, 4, 5, 7, 20, 23) come from the skin's colour kinds.
    COLORREF SchemeColour(int e) const;
    COLORREF GetPriceColor(int digits, float value, float reference) const;
    COLORREF GetPriceColorEx(int digits, float value, float reference) const;
    // Applies a blob of a kind as if it had just been read from the user database, with the same
    // checks: a damaged blob is refused with a log line and the values in force stay. 1 applied.
    int ApplyUserBlob(int kind, const unsigned char* data, int size);
    // Market codes whose column lists are saved (the data hub's quote-board markets).
    void SetMarketCodes(const std::vector<std::uint32_t>& codes) { m_vecMarketCodes = codes; }
    // Whether the application has shown the main window (Save writes the settings only then).
    void SetMainWndShown(bool shown) { m_bMainWndShown = shown; }

    // ---- shared values, in the order the windows expect them
    // The trade panel's summary state; -1 until a panel has read it (nothing to save then).
    int m_bIndentExpanded = -1;
    CString m_strLastEnv;
    // The product-name form; the start-up sets it from the language (ApplyLanguageToDisplayMode).
    int m_nDisplayMode = 0;
    int m_nConnFlags[4] = {0, 0, 0, 0};
    int m_nConnFlag5 = 0;
    CString m_strServerHost;
    CString m_strEncPassword;
    int m_nSavePassword = 0;
    int m_nCustomMinutes = 8;
    int m_nCustomDays = 5;
    int m_nCustomHours = 2;
    int m_nExRightsMode = 0;
    int m_nTradeServerCount = 1;
    std::vector<CString> m_vecTradeHosts;
    WORD m_wTradePort = 0;
    std::int64_t m_nVersion = 0;
    int m_nClientLogLevel = 0;
    CString m_strReportUrl;
    CString m_strLastRealName, m_strLastDemoName;
    int m_nLastRealCheck = 0, m_nLastDemoCheck = 0;
    int m_nSkin = 0;
    bool m_bDemo = false;
    int m_nSettingsVersion = 0;
    int m_nLoadedSettingsVersion = 0;
    bool m_bSaveLogin = false;
    CString m_strDefaultMarketIp, m_strDefaultTradeIp;
    WORD m_wDefaultMarketPort = 0, m_wDefaultTradePort = 0;
    // The trading servers of the last speed test (written only by the trade session).
    std::list<TestedServerInfo> m_listTestedTradeServers;

    // Time zones.
    std::array<std::list<DaySession>, TZ_GROUP_COUNT> m_listSummer, m_listWinter;
    std::array<CString, TZ_GROUP_COUNT> m_strSummerCodes, m_strWinterCodes;
    std::int64_t m_llHistoryTime = 0;

    // Colours, fonts and options.
    std::list<ColourScheme> m_listUserSchemes, m_listDefaultSchemes;
    int m_nSchemeId = 0;
    COLORREF m_aColours[kSchemeColours] = {};
    LOGFONTW m_aFonts[kFontCount] = {};
    int m_aOptions[kOptionCount] = {};
    CString m_aOptionTexts[kOptionTextCount];

    virtual ~CConfig() override;

protected:
    CConfig();

private:
    CString LinkFile() const;
    void ClearHotKeys();
    bool ReadUserBlob(int kind, std::vector<unsigned char>& out) const;
    bool ReadDefaultBlob(int kind, std::vector<unsigned char>& out) const;
    bool WriteUserBlob(int kind, const void* data, int size) const;
    void ApplyUserColourScheme(const ColourScheme& s);
    void ApplyHotKeyBlob(const std::vector<unsigned char>* blob);
    void ApplyPeriodBlob(const std::vector<unsigned char>* blob);
    int ApplyOptionBlob(const std::vector<unsigned char>& blob);
    int ApplyOptionTextBlob(const std::vector<unsigned char>& blob);
    int ApplyColumnBlob(int kind, const std::vector<unsigned char>& blob);
    int ApplyVersionBlob(const std::vector<unsigned char>* blob);

    mutable std::mutex m_accountMutex;
    CString m_strAccount;
    CString m_strLoginText;
    CString m_strWebSid, m_strWebSession, m_strWebToken;
    std::int64_t m_llWebTime = 0;
    CString m_strCompanyId;
    CString m_strPhonePrefix;
    CString m_strRedirect, m_strRedirectReport, m_strRedirectNew, m_strRedirectReportNew;
    std::list<HotKeyRecord*> m_listHotKeys;
    std::vector<PeriodItem> m_vecPeriods;
    std::vector<std::uint32_t> m_vecMarketCodes;
    bool m_bMainWndShown = false;
    bool m_bAccountLeft = false;  // the settings held belong to an account whose database is closed
    void SaveAccountSettings();
};

// The configuration objects in the order the application's start-up brings them up: the store's
// start-up reads, the language switch with the saved language, the quote columns in it. Returns
// the language.
int StartConfiguration();
// Releases every configuration object (the application's exit).
void ReleaseConfiguration();

// For the version query: [NEWS] redirect of the real link file and the company id as text.
void GetRedirectAndCompany(CString* redirect, CString* companyId);
// The default database's built-in page layout (kind 1); null when absent. The caller frees with delete[].
unsigned char* LoadDefaultPageBlob(int& size);
// Image folders: 1 white, 2 black, other the image folder itself (each with a trailing '/').
CString GetImgDir(int kind);
