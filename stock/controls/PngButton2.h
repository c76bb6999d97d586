// Picture push button of the login window: its states are cut from one PNG file on disk; a click
// released over it posts the owner's message (1126) with the button's control id.
#pragma once

#include "controls/ClickTrackButton.h"

class CBitmap;
class CFont;

class CPngButton2 : public CClickTrackButton {
public:
    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent);
    // Stores the file and its layout and reads the picture's size once.
    void SetImage(LPCWSTR path, int count, int vertical);

    CString m_strImagePath;
    int m_nStateCount = 1;
    int m_bVertical = 1;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    COLORREF m_crText = 0;
    COLORREF m_crDisabledText = 0;
    CFont* m_pFont = nullptr;
    // The picture the parent lays at the top left of its client area under everything (its
    // background): the clear parts of the button's picture show its part of it. Without one they
    // show the parent's image as its paints left it, which lacks every spot a child window covers.
    CBitmap* m_pGround = nullptr;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
};
