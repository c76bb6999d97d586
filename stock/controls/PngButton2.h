// Picture push button of the login window: its states are cut from one PNG file on disk; a click
// released over it posts the owner's message (1126) with the button's control id.
#pragma once

#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CFont;

class CPngButton2 : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent);
    // Stores the file and its layout and reads the picture's size once.
    void SetImage(LPCWSTR path, int count, int vertical);

    int m_bHover = 0;
    CString m_strImagePath;
    int m_nStateCount = 1;
    int m_bVertical = 1;
    int m_bPressed = 0;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    UINT m_nNotifyMsg = 0;
    COLORREF m_crText = 0;
    COLORREF m_crDisabledText = 0;
    CFont* m_pFont = nullptr;
    // Created by the owner when it wants a tip.
    CToolTipCtrl m_tooltip;

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
};
