// CDateTimeCtrl: the date and time picker ("SysDateTimePick32"): a date (with a calendar to drop
// down), or a time with DTS_TIMEFORMAT; DTS_SHOWNONE adds a "no value" state. A change by the
// user sends DTN_DATETIMECHANGE; SetTime by the program does not.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    // GDT_VALID with the time, or GDT_NONE when the box is unchecked (DTS_SHOWNONE).
    DWORD GetTime(SYSTEMTIME* time) const;
    // Null clears the value (DTS_SHOWNONE only).
    BOOL SetTime(const SYSTEMTIME* time);
    BOOL SetRange(const SYSTEMTIME* minTime, const SYSTEMTIME* maxTime);
    // Windows format pictures ("yyyy-MM-dd", "HH:mm:ss", "tt" for AM/PM).
    BOOL SetFormat(LPCWSTR format);
};
