// The pop-up that shows the whole text of a grid cell whose text does not fit. While shown it
// holds the mouse capture, hides on a key, a click or when the mouse leaves the cell, and passes
// the key or click on to the window underneath.
#pragma once

#include "platform/GdiTypes.h"
#include "platform/Wnd.h"

class CTitleTip : public CWnd {
public:
    CTitleTip();
    ~CTitleTip() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent);
    // Shows text over titleRect when it does not fit there; hoverRect (parent client
    // coordinates) bounds where the mouse may go before the tip hides.
    void Show(LPCTSTR text, int xOffset, const RECT* hoverRect, const LOGFONT* font, COLORREF textClr,
              COLORREF backClr, CRect titleRect);
    void Hide();
    BOOL DestroyWindow() override;
    BOOL IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }
    CString GetShownText() const { return m_strText; }

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Offered every message of the UI thread while the tip is shown (called by the grid).
    BOOL FilterMessage(MSG* msg);

private:
    void ForwardClick(UINT message, POINT screen, bool doubleClick);
    CWnd* m_pParentWnd = nullptr;
    CRect m_rectHover;
    CRect m_rectTitle;
    DWORD m_dwLastLButtonDown = static_cast<DWORD>(-1);
    DWORD m_dwDblClickMsecs;
    BOOL m_bCreated = FALSE;
    CString m_strText;
    LOGFONT m_font{};
    bool m_bHasFont = false;
    COLORREF m_textClr = CLR_DEFAULT;
    COLORREF m_backClr = CLR_DEFAULT;
};
