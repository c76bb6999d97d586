// A drawn line's attributes: the date, time of day and price of each anchor and the line's
// colour. The drawing managers fill it from the selected line and apply what it returns on OK.
#pragma once

#include <cstdint>

#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"

class CDataExchange;

class CDlgDrawlineProprety : public CDialog {
public:
    enum { IDD = 448 };
    explicit CDlgDrawlineProprety(CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnColour();

    // Local date (midnight) plus the time of day the period keeps: minutes for minute periods,
    // whole hours for hour periods, seconds otherwise.
    static std::int64_t ComposeTime(std::int64_t midnight, int hour, int minute, int second, int period);
    // "YYYY-MM-DD" and "HH:MM:SS" of a time (local), and back; false for text that is not one.
    static CString FormatDate(std::int64_t t);
    static CString FormatTimeOfDay(std::int64_t t);
    static bool ParseDate(const CString& text, std::int64_t* midnight);
    static bool ParseTimeOfDay(const CString& text, int* h, int* m, int* s);
    // A price's text with the product's digits after the point, or (digits < 0) at most 7.
    static CString FormatPrice(double price, int digits = -1);
    // Where the dialog draws an anchor's heading (label 0), "Time:" (1) and "Price:" (2).
    static CRect LabelRect(int anchor, int label);
    static bool DisablesTimeOfDay(int period) { return (period >= 5 && period <= 8) || period == 15; }

    std::int64_t m_tBegin = 0;
    std::int64_t m_tEnd = 0;
    double m_dBeginPrice = 0;
    double m_dEndPrice = 0;
    COLORREF m_crColor = 0;
    int m_nLineType = 0;
    int m_nPeriod = 5;
    int m_nDigits = -1;  // the product's price digits (-1: none known)
    BOOL m_bOneAnchor = FALSE;

    CEdit m_date[2], m_time[2], m_price[2];
    CButton m_btnOk, m_btnCancel, m_btnColour;

private:
    bool ReadAnchor(CDataExchange* pDX, int i, std::int64_t* t, double* price);
    CString m_shownPrice[2];  // the prices' texts as the dialog opened with them
};
