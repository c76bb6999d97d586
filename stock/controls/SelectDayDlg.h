// The modal day picker of the chart's jump-to-date command: a month calendar opened on the
// market server's date. On OK the chosen day (00:00:00 UTC) is in m_time.
#pragma once

#include "platform/Dialog.h"
#include "platform/MonthCalCtrl.h"
#include "platform/Time.h"

class CSelectDayDlg : public CDialog {
public:
    static constexpr UINT IDD = 367;
    static constexpr UINT kCalendarId = 2054;

    explicit CSelectDayDlg(CWnd* parent = nullptr);

    CTime m_time;
    CMonthCalCtrl m_calendar;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
