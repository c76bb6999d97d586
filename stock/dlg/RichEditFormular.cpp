/*
 * Finds the formula word under the mouse and shows its description in a tip window. Each mouse
 * move maps the point to a character index, cuts out the word there, converts it to upper case and
 * looks it up in the function table. A miss at any of these steps hides the tip.
 */
#include "dlg/RichEditFormular.h"

#include "dlg/FormulaFunctionTable.h"

namespace {

bool IsAsciiWordChar(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

CString CRichEditFormular::GetWordAt(const CString& text, int index) {
    const int n = text.GetLength();
    if (index < 0 || index >= n) return CString();
    int start = index;
    // Walks back to the first character of the word. If index is on a separator, start ends up
    // beyond it and the result is empty.
    for (int i = index; i >= 0; --i) {
        const char16_t c = text[i];
        start = i;
        if (c >= 0x80) break;  // belongs to the word and stops the walk
        if (!IsAsciiWordChar(c)) {
            start = i + 1;
            break;
        }
    }
    int end = n;  // one past the word
    for (int i = index; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80) {
            end = i + 1;
            break;
        }
        if (IsAsciiWordChar(c)) continue;
        CString head = text.Mid(start, i - start);
        head.MakeLower();
        if (head == u"finance" || head == u"dynainfo" || head == u"askvol" || head == u"askprice" ||
            head == u"bidvol" || head == u"bidprice") {
            // These names keep their argument: for "ASKPRICE(2)" the name stops at 8, the bracket
            // closes at 10 and end becomes 11. Without a closing bracket the word runs to the end
            // of the text.
            const int close = text.Find(u')', i);
            end = close < 0 ? n : close + 1;
        } else {
            end = i;
        }
        break;
    }
    CString word = end > start ? text.Mid(start, end - start) : CString();
    // "ASKPRICE( 2 )" becomes "ASKPRICE(2)", the spelling without spaces that TipFor compares.
    word.Remove(u' ');
    return word;
}

CString CRichEditFormular::TipFor(const CString& word) {
    if (word.IsEmpty()) return CString();
    const auto& table = FormulaFunctionTable();
    const int len = word.GetLength();
    for (int e = 0; e < kFormulaFunctionShown; ++e) {
        const CString& line = table[static_cast<std::size_t>(e)].nameLine;
        // The line must be longer than the word, which also keeps line[len] below within bounds.
        if (line.GetLength() <= len || line.Left(len) != word) continue;
        // Only a whole name matches: "MA" fits "MA(X,N)---..." but not "MACD---...".
        if (line[len] != u'-' && line[len] != u'(') continue;
        const int dash = line.Find(u"---");
        const CString head = dash < 0 ? word : line.Left(dash);
        const CString about = dash < 0 ? line : line.Mid(dash + 3);
        // Both parts end with a line feed because SetText of the tip only takes finished lines.
        return head + u"\n" + about + u"\n";
    }
    return CString();
}

int CRichEditFormular::OnCreate(LPCREATESTRUCT cs) {
    const int r = CAutoRichEditCtrl::OnCreate(cs);
    m_tip.Create(this);
    return r;
}

void CRichEditFormular::OnMouseMove(UINT flags, CPoint point) {
    CAutoRichEditCtrl::OnMouseMove(flags, point);
    // A control taken over from a dialog never saw its creation.
    if (!m_tip.GetSafeHwnd()) {
        m_tip.Create(this);
        return;
    }
    const int index = CharFromPos(point);
    CString text;
    GetWindowText(text);
    if (index < 0 || index >= text.GetLength()) {
        m_tip.Hide();
        return;
    }
    CString word = GetWordAt(text, index);
    word.TrimRight();
    word.MakeUpper();
    const CString tip = TipFor(word);
    if (tip.IsEmpty()) {
        m_tip.Hide();
        return;
    }
    m_tip.ShowTip(tip, point);
}
