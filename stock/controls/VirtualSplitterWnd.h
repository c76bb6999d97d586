// A window-less bar dragged between two chart areas; its handler is told when it is dropped.
#pragma once

#include "controls/VirtualWnd.h"

class CVirtualSplitterWndEventHandler {
public:
    virtual ~CVirtualSplitterWndEventHandler() = default;
    virtual void OnSplitterMoved(UINT id) = 0;
};

class CVirtualSplitterWnd : public CVirtualWnd {
public:
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nOrientation = 0;  // 0: dragged up and down; 1: left and right
    UINT m_nID = 0;
    CVirtualSplitterWndEventHandler* m_pHandler = nullptr;
    int m_nLowerLimit = 0;  // offsets along the drag axis from the current place
    int m_nUpperLimit = 0;
    int m_bDragging = 0;
    COLORREF m_color = RGB(0xFF, 0xFF, 0xFF);

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL KeepsOffLayerPixels() const override { return TRUE; }
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
};
