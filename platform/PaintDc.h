// Window device contexts: CPaintDC inside WM_PAINT (clipped to the update rectangle) and
// CClientDC / CWindowDC outside it. All draw into the window's client image; a DC taken outside
// a paint shows its drawing when it is released.
#pragma once

#include "platform/Dc.h"
#include "platform/WinUser.h"

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // The update rectangle of this paint, client coordinates.
    RECT m_ps{};

private:
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// Windows here have no non-client area of their own, so the window DC is the client DC.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};

HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC dc);
