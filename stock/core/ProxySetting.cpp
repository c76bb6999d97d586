/*
 * Reads the proxy settings from section [SetWeb] of an INI file and writes them back. The short
 * forms of Load and Save pick the current environment's file and pass it to the forms that take a
 * path. Saving writes its arguments and leaves the fields of the object alone, so a new Load is
 * needed to see the saved values there.
 */
#include "core/ProxySetting.h"

#include <sys/stat.h>

#include "core/Config.h"
#include "core/PasswordCipher.h"
#include "core/TextConvert.h"
#include "platform/Profile.h"

namespace {

CString Text260(const CString& path, const char16_t* key, const CString& def) {
    CString v = platform::ProfileString(path, u"SetWeb", key, def);
    // The cut to 259 characters is made on reading only; SaveTo writes the texts at full length.
    if (v.GetLength() > 259) v = v.Left(259);
    return v;
}

}  // namespace

CString ProxySetting::IniPath() { return CConfig::GetInstance()->GetEnvServerIni(); }

void ProxySetting::Load() { Load(IniPath()); }

void ProxySetting::Load(const CString& path) {
    nType = platform::ProfileInt(path, u"SetWeb", u"nType", 0);
    Port = platform::ProfileInt(path, u"SetWeb", u"Port", 8080);
    Addr = Text260(path, u"Addr", kDefaultAddr);
    Name = Text260(path, u"Name", CString());
    // A file written before the password was enciphered (or by hand) still has it in clear.
    const CString enc = platform::ProfileString(path, u"SetWeb", u"EncPassword");
    // EncPassword wins whenever it is present. If it is damaged, the password ends up empty; the
    // clear-text key is not consulted.
    Password = enc.IsEmpty() ? Text260(path, u"Password", CString()) : DecryptPassword(enc).Left(259);
    loaded = 1;
}

bool ProxySetting::Save(int webType, int type, const CString& addr, const CString& port, const CString& name,
                        const CString& password) const {
    return SaveTo(IniPath(), webType, type, addr, port, name, password);
}

bool ProxySetting::SaveTo(const CString& path, int webType, int type, const CString& addr, const CString& port,
                          const CString& name, const CString& password) const {
    CString webTypeText, typeText;
    webTypeText.Format(u"%d", webType);
    typeText.Format(u"%d", type);
    const CString enc = EncryptPassword(password);
    // EncryptPassword returns empty text both for an empty password and for a failure, hence the
    // test of both. Returning here, before the first write, leaves the file as it was.
    if (!password.IsEmpty() && enc.IsEmpty()) return false;  // never fall back to the clear text
    // The chain stops at the first write that fails, so the keys after it keep their old values.
    bool ok = platform::WriteProfileString(path, u"SetWeb", u"nWebType", webTypeText) &&
              platform::WriteProfileString(path, u"SetWeb", u"nType", typeText) &&
              platform::WriteProfileString(path, u"SetWeb", u"Addr", addr) &&
              platform::WriteProfileString(path, u"SetWeb", u"Port", port) &&
              platform::WriteProfileString(path, u"SetWeb", u"Name", name) &&
              platform::WriteProfileString(path, u"SetWeb", u"EncPassword", enc);
    // No clear-text copy stays behind.
    WritePrivateProfileStringW(u"SetWeb", u"Password", nullptr, path.GetString());
    ::chmod(CStringToUtf8(path).c_str(), S_IRUSR | S_IWUSR);
    return ok;
}
