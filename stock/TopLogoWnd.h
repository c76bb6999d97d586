// The right-hand part of the main window's title bar: the window's own minimise, maximise/restore
// and close buttons, the mini-mode and trade-pane buttons, the real/demo account switch and the
// advertisement banner (a picture or an animated GIF that opens its web link when clicked). The
// free parts of the strip drag or maximise the window as a caption does.
#pragma once

#include <functional>

#include "controls/PngButtonEx.h"
#include "controls/SkinImage.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

class CTopLogoWnd : public CWnd {
public:
    enum Button { BTN_MIN, BTN_MAX, BTN_CLOSE, BTN_MINI, BTN_TRADE, BTN_ACCOUNT, BTN_COUNT };
    static constexpr UINT kIds[BTN_COUNT] = {10001, 10002, 10003, 10004, 10015, 10010};
    static constexpr UINT kMessages[BTN_COUNT] = {WM_USER + 717, WM_USER + 718, WM_USER + 719,
                                                  WM_USER + 730, WM_USER + 739, WM_USER + 740};
    static constexpr UINT ID_SWITCH_TO_REAL = 1825;
    static constexpr UINT ID_SWITCH_TO_DEMO = 1826;

    CTopLogoWnd();
    ~CTopLogoWnd() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent);
    void UpdateAccountButtonText();
    // The banner of advertisement position 101 for the environment, when the pictures arrived.
    void UpdateAdPicture();
    // Shows a picture file (".gif" plays) as the banner with its link (http/https only).
    void ShowAdPicture(const CString& file, const CString& link);
    void ApplySkin(bool white);
    // The rectangle of a button or of the banner (BTN_COUNT) for a client size.
    static CRect LayoutRect(int index, int w, int h);

    CPngButtonEx m_buttons[BTN_COUNT];
    CFont m_font;
    int m_nBannerKind = 0;  // 0 none, 1 picture, 2 GIF
    CString m_strBannerFile, m_strBannerLink;
    CSkinImage m_still;
    CGifImage m_gif;
    CRect m_rcBanner;

    // The compact mini-mode window shows itself through this, once it exists.
    static std::function<void()>& MiniModeHandler();

    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnButton(int button);
    void ShowAccountMenu();
    bool InButtons(CPoint client) const;
    bool m_bTracking = false;
};
