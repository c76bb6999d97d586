// Window device contexts. A window draws into its client-area image: CPaintDC inside WM_PAINT
// (clipped to the update rectangle), CClientDC / GetDC at any other time on the UI thread, shown on the
// screen right after the DC is released (without another WM_PAINT).
#pragma once

#include "platform/Dc.h"
#include "platform/WinUser.h"

class CWnd;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    CClientDC() = default;
    void AttachTo(HWND hWnd, bool inPaint);
    HWND m_hWnd = nullptr;
    bool m_inPaint = false;
};

// The whole window; there is no separate frame here, so it is the client area.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};

class CPaintDC : public CClientDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override = default;
    PAINTSTRUCT m_ps{};
};

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC dc);
