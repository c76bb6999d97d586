// CMonthCalCtrl: the month calendar ("SysMonthCal32"). The user's choice of a day sends
// MCN_SELCHANGE and MCN_SELECT (NMSELCHANGE) to the parent; SetCurSel by the program does not.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CMonthCalCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    BOOL GetCurSel(SYSTEMTIME* date) const;
    BOOL SetCurSel(const SYSTEMTIME* date);
    // GDTR_MIN / GDTR_MAX say which limit is given; days outside cannot be chosen.
    BOOL SetRange(const SYSTEMTIME* minDate, const SYSTEMTIME* maxDate);
    DWORD GetRange(SYSTEMTIME* minDate, SYSTEMTIME* maxDate) const;
};
