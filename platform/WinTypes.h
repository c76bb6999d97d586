// Basic Windows-style types used across the program. Widths follow Windows (LONG is 32 bits,
// WCHAR is UTF-16) so that records stored on disk keep their layout.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using __int64 = std::int64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPCTSTR = const char16_t*;
using LPTSTR = char16_t*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using LPINT = int*;
using LPBOOL = int*;
using LPCVOID = const void*;
using HANDLE = void*;

#ifndef TRUE
// The u prefix is pasted onto the argument of the text macros below, so they can take only a
// literal: a macro name would be pasted unexpanded.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define _T(x) u##x
#define _TEXT(x) u##x

// Windows keeps colours as 0x00BBGGRR.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    // RGB(0x12, 0x34, 0x56) gives 0x00563412: red sits in the lowest byte, the reverse of the
    // toolkit's 0xAARRGGBB pixels.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits above 31 are dropped, so a 64-bit value of 0x112345678 gives 0x1234 here and 0x5678 from
// LOWORD.
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(std::uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// The DWORD in between is unsigned, so on a 64-bit build a high word of 0xFFFF leaves the LPARAM
// positive; GET_X_LPARAM and GET_Y_LPARAM bring the sign of each half back.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
// Signed coordinates packed in an LPARAM, as GET_X_LPARAM/GET_Y_LPARAM.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))); }
// The cast to SHORT restores the sign: a high word of 0xFFFB reads as -5, not 65531.
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))); }

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

#ifndef MAX_PATH
#define MAX_PATH 260

// a * b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0.
constexpr int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    // c is widened before it is negated, since the magnitude of the smallest int does not fit an
    // int.
    const long long half = (c < 0 ? -static_cast<long long>(c) : c) / 2;
    const long long signedHalf = c < 0 ? -half : half;
    // Division truncates toward zero, so half of c is first added away from zero: MulDiv(7, 1, 2)
    // is (7 + 1) / 2 = 4 and MulDiv(-7, 1, 2) is (-7 - 1) / 2 = -4.
    return static_cast<int>(((p < 0) != (c < 0)) ? (p - signedHalf) / c : (p + signedHalf) / c);
}
#endif
