// The debugger output of the Windows build: here the standard error stream.
#pragma once

#include "platform/WinTypes.h"

void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(const char* text);
