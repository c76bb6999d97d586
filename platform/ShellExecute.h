// ShellExecuteW, in the one safe form the program needs: "open" (or no verb) of an http or https
// address hands it to the desktop's browser. Anything else (local files, programs, other schemes,
// other verbs) is refused with SE_ERR_ACCESSDENIED and a log line, so text from a reply or a
// setting can never start a program. Programs are started through an argument-list helper.
#pragma once

#include "platform/WinUser.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;

// A value above 32 on success, as on Windows.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
inline HINSTANCE ShellExecute(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                              int show) {
    return ShellExecuteW(owner, operation, file, parameters, directory, show);
}
