#include "platform/ComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "platform/MessageQueue.h"
#include "platform/TextWatch.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

class Combo : public QComboBox {
public:
    explicit Combo(HWND h) : m_h(h) {}
    bool dropped = false;
    void showPopup() override {
        NotifyCommand(m_h, CBN_DROPDOWN);
        if (!IsWindow(m_h)) return;
        dropped = true;
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (!dropped) return;
        dropped = false;
        NotifyCommand(m_h, CBN_CLOSEUP);
    }
    // A closed list box whose choice is wider than the box shows it cut with an ellipsis, and the
    // whole text as its tooltip, rather than clipped mid-letter.
    void paintEvent(QPaintEvent* e) override {
        if (isEditable()) return QComboBox::paintEvent(e);
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        const QString full = opt.currentText;
        opt.currentText = fontMetrics().elidedText(full, Qt::ElideRight, field.width() - 2);
        const QString tip = opt.currentText == full ? QString() : full;
        if (toolTip() != tip) setToolTip(tip);
        if (!tip.isEmpty() && TextWatch::On()) {
            DrawnLine line;
            line.text = full.toStdU16String();
            line.target = m_picture;
            line.box = line.shown = CRect(field.left(), field.top(), field.right() + 1, field.bottom() + 1);
            line.needed = fontMetrics().horizontalAdvance(full);
            line.room = field.width() - 2;
            line.cut = true;
            TextWatch::Note(std::move(line));
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

private:
    const std::uint64_t m_picture = NewPictureId();
    HWND m_h;
};

Combo* ComboOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<Combo*>(w->Inner()) : nullptr;
}

// Where a new string goes in a sorted box: case-insensitive order, after equal strings.
int SortedPosition(QComboBox* c, const QString& s) {
    int i = 0;
    while (i < c->count() && QString::compare(c->itemText(i), s, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

int Find(QComboBox* c, int startAfter, const QString& s, bool exact) {
    const int n = c->count();
    if (n == 0) return CB_ERR;
    const int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const QString t = c->itemText(i);
        if (exact ? QString::compare(t, s, Qt::CaseInsensitive) == 0 : t.startsWith(s, Qt::CaseInsensitive)) return i;
    }
    return CB_ERR;
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    Combo* c = ComboOf(h);
    WndState* st = StateOf(h);
    if (!c || !st) return 0;
    handled = true;
    LRESULT r = 0;
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    const Mute mute(h);  // the program's own changes are not reported
    const int n = c->count();
    const int index = static_cast<int>(static_cast<std::intptr_t>(w));
    switch (msg) {
    case CB_ADDSTRING: {
        const QString s = ToQ(reinterpret_cast<LPCWSTR>(l));
        const int at = (st->style & CBS_SORT) ? SortedPosition(c, s) : n;
        c->insertItem(at, s);
        if (!c->isEditable() && c->currentIndex() != -1 && n == 0) c->setCurrentIndex(-1);
        return at;
    }
    case CB_INSERTSTRING: {
        const int at = index < 0 || index > n ? n : index;
        c->insertItem(at, ToQ(reinterpret_cast<LPCWSTR>(l)));
        if (!c->isEditable() && n == 0) c->setCurrentIndex(-1);
        return at;
    }
    case CB_DELETESTRING:
        if (index < 0 || index >= n) return CB_ERR;
        c->removeItem(index);
        return c->count();
    case CB_RESETCONTENT:
        c->clear();
        if (c->isEditable()) c->setEditText(QString());
        return 0;
    case CB_GETCOUNT: return n;
    case CB_GETCURSEL: return c->currentIndex();
    case CB_SETCURSEL:
        if (index < 0 || index >= n) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
            return CB_ERR;
        }
        c->setCurrentIndex(index);
        return index;
    case CB_GETLBTEXT: {
        if (index < 0 || index >= n || !l) return CB_ERR;
        const QString t = c->itemText(index);
        return CopyOut(t, static_cast<WPARAM>(t.size() + 1), l);
    }
    case CB_GETLBTEXTLEN: return index < 0 || index >= n ? CB_ERR : c->itemText(index).size();
    case CB_FINDSTRING: return Find(c, index, ToQ(reinterpret_cast<LPCWSTR>(l)), false);
    case CB_FINDSTRINGEXACT: return Find(c, index, ToQ(reinterpret_cast<LPCWSTR>(l)), true);
    case CB_SELECTSTRING: {
        const int found = Find(c, index, ToQ(reinterpret_cast<LPCWSTR>(l)), false);
        if (found != CB_ERR) c->setCurrentIndex(found);
        return found;
    }
    case CB_GETITEMDATA:
        if (index < 0 || index >= n) return CB_ERR;
        return static_cast<LRESULT>(c->itemData(index, Qt::UserRole).value<qlonglong>());
    case CB_SETITEMDATA:
        if (index < 0 || index >= n) return CB_ERR;
        c->setItemData(index, static_cast<qlonglong>(l), Qt::UserRole);
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (w) c->showPopup();
        else c->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_LIMITTEXT:
        if (QLineEdit* e = c->lineEdit()) e->setMaxLength(w ? static_cast<int>(w) : 32767);
        return TRUE;
    case CB_SETEDITSEL:
        if (QLineEdit* e = c->lineEdit()) {
            const int s = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
            int t = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
            if (t < 0) t = static_cast<int>(e->text().size());
            if (s < 0) e->deselect();
            else e->setSelection(s, t - s);
            return TRUE;
        }
        return CB_ERR;
    case CB_GETEDITSEL:
        if (QLineEdit* e = c->lineEdit()) {
            const int s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            const int t = e->hasSelectedText() ? s + static_cast<int>(e->selectedText().size()) : s;
            return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(t));
        }
        return CB_ERR;
    case CB_SETITEMHEIGHT:
        if (index == -1) {
            if (WndWidget* ww = st->widget) ww->setFixedHeight(static_cast<int>(l) + 6);
        } else {
            c->view()->setProperty("kvzItemHeight", static_cast<int>(l));
            c->setStyleSheet(QString("QComboBox QAbstractItemView::item { min-height: %1px; }").arg(static_cast<int>(l)));
        }
        return 0;
    case CB_GETITEMHEIGHT:
        if (index == -1) return st->widget ? st->widget->height() - 6 : 0;
        return c->view()->property("kvzItemHeight").isValid() ? c->view()->property("kvzItemHeight").toInt()
                                                              : c->view()->sizeHintForRow(0);
    case CB_SETDROPPEDWIDTH: c->view()->setMinimumWidth(static_cast<int>(w)); return static_cast<LRESULT>(w);
    case CB_GETDROPPEDWIDTH: return std::max(c->view()->minimumWidth(), st->widget ? st->widget->width() : 0);
    case WM_SETTEXT: {
        const QString s = ToQ(reinterpret_cast<LPCWSTR>(l));
        if (c->isEditable()) {
            c->setEditText(s);
            return TRUE;
        }
        const int found = Find(c, -1, s, true);
        if (found == CB_ERR) return CB_ERR;
        c->setCurrentIndex(found);
        return TRUE;
    }
    case WM_GETTEXT: return CopyOut(c->currentText(), w, l);
    case WM_GETTEXTLENGTH: return c->currentText().size();
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace

WndWidget* MakeComboBox(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    auto* c = new Combo(hwnd);
    const DWORD kind = style & 0x3;
    c->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFocusPolicy(Qt::StrongFocus);
    c->setMaxVisibleItems(30);
    QObject::connect(c, &QComboBox::activated, c, [hwnd](int) {
        NotifyCommand(hwnd, CBN_SELCHANGE);
        NotifyCommand(hwnd, CBN_SELENDOK);
    });
    if (QLineEdit* e = c->lineEdit()) {
        QObject::connect(e, &QLineEdit::textEdited, e, [hwnd](const QString&) {
            NotifyCommand(hwnd, CBN_EDITUPDATE);
            NotifyCommand(hwnd, CBN_EDITCHANGE);
        });
    }
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) {
        if (m == WM_SETFOCUS || m == WM_KILLFOCUS) {
            NotifyCommand(hwnd, m == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
            handled = true;
            return LRESULT{0};
        }
        return ComboProc(hwnd, m, w, l, handled);
    };
    WndWidget* host = MakeHost(hwnd, parent, c, WM_CTLCOLOREDIT);
    // The window is as high as the closed box; the height given at creation was the list's.
    host->setFixedHeight(std::max(c->sizeHint().height(), 22));
    return host;
}

}  // namespace platform::detail

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"ComboBox", u"", style, rect, parent, id);
}
int CComboBox::AddString(LPCWSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CComboBox::InsertString(int index, LPCWSTR text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
int CComboBox::GetLBText(int index, LPWSTR buffer) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
void CComboBox::GetLBText(int index, CString& text) const {
    const int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    GetLBText(index, buf.data());
    text = CString(buf.c_str(), n);
}
int CComboBox::GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
int CComboBox::FindString(int startAfter, LPCWSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SelectString(int startAfter, LPCWSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
BOOL CComboBox::LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
BOOL CComboBox::SetEditSel(int start, int end) {
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end))));
}
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
int CComboBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}
int CComboBox::GetItemHeight(int index) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
int CComboBox::SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
int CComboBox::GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
