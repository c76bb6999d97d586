/*
 * Loads both skins' logos once, at construction, and picks one at each paint by the brightness of
 * the caption. The left end of the window takes clicks and hands them to the title bar; the rest
 * answers as caption.
 */
#include "TitleLogo.h"

#include "FrameSkin.h"
#include "TitlBar.h"
#include "controls/ImageHelpers.h"
#include "core/ClientConfig.h"
#include "platform/AppDir.h"
#include "platform/PaintDc.h"

namespace {
Gdiplus::Image* LoadLogo(const CString& path) {
    Gdiplus::Image* image = nullptr;
    // The caller owns the image returned. One that GDI+ reports as bad is deleted here, so null is
    // the single sign of failure.
    if (!LoadImageFromFile(path, &image)) return nullptr;
    if (image && image->GetLastStatus() != Gdiplus::Ok) {
        delete image;
        return nullptr;
    }
    return image;
}
}  // namespace

CTitleLogo::CTitleLogo() {
    m_pBlack = LoadLogo(LogoPath(false));
    m_pWhite = LoadLogo(LogoPath(true));
}

CTitleLogo::~CTitleLogo() {
    if (GetSafeHwnd()) DestroyWindow();
    delete m_pBlack;
    delete m_pWhite;
}

CString CTitleLogo::LogoPath(bool white) {
    const CString configured = CClientConfig::GetPicPath(white ? PIC_MAIN_LOGO_WHITE : PIC_MAIN_LOGO);
    if (!configured.IsEmpty()) return configured;
    return GetAppDir() + (white ? u"img/main-logo-white.png" : u"img/main-logo.png");
}

void CTitleLogo::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CaptionBackColour());
    // Without a picture for this caption only the background is drawn.
    if (Gdiplus::Image* image = CaptionIsLight() ? m_pWhite : m_pBlack) DrawImage(&dc, image, 5, 2);
}

// The logo is where the window is dragged from; its left end opens the system menu instead.
LRESULT CTitleLogo::OnNcHitTest(CPoint screenPoint) {
    CPoint p = screenPoint;
    ScreenToClient(&p);
    if (p.x >= CTitlBar::kSysMenuLeft && p.x < CTitlBar::kSysMenuRight) return HTCLIENT;
    return HTCAPTION;
}

void CTitleLogo::OnLButtonDown(UINT, CPoint point) {
    if (auto* bar = dynamic_cast<CTitlBar*>(GetParent())) {
        CPoint p = point;
        ClientToScreen(&p);
        // The point goes through screen coordinates because OnBarClick expects the title bar's
        // client coordinates, not the logo's.
        bar->ScreenToClient(&p);
        bar->OnBarClick(p);
    }
}
