// The main toolbar's tooltip: turns a tooltip-info record into the HTML of our tooltip window
// and registers the tool.
#pragma once

#include "controls/PPToolTip.h"
#include "platform/CString.h"

// The record the toolbar fills for one tip; the constructor sets the defaults it relies on.
struct SUPER_TOOLTIP_INFO {
    int nFirst = 1;
    CWnd* pWnd = nullptr;
    int nThird = 0;
    UINT nIDTool = 0;
    int reserved[4] = {};
    int nBehaviour = 13;
    int nWidth = 0;
    CString strHeader;
    CString strBody = u"must not be empty";
    CString strFooter;
    int bLineAfterHeader = 0;
    int bLineBeforeFooter = 0;
    int nPicture = 0;
    int nFooterImage = 0;
    int nValue1 = 0;
    int nValue2 = 0;
    COLORREF rgbBegin = 0xFFFFFF;
    COLORREF rgbMid = 0xF6F2F2;
    COLORREF rgbEnd = 0xE0D4D4;
    unsigned char textColour[4] = {};  // red, green, blue, unused
};

class CXSuperTooltip : public CPPToolTip {
public:
    // The HTML of the tip, registered for the record's window; empty (and nothing registered) for
    // a missing window, an empty body in mode 0 or an empty header in mode 1.
    CString AddTool(SUPER_TOOLTIP_INFO* info);
    // The kit's defaults applied before every tool.
    void SetDefaultSizes();

    int m_nMode = 0;  // 0 super tooltip, 1 plain tip
    CString m_strPicture;  // the picture's base name, without ".bmp"
};
