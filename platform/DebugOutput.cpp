#include "platform/DebugOutput.h"

#include <cstdio>

#include "platform/CString.h"

void OutputDebugStringW(LPCWSTR text) {
    if (text) OutputDebugStringA(CStringA(CString(text)).GetString());
}

void OutputDebugStringA(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
