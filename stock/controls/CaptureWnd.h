// The frozen picture of a window in which the user drags a selection rectangle. A double click
// keeps the selection, a right click or Esc drops it; either way the window posts its owner
// kEndMessage (wParam 1 to keep, 0 to drop) and the owner ends the capture through CScreenshot.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "platform/Wnd.h"

class CCaptureWnd : public CWnd {
public:
    static constexpr UINT kEndMessage = WM_USER + 4451;

    ~CCaptureWnd() override;
    // Freezes target's client area into m_dcScreen and lays this window over it; the selection
    // starts as `selection` (target client coordinates). False when the target cannot be drawn.
    BOOL Start(CWnd* target, const CRect& selection, HWND owner);

    CDC m_dcScreen;      // the frozen picture
    CRect m_rectSelect;  // the selection, in m_dcScreen's coordinates

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;

private:
    void End(bool keep);

    CBitmap m_picture, m_dimmed;
    CDC m_dcDimmed;
    CBitmap* m_pOldPicture = nullptr;
    CBitmap* m_pOldDimmed = nullptr;
    HWND m_hOwner = nullptr;
    bool m_bDragging = false;
    bool m_bEnded = false;
    CPoint m_ptStart;
};
