/*
 * Builds the tab control from a QTabBar above a framed panel. When the user picks a tab, Qt
 * switches first; the currentChanged handler then asks the parent with TCN_SELCHANGING and either
 * puts the old tab back or sends TCN_SELCHANGE. The CTabCtrl methods work on the bar directly, not
 * through messages, and hold a Mute while they insert, remove or select tabs, so the parent is not
 * asked about the program's own changes. After such a change they record the selection in shown,
 * the tab a refusal returns to.
 */
#include "platform/TabCtrl.h"

#include <QFrame>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

class TabArea : public QWidget {
public:
    explicit TabArea(HWND h) : hwnd(h) {
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        bar = new QTabBar;
        bar->setDrawBase(false);
        bar->setExpanding(false);
        bar->setFocusPolicy(Qt::TabFocus);
        auto* panel = new QFrame;
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        lay->addWidget(bar);
        lay->addWidget(panel, 1);
    }
    HWND hwnd;
    QTabBar* bar;
    int shown = -1;   // the tab the program last saw selected
    // True only while a refused change is undone: setCurrentIndex emits currentChanged again, and
    // the parent would be asked about the way back too.
    bool vetoing = false;
};

TabArea* AreaOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<TabArea*>(w->Inner()) : nullptr;
}

// Geometry questions need the strip laid out even before the window was first shown.
TabArea* LaidOut(HWND h) {
    TabArea* a = AreaOf(h);
    // Runs a pending layout at once; otherwise positions could still be those from before the bar
    // was placed.
    if (a && a->layout()) a->layout()->activate();
    return a;
}

}  // namespace

WndWidget* MakeTabControl(HWND hwnd, QWidget* parent, WndState* st) {
    auto* area = new TabArea(hwnd);
    QObject::connect(area->bar, &QTabBar::currentChanged, area, [hwnd, area](int index) {
        if (area->vetoing) return;
        WndState* s = StateOf(hwnd);
        // A muted change is only recorded, so that a later refusal returns to the right tab.
        if (!s || s->muteNotify > 0) {
            area->shown = index;
            return;
        }
        NMHDR hdr{};
        if (NotifyParent(hwnd, TCN_SELCHANGING, &hdr) != 0) {
            // The parent keeps the old page.
            area->vetoing = true;
            // If tab 0 was shown and the user clicked tab 2, the bar is already at 2 here and goes
            // back to 0; no TCN_SELCHANGE follows.
            area->bar->setCurrentIndex(area->shown);
            area->vetoing = false;
            return;
        }
        // Set before the parent is told: its handler may call SetCurSel, whose newer value must
        // not be overwritten, or destroy the window.
        area->shown = index;
        NMHDR done{};
        NotifyParent(hwnd, TCN_SELCHANGE, &done);
    });
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        handled = false;
        LRESULT r = 0;
        if (CommonControlMessage(hwnd, m, w, l, r)) {
            handled = true;
            return r;
        }
        if (m == WM_GETDLGCODE) {
            handled = true;
            // Keeps the arrow keys for moving between tabs; a dialog would otherwise use them to
            // move the focus.
            return DLGC_WANTARROWS;
        }
        return 0;
    };
    return MakeHost(hwnd, parent, area, 0);
}

}  // namespace platform::detail

using platform::detail::AreaOf;
using platform::detail::LaidOut;
using platform::detail::TabArea;

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"SysTabControl32", u"", style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int item, LPCWSTR text) { return InsertItem(item, text, 0); }

LONG CTabCtrl::InsertItem(int item, LPCWSTR text, LPARAM param) {
    TabArea* a = AreaOf(m_hWnd);
    if (!a) return -1;
    const platform::detail::Mute mute(m_hWnd);
    // An index out of range is moved to the nearest end: 99 in a bar of three tabs inserts at 3,
    // after the last one. The index actually used is returned.
    const int at = a->bar->insertTab(std::clamp(item, 0, a->bar->count()), platform::detail::ToQ(text));
    a->bar->setTabData(at, static_cast<qlonglong>(param));
    // Qt selects the first tab added to an empty bar, and a tab inserted at or before the current
    // one shifts its index: with tab 1 selected, inserting at 0 makes it 2.
    a->shown = a->bar->currentIndex();
    return at;
}

BOOL CTabCtrl::DeleteItem(int item) {
    TabArea* a = AreaOf(m_hWnd);
    if (!a || item < 0 || item >= a->bar->count()) return FALSE;
    const platform::detail::Mute mute(m_hWnd);
    a->bar->removeTab(item);
    // Removing the selected tab makes Qt choose another, and removing an earlier one lowers the
    // index, so the bar is asked again.
    a->shown = a->bar->currentIndex();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    TabArea* a = AreaOf(m_hWnd);
    if (!a) return FALSE;
    const platform::detail::Mute mute(m_hWnd);
    while (a->bar->count() > 0) a->bar->removeTab(0);
    a->shown = -1;
    return TRUE;
}

int CTabCtrl::GetItemCount() const {
    TabArea* a = AreaOf(m_hWnd);
    return a ? a->bar->count() : 0;
}

int CTabCtrl::GetCurSel() const {
    TabArea* a = AreaOf(m_hWnd);
    return a ? a->bar->currentIndex() : -1;
}

// Returns the previous selection. -1 means either that nothing was selected or that the index was
// refused and nothing changed.
int CTabCtrl::SetCurSel(int item) {
    TabArea* a = AreaOf(m_hWnd);
    if (!a || item < 0 || item >= a->bar->count()) return -1;
    const int old = a->bar->currentIndex();
    const platform::detail::Mute mute(m_hWnd);
    a->bar->setCurrentIndex(item);
    a->shown = item;
    return old;
}

BOOL CTabCtrl::GetItem(int item, TCITEM* info) const {
    TabArea* a = AreaOf(m_hWnd);
    if (!a || !info || item < 0 || item >= a->bar->count()) return FALSE;
    // Text is copied only if the caller asked for it and gave a buffer; cchTextMax is passed on as
    // its size.
    if ((info->mask & TCIF_TEXT) && info->pszText)
        platform::detail::CopyOut(a->bar->tabText(item), static_cast<WPARAM>(info->cchTextMax), reinterpret_cast<LPARAM>(info->pszText));
    if (info->mask & TCIF_PARAM) info->lParam = static_cast<LPARAM>(a->bar->tabData(item).value<qlonglong>());
    return TRUE;
}

BOOL CTabCtrl::SetItem(int item, TCITEM* info) {
    TabArea* a = AreaOf(m_hWnd);
    if (!a || !info || item < 0 || item >= a->bar->count()) return FALSE;
    if (info->mask & TCIF_TEXT) a->bar->setTabText(item, platform::detail::ToQ(info->pszText));
    if (info->mask & TCIF_PARAM) a->bar->setTabData(item, static_cast<qlonglong>(info->lParam));
    return TRUE;
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const {
    TabArea* a = LaidOut(m_hWnd);
    if (!a || !rect || item < 0 || item >= a->bar->count()) return FALSE;
    const QRect r = a->bar->tabRect(item);
    // tabRect is relative to the bar, so the corner is mapped to the control's own window. Right
    // and bottom are then built from width and height, because QRect::right() is one less than the
    // exclusive edge a RECT holds.
    const QPoint tl = a->bar->mapTo(platform::detail::WidgetOf(m_hWnd), r.topLeft());
    *rect = RECT{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
    return TRUE;
}

// Converts between the control's rectangle and the page area inside it; larger goes from page to
// control, and the two directions undo each other.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
    TabArea* a = LaidOut(m_hWnd);
    if (!a || !rect) return;
    // With a bar 24 high, top is 26: a control of 0, 0, 200, 100 has the page area 2, 26, 198, 98.
    const int top = a->bar->sizeHint().height() + 2;
    const int side = 2;
    if (larger) {
        rect->left -= side;
        rect->right += side;
        rect->top -= top;
        rect->bottom += side;
    } else {
        rect->left += side;
        rect->right -= side;
        rect->top += top;
        rect->bottom -= side;
    }
}

int CTabCtrl::HitTest(POINT pt) const {
    TabArea* a = LaidOut(m_hWnd);
    if (!a) return -1;
    // The point is relative to the control's window and is mapped into the bar; tabAt gives -1
    // where there is no tab.
    return a->bar->tabAt(a->bar->mapFrom(platform::detail::WidgetOf(m_hWnd), QPoint(pt.x, pt.y)));
}
