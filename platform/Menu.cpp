/*
 * Keeps Win32-style menus as plain data in a handle table and turns them into Qt menus only when
 * they are shown or rendered. The global functions look a handle up, usually through Locate, and
 * change the items in place; the CMenu methods forward to them. Sub-menus are linked by handle and
 * are destroyed together with the menu that holds them. TrackPopupMenu and GrabMenu both call
 * Fill, which builds a temporary QMenu from the current items, so later changes to the data show
 * up only the next time a menu is built.
 */
#include "platform/Menu.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidgetAction>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/MessageQueue.h"
#include "platform/OwnerDraw.h"
#include "platform/MenuImage.h"
#include "platform/Wnd.h"
#include "platform/qt/DcOnImage.h"
#include "platform/qt/GdiData.h"
#include "platform/detail/HandleTable.h"
#include "platform/detail/WndWidget.h"

namespace {

// A sub-menu is held by handle. For sub-menus and separators id stays 0, which is why a search by
// command has to look at the kind bits before it compares ids.
struct MenuItem {
    UINT flags = 0;  // MF_* state and kind bits, MF_BYPOSITION stripped
    UINT id = 0;
    HMENU sub = nullptr;
    CString text;
    ULONG_PTR data = 0;  // owner-drawn item data
    HBITMAP unchecked = nullptr, checked = nullptr;  // pictures beside the item, not owned
};

// The wrapper is made on the first FromHandle call and dies with the menu, so pointers to it must
// not be kept longer than that.
struct MenuData {
    std::vector<MenuItem> items;
    std::unique_ptr<CMenu> wrapper;  // what FromHandle hands out
    bool popup = false;
};

// The table is allocated once and not deleted, so a CMenu with static lifetime can still destroy
// its menu while the process exits.
platform::detail::HandleTable<HMENU, MenuData>& Menus() {
    static auto* table = new platform::detail::HandleTable<HMENU, MenuData>(0x20000);
    return *table;
}

// When set, the hook answers for the user: TrackPopupMenu takes the chosen command id from it and
// shows no menu.
std::function<UINT(HMENU)> g_popupHook;
std::function<HMENU(UINT)> g_menuLoader;

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kKindBits = MF_SEPARATOR | MF_POPUP | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK |
                           MF_RIGHTJUSTIFY;

// Finds an item by position or by command id; by command it searches sub-menus too.
bool Locate(HMENU hMenu, UINT item, UINT flags, MenuData** owner, std::size_t* index, int depth = 0) {
    MenuData* m = Menus().Get(hMenu);
    if (!m || depth > 32) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *owner = m;
        *index = item;
        return true;
    }
    // The menu's own items are all tried before any sub-menu is entered, so when an id occurs
    // twice the one at the upper level wins. The owner returned is the menu that really holds the
    // item, and callers must edit that one's vector, not the one they passed in.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            *owner = m;
            *index = i;
            return true;
        }
    }
    for (const MenuItem& it : m->items)
        if ((it.flags & MF_POPUP) && Locate(it.sub, item, flags, owner, index, depth + 1)) return true;
    return false;
}

// A menu counts as containing itself, so MakeItem also refuses to put a menu directly into itself.
bool Contains(HMENU hMenu, HMENU target, int depth = 0) {
    if (hMenu == target) return true;
    MenuData* m = Menus().Get(hMenu);
    if (!m || depth > 32) return false;
    for (const MenuItem& it : m->items)
        if ((it.flags & MF_POPUP) && Contains(it.sub, target, depth + 1)) return true;
    return false;
}

// Builds the item in a local and writes it out only on success, so a refused call leaves the
// caller's menu unchanged. Bits outside the two masks, such as MF_BYPOSITION, are dropped here.
bool MakeItem(HMENU hMenu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text, MenuItem* out) {
    MenuItem item;
    item.flags = (flags & (kStateBits | kKindBits));
    if (flags & MF_POPUP) {
        const HMENU sub = reinterpret_cast<HMENU>(idOrSubmenu);
        // A sub-menu must exist and must not hold the menu it is put into (no cycles).
        if (!Menus().Contains(sub) || Contains(sub, hMenu)) return false;
        item.sub = sub;
        Menus().Get(sub)->popup = true;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<UINT>(idOrSubmenu);
    }
    // For an owner-drawn item the text argument is the item's data: the pointer value is kept as
    // it is and is not read as a string.
    if (flags & MF_OWNERDRAW) item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && text) item.text = CString(text);
    *out = std::move(item);
    return true;
}

// The menu leaves the table before its sub-menus are visited, so a handle reached a second time is
// no longer found and ends the recursion.
void DestroyTree(HMENU hMenu, int depth = 0) {
    MenuData* m = Menus().Remove(hMenu);
    if (!m) return;
    if (depth < 32)
        for (const MenuItem& it : m->items)
            if (it.flags & MF_POPUP) DestroyTree(it.sub, depth + 1);
    // The wrapper's handle is cleared first because the CMenu destructor, which runs as part of
    // the delete, would otherwise call DestroyMenu for a menu already being torn down.
    if (m->wrapper) m->wrapper->m_hMenu = nullptr;
    delete m;
}

HMENU NewMenu(bool popup) {
    auto* m = new MenuData;
    m->popup = popup;
    return Menus().Add(m);
}

// A bitmap as a menu picture: magenta is see-through.
QIcon IconOf(HBITMAP bitmap) {
    const auto data = platform::gdi::LookupAs<platform::gdi::BitmapData>(bitmap, platform::gdi::Kind::Bitmap);
    if (!data || data->image.isNull()) return {};
    // This format has 32 bits per pixel with an alpha part, which the QRgb access below and the
    // see-through pixels both need.
    QImage img = data->image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == 0xFF00FFu) row[x] = 0;
    }
    return QIcon(QPixmap::fromImage(img));
}

// An owner-drawn item: its owner window measures it (WM_MEASUREITEM) and draws it (WM_DRAWITEM)
// into the item's rectangle, highlighted while the mouse is over it, as Windows asks the window a
// menu was tracked for. A click chooses it and closes the menu.
class OwnerDrawnItem : public QWidget {
public:
    // Measures at once, in the constructor, because the menu needs a fixed size for its layout.
    // The 120 by 20 set beforehand stands if the owner window is gone or leaves the fields alone,
    // and a measured 0 is raised to 1.
    OwnerDrawnItem(HWND owner, const MenuItem& item, QWidgetAction* action, QWidget* parent)
        : QWidget(parent), m_owner(owner), m_id(item.id), m_data(item.data), m_action(action),
          m_enabled(!(item.flags & (MF_GRAYED | MF_DISABLED))) {
        setMouseTracking(true);
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_MENU;
        mis.itemID = m_id;
        mis.itemWidth = 120;
        mis.itemHeight = 20;
        mis.itemData = m_data;
        if (IsWindow(m_owner)) ::SendMessage(m_owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        m_size = QSize(static_cast<int>(std::max(mis.itemWidth, 1u)), static_cast<int>(std::max(mis.itemHeight, 1u)));
        setFixedSize(m_size);
    }
    QSize sizeHint() const override { return m_size; }

protected:
    // The owner draws through a CDC onto an image, which is then copied to the widget. If the
    // owner window no longer exists the item is simply white.
    void paintEvent(QPaintEvent*) override {
        QImage img(size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        if (IsWindow(m_owner)) {
            CDC dc;
            platform::qt::AttachDcToImage(dc, &img);
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_MENU;
            dis.itemID = m_id;
            dis.itemAction = ODA_DRAWENTIRE;
            // A disabled item is not reported as selected even with the mouse over it; it gets the
            // grayed and disabled states instead.
            if (m_hover && m_enabled) dis.itemState |= ODS_SELECTED;
            if (!m_enabled) dis.itemState |= ODS_GRAYED | ODS_DISABLED;
            dis.hDC = dc.m_hDC;
            dis.rcItem = RECT{0, 0, width(), height()};
            dis.itemData = m_data;
            ::SendMessage(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            // The DC is taken off the image before the image is drawn and goes out of scope, so
            // that the CDC does not outlive what it draws on.
            platform::qt::DetachDcFromImage(dc);
        }
        QPainter(this).drawImage(0, 0, img);
    }
    void enterEvent(QEnterEvent*) override { SetHover(true); }
    void leaveEvent(QEvent*) override { SetHover(false); }
    // Releasing the button outside the rectangle, or on a disabled item, chooses nothing and
    // leaves the menu open.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_enabled || !rect().contains(e->position().toPoint())) return;
        // The trigger comes before the closing: it records the id in g_ownerDrawnChoice, which
        // TrackPopupMenu reads once the menu has closed. The loop then closes every menu up the
        // parent chain, so a choice in a sub-menu shuts the whole popup.
        m_action->trigger();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
    }

private:
    void SetHover(bool on) {
        if (m_hover == on) return;
        m_hover = on;
        update();
    }
    HWND m_owner;
    UINT m_id;
    ULONG_PTR m_data;
    QWidgetAction* m_action;
    bool m_enabled;
    bool m_hover = false;
    QSize m_size;
};

// The command chosen through an owner-drawn item of the menu being tracked (its widget closes the
// menu itself, so the menu's own answer does not carry it).
UINT g_ownerDrawnChoice = 0;

// Builds the Qt menu for showing; actions carry the command id. Owner-drawn items are drawn by
// `owner`.
void Fill(QMenu* qm, HMENU hMenu, int depth = 0, HWND owner = nullptr) {
    MenuData* m = Menus().Get(hMenu);
    if (!m || depth > 32) return;
    for (const MenuItem& it : m->items) {
        if (it.flags & MF_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        if ((it.flags & MF_OWNERDRAW) && !(it.flags & MF_POPUP)) {
            auto* a = new QWidgetAction(qm);
            a->setData(it.id);
            a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            // The action takes ownership of the widget and the action belongs to the QMenu, so
            // both go when the temporary menu does.
            a->setDefaultWidget(new OwnerDrawnItem(owner, it, a, nullptr));
            // The id is copied for the lambda, since the item it came from may be changed or
            // erased while the Qt menu still exists.
            const UINT id = it.id;
            QObject::connect(a, &QAction::triggered, qm, [id] { g_ownerDrawnChoice = id; });
            qm->addAction(a);
            continue;
        }
        QString text = QString::fromUtf16(it.text.GetString(), it.text.GetLength());
        if (it.flags & MF_POPUP) {
            QMenu* sub = qm->addMenu(text);
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            // The same owner is passed down, so owner-drawn items in sub-menus are measured and
            // drawn by the window the top menu was tracked for.
            Fill(sub, it.sub, depth + 1, owner);
            continue;
        }
        QAction* a = qm->addAction(text);
        a->setData(it.id);
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        // The picture is picked by the present state alone. A checked item that has only an
        // unchecked picture therefore gets the ordinary check mark from the branch below.
        if (HBITMAP picture = (it.flags & MF_CHECKED) ? it.checked : it.unchecked) {
            // The picture stands where the check mark would.
            a->setIcon(IconOf(picture));
            a->setIconVisibleInMenu(true);
        } else if (it.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (it.flags & MF_DEFAULT) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
    }
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }
BOOL IsMenu(HMENU hMenu) { return Menus().Contains(hMenu); }

// A handle no longer in the table gives FALSE and changes nothing, so a CMenu may still hold the
// handle of a menu that went with its parent.
BOOL DestroyMenu(HMENU hMenu) {
    if (!Menus().Contains(hMenu)) return FALSE;
    // A sub-menu destroyed on its own leaves its parent's item pointing nowhere; drop that item.
    Menus().ForEach([&](HMENU, MenuData* m) {
        auto& v = m->items;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const MenuItem& it) { return (it.flags & MF_POPUP) && it.sub == hMenu; }),
                v.end());
    });
    // Destroys the sub-menus below this one as well; one that must survive has to be taken out
    // with RemoveMenu first.
    DestroyTree(hMenu);
    return TRUE;
}

BOOL AppendMenuW(HMENU hMenu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text) {
    MenuData* m = Menus().Get(hMenu);
    MenuItem item;
    if (!m || !MakeItem(hMenu, flags, idOrSubmenu, text, &item)) return FALSE;
    m->items.push_back(std::move(item));
    return TRUE;
}

// Without MF_BYPOSITION, position is a command id: the new item goes in front of that command, in
// whichever sub-menu it is found. An unknown id gives FALSE and nothing is inserted.
BOOL InsertMenuW(HMENU hMenu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text) {
    MenuData* m = Menus().Get(hMenu);
    MenuItem item;
    if (!m || !MakeItem(hMenu, flags, idOrSubmenu, text, &item)) return FALSE;
    if (flags & MF_BYPOSITION) {
        // Past the end (including (UINT)-1) appends, as Windows does.
        const std::size_t at = std::min<std::size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, position, MF_BYCOMMAND, &owner, &index)) return FALSE;
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return TRUE;
}

// The item is replaced as a whole, not merged. State bits missing from flags are cleared, and
// pictures set with SetMenuItemBitmaps are lost and must be set again.
BOOL ModifyMenuW(HMENU hMenu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, position, flags, &owner, &index)) return FALSE;
    MenuItem item;
    if (!MakeItem(hMenu, flags, idOrSubmenu, text, &item)) return FALSE;
    MenuItem& old = owner->items[index];
    // The old sub-menu is destroyed unless the same handle was passed again; in that case it stays
    // in use with its items.
    if ((old.flags & MF_POPUP) && old.sub != item.sub) DestroyTree(old.sub);
    old = std::move(item);
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT position, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, position, flags, &owner, &index)) return FALSE;
    // A copy, because erasing the entry would leave a reference to it invalid and the sub-menu
    // handle is still needed afterwards.
    const MenuItem it = owner->items[index];
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (it.flags & MF_POPUP) DestroyTree(it.sub);
    return TRUE;
}

// Unlike DeleteMenu this leaves a sub-menu alive with its handle valid. The caller then has to
// destroy it or put it into another menu.
BOOL RemoveMenu(HMENU hMenu, UINT position, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, position, flags, &owner, &index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

int GetMenuItemCount(HMENU hMenu) {
    MenuData* m = Menus().Get(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// A sub-menu, a bad position and an unknown menu all give (UINT)-1, while a separator gives 0.
// Callers walking a menu must skip both values.
UINT GetMenuItemID(HMENU hMenu, int pos) {
    MenuData* m = Menus().Get(hMenu);
    if (!m || pos < 0 || static_cast<std::size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<std::size_t>(pos)];
    if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
    if (it.flags & MF_SEPARATOR) return 0;
    return it.id;
}

HMENU GetSubMenu(HMENU hMenu, int pos) {
    MenuData* m = Menus().Get(hMenu);
    if (!m || pos < 0 || static_cast<std::size_t>(pos) >= m->items.size()) return nullptr;
    const MenuItem& it = m->items[static_cast<std::size_t>(pos)];
    return (it.flags & MF_POPUP) && Menus().Contains(it.sub) ? it.sub : nullptr;
}

// The buffer is emptied first, so a failed lookup leaves an empty string in it. A null buffer asks
// for the full length. max counts the terminator: for "Open" and max 3, n is min(2, 4) = 2, the
// buffer gets "Op" and 2 is returned.
int GetMenuStringW(HMENU hMenu, UINT item, LPWSTR buf, int max, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (buf && max > 0) buf[0] = 0;
    if (!Locate(hMenu, item, flags, &owner, &index)) return 0;
    const CString& text = owner->items[index].text;
    if (!buf) return text.GetLength();
    if (max <= 0) return 0;
    const int n = std::min(max - 1, text.GetLength());
    std::copy(text.GetString(), text.GetString() + n, buf);
    buf[n] = 0;
    return n;
}

UINT GetMenuState(HMENU hMenu, UINT item, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, item, flags, &owner, &index)) return static_cast<UINT>(-1);
    const MenuItem& it = owner->items[index];
    UINT state = it.flags & (kStateBits | kKindBits);
    // With three items in the sub-menu, 3 << 8 adds 0x300 to the low byte. Bits above the low byte
    // are cut off first so that they do not mix with the count.
    if (it.flags & MF_POPUP) {
        // A sub-menu reports its item count in the high byte.
        state = (state & 0xFF) | (static_cast<UINT>(std::max(GetMenuItemCount(it.sub), 0)) << 8);
    }
    return state;
}

// The check argument carries two things: how to find the item (MF_BYPOSITION or by command) and
// the new state. The result is the earlier MF_CHECKED bit, or (DWORD)-1 if there is no such item.
DWORD CheckMenuItem(HMENU hMenu, UINT item, UINT check) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, item, check, &owner, &index)) return static_cast<DWORD>(-1);
    MenuItem& it = owner->items[index];
    const DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

// The result holds the earlier grayed and disabled bits, so 0 means the item was enabled and -1
// that it was not found; it is not a success flag.
BOOL EnableMenuItem(HMENU hMenu, UINT item, UINT enable) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, item, enable, &owner, &index)) return -1;
    MenuItem& it = owner->items[index];
    const BOOL old = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Looks at this menu's own items and does not enter sub-menus. With first 10, last 12 and check
// 11, items 10 and 12 lose their mark, 11 gets it and others stay as they are. If check names no
// item in the range, the marks in it are still cleared and FALSE is returned.
BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT flags) {
    MenuData* m = Menus().Get(hMenu);
    if (!m) return FALSE;
    bool found = false;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
        if (key < first || key > last || (it.flags & (MF_POPUP | MF_SEPARATOR))) continue;
        if (key == check) {
            it.flags |= MF_CHECKED;
            found = true;
        } else {
            it.flags &= ~MF_CHECKED;
        }
    }
    return found;
}

ULONG_PTR GetMenuItemData(HMENU hMenu, UINT item, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, item, flags, &owner, &index)) return 0;
    return owner->items[index].data;
}

// Both handles are overwritten, so passing null for one removes that picture. The bitmaps are
// looked up only when a menu is built, so they have to live as long as the menu may be shown.
BOOL SetMenuItemBitmaps(HMENU hMenu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, item, flags, &owner, &index)) return FALSE;
    owner->items[index].unchecked = unchecked;
    owner->items[index].checked = checked;
    return TRUE;
}

bool platform::GetMenuItemBitmaps(HMENU hMenu, UINT item, UINT flags, HBITMAP* unchecked, HBITMAP* checked) {
    MenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(hMenu, item, flags, &owner, &index)) return false;
    if (unchecked) *unchecked = owner->items[index].unchecked;
    if (checked) *checked = owner->items[index].checked;
    return true;
}

namespace {

// The menu as it would show, drawn into an image; a null image for a stale menu.
QImage GrabMenu(HMENU hMenu, HWND owner) {
    // Widgets need an application object and its UI thread, so without them the call ends in a
    // warning and a null image.
    if (!Menus().Contains(hMenu) || !QApplication::instance() || !platform::IsUiThread()) {
        qWarning("menu %p cannot be rendered", static_cast<void*>(hMenu));
        return {};
    }
    QMenu qm;
    Fill(&qm, hMenu, 0, owner);
    // The menu is never shown here, so its style and size have to be settled by hand before it is
    // grabbed.
    qm.ensurePolished();
    qm.adjustSize();
    return qm.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool platform::RenderMenu(HMENU hMenu, WindowImage& out, HWND owner) {
    const QImage img = GrabMenu(hMenu, owner);
    if (img.isNull()) return false;
    out.width = img.width();
    out.height = img.height();
    // Pixels are stored row by row from the top, as 0xRRGGBB with the upper byte cleared. In an
    // image 100 wide, the pixel at x 5, y 2 is at index 205.
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < out.width; ++x) out.pixels[static_cast<std::size_t>(y) * out.width + x] = row[x] & 0xFFFFFFu;
    }
    return true;
}

bool platform::RenderMenuToPng(HMENU hMenu, const std::string& path) { return RenderMenuToPng(hMenu, path, nullptr); }

bool platform::RenderMenuToPng(HMENU hMenu, const std::string& path, HWND owner) {
    const QImage img = GrabMenu(hMenu, owner);
    if (img.isNull()) return false;
    if (!img.save(QString::fromStdString(path), "PNG")) {
        qWarning("cannot write %s", path.c_str());
        return false;
    }
    return true;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT flags, int x, int y, int, HWND hWnd, const RECT*) {
    if (!Menus().Contains(hMenu) || !platform::IsUiThread()) return FALSE;
    if (hWnd && IsWindow(hWnd)) {
        // Let the owner update the items first, as WM_INITMENUPOPUP does.
        SendMessage(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
        // The message handler may have destroyed the menu, so the handle is checked again before
        // it is used.
        if (!Menus().Contains(hMenu)) return FALSE;
    }
    UINT chosen = 0;
    if (g_popupHook) {
        chosen = g_popupHook(hMenu);
    } else if (QApplication::instance()) {
        QMenu qm(platform::detail::WidgetOf(hWnd));
        Fill(&qm, hMenu, 0, hWnd);
        // Cleared before showing, so that a choice left by an earlier menu is not taken for this
        // one's.
        g_ownerDrawnChoice = 0;
        // The menu has to be filled by now, since the alignment uses its size: with x 300, a width
        // of 120 and TPM_RIGHTALIGN the left edge lands at 180.
        QPoint at(x, y);
        if (flags & TPM_RIGHTALIGN) at.rx() -= qm.sizeHint().width();
        else if (flags & TPM_CENTERALIGN) at.rx() -= qm.sizeHint().width() / 2;
        if (flags & TPM_BOTTOMALIGN) at.ry() -= qm.sizeHint().height();
        else if (flags & TPM_VCENTERALIGN) at.ry() -= qm.sizeHint().height() / 2;
        // exec does not return until the menu is closed. Its action gives the command for ordinary
        // items; for owner-drawn ones the id comes from g_ownerDrawnChoice just below.
        if (QAction* a = qm.exec(at)) chosen = a->data().toUInt();
        if (!chosen) chosen = g_ownerDrawnChoice;
        g_ownerDrawnChoice = 0;
    }
    // With TPM_RETURNCMD the result is the command id and no message goes out. Otherwise
    // WM_COMMAND is posted, not sent, so it waits in the queue and the result says merely whether
    // something was chosen. An id of 0 cannot be told from a dismissed menu.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && !(flags & TPM_NONOTIFY) && IsWindow(hWnd)) PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return chosen ? TRUE : FALSE;
}

// Passing an empty function removes the hook, and real menus are shown again.
void platform::SetPopupMenuHook(std::function<UINT(HMENU)> hook) { g_popupHook = std::move(hook); }
void platform::SetMenuResourceLoader(std::function<HMENU(UINT)> loader) { g_menuLoader = std::move(loader); }

// ---- CMenu -------------------------------------------------------------------------------------

CMenu::~CMenu() {
    if (m_hMenu) ::DestroyMenu(m_hMenu);
}

// The wrapper belongs to the menu, so callers must not delete it, and repeated calls give the same
// pointer for as long as the menu lives.
CMenu* CMenu::FromHandle(HMENU hMenu) {
    MenuData* m = Menus().Get(hMenu);
    if (!m) return nullptr;
    if (!m->wrapper) {
        m->wrapper = std::make_unique<CMenu>();
        m->wrapper->m_hMenu = hMenu;
    }
    return m->wrapper.get();
}

// Takes over the menu, which the destructor will then destroy. An object already holding a handle
// refuses, so that the first one is not lost.
BOOL CMenu::Attach(HMENU hMenu) {
    if (m_hMenu || !Menus().Contains(hMenu)) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

// Gives up ownership. This is needed when a local CMenu was added to another menu as a sub-menu:
// its destructor would otherwise destroy the menu and DestroyMenu would drop the item from the
// parent.
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
// FALSE when no loader is set or when the loader's handle is not in the table.
BOOL CMenu::LoadMenu(UINT resourceId) { return g_menuLoader ? Attach(g_menuLoader(resourceId)) : FALSE; }
BOOL CMenu::DestroyMenu() {
    // Detached first, so that the destructor finds no handle and does not destroy it again.
    HMENU h = Detach();
    return h ? ::DestroyMenu(h) : FALSE;
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) { return ::AppendMenuW(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
// The -1 for an unknown menu turns into the largest UINT here, so a loop up to this count needs a
// valid menu.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
int CMenu::GetMenuString(UINT item, LPWSTR buf, int max, UINT flags) const {
    return ::GetMenuStringW(m_hMenu, item, buf, max, flags);
}
// Asks for the length first and then fetches the text: "Save" gives n = 4 and a buffer of five
// units, the last for the terminator. An item that is not found gives 0 and an empty text.
int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    const int n = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = ::GetMenuStringW(m_hMenu, item, buf.data(), n + 1, flags);
    text = CString(buf.c_str(), got);
    return got;
}
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
UINT CMenu::CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
// Just the handles are passed on, so the CBitmap objects must outlive their use in the menu.
BOOL CMenu::SetMenuItemBitmaps(UINT item, UINT flags, const CBitmap* unchecked, const CBitmap* checked) {
    return ::SetMenuItemBitmaps(m_hMenu, item, flags, unchecked ? static_cast<HBITMAP>(*unchecked) : nullptr,
                                checked ? static_cast<HBITMAP>(*checked) : nullptr);
}
UINT CMenu::EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}
// Without a window there is nobody to post WM_COMMAND to, so the choice can then be learned only
// through TPM_RETURNCMD.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->GetSafeHwnd() : nullptr, rect);
}
