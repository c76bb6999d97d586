// Per-user order amounts and trade-panel state, program-wide system switches, image folders.
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/IniValues.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/DecimalText.h"

using kvz3cfg::IniInt;
using kvz3cfg::IniText;
using kvz3cfg::IniWrite;

namespace {

// The leading number of a text, 0 when there is none (as the C library's conversions read it).
int LeadingInt(const CString& text) { return std::atoi(CStringToString(text).c_str()); }

}  // namespace

// Without a user folder the results are band 0, 0.01 lots and 0 pips. The return value is 1 in
// every case, so it does not tell stored values from defaults.
int CConfig::LoadOrderDefaults(const CString& section, int* band, double* hands, int* pips) const {
    const CString dir = GetUserDir(GetAccount());
    const CString file = dir.IsEmpty() ? CString() : dir + u"OrderInfo.ini";
    const int b = file.IsEmpty() ? 0 : LeadingInt(IniText(file, section, u"Band", u"0"));
    double h = 0.0;
    if (!file.IsEmpty()) {
        // Lots that do not read back as written ("010" from a lost comma) are not used.
        const CString kept = IniText(file, section, u"Hands", u"0");
        if (const std::optional<double> v = platform::ParseKeptDecimal(kept.view())) h = *v;
        else WriteLog(2, u"OrderInfo: remembered lots \"%s\" of %s are no number this program writes; not used",
                      kept.GetString(), section.GetString());
    }
    const int p = file.IsEmpty() ? 0 : IniInt(file, section, u"nPips", 0);
    // Written as a negated comparison so that NaN fails it too; infinity needs the second test. A
    // missing entry reads as 0 and becomes 0.01.
    if (!(h >= 0.01) || !std::isfinite(h)) h = 0.01;
    if (band) *band = b;
    if (hands) *hands = h;
    if (pips) *pips = p;
    return 1;
}

void CConfig::SaveIndentExpanded(int expanded) {
    const CString dir = GetUserDir(GetAccount());
    if (dir.IsEmpty()) return;
    // The folder must exist before the write, since writing an INI file does not create its
    // folder.
    SHCreateDirectoryExW(nullptr, dir, nullptr);
    IniWrite(dir + u"setting.ini", u"DefaultIndent", u"btnExpand", expanded ? u"1" : u"0");
}

bool CConfig::IsIndentExpanded() const {
    const CString dir = GetUserDir(GetAccount());
    return !dir.IsEmpty() && IniInt(dir + u"setting.ini", u"DefaultIndent", u"btnExpand", 0) != 0;
}

// Tells "never saved" from "saved as collapsed", which IsIndentExpanded both reports as false. No
// user folder counts as lacking.
bool CConfig::LacksIndentSection() const {
    const CString dir = GetUserDir(GetAccount());
    return dir.IsEmpty() || !kvz3cfg::IniHasSection(dir + u"setting.ini", u"DefaultIndent", true, 4096);
}

CString CConfig::GetSysSettingIni() { return GetAppDir() + u"config/syssetting.ini"; }

// Carries the two switches from the old file to the new one. 999 stands for a missing entry, as
// the setters write just 0 or 1. A switch the new file already has is kept, and one that neither
// file has is stored as 0.
void CConfig::CheckSysSettings() {
    const CString sys = GetSysSettingIni();
    const CString old = GetAppDir() + u"config/zpsvr.ini";
    if (IniInt(sys, u"system", u"autorun", 999) == 999) SetAutoRun(IniInt(old, u"system", u"autorun", 0) == 1);
    if (IniInt(sys, u"system", u"tray", 999) == 999) SetTray(IniInt(old, u"system", u"tray", 0) == 1);
    // A null key deletes the whole section. This has to come last, because the lines above still
    // read the old values from it.
    if (kvz3cfg::IniHasSection(old, u"system", true, 4096)) WritePrivateProfileStringW(u"system", nullptr, nullptr, old);
}

void CConfig::SetAutoRun(int on) { IniWrite(GetSysSettingIni(), u"system", u"autorun", on ? u"1" : u"0"); }
bool CConfig::IsAutoRun() const { return IniInt(GetSysSettingIni(), u"system", u"autorun", 0) != 0; }
void CConfig::SetTray(int on) { IniWrite(GetSysSettingIni(), u"system", u"tray", on ? u"1" : u"0"); }
bool CConfig::GetTrayFlag() const { return IniInt(GetSysSettingIni(), u"system", u"tray", 0) != 0; }
int CConfig::GetLockFlag() const { return IniInt(GetSysSettingIni(), u"system", u"lock", 0); }

// An empty stored name counts as none, and the main title from the client configuration is used.
CString CConfig::GetAutoRunName() const {
    const CString name = IniText(GetSysSettingIni(), u"system", u"autorun_name");
    if (!name.IsEmpty()) return name;
    return CClientConfig::GetString(u"TEXT", u"main-title", u"");
}

CString GetImgDir(int kind) {
    if (kind == 1) return GetAppDir() + u"img/white/";
    if (kind == 2) return GetAppDir() + u"img/black/";
    return GetAppDir() + u"img/";
}

// Skin 1 takes the white images and every other value the black ones, so the plain img/ folder is
// not returned here.
CString CConfig::GetImgDirOfSkin() const { return GetImgDir(m_nSkin == 1 ? 1 : 2); }
