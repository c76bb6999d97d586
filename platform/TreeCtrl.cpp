/*
 * Puts a Win32-style tree control on top of a QTreeWidget. MakeTreeView builds the inner widget,
 * connects its signals and installs a message handler that remembers whether the mouse or the
 * keyboard is at work. When Qt then reports a changed selection, that memory becomes the action
 * sent to the parent window. The CTreeCtrl methods find the widget again from the window handle on
 * each call and turn item handles into Qt items through the widget's map. That map must be kept in
 * step with the items: rows are registered when inserted and forgotten before they are deleted.
 */
#include "platform/TreeCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <map>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

// Qt::UserRole itself holds the item's lParam, so the private roles start one above it.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kSelImageRole = Qt::UserRole + 3;
constexpr int kBoldRole = Qt::UserRole + 4;

// Handles given to callers are numbers looked up in a map, not item pointers, so a handle kept
// after its item is gone can be detected without touching freed memory.
class TreeView : public QTreeWidget {
public:
    explicit TreeView(HWND h) : hwnd(h) {}
    HWND hwnd;
    // Only ever grows, even across DeleteAllItems, so an old handle cannot come to mean a newer
    // item.
    std::uintptr_t nextId = 0x1000;
    // Holds the items of all levels, not just the top one; GetCount relies on this.
    std::map<std::uintptr_t, QTreeWidgetItem*> items;
    // Borrowed pointers, indexed by the `which` argument of SetImageList; icons are drawn from
    // slot 0.
    CImageList* images[3] = {nullptr, nullptr, nullptr};
    // The selection the parent was last told about, which may lag behind Qt's own selection until
    // ReportTreeSelection runs.
    HTREEITEM lastSelected = nullptr;
    // The cause to report with the next selection change. Input messages set it, and
    // ReportTreeSelection uses it up.
    UINT pendingAction = TVC_UNKNOWN;
    HTREEITEM dropTarget = nullptr;
    // The item the left button went down on, until the drag starts or the button comes up.
    HTREEITEM pressItem = nullptr;
    // In the coordinates of the host widget, not of the viewport.
    QPoint pressPoint;
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT;
    // Zero or less means no height was set, and GetItemHeight then measures one.
    int itemHeight = -1;

    // Ids run 0x1000, 0x1004, 0x1008 and so on. The id is stored both in the map and on the item,
    // so Get and Handle can translate in either direction.
    HTREEITEM Register(QTreeWidgetItem* it) {
        const std::uintptr_t id = nextId;
        nextId += 4;
        items[id] = it;
        it->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
        return reinterpret_cast<HTREEITEM>(id);
    }
    // Null for an unknown, deleted or null handle, which is how the public methods recognise a bad
    // argument.
    QTreeWidgetItem* Get(HTREEITEM h) const {
        auto i = items.find(reinterpret_cast<std::uintptr_t>(h));
        return i == items.end() ? nullptr : i->second;
    }
    // A null item gives a null handle, so callers can pass the result of parent() or itemAt()
    // straight in.
    static HTREEITEM Handle(const QTreeWidgetItem* it) {
        return it ? reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(it->data(0, kIdRole).value<qulonglong>()))
                  : nullptr;
    }
    // A Win32 tree never moves its selection while the mouse is dragged with the button down.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) return;
        QTreeWidget::mouseMoveEvent(e);
    }
    // Removes a whole subtree from the map, children first. It reads the id from the items, so it
    // has to run while they still exist.
    void Forget(QTreeWidgetItem* it) {
        for (int i = 0; i < it->childCount(); ++i) Forget(it->child(i));
        items.erase(static_cast<std::uintptr_t>(it->data(0, kIdRole).value<qulonglong>()));
        // With this cleared, the next selection report gives a null old item instead of a dead
        // handle.
        if (lastSelected == Handle(it)) lastSelected = nullptr;
        if (dropTarget == Handle(it)) dropTarget = nullptr;
        if (pressItem == Handle(it)) pressItem = nullptr;
    }
};

// Null when the window has no widget or its inner widget is not a tree, so callers must test the
// result.
TreeView* TreeOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<TreeView*>(w->Inner()) : nullptr;
}

// Builds the item part of a notification. For a null or unknown handle the record still carries
// that handle, with lParam and state left at zero.
TVITEM ItemRecord(TreeView* t, HTREEITEM h) {
    TVITEM r{};
    r.hItem = h;
    r.mask = 0x4 /*TVIF_PARAM*/ | 0x8 /*TVIF_STATE*/;
    if (QTreeWidgetItem* it = t->Get(h)) {
        r.lParam = static_cast<LPARAM>(it->data(0, Qt::UserRole).value<qlonglong>());
        if (it->isSelected()) r.state |= TVIS_SELECTED;
        if (it->isExpanded()) r.state |= TVIS_EXPANDED;
    }
    return r;
}

// Compares Qt's selection with the last one reported and stays silent if they match, so repeated
// signals for one change reach the parent once.
void ReportTreeSelection(HWND h) {
    TreeView* t = TreeOf(h);
    if (!t) return;
    QTreeWidgetItem* cur = t->selectedItems().isEmpty() ? nullptr : t->selectedItems().first();
    const HTREEITEM now = TreeView::Handle(cur);
    if (now == t->lastSelected) return;
    NMTREEVIEW nm{};
    nm.action = t->pendingAction;
    nm.itemOld = ItemRecord(t, t->lastSelected);
    nm.itemNew = ItemRecord(t, now);
    // Both fields are updated before the parent is called, because its handler may select another
    // item and come back into this function.
    t->lastSelected = now;
    t->pendingAction = TVC_UNKNOWN;
    NotifyParent(h, TVN_SELCHANGED, &nm.hdr);
}

// Shared by the expanded and collapsed signals; the direction travels in the action field.
void SendExpanded(HWND h, QTreeWidgetItem* it, bool expanded) {
    NMTREEVIEW nm{};
    nm.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    if (TreeView* t = TreeOf(h)) nm.itemNew = ItemRecord(t, TreeView::Handle(it));
    NotifyParent(h, TVN_ITEMEXPANDED, &nm.hdr);
}

// Must be called again whenever the image index or the list changes, since the item keeps the
// finished icon. Without a normal list the icon is cleared.
void ShowIcon(TreeView* t, QTreeWidgetItem* it) {
    it->setIcon(0, t->images[0] ? ImageListIcon(t->images[0], it->data(0, kImageRole).toInt()) : QIcon());
}

// Works out the position among the siblings, then inserts there. A null parent means the top
// level. If `after` is unknown or is not a child of this parent, the item goes to the end.
QTreeWidgetItem* Insert(TreeView* t, QTreeWidgetItem* parent, HTREEITEM after, const QString& text) {
    auto* it = new QTreeWidgetItem;
    it->setText(0, text);
    const int count = parent ? parent->childCount() : t->topLevelItemCount();
    auto childAt = [&](int i) { return parent ? parent->child(i) : t->topLevelItem(i); };
    int at = count;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // Goes past entries that sort before the text or equal it, ignoring case. Adding "BERRY"
        // to "Apple", "berry", "Cherry" stops at index 2, after its equal. This assumes the
        // siblings are already in order.
        at = 0;
        while (at < count && QString::compare(childAt(at)->text(0), text, Qt::CaseInsensitive) <= 0) ++at;
    } else if (after != TVI_LAST) {
        if (QTreeWidgetItem* a = t->Get(after)) {
            for (int i = 0; i < count; ++i)
                if (childAt(i) == a) at = i + 1;
        }
    }
    if (parent) parent->insertChild(at, it);
    else t->insertTopLevelItem(at, it);
    return it;
}

}  // namespace

// The lambdas capture the window handle and look the tree up when they run, rather than keeping a
// pointer to it.
WndWidget* MakeTreeView(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    auto* t = new TreeView(hwnd);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(style & TVS_LINESATROOT);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setFocusPolicy(Qt::StrongFocus);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setExpandsOnDoubleClick(true);
    // The frame stays only if the window asked for a client edge or a border.
    if (!(st->exStyle & WS_EX_CLIENTEDGE) && !(style & WS_BORDER)) t->setFrameShape(QFrame::NoFrame);
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [hwnd] { ReportTreeSelection(hwnd); });
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [hwnd](QTreeWidgetItem* it) { SendExpanded(hwnd, it, true); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [hwnd](QTreeWidgetItem* it) { SendExpanded(hwnd, it, false); });
    // Mostly watches: `handled` stays false except for common control messages, a drag start and
    // WM_GETDLGCODE.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        handled = false;
        LRESULT r = 0;
        // Common messages are tried first, and one that is taken here never reaches the press
        // tracking below.
        if (CommonControlMessage(hwnd, m, w, l, r)) {
            handled = true;
            return r;
        }
        TreeView* tv = TreeOf(hwnd);
        if (!tv) return 0;
        // Qt's selection signal does not say what caused it, so the cause is noted when the input
        // message arrives.
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) tv->pendingAction = TVC_BYMOUSE;
        if (m == WM_LBUTTONDOWN) {
            tv->pressPoint = QPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
            // Message coordinates belong to the host, while itemAt expects viewport coordinates. A
            // press outside the viewport, such as on a scroll bar, must not pick an item to drag.
            const QPoint vp = tv->viewport()->mapFrom(WidgetOf(hwnd), tv->pressPoint);
            tv->pressItem = tv->viewport()->rect().contains(vp) ? TreeView::Handle(tv->itemAt(vp)) : nullptr;
        }
        if (m == WM_LBUTTONUP) tv->pressItem = nullptr;
        if (m == WM_MOUSEMOVE && tv->pressItem) {
            const QPoint at(GET_X_LPARAM(l), GET_Y_LPARAM(l));
            // A move without the button means the release was not seen here, so the press is
            // dropped. Otherwise a drag needs more than 4 pixels on one axis: from (100,50), a
            // move to (104,54) does nothing and (105,50) starts it.
            if (!(w & MK_LBUTTON)) {
                tv->pressItem = nullptr;
            } else if (std::abs(at.x() - tv->pressPoint.x()) > 4 || std::abs(at.y() - tv->pressPoint.y()) > 4) {
                const HTREEITEM item = tv->pressItem;
                // Cleared before the parent is told, so one press starts at most one drag even if
                // more moves arrive during the notification.
                tv->pressItem = nullptr;
                // The style is read now, not taken from creation time, so a later change of the
                // flag takes effect.
                if (!(static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)) & TVS_DISABLEDRAGDROP)) {
                    NMTREEVIEW nm{};
                    nm.action = TVC_BYMOUSE;
                    nm.itemNew = ItemRecord(tv, item);
                    // Reports where the button went down, not where the pointer is by now.
                    nm.ptDrag = POINT{tv->pressPoint.x(), tv->pressPoint.y()};
                    NotifyParent(hwnd, TVN_BEGINDRAG, &nm.hdr);
                    handled = true;
                    return 0;
                }
            }
        }
        if (m == WM_KEYDOWN) tv->pendingAction = TVC_BYKEYBOARD;
        UINT code = 0;
        if (m == WM_LBUTTONUP) code = NM_CLICK;
        if (m == WM_RBUTTONUP) code = NM_RCLICK;
        if (m == WM_LBUTTONDBLCLK) code = NM_DBLCLK;
        // Sent from the event loop once the mouse message has been dealt with, not from inside it.
        // Using the tree as context drops the call if the tree is destroyed first.
        if (code)
            QTimer::singleShot(0, tv, [hwnd, code] {
                NMHDR hdr{};
                NotifyParent(hwnd, code, &hdr);
            });
        // Asks the dialog to leave arrow keys and characters to the tree.
        if (m == WM_GETDLGCODE) {
            handled = true;
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        }
        return 0;
    };
    return MakeHost(hwnd, parent, t, 0);
}

}  // namespace platform::detail

using platform::detail::TreeOf;
using platform::detail::TreeView;

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"SysTreeView32", u"", style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(0x1 /*TVIF_TEXT*/, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
    // The three mask bits are text (0x1), image (0x2) and selected image (0x20).
    return InsertItem(0x1 | 0x2 | 0x20, text, image, selectedImage, 0, 0, 0, parent, after);
}

// The other overloads end here. Of the mask only the 0x4 bit (lParam) is tested; text and images
// are stored regardless, and stateMask alone decides whether a state is applied.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return nullptr;
    QTreeWidgetItem* p = nullptr;
    if (parent && parent != TVI_ROOT) {
        p = t->Get(parent);
        if (!p) return nullptr;  // a stale parent
    }
    QTreeWidgetItem* it = platform::detail::Insert(t, p, after, platform::detail::ToQ(text));
    it->setData(0, Qt::UserRole, static_cast<qlonglong>((mask & 0x4) ? lParam : 0));
    it->setData(0, platform::detail::kImageRole, image);
    it->setData(0, platform::detail::kSelImageRole, selectedImage);
    platform::detail::ShowIcon(t, it);
    // Qt draws a check box only for items that have a check state, so an unchecked one must be set
    // explicitly.
    if (GetStyle() & TVS_CHECKBOXES) it->setCheckState(0, Qt::Unchecked);
    // Registration comes before SetItemState, which finds the item by its handle.
    const HTREEITEM h = t->Register(it);
    if (stateMask) SetItemState(h, state, stateMask);
    return h;
}

// Null and TVI_ROOT both empty the whole tree. Otherwise the item goes together with its
// descendants.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return FALSE;
    if (item == TVI_ROOT || item == nullptr) return DeleteAllItems();
    QTreeWidgetItem* it = t->Get(item);
    if (!it) return FALSE;
    // Must precede the delete, which also frees the children and would leave dangling pointers in
    // the map.
    t->Forget(it);
    delete it;
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return FALSE;
    {
        // Clearing the widget can change the selection while the map still points at freed items,
        // so the parent is not notified until both are empty.
        const platform::detail::Mute mute(m_hWnd);
        t->clear();
    }
    t->items.clear();
    t->lastSelected = nullptr;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    TreeView* t = TreeOf(m_hWnd);
    return t ? static_cast<UINT>(t->items.size()) : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    TreeView* t = TreeOf(m_hWnd);
    return t && t->topLevelItemCount() ? TreeView::Handle(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return nullptr;
    if (!item || item == TVI_ROOT) return GetRootItem();
    QTreeWidgetItem* it = t->Get(item);
    return it && it->childCount() ? TreeView::Handle(it->child(0)) : nullptr;
}

namespace {
// Steps by index within the parent's children, or among the top-level items when there is no
// parent. Stepping -1 from index 0, or +1 from index 2 of 3, leaves the range and gives null.
HTREEITEM Sibling(TreeView* t, HTREEITEM item, int step) {
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return nullptr;
    QTreeWidgetItem* p = it->parent();
    const int i = (p ? p->indexOfChild(it) : t->indexOfTopLevelItem(it)) + step;
    const int n = p ? p->childCount() : t->topLevelItemCount();
    if (i < 0 || i >= n) return nullptr;
    return TreeView::Handle(p ? p->child(i) : t->topLevelItem(i));
}
}  // namespace

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const { return Sibling(TreeOf(m_hWnd), item, 1); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const { return Sibling(TreeOf(m_hWnd), item, -1); }

// A top-level item gives null, not TVI_ROOT.
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    return it ? TreeView::Handle(it->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    TreeView* t = TreeOf(m_hWnd);
    if (!t || t->selectedItems().isEmpty()) return nullptr;
    return TreeView::Handle(t->selectedItems().first());
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_CARET: return GetSelectedItem();
    case TVGN_DROPHILITE: return GetDropHilightItem();
    default: return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    TreeView* t = TreeOf(m_hWnd);
    // Takes whatever row covers the top left corner of the viewport, even one that is partly
    // scrolled off.
    return t ? TreeView::Handle(t->itemAt(QPoint(1, 1))) : nullptr;
}

// Visible here means not hidden in a collapsed parent; the next row may still be below the
// scrolled area.
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    return it ? TreeView::Handle(t->itemBelow(it)) : nullptr;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    return it && it->childCount() > 0;
}

// The new handle is checked before the old mark is removed, so a stale handle fails and leaves the
// current mark in place.
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return FALSE;
    QTreeWidgetItem* target = item ? t->Get(item) : nullptr;
    if (item && !target) return FALSE;
    if (QTreeWidgetItem* old = t->Get(t->dropTarget)) old->setBackground(0, QBrush());
    t->dropTarget = item;
    if (target) target->setBackground(0, t->palette().color(QPalette::Highlight).lighter(160));
    return TRUE;
}

// Looked up again because DeleteAllItems empties the map without resetting this field.
HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    TreeView* t = TreeOf(m_hWnd);
    return t && t->Get(t->dropTarget) ? t->dropTarget : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return FALSE;
    // A click on the item already selected changes nothing and leaves its action pending. Without
    // this reset, the program's own selection would be reported as made by the mouse.
    t->pendingAction = TVC_UNKNOWN;
    if (!item) {
        t->clearSelection();
        return TRUE;
    }
    QTreeWidgetItem* it = t->Get(item);
    if (!it) return FALSE;
    for (QTreeWidgetItem* p = it->parent(); p; p = p->parent()) p->setExpanded(true);
    t->setCurrentItem(it);
    // If both calls signal a change, ReportTreeSelection drops the second, because the handle then
    // equals lastSelected.
    it->setSelected(true);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    // Toggle depends on the present state: on an open item it gives false and collapses it. Codes
    // other than expand and toggle collapse too.
    const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !it->isExpanded());
    // Expanding by the program does not notify, as on Windows.
    const platform::detail::Mute mute(m_hWnd);
    it->setExpanded(expand);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    {
        // The parents are opened while muted, so scrollToItem has nothing left to open and the
        // parent window hears nothing.
        const platform::detail::Mute mute(m_hWnd);
        for (QTreeWidgetItem* p = it->parent(); p; p = p->parent()) p->setExpanded(true);
    }
    t->scrollToItem(it);
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    return it ? platform::detail::FromQ(it->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    it->setText(0, platform::detail::ToQ(text));
    return TRUE;
}

// An unknown item gives 0, the same as an item whose data is 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    return it ? static_cast<DWORD_PTR>(it->data(0, Qt::UserRole).value<qlonglong>()) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    it->setData(0, Qt::UserRole, static_cast<qlonglong>(data));
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    return it && it->checkState(0) == Qt::Checked;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    it->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// Puts the state together from several places: Qt for selection and expansion, the drop target
// field, and the bold role.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return 0;
    UINT s = 0;
    if (it->isSelected()) s |= TVIS_SELECTED;
    if (it->isExpanded()) s |= TVIS_EXPANDED;
    if (t->dropTarget == item) s |= TVIS_DROPHILITED;
    if (it->data(0, platform::detail::kBoldRole).toBool()) s |= TVIS_BOLD;
    // The check box is reported as a state image index from bit 12 up: 1 (0x1000) for unchecked, 2
    // (0x2000) for checked.
    if (GetStyle() & TVS_CHECKBOXES) s |= (it->checkState(0) == Qt::Checked ? 2u : 1u) << 12;
    return s & mask;
}

// Only the states named in mask are touched. Expansion and selection go through Expand and
// SelectItem, so their notification rules apply here as well.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    if (mask & TVIS_BOLD) {
        QFont f = it->font(0);
        f.setBold(state & TVIS_BOLD);
        it->setFont(0, f);
        // Recorded apart from the font, so SetItemLook can restore bold after replacing the font.
        it->setData(0, platform::detail::kBoldRole, (state & TVIS_BOLD) != 0);
    }
    if (mask & TVIS_EXPANDED) Expand(item, (state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
    if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED)) SelectItem(item);
    if (mask & TVIS_STATEIMAGEMASK) it->setCheckState(0, ((state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    image = it->data(0, platform::detail::kImageRole).toInt();
    selectedImage = it->data(0, platform::detail::kSelImageRole).toInt();
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    it->setData(0, platform::detail::kImageRole, image);
    it->setData(0, platform::detail::kSelImageRole, selectedImage);
    platform::detail::ShowIcon(t, it);
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it || !rect) return FALSE;
    QRect r = t->visualItemRect(it);
    if (r.isEmpty()) return FALSE;  // inside a collapsed parent
    // The left edge is set first because setLeft keeps the right edge. In the other order, an item
    // indented by 40 in a 300 pixel viewport would come out 340 wide.
    if (!textOnly) r.setLeft(0), r.setWidth(t->viewport()->width());
    else r.setWidth(std::min(r.width(), t->fontMetrics().horizontalAdvance(it->text(0)) + 6));
    // The right and bottom written next are exclusive, as in Win32, so they are computed from
    // width and height rather than from QRect's inclusive edges.
    const QPoint tl = t->viewport()->mapTo(platform::detail::WidgetOf(m_hWnd), r.topLeft());
    *rect = RECT{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const {
    TreeView* t = TreeOf(m_hWnd);
    // Set before the early returns, so a miss still leaves a defined value.
    if (flags) *flags = TVHT_NOWHERE;
    if (!t) return nullptr;
    const QPoint vp = t->viewport()->mapFrom(platform::detail::WidgetOf(m_hWnd), QPoint(pt.x, pt.y));
    QTreeWidgetItem* it = t->viewport()->rect().contains(vp) ? t->itemAt(vp) : nullptr;
    if (!it) return nullptr;
    if (flags) {
        const QRect r = t->visualItemRect(it);
        // Uses the same 6 pixel allowance as GetItemRect. With the row starting at 40 and a text
        // 50 wide, x up to 96 counts as label and 97 as right of it.
        const int textRight = r.left() + t->fontMetrics().horizontalAdvance(it->text(0)) + 6;
        *flags = vp.x() < r.left() ? TVHT_ONITEMINDENT : vp.x() <= textRight ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    }
    return TreeView::Handle(it);
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return FALSE;
    if (!item || item == TVI_ROOT) {
        t->sortItems(0, Qt::AscendingOrder);
        return TRUE;
    }
    QTreeWidgetItem* it = t->Get(item);
    if (!it) return FALSE;
    it->sortChildren(0, Qt::AscendingOrder);
    return TRUE;
}

// Takes the children out, sorts them by the caller's comparison of their lParam values and puts
// them back. The items themselves survive, so their handles stay valid.
BOOL CTreeCtrl::SortChildrenCB(const TVSORTCB* sort) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t || !sort || !sort->lpfnCompare) return FALSE;
    QTreeWidgetItem* p = (sort->hParent && sort->hParent != TVI_ROOT) ? t->Get(sort->hParent) : nullptr;
    if (sort->hParent && sort->hParent != TVI_ROOT && !p) return FALSE;
    const platform::detail::Mute mute(m_hWnd);
    QList<QTreeWidgetItem*> kids = p ? p->takeChildren() : QList<QTreeWidgetItem*>();
    if (!p)
        while (t->topLevelItemCount() > 0) kids.push_back(t->takeTopLevelItem(0));
    // Stable, so children the callback calls equal keep their present order.
    std::stable_sort(kids.begin(), kids.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return sort->lpfnCompare(static_cast<LPARAM>(a->data(0, Qt::UserRole).value<qlonglong>()),
                                 static_cast<LPARAM>(b->data(0, Qt::UserRole).value<qlonglong>()), sort->lParam) < 0;
    });
    if (p) p->addChildren(kids);
    else t->addTopLevelItems(kids);
    return TRUE;
}

// Returns the list that was in the slot, or null for a slot outside 0 to 2. The pointer is kept
// and used for later icon updates, so the list must stay alive while it is set.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t || which < 0 || which > 2) return nullptr;
    CImageList* old = t->images[which];
    t->images[which] = list;
    for (auto& [id, it] : t->items) platform::detail::ShowIcon(t, it);
    return old;
}

// Returns the previous colour, which is CLR_DEFAULT on the first call. The palette is copied and
// changed in one role, so the other colours stay.
COLORREF CTreeCtrl::SetBkColor(COLORREF c) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return CLR_DEFAULT;
    const COLORREF old = t->bk;
    t->bk = c;
    QPalette p = t->palette();
    p.setColor(QPalette::Base, platform::gdi::ToQColor(c));
    t->setPalette(p);
    return old;
}

BOOL CTreeCtrl::SetItemLook(HTREEITEM item, COLORREF colour, const LOGFONTW* font) {
    TreeView* t = TreeOf(m_hWnd);
    QTreeWidgetItem* it = t ? t->Get(item) : nullptr;
    if (!it) return FALSE;
    // An empty value removes the item's own colour, so the tree's text colour shows again.
    if (colour == CLR_DEFAULT || colour == static_cast<COLORREF>(-1)) it->setData(0, Qt::ForegroundRole, QVariant());
    else it->setForeground(0, QBrush(platform::gdi::ToQColor(colour)));
    QFont f = font ? platform::gdi::MakeQFont(*font) : t->font();
    // setFont replaces the whole font, so bold is put back from its role.
    f.setBold(it->data(0, platform::detail::kBoldRole).toBool());
    it->setFont(0, f);
    return TRUE;
}

COLORREF CTreeCtrl::SetTextColor(COLORREF c) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return CLR_DEFAULT;
    const COLORREF old = t->text;
    t->text = c;
    QPalette p = t->palette();
    p.setColor(QPalette::Text, platform::gdi::ToQColor(c));
    t->setPalette(p);
    return old;
}

SHORT CTreeCtrl::SetItemHeight(SHORT height) {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return 0;
    // Read before the field is overwritten, because GetItemHeight answers from that field.
    const SHORT old = GetItemHeight();
    t->itemHeight = height;
    t->setStyleSheet(QString("QTreeView::item { height: %1px; }").arg(height));
    return old;
}

// Prefers the height that was set, then the measured first row. In an empty tree it estimates from
// the font: a font 16 high gives 18.
SHORT CTreeCtrl::GetItemHeight() const {
    TreeView* t = TreeOf(m_hWnd);
    if (!t) return 0;
    if (t->itemHeight > 0) return static_cast<SHORT>(t->itemHeight);
    return static_cast<SHORT>(t->topLevelItemCount() ? t->visualItemRect(t->topLevelItem(0)).height() : t->fontMetrics().height() + 2);
}
