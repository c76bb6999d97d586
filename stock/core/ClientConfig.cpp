/*
 * Answers lookups of branding, switches, addresses and toolbar values from two INI files: the
 * program's own through GetString and GetInt, the environment's server file through
 * GetServerString and GetServerInt. Many lookups turn a 1-based kind into a key through a table,
 * some with a language number appended. The instance holds the URL mode, which picks the section
 * for addresses, and caches the gold and silver codes and the company mode. The newloginbk switch
 * is cached in file globals instead, because its getter is static; ReleaseInstance resets both.
 */
#include "core/ClientConfig.h"

#include "core/Config.h"
#include "core/IniValues.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"

using kvz3cfg::IniInt;
using kvz3cfg::IniText;

namespace {

CClientConfig* g_instance = nullptr;
// The newloginbk switch is read once per process.
bool g_newLoginBkUnread = true;
bool g_newLoginBk = false;

CString Num(const char16_t* fmt, const CString& name, int a) {
    CString s;
    s.Format(fmt, name.GetString(), a);
    return s;
}
// Joins both numbers without a separator: blockname with language 1 and tab 12 becomes
// blockname112.
CString Num2(const CString& name, int a, int b) {
    CString s;
    s.Format(u"%s%d%d", name.GetString(), a, b);
    return s;
}

struct FuncKey {
    const char16_t* key;
    int def;
};
// Indexed by FuncCtlKind minus 1, so the order must follow the enum: FUNC_ONLYCHSIMPLE is 10 and
// picks the tenth entry, off by default. A new entry goes at the end, together with its enum value
// and the upper bound in IsFuncEnabled. The picture, text and URL tables below are tied to their
// enums and range checks in the same way.
constexpr FuncKey kFuncKeys[] = {
    {u"cjvideo-enable", 1}, {u"realtimeurl-busy", 1}, {u"minilogo-show", 1}, {u"uspread-float", 1},
    {u"endtime-show", 1},   {u"orderlist-sequence", 1}, {u"kline-8hour", 1}, {u"uptrend-1day", 1},
    {u"reportviewsort", 1}, {u"onlychsimple", 0},   {u"audiomenu-show", 1}, {u"grid-sort", 0},
    {u"deepreport-sort", 0}, {u"holiday-gmt", 1},   {u"add-zixuan", 0},   {u"editcolumnoil-show", 1},
    {u"mn_living", 0},      {u"mn_financevideo", 1}, {u"mn_rm0item", 0},   {u"domain-update", 0},
};

constexpr const char16_t* kPicKeys[] = {
    u"login-bk", u"mzsm-bk", u"mzsm-bk-white", u"main-logo", u"main-logo-white", u"mini-logo",
    u"mini-logo-white", u"f11-logo", u"main-ico", u"login-min", u"login-close", u"login-btn",
    u"html-logo", u"html-news-logo", u"html-calendar-logo",
};

constexpr const char16_t* kTextKeys[] = {
    u"about-tip", u"statusbar-tip", u"main-title", u"wndclass-name", u"realtime-title",
    u"commission-name", u"face-stylename", u"face-name", u"minidlg-title", u"fenbilist-title",
};

constexpr const char16_t* kUrlKeys[] = {
    u"RegReal", u"RegDemo", u"ForgetPwd", u"LoginLeftPic", u"NewsInstant", u"NewsSsjp", u"NewsCjrl",
    u"NewsComment", u"NewsVideo", u"CommonQuestion", u"LiveRoom", u"OnlineService", u"QQService",
    u"FrontIndex", u"FrontCunkuan", u"FrontQukuan", u"FrontModifyPwd", u"FrontModifyInfo", u"Report",
    u"DataCollect",
};

int CurrentLang() { return CTextRes::GetInstance()->GetLangType(); }

// Reads a pair of texts, key and key2 (reg-demo and reg-demo2); both fall back to the same text
// resource.
void LoginTexts(UINT textId, const char16_t* key, CString& t1, CString& t2) {
    const CString def = CTextRes::GetInstance()->LoadStringW(textId, 1);
    t1 = CClientConfig::GetString(u"login-text", key, def);
    t2 = CClientConfig::GetString(u"login-text", CString(key) + u"2", def);
}

}  // namespace

CString GetModuleDir() { return GetAppDir(); }

CClientConfig* CClientConfig::GetInstance() {
    if (!g_instance) g_instance = new CClientConfig();
    return g_instance;
}

// Pointers from an earlier GetInstance are invalid after this. The switch globals live outside the
// object, so they are reset by hand to be read again.
void CClientConfig::ReleaseInstance() {
    delete g_instance;
    g_instance = nullptr;
    g_newLoginBkUnread = true;
    g_newLoginBk = false;
}

CString CClientConfig::GetIniPath() { return GetModuleDir() + u"config/zpclt.ini"; }

CString CClientConfig::GetString(const CString& section, const CString& key, const CString& def) {
    return IniText(GetIniPath(), section, key, def);
}

int CClientConfig::GetInt(const CString& section, const CString& key, int def) {
    return IniInt(GetIniPath(), section, key, def);
}

// The server file's path is asked from CConfig on each call and not kept here.
CString CClientConfig::GetServerString(const CString& section, const CString& key) {
    return IniText(CConfig::GetInstance()->GetEnvServerIni(), section, key);
}

int CClientConfig::GetServerInt(const CString& section, const CString& key) {
    return IniInt(CConfig::GetInstance()->GetEnvServerIni(), section, key, 0);
}

// Any other language leaves the mode as it was.
void CClientConfig::ApplyLanguageUrlMode(int lang) {
    if (lang == 0) m_nUrlMode = 2;
    else if (lang == 1) m_nUrlMode = 3;
    else if (lang == 2) m_nUrlMode = 1;
}

CString CClientConfig::ReadUrl(const CString& key) const {
    // Mode 3 reads URL2, mode 1 reads URL3 and any other value, the initial 2 included, reads URL.
    // Through ApplyLanguageUrlMode, language 0 thus ends at URL, 1 at URL2 and 2 at URL3.
    const char16_t* section = m_nUrlMode == 3 ? u"URL2" : (m_nUrlMode == 1 ? u"URL3" : u"URL");
    return GetServerString(section, key);
}

CString CClientConfig::GetUrl(int kind, int lang) const {
    if (kind < 1 || kind > 20) return CString();
    const CString name = kUrlKeys[kind - 1];
    // These four kinds may have an address per language: kind 1 with language 2 tries RegReal2,
    // then plain RegReal. The language only alters the key; the section still comes from the URL
    // mode.
    const bool suffixed = kind == 1 || kind == 2 || kind == 3 || kind == 12;
    CString url = ReadUrl(suffixed ? Num(u"%s%d", name, lang) : name);
    if (suffixed && url.IsEmpty()) url = ReadUrl(name);
    // The account goes at the very end, so the configured address must be written to end where the
    // account belongs.
    if (kind == URL_ONLINE_SERVICE) url += CConfig::GetInstance()->GetAccount();
    return url;
}

CString CClientConfig::PicPath(const CString& name) {
    // Without this check an unset picture would turn into the path of the image folder itself.
    if (name.IsEmpty()) return CString();
    // A picture name that would leave the image folder is not a picture of ours.
    const CString dir = GetModuleDir() + u"img/";
    const CString path = dir + name;
    if (!platform::IsPathInside(dir, path)) return CString();
    return path;
}

CString CClientConfig::GetPicPath(int kind) {
    if (kind < 1 || kind > 15) return CString();
    return PicPath(GetString(u"PIC", kPicKeys[kind - 1], u""));
}

CString CClientConfig::GetText(int kind) {
    if (kind < 1 || kind > 10) return CString();
    // The window class name has a single key for all languages, unlike the other texts, which
    // append the current language number.
    if (kind == TEXT_WNDCLASS_NAME) return GetString(u"TEXT", u"wndclass-name", u"");
    return GetString(u"TEXT", Num(u"%s%d", kTextKeys[kind - 1], CurrentLang()), u"");
}

// Finds the tab's position by its id, then reads the name at that position: with blockid1=5 and
// blockid2=9, id 9 gives the name of tab 2. A gap in the numbering hides the tabs after it, and id
// 0 is never found.
CString CClientConfig::GetBlockNameById(int id) {
    // The tab list runs up to the first id that is 0 or missing; it is not cut at nine groups.
    for (int n = 1; n < 1000; ++n) {
        const int v = GetInt(u"BLOCK", Num(u"%s%d", u"blockid", n), 0);
        if (v == 0) break;
        if (v == id) return GetBlockName(n);
    }
    return CString();
}

CString CClientConfig::GetBlockName(int n) {
    return GetString(u"BLOCK", Num2(u"blockname", CurrentLang(), n), u"");
}

CString CClientConfig::GetSelectBlockName(int n) {
    return GetString(u"SELECTBLOCK", Num2(u"blockname", CurrentLang(), n), u"");
}

bool CClientConfig::IsFuncEnabled(int kind) {
    // An unknown kind counts as enabled, whereas the picture, text and URL getters return an empty
    // string for one.
    if (kind < 1 || kind > 20) return true;
    return GetInt(u"FUNCCTL", kFuncKeys[kind - 1].key, kFuncKeys[kind - 1].def) != 0;
}

CString CClientConfig::GetConfigString(int kind, int lang) {
    switch (kind) {
        case CV_CODE_XAUUSD:
            // Only a non-empty code is kept: an empty one is looked up again at the next call,
            // while a found one stays until ReleaseInstance.
            if (m_strGoldCode.IsEmpty()) m_strGoldCode = GetString(u"CONFIGVALUE", u"code-xauusd", u"");
            return m_strGoldCode;
        case CV_CODE_XAGUSD:
            if (m_strSilverCode.IsEmpty()) m_strSilverCode = GetString(u"CONFIGVALUE", u"code-xagusd", u"");
            return m_strSilverCode;
        case CV_HELP_PDF: {
            CString v = GetString(u"CONFIGVALUE", Num(u"%s%d", u"help-pdf", lang), u"KVZ3-help.pdf");
            if (v.IsEmpty()) v = GetString(u"CONFIGVALUE", u"help-pdf", u"KVZ3-help.pdf");
            return v;
        }
        case CV_WS_PLATFORM:
            return GetString(u"CONFIGVALUE", u"ws-platform", u"wmrv");
        default:
            return CString();
    }
}

int CClientConfig::GetConfigInt(int kind) {
    switch (kind) {
        case CV_COMPANY_MODE:
            // 0 marks the mode as not read yet, so a configured 0 is looked up again on each call.
            if (m_nCompanyMode == 0) m_nCompanyMode = GetInt(u"CONFIGVALUE", u"company-mode", 1);
            return m_nCompanyMode;
        case CV_SYMBOLPARAM_NDIGITS: return GetInt(u"CONFIGVALUE", u"symbolparam-ndigits", 5);
        case CV_LOGIN_COMPANYID: return GetInt(u"CONFIGVALUE", u"login-companyid", 1);
        case CV_TIMESPAN_FOREIGN: return GetInt(u"CONFIGVALUE", u"timespan-foreign", 21600);
        case CV_FIRSTQUERYID: return GetInt(u"CONFIGVALUE", u"firstqueryid", 3223601);
        case CV_CALENDAR_SHELLOPEN: return GetInt(u"CONFIGVALUE", u"calendar-shellopen", 0);
        case CV_VIDEOLIVE_SHELLOPEN: return GetInt(u"CONFIGVALUE", u"videolive-shellopen", 2);
        case CV_GMT_TIMEZONE: return GetInt(u"CONFIGVALUE", u"gmt-timezone", 0);
        case CV_LIST_VER: return GetInt(u"CONFIGVALUE", u"list-ver", 0);
        default: return 0;
    }
}

// Returns the position, 1 to 30, of the first button with this id, or -1. The toolbar name and
// image getters number their keys by position too. Unlike the tab search, a gap does not end the
// loop.
int CClientConfig::FindToolbarButton() {
    for (int n = 1; n <= 30; ++n)
        if (GetServerInt(u"COMMONTOOLBAR", Num(u"%s%d", u"buttonid", n)) == 51056) return n;
    return -1;
}

CString CClientConfig::GetToolbarButtonName(int n, int lang) {
    return GetServerString(u"COMMONTOOLBAR", Num2(u"buttonname", lang, n));
}

CString CClientConfig::GetToolbarImageBlack(int n) {
    return PicPath(GetServerString(u"COMMONTOOLBAR", Num(u"%s%d", u"buttonimage_black", n)));
}

CString CClientConfig::GetToolbarImageWhite(int n) {
    return PicPath(GetServerString(u"COMMONTOOLBAR", Num(u"%s%d", u"buttonimage_white", n)));
}

CString CClientConfig::GetIndentGoFrontImage() { return PicPath(GetServerString(u"INDENT", u"gofrontimage_black")); }
CString CClientConfig::GetIndentFrontImage() { return PicPath(GetServerString(u"INDENT", u"gofrontimage_white")); }

CString CClientConfig::GetSkinDir() { return GetString(u"skin", u"dir", u"."); }

// Index 2 reads skin-2-displayname, skin-2-filename and skin-2-ini. The result is 1 for any index,
// so an undefined skin shows only in the empty strings.
int CClientConfig::GetSkinInfo(int index, CString& displayName, CString& fileName, CString& iniName) {
    CString base;
    base.Format(u"skin-%d-", index);
    displayName = GetString(u"skin", base + u"displayname", u"");
    fileName = GetString(u"skin", base + u"filename", u"");
    iniName = GetString(u"skin", base + u"ini", u"");
    return 1;
}

int CClientConfig::GetPhoneEnvType() { return GetInt(u"PhoneAccount", u"EnvType", 0); }
CString CClientConfig::GetPhoneAddInfoUrl() { return GetString(u"PhoneAccount", u"AddInfoUrl", u""); }
bool CClientConfig::IsReferSwitch() { return GetInt(u"FUNCCTL", u"referswitch", 1) != 0; }

bool CClientConfig::IsNewLoginBk() {
    if (g_newLoginBkUnread) {
        g_newLoginBk = GetInt(u"FUNCCTL", u"newloginbk", 0) != 0;
        g_newLoginBkUnread = false;
    }
    return g_newLoginBk;
}

void CClientConfig::GetRegDemoText(CString& t1, CString& t2) { LoginTexts(12037, u"reg-demo", t1, t2); }
void CClientConfig::GetRegRealText(CString& t1, CString& t2) { LoginTexts(12041, u"reg-real", t1, t2); }
void CClientConfig::GetRegPwdText(CString& t1, CString& t2) { LoginTexts(12045, u"reg-pwd", t1, t2); }

int CClientConfig::IsDefZiXuanDone(const CString& loginName) {
    const CString dir = CConfig::GetUserDir(loginName);
    if (dir.IsEmpty()) return 0;
    return IniInt(dir + u"setting.ini", u"DefZiXuan", loginName, 0);
}

void CClientConfig::SetDefZiXuanDone(const CString& loginName) {
    const CString dir = CConfig::GetUserDir(loginName);
    if (dir.IsEmpty()) return;
    // Creates the login's folder, missing parents included, before the file in it is written; the
    // result is ignored, so an existing folder does not stop the write.
    SHCreateDirectoryExW(nullptr, dir, nullptr);
    kvz3cfg::IniWrite(dir + u"setting.ini", u"DefZiXuan", loginName, u"1");
}

CString CClientConfig::GetGatewayCertFile() {
    CString name = GetString(u"TPC_D", u"TPC_D", u"");
    // Applied after the read, so a key that is present but empty also gets the default. The result
    // is the bare name, without the program folder.
    if (name.IsEmpty()) name = u"TPC_D";
    return name;
}
