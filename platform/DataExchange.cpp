/*
 * Moves values between dialog controls and variables in the direction m_bSaveAndValidate gives,
 * and checks them after a save. Each DDX_ step asks PrepareCtrl for its control, which is also
 * remembered, so a DDV_ check has to follow the DDX_ call of the same field to focus the right
 * control. The first failure sets m_failed: PrepareCtrl then returns null and the steps after it
 * leave their variables alone. Variables already written by earlier steps keep their new values,
 * as nothing is rolled back.
 */
#include "platform/DataExchange.h"

#include <QString>
#include <cmath>
#include <cstdlib>

#include "platform/CtrlTypes.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Resource.h"
#include "platform/Wnd.h"

namespace {

// A handle with no CWnd reads as empty text: the number parsers refuse that, while a string field
// simply becomes empty.
CString TextOf(HWND h) {
    CString s;
    if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(s);
    return s;
}

QString ToQTrimmed(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()).trimmed(); }

// Shared body of the numeric DDX_Text overloads, which differ only in parser, format and prompt.
// The format has to suit T, since the value goes to Format as it is.
template <class T, class Parse>
void ExchangeNumber(CDataExchange* pDX, int id, T& value, Parse parse, const char16_t* fmt, UINT prompt) {
    const HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        // Parsing goes into a local, so a refused text such as "12x" leaves the caller's value as
        // it was.
        T parsed{};
        if (!parse(ToQTrimmed(TextOf(h)), parsed)) {
            pDX->Fail(prompt);
            return;
        }
        value = parsed;
    } else {
        CString s;
        s.Format(fmt, value);
        ::SetWindowTextW(h, s.GetString());
    }
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
    // Returning before m_lastCtrl is written keeps it on the control that failed. When the id is
    // not found, m_lastCtrl becomes null and a following DDV_MaxChars has nothing to limit.
    if (m_failed || !m_pDlgWnd) return nullptr;
    m_lastCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return m_lastCtrl;
}

void CDataExchange::Fail() {
    if (m_failed) return;
    m_failed = true;
    // The control may be missing or already destroyed; the exchange counts as failed all the same.
    if (IsWindow(m_lastCtrl)) ::SetFocus(m_lastCtrl);
}

void CDataExchange::Fail(UINT prompt, const CString& first, const CString& second) {
    // Tested before the box is shown, so one exchange tells the user about its first failure only.
    if (m_failed) return;
    // The prompt first, then the focus on the control at fault, as the user is to correct it.
    CString text = platform::Resource::FindString(prompt).value_or(CString());
    // With "1" and "100" the range prompt reads "between 1 and 100".
    text.Replace(u"%1", first.GetString());
    text.Replace(u"%2", second.GetString());
    // A prompt id with no registered string shows no box, but the exchange still fails and the
    // focus still moves.
    if (!text.IsEmpty())
        ::MessageBoxW(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, text.GetString(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    Fail();
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    const HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) value = TextOf(h);
    else ::SetWindowTextW(h, value.GetString());
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    ExchangeNumber(pDX, id, value, [](const QString& s, int& v) {
        bool ok = false;
        // toInt also refuses numbers outside the int range, so 3000000000 gets the same prompt as
        // letters do.
        v = s.toInt(&ok);
        return ok;
    }, u"%d", AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    ExchangeNumber(pDX, id, value, [](const QString& s, UINT& v) {
        bool ok = false;
        v = s.toUInt(&ok);
        return ok;
    }, u"%u", AFX_IDP_PARSE_UINT);
}

void DDX_Text(CDataExchange* pDX, int id, long& value) {
    ExchangeNumber(pDX, id, value, [](const QString& s, long& v) {
        bool ok = false;
        v = s.toLong(&ok);
        return ok;
    }, u"%ld", AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    ExchangeNumber(pDX, id, value, [](const QString& s, double& v) {
        bool ok = false;
        v = s.toDouble(&ok);
        return ok && std::isfinite(v);
    }, u"%.15g", AFX_IDP_PARSE_REAL);
}

void DDX_Text(CDataExchange* pDX, int id, float& value) {
    ExchangeNumber(pDX, id, value, [](const QString& s, float& v) {
        bool ok = false;
        v = s.toFloat(&ok);
        // Loading uses 7 significant digits, what a float holds reliably: 0.1f shows as "0.1", not
        // as "0.100000001".
        return ok && std::isfinite(v);
    }, u"%.7g", AFX_IDP_PARSE_REAL);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    const HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    // The check state passes through as a number, so the third state of a three-state box survives
    // the round trip.
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    // Cleared only once the first button is found; a missing control leaves the value untouched.
    if (pDX->m_bSaveAndValidate) value = -1;
    // The group runs from this button to the next control with WS_GROUP.
    for (int index = 0; h; ++index) {
        // The first button normally carries WS_GROUP itself, hence the test from the second
        // control on.
        if (index > 0 && (::GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
        CWnd* w = CWnd::FromHandle(h);
        if (w && w->GetClassName().CompareNoCase(u"Button") == 0) {
            // On load a value of -1 equals no index, so the whole group ends up unchecked.
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
            } else {
                ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
        }
        h = ::GetWindow(h, GW_HWNDNEXT);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    const HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    // No selection is read as CB_ERR, which is -1; loading -1 clears the selection again.
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
    const HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    // On load the list is searched from its start; a text no item matches is written to the edit
    // part instead, so it is still shown.
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(h);
    } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
               CB_ERR) {
        ::SetWindowTextW(h, value.GetString());
    }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    const HWND h = pDX->PrepareCtrl(id);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // Returning before PrepareCtrl leaves LastCtrl as it was when the object is already bound.
    if (control.m_hWnd) return;
    const HWND h = pDX->PrepareCtrl(id);
    if (h) control.SubclassWindow(h);
}

namespace {
// Turns a bound into prompt text, in the same number format as the field it belongs to.
template <class T>
CString BoundText(const char16_t* fmt, T v) {
    CString s;
    s.Format(fmt, v);
    return s;
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Both bounds are allowed values. Nothing is checked on load, so a stored value out of range
    // is still shown and is refused only at the save.
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
        pDX->Fail(AFX_IDP_PARSE_INT_RANGE, BoundText(u"%d", minVal), BoundText(u"%d", maxVal));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
        pDX->Fail(AFX_IDP_PARSE_INT_RANGE, BoundText(u"%u", minVal), BoundText(u"%u", maxVal));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal) {
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
        pDX->Fail(AFX_IDP_PARSE_REAL_RANGE, BoundText(u"%.15g", minVal), BoundText(u"%.15g", maxVal));
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars) {
    if (pDX->m_bSaveAndValidate) {
        // A text of exactly maxChars passes. On load the limit goes to the control of the
        // preceding DDX_ step, so that typing stops there.
        if (value.GetLength() > maxChars) pDX->Fail(AFX_IDP_PARSE_STRING_SIZE, BoundText(u"%d", maxChars));
    } else if (pDX->LastCtrl()) {
        ::SendMessage(pDX->LastCtrl(), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    }
}
