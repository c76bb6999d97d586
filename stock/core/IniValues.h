// The configuration's way of reading INI values: a 260-character buffer (at most 259 characters
// arrive), integers as the leading decimal number, the caller's default for a missing file,
// section or key.
#pragma once

#include "platform/CString.h"
#include "platform/Profile.h"

namespace kvz3cfg {

inline CString IniText(const CString& file, const CString& section, const CString& key, const CString& def = CString()) {
    char16_t buf[260] = {};
    GetPrivateProfileStringW(section, key, def, buf, 260, file);
    return CString(buf);
}

inline int IniInt(const CString& file, const CString& section, const CString& key, int def) {
    return static_cast<int>(GetPrivateProfileIntW(section, key, def, file));
}

inline bool IniWrite(const CString& file, const CString& section, const CString& key, const CString& value) {
    return WritePrivateProfileStringW(section, key, value, file) != 0;
}

inline CString IntText(long long v) {
    CString s;
    s.Format(u"%I64d", v);
    return s;
}

// Makes a file that holds saved passwords (even enciphered) readable by its owner alone; every
// rewrite of an INI file replaces it, so this follows each write.
void KeepOwnerOnly(const CString& file);

// True when the file has a section of that name (case-insensitive when `noCase`).
bool IniHasSection(const CString& file, const CString& section, bool noCase, int bufferChars);

}  // namespace kvz3cfg
