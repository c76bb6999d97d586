// Turns the selection of a screen-capture window into a bitmap and ends the capture.
#pragma once

#include "platform/Bitmap.h"
#include "platform/CmdTarget.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "platform/Wnd.h"

// The window that shows the frozen screen while the user drags a selection over it.
class CCaptureWnd : public CWnd {
public:
    CDC m_dcScreen;       // the captured screen
    CRect m_rectSelect;   // the selection, in m_dcScreen's coordinates
};

class CScreenshot : public CCmdTarget {
public:
    ~CScreenshot() override;
    // The selection as a new bitmap the caller owns (and deletes), or null without a capture or
    // with an empty selection. The capture ends either way.
    HBITMAP GetBitmap();

    CCaptureWnd* m_pCaptureWnd = nullptr;  // owned while a capture runs
};
