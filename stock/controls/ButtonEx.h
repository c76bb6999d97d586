// Self-drawn button of the trade module's login state window: a colour background or a
// three-part bitmap strip (caps and a stretched middle), an optional icon and a word-wrapped
// caption, with hover tracking. It posts nothing itself; its owner reads the clicks.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "controls/ClickTrackButton.h"

class CButtonEx : public CClickTrackButton {
public:
    CButtonEx();
    ~CButtonEx() override;

    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg);
    // Background strip: three state images stacked vertically; caps copied unscaled.
    void SetBackground(CBitmap* strip, int leftCap, int rightCap);
    BOOL SetTooltipText(LPCWSTR text);

    HBITMAP m_hIcon = nullptr;
    CBitmap* m_pBackStrip = nullptr;
    int m_nStripWidth = 0;
    int m_nStripHeight = 0;
    int m_nLeftCap = 0;
    int m_nRightCap = 0;
    CFont m_font;
    CFont* m_pFont = nullptr;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crDisabledText = 0xCECBCE;
    int m_bShowIcon = 1;
    int m_bLeftAlign = 0;

    void OnPaint() override;
};
