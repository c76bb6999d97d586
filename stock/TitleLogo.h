// The product logo at the left end of the title bar, in the picture of the current skin. The
// window is the handle by which the main window is dragged.
#pragma once

#include <memory>

#include "platform/GdiPlus.h"
#include "platform/Wnd.h"

class CTitleLogo : public CWnd {
public:
    CTitleLogo();
    ~CTitleLogo() override;

    // Logo files: [PIC] main-logo / main-logo-white under img/, else img/main-logo.png and
    // img/main-logo-white.png.
    static CString LogoPath(bool white);
    bool HasImage(bool white) const { return (white ? m_pWhite : m_pBlack) != nullptr; }

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    Gdiplus::Image* m_pBlack = nullptr;
    Gdiplus::Image* m_pWhite = nullptr;
};
