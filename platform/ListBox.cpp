/*
 * Runs a Win32 list box on a QListWidget. MakeListBox builds the widget from the window's style
 * bits and installs ListProc as its class procedure; CListBox's item methods pack their arguments
 * into LB_ messages and end in the same switch. Text, order and selection live in the widget and
 * the item data in Qt::UserRole, while the row height is kept beside them in List. For owner-drawn
 * lists the delegate turns Qt's measuring and painting into WM_MEASUREITEM and WM_DRAWITEM for the
 * parent.
 */
#include "platform/ListBox.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/Dc.h"
#include "platform/MessageQueue.h"
#include "platform/OwnerDraw.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/DcOnImage.h"

namespace platform::detail {

namespace {

// Carries the window handle, through which the delegate finds the window's state and parent.
class List : public QListWidget {
public:
    explicit List(HWND h) : hwnd(h) {}
    HWND hwnd;
    // Filled by LB_SETITEMHEIGHT or by the delegate's first sizeHint; once it is above 0 the
    // parent is not asked again.
    int itemHeight = 0;  // 0: as Qt lays the items out
};

// Null both when the handle has no widget and when its inner widget is another kind of control, so
// one test covers both.
List* ListOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<List*>(w->Inner()) : nullptr;
}

// Asks the parent to draw each item into a DC whose coordinates are the list's client area.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(List* list) : QStyledItemDelegate(list), m_list(list) {}

    // The width stays Qt's; the height is asked of the parent once and then serves all rows. Qt's
    // own height goes out as the default, so a parent that leaves the struct alone, or no parent
    // at all, gives that height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (m_list->itemHeight <= 0) {
            WndState* st = StateOf(m_list->hwnd);
            MEASUREITEMSTRUCT mis{ODT_LISTBOX, st ? st->id : 0u, 0, 0, static_cast<UINT>(std::max(s.height(), 1)), 0};
            if (st && IsWindow(st->parent)) ::SendMessage(st->parent, WM_MEASUREITEM, st->id, reinterpret_cast<LPARAM>(&mis));
            // At least 1, because 0 stands for "not measured yet" and would send the message again
            // on the next call.
            m_list->itemHeight = static_cast<int>(std::max(mis.itemHeight, 1u));
        }
        s.setHeight(m_list->itemHeight);
        return s;
    }

    // The parent draws into an off-screen image the size of the item, which is then copied to Qt's
    // painter. The image starts out white, so whatever the parent leaves undrawn shows white.
    // Without a living parent nothing is painted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        WndState* st = StateOf(m_list->hwnd);
        const QRect r = option.rect;
        if (!st || r.isEmpty() || !IsWindow(st->parent)) return;
        QImage img(r.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        CDC dc;
        // The offset moves list coordinates onto the image: for an item at (0, 40) it is (0, -40),
        // so what the parent draws at y = 40, the top of rcItem, lands on image row 0.
        platform::qt::AttachDcToImage(dc, &img, QPoint(-r.x(), -r.y()));
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = st->id;
        dis.itemID = static_cast<UINT>(index.row());
        dis.itemAction = ODA_DRAWENTIRE;
        if (option.state & QStyle::State_Selected) dis.itemState |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) dis.itemState |= ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled)) dis.itemState |= ODS_DISABLED;
        dis.hwndItem = m_list->hwnd;
        dis.hDC = dc.m_hDC;
        dis.rcItem = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        // The value LB_SETITEMDATA stored; an item that was never given one yields 0.
        dis.itemData = static_cast<ULONG_PTR>(index.data(Qt::UserRole).value<qlonglong>());
        ::SendMessage(st->parent, WM_DRAWITEM, st->id, reinterpret_cast<LPARAM>(&dis));
        platform::qt::DetachDcFromImage(dc);
        painter->drawImage(r.topLeft(), img);
    }

private:
    List* m_list;
};

// Finds the first position whose text sorts after s, ignoring case. Equal texts are passed over,
// so a duplicate goes behind those already there: "b" into "A", "B", "C" gives 2. The scan stops
// at the first larger text and so relies on the list being in order.
int SortedPosition(QListWidget* l, const QString& s) {
    int i = 0;
    while (i < l->count() && QString::compare(l->item(i)->text(), s, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

// Tests each item once, beginning after startAfter and wrapping round, so the item at startAfter
// comes last. With 5 items and startAfter 3 the order is 4, 0, 1, 2, 3. A startAfter outside the
// list begins at 0. Both the exact and the prefix comparison ignore case.
int Find(QListWidget* l, int startAfter, const QString& s, bool exact) {
    const int n = l->count();
    if (n == 0) return LB_ERR;
    const int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const QString t = l->item(i)->text();
        if (exact ? QString::compare(t, s, Qt::CaseInsensitive) == 0 : t.startsWith(s, Qt::CaseInsensitive)) return i;
    }
    return LB_ERR;
}

bool SingleSelection(QListWidget* l) { return l->selectionMode() == QAbstractItemView::SingleSelection; }

// A message counts as handled as soon as the list and its state are found; one that no case
// returns for falls out of the switch, and handled is set back to false there.
// CommonControlMessage gets the first chance at each message.
LRESULT ListProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    List* list = ListOf(h);
    WndState* st = StateOf(h);
    if (!list || !st) return 0;
    handled = true;
    LRESULT r = 0;
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
        if (st->style & LBS_NOTIFY) NotifyCommand(h, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    }
    // Held until the procedure returns, so it spans the widget changes made by the cases below.
    // The focus notifications above are sent before it is taken.
    const Mute mute(h);
    // The count before the message acts: adding uses it as the append position, while deleting has
    // to ask the list again for its result.
    const int n = list->count();
    // The index arrives in an unsigned WPARAM; the signed cast brings back values such as -1.
    const int index = static_cast<int>(static_cast<std::intptr_t>(w));
    // Null for an index outside 0 to n - 1, which the cases below answer with LB_ERR.
    auto item = [&](int i) -> QListWidgetItem* { return i >= 0 && i < n ? list->item(i) : nullptr; };
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const QString s = ToQ(reinterpret_cast<LPCWSTR>(l));
        int at = n;
        // LBS_SORT counts for LB_ADDSTRING alone. LB_INSERTSTRING puts the item where it is told,
        // or at the end for -1 or an index beyond the count.
        if (msg == LB_ADDSTRING && (st->style & LBS_SORT)) at = SortedPosition(list, s);
        if (msg == LB_INSERTSTRING && index >= 0 && index <= n) at = index;
        list->insertItem(at, s);
        return at;
    }
    case LB_DELETESTRING:
        if (!item(index)) return LB_ERR;
        // takeItem only unlinks the item and hands over its ownership; the delete frees it.
        delete list->takeItem(index);
        return list->count();
    case LB_RESETCONTENT: list->clear(); return 0;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL:
        // Qt can have a current row with nothing selected, so a single selection list answers from
        // the selection. The other modes report the current row.
        if (SingleSelection(list)) {
            const auto sel = list->selectedItems();
            return sel.isEmpty() ? LB_ERR : list->row(sel.first());
        }
        return list->currentRow();
    case LB_SETCURSEL:
        if (!SingleSelection(list)) return LB_ERR;
        // Cleared before the index is tested: passing -1 removes the selection, although the
        // result is LB_ERR.
        list->clearSelection();
        if (!item(index)) return LB_ERR;
        list->setCurrentRow(index);
        list->item(index)->setSelected(true);
        list->scrollToItem(list->item(index));
        return index;
    case LB_GETSEL: {
        QListWidgetItem* it = item(index);
        return it ? (it->isSelected() ? 1 : 0) : LB_ERR;
    }
    case LB_SETSEL: {
        if (SingleSelection(list)) return LB_ERR;
        // The roles are swapped in this message: wParam is the select flag and lParam the item,
        // with -1 for all items.
        const int target = static_cast<int>(l);
        if (target == -1) {
            for (int i = 0; i < n; ++i) list->item(i)->setSelected(w != 0);
            return 0;
        }
        if (!item(target)) return LB_ERR;
        list->item(target)->setSelected(w != 0);
        return 0;
    }
    case LB_GETSELCOUNT:
        if (SingleSelection(list)) return LB_ERR;
        return list->selectedItems().size();
    case LB_GETSELITEMS: {
        if (SingleSelection(list)) return LB_ERR;
        auto* out = reinterpret_cast<int*>(l);
        int k = 0;
        // Here wParam is the room in the buffer, so index acts as the limit. With rows 1, 4 and 6
        // selected and room for 2, it writes 1 and 4 and returns 2. A null buffer gives 0.
        for (int i = 0; i < n && k < index; ++i)
            if (list->item(i)->isSelected() && out) out[k++] = i;
        return k;
    }
    case LB_GETTEXT: {
        QListWidgetItem* it = item(index);
        if (!it || !l) return LB_ERR;
        // The message carries no buffer size, so the limit passed is the text's length plus its
        // terminator. The caller must have made room for that, going by LB_GETTEXTLEN.
        return CopyOut(it->text(), static_cast<WPARAM>(it->text().size() + 1), l);
    }
    case LB_GETTEXTLEN: return item(index) ? item(index)->text().size() : LB_ERR;
    case LB_FINDSTRING: return Find(list, index, ToQ(reinterpret_cast<LPCWSTR>(l)), false);
    case LB_FINDSTRINGEXACT: return Find(list, index, ToQ(reinterpret_cast<LPCWSTR>(l)), true);
    case LB_SELECTSTRING: {
        const int found = Find(list, index, ToQ(reinterpret_cast<LPCWSTR>(l)), false);
        // The match is returned in either case, but only a single selection list has its selection
        // moved to it.
        if (found != LB_ERR && SingleSelection(list)) {
            list->clearSelection();
            list->setCurrentRow(found);
            list->item(found)->setSelected(true);
        }
        return found;
    }
    case LB_GETITEMDATA:
        return item(index) ? static_cast<LRESULT>(item(index)->data(Qt::UserRole).value<qlonglong>()) : LB_ERR;
    case LB_SETITEMDATA:
        if (!item(index)) return LB_ERR;
        item(index)->setData(Qt::UserRole, static_cast<qlonglong>(l));
        return TRUE;
    case LB_GETTOPINDEX: {
        // Probes just inside the viewport's corner; with no item there, as in an empty list, the
        // answer is 0.
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : 0;
    }
    case LB_SETTOPINDEX:
        if (!item(index)) return LB_ERR;
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
        return 0;
    case LB_SETITEMHEIGHT:
        // One height serves the whole list, so the index in wParam is not read.
        list->itemHeight = static_cast<int>(l);
        for (int i = 0; i < n; ++i) list->item(i)->setSizeHint(QSize(-1, list->itemHeight));
        list->doItemsLayout();
        return 0;
    case LB_GETITEMHEIGHT:
        if (list->itemHeight > 0) return list->itemHeight;
        // With no height set or measured, the first item as laid out decides; an empty list
        // estimates from the font.
        return n > 0 ? list->visualItemRect(list->item(0)).height() : list->fontMetrics().height() + 2;
    case LB_GETITEMRECT: {
        QListWidgetItem* it = item(index);
        auto* out = reinterpret_cast<RECT*>(l);
        if (!it || !out) return LB_ERR;
        // Lays the items out now, so that the rectangle takes in changes made just before this
        // message.
        list->doItemsLayout();
        const QRect r = list->visualItemRect(it);
        // Qt gives the rectangle within the viewport; the caller expects the host's client
        // coordinates, which also take in any frame.
        const QPoint tl = list->viewport()->mapTo(WidgetOf(h), r.topLeft());
        *out = RECT{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        list->doItemsLayout();
        const QPoint p = list->viewport()->mapFrom(WidgetOf(h), QPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
        QListWidgetItem* it = list->itemAt(p);
        // The low word is the row, the high word tells whether the point missed the items. A miss
        // reports the last row: with 5 items that is 4 and 1, and an empty list gives 0 and 1.
        if (it) return MAKELONG(static_cast<WORD>(list->row(it)), 0);
        return MAKELONG(static_cast<WORD>(std::max(n - 1, 0)), 1);
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace

WndWidget* MakeListBox(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    auto* list = new List(hwnd);
    // LBS_EXTENDEDSEL wins when both multiple selection styles are set.
    if (style & LBS_EXTENDEDSEL) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL) list->setSelectionMode(QAbstractItemView::MultiSelection);
    else list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::StrongFocus);
    // Lets Qt assume that all rows are the same size, which fits the single itemHeight.
    list->setUniformItemSizes(true);
    if (!(st->exStyle & WS_EX_CLIENTEDGE) && !(style & WS_BORDER)) list->setFrameShape(QFrame::NoFrame);
    if (style & (LBS_OWNERDRAWFIXED)) list->setItemDelegate(new OwnerDrawDelegate(list));
    if (style & LBS_NOTIFY) {
        // The list is also the context object, so these connections end when it is destroyed.
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [hwnd] { NotifyCommand(hwnd, LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [hwnd](QListWidgetItem*) {
            NotifyCommand(hwnd, LBN_DBLCLK);
        });
    }
    // Captures the handle rather than the list; ListProc looks the widget up again for each
    // message and returns 0 if it is gone.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) { return ListProc(hwnd, m, w, l, handled); };
    return MakeHost(hwnd, parent, list, WM_CTLCOLORLISTBOX);
}

}  // namespace platform::detail

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"ListBox", u"", style, rect, parent, id);
}
int CListBox::AddString(LPCWSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, LPCWSTR text) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
int CListBox::GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
// The flag travels in wParam and the index in lParam, the reverse of the neighbouring calls.
int CListBox::SetSel(int index, BOOL select) {
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(select), index));
}
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetSelItems(int max, LPINT items) const {
    return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)));
}
int CListBox::GetText(int index, LPWSTR buffer) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
// Asks for the length first, both to size the buffer and to notice a bad index, whose LB_ERR is
// negative and leaves text empty.
void CListBox::GetText(int index, CString& text) const {
    const int n = GetTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    // One unit more than the text for the terminator: 5 characters need 6.
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    GetText(index, buf.data());
    text = CString(buf.c_str(), n);
}
int CListBox::GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
int CListBox::FindString(int startAfter, LPCWSTR text) const {
    return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::FindStringExact(int startAfter, LPCWSTR text) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SelectString(int startAfter, LPCWSTR text) {
    return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
// For a bad index LB_ERR comes back as the largest DWORD_PTR, which looks the same as stored data
// of -1.
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
int CListBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}
int CListBox::GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
int CListBox::GetItemRect(int index, LPRECT rect) const {
    return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
// Takes apart what LB_ITEMFROMPOINT packs: 0x00010004 means row 4 with the point outside the
// items.
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& outside) const {
    const LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
    outside = HIWORD(static_cast<std::uintptr_t>(r)) ? TRUE : FALSE;
    return LOWORD(static_cast<std::uintptr_t>(r));
}
