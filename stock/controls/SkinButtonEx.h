// Push button drawn flat or from a four-state strip sliced into edges and a stretched middle; a
// click released over it posts the owner's message (1127 unless the owner changes it).
#pragma once

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "controls/ClickTrackButton.h"

class CSkinButtonEx : public CClickTrackButton {
public:
    CSkinButtonEx();
    ~CSkinButtonEx() override;

    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent);
    void SetImage(HBITMAP bitmap);

    COLORREF m_crPlainFill = 0x1A1A1A;
    CBitmap m_icon;
    CBitmap* m_pImage = nullptr;
    int m_nImageWidth = 0;
    int m_nStateHeight = 0;
    int m_nLeftSlice = 0;
    int m_nRightSlice = 0;
    CFont m_font;
    CFont* m_pFont = nullptr;
    COLORREF m_crSliceFill = 0x525152;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crDisabledText = 0xCECBCE;
    int m_bIcon = 1;
    int m_bLeftAlign = 0;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
};
