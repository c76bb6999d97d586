/*
 * Steps a decimal number that lives as text in the buddy edit. GetPos parses that text, StepValue
 * adds the step and limits the result, and SetValueForBuddy writes it back, so a number typed by
 * the user is the base of the next step. The integer position of the control only mirrors the
 * value. After changing m_dMin, m_dMax or m_dStep, call UpdateRange so the step count follows.
 */
#include "controls/NumSpinCtrl.h"

#include <algorithm>
#include <cmath>

#include "platform/DecimalText.h"

namespace {
double NumSpinCtrlValueOf(const CString& text) { return platform::LeadingDecimal(text.view()); }

CString Trimmed(CString s, char16_t point) {
    // Without a point the zeros are significant, so "100" stays as it is; "1.50" becomes "1.5" and
    // "2.00" becomes "2".
    if (s.Find(point) < 0) return s;
    s.TrimRight(u'0');
    s.TrimRight(point);
    return s;
}
}  // namespace

// The program writes numbers with a point, whatever the environment's locale.
CNumSpinCtrl::CNumSpinCtrl() = default;

int CNumSpinCtrl::OnCreate(LPCREATESTRUCT cs) {
    const int r = CSpinButtonCtrl::OnCreate(cs);
    if (r == -1) return -1;
    // The range is sent as messages, so it has to wait until the base class has created the
    // window.
    if (m_dStep != 0.0) UpdateRange();
    return r;
}

int CNumSpinCtrl::PositionOf(double value) const {
    if (value < m_dMin) return 0;
    if (value > m_dMax) return m_nStepCount;
    // Adding 0.5 rounds to the nearest position: 2.5 in 0 to 10 with 20 steps gives 5. Equal
    // limits would divide by zero, so callers test for that first.
    return static_cast<int>((value - m_dMin) / (m_dMax - m_dMin) * m_nStepCount + 0.5);
}

void CNumSpinCtrl::UpdateRange() {
    const double span = m_dStep != 0.0 ? std::fabs((m_dMax - m_dMin) / m_dStep) : 0.0;
    // UDM_SETPOS carries a 16-bit position, so the count stops at 32767; with more steps than
    // that, several values share a position.
    m_nStepCount = span > 32767.0 ? 32767 : static_cast<int>(span);
    SendMessage(UDM_SETRANGE32, 0, m_nStepCount);
    if (m_dMax != m_dMin) SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(PositionOf(GetPos())), 0));
}

double CNumSpinCtrl::GetPos() const {
    CWnd* buddy = GetBuddy();
    if (!buddy) return 0.0;
    CString text;
    buddy->GetWindowText(text);
    return NumSpinCtrlValueOf(text);
}

CString CNumSpinCtrl::FormatValue(double value) const {
    CString text;
    if (m_nDecimalPlaces < 0) {
        text.Format(u"%g", value);
        return text;
    }
    CString g;
    g.Format(u"%g", value);
    // "%g" is used as a probe for whether the number needs an exponent. With 2 places, 1000000 is
    // written "1.00e+06", and trimming the part before the 'e' leaves "1e+06".
    const bool exponent = g.Find(u'e') >= 0;
    CString fmt;
    fmt.Format(exponent ? u"%%.%de" : u"%%.%df", m_nDecimalPlaces);
    text.Format(fmt.GetString(), value);
    if (!m_bTrimTrailingZeros) return text;
    if (exponent) {
        const int e = text.Find(u'e');
        return Trimmed(text.Left(e), m_cDecimalPoint) + text.Mid(e);
    }
    return Trimmed(text, m_cDecimalPoint);
}

void CNumSpinCtrl::SetValueForBuddy(double value) {
    CWnd* buddy = GetBuddy();
    if (!buddy) return;
    CString text;
    // m_strFormat takes precedence over the places and trimming settings, and must hold one
    // conversion for a double.
    if (!m_strFormat.IsEmpty()) text.Format(m_strFormat.GetString(), value);
    else text = FormatValue(value);
    buddy->SetWindowText(text.GetString());
}

void CNumSpinCtrl::SetPos(double value) {
    SetValueForBuddy(value);
    if (m_dMax == m_dMin) return;
    SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(PositionOf(value)), 0));
}

void CNumSpinCtrl::StepValue(int iDelta) {
    const double shown = GetPos();
    double value = shown + iDelta * m_dStep;
    // With a zero base of 100 and a step of 1, the first click up from 0 gives 101.
    if ((m_dZeroBase <= -0.0001 || m_dZeroBase >= 0.0001) && shown == 0.0) value = iDelta * m_dStep + m_dZeroBase;
    const bool wrap = (GetStyle() & UDS_WRAP) != 0;
    if (iDelta < 0) {
        // Repeated adding of steps such as 0.1 leaves rounding errors; the tolerance keeps a value
        // that misses the limit by such a trifle from being clamped or wrapped.
        const double tolerance = std::max(std::fabs(std::max(value, m_dMin)) * 1e-9, 1e-9);
        if (m_dMin - value > tolerance) value = wrap ? m_dMax : m_dMin;
    } else {
        const double tolerance = std::max(std::fabs(std::max(value, m_dMax)) * 1e-9, 1e-9);
        if (value - m_dMax > tolerance) value = wrap ? m_dMin : m_dMax;
    }
    // Only the text is written here; OnChildNotify lets the control move its position itself.
    SetValueForBuddy(value);
}

BOOL CNumSpinCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (message == WM_NOTIFY && hdr && hdr->code == UDN_DELTAPOS) {
        StepValue(reinterpret_cast<NMUPDOWN*>(lParam)->iDelta);
        // The change is allowed (the control moves its own position), and the parent hears of it.
        if (result) *result = 0;
        return FALSE;
    }
    return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, result);
}
