// Program folder, user folders and the file-system calls the program makes, on Linux paths.
// Paths written Windows-style ("config\\x.ini") are accepted: backslashes become slashes.
#pragma once

#include <string>

#include "platform/CString.h"
#include "platform/WinTypes.h"

// Folder of the running program, with a trailing '/'.
CString GetAppDir();

namespace platform {

// Tests point the program folder elsewhere so they never write beside the binaries.
void SetAppDirOverride(const CString& dir);
// The folder that stands for the program's own when no override is set (empty: the program's
// own). A test process gives itself one, so that its tests never share the build's folder.
void SetAppDirDefault(const CString& dir);

// The user's configuration folder for KVZ3 ($XDG_CONFIG_HOME/KVZ3 or ~/.config/KVZ3), trailing '/',
// created with user-only access on first use.
CString UserConfigDir();

// Folder of the platform library itself, with a trailing '/' (empty when unknown): the modules
// opened on first use (web engine, sound output) are built beside it.
std::string PlatformLibraryDir();

// Backslashes to slashes.
CString NativePath(const CString& path);

// Joins a folder and a relative name with exactly one '/'.
CString PathJoin(const CString& dir, const CString& name);

// True when `path`, once normalised, stays inside `dir` (no "..", no absolute escape). For names that
// come from outside input (account names, reply file names, archive entries).
bool IsPathInside(const CString& dir, const CString& path);

// Replaces characters that cannot stand in one path component ('/', '\\', NUL, "..") so an outside
// name (an account) can name a folder.
CString SafeFileComponent(const CString& name);

}  // namespace platform

BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
// Creates one folder (the parent must exist), as CreateDirectory.
BOOL CreateDirectoryW(LPCWSTR path, void* security = nullptr);
// Creates a folder and its parents; returns 0 (ERROR_SUCCESS) or an error code.
int SHCreateDirectoryExW(void* hwnd, LPCWSTR path, void* security);
BOOL DeleteFileW(LPCWSTR path);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// Size of a file in bytes, or -1.
long long GetFileSizeByPath(LPCWSTR path);
DWORD GetModuleFileNameW(void* module, LPWSTR buffer, DWORD size);
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
