#include "controls/SelectDayDlg.h"

#include <ctime>
#include <string>
#include <vector>

#include "data/MarketClock.h"
#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

// Dialog 367 in pixels (the "MS Shell Dlg" 8 dialog units turned into pixels).
void RegisterLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 348 244 0x90C800C8\n"
            "CONTROL SysMonthCal32 2054 12 11 324 163 0x50010014\n"
            "CONTROL Button 1 145 210 88 23 0x50010001\n"
            "CONTROL Button 2 249 210 88 23 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CSelectDayDlg::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

SYSTEMTIME UtcDate(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    return st;
}

}  // namespace

CSelectDayDlg::CSelectDayDlg(CWnd* parent) : CDialog((RegisterLayout(), IDD), parent), m_time(CTime::GetCurrentTime()) {}

INT_PTR CSelectDayDlg::DoModal() {
    if (!DialogShowHook<CSelectDayDlg>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

void CSelectDayDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kCalendarId, m_calendar);
}

BOOL CSelectDayDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(21024).GetString());
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(LANG_TEXT(18392).GetString());
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText(LANG_TEXT(15776).GetString());
    // The market server's date, whatever the local clock says.
    const SYSTEMTIME day = UtcDate(static_cast<std::int64_t>(GetMarketTime()));
    m_calendar.SetCurSel(&day);
    DialogShowHook<CSelectDayDlg>::Schedule(this);
    return TRUE;
}

void CSelectDayDlg::OnOK() {
    SYSTEMTIME st{};
    if (m_calendar.GetSafeHwnd() && m_calendar.GetCurSel(&st)) {
        std::tm tm{};
        tm.tm_year = st.wYear - 1900;
        tm.tm_mon = st.wMonth - 1;
        tm.tm_mday = st.wDay;
        m_time = CTime(static_cast<std::int64_t>(timegm(&tm)));
    }
    CDialog::OnOK();
}
