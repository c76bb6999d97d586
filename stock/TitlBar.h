// The top strip of the main window: the product logo (220 px), the frame's menu bar and, in the
// rest, the window's own minimise, maximise and close boxes (the frame has no system caption).
// A click at its left end opens the window's system menu.
#pragma once

#include "TitleLogo.h"
#include "TopLogoWnd.h"
#include "platform/Wnd.h"

class CMenuBar;

class CTitlBar : public CWnd {
public:
    static constexpr int kHeight = 30;
    static constexpr int kLogoWidth = 220;
    static constexpr int kSysMenuLeft = 3;
    static constexpr int kSysMenuRight = 19;
    static constexpr int kBoxWidth = 36;
    // Hit codes of the caption boxes.
    enum Box { BOX_NONE = -1, BOX_MIN = 0, BOX_MAX = 1, BOX_CLOSE = 2, BOX_MINI = 3 };  // BOX_MINI: mini mode, left of minimise

    CTitlBar();
    ~CTitlBar() override;

    // 1 created, 0 failed.
    using CWnd::Create;
    int Create(CWnd* parent);
    void SetMenuBar(CMenuBar* bar);
    CMenuBar* GetMenuBar() const { return m_pMenuBar; }
    void RecalcLayout();

    CRect m_rcLogo, m_rcMenu, m_rcTopLogo, m_rcSysMenu;
    CRect BoxRect(int box) const;
    int HitBox(CPoint client) const;
    // A click of the bar (client coordinates): system menu or caption box.
    void OnBarClick(CPoint client);
    // The system menu at a screen point; returns the SC_ command chosen (posted to the frame).
    UINT TrackSystemMenu(CPoint screen);

    CTitleLogo m_wndLogo;
    CTopLogoWnd m_wndTopLogo;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* Frame() const { return GetParent(); }
    CMenuBar* m_pMenuBar = nullptr;
    int m_nHotBox = BOX_NONE;
    bool m_bTracking = false;
};
