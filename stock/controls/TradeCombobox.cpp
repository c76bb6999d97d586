#include "controls/TradeCombobox.h"

#include <cmath>

#include "data/PriceHelpers.h"
#include "outside/control/NumberBoxRefusal.h"
#include "platform/DecimalText.h"
#include "platform/MessageBox.h"
#include "platform/PaintDc.h"

namespace {
double TradeComboboxValueOf(const CString& text) {
    // The leading number, 0 when there is none.
    return platform::LeadingDecimal(text.view());
}
constexpr DWORD kUppercaseStyle = 0x2000;  // CBS_UPPERCASE
bool IsDigit(UINT c) { return c >= '0' && c <= '9'; }
}  // namespace

BEGIN_MESSAGE_MAP(CTradeCombobox, CComboBox)
ON_CONTROL_REFLECT_EX(CBN_EDITCHANGE, &CTradeCombobox::OnEditChange)
ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, &CTradeCombobox::OnSelChange)
ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, &CTradeCombobox::OnComboKillFocus)
END_MESSAGE_MAP()

CTradeCombobox::CTradeCombobox() {
    m_brBack.CreateSolidBrush(m_clrBack);
    m_brFrame.CreateSolidBrush(m_clrFrame);
}

CTradeCombobox::~CTradeCombobox() = default;

void CTradeCombobox::SetColors(COLORREF background, COLORREF text, COLORREF frame) {
    m_clrBack = background;
    m_clrText = text;
    m_clrFrame = frame;
    m_brBack.DeleteObject();
    m_brFrame.DeleteObject();
    m_brBack.CreateSolidBrush(m_clrBack);
    m_brFrame.CreateSolidBrush(m_clrFrame);
}

void CTradeCombobox::RestoreText() {
    m_bSettingText = 1;
    SetWindowText(m_strLast.GetString());
    m_bSettingText = 0;
    const int end = m_strLast.GetLength();
    SetEditSel(end, end);
}

void CTradeCombobox::Report() {
    if (m_nNotifyMsg) {
        if (CWnd* parent = GetParent()) parent->PostMessage(m_nNotifyMsg, 0, 0);
    } else if (m_pHandler) {
        m_pHandler->OnTradeComboChanged(static_cast<UINT>(GetDlgCtrlID()));
    }
}

BOOL CTradeCombobox::IsCharAllowed(UINT c) const {
    const bool upper = ((GetSafeHwnd() ? GetStyle() : 0) & kUppercaseStyle) != 0;
    if (m_bLetters) {
        if (upper) return TRUE;
        return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 8;
    }
    if (upper) return !(IsDigit(c) || c == 8);
    if (!m_bNumeric || c == 8) return TRUE;
    if (m_bDecimal && m_nMaxDecimals == 0) return IsDigit(c);
    // A comma is the decimal point as typed in many languages; the edit writes it as a point.
    return IsDigit(c) || c == '.' || c == ',';
}

// Can typing more characters after `text` still give a value within both limits? A value below
// the minimum is then a number on its way (minimum 10 while "15" is typed), not a refusal.
bool CTradeCombobox::CanReachMinimum(const CString& text) const {
    const int dot = text.Find(u'.');
    const double value = TradeComboboxValueOf(text);
    // Typing on reaches [lo, hi): with decimals any value below hi, without them the integers up
    // to hi - 1.
    const auto meets = [&](double lo, double hi) { return hi > m_dMin && lo <= m_dMax; };
    if (dot >= 0) {
        const int have = text.GetLength() - dot - 1;
        if (have >= m_nMaxDecimals) return false;
        return meets(value, value + PowerOfTen(-have));
    }
    if (text == u"0") return m_bDecimal && m_nMaxDecimals > 0 && meets(0, 1);  // only "0." can follow a zero
    for (int k = 0; k < 16; ++k) {
        const double scale = PowerOfTen(k);
        const double lo = value * scale;
        if (lo > m_dMax) break;
        // k more digits: [value * 10^k, (value + 1) * 10^k), plus decimals after them.
        if (meets(lo, (value + 1) * scale)) return true;
    }
    return false;
}

CTradeCombobox::EditVerdict CTradeCombobox::CheckEdit(const CString& t, int caret) const {
    EditVerdict v;
    if (!m_bNumeric) return v;
    if (m_bSettingText) {
        v.kind = EditVerdict::TakeFocus;
        return v;
    }
    if (t.Find(u',') >= 0) {
        // A comma typed for the decimal point: the text with the point stands or falls, and is
        // written in; a comma that is no decimal point is refused, never dropped so that the
        // digits around it join ("0,10" is 0.10, never "010").
        const CString pointed(platform::WithDecimalPoint(t.view()).c_str());
        if (pointed.Find(u',') >= 0) {
            v.kind = EditVerdict::Reject;
            return v;
        }
        const EditVerdict inner = CheckEdit(pointed, caret);
        if (inner.kind != EditVerdict::Report && inner.kind != EditVerdict::Pending) return inner;
        v.kind = EditVerdict::Replace;
        v.text = pointed;
        v.report = inner.kind == EditVerdict::Report;
        return v;
    }
    // Pasted text is checked whole, not only the character before the caret ("-1", "1e5"), and
    // before a leading zero is dropped: "0;" is refused, never turned into ";".
    for (int i = 0; i < t.GetLength(); ++i) {
        if (!IsCharAllowed(t[i]) || t[i] == 8) {
            v.kind = EditVerdict::Reject;
            return v;
        }
    }
    if (t.Left(2) == u"00") {
        v.kind = EditVerdict::Reject;
        v.heardOnly = true;
        return v;
    }
    if (t.Left(1) == u"0") {
        const int dot = t.Find(u'.');
        if (dot >= 0 && dot != 1) {
            v.kind = EditVerdict::Reject;
            return v;
        }
        if (dot < 0 && t.GetLength() > 1) {
            const CString u = t.Mid(1);
            if (TradeComboboxValueOf(u) > m_dMax) {
                v.kind = EditVerdict::Reject;
                return v;
            }
            v.kind = EditVerdict::Replace;
            v.text = u;
            return v;
        }
    }
    if (TradeComboboxValueOf(t) > m_dMax) {
        v.kind = EditVerdict::Restore;
        return v;
    }
    if (t.IsEmpty()) return v;
    const int dot = t.Find(u'.');
    if (dot >= 0) {
        if (!m_bDecimal || t.Find(u'.', dot + 1) >= 0) {
            v.kind = EditVerdict::Reject;
            return v;
        }
        if (dot == 0) {
            v.kind = EditVerdict::Replace;
            v.text = u"0.";
            return v;
        }
        if (t.GetLength() - dot - 1 > m_nMaxDecimals) {
            v.kind = EditVerdict::Reject;
            return v;
        }
    }
    const double value = TradeComboboxValueOf(t);
    if (value > m_dMax) {
        v.kind = EditVerdict::Reject;
        v.takeFocus = true;
        return v;
    }
    if (value < m_dMin) {
        // The minimum is checked when the typing ends (the focus leaves), unless no further
        // typing can reach it.
        v.kind = CanReachMinimum(t) ? EditVerdict::Pending : EditVerdict::Reject;
        v.takeFocus = v.kind == EditVerdict::Reject;
        return v;
    }
    return v;
}

BOOL CTradeCombobox::OnEditChange() {
    CString text;
    GetWindowText(text);
    const int caret = HIWORD(GetEditSel());
    const EditVerdict v = CheckEdit(text, caret);
    switch (v.kind) {
    case EditVerdict::Report:
        m_strLast = text;
        Report();
        break;
    case EditVerdict::TakeFocus: SetFocus(); break;
    case EditVerdict::Reject:
    case EditVerdict::Restore:
        // A refused character is heard and shown, and the last accepted text stays.
        RestoreText();
        if (v.takeFocus) SetFocus();
        // A digit after a refused character would join the digits before it; a refused
        // leading zero changes no value, so typing goes on ("007" is 7).
        if (v.heardOnly) ::MessageBeep(MB_OK);
        else RefuseTyped();
        break;
    case EditVerdict::Replace: {
        const CString kept = m_strLast;
        m_strLast = v.text;
        RestoreText();
        // A number on its way to the minimum is shown, not yet accepted; "0." is shown, not
        // reported: it is not a number yet.
        if (!v.report) m_strLast = kept;
        else if (v.text != u"0.") Report();
        break;
    }
    case EditVerdict::Pending: break;
    }
    return FALSE;
}

void CTradeCombobox::RefuseTyped() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(&info) && info.hwndItem && info.hwndItem != m_hWnd)
        RefuseTypedInNumberBox(info.hwndItem, m_bDecimal && m_nMaxDecimals > 0);
    else
        ::MessageBeep(MB_OK);
}

BOOL CTradeCombobox::OnSelChange() {
    const int sel = GetCurSel();
    if (sel >= 0) {
        CString item;
        GetLBText(sel, item);
        m_bSettingText = 1;
        SetWindowText(item.GetString());
        m_bSettingText = 0;
        GetWindowText(m_strLast);
        if (m_strLast.IsEmpty()) m_strLast = item;
    }
    if (m_pHandler) {
        m_pHandler->OnTradeComboChanged(static_cast<UINT>(GetDlgCtrlID()));
        return TRUE;
    }
    if (CWnd* parent = GetParent()) parent->PostMessage(m_nNotifyMsg, 0, 0);
    return FALSE;
}

// The focus that leaves a box with an edit part leaves the edit, never the box's own window, so
// the box hears of it through its CBN_KILLFOCUS (a drop-list's too, once, from its own window).
BOOL CTradeCombobox::OnComboKillFocus() {
    if (m_bNumeric) {
        // A number left below the minimum when the typing ended goes back to the last one accepted.
        CString text;
        GetWindowText(text);
        if (!text.IsEmpty() && text != m_strLast && TradeComboboxValueOf(text) < m_dMin) RestoreText();
    }
    if (m_pHandler) m_pHandler->OnTradeComboKillFocus(static_cast<UINT>(GetDlgCtrlID()));
    return FALSE;
}

HBRUSH CTradeCombobox::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const HWND self = GetSafeHwnd();
    HBRUSH brush = CComboBox::OnCtlColor(dc, wnd, ctlColor);
    if (!::IsWindow(self) || !m_bSkinned) return brush;
    return CtlColor(dc);
}

LRESULT CTradeCombobox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_bDropDown && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) return 1;
    return CComboBox::WindowProc(message, wParam, lParam);
}

HBRUSH CTradeCombobox::CtlColor(CDC* dc) const {
    if (!m_bSkinned || !dc) return nullptr;
    dc->SetTextColor(m_clrText);
    dc->SetBkColor(m_clrBack);
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}

BOOL CTradeCombobox::OnEraseBkgnd(CDC* pDC) {
    if (m_bSkinned) return TRUE;
    return CComboBox::OnEraseBkgnd(pDC);
}

void CTradeCombobox::OnPaint() {
    if (!m_bSkinned) {
        CComboBox::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillRect(&rc, &m_brBack);
    dc.FrameRect(&rc, &m_brFrame);
    const int m = rc.top + (rc.Height() - 4) / 2;
    const CRect box(rc.right - 12, m, rc.right - 4, m + 4);
    const POINT tri[3] = {{box.left, box.top}, {box.right, box.top}, {(box.left + box.right) / 2, box.bottom}};
    CRgn region;
    region.CreatePolygonRgn(tri, 3, ALTERNATE);
    dc.FillRgn(&region, &m_brBack);
    dc.FrameRgn(&region, &m_brFrame, 1, 1);
}
