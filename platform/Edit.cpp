/*
 * Runs a Win32 edit control on a Qt line editor or plain text editor. MakeEdit picks the widget
 * from the styles, turns its signals into EN_ notifications and installs EditProc, which carries
 * out through Editor the messages that most CEdit methods send. Input the line editor refuses goes
 * to CEdit::OnTypingRefused; RefuseTyping shows a balloon and puts the box on hold. During a hold
 * EditProc drops printable characters until Backspace, a caret key, a click, loss of focus or
 * newly set text ends it. A thread-local counter tells text set by the program from typing.
 */
#include "platform/Edit.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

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
    // QRegularExpressionValidator matches the pattern against the whole text, so it needs no ^ or
    // $ of its own.
    PatternValidator(const QString& pattern, QObject* parent)
        : QRegularExpressionValidator(QRegularExpression(pattern), parent) {}
    State validate(QString& input, int& pos) const override {
        const State as = QRegularExpressionValidator::validate(input, pos);
        // The text is tried as typed first, so a pattern that takes a comma keeps it.
        if (as != Invalid || !input.contains(u',')) return as;
        QString pointed = input;
        for (QChar& c : pointed) c = QChar(AsDecimalPoint(c.unicode()));
        const State converted = QRegularExpressionValidator::validate(pointed, pos);
        // The input changes only when the converted text fits. With the pattern [0-9]*\.?[0-9]* a
        // typed "0,1" is invalid, is tried as "0.1" and becomes that; with [0-9]* the second try
        // fails too and the comma is refused.
        if (converted != Invalid) input = pointed;
        return converted;
    }
};

// The balloon a single-line edit shows under itself, and the hold of a refused character.
class TypingRefusal : public QObject {
public:
    // The line editor is the parent: it deletes this object with itself, and Of finds the object
    // again among its children.
    explicit TypingRefusal(QLineEdit* line) : QObject(line), m_line(line) { line->installEventFilter(this); }

    // With make false nothing is created, so asking about or ending a refusal leaves an edit that
    // never had one as it was. A multi-line edit has no line and gets null.
    static TypingRefusal* Of(QLineEdit* line, bool make) {
        if (!line) return nullptr;
        for (QObject* c : line->children())
            if (auto* r = dynamic_cast<TypingRefusal*>(c)) return r;
        return make ? new TypingRefusal(line) : nullptr;
    }

    // The balloon is built at the first call and reused afterwards; a later call replaces its text
    // and places it anew.
    void Show(const QString& title, const QString& text, int icon) {
        if (!m_balloon) Build();
        m_title->setText(title);
        m_title->setVisible(!title.isEmpty());
        m_text->setText(text);
        // Indexed by the TTI_ value, from TTI_NONE (0) to TTI_ERROR (3). Entry 0 only fills the
        // place of TTI_NONE, and the range test keeps other values away from the array.
        const QStyle::StandardPixmap kinds[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxInformation,
                                                QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
        if (icon > TTI_NONE && icon <= TTI_ERROR) {
            const int size = m_balloon->style()->pixelMetric(QStyle::PM_SmallIconSize);
            m_icon->setPixmap(m_balloon->style()->standardIcon(kinds[icon]).pixmap(size, size));
        }
        m_icon->setVisible(icon > TTI_NONE && icon <= TTI_ERROR);
        m_balloon->adjustSize();
        // Needs the size adjustSize has just settled, since the new text may be larger than the
        // old.
        m_balloon->move(Place(m_balloon->size()));
        m_balloon->show();
        m_balloon->raise();
    }
    // The balloon goes, and the hold with it.
    void End() {
        holding = false;
        if (m_balloon) m_balloon->hide();
    }
    // Each pointer may be null, and nothing is written unless a balloon is visible.
    bool Shown(CString* title, CString* text, RECT* where) const {
        if (!m_balloon || !m_balloon->isVisible()) return false;
        if (title) *title = FromQ(m_title->text());
        if (text) *text = FromQ(m_text->text());
        if (where) {
            // RECT excludes its right and bottom edges, while QRect::right() is left + width - 1.
            // A frame at 10 with width 100 therefore gives 110 here, not 109.
            const QRect g = m_balloon->frameGeometry();
            *where = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        }
        return true;
    }

    // Set by RefuseTyping and cleared by End. A balloon shown through EM_SHOWBALLOONTIP alone
    // leaves it false, so typing goes on under it.
    bool holding = false;

protected:
    // The balloon is a window of its own and would stay on the screen after the edit is hidden.
    // Returning false passes the event on to the line editor.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_line && e->type() == QEvent::Hide) End();
        return false;
    }

private:
    // Under the edit, a quarter of its width in, as far as the screen lets it: a box at the
    // screen's right or bottom edge has its balloon moved left, or above itself.
    QPoint Place(QSize size) const {
        const QPoint under = m_line->mapToGlobal(QPoint(m_line->width() / 4, m_line->height()));
        // The centre of the edit decides which screen counts when the box lies across two; the
        // fallback serves a centre that is on no screen.
        QScreen* screen = QGuiApplication::screenAt(m_line->mapToGlobal(m_line->rect().center()));
        if (!screen) screen = m_line->screen();
        if (!screen) return under;
        const QRect room = screen->geometry();
        QPoint at = under;
        // On a screen from 0 to 1919, a balloon 300 wide that wants x 1700 goes to 1619 + 1 =
        // 1620. The outer max lets the left edge win when the balloon is wider than the screen.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
        // On a screen 1080 high, a balloon 60 high that wants y 1050 would end at 1110, so it goes
        // 60 above the top of the edit. The line after it keeps the top visible if there is no
        // room above either.
        if (at.y() + size.height() > room.bottom() + 1) at.setY(m_line->mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setY(std::max(at.y(), room.top()));
        return at;
    }
    void Build() {
        // The balloon must not take the focus: WM_KILLFOCUS ends the refusal, and the balloon
        // would vanish as it appeared.
        m_balloon = new QFrame(m_line, Qt::ToolTip | Qt::FramelessWindowHint);
        m_balloon->setAttribute(Qt::WA_ShowWithoutActivating);
        m_balloon->setFrameShape(QFrame::Box);
        m_balloon->setAutoFillBackground(true);
        m_balloon->setPalette(QApplication::palette("QToolTip"));
        m_balloon->setBackgroundRole(QPalette::ToolTipBase);
        m_balloon->setForegroundRole(QPalette::ToolTipText);
        m_icon = new QLabel(m_balloon);
        m_title = new QLabel(m_balloon);
        QFont bold = m_title->font();
        bold.setBold(true);
        m_title->setFont(bold);
        m_text = new QLabel(m_balloon);
        m_text->setWordWrap(true);
        m_text->setMaximumWidth(320);
        auto* words = new QVBoxLayout;
        words->addWidget(m_title);
        words->addWidget(m_text);
        auto* row = new QHBoxLayout(m_balloon);
        row->setContentsMargins(8, 6, 8, 6);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        row->addLayout(words);
    }

    QLineEdit* m_line;
    // Becomes null if the balloon is deleted, and Show then builds a new one. The three labels are
    // its children and may be used only while it is set.
    QPointer<QFrame> m_balloon;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
};

// Text the program sets or replaces is not typing: a pattern it does not fit is no refusal to
// tell the user (nor one to hold the box on).
thread_local int g_programText = 0;
// Counts rather than flags, so nested changes stay quiet until the outermost guard goes. It works
// because Qt emits inputRejected inside the guarded call, on the same thread.
struct ProgramText {
    ProgramText() { ++g_programText; }
    ~ProgramText() { --g_programText; }
    ProgramText(const ProgramText&) = delete;
    ProgramText& operator=(const ProgramText&) = delete;
};

void EndRefusal(QLineEdit* line) {
    if (TypingRefusal* r = TypingRefusal::Of(line, false)) r->End();
}

// A key a holding edit hears: Backspace takes the refused character back and deletes nothing;
// moving the caret, Delete and the control keys (select all, paste, undo) end the hold and act.
bool KeyEndsRefusal(QLineEdit* line, WPARAM vk, bool& swallow) {
    TypingRefusal* r = TypingRefusal::Of(line, false);
    swallow = false;
    if (!r || !r->holding) return false;
    // The high bit of GetKeyState is set while the key is down.
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool moves = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME ||
                       vk == VK_END || vk == VK_DELETE;
    if (vk != VK_BACK && !moves && !(control && vk >= 'A' && vk <= 'Z')) return false;
    // The refused character never entered the text, so a Backspace passed on would delete a good
    // one: after "12" and a refused x, the text must stay "12".
    swallow = vk == VK_BACK;
    r->End();
    return true;
}

// One interface over the single-line and the multi-line Qt editor.
struct Editor {
    // At most one of the two is set. With both null the methods below would follow a null multi,
    // so callers check first, as EditProc does.
    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;

    QString Text() const { return line ? line->text() : multi->toPlainText(); }
    void SetText(const QString& s) {
        if (line) line->setText(s);
        else multi->setPlainText(s);
    }
    // Without a selection both ends are the caret. The start is the lower position, whichever end
    // the caret is at.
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
    // Follows the Win32 rules for EM_SETSEL. In a text of 5 characters, (0, -1) selects
    // everything, (3, 99) selects 3 to 5, and a start of -1 drops the selection and leaves the
    // caret at its end.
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
            // A start beyond the end gives a negative length, which Qt takes as a selection to the
            // left: (5, 2) selects 2 to 5.
            line->setSelection(start, end - start);
        } else {
            QTextCursor c = multi->textCursor();
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
            multi->setTextCursor(c);
        }
    }
    // Both calls replace the selection, if there is one. The line editor also checks the result
    // against its validator and limit.
    void Replace(const QString& s) {
        if (line) line->insert(s);
        else multi->insertPlainText(s);
    }
    // Lines are split at line breaks only, so a long line wrapped on the screen counts once; an
    // empty text is one empty line.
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

// Once the window is known to be an edit, handled is true unless a case clears it; a case that
// lets the default handling follow must set it back to false.
LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    Editor e = EditorOf(h);
    WndState* st = StateOf(h);
    if ((!e.line && !e.multi) || !st) return 0;
    handled = true;
    LRESULT r = 0;
    // Goes first, so a message it answers never reaches the switch.
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    switch (msg) {
    case WM_SETTEXT: {
        // A multi-line edit does not report text set by the program.
        std::unique_ptr<Mute> mute(e.multi ? new Mute(h) : nullptr);
        // The hold concerned a character typed into the old text, which is about to go.
        EndRefusal(e.line);
        const ProgramText quiet;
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
        // The packed result has 16 bits for each end, so larger positions read as 65535; the
        // pointers above carry the full values.
        return MAKELONG(static_cast<WORD>(std::min(s, 0xFFFF)), static_cast<WORD>(std::min(t, 0xFFFF)));
    }
    case EM_SETSEL: e.Select(static_cast<int>(w), static_cast<int>(l)); return 0;
    case EM_REPLACESEL: {
        const ProgramText quiet;
        e.Replace(ToQ(reinterpret_cast<LPCWSTR>(l)));
        return 0;
    }
    case EM_LIMITTEXT: {
        // Zero asks for the largest limit, not for an empty box.
        const int max = w ? static_cast<int>(std::min<WPARAM>(w, 0x7FFFFFFE)) : 0x7FFFFFFE;
        if (e.line) e.line->setMaxLength(std::min(max, 32767 * 1024));
        // QPlainTextEdit has no length limit of its own. The number is kept as a property, and the
        // textChanged handler in MakeEdit enforces it.
        if (e.multi) e.multi->setProperty("kvzLimit", max);
        return 0;
    }
    case EM_GETLIMITTEXT:
        if (e.line) return e.line->maxLength();
        return e.multi->property("kvzLimit").isValid() ? e.multi->property("kvzLimit").toInt() : 0x7FFFFFFE;
    case EM_SETREADONLY:
        if (e.line) e.line->setReadOnly(w != 0);
        else e.multi->setReadOnly(w != 0);
        // Kept in step with the widget because WM_GETDLGCODE reads ES_READONLY from here.
        if (w) st->style |= ES_READONLY;
        else st->style &= ~ES_READONLY;
        return TRUE;
    case EM_SETPASSWORDCHAR:
        // Only zero or non-zero matters: the mask character is chosen by Qt, not taken from w.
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
            // The text stays the same, so the owner must not hear of a change.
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
        // A negative line asks for the one holding the start of the selection, or the caret.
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
        // Has to be read before the copy, which overwrites this first WORD. A line that does not
        // exist comes back as an empty string and gives 0.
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
        // Without ES_WANTRETURN the edit does not claim Enter, which is left to the dialog.
        if (e.multi && (st->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        // A text of several lines takes the tab character; a line of text passes Tab on.
        if (e.multi && !(st->style & ES_READONLY)) code |= DLGC_WANTTAB;
        return code;
    }
    case EM_SHOWBALLOONTIP: {
        const auto* tip = reinterpret_cast<const EDITBALLOONTIP*>(l);
        // Creates the helper if the line has none yet. A multi-line edit yields null and FALSE,
        // and RefuseTyping then sets no hold.
        TypingRefusal* r = TypingRefusal::Of(e.line, true);
        if (!tip || !r) return FALSE;
        r->Show(ToQ(tip->pszTitle ? tip->pszTitle : u""), ToQ(tip->pszText ? tip->pszText : u""), tip->ttiIcon);
        return TRUE;
    }
    case EM_HIDEBALLOONTIP:
        EndRefusal(e.line);
        return TRUE;
    case WM_KEYDOWN: {
        bool swallow = false;
        // Only Backspace stops here; another key that ended the hold goes on to the editor and
        // acts as usual.
        if (KeyEndsRefusal(e.line, w, swallow) && swallow) {
            st->defaultReached = false;  // the key is spent: the line editor never sees it
            return 0;
        }
        handled = false;
        return 0;
    }
    case WM_LBUTTONDOWN:
        EndRefusal(e.line);
        handled = false;
        return 0;
    case WM_CHAR: {
        // Only printable characters are dropped. Control codes such as Enter (0x0D) and Tab (0x09)
        // still pass during a hold.
        if (TypingRefusal* r = TypingRefusal::Of(e.line, false); r && r->holding && w >= 0x20 && w != 0x7F) {
            // After a refused character nothing typed joins the text until the user takes it back.
            ::MessageBeep(MB_OK);
            st->defaultReached = false;
            return 0;
        }
        // A typed key is the line editor's own; a character the program sends is typed here,
        // as a key would type it.
        if (TypingLiveChar(h) || !e.line || e.line->isReadOnly()) {
            handled = false;
            return 0;
        }
        const auto ch = static_cast<char16_t>(w);
        // There is no ProgramText guard here, so a sent character that the edit refuses is
        // reported like a typed one.
        if (ch == VK_BACK) e.line->backspace();
        else if (ch >= 0x20 && ch != 0x7F) e.line->insert(QString(QChar(ch)));
        return 0;
    }
    case WM_SETFOCUS: NotifyCommand(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
        // Comes before the notification, so a balloon that the owner shows in answer to
        // EN_KILLFOCUS is not taken down again.
        EndRefusal(e.line);
        NotifyCommand(h, EN_KILLFOCUS);
        return 0;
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
        // Set before the signal is connected, so the initial text causes no EN_CHANGE.
        m->setPlainText(ToQ(st->text));
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [hwnd, m] {
            // Keeps the limit EM_LIMITTEXT set, as the line edit does by itself.
            const QVariant lim = m->property("kvzLimit");
            if (lim.isValid() && m->toPlainText().size() > lim.toInt()) {
                // undo() changes the text and runs this handler again inside itself. With a limit
                // of 5, typing f after "abcde" makes 6 characters; the inner run finds 5 and would
                // notify, which the mute prevents. The owner hears nothing of the attempt.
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
        // Digits only, and the empty text fits too. SetInputPattern replaces this validator.
        if (style & ES_NUMBER) e->setValidator(new PatternValidator("[0-9]*", e));
        // A typed character the edit refuses is heard (a number box also shows why): it is never
        // dropped without a sign.
        QObject::connect(e, &QLineEdit::inputRejected, e, [hwnd] {
            if (g_programText) return;
            // Looked up at each refusal rather than captured, because the window object bound to
            // the handle can change after creation.
            WndState* s = StateOf(hwnd);
            if (auto* edit = s ? dynamic_cast<CEdit*>(s->wnd) : nullptr) edit->OnTypingRefused();
            else ::MessageBeep(MB_OK);
        });
        const DWORD align = style & (ES_CENTER | ES_RIGHT);
        e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        e->setText(ToQ(st->text));
        if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
            const bool upper = style & ES_UPPERCASE;
            // Qt emits textEdited for the user's edits and not for setText, so the setText below
            // does not call this handler again.
            QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString& t) {
                const QString folded = upper ? t.toUpper() : t.toLower();
                if (folded == t) return;
                // setText moves the caret to the end. A b typed between A and C gives "AbC" with
                // the caret at 2, and after folding to "ABC" it must be at 2 again.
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
    // Captures the handle alone; EditProc looks up the editor and the state for each message and
    // leaves the message alone if either is gone.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) { return EditProc(hwnd, m, w, l, handled); };
    // As in Win32, a read-only edit asks for its colours as a static control does.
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
// Each end is capped at 65535 in this packed form; the overload with two references has no such
// cap.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
void CEdit::SetPasswordChar(WCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }

// Replaces the present validator, including the digits rule of ES_NUMBER; an empty pattern lifts
// the restriction. A multi-line edit is left alone.
void CEdit::SetInputPattern(const CString& pattern) {
    const platform::detail::Editor e = platform::detail::EditorOf(m_hWnd);
    if (!e.line) return;
    const QValidator* old = e.line->validator();
    if (pattern.IsEmpty()) e.line->setValidator(nullptr);
    else e.line->setValidator(new platform::detail::PatternValidator(platform::detail::ToQ(pattern), e.line));
    // setValidator does not delete the validator it replaces. Deleting it only after the change
    // means the line editor never points at a deleted one; null is fine here.
    delete old;
}
BOOL CEdit::ShowBalloonTip(LPCWSTR title, LPCWSTR text, INT icon) {
    EDITBALLOONTIP tip;
    tip.pszTitle = title;
    tip.pszText = text;
    tip.ttiIcon = icon;
    // The structure may live on the stack, as the message is handled before SendMessage returns
    // and the labels keep their own copy of the texts.
    return static_cast<BOOL>(SendMessage(EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip)));
}
BOOL CEdit::HideBalloonTip() { return static_cast<BOOL>(SendMessage(EM_HIDEBALLOONTIP)); }
void CEdit::OnTypingRefused() { ::MessageBeep(MB_OK); }

void platform::RefuseTyping(HWND edit, const CString& title, const CString& text) {
    ::MessageBeep(MB_OK);
    EDITBALLOONTIP tip;
    tip.pszTitle = title.GetString();
    tip.pszText = text.GetString();
    tip.ttiIcon = TTI_ERROR;
    // The hold follows only a balloon that was shown, so a box does not stop taking characters
    // without telling the user why. A multi-line edit just beeps.
    if (!::SendMessage(edit, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip))) return;
    if (auto* r = detail::TypingRefusal::Of(detail::EditorOf(edit).line, false)) r->holding = true;
}
// True only during a hold; a balloon by itself does not count.
bool platform::IsTypingRefused(HWND edit) {
    const auto* r = detail::TypingRefusal::Of(detail::EditorOf(edit).line, false);
    return r && r->holding;
}
bool platform::GetBalloonTip(HWND edit, CString* title, CString* text, RECT* where) {
    const auto* r = detail::TypingRefusal::Of(detail::EditorOf(edit).line, false);
    return r && r->Shown(title, text, where);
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
// Takes a character position, not a line number; -1 means the line of the selection start.
int CEdit::LineLength(int charIndex) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(charIndex)));
}
int CEdit::LineFromChar(int charIndex) const {
    return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(charIndex)));
}
int CEdit::GetLine(int line, LPWSTR buffer, int max) const {
    if (!buffer || max <= 0) return 0;
    // EM_GETLINE finds the size of the buffer in its first WORD, which is why max must be at least
    // 1 and is capped at 65535. The text comes back without a terminator, so the caller has to use
    // the returned count.
    buffer[0] = static_cast<WCHAR>(std::min(max, 0xFFFF));
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}
