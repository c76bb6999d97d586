// CStatic: text labels, bitmaps and frames ("Static"). With SS_NOTIFY a click sends STN_CLICKED
// and a double click STN_DBLCLK. The parent colours the text through WM_CTLCOLORSTATIC.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/GdiTypes.h"
#include "platform/Wnd.h"

class CStatic : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    using CWnd::Create;
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
};
