#include "outside/control/TradeEdit2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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
    CString pattern(m_dMin < 0 ? u"-?[0-9]*" : u"[0-9]*");
    if (m_nDecimals > 0) {
        CString fraction;
        fraction.Format(u"(\\.[0-9]{0,%d})?", m_nDecimals);
        pattern += fraction;
    }
    SetInputPattern(pattern);
}

double CTradeEdit2::GetValue() const {
    if (!GetSafeHwnd()) return 0.0;
    CString text;
    GetWindowText(text);
    std::string ascii;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x80) break;
        ascii.push_back(static_cast<char>(c));
    }
    const double v = std::strtod(ascii.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

CString CTradeEdit2::Format(double value) const {
    CString s;
    s.Format(u"%.*f", m_nDecimals, value);
    return s;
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
    SetValue(text.IsEmpty() ? m_dMin : GetValue() + step);
}

void CTradeEdit2::MinusValue(double step) {
    CString text;
    if (GetSafeHwnd()) GetWindowText(text);
    text.Trim();
    SetValue(text.IsEmpty() ? m_dMin : GetValue() - step);
}
