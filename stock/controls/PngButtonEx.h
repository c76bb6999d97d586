// The program's general picture button: one state of a PNG strip, an optional caption, drop-down
// arrow, frame and colour swatch; a click released over it posts the owner's message with the
// control id.
#pragma once

#include "controls/ClickTrackButton.h"
#include "outside/control/ImageObj.h"
#include "platform/Brush.h"
#include "platform/Font.h"

// The hover image of the current skin, set by the main frame's toolbar; null: no overlay.
extern CImageObj* SkinHoverImage;

class CPngButtonEx : public CClickTrackButton {
public:
    CPngButtonEx();
    ~CPngButtonEx() override;

    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg);
    // Enables or disables; enabled under the cursor, the hover look appears without a move.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL SetToolTip(LPCWSTR text, int delay);

    CImageObj m_image;
    int m_bArrow = 0;
    int m_bFrame = 0;
    COLORREF m_crArrowFill = 0xCDCDCD;
    COLORREF m_crArrowOutline = 0x9B9B9B;
    CBrush m_frameBrush;
    int m_bToggle = 0;
    int m_bOn = 0;
    int m_nCharExtra = 0;
    CFont m_font;
    CFont* m_pFont = nullptr;
    COLORREF m_crBack = 0x171710;
    COLORREF m_crPressedBack = 0x12120A;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crDisabledText = 0xCECBCE;
    int m_bLeftAlign = 0;
    int m_bHoverOverlay = 0;
    int m_bSwatch = 0;
    COLORREF m_crSwatch = 0xFF00FF;

    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;

    // Whether the caption is cut at the button's edge (its whole text is then the tooltip,
    // unless the owner gave the button a tooltip of its own).
    bool IsCaptionCut() const { return m_bCaptionCut; }

protected:
    // A release over the control that completes a press; the two-state flag flips here.
    virtual void OnClickCompleted();

private:
    void ShowTip(LPCWSTR text, int delay);
    bool m_bOwnerTip = false;
    bool m_bCaptionCut = false;
};
