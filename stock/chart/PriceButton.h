// A window-less price button of the price ladder: a three-state bitmap (normal, hovered, pressed)
// under a centred price text, reporting a click by id when the button is released over itself.
#pragma once

#include "controls/VirtualWnd.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"

class CPriceButtonEventHandler {
public:
    virtual ~CPriceButtonEventHandler() = default;
    virtual void OnPriceButtonClick(int id) = 0;
};

class CPriceButton : public CVirtualWnd {
public:
    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(int x, int y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

    // The slice of the state bitmap shown now: 0 normal, 1 hovered, 2 pressed and hovered.
    int StateSlice() const { return m_bHover ? (m_bPressed ? 2 : 1) : 0; }
    void Invalidate();

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nCtrlId = 0;
    CPriceButtonEventHandler* m_pHandler = nullptr;
    int m_bPressed = 0;
    int m_bHover = 0;
    CBitmap m_bitmap;
    int m_nFontEntry = 3;
    int m_nColourEntry = 36;
    CString m_strText;
};
