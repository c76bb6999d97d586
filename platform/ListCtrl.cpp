/*
 * Runs a Win32 report list on a QTreeWidget whose top-level items are the rows. MakeListView
 * builds the tree and turns Qt signals and window messages into LVN_ and NM_ notifications, while
 * ListDelegate asks the parent for colours or for the drawing of whole rows. CListCtrl's methods
 * mostly skip messages: they look the view up from the handle and work on it directly. Both sides
 * share the item roles on column 0 (UserRole for the lParam, UserRole + 1 for the image index) and
 * the state in ListView, where selectedBefore must not keep a pointer to a deleted row.
 */
#include "platform/ListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "platform/Dc.h"
#include "platform/MessageQueue.h"
#include "platform/OwnerDraw.h"
#include "platform/qt/DcOnImage.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

// Holds what the tree itself has no place for: the handle, the extended style, the image lists and
// the selection last reported.
class ListView : public QTreeWidget {
public:
    explicit ListView(HWND h) : hwnd(h) {}
    HWND hwnd;
    DWORD exStyle = 0;
    // Indexed by the which argument of SetImageList. The lists are borrowed: they are never
    // deleted here, so they must live as long as they are set.
    CImageList* images[3] = {nullptr, nullptr, nullptr};
    // The selection as ReportSelection last saw it. These are bare pointers, so a row has to leave
    // this list before it is deleted.
    std::vector<QTreeWidgetItem*> selectedBefore;
};

// Null when the handle has no widget or belongs to another kind of control; the callers test for
// that before using the view.
ListView* ViewOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<ListView*>(w->Inner()) : nullptr;
}

// Accepts a null view as well as a bad index, so callers can pass the result of ViewOf straight
// in.
QTreeWidgetItem* ItemAt(ListView* v, int i) {
    return v && i >= 0 && i < v->topLevelItemCount() ? v->topLevelItem(i) : nullptr;
}

// Host client coordinates <-> the tree's viewport.
QPoint ToViewport(HWND h, ListView* v, POINT p) {
    // The viewport begins below the header and inside any frame, so the two systems differ by
    // those sizes.
    WndWidget* w = WidgetOf(h);
    return v->viewport()->mapFrom(w, QPoint(p.x, p.y));
}
RECT FromViewport(HWND h, ListView* v, const QRect& r) {
    WndWidget* w = WidgetOf(h);
    const QPoint tl = v->viewport()->mapTo(w, r.topLeft());
    return RECT{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
}

// Tells the parent about one row's state change. The row's lParam is filled in if the row still
// exists and stays 0 otherwise.
void SendItemChanged(HWND h, int item, UINT oldState, UINT newState) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = 0;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    if (ListView* v = ViewOf(h))
        if (QTreeWidgetItem* it = ItemAt(v, item)) nm.lParam = static_cast<LPARAM>(it->data(0, Qt::UserRole).value<qlonglong>());
    NotifyParent(h, LVN_ITEMCHANGED, &nm.hdr);
}

// Reports each item whose selection changed since the last report, in item order.
void ReportSelection(HWND h) {
    ListView* v = ViewOf(h);
    if (!v) return;
    std::vector<QTreeWidgetItem*> now;
    for (QTreeWidgetItem* it : v->selectedItems()) now.push_back(it);
    std::vector<std::pair<int, bool>> changes;
    for (QTreeWidgetItem* it : v->selectedBefore)
        if (std::find(now.begin(), now.end(), it) == now.end()) {
            // An item that is no longer in the tree has index -1 and is left out of the report.
            const int i = v->indexOfTopLevelItem(it);
            if (i >= 0) changes.push_back({i, false});
        }
    for (QTreeWidgetItem* it : now)
        if (std::find(v->selectedBefore.begin(), v->selectedBefore.end(), it) == v->selectedBefore.end())
            changes.push_back({v->indexOfTopLevelItem(it), true});
    // Stored before anything is sent, so that if a handler changes the selection, the nested
    // report compares with the new state and does not repeat these changes.
    v->selectedBefore = now;
    // Pairs sort by row first. When the selection moves from row 5 to row 2, the list {5, false},
    // {2, true} is sent as 2 selected, then 5 cleared.
    std::sort(changes.begin(), changes.end());
    for (auto [i, sel] : changes) {
        // A handler may have destroyed the window; the remaining changes are then dropped.
        if (!IsWindow(h)) return;
        SendItemChanged(h, i, sel ? 0 : LVIS_SELECTED, sel ? LVIS_SELECTED : 0);
    }
}

// Builds the notification from what lies under the point at the time of sending; empty space gives
// item -1. A double click on a row sends LVN_ITEMACTIVATE as well, provided the window survived
// the first notification.
void SendMouseNotify(HWND h, UINT code, POINT client) {
    ListView* v = ViewOf(h);
    if (!v) return;
    NMITEMACTIVATE nm{};
    const QPoint vp = ToViewport(h, v, client);
    QTreeWidgetItem* it = v->itemAt(vp);
    nm.iItem = it ? v->indexOfTopLevelItem(it) : -1;
    nm.iSubItem = it ? v->columnAt(vp.x()) : 0;
    nm.ptAction = client;
    NotifyParent(h, code, &nm.hdr);
    if (code == NM_DBLCLK && nm.iItem >= 0 && IsWindow(h)) {
        NMITEMACTIVATE act = nm;
        NotifyParent(h, LVN_ITEMACTIVATE, &act.hdr);
    }
}

// The small image list gives the icons of report rows.
void ShowIcon(ListView* v, QTreeWidgetItem* it) {
    // A row that was never given an image index has an invalid variant here and gets an empty
    // icon.
    const QVariant image = it->data(0, Qt::UserRole + 1);
    it->setIcon(0, image.isValid() ? ImageListIcon(v->images[1], image.toInt()) : QIcon());
}

// Colours the parent gives rows and cells through NM_CUSTOMDRAW, and rows it draws itself
// (LVS_OWNERDRAWFIXED, WM_DRAWITEM).
class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(ListView* v) : QStyledItemDelegate(v), m_view(v) {}

    // Qt paints cell by cell, so the custom draw stages are run for each cell: CDDS_PREPAINT, then
    // the item stage and the subitem stage, each only if the answer before asked for it. One
    // struct goes through all of them, so a colour set at the item stage holds unless the subitem
    // stage changes it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        WndState* st = StateOf(m_view->hwnd);
        if (!st || !IsWindow(st->parent)) return;
        if (st->style & LVS_OWNERDRAWFIXED) {
            // The parent draws the whole row in one go, so column 0 triggers it and the other
            // columns paint nothing.
            if (index.column() == 0) OwnerDraw(painter, option, index, st);
            return;
        }
        QStyleOptionViewItem opt = option;
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index.row());
        cd.nmcd.uItemState = (option.state & QStyle::State_Selected) ? CDIS_SELECTED : 0;
        // Read from column 0 whichever cell is painted, because that is where the row's data is
        // stored.
        cd.nmcd.lItemlParam = static_cast<LPARAM>(m_view->model()->index(index.row(), 0).data(Qt::UserRole).value<qlonglong>());
        // CLR_DEFAULT marks a colour the parent has not set; the tests below leave such a colour
        // to Qt.
        cd.clrText = CLR_DEFAULT;
        cd.clrTextBk = CLR_DEFAULT;
        cd.iSubItem = index.column();
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        const LRESULT pre = NotifyParent(m_view->hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        if (pre & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            LRESULT r = NotifyParent(m_view->hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
            if (r & CDRF_NOTIFYSUBITEMDRAW) {
                cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
                r = NotifyParent(m_view->hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
            }
            // The last answer decides: the subitem stage's if it was asked for, otherwise the item
            // stage's.
            if (r & CDRF_SKIPDEFAULT) return;
            // A selected row keeps the selection background; the parent's colour would be lost
            // beneath it.
            if (cd.clrTextBk != CLR_DEFAULT && cd.clrTextBk != CLR_NONE && !(option.state & QStyle::State_Selected))
                painter->fillRect(option.rect, gdi::ToQColor(cd.clrTextBk));
            // Set for both palette roles, so the parent's text colour also shows in selected rows.
            if (cd.clrText != CLR_DEFAULT) {
                opt.palette.setColor(QPalette::Text, gdi::ToQColor(cd.clrText));
                opt.palette.setColor(QPalette::HighlightedText, gdi::ToQColor(cd.clrText));
            }
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    void OwnerDraw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, WndState* st) const {
        // The whole row, in the list's client coordinates.
        QRect r = option.rect;
        // setLeft moves only the left edge and so alters the width, which is why the width is set
        // after it. A cell at x = -30 in a scrolled list becomes x = 0 with the viewport's full
        // width.
        r.setLeft(0);
        r.setWidth(m_view->viewport()->width());
        QImage img(r.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        // The parent works in host coordinates and the painter in the viewport's. With a 25 pixel
        // header and no frame, a row at viewport y 20 has rc.top 45; the image is still drawn back
        // at r, y 20.
        const RECT rc = FromViewport(m_view->hwnd, m_view, r);
        // DC coordinates are the list's client area: shifted so rcItem lands on the image.
        CDC dc;
        qt::AttachDcToImage(dc, &img, QPoint(-rc.left, -rc.top));
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = st->id;
        dis.itemID = static_cast<UINT>(index.row());
        dis.itemAction = ODA_DRAWENTIRE;
        if (option.state & QStyle::State_Selected) dis.itemState |= ODS_SELECTED;
        dis.hwndItem = m_view->hwnd;
        dis.hDC = dc.m_hDC;
        dis.rcItem = rc;
        dis.itemData = static_cast<ULONG_PTR>(index.data(Qt::UserRole).value<qlonglong>());
        ::SendMessage(st->parent, WM_DRAWITEM, st->id, reinterpret_cast<LPARAM>(&dis));
        qt::DetachDcFromImage(dc);
        painter->drawImage(r.topLeft(), img);
    }

    ListView* m_view;
};

// The first row after start that meets both conditions the flags ask for, or simply the next row
// without them. A start of -1 begins at row 0. With rows 1 and 4 selected, start 1 gives 4 and
// start 4 gives -1.
int NextItem(ListView* v, int start, int flags) {
    const int n = v->topLevelItemCount();
    for (int i = std::max(start + 1, 0); i < n; ++i) {
        QTreeWidgetItem* it = v->topLevelItem(i);
        if ((flags & LVNI_SELECTED) && !it->isSelected()) continue;
        if ((flags & LVNI_FOCUSED) && v->currentItem() != it) continue;
        return i;
    }
    return -1;
}

}  // namespace

// Shapes the tree into a flat list: no expanding, whole rows selected, no editing in place. The
// handlers capture the handle and look the view up when they run.
WndWidget* MakeListView(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    auto* v = new ListView(hwnd);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    // QTreeWidget starts with one column, while this list has none until InsertColumn adds it.
    v->setColumnCount(0);
    v->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    v->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    // A tree stretches its last column by default, which would override the width set for that
    // column.
    v->header()->setStretchLastSection(false);
    v->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setFocusPolicy(Qt::StrongFocus);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!(st->exStyle & WS_EX_CLIENTEDGE) && !(style & WS_BORDER)) v->setFrameShape(QFrame::NoFrame);
    v->setItemDelegate(new ListDelegate(v));
    QObject::connect(v, &QTreeWidget::itemSelectionChanged, v, [hwnd] { ReportSelection(hwnd); });
    QObject::connect(v->header(), &QHeaderView::sectionClicked, v, [hwnd](int col) {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = col;
        NotifyParent(hwnd, LVN_COLUMNCLICK, &nm.hdr);
    });
    // Mouse and key messages only cause notifications here and stay unhandled, so the tree can
    // still act on them. Common messages and WM_GETDLGCODE are answered in full.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        handled = false;
        LRESULT r = 0;
        if (CommonControlMessage(hwnd, m, w, l, r)) {
            handled = true;
            return r;
        }
        ListView* lv = ViewOf(hwnd);
        if (!lv) return 0;
        // Mouse notifications go out after the control has handled the click (selection first).
        const POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        UINT code = 0;
        if (m == WM_LBUTTONUP) code = NM_CLICK;
        if (m == WM_RBUTTONUP) code = NM_RCLICK;
        if (m == WM_LBUTTONDBLCLK) code = NM_DBLCLK;
        // A zero timer fires once control is back in the event loop. With lv as the context
        // object, the call is dropped if the list is destroyed before that.
        if (code) QTimer::singleShot(0, lv, [hwnd, code, pt] { SendMouseNotify(hwnd, code, pt); });
        if (m == WM_KEYDOWN) {
            NMLVKEYDOWN nm{};
            nm.wVKey = static_cast<WORD>(w);
            NotifyParent(hwnd, LVN_KEYDOWN, &nm.hdr);
            // The LVN_KEYDOWN handler may have closed the window, hence the check. Enter activates
            // the focused row; iItem is -1 if no row has the focus.
            if (w == VK_RETURN && IsWindow(hwnd)) {
                NMITEMACTIVATE act{};
                act.iItem = NextItem(lv, -1, LVNI_FOCUSED);
                NotifyParent(hwnd, LVN_ITEMACTIVATE, &act.hdr);
            }
        }
        if (m == WM_GETDLGCODE) {
            handled = true;
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        }
        return 0;
    };
    return MakeHost(hwnd, parent, v, 0);
}

}  // namespace platform::detail

using platform::detail::ItemAt;
using platform::detail::ListView;
using platform::detail::ViewOf;

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"SysListView32", u"", style, rect, parent, id);
}

// Returns the column's final position, or -1 without a view. A col past the end appends and a
// negative one inserts in front.
int CListCtrl::InsertColumn(int col, LPCWSTR heading, int format, int width, int) {
    ListView* v = ViewOf(m_hWnd);
    if (!v) return -1;
    const int n = v->columnCount();
    col = std::clamp(col, 0, n);
    QTreeWidgetItem* header = v->headerItem();
    // Qt has no column insertion: shift the texts of the later columns along.
    v->setColumnCount(n + 1);
    // Runs from the right so that each column is read before it is overwritten. Inserting at 1
    // into three columns copies 2 to 3, then 1 to 2.
    for (int c = n; c > col; --c) {
        header->setText(c, header->text(c - 1));
        header->setData(c, Qt::TextAlignmentRole, header->data(c - 1, Qt::TextAlignmentRole));
        v->setColumnWidth(c, v->columnWidth(c - 1));
        for (int i = 0; i < v->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = v->topLevelItem(i);
            it->setText(c, it->text(c - 1));
            it->setData(c, Qt::TextAlignmentRole, it->data(c - 1, Qt::TextAlignmentRole));
        }
    }
    const Qt::Alignment align = (format & LVCFMT_CENTER) == LVCFMT_CENTER ? Qt::AlignHCenter
                                : (format & LVCFMT_RIGHT)                 ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
    header->setText(col, platform::detail::ToQ(heading));
    header->setData(col, Qt::TextAlignmentRole, QVariant::fromValue(align | Qt::AlignVCenter));
    // After the shift the cells at col still hold their old text, which now also stands one column
    // further right, so they are emptied.
    for (int i = 0; i < v->topLevelItemCount(); ++i) {
        v->topLevelItem(i)->setText(col, QString());
        v->topLevelItem(i)->setData(col, Qt::TextAlignmentRole, QVariant::fromValue(align | Qt::AlignVCenter));
    }
    // A negative width falls back to 60 pixels.
    v->setColumnWidth(col, width >= 0 ? width : 60);
    // Remembered under the column's number for rows added later; InsertItem reads it back.
    v->setProperty(("kvzAlign" + std::to_string(col)).c_str(), static_cast<int>(align));
    return col;
}

BOOL CListCtrl::DeleteColumn(int col) {
    ListView* v = ViewOf(m_hWnd);
    if (!v || col < 0 || col >= v->columnCount()) return FALSE;
    const int n = v->columnCount();
    QTreeWidgetItem* header = v->headerItem();
    // Runs from the left, for the same reason InsertColumn runs from the right. Deleting 1 of four
    // columns copies 2 to 1, then 3 to 2, and the last column is cut off below.
    for (int c = col; c < n - 1; ++c) {
        header->setText(c, header->text(c + 1));
        v->setColumnWidth(c, v->columnWidth(c + 1));
        for (int i = 0; i < v->topLevelItemCount(); ++i) v->topLevelItem(i)->setText(c, v->topLevelItem(i)->text(c + 1));
    }
    v->setColumnCount(n - 1);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    ListView* v = ViewOf(m_hWnd);
    return v ? v->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int width) {
    ListView* v = ViewOf(m_hWnd);
    if (!v || col < 0 || col >= v->columnCount()) return FALSE;
    // The two special widths are negative, so they are tested before the clamp to 0. Both size the
    // column to its contents.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) v->resizeColumnToContents(col);
    else v->setColumnWidth(col, std::max(width, 0));
    return TRUE;
}

int CListCtrl::GetColumnWidth(int col) const {
    ListView* v = ViewOf(m_hWnd);
    return v && col >= 0 && col < v->columnCount() ? v->columnWidth(col) : 0;
}

BOOL CListCtrl::SetColumnText(int col, LPCWSTR heading) {
    ListView* v = ViewOf(m_hWnd);
    if (!v || col < 0 || col >= v->columnCount()) return FALSE;
    v->headerItem()->setText(col, platform::detail::ToQ(heading));
    return TRUE;
}

int CListCtrl::InsertItem(int item, LPCWSTR text) { return InsertItem(item, text, -1); }

// A negative image leaves LVIF_IMAGE out of the mask, so no image index is stored.
int CListCtrl::InsertItem(int item, LPCWSTR text, int image) {
    LVITEM lv{};
    lv.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
    lv.iItem = item;
    lv.pszText = const_cast<LPWSTR>(text);
    lv.iImage = image;
    return InsertItem(&lv);
}

// The other overloads end here. The row is filled in completely before it joins the tree, and the
// result is the position it really got, which a sorted list may choose itself.
int CListCtrl::InsertItem(const LVITEM* item) {
    ListView* v = ViewOf(m_hWnd);
    if (!v || !item) return -1;
    const int n = v->topLevelItemCount();
    // A negative position or one past the end appends.
    int at = item->iItem < 0 || item->iItem > n ? n : item->iItem;
    auto* it = new QTreeWidgetItem;
    // Gives the new cells the alignment InsertColumn recorded for their columns.
    for (int c = 0; c < v->columnCount(); ++c) {
        const QVariant a = v->property(("kvzAlign" + std::to_string(c)).c_str());
        if (a.isValid()) it->setData(c, Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(a.toInt()) | Qt::AlignVCenter));
    }
    if (item->mask & LVIF_TEXT) it->setText(0, platform::detail::ToQ(item->pszText));
    if (item->mask & LVIF_PARAM) it->setData(0, Qt::UserRole, static_cast<qlonglong>(item->lParam));
    if (item->mask & LVIF_IMAGE) {
        it->setData(0, Qt::UserRole + 1, item->iImage);
        platform::detail::ShowIcon(v, it);
    }
    // Gives the row a check state, without which Qt would draw no box for it.
    if (v->exStyle & LVS_EX_CHECKBOXES) it->setCheckState(0, Qt::Unchecked);
    // In a sorted list the requested position is ignored. The row goes behind those with an equal
    // text, ignoring case.
    if (GetStyle() & LVS_SORTASCENDING) {
        at = 0;
        while (at < n && QString::compare(v->topLevelItem(at)->text(0), it->text(0), Qt::CaseInsensitive) <= 0) ++at;
    }
    {
        const platform::detail::Mute mute(m_hWnd);
        v->insertTopLevelItem(at, it);
    }
    // Has to follow the insertion: SetItemState finds the row by its index, and an item outside a
    // tree cannot be selected. The guard's block has ended by then.
    if ((item->mask & LVIF_STATE) && (item->stateMask & LVIS_SELECTED)) SetItemState(at, item->state, item->stateMask);
    return at;
}

BOOL CListCtrl::DeleteItem(int item) {
    ListView* v = ViewOf(m_hWnd);
    QTreeWidgetItem* it = ItemAt(v, item);
    if (!it) return FALSE;
    const bool wasSelected = it->isSelected();
    auto& before = v->selectedBefore;
    // Taken out while the pointer is still valid; otherwise ReportSelection would later handle a
    // freed item, or mistake a new row at the same address for it.
    before.erase(std::remove(before.begin(), before.end(), it), before.end());
    {
        const platform::detail::Mute mute(m_hWnd);
        // takeTopLevelItem only unlinks the row, so it must be deleted here.
        delete v->takeTopLevelItem(item);
    }
    (void)wasSelected;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ListView* v = ViewOf(m_hWnd);
    if (!v) return FALSE;
    const platform::detail::Mute mute(m_hWnd);
    // Emptied before clear() frees the rows these pointers refer to.
    v->selectedBefore.clear();
    v->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ListView* v = ViewOf(m_hWnd);
    return v ? v->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
    ListView* v = ViewOf(m_hWnd);
    QTreeWidgetItem* it = ItemAt(v, item);
    // Column 0 is accepted even while the list has no columns.
    if (!it || subItem < 0 || subItem >= std::max(v->columnCount(), 1)) return FALSE;
    it->setText(subItem, platform::detail::ToQ(text));
    return TRUE;
}

// A missing row gives the same empty string as an empty cell.
CString CListCtrl::GetItemText(int item, int subItem) const {
    QTreeWidgetItem* it = ItemAt(ViewOf(m_hWnd), item);
    return it ? platform::detail::FromQ(it->text(subItem)) : CString();
}

int CListCtrl::GetItemText(int item, int subItem, LPWSTR buffer, int max) const {
    QTreeWidgetItem* it = ItemAt(ViewOf(m_hWnd), item);
    if (!it) {
        // A missing row still leaves a terminated, empty string in the caller's buffer.
        if (buffer && max > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<int>(platform::detail::CopyOut(it->text(subItem), static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    QTreeWidgetItem* it = ItemAt(ViewOf(m_hWnd), item);
    if (!it) return FALSE;
    it->setData(0, Qt::UserRole, static_cast<qlonglong>(data));
    return TRUE;
}

// 0 means either that there is no such row or that its data is 0 or was never set.
DWORD_PTR CListCtrl::GetItemData(int item) const {
    QTreeWidgetItem* it = ItemAt(ViewOf(m_hWnd), item);
    return it ? static_cast<DWORD_PTR>(it->data(0, Qt::UserRole).value<qlonglong>()) : 0;
}

// Changes only the state bits named in mask. A negative item applies them to all rows, and a row
// that does not exist gives FALSE.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    ListView* v = ViewOf(m_hWnd);
    if (!v) return FALSE;
    const int first = item < 0 ? 0 : item;
    const int last = item < 0 ? v->topLevelItemCount() - 1 : item;
    if (item >= 0 && !ItemAt(v, item)) return FALSE;
    for (int i = first; i <= last; ++i) {
        QTreeWidgetItem* it = v->topLevelItem(i);
        if (mask & LVIS_SELECTED) {
            // Drops the earlier selection first. Applied to all rows of a single selection list,
            // this leaves the last one selected.
            if ((state & LVIS_SELECTED) && v->selectionMode() == QAbstractItemView::SingleSelection) v->clearSelection();
            it->setSelected(state & LVIS_SELECTED);
        }
        // NoUpdate moves the focus without touching the selection. A request to take the focus
        // away does nothing.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            v->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
        // The state image number sits above bit 12: 0x2000 is 2, checked; 0x1000 is 1, unchecked.
        if (mask & LVIS_STATEIMAGEMASK) it->setCheckState(0, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ListView* v = ViewOf(m_hWnd);
    QTreeWidgetItem* it = ItemAt(v, item);
    if (!it) return 0;
    UINT s = 0;
    if (it->isSelected()) s |= LVIS_SELECTED;
    if (v->currentItem() == it) s |= LVIS_FOCUSED;
    // Uses the coding SetItemState reads, 0x2000 for checked and 0x1000 for unchecked; without the
    // checkbox style these bits stay 0.
    if (v->exStyle & LVS_EX_CHECKBOXES) s |= (it->checkState(0) == Qt::Checked ? 2u : 1u) << 12;
    return s & mask;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
    QTreeWidgetItem* it = ItemAt(ViewOf(m_hWnd), item);
    if (!it) return FALSE;
    it->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CListCtrl::GetCheck(int item) const {
    QTreeWidgetItem* it = ItemAt(ViewOf(m_hWnd), item);
    return it && it->checkState(0) == Qt::Checked;
}

UINT CListCtrl::GetSelectedCount() const {
    ListView* v = ViewOf(m_hWnd);
    return v ? static_cast<UINT>(v->selectedItems().size()) : 0;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    ListView* v = ViewOf(m_hWnd);
    return v ? platform::detail::NextItem(v, start, flags) : -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    // A position is the row index plus 1, so row 0 becomes 1 and null is left to mean the end.
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(i + 1));
}

// Returns the row pos stands for and moves pos on to the next selected one. With rows 2 and 5
// selected, pos 3 returns 2 and becomes 6, then 6 returns 5 and becomes null. The search runs at
// each call, so it sees selection changes made inside the caller's loop. A null pos returns -1.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(next + 1));
    return i;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    ListView* v = ViewOf(m_hWnd);
    QTreeWidgetItem* it = ItemAt(v, item);
    if (!it) return FALSE;
    v->scrollToItem(it);
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    ListView* v = ViewOf(m_hWnd);
    if (!v) return 0;
    QTreeWidgetItem* it = v->itemAt(QPoint(1, 1));
    return it ? v->indexOfTopLevelItem(it) : 0;
}

int CListCtrl::GetCountPerPage() const {
    ListView* v = ViewOf(m_hWnd);
    if (!v) return 0;
    // An empty list estimates the row height from the font. The division below counts whole rows:
    // 205 pixels at 20 a row give 10.
    const int row = v->topLevelItemCount() > 0 ? v->visualItemRect(v->topLevelItem(0)).height() : v->fontMetrics().height() + 4;
    return row > 0 ? v->viewport()->height() / row : 0;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
    ListView* v = ViewOf(m_hWnd);
    QTreeWidgetItem* it = ItemAt(v, item);
    if (!it || !rect) return FALSE;
    QRect r = v->visualItemRect(it);
    // LVIR_LABEL narrows the rectangle to column 0; other codes keep the rectangle of the whole
    // row.
    if (code == static_cast<UINT>(LVIR_LABEL)) r.setWidth(v->columnWidth(0));
    *rect = platform::detail::FromViewport(m_hWnd, v, r);
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int, CRect& rect) const {
    ListView* v = ViewOf(m_hWnd);
    QTreeWidgetItem* it = ItemAt(v, item);
    if (!it || subItem < 0 || subItem >= v->columnCount()) return FALSE;
    QRect r = v->visualItemRect(it);
    // The row gives top and height, the column gives left and width. The position allows for
    // horizontal scrolling, so it can be negative. As in OwnerDraw, the width has to be set last.
    r.setLeft(v->columnViewportPosition(subItem));
    r.setWidth(v->columnWidth(subItem));
    rect = CRect(platform::detail::FromViewport(m_hWnd, v, r));
    return TRUE;
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    const int i = HitTest(&info);
    if (flags) *flags = info.flags;
    return i;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
    ListView* v = ViewOf(m_hWnd);
    if (!v || !info) return -1;
    const QPoint vp = platform::detail::ToViewport(m_hWnd, v, info->pt);
    // A point over the header maps to a negative viewport y; the rectangle test keeps it from
    // hitting a row.
    QTreeWidgetItem* it = v->viewport()->rect().contains(vp) ? v->itemAt(vp) : nullptr;
    info->iItem = it ? v->indexOfTopLevelItem(it) : -1;
    // columnAt answers -1 for no column, which is turned into 0.
    info->iSubItem = it ? std::max(v->columnAt(vp.x()), 0) : 0;
    info->flags = it ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return info->iItem;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const { return HitTest(info); }

// Takes the rows out, sorts them and puts them back. The caller's function sees the rows' lParam
// values, not their indexes, and a negative result puts the first one ahead. Rows that compare
// equal keep their order. The function must order rows consistently, as std::stable_sort requires.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    ListView* v = ViewOf(m_hWnd);
    if (!v || !compare) return FALSE;
    const platform::detail::Mute mute(m_hWnd);
    std::vector<QTreeWidgetItem*> items;
    while (v->topLevelItemCount() > 0) items.push_back(v->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(static_cast<LPARAM>(a->data(0, Qt::UserRole).value<qlonglong>()),
                       static_cast<LPARAM>(b->data(0, Qt::UserRole).value<qlonglong>()), static_cast<LPARAM>(data)) < 0;
    });
    // Rows lose their selection when they leave the tree, so it is set again from the last
    // reported one. The pointers still hold, since no row is deleted here.
    const auto selected = v->selectedBefore;
    for (QTreeWidgetItem* it : items) v->addTopLevelItem(it);
    for (QTreeWidgetItem* it : selected) it->setSelected(true);
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    ListView* v = ViewOf(m_hWnd);
    if (!v) return 0;
    const DWORD old = v->exStyle;
    v->exStyle = exStyle;
    // Acts only when the checkbox bit changes, so setting the same style again keeps the ticks.
    // Switching it on gives each row an unchecked box; switching it off removes the check state,
    // because Qt draws a box wherever one is stored.
    if ((exStyle ^ old) & LVS_EX_CHECKBOXES)
        for (int i = 0; i < v->topLevelItemCount(); ++i) {
            if (exStyle & LVS_EX_CHECKBOXES) v->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            else v->topLevelItem(i)->setData(0, Qt::CheckStateRole, QVariant());
        }
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    ListView* v = ViewOf(m_hWnd);
    return v ? v->exStyle : 0;
}

namespace {
// Works on a copy of the view's palette, so the colours of the other roles are kept.
BOOL SetRole(HWND h, QPalette::ColorRole role, COLORREF c) {
    ListView* v = ViewOf(h);
    if (!v) return FALSE;
    QPalette p = v->palette();
    p.setColor(role, platform::gdi::ToQColor(c));
    v->setPalette(p);
    return TRUE;
}
}  // namespace

BOOL CListCtrl::SetBkColor(COLORREF c) { return SetRole(m_hWnd, QPalette::Base, c); }
BOOL CListCtrl::SetTextColor(COLORREF c) { return SetRole(m_hWnd, QPalette::Text, c); }
// CLR_NONE asks for no text background, so nothing changes. Any other colour goes to the role
// SetBkColor uses, and the later call wins.
BOOL CListCtrl::SetTextBkColor(COLORREF c) { return c == CLR_NONE ? TRUE : SetRole(m_hWnd, QPalette::Base, c); }

// Hands back the list set before, or null. The rows' icons are built again from their stored image
// indexes.
CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
    ListView* v = ViewOf(m_hWnd);
    if (!v || which < 0 || which > 2) return nullptr;
    CImageList* old = v->images[which];
    v->images[which] = list;
    for (int i = 0; i < v->topLevelItemCount(); ++i) platform::detail::ShowIcon(v, v->topLevelItem(i));
    return old;
}

// The row range is not used; the whole control is invalidated.
BOOL CListCtrl::RedrawItems(int, int) {
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::Update(int) {
    Invalidate();
    return TRUE;
}
