// The registry as a file-backed store in the user's configuration folder. Keys are paths under a
// root, case-insensitive; values keep their type (REG_SZ, REG_DWORD, REG_BINARY).
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;

HKEY RegRoot(int which);
#define HKEY_CLASSES_ROOT (RegRoot(0))
#define HKEY_CURRENT_USER (RegRoot(1))
#define HKEY_LOCAL_MACHINE (RegRoot(2))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

LONG RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options, DWORD sam, void* security,
                     HKEY* result, DWORD* disposition);
LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, DWORD sam, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Two-call protocol: data == nullptr asks for the size; a too-small buffer gives ERROR_MORE_DATA.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes the key and everything below it.
LONG RegDeleteKeyW(HKEY root, LPCWSTR subKey);

namespace platform {

// Where the store lives; tests point it at a temporary file.
void SetRegistryFile(const CString& path);

}  // namespace platform
