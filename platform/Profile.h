// INI files with the Windows profile semantics the program relies on: a missing file, section or
// key gives the caller's default; section and key names are case-insensitive; values are trimmed
// and one pair of surrounding quotes is removed; a buffer of N characters keeps N-1 of them; every
// write rewrites the whole file (atomically here, so a crash never leaves half a file).
// Files are read as UTF-8 (with or without BOM) or UTF-16LE with BOM, and written back in the same
// encoding; new files are UTF-8. Backslashes in file paths are accepted.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

// app == nullptr lists the section names, key == nullptr the key names of a section, each
// NUL-terminated with an extra NUL at the end. Returns the characters copied, without the last NUL.
DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size, LPCWSTR file);
UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file);
// value == nullptr deletes the key; key == nullptr deletes the section.
BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// "key=value\0key=value\0\0"
DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buffer, DWORD size, LPCWSTR file);
BOOL WritePrivateProfileSectionW(LPCWSTR app, LPCWSTR pairs, LPCWSTR file);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR file);

namespace platform {

// Convenience for our own code: the value as a CString (no length limit), or `def`.
CString ProfileString(const CString& file, const CString& app, const CString& key, const CString& def = CString());
int ProfileInt(const CString& file, const CString& app, const CString& key, int def);
bool WriteProfileString(const CString& file, const CString& app, const CString& key, const CString& value);

}  // namespace platform
