// Bitmaps: 32-bit colour bitmaps, DIB sections (32-bpp, 8-bpp with a palette, 1-bpp masks) whose
// pixels the caller reads and writes directly, and bitmaps loaded from resources or files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GdiObject.h"
#include "platform/WinUser.h"

class CDC;

class CBitmap : public CGdiObject {
public:
    // Colour bitmap of the given size, filled black. The DC argument is accepted for compatibility;
    // the result is always 32-bit colour (never the monochrome of a fresh memory DC).
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateDiscardableBitmap(CDC* dc, int width, int height) { return CreateCompatibleBitmap(dc, width, height); }
    // bitsPixel 1 (monochrome), 8 (grey palette) or 32; bits (rows padded to 16 bits as Windows
    // expects for this call) may be null.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits);
    BOOL CreateBitmapIndirect(const BITMAP* bm);
    // A DIB section: 32, 8 or 1 bits per pixel. A negative height is top-down; a positive one is
    // accepted and also laid out top-down (rows are never reversed here). Colours of 8 and 1 bpp
    // come from bmiColors. *bits receives the pixels (rows padded to 4 bytes).
    BOOL CreateDIBSection(const BITMAPINFO* info, void** bits);
    // Bitmap resource by id (see Resource.h). False, with a log line, when missing or undecodable.
    BOOL LoadBitmap(UINT id);
    // Image file (BMP, PNG, JPEG, GIF) as a 32-bit DIB section.
    BOOL LoadFromFile(LPCWSTR path);
    BOOL LoadFromMemory(const void* data, std::size_t size);
    int GetBitmap(BITMAP* bm) const;
    CSize GetBitmapDimension() const;
    // Copies pixel bytes out (rows as stored) / in.
    DWORD GetBitmapBits(DWORD count, void* out) const;
    DWORD SetBitmapBits(DWORD count, const void* in);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h);
};

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP LoadBitmapW(UINT id);
// LR_LOADFROMFILE with IMAGE_BITMAP: an image file as a DIB section; by id otherwise. With
// IMAGE_ICON: an icon file (.ico, or any picture file) at the size it holds, or an icon resource by id.
HANDLE LoadImageW(LPCWSTR nameOrPath, UINT type, int cx, int cy, UINT flags);
// An icon resource by id (MAKEINTRESOURCEW(id); see Resource.h): a 32-bit picture that keeps its
// see-through pixels, drawn by CDC::DrawIcon and shown by the notification area. The program is
// one module, so the instance handle is not looked at. Null, with a log line, when missing.
#define MAKEINTRESOURCEW(id) (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id))))
HICON LoadIconW(HINSTANCE instance, LPCWSTR id);
BOOL DestroyIcon(HICON icon);
// Writes the bitmap as a PNG file (32-bit colour, no alpha); false, with a log line, for a null
// bitmap or a file that cannot be written.
BOOL SaveBitmapToPng(HBITMAP bitmap, LPCWSTR path);
// Nothing to flush: drawing is synchronous. Kept for callers that read pixels after drawing.
inline BOOL GdiFlush() { return TRUE; }
