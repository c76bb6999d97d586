// The bar that hangs from the top of the screen in full-screen mode: the main menu's first five
// sub-menus and three frequent commands (leave full screen, refresh the data, account summary) on
// a semi-transparent strip that slides up out of sight, leaving five pixels, when the mouse
// leaves it, and slides back down when the mouse touches it.
#pragma once

#include <memory>

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/GdiPlus.h"
#include "platform/ImageList.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CFloatingToolbar : public CWnd {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 50;
    static constexpr UINT_PTR kSlideTimer = 100;
    static constexpr int kCells = 10;
    static constexpr UINT kCommands[3] = {33226, 33235, 33722};

    CFloatingToolbar();
    ~CFloatingToolbar() override;

    // Hidden layered pop-up; `view` receives the menu choices, `frame` the icon commands.
    BOOL CreateBar(CWnd* view, CWnd* frame);
    void CenterOn(int left, int right);
    // Starts sliding down into view (true) or up out of sight.
    void Slide(bool show);
    int GetSpeed() const { return m_nSpeed; }
    const CRect& CellRect(int i) const { return m_rcCells[i]; }
    int HitCell(CPoint client) const;
    void ReloadTexts();

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadImages();
    CWnd* m_pView = nullptr;
    CWnd* m_pFrame = nullptr;
    CRect m_rcCells[kCells];
    CString m_texts[5];
    CString m_tips[3];
    int m_nHover = -1;
    int m_nSpeed = 0;
    bool m_bInside = false;
    CFont m_font;
    CImageList m_images;
    CBitmap m_bmpLogoArea;
    Gdiplus::Image* m_pLogo = nullptr;
    CToolTipCtrl m_tips_ctrl;
};
