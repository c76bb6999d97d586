// DCs on a window's client area: CPaintDC inside WM_PAINT (clipped to the update rectangle) and
// CClientDC outside it (draws into the window's backing image, shown at the next flush).
#pragma once

#include "platform/Dc.h"
#include "platform/WinUser.h"

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    RECT m_ps_rcPaint{};  // the update rectangle

private:
    HWND m_hWndOwner = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
    // False when the window is gone (the DC then draws nowhere).
    bool IsValid() const { return m_valid; }

private:
    HWND m_hWndOwner = nullptr;
    bool m_valid = false;
};

using CWindowDC = CClientDC;

namespace platform {
// Renders a window's client area as a WM_PAINT would and copies it into a new 32-bit bitmap of
// the client size (tests look at what a person would see). False for a stale handle.
bool RenderWindowToBitmap(HWND hWnd, CBitmap* out);
// Writes a bitmap as a PNG file.
bool SaveBitmapPng(CBitmap* bitmap, LPCWSTR path);
}  // namespace platform
