/*
 * Provides a rich edit control on top of QTextEdit, driven by window messages. MakeRichEdit builds
 * the widget from the window's styles, connects its signals to parent notifications and installs
 * RichProc as the class procedure. CRichEditCtrl holds no state of its own: its methods pack their
 * arguments into messages, and RichProc carries these out on the widget's document and cursor.
 * Positions are document character indexes with one character per paragraph break, and a "line" is
 * a paragraph, however often it wraps on screen.
 */
#include "platform/RichEditCtrl.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

// Adds the state QTextEdit lacks. With eventMask 0, EN_CHANGE and EN_SELCHANGE aren't sent; the
// owner has to ask for them with EM_SETEVENTMASK.
class RichEdit : public QTextEdit {
public:
    DWORD eventMask = 0;
    int limit = 32767;
};

// Null when the handle has no widget or its inner widget is of another class, so callers must
// check.
RichEdit* EditOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<RichEdit*>(w->Inner()) : nullptr;
}

// Sets just the attributes named in dwMask. The result is meant for merging, where an attribute
// left unset keeps the value the text already has.
QTextCharFormat ToFormat(const CHARFORMATW& cf) {
    QTextCharFormat f;
    if (cf.dwMask & CFM_COLOR) f.setForeground(gdi::ToQColor(cf.crTextColor));
    if (cf.dwMask & CFM_BOLD) f.setFontWeight((cf.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (cf.dwMask & CFM_ITALIC) f.setFontItalic(cf.dwEffects & CFE_ITALIC);
    if (cf.dwMask & CFM_UNDERLINE) f.setFontUnderline(cf.dwEffects & CFE_UNDERLINE);
    if ((cf.dwMask & CFM_FACE) && cf.szFaceName[0]) {
        const QStringList families = gdi::MapFace(QString::fromUtf16(cf.szFaceName));
        if (!families.isEmpty()) f.setFontFamilies(families);
    }
    // 240 twips become 12 points. A size of zero or less is ignored.
    if ((cf.dwMask & CFM_SIZE) && cf.yHeight > 0) f.setFontPointSize(cf.yHeight / 20.0);  // twips
    return f;
}

// Replaces the caller's dwMask with the attributes reported here; the face name isn't among them.
// yHeight is 0 when the format has no point size of its own.
void FromFormat(const QTextCharFormat& f, CHARFORMATW& cf) {
    cf.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE;
    cf.dwEffects = 0;
    if (f.fontWeight() >= QFont::Bold) cf.dwEffects |= CFE_BOLD;
    if (f.fontItalic()) cf.dwEffects |= CFE_ITALIC;
    if (f.fontUnderline()) cf.dwEffects |= CFE_UNDERLINE;
    // Text without an explicit colour is reported as CFE_AUTOCOLOR, and crTextColor then keeps
    // whatever the caller had in it.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) cf.crTextColor = gdi::FromQRgb(f.foreground().color().rgb());
    else cf.dwEffects |= CFE_AUTOCOLOR;
    cf.yHeight = static_cast<LONG>(f.fontPointSize() * 20);
}

void Select(RichEdit* e, long start, long end) {
    // characterCount() includes the closing paragraph separator: for "abc" it is 4, so the last
    // valid position is 3, and Select(e, 0, -1) selects 0 to 3.
    const int len = e->document()->characterCount() - 1;
    if (start < 0) {  // -1: no selection, caret at the end of the current one
        QTextCursor c = e->textCursor();
        c.clearSelection();
        e->setTextCursor(c);
        return;
    }
    if (end < 0 || end > len) end = len;
    start = std::min<long>(start, len);
    QTextCursor c = e->textCursor();
    c.setPosition(static_cast<int>(start));
    // The anchor stays at start and the caret goes to end. The cursor is a copy, so nothing
    // changes on screen until setTextCursor.
    c.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

// handled tells the caller whether the message was dealt with: it is set early and taken back in
// the default case. CommonControlMessage is asked first, so a message it accepts never reaches the
// switch.
LRESULT RichProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    RichEdit* e = EditOf(h);
    WndState* st = StateOf(h);
    if (!e || !st) return 0;
    handled = true;
    LRESULT r = 0;
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    switch (msg) {
    case WM_SETTEXT: {
        // setPlainText emits textChanged before it returns, which runs the handler connected in
        // MakeRichEdit; the mute must therefore live across the call.
        const Mute mute(h);
        e->setPlainText(ToQ(reinterpret_cast<LPCWSTR>(l)));
        return TRUE;
    }
    case WM_GETTEXT: return CopyOut(e->toPlainText(), w, l);
    case WM_GETTEXTLENGTH: return e->toPlainText().size();
    case EM_SETSEL: Select(e, static_cast<long>(w), static_cast<long>(l)); return 0;
    case EM_EXSETSEL: {
        auto* cr = reinterpret_cast<CHARRANGE*>(l);
        if (cr) Select(e, cr->cpMin, cr->cpMax);
        return 0;
    }
    case EM_GETSEL:
    case EM_EXGETSEL: {
        const QTextCursor c = e->textCursor();
        if (msg == EM_EXGETSEL) {
            if (auto* cr = reinterpret_cast<CHARRANGE*>(l)) *cr = CHARRANGE{c.selectionStart(), c.selectionEnd()};
            return 0;
        }
        if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(c.selectionStart());
        if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(c.selectionEnd());
        // The return value has just 16 bits for each end, so positions above 65535 are cut there;
        // the two output pointers get the full values.
        return MAKELONG(static_cast<WORD>(c.selectionStart()), static_cast<WORD>(c.selectionEnd()));
    }
    case EM_GETSELTEXT: {
        // Qt marks paragraph breaks in selected text with U+2029. Swapping one character for one
        // keeps the length equal to the selection's, on which the buffer in GetSelText relies.
        const QString s = e->textCursor().selectedText().replace(QChar(0x2029), '\n');
        // The message carries no buffer size, so the caller must provide room for the selection
        // and a terminator.
        return CopyOut(s, static_cast<WPARAM>(s.size() + 1), l);
    }
    case EM_REPLACESEL: {
        const Mute mute(h);
        // Replaces the selection, or inserts at the caret when nothing is selected. Though
        // textCursor() returns a copy, edits made through it go to the widget's document.
        e->textCursor().insertText(ToQ(reinterpret_cast<LPCWSTR>(l)));
        return 0;
    }
    case EM_SETREADONLY: e->setReadOnly(w != 0); return TRUE;
    case EM_LIMITTEXT:
    // The two messages carry the limit in different parameters. Zero or a negative value means
    // practically no limit.
    case EM_EXLIMITTEXT: e->limit = (msg == EM_EXLIMITTEXT ? static_cast<int>(l) : static_cast<int>(w)); if (e->limit <= 0) e->limit = 0x7FFFFFFE; return 0;
    case EM_SETEVENTMASK: {
        const DWORD old = e->eventMask;
        e->eventMask = static_cast<DWORD>(l);
        return old;
    }
    case EM_GETEVENTMASK: return e->eventMask;
    case EM_SETBKGNDCOLOR: {
        QPalette p = e->palette();
        const COLORREF old = gdi::FromQRgb(p.color(QPalette::Base).rgb());
        // A non-zero w asks for the system colour, for which white is used, and l is then ignored.
        // The earlier colour was read above because it is the return value.
        p.setColor(QPalette::Base, w ? QColor(Qt::white) : gdi::ToQColor(static_cast<COLORREF>(l)));
        e->setPalette(p);
        return old;
    }
    case EM_SETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMATW*>(l);
        if (!cf) return FALSE;
        const Mute mute(h);
        const QTextCharFormat f = ToFormat(*cf);
        // SCF_ALL is tested first and so wins when both flags are set. It formats the existing
        // text and also the typing format, so that text typed next matches.
        if (w & SCF_ALL) {
            QTextCursor c(e->document());
            c.select(QTextCursor::Document);
            c.mergeCharFormat(f);
            e->mergeCurrentCharFormat(f);
        } else if (w & SCF_SELECTION) {
            QTextCursor c = e->textCursor();
            // Without a selection there is no text to change, so the format applies to what is
            // typed next.
            if (c.hasSelection()) c.mergeCharFormat(f);
            else e->mergeCurrentCharFormat(f);
        } else {
            e->mergeCurrentCharFormat(f);
            QTextCharFormat base = e->document()->begin().charFormat();
            base.merge(f);
            e->setCurrentCharFormat(e->currentCharFormat());
        }
        return TRUE;
    }
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMATW*>(l);
        if (!cf) return 0;
        QTextCursor c = e->textCursor();
        if (w & SCF_SELECTION) {
            // A cursor reports the format of the character before it, so one past the start reads
            // the first selected character. With 4 to 9 selected, position 5 describes character
            // 4. Only the local copy moves.
            if (c.hasSelection()) c.setPosition(c.selectionStart() + 1);
            FromFormat(c.charFormat(), *cf);
        } else {
            FromFormat(e->currentCharFormat(), *cf);
        }
        return cf->dwMask;
    }
    // Counts paragraphs; the line messages below use the same numbering, so their results fit
    // together.
    case EM_GETLINECOUNT: return e->document()->blockCount();
    case EM_LINEINDEX: {
        int line = static_cast<int>(static_cast<std::intptr_t>(w));
        if (line < 0) line = e->textCursor().blockNumber();
        const QTextBlock b = e->document()->findBlockByNumber(line);
        return b.isValid() ? b.position() : -1;
    }
    case EM_LINELENGTH: {
        int ch = static_cast<int>(static_cast<std::intptr_t>(w));
        const QTextBlock b = ch < 0 ? e->textCursor().block() : e->document()->findBlock(ch);
        // w is a character position, not a line number. A block's length includes its separator,
        // so "ab" has length 3 and 2 is returned.
        return b.isValid() ? b.length() - 1 : 0;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        const int ch = static_cast<int>(msg == EM_EXLINEFROMCHAR ? l : static_cast<LPARAM>(w));
        const QTextBlock b = ch < 0 ? e->textCursor().block() : e->document()->findBlock(ch);
        return b.isValid() ? b.blockNumber() : 0;
    }
    case EM_LINESCROLL: {
        QScrollBar* bar = e->verticalScrollBar();
        // The scroll bar counts pixels, so lines are multiplied by the font's line spacing. The
        // bar itself keeps the value within its range.
        bar->setValue(bar->value() + static_cast<int>(l) * e->fontMetrics().lineSpacing());
        return TRUE;
    }
    case EM_CHARFROMPOS: {
        const auto* p = reinterpret_cast<const POINTL*>(l);
        if (!p) return 0;
        // The point comes relative to the host widget, but cursorForPosition expects viewport
        // coordinates, which differ by the frame and margins.
        const QPoint vp = e->viewport()->mapFrom(WidgetOf(h), QPoint(p->x, p->y));
        return e->cursorForPosition(vp).position();
    }
    case EM_POSFROMCHAR: {
        QTextCursor c(e->document());
        // Positions past the text are moved to its end, so the cursor always has a valid place to
        // measure.
        c.setPosition(std::clamp(static_cast<int>(l), 0, e->document()->characterCount() - 1));
        const QRect r = e->cursorRect(c);
        const QPoint p = e->viewport()->mapTo(WidgetOf(h), r.topLeft());
        // The output point is optional and has full precision; the return value packs each
        // coordinate into 16 bits.
        if (auto* out = reinterpret_cast<POINTL*>(w)) *out = POINTL{p.x(), p.y()};
        return MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
    }
    case EM_SELECTIONTYPE: return e->textCursor().hasSelection() ? SEL_TEXT : SEL_EMPTY;
    case EM_CANUNDO: return e->document()->isUndoAvailable();
    case WM_UNDO:
    case EM_UNDO: e->undo(); return TRUE;
    case EM_EMPTYUNDOBUFFER: e->document()->clearUndoRedoStacks(); return 0;
    case EM_CANPASTE: {
        const QMimeData* m = QApplication::clipboard()->mimeData();
        // Needs text on the clipboard and a writable control; the format asked for in w plays no
        // part.
        return m && m->hasText() && !e->isReadOnly();
    }
    case WM_COPY: e->copy(); return 0;
    case WM_CUT: e->cut(); return 0;
    case WM_PASTE: e->paste(); return 0;
    case WM_CLEAR: e->textCursor().removeSelectedText(); return 0;
    case WM_GETDLGCODE:
        // Tells the dialog which keys the control wants: Enter only with ES_WANTRETURN, and Tab
        // unless the style is read-only, so that Tab can still leave a read-only field.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | ((st->style & ES_WANTRETURN) ? DLGC_WANTALLKEYS : 0) |
               ((st->style & ES_READONLY) ? 0 : DLGC_WANTTAB);
    // Focus notifications don't depend on the event mask, unlike the change and selection ones.
    case WM_SETFOCUS: NotifyCommand(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyCommand(h, EN_KILLFOCUS); return 0;
    default: handled = false; return 0;
    }
}

}  // namespace

// Returns the host widget around the edit. The styles are read once here to set up scroll bars,
// frame and read-only state.
WndWidget* MakeRichEdit(HWND hwnd, QWidget* parent, WndState* st) {
    auto* e = new RichEdit;
    // Pasted text arrives plain, so formatting comes from EM_SETCHARFORMAT alone.
    e->setAcceptRichText(false);
    e->setReadOnly(st->style & ES_READONLY);
    if (!(st->style & WS_VSCROLL)) e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!(st->style & WS_HSCROLL)) e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!(st->exStyle & WS_EX_CLIENTEDGE) && !(st->style & WS_BORDER)) e->setFrameShape(QFrame::NoFrame);
    // Done before the signals are connected, so the initial text causes no notification and isn't
    // measured against the limit.
    e->setPlainText(ToQ(st->text));
    e->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(e, &QTextEdit::textChanged, e, [hwnd, e] {
        // Text over the limit is taken back by undoing the last step. The undo emits textChanged
        // again, so this handler is re-entered while the mute is held; the return then skips
        // EN_CHANGE for the rejected edit.
        if (e->toPlainText().size() > e->limit) {
            const Mute mute(hwnd);
            e->undo();
            return;
        }
        if (e->eventMask & ENM_CHANGE) NotifyCommand(hwnd, EN_CHANGE);
    });
    QObject::connect(e, &QTextEdit::selectionChanged, e, [hwnd, e] {
        if (!(e->eventMask & ENM_SELCHANGE)) return;
        // hdr must stay the first member: just its address is passed on, and the receiver reaches
        // the range and type from there. The struct lives on the stack, so it is valid only during
        // the call.
        struct {
            NMHDR hdr;
            CHARRANGE chrg;
            WORD seltyp;
        } nm{};
        const QTextCursor c = e->textCursor();
        nm.chrg = CHARRANGE{c.selectionStart(), c.selectionEnd()};
        nm.seltyp = static_cast<WORD>(c.hasSelection() ? SEL_TEXT : SEL_EMPTY);
        NotifyParent(hwnd, EN_SELCHANGE, &nm.hdr);
    });
    // Captures the handle rather than the widget; RichProc looks the widget up for each message
    // and returns 0 if it is gone.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) { return RichProc(hwnd, m, w, l, handled); };
    return MakeHost(hwnd, parent, e, 0);
}

}  // namespace platform::detail

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"RichEdit20W", u"", style, rect, parent, id);
}
void CRichEditCtrl::SetSel(long start, long end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
// Uses the message that fills a CHARRANGE, since the packed result of EM_GETSEL holds only 16 bits
// per end.
void CRichEditCtrl::GetSel(long& start, long& end) const {
    CHARRANGE cr{};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    start = cr.cpMin;
    end = cr.cpMax;
}
CString CRichEditCtrl::GetSelText() const {
    long s = 0, e = 0;
    GetSel(s, e);
    // One extra character for the terminator: a selection from 2 to 5 needs 4. An empty selection
    // still gets a buffer of one.
    std::u16string buf(static_cast<std::size_t>(std::max(0L, e - s)) + 1, u'\0');
    const int n = static_cast<int>(SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buf.data())));
    return CString(buf.c_str(), n);
}
void CRichEditCtrl::ReplaceSel(LPCWSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}
long CRichEditCtrl::GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
// A max of zero or less lifts the limit. Text already in the control isn't shortened by this call.
void CRichEditCtrl::LimitText(long max) { SendMessage(EM_EXLIMITTEXT, 0, max); }
DWORD CRichEditCtrl::SetEventMask(DWORD mask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, mask)); }
DWORD CRichEditCtrl::GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSysColor, COLORREF c) {
    return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(useSysColor), c));
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf) {
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf) {
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}
// cf is purely output here: its mask is overwritten, and the returned mask says which attributes
// were filled in.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}
// Reads the format that the next typed character would get, which can change as the caret moves.
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const {
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}
int CRichEditCtrl::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
int CRichEditCtrl::LineIndex(int line) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
// The handler takes this value as a character position, so to measure a given line pass the result
// of LineIndex; -1 measures the caret's line.
int CRichEditCtrl::LineLength(int line) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(line))); }
long CRichEditCtrl::LineFromChar(long charIndex) const { return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, charIndex)); }
// The message has the line count in its second parameter, hence the swapped order.
void CRichEditCtrl::LineScroll(int lines, int chars) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
int CRichEditCtrl::CharFromPos(CPoint pt) const {
    POINTL p{pt.x, pt.y};
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
}
// Reads the point from the structure instead of the packed return value, so large or negative
// coordinates arrive intact.
CPoint CRichEditCtrl::PosFromChar(UINT charIndex) const {
    POINTL p{0, 0};
    SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), charIndex);
    return CPoint(p.x, p.y);
}
WORD CRichEditCtrl::GetSelectionType() const { return static_cast<WORD>(SendMessage(EM_SELECTIONTYPE)); }
BOOL CRichEditCtrl::CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
BOOL CRichEditCtrl::Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
void CRichEditCtrl::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
BOOL CRichEditCtrl::CanPaste(UINT format) const { return static_cast<BOOL>(SendMessage(EM_CANPASTE, format)); }
void CRichEditCtrl::Copy() { SendMessage(WM_COPY); }
void CRichEditCtrl::Cut() { SendMessage(WM_CUT); }
void CRichEditCtrl::Paste() { SendMessage(WM_PASTE); }
void CRichEditCtrl::Clear() { SendMessage(WM_CLEAR); }
