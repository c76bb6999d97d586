// Self-drawn push button of the trade dialogs: a state strip or flat colours, an optional icon,
// a plain or vertical caption; a click that ends over it posts the owner's message (wParam 0).
#pragma once

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "controls/ClickTrackButton.h"

class CDC;

class CSkinButton : public CClickTrackButton {
public:
    CSkinButton();
    ~CSkinButton() override;

    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg);
    // The strip of state images; the two integers are kept for callers and not used in painting.
    void SetImage(HBITMAP bitmap, int a, int b, int fourState);
    void SetText(LPCWSTR text);
    void EnableButton(BOOL enable);
    bool SetTooltipText(LPCWSTR text);

    int m_bVerticalText = 0;
    CBitmap m_bmpIcon;
    CBitmap* m_pStateBitmap = nullptr;
    int m_nBmpWidth = 0;
    int m_nBmpHeight = 0;
    int m_bFourState = 0;
    CFont m_font;
    CFont* m_pFont = nullptr;
    COLORREF m_crRadioBack = 0x525152;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crDisabledText = 0xCECBCE;
    // The flat face without a state strip: neither hovered nor pressed, one of them, both; and its
    // frame (a skin gives its own).
    static constexpr COLORREF kFace[3] = {0x3C3C3C, 0x5A5A5A, 0x282828};
    static constexpr COLORREF kFrame = 0x9F9F9F;
    COLORREF m_crFace[3] = {kFace[0], kFace[1], kFace[2]};
    COLORREF m_crFrame = kFrame;
    // The ground laid under a state strip's see-through parts (CLR_INVALID: none, the strip alone).
    COLORREF m_crStateGround = CLR_INVALID;
    int m_bShowIcon = 1;
    int m_bLeftAlign = 0;
    int m_nLineSpacing = 0;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

protected:
    // Posts the notify message to the parent; nothing without a parent.
    void Notify();
    // The push button's own paint, into dc over the client rectangle.
    void PaintButton(CDC& dc, const CRect& rc);
    void DrawCaption(CDC& dc, const CRect& rc);

private:
    int m_nImageA = 0;
    int m_nImageB = 0;
};

