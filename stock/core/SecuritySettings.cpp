/*
 * Holds the one shared set of cipher keys and trust settings. The first call of Instance starts
 * from the built-in defaults and lays config/security.ini over them if that file exists. Readers
 * get a copy from Get, and each change to the stored set is made under the same mutex, so a reader
 * sees either the old set or the new one.
 */
#include "core/SecuritySettings.h"

#include <fstream>
#include <sstream>

#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"

namespace {

// A relative path is taken from the program folder, not from the current working directory.
CString Resolve(const CString& path) {
    const CString p = platform::NativePath(path);
    return p.GetLength() > 0 && p[0] == u'/' ? p : platform::PathJoin(GetAppDir(), p);
}

bool ReadWholeFile(const CString& path, std::string& out) {
    std::ifstream in(CStringA(path).GetString(), std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

SecurityKeys CSecuritySettings::Defaults() {
    SecurityKeys k;
    k.appKey = "RPLQMHVX90651327";
    k.secondKey = "qlt#monupeT.4kc8";
    k.digitKey = "5870346219475560";
    k.passwordKey = "TQRNVEX7";
    return k;
}

CSecuritySettings::CSecuritySettings() : m_keys(Defaults()) {}

CSecuritySettings& CSecuritySettings::Instance() {
    // The language runs this initialiser once, even when several threads arrive together. The
    // object is never deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static CSecuritySettings* settings = [] {
        auto* s = new CSecuritySettings;
        const CString ini = platform::PathJoin(GetAppDir(), u"config/security.ini");
        if (PathFileExistsW(ini.GetString())) s->Load(ini);
        return s;
    }();
    return *settings;
}

SecurityKeys CSecuritySettings::Get() const {
    std::lock_guard lock(m_mutex);
    return m_keys;
}

bool CSecuritySettings::Load(const CString& iniPath, CString* error) {
    // The new set is built in a local copy, so the file is read without holding the lock. As it
    // starts from the defaults, a load also discards what the setters had stored before.
    SecurityKeys k = Defaults();
    CString problems;
    const auto refuse = [&](const char16_t* what) {
        if (!problems.IsEmpty()) problems += u"; ";
        problems += what;
    };
    const auto readKey = [&](const char16_t* name, std::size_t length, std::string& slot) {
        const CString v = platform::ProfileString(iniPath, u"keys", name);
        // An absent key is no error; its default simply stays.
        if (v.IsEmpty()) return;
        const std::string bytes = CStringA(v).str();
        // The length is counted in bytes of the converted text, so a character that takes several
        // bytes counts more than once.
        if (bytes.size() != length) {
            refuse((CString(name) + u" must have " + CString(std::to_string(length).c_str()) + u" characters").GetString());
            return;
        }
        slot = bytes;
    };
    readKey(u"app_key", 16, k.appKey);
    readKey(u"second_key", 16, k.secondKey);
    readKey(u"digit_key", 16, k.digitKey);
    readKey(u"password_key", 8, k.passwordKey);

    const CString rsaFile = platform::ProfileString(iniPath, u"keys", u"rsa_public_key_file");
    // Only reading is tested here; whether the content is an RSA key shows when RsaCipher parses
    // it.
    if (!rsaFile.IsEmpty() && !ReadWholeFile(Resolve(rsaFile), k.rsaPublicKeyPem)) refuse(u"rsa_public_key_file cannot be read");
    const CString ca = platform::ProfileString(iniPath, u"tls", u"ca_file");
    if (!ca.IsEmpty()) k.caFile = Resolve(ca);

    if (!problems.IsEmpty()) WriteLog(LOG_LEVEL_WARNING, u"security.ini: %s", problems);
    if (error) *error = problems;
    std::lock_guard lock(m_mutex);
    // The set is installed even when some values were refused, so a false result does not mean
    // that nothing changed.
    m_keys = std::move(k);
    return problems.IsEmpty();
}

void CSecuritySettings::ResetToDefaults() {
    std::lock_guard lock(m_mutex);
    m_keys = Defaults();
}

void CSecuritySettings::SetRsaPublicKeyPem(std::string pem) {
    std::lock_guard lock(m_mutex);
    m_keys.rsaPublicKeyPem = std::move(pem);
}

void CSecuritySettings::SetCaFile(const CString& path) {
    std::lock_guard lock(m_mutex);
    m_keys.caFile = path;
}
