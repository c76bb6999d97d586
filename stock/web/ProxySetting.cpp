/*
 * Loads and saves the proxy settings in the [SetWeb] section of the environment's server ini. Load
 * fills the members, while Save writes its arguments and leaves the members alone, so new values
 * show up only after another Load.
 */
#include "web/ProxySetting.h"

#include <sys/stat.h>

#include "core/Config.h"
#include "core/TextConvert.h"
#include "platform/Profile.h"

namespace {

// Cuts a value to 259 characters: one of 300 loses its last 41.
CString Text260(const CString& path, const char16_t* key, const CString& def) {
    CString v = platform::ProfileString(path, u"SetWeb", key, def);
    if (v.GetLength() > 259) v = v.Left(259);
    return v;
}

}  // namespace

CString ProxySetting::IniPath() { return CConfig::GetInstance()->GetEnvServerIni(); }

void ProxySetting::Load() {
    const CString path = IniPath();
    nType = platform::ProfileInt(path, u"SetWeb", u"nType", 0);
    Port = platform::ProfileInt(path, u"SetWeb", u"Port", 8080);
    Addr = Text260(path, u"Addr", kDefaultAddr);
    Name = Text260(path, u"Name", CString());
    Password = Text260(path, u"Password", CString());
    loaded = 1;
}

bool ProxySetting::Save(int webType, int type, const CString& addr, const CString& port, const CString& name,
                        const CString& password) const {
    const CString path = IniPath();
    CString webTypeText, typeText;
    webTypeText.Format(u"%d", webType);
    typeText.Format(u"%d", type);
    // The chain stops at the first failed write; keys written before it keep their new values.
    const bool ok = platform::WriteProfileString(path, u"SetWeb", u"nWebType", webTypeText) &&
                    platform::WriteProfileString(path, u"SetWeb", u"nType", typeText) &&
                    platform::WriteProfileString(path, u"SetWeb", u"Addr", addr) &&
                    platform::WriteProfileString(path, u"SetWeb", u"Port", port) &&
                    platform::WriteProfileString(path, u"SetWeb", u"Name", name) &&
                    platform::WriteProfileString(path, u"SetWeb", u"Password", password);
    // With a password in it, the file becomes readable and writable by its owner only.
    if (!password.IsEmpty()) ::chmod(CStringToUtf8(path).c_str(), S_IRUSR | S_IWUSR);
    return ok;
}
