#include "controls/NumSpinCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CNumSpinCtrl::UpdateRange() {
    const double span = m_dStep != 0.0 ? std::fabs((m_dMax - m_dMin) / m_dStep) : 0.0;
    m_nStepCount = static_cast<int>(std::min(span, 32767.0));
    SendMessage(UDM_SETRANGE32, 0, m_nStepCount);
    SetPos(GetBuddyValue());
}

double CNumSpinCtrl::GetBuddyValue() const {
    CWnd* buddy = GetBuddy();
    if (!buddy) return m_dMin;
    CString text;
    buddy->GetWindowText(text);
    return std::strtod(CStringA(text).GetString(), nullptr);
}

void CNumSpinCtrl::SetPos(double value) {
    if (m_dMax == m_dMin) return;
    if (CWnd* buddy = GetBuddy()) {
        CString text;
        text.Format(u"%g", value);
        buddy->SetWindowText(text.GetString());
    }
    int pos;
    if (value < m_dMin)
        pos = 0;
    else if (value > m_dMax)
        pos = m_nStepCount;
    else
        pos = static_cast<int>(std::lround((value - m_dMin) / (m_dMax - m_dMin) * m_nStepCount));
    SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
}

void CNumSpinCtrl::StepValue(int delta) {
    double v = GetBuddyValue() + m_dStep * delta;
    if (v > m_dMax) v = (GetStyle() & UDS_WRAP) ? m_dMin : m_dMax;
    if (v < m_dMin) v = (GetStyle() & UDS_WRAP) ? m_dMax : m_dMin;
    SetPos(v);
}

BOOL CNumSpinCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (message == WM_NOTIFY && hdr && hdr->code == UDN_DELTAPOS) {
        StepValue(reinterpret_cast<NMUPDOWN*>(lParam)->iDelta);
        if (result) *result = 1;  // the value moved here; the integer position follows it
        return TRUE;
    }
    return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, result);
}
