// A window-less push button pane: an image (a state strip) and a caption. The click is reported
// to its handler when the button goes down; a tooltip shows while the pointer is over it.
#pragma once

#include "controls/VirtualWnd.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"

namespace Gdiplus {
class Image;
}

class CVirtualButtonEventHandler {
public:
    virtual ~CVirtualButtonEventHandler() = default;
    virtual void OnButtonClick(UINT id) = 0;
};

class CVirtualButton : public CVirtualWnd {
public:
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    UINT m_nID = 0;
    CVirtualButtonEventHandler* m_pHandler = nullptr;
    int m_bPressed = 0;
    int m_bHover = 0;
    CBitmap m_bitmap;
    int m_nFontIndex = 0;
    int m_nColorIndex = 0;
    CString m_strText;
    int m_bSelected = 0;
    Gdiplus::Image* m_pImage = nullptr;  // not owned
    CString m_strText2;
    int m_nFrames = 2;
    CString m_strTip;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL KeepsOffLayerPixels() const override { return TRUE; }
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(int x, int y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
};
