/*
 * Filters typed characters down to a signed decimal: OnChar asks Accepts first, lets the edit
 * insert the character, then repairs the resulting text with WithoutInnerMinus.
 */
#include "dlg/FloatEdit.h"

#include "platform/MessageBox.h"

bool CFloatEdit::Accepts(const CString& text, UINT ch, bool& beep) {
    beep = false;
    if ((ch >= u'0' && ch <= u'9') || ch == 8) return true;
    if (ch == u'-') return text.Find(u'-') < 0;
    // A comma is the decimal point as typed in many languages (written as the point).
    if ((ch == u'.' || ch == u',') && text.Find(u'.') < 0) return true;
    beep = true;
    return false;
}

CString CFloatEdit::WithoutInnerMinus(const CString& text) {
    const int at = text.Find(u'-', 1);
    if (at < 0) return text;
    CString out = text;
    out.Delete(at, 1);
    return out;
}

void CFloatEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    CString text;
    GetWindowText(text);
    bool beep = false;
    if (!Accepts(text, ch, beep)) {
        if (beep) ::MessageBeep(MB_ICONASTERISK);
        return;
    }
    if (ch == u',') ReplaceSel(u".");
    else CEdit::OnChar(ch, repeat, flags);
    // Accepts sees the text but not the caret, so a "-" can land inside the number: typed at the
    // end of "12" it gives "12-", which is set back to "12".
    GetWindowText(text);
    const CString fixed = WithoutInnerMinus(text);
    if (fixed != text) {
        SetWindowText(fixed);
        Invalidate();
    }
}
