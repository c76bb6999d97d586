#include "platform/Edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>

#include "platform/DecimalText.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

// The pattern of a numeric edit. A comma typed for the decimal point becomes the point where the
// pattern takes one there, so "0,10" is 0.10 and never "010".
class PatternValidator : public QRegularExpressionValidator {
public:
    PatternValidator(const QString& pattern, QObject* parent)
        : QRegularExpressionValidator(QRegularExpression(pattern), parent) {}
    State validate(QString& input, int& pos) const override {
        const State as = QRegularExpressionValidator::validate(input, pos);
        if (as != Invalid || !input.contains(u',')) return as;
        QString pointed = input;
        for (QChar& c : pointed) c = QChar(AsDecimalPoint(c.unicode()));
        const State converted = QRegularExpressionValidator::validate(pointed, pos);
        if (converted != Invalid) input = pointed;
        return converted;
    }
};

// One interface over the single-line and the multi-line Qt editor.
struct Editor {
    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;

    QString Text() const { return line ? line->text() : multi->toPlainText(); }
    void SetText(const QString& s) {
        if (line) line->setText(s);
        else multi->setPlainText(s);
    }
    void Selection(int& start, int& end) const {
        if (line) {
            if (line->hasSelectedText()) {
                start = line->selectionStart();
                end = start + static_cast<int>(line->selectedText().size());
            } else {
                start = end = line->cursorPosition();
            }
        } else {
            const QTextCursor c = multi->textCursor();
            start = c.selectionStart();
            end = c.selectionEnd();
        }
    }
    void Select(int start, int end) {
        const int len = static_cast<int>(Text().size());
        if (start < 0) {  // -1: remove the selection
            int s = 0, e = 0;
            Selection(s, e);
            start = end = e;
        }
        if (end < 0 || end > len) end = len;
        start = std::clamp(start, 0, len);
        if (line) {
            line->setSelection(start, end - start);
        } else {
            QTextCursor c = multi->textCursor();
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
            multi->setTextCursor(c);
        }
    }
    void Replace(const QString& s) {
        if (line) line->insert(s);
        else multi->insertPlainText(s);
    }
    QStringList Lines() const { return Text().split('\n'); }
};

Editor EditorOf(HWND h) {
    Editor e;
    if (WndWidget* w = WidgetOf(h)) {
        e.line = qobject_cast<QLineEdit*>(w->Inner());
        e.multi = qobject_cast<QPlainTextEdit*>(w->Inner());
    }
    return e;
}

int LineOfChar(const QStringList& lines, int ch) {
    int pos = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int next = pos + static_cast<int>(lines[i].size()) + 1;
        if (ch < next) return i;
        pos = next;
    }
    return std::max(0, static_cast<int>(lines.size()) - 1);
}

int IndexOfLine(const QStringList& lines, int line) {
    if (line < 0 || line >= lines.size()) return -1;
    int pos = 0;
    for (int i = 0; i < line; ++i) pos += static_cast<int>(lines[i].size()) + 1;
    return pos;
}

LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    Editor e = EditorOf(h);
    WndState* st = StateOf(h);
    if ((!e.line && !e.multi) || !st) return 0;
    handled = true;
    LRESULT r = 0;
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    switch (msg) {
    case WM_SETTEXT: {
        // A multi-line edit does not report text set by the program.
        std::unique_ptr<Mute> mute(e.multi ? new Mute(h) : nullptr);
        e.SetText(ToQ(reinterpret_cast<LPCWSTR>(l)));
        if (e.line) e.line->setModified(false);
        return TRUE;
    }
    case WM_GETTEXT: return CopyOut(e.Text(), w, l);
    case WM_GETTEXTLENGTH: return e.Text().size();
    case EM_GETSEL: {
        int s = 0, t = 0;
        e.Selection(s, t);
        if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(s);
        if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(t);
        return MAKELONG(static_cast<WORD>(std::min(s, 0xFFFF)), static_cast<WORD>(std::min(t, 0xFFFF)));
    }
    case EM_SETSEL: e.Select(static_cast<int>(w), static_cast<int>(l)); return 0;
    case EM_REPLACESEL: e.Replace(ToQ(reinterpret_cast<LPCWSTR>(l))); return 0;
    case EM_LIMITTEXT: {
        const int max = w ? static_cast<int>(std::min<WPARAM>(w, 0x7FFFFFFE)) : 0x7FFFFFFE;
        if (e.line) e.line->setMaxLength(std::min(max, 32767 * 1024));
        if (e.multi) e.multi->setProperty("kvzLimit", max);
        return 0;
    }
    case EM_GETLIMITTEXT:
        if (e.line) return e.line->maxLength();
        return e.multi->property("kvzLimit").isValid() ? e.multi->property("kvzLimit").toInt() : 0x7FFFFFFE;
    case EM_SETREADONLY:
        if (e.line) e.line->setReadOnly(w != 0);
        else e.multi->setReadOnly(w != 0);
        if (w) st->style |= ES_READONLY;
        else st->style &= ~ES_READONLY;
        return TRUE;
    case EM_SETPASSWORDCHAR:
        if (e.line) e.line->setEchoMode(w ? QLineEdit::Password : QLineEdit::Normal);
        return 0;
    case EM_GETMODIFY: return e.line ? e.line->isModified() : e.multi->document()->isModified();
    case EM_SETMODIFY:
        if (e.line) e.line->setModified(w != 0);
        else e.multi->document()->setModified(w != 0);
        return 0;
    case EM_CANUNDO: return e.line ? e.line->isUndoAvailable() : e.multi->document()->isUndoAvailable();
    case WM_UNDO:
    case EM_UNDO:
        if (e.line) e.line->undo();
        else e.multi->undo();
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        if (e.multi) e.multi->document()->clearUndoRedoStacks();
        else {
            const QString t = e.line->text();
            const Mute mute(h);
            e.line->setText(t);  // setText clears the line edit's undo history
        }
        return 0;
    case WM_CUT:
        if (e.line) e.line->cut();
        else e.multi->cut();
        return 0;
    case WM_COPY:
        if (e.line) e.line->copy();
        else e.multi->copy();
        return 0;
    case WM_PASTE:
        if (e.line) e.line->paste();
        else e.multi->paste();
        return 0;
    case WM_CLEAR:
        if (e.line) e.line->del();
        else e.multi->textCursor().removeSelectedText();
        return 0;
    case EM_GETLINECOUNT: return e.line ? 1 : e.Lines().size();
    case EM_LINEINDEX: {
        int line = static_cast<int>(w);
        const QStringList lines = e.Lines();
        if (line < 0) {
            int s = 0, t = 0;
            e.Selection(s, t);
            line = LineOfChar(lines, s);
        }
        return IndexOfLine(lines, line);
    }
    case EM_LINEFROMCHAR: {
        int ch = static_cast<int>(w);
        if (ch < 0) {
            int t = 0;
            e.Selection(ch, t);
        }
        return LineOfChar(e.Lines(), ch);
    }
    case EM_LINELENGTH: {
        const QStringList lines = e.Lines();
        int ch = static_cast<int>(w);
        if (ch < 0) {
            int t = 0;
            e.Selection(ch, t);
        }
        return lines.value(LineOfChar(lines, ch)).size();
    }
    case EM_GETLINE: {
        // The first WORD of the buffer holds its size; the line is not terminated.
        auto* buf = reinterpret_cast<LPWSTR>(l);
        if (!buf) return 0;
        const int max = buf[0];
        const QString text = e.Lines().value(static_cast<int>(w));
        const int n = std::min(max, static_cast<int>(text.size()));
        std::copy(text.utf16(), text.utf16() + n, buf);
        return n;
    }
    case EM_SCROLLCARET:
        if (e.multi) e.multi->ensureCursorVisible();
        return TRUE;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (e.multi && (st->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR: {
        // A typed key is the line editor's own; a character the program sends is typed here,
        // as a key would type it.
        if (TypingLiveChar(h) || !e.line || e.line->isReadOnly()) {
            handled = false;
            return 0;
        }
        const auto ch = static_cast<char16_t>(w);
        if (ch == VK_BACK) e.line->backspace();
        else if (ch >= 0x20 && ch != 0x7F) e.line->insert(QString(QChar(ch)));
        return 0;
    }
    case WM_SETFOCUS: NotifyCommand(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyCommand(h, EN_KILLFOCUS); return 0;
    default: handled = false; return 0;
    }
}

}  // namespace

WndWidget* MakeEdit(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    QWidget* inner = nullptr;
    if (style & ES_MULTILINE) {
        auto* m = new QPlainTextEdit;
        m->setReadOnly(style & ES_READONLY);
        if (!(style & WS_VSCROLL)) m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!(style & WS_HSCROLL)) m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (style & ES_AUTOHSCROLL) m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setPlainText(ToQ(st->text));
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [hwnd, m] {
            // Keeps the limit EM_LIMITTEXT set, as the line edit does by itself.
            const QVariant lim = m->property("kvzLimit");
            if (lim.isValid() && m->toPlainText().size() > lim.toInt()) {
                const Mute mute(hwnd);
                m->undo();
                return;
            }
            NotifyCommand(hwnd, EN_UPDATE);
            NotifyCommand(hwnd, EN_CHANGE);
        });
        inner = m;
    } else {
        auto* e = new QLineEdit;
        e->setFrame((st->exStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER));
        e->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        if (style & ES_NUMBER) e->setValidator(new PatternValidator("[0-9]*", e));
        // A typed character the edit refuses is heard: it is never dropped without a sign.
        QObject::connect(e, &QLineEdit::inputRejected, e, [] { ::MessageBeep(MB_OK); });
        const DWORD align = style & (ES_CENTER | ES_RIGHT);
        e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        e->setText(ToQ(st->text));
        if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
            const bool upper = style & ES_UPPERCASE;
            QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString& t) {
                const QString folded = upper ? t.toUpper() : t.toLower();
                if (folded == t) return;
                const int pos = e->cursorPosition();
                e->setText(folded);
                e->setCursorPosition(pos);
            });
        }
        QObject::connect(e, &QLineEdit::textChanged, e, [hwnd](const QString&) {
            NotifyCommand(hwnd, EN_UPDATE);
            NotifyCommand(hwnd, EN_CHANGE);
        });
        inner = e;
    }
    inner->setFocusPolicy(Qt::StrongFocus);
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) { return EditProc(hwnd, m, w, l, handled); };
    return MakeHost(hwnd, parent, inner, (style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
}

}  // namespace platform::detail

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"Edit", u"", style, rect, parent, id);
}
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
void CEdit::GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
void CEdit::SetPasswordChar(WCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }

void CEdit::SetInputPattern(const CString& pattern) {
    const platform::detail::Editor e = platform::detail::EditorOf(m_hWnd);
    if (!e.line) return;
    const QValidator* old = e.line->validator();
    if (pattern.IsEmpty()) e.line->setValidator(nullptr);
    else e.line->setValidator(new platform::detail::PatternValidator(platform::detail::ToQ(pattern), e.line));
    delete old;
}
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
BOOL CEdit::Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Paste() { SendMessage(WM_PASTE); }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
int CEdit::LineIndex(int line) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
int CEdit::LineLength(int charIndex) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(charIndex)));
}
int CEdit::LineFromChar(int charIndex) const {
    return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(charIndex)));
}
int CEdit::GetLine(int line, LPWSTR buffer, int max) const {
    if (!buffer || max <= 0) return 0;
    buffer[0] = static_cast<WCHAR>(std::min(max, 0xFFFF));
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}
