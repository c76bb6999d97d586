// The grid's skinned scroll bar: a track with a thumb, drawn in the skin's scroll-bar colours,
// that tells its parent WM_VSCROLL (or WM_HSCROLL) like a scroll bar control.
#pragma once

#include "platform/ScrollInfo.h"
#include "platform/Wnd.h"

class CGridScrollBar : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL SetScrollInfo(LPCSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info) const;
    int GetTrackPos() const { return m_info.nTrackPos; }
    int GetScrollPos() const { return m_info.nPos; }
    bool IsVertical() const { return m_bVertical; }
    // The thumb in client coordinates (empty when nothing scrolls).
    CRect GetThumbRect() const;
    // A bar that follows the skin paints dark on the black skin and in the process-wide
    // scroll-bar colours on the white one, whichever skin is current when it paints.
    void FollowSkin(bool on) { m_bFollowSkin = on; }
    bool FollowsSkin() const { return m_bFollowSkin; }
    // The thumb's face, its face while dragged, the track and the thumb's outline, as painted now.
    void GetColours(COLORREF (&colour)[4]) const;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    void Notify(UINT code, int pos = 0);
    SCROLLINFO m_info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    bool m_bVertical = true;
    bool m_bDragging = false;
    bool m_bFollowSkin = false;
    int m_nDragOffset = 0;
};
