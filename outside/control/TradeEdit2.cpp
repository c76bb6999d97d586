/*
 * Keeps a number edit within its range and decimals in two ways: an input pattern limits what can
 * be typed, and SetValue clamps what the program writes. Stepping reads the text back, adds or
 * subtracts, and goes through SetValue, so it obeys the same limits.
 */
#include "outside/control/TradeEdit2.h"

#include <algorithm>

#include "outside/control/NumberBoxRefusal.h"
#include "platform/DecimalText.h"
#include "platform/Utf.h"

void CTradeEdit2::SetRange(double minimum, double maximum) {
    m_dMin = minimum;
    m_dMax = maximum;
    ApplyInputPattern();
}

void CTradeEdit2::SetDecimals(int decimals) {
    m_nDecimals = std::clamp(decimals, 0, 8);
    ApplyInputPattern();
}

void CTradeEdit2::ApplyInputPattern() {
    if (!GetSafeHwnd()) return;
    // With a minimum of 0 and 2 decimals the pattern is [0-9]*(\.[0-9]{0,2})?, which takes "12.34"
    // but not "12.345". The range itself is not checked while typing.
    CString pattern(m_dMin < 0 ? u"-?[0-9]*" : u"[0-9]*");
    if (m_nDecimals > 0) {
        CString fraction;
        fraction.Format(u"(\\.[0-9]{0,%d})?", m_nDecimals);
        pattern += fraction;
    }
    SetInputPattern(pattern);
}

void CTradeEdit2::OnTypingRefused() { RefuseTypedInNumberBox(m_hWnd, m_nDecimals > 0); }

double CTradeEdit2::GetValue() const {
    if (!GetSafeHwnd()) return 0.0;
    CString text;
    GetWindowText(text);
    return platform::LeadingDecimal(text.view());
}

CString CTradeEdit2::Format(double value) const {
    return CString(platform::Utf8ToUtf16(platform::FormatDecimal(value, m_nDecimals)).c_str());
}

void CTradeEdit2::SetValue(double value) {
    if (m_dMax > m_dMin) value = std::clamp(value, m_dMin, m_dMax);
    else value = std::max(value, m_dMin);
    if (GetSafeHwnd()) SetWindowText(Format(value));
}

void CTradeEdit2::AddValue(double step) {
    CString text;
    if (GetSafeHwnd()) GetWindowText(text);
    text.Trim();
    // A blank text becomes the minimum itself, not the minimum plus one step.
    SetValue(text.IsEmpty() ? m_dMin : GetValue() + step);
}

void CTradeEdit2::MinusValue(double step) {
    CString text;
    if (GetSafeHwnd()) GetWindowText(text);
    text.Trim();
    SetValue(text.IsEmpty() ? m_dMin : GetValue() - step);
}
