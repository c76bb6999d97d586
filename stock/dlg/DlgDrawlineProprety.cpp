/*
 * Edits the anchors and colour of one drawn line. OnInitDialog turns the times and prices the
 * caller stored in the fields into text boxes, and OnOK parses the boxes back through ReadAnchor,
 * storing nothing until every anchor shown has passed. The caller must therefore set the line
 * type, period, digits, times and prices before DoModal. m_bOneAnchor, worked out from the line
 * type on opening, decides whether the second anchor is shown, labelled and read. The colour is
 * stored as soon as it is picked, so the dialog's result has to be looked at before it is used.
 */
#include "dlg/DlgDrawlineProprety.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/ColorManager.h"
#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/CommonDialogs.h"
#include "platform/DataExchange.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/PaintDc.h"
#include "platform/Utf.h"

namespace {
constexpr int kDlgDrawlinePropretyWidth = 246, kDlgDrawlinePropretyHeight = 205;
// Indexed by anchor. ReadAnchor names the same ids to the data exchange, so a refused value points
// at its own box.
constexpr UINT kDateIds[2] = {1350, 1352}, kTimeIds[2] = {1351, 1353}, kPriceIds[2] = {1000, 1001};
// Row tops of the two anchors' controls.
// The second anchor's heading sits below the first anchor's price row.
constexpr int kDlgDrawlinePropretyRowTop[2] = {28, 104};
constexpr int kControlLeft = 62;

// Static because OnCtlColor hands the handle back to the system, which paints with it after the
// call has returned.
CBrush& BackBrush() {
    static CBrush brush;
    if (!brush.GetSafeHandle()) brush.CreateSolidBrush(CColorManager::GetInstance()->GetColor(48));
    return brush;
}
}  // namespace

// Gives the base id 0 and a default size, since the boxes and buttons are made by hand in
// OnInitDialog.
CDlgDrawlineProprety::CDlgDrawlineProprety(CWnd* parent) : CDialog(0, parent) { m_defaultSize = CSize(kDlgDrawlinePropretyWidth, kDlgDrawlinePropretyHeight); }

// Drops what the period does not keep. 09:30:45 adds 34200 seconds for period 1, 32400 for period
// 17 and 34245 for period 5.
std::int64_t CDlgDrawlineProprety::ComposeTime(std::int64_t midnight, int h, int m, int s, int period) {
    if ((period >= 1 && period <= 4) || period == 16 || period == 35 || period == 36) return midnight + h * 3600 + m * 60;
    if (period == 17 || period == 37 || period == 38) return midnight + h * 3600;
    return midnight + h * 3600 + m * 60 + s;
}

// Uses local time, as ParseDate does through mktime, so a date shown and read back is the same
// day.
CString CDlgDrawlineProprety::FormatDate(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm p{};
    localtime_r(&tt, &p);
    CString s;
    s.Format(u"%04d-%02d-%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday);
    return s;
}

CString CDlgDrawlineProprety::FormatTimeOfDay(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm p{};
    localtime_r(&tt, &p);
    CString s;
    s.Format(u"%02d:%02d:%02d", p.tm_hour, p.tm_min, p.tm_sec);
    return s;
}

// Writes the result only on success. The date may have one-digit parts, so "2024-1-5" is accepted.
bool CDlgDrawlineProprety::ParseDate(const CString& text, std::int64_t* midnight) {
    const std::string t = platform::Utf16ToUtf8(text.GetString());
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The extra %c catches anything after the day: "2024-1-5x" gives four conversions and is
    // refused.
    if (std::sscanf(t.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1970 || y > 2100 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    std::tm p{};
    p.tm_year = y - 1900;
    p.tm_mon = m - 1;
    p.tm_mday = d;
    // Lets the library work out whether daylight saving time applies on that date.
    p.tm_isdst = -1;
    const std::time_t r = std::mktime(&p);
    // mktime rolls a day the month lacks into the next month: 2024-02-30 passes the ranges above
    // but comes back as 1 March, so the changed day gives it away.
    if (r == static_cast<std::time_t>(-1) || p.tm_mday != d) return false;
    *midnight = static_cast<std::int64_t>(r);
    return true;
}

// Fills the outputs before checking their ranges, so they mean nothing when it returns false.
bool CDlgDrawlineProprety::ParseTimeOfDay(const CString& text, int* h, int* m, int* s) {
    const std::string t = platform::Utf16ToUtf8(text.GetString());
    char tail = 0;
    *s = 0;
    const int n = std::sscanf(t.c_str(), "%d:%d:%d%c", h, m, s, &tail);
    // Seconds may be left out: "9:30" converts two numbers and keeps the zero set above.
    if (n != 2 && n != 3) return false;
    return *h >= 0 && *h < 24 && *m >= 0 && *m < 60 && *s >= 0 && *s < 60;
}

CString CDlgDrawlineProprety::FormatPrice(double price, int digits) {
    char buf[64];
    // The bound keeps the fixed form well within the buffer; larger or non-finite values take the
    // general form below.
    if (digits >= 0 && std::isfinite(price) && std::fabs(price) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.*f", std::min(digits, 8), price);
        return CString(buf);
    }
    std::snprintf(buf, sizeof buf, "%.15g", price);
    CString s(buf);
    const int dot = s.Find(u'.');
    // Cuts rather than rounds: 1.123456789 has its point at 1, so nine characters stay,
    // "1.1234567".
    if (dot >= 0 && s.GetLength() - dot - 1 > 7) s = s.Left(dot + 8);
    return s;
}

// A refused run looks like a cancel to the caller and leaves the fields as they were.
INT_PTR CDlgDrawlineProprety::DoModal() {
    if (!DialogShowHook<CDlgDrawlineProprety>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CDlgDrawlineProprety::OnInitDialog() {
    CDialog::OnInitDialog();
    // Must be known before the buttons are placed, and replaces whatever the caller had put in the
    // flag.
    m_bOneAnchor = m_nLineType == 1 || m_nLineType == 2 || m_nLineType == 3 || m_nLineType == 15 || m_nLineType == 19 ||
                   m_nLineType == 20 || m_nLineType == 22 || m_nLineType == 25 || (m_nLineType >= 29 && m_nLineType <= 32);
    const std::int64_t times[2] = {m_tBegin, m_tEnd};
    const double prices[2] = {m_dBeginPrice, m_dEndPrice};
    for (int i = 0; i < 2; ++i) {
        const int top = kDlgDrawlinePropretyRowTop[i];
        m_date[i].Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(kControlLeft, top, kControlLeft + 90, top + 22), this,
                         kDateIds[i]);
        m_time[i].Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(kControlLeft + 96, top, kControlLeft + 170, top + 22), this,
                         kTimeIds[i]);
        m_price[i].Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                          CRect(kControlLeft, top + 27, kControlLeft + 170, top + 49), this, kPriceIds[i]);
        // A zero time means none is set, so its boxes stay empty instead of showing 1970.
        if (times[i]) {
            m_date[i].SetWindowText(FormatDate(times[i]));
            m_time[i].SetWindowText(FormatTimeOfDay(times[i]));
        }
        // Kept so ReadAnchor can tell an untouched price: 1.23456 shown with two digits reads
        // 1.23, and must not come back as 1.23.
        m_shownPrice[i] = FormatPrice(prices[i], m_nDigits);
        m_price[i].SetWindowText(m_shownPrice[i]);
        // The greyed box still holds its text, and ReadAnchor reads it, so the time of day
        // survives OK.
        if (DisablesTimeOfDay(m_nPeriod)) m_time[i].EnableWindow(FALSE);
    }
    // One anchor puts the row at 104 - 10 = 94, where the second anchor would begin; two put it at
    // 205 - 36 = 169.
    const int buttonsTop = m_bOneAnchor ? kDlgDrawlinePropretyRowTop[1] - 10 : kDlgDrawlinePropretyHeight - 36;
    m_btnColour.Create(LANG_TEXT(26536), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, buttonsTop, 76, buttonsTop + 24), this, 2069);
    m_btnOk.Create(LANG_TEXT(9230), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, CRect(88, buttonsTop, 160, buttonsTop + 24),
                   this, IDOK);
    m_btnCancel.Create(LANG_TEXT(9234), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(166, buttonsTop, 236, buttonsTop + 24), this, IDCANCEL);
    if (m_bOneAnchor) {
        m_date[1].ShowWindow(SW_HIDE);
        m_time[1].ShowWindow(SW_HIDE);
        m_price[1].ShowWindow(SW_HIDE);
        CRect rc;
        GetWindowRect(&rc);
        CRect client;
        GetClientRect(&client);
        // The frame's height is window less client, so the client becomes 94 + 34 = 128 high, 10
        // below the buttons.
        SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() - client.Height() + buttonsTop + 34, SWP_NOMOVE | SWP_NOZORDER);
    }
    SetWindowText(LANG_TEXT(26428));
    DialogShowHook<CDlgDrawlineProprety>::Schedule(this);
    return TRUE;
}

// The second heading spans 84 to 99, between the first price box, ending at 77, and the second row
// at 104.
CRect CDlgDrawlineProprety::LabelRect(int anchor, int label) {
    const int top = kDlgDrawlinePropretyRowTop[anchor == 0 ? 0 : 1];
    if (label == 0) return CRect(kControlLeft - 45, top - 20, kControlLeft + 115, top - 5);
    if (label == 1) return CRect(kControlLeft - 35, top, kControlLeft - 2, top + 22);
    return CRect(kControlLeft - 35, top + 27, kControlLeft - 2, top + 49);
}

void CDlgDrawlineProprety::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CColorManager* cm = CColorManager::GetInstance();
    dc.FillSolidRect(&rc, cm->GetColor(48));
    CFont font;
    font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    CFont* of = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(cm->GetColor(89));
    const UINT fmt = DT_SINGLELINE | DT_VCENTER;
    for (int i = 0; i < (m_bOneAnchor ? 1 : 2); ++i) {
        for (int label = 0; label < 3; ++label) {
            RECT r = LabelRect(i, label);
            dc.DrawText(LANG_TEXT(label == 0 ? (i == 0 ? 26408 : 26420) : label == 1 ? 26412 : 26416), &r, fmt);
        }
    }
    // The local font must leave the device context before it is destroyed at the end of the
    // function.
    dc.SelectObject(of);
}

HBRUSH CDlgDrawlineProprety::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(CColorManager::GetInstance()->GetColor(89));
        return static_cast<HBRUSH>(BackBrush().GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CDlgDrawlineProprety::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == 2069) {
        OnColour();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDrawlineProprety::OnColour() {
    CColorDialog dlg(m_crColor, CC_FULLOPEN, this);
    if (dlg.DoModal() == IDOK) m_crColor = dlg.GetColor();
}

// Checks date, time and price in that order and stops at the first refusal. The outputs are
// written after the last check.
bool CDlgDrawlineProprety::ReadAnchor(CDataExchange* pDX, int i, std::int64_t* t, double* price) {
    CString date, time, p;
    m_date[i].GetWindowText(date);
    m_time[i].GetWindowText(time);
    m_price[i].GetWindowText(p);
    std::int64_t midnight = 0;
    int h = 0, m = 0, s = 0;
    // A refused value is told as the dialog's data exchange tells it, with the focus on its box.
    pDX->PrepareCtrl(static_cast<int>(kDateIds[i]));
    if (!ParseDate(date, &midnight)) {
        pDX->Fail(AFX_IDP_PARSE_DATETIME);
        return false;
    }
    pDX->PrepareCtrl(static_cast<int>(kTimeIds[i]));
    if (!ParseTimeOfDay(time, &h, &m, &s)) {
        pDX->Fail(AFX_IDP_PARSE_DATETIME);
        return false;
    }
    double v = 0;
    DDX_Text(pDX, static_cast<int>(kPriceIds[i]), v);
    if (pDX->Failed()) return false;
    *t = ComposeTime(midnight, h, m, s, m_nPeriod);
    // A price left as shown keeps the anchor where it was placed, off a price step or not.
    if (p != m_shownPrice[i]) *price = v;
    return true;
}

// The locals start from the stored values, so a one-anchor line keeps its second anchor and an
// unchanged price stays exact.
void CDlgDrawlineProprety::OnOK() {
    std::int64_t t0 = 0, t1 = m_tEnd;
    double p0 = m_dBeginPrice, p1 = m_dEndPrice;
    CDataExchange dx(this, TRUE);
    // Returning without EndDialog keeps the window open; a good first anchor is not stored when
    // the second is refused.
    if (!ReadAnchor(&dx, 0, &t0, &p0) || (!m_bOneAnchor && !ReadAnchor(&dx, 1, &t1, &p1))) return;
    m_tBegin = t0;
    m_dBeginPrice = p0;
    m_tEnd = t1;
    m_dEndPrice = p1;
    EndDialog(IDOK);
}
