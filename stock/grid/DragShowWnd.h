// The translucent window that follows the mouse while a header cell is dragged to another column.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Wnd.h"

class CDragShowWnd : public CWnd {
public:
    BOOL CreateFor(CWnd* owner);
    void BeginDrag(CPoint offset, CPoint startScreen);
    bool IsArmed() const { return m_bDragging; }
    // True once the cursor went more than 5 pixels from where the button went down (screen).
    bool PassThreshold(CPoint screen);
    bool HasStarted() const { return m_bStarted; }
    // Takes the picture of the dragged cell (source rectangle of a DC).
    void SetImage(CDC* source, const CRect& rect);
    // Follows the point (screen); true when the window moved.
    BOOL MoveTo(CPoint screen);
    void Finish();
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    bool m_bDragging = false;
    bool m_bStarted = false;
    CPoint m_offset, m_start, m_current;
    CBitmap m_image;
    CSize m_size;
};
