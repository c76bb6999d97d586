#include "platform/ComboBox.h"
#include "platform/ComboRowButton.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "platform/AppDir.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/TextWatch.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

class Combo : public QComboBox {
public:
    explicit Combo(HWND h) : m_h(h) {}
    bool dropped = false;
    // Each row's button at its right end (none while the picture is empty).
    QPixmap rowButton;
    std::function<void(int row)> rowPressed;
    QRect RowButtonRect(const QRect& row) const {
        const QSize s = rowButton.deviceIndependentSize().toSize();
        return QRect(row.right() - 4 - s.width() + 1, row.top() + (row.height() - s.height()) / 2, s.width(), s.height());
    }
    bool hasEdit = false;  // CBS_DROPDOWN, CBS_SIMPLE: an edit part of its own
    HWND edit = nullptr;   // that edit part's window
    // The edit part's line, where the keys of an open list go.
    QLineEdit* EditLine() const {
        WndWidget* w = WidgetOf(edit);
        return w ? qobject_cast<QLineEdit*>(w->Inner()) : nullptr;
    }
    // Where the edit part sits, in the combo box's client coordinates.
    QRect EditField() const {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this).translated(pos());
    }
    QRect ArrowButton() const {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this).translated(pos());
    }
    void PlaceEdit() {
        if (!hasEdit || !IsWindow(edit)) return;
        const QRect f = EditField();
        SetWindowPos(edit, nullptr, f.x(), f.y(), f.width(), f.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void showPopup() override {
        NotifyCommand(m_h, CBN_DROPDOWN);
        if (!IsWindow(m_h)) return;
        dropped = true;
        QComboBox::showPopup();
        // The toolkit may close the list by itself (another window shown): the box hears of it
        // as of any closing.
        if (QWidget* box = view()->parentWidget()) box->installEventFilter(this);
        // The keyboard stays with the box (or its edit part) while the list is open, as on
        // Windows: the list sees the keys first only to hand back those that are not its own.
        view()->installEventFilter(this);
        // A press on a row's button is the button's, before the list takes it as a choice.
        if (rowPressed) view()->viewport()->installEventFilter(this);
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
        if (hasEdit) {
            // The face of a box with an edit part; the text is the edit's to draw.
            opt.currentText.clear();
            opt.currentIcon = QIcon();
            painter.drawComplexControl(QStyle::CC_ComboBox, opt);
            return;
        }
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

protected:
    // A box with an edit part looks and drops its list as an editable one: a field with an arrow,
    // the list below it and as wide as asked (not a menu over the box as wide as its entries).
    void initStyleOption(QStyleOptionComboBox* option) const override {
        QComboBox::initStyleOption(option);
        if (hasEdit) option->editable = true;
    }
    void resizeEvent(QResizeEvent* e) override {
        QComboBox::resizeEvent(e);
        PlaceEdit();
    }
    // A box with an edit part hands the keys that reach it to the edit (its window procedure
    // does); the toolkit's own key handling of a list box would move the choice a second time.
    void keyPressEvent(QKeyEvent* e) override {
        // A key that brought another window forward (F4 as a hot key) is that window's business:
        // the box, no longer in the active window, does not drop its list over it.
        const bool dropKey = (e->key() == Qt::Key_F4 && !(e->modifiers() & Qt::AltModifier)) ||
                             ((e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down));
        if (hasEdit || handingBack || (dropKey && !window()->isActiveWindow())) e->ignore();
        else QComboBox::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (hasEdit) e->ignore();
        else QComboBox::keyReleaseEvent(e);
    }
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (rowPressed && !rowButton.isNull() && dropped && watched == view()->viewport() &&
            (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick)) {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint at = me->position().toPoint();
            const QModelIndex i = view()->indexAt(at);
            if (me->button() == Qt::LeftButton && i.isValid() && RowButtonRect(view()->visualRect(i)).contains(at)) {
                if (t == QEvent::MouseButtonRelease) {
                    const int row = i.row();
                    const std::function<void(int)> pressed = rowPressed;
                    hidePopup();
                    pressed(row);
                }
                return true;
            }
        }
        if (e->type() == QEvent::Hide && dropped && watched == view()->parentWidget()) {
            dropped = false;
            NotifyCommand(m_h, CBN_CLOSEUP);
            return false;
        }
        const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
        const bool inList = dropped && (watched == view() || watched == view()->parentWidget());
        // The list's own shortcut check before the key would close it on F4 and keep the key.
        if (inList && !hasEdit && e->type() == QEvent::ShortcutOverride && !IsListKey(*static_cast<QKeyEvent*>(e)))
            return true;
        if (inList && !hasEdit && e->type() == QEvent::KeyPress && !IsListKey(*static_cast<QKeyEvent*>(e))) {
            // A key the list has no use for (a function key, a Ctrl or Alt chord) closes the list
            // and goes to the box as to any window with the keyboard: through the program's hot
            // keys first, so one F4 both closes the list and opens the window it stands for.
            auto* ke = static_cast<QKeyEvent*>(e);
            QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->nativeScanCode(), ke->nativeVirtualKey(),
                           ke->nativeModifiers(), ke->text(), ke->isAutoRepeat(), static_cast<quint16>(ke->count()));
            hidePopup();
            if (IsWindow(m_h)) {
                // The list is closed already: the box's own handling (F4 would drop it again)
                // stays out of it.
                handingBack = true;
                QPointer<Combo> self(this);
                QCoreApplication::sendEvent(this, &copy);
                if (self) handingBack = false;
            }
            return true;
        }
        const bool listKey = hasEdit && inList;
        // The list's own handling (Enter choosing its highlighted row, say) starts at the shortcut
        // check before the key: the key is the edit's, so the list never sees either.
        if (listKey && e->type() == QEvent::ShortcutOverride) return true;
        if (key && listKey) {
            if (QLineEdit* line = EditLine()) {
                auto* ke = static_cast<QKeyEvent*>(e);
                QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat(), ke->count());
                QCoreApplication::sendEvent(line, &copy);
                return true;
            }
        }
        return QComboBox::eventFilter(watched, e);
    }

private:
    // The keys an open list uses itself: moving and choosing, closing, typing to find a row.
    static bool IsListKey(const QKeyEvent& e) {
        const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const int k = e.key();
        if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_AltGr)
            return true;  // a chord being begun
        const bool arrow = k == Qt::Key_Up || k == Qt::Key_Down;
        if (mods == Qt::AltModifier && arrow) return true;  // Alt+Up/Down close the list
        if (mods) return false;
        return k < Qt::Key_F1 || k > Qt::Key_F35;
    }
    bool handingBack = false;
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

// Writes the edit part's text as the box's own change: the edit does not report it.
void SetEditText(Combo* c, const QString& text) {
    QLineEdit* line = c->EditLine();
    if (!line) return;
    const Mute mute(c->edit);
    line->setText(text);
}

// The choice moves to index (-1: none); a box with an edit part shows the chosen text there.
void ShowChoice(Combo* c, int index) {
    c->setCurrentIndex(index);
    if (!c->hasEdit) return;
    SetEditText(c, index >= 0 ? c->itemText(index) : QString());
    if (QLineEdit* line = c->EditLine(); line && line->hasFocus()) line->selectAll();
}

// The keys of the edit part that belong to the box: F4 and Alt+Up/Down open and close the list,
// Up/Down and Page Up/Down move the choice, Enter and Esc close an open list.
bool ComboEditKey(HWND combo, UINT msg, WPARAM vk) {
    Combo* c = ComboOf(combo);
    if (!c) return false;
    const bool alt = msg == WM_SYSKEYDOWN;
    if ((vk == VK_F1 + 3 && !alt) || (alt && (vk == VK_UP || vk == VK_DOWN))) {
        if (c->dropped) c->hidePopup();
        else c->showPopup();
        return true;
    }
    if (alt) return false;
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        if (!c->dropped) return false;
        NotifyCommand(combo, vk == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        if (Combo* again = ComboOf(combo); again && again->dropped) again->hidePopup();
        return true;
    }
    int step = 0;
    if (vk == VK_UP) step = -1;
    else if (vk == VK_DOWN) step = 1;
    else if (vk == VK_PRIOR) step = -std::max(c->maxVisibleItems() - 1, 1);
    else if (vk == VK_NEXT) step = std::max(c->maxVisibleItems() - 1, 1);
    if (step == 0 || c->count() == 0) return step != 0;
    const int from = c->currentIndex();
    const int to = from < 0 ? (step > 0 ? 0 : c->count() - 1) : std::clamp(from + step, 0, c->count() - 1);
    if (to == from) return true;
    ShowChoice(c, to);
    if (c->dropped) c->view()->setCurrentIndex(c->model()->index(to, c->modelColumn()));
    NotifyCommand(combo, CBN_SELCHANGE);
    return true;
}

// What the edit part tells its box becomes the box's news to its parent, as on Windows.
void ComboEditNotify(HWND combo, UINT code) {
    Combo* c = ComboOf(combo);
    if (!c) return;
    switch (code) {
    case EN_UPDATE: NotifyCommand(combo, CBN_EDITUPDATE); break;
    case EN_CHANGE: {
        // Typing leaves the list's choice behind; an open list follows the text.
        const QString text = c->EditLine() ? c->EditLine()->text() : QString();
        int at = -1;
        if (c->dropped && !text.isEmpty()) at = Find(c, -1, text, false);
        if (at != c->currentIndex()) {
            c->setCurrentIndex(at);
            if (c->dropped && at >= 0) c->view()->setCurrentIndex(c->model()->index(at, c->modelColumn()));
        }
        NotifyCommand(combo, CBN_EDITCHANGE);
        break;
    }
    case EN_SETFOCUS: NotifyCommand(combo, CBN_SETFOCUS); break;
    case EN_KILLFOCUS:
        if (c->dropped) c->hidePopup();
        if (IsWindow(combo)) NotifyCommand(combo, CBN_KILLFOCUS);
        break;
    default: break;
    }
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    Combo* c = ComboOf(h);
    WndState* st = StateOf(h);
    if (!c || !st) return 0;
    handled = true;
    LRESULT r = 0;
    // The edit part takes the box's font, and its questions go on to the box's parent.
    if (msg == WM_SETFONT && IsWindow(c->edit)) ::SendMessage(c->edit, WM_SETFONT, w, l);
    if (CommonControlMessage(h, msg, w, l, r)) {
        if (msg == WM_SETFONT) c->PlaceEdit();
        return r;
    }
    if (msg >= 0x0132 && msg <= WM_CTLCOLORSTATIC)  // WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC
        return IsWindow(st->parent) ? ::SendMessage(st->parent, msg, w, l) : 0;
    if (msg == WM_COMMAND) {
        if (!c->edit || reinterpret_cast<HWND>(l) != c->edit) {
            handled = false;
            return 0;
        }
        ComboEditNotify(h, HIWORD(w));
        return 0;
    }
    if (msg == WM_SIZE) {
        c->PlaceEdit();
        handled = false;
        return 0;
    }
    // Keys that reach the box itself are its edit part's, as on Windows; the toolkit's box does
    // not see them.
    if (IsWindow(c->edit) && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR)) return ::SendMessage(c->edit, msg, w, l);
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
        SetEditText(c, QString());
        return 0;
    case CB_GETCOUNT: return n;
    case CB_GETCURSEL: return c->currentIndex();
    case CB_SETCURSEL:
        if (index < 0 || index >= n) {
            ShowChoice(c, -1);
            return CB_ERR;
        }
        ShowChoice(c, index);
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
        if (found != CB_ERR) ShowChoice(c, found);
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
        if (!IsWindow(c->edit)) return CB_ERR;
        ::SendMessage(c->edit, EM_LIMITTEXT, w ? w : 32767, 0);
        return TRUE;
    case CB_SETEDITSEL: {
        if (!IsWindow(c->edit)) return CB_ERR;
        // -1 as the start takes the selection away; -1 as the end runs it to the end.
        const int s = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
        const int t = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
        ::SendMessage(c->edit, EM_SETSEL, static_cast<WPARAM>(s), t);
        return TRUE;
    }
    case CB_GETEDITSEL:
        if (!IsWindow(c->edit)) return CB_ERR;
        return ::SendMessage(c->edit, EM_GETSEL, w, l);
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(l);
        if (!info) return FALSE;
        const QRect field = c->hasEdit ? c->EditField() : QRect();
        const QRect arrow = c->ArrowButton();
        const auto out = [](const QRect& q) { return q.isNull() ? RECT{0, 0, 0, 0} : RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1}; };
        info->rcItem = out(field.isNull() ? c->geometry().adjusted(2, 2, -arrow.width() - 2, -2) : field);
        info->rcButton = out(arrow);
        info->stateButton = c->dropped ? STATE_SYSTEM_PRESSED : 0;
        info->hwndCombo = h;
        info->hwndItem = IsWindow(c->edit) ? c->edit : h;
        info->hwndList = nullptr;
        return TRUE;
    }
    case CB_GETDROPPEDCONTROLRECT: {
        // Screen coordinates of the open list (of the box with the list below it when closed).
        auto* rc = reinterpret_cast<RECT*>(l);
        if (!rc) return CB_ERR;
        QWidget* list = c->view() ? c->view()->window() : nullptr;
        if (c->dropped && list && list != c->window() && list->isVisible()) {
            const QRect g = list->geometry();
            *rc = RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
            return TRUE;
        }
        const QPoint tl = c->mapToGlobal(QPoint(0, 0));
        const int width = std::max(c->view()->minimumWidth(), c->width());
        *rc = RECT{tl.x(), tl.y(), tl.x() + width, tl.y() + c->height() + c->view()->sizeHintForRow(0) * std::min(c->count(), c->maxVisibleItems())};
        return TRUE;
    }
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
        if (c->hasEdit) {
            SetEditText(c, s);
            return TRUE;
        }
        const int found = Find(c, -1, s, true);
        if (found == CB_ERR) return CB_ERR;
        c->setCurrentIndex(found);
        return TRUE;
    }
    case WM_GETTEXT:
        if (c->hasEdit) return IsWindow(c->edit) ? ::SendMessage(c->edit, WM_GETTEXT, w, l) : CopyOut(QString(), w, l);
        return CopyOut(c->currentText(), w, l);
    case WM_GETTEXTLENGTH:
        if (c->hasEdit) return IsWindow(c->edit) ? ::SendMessage(c->edit, WM_GETTEXTLENGTH, 0, 0) : 0;
        return c->currentText().size();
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
    // The edit part is a window of its own, made once the box's window exists.
    c->hasEdit = kind == CBS_DROPDOWN || kind == CBS_SIMPLE;
    c->setEditable(false);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFocusPolicy(Qt::StrongFocus);
    c->setMaxVisibleItems(30);
    QObject::connect(c, &QComboBox::activated, c, [hwnd](int index) {
        if (Combo* box = ComboOf(hwnd); box && box->hasEdit) ShowChoice(box, index);
        NotifyCommand(hwnd, CBN_SELCHANGE);
        NotifyCommand(hwnd, CBN_SELENDOK);
    });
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

void ComboBoxCreated(HWND hwnd) {
    Combo* c = ComboOf(hwnd);
    WndState* st = StateOf(hwnd);
    if (!c || !st || !c->hasEdit) return;
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (st->style & CBS_UPPERCASE) style |= ES_UPPERCASE;
    if (st->style & CBS_LOWERCASE) style |= ES_LOWERCASE;
    const HWND edit = CreateWindowExW(0, u"Edit", u"", style, 0, 0, 0, 0, hwnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_COMBO_EDIT)), nullptr, nullptr);
    WndState* es = StateOf(edit);
    if (!es) return;
    c->edit = edit;
    // The box's own keys reach it through the edit part's default handling, so a subclass of the
    // edit that does not pass a key on keeps it from the box.
    const auto editProc = es->classProc;
    es->classProc = [hwnd, editProc](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && ComboEditKey(hwnd, m, w)) {
            handled = true;
            return 0;
        }
        LRESULT r = editProc ? editProc(m, w, l, handled) : 0;
        if (m == WM_GETDLGCODE)
            if (Combo* box = ComboOf(hwnd); box && box->dropped) r |= DLGC_WANTALLKEYS;
        return r;
    };
    if (QLineEdit* line = c->EditLine()) {
        line->setFont(c->font());
        c->setFocusProxy(line);
    }
    if (st->font) ::SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), 0);
    c->PlaceEdit();
}

namespace {

// The list's own drawing of a row, with the row's button over its right end.
class RowButtonDelegate : public QStyledItemDelegate {
public:
    RowButtonDelegate(Combo* box, QAbstractItemDelegate* own) : QStyledItemDelegate(box), m_box(box), m_own(own) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        if (m_own) m_own->paint(p, o, i);
        else QStyledItemDelegate::paint(p, o, i);
        if (!m_box->rowButton.isNull()) p->drawPixmap(m_box->RowButtonRect(o.rect), m_box->rowButton);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = m_own ? m_own->sizeHint(o, i) : QStyledItemDelegate::sizeHint(o, i);
        // Room for the button beside the text.
        s.setWidth(s.width() + m_box->rowButton.deviceIndependentSize().toSize().width() + 8);
        s.setHeight(std::max(s.height(), m_box->rowButton.deviceIndependentSize().toSize().height() + 2));
        return s;
    }

private:
    Combo* m_box;
    QPointer<QAbstractItemDelegate> m_own;
};

}  // namespace

}  // namespace platform::detail

namespace platform {

bool SetComboRowButton(HWND combo, const CString& picture, std::function<void(int row)> pressed) {
    detail::Combo* c = detail::ComboOf(combo);
    if (!c) return false;
    QPixmap pixmap;
    if (!picture.IsEmpty() && !pixmap.load(detail::ToQ(NativePath(picture)))) return false;
    c->rowButton = pixmap;
    c->rowPressed = pixmap.isNull() ? nullptr : std::move(pressed);
    if (!dynamic_cast<detail::RowButtonDelegate*>(c->view()->itemDelegate()))
        c->view()->setItemDelegate(new detail::RowButtonDelegate(c, c->view()->itemDelegate()));
    c->view()->viewport()->update();
    return true;
}

int ComboMarkedRow(HWND combo) {
    detail::Combo* c = detail::ComboOf(combo);
    if (!c || !c->dropped) return -1;
    const QModelIndex i = c->view()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool ComboRowButtonRect(HWND combo, int row, RECT* screen) {
    detail::Combo* c = detail::ComboOf(combo);
    if (!c || !screen || !c->dropped || c->rowButton.isNull() || row < 0 || row >= c->count()) return false;
    const QRect local = c->RowButtonRect(c->view()->visualRect(c->model()->index(row, c->modelColumn())));
    const QPoint tl = c->view()->viewport()->mapToGlobal(local.topLeft());
    *screen = RECT{tl.x(), tl.y(), tl.x() + local.width(), tl.y() + local.height()};
    return true;
}

namespace testinput {

void PointAtComboList(HWND combo, POINT screen) {
    detail::Combo* c = detail::ComboOf(combo);
    if (!c || !c->dropped) return;
    QWidget* port = c->view()->viewport();
    const QPointF global(screen.x, screen.y);
    QMouseEvent move(QEvent::MouseMove, port->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &move);
}

void ClickComboList(HWND combo, POINT screen) {
    detail::Combo* c = detail::ComboOf(combo);
    if (!c || !c->dropped) return;
    QWidget* port = c->view()->viewport();
    const QPointF global(screen.x, screen.y);
    const QPointF local = port->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &press);
    QPointer<QWidget> alive(port);
    if (!alive) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &release);
}

}  // namespace testinput

}  // namespace platform

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
    if (!info || !IsWindow(combo)) return FALSE;
    return static_cast<BOOL>(::SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)));
}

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
void CComboBox::GetDroppedControlRect(LPRECT rect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect)); }
BOOL CComboBox::GetComboBoxInfo(PCOMBOBOXINFO info) const { return ::GetComboBoxInfo(m_hWnd, info); }
