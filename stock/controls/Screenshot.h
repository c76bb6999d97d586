// Turns the selection of a screen-capture window into a bitmap and ends the capture.
#pragma once

#include "controls/CaptureWnd.h"
#include "platform/CmdTarget.h"

class CScreenshot : public CCmdTarget {
public:
    ~CScreenshot() override;
    // The selection as a new bitmap the caller owns (and deletes), or null without a capture or
    // with an empty selection. The capture ends either way.
    HBITMAP GetBitmap();

    CCaptureWnd* m_pCaptureWnd = nullptr;  // owned while a capture runs
};
