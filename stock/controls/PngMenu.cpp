#include "controls/PngMenu.h"

#include "controls/ImageHelpers.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Pen.h"

tagPNGMENUITEM::~tagPNGMENUITEM() {
    delete icon;
    delete submenu;
}

CPngMenu::CPngMenu() { m_font.CreateFont(17, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 2, 0x20, u"微软雅黑"); }

CPngMenu::~CPngMenu() {
    Clear();
    delete m_pCheckImage;
    m_font.DeleteObject();
}

void CPngMenu::Clear() {
    for (tagPNGMENUITEM* item : m_items) {
        // The nested copies' Windows menus belong to this menu's handle and go with it.
        if (item->submenu) item->submenu->Detach();
        delete item;
    }
    m_items.clear();
    m_pFirstItem = m_pLastItem = m_pCurPopupItem = nullptr;
    if (m_hMenu) DestroyMenu();
}

BOOL CPngMenu::InsertItem(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    if (!(flags & MF_BYPOSITION)) return FALSE;
    auto* item = new tagPNGMENUITEM;
    const auto data = reinterpret_cast<UINT_PTR>(item);
    BOOL ok = FALSE;
    if (flags & MF_SEPARATOR) {
        item->kind = 1;
        ok = CMenu::InsertMenu(position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) &&
             CMenu::ModifyMenu(position, MF_BYPOSITION | MF_OWNERDRAW | MF_SEPARATOR, 0,
                               reinterpret_cast<LPCWSTR>(data));
        if (ok) m_pCurPopupItem = nullptr;
    } else if (flags & MF_POPUP) {
        auto* sub = new CPngMenu;
        item->kind = 2;
        item->text = text ? text : u"";
        item->id = static_cast<UINT>(idOrPopup);
        item->submenu = sub;
        if (sub->LoadFromMenu(reinterpret_cast<HMENU>(idOrPopup))) {
            const auto subHandle = reinterpret_cast<UINT_PTR>(sub->m_hMenu);
            ok = CMenu::InsertMenu(position, MF_BYPOSITION | MF_POPUP, subHandle, item->text.GetString()) &&
                 CMenu::ModifyMenu(position, flags | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, subHandle,
                                   reinterpret_cast<LPCWSTR>(data));
        }
        if (ok) m_pCurPopupItem = item;
    } else {
        item->kind = 0;
        item->text = text ? text : u"";
        item->id = static_cast<UINT>(idOrPopup);
        ok = CMenu::InsertMenu(position, flags | MF_BYPOSITION, idOrPopup, item->text.GetString()) &&
             CMenu::ModifyMenu(position, (flags & ~MF_SEPARATOR) | MF_BYPOSITION | MF_OWNERDRAW, idOrPopup,
                               reinterpret_cast<LPCWSTR>(data));
        if (ok) m_pCurPopupItem = nullptr;
    }
    if (!ok) {
        if (item->submenu && item->submenu->m_hMenu && !IsMenu(item->submenu->m_hMenu)) item->submenu->Detach();
        delete item;
        return FALSE;
    }
    const std::size_t at = std::min<std::size_t>(position, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
    return TRUE;
}

BOOL CPngMenu::LoadFromMenu(HMENU source) {
    if (m_hMenu) Clear();
    if (!CreatePopupMenu()) return FALSE;
    BOOL ok = TRUE;
    const int count = ::GetMenuItemCount(source);
    for (int pos = 0; pos < count && ok; ++pos) {
        const UINT id = ::GetMenuItemID(source, pos);
        const UINT end = GetMenuItemCount();
        char16_t buf[260] = {};
        ::GetMenuStringW(source, static_cast<UINT>(pos), buf, 260, MF_BYPOSITION);
        const UINT state = ::GetMenuState(source, static_cast<UINT>(pos), MF_BYPOSITION);
        if (id == 0) {
            ok = InsertItem(end, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else if (id == static_cast<UINT>(-1)) {
            HMENU sub = ::GetSubMenu(source, pos);
            // Detach the sub-menu from the source so that the copy can take it over and destroy it.
            ::RemoveMenu(source, static_cast<UINT>(pos), MF_BYPOSITION);
            ok = InsertItem(end, ((state & 0xFF) & ~MF_POPUP) | MF_BYPOSITION | MF_POPUP,
                            reinterpret_cast<UINT_PTR>(sub), buf);
            ::InsertMenuW(source, static_cast<UINT>(pos), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else {
            ok = InsertItem(end, (state & 0xFF) | MF_BYPOSITION, id, buf);
        }
    }
    ::DestroyMenu(source);
    return ok;
}

void CPngMenu::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (!mis) return;
    if (mis->itemID == 0) {
        mis->itemWidth = 16;
        mis->itemHeight = 2;
    }
}

void CPngMenu::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    auto* item = reinterpret_cast<tagPNGMENUITEM*>(dis->itemData);
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!item || !dc) return;
    const RECT r = dis->rcItem;
    item->enabledLook = (dis->itemState & (ODS_GRAYED | ODS_DISABLED)) ? 0 : 1;
    COLORREF face = 0xFFFFFF;
    bool normal = false;
    if (item->enabledLook && (dis->itemState & ODS_SELECTED)) face = 0xEFE7DA;
    else if (item->enabledLook) normal = true;
    CBrush brush(face);
    CPen pen(PS_SOLID, 1, face);
    CBrush* ob = dc->SelectObject(&brush);
    CPen* op = dc->SelectObject(&pen);
    dc->SetBkMode(TRANSPARENT);
    dc->Rectangle(&r);
    CPen frame(PS_SOLID, 3, 0xE6E6E6);
    dc->SelectObject(&frame);
    if (item == m_pFirstItem) {
        dc->MoveTo(0, 1);
        dc->LineTo(r.right + 1, 1);
        dc->LineTo(r.right + 1, r.bottom);
        dc->MoveTo(1, 1);
        dc->LineTo(1, r.bottom);
    } else if (item == m_pLastItem) {
        dc->MoveTo(1, 1);
        dc->LineTo(1, r.bottom + 1);
        dc->LineTo(r.right + 1, r.bottom + 1);
        dc->LineTo(r.right + 1, 0);
    } else {
        dc->MoveTo(1, r.top);
        dc->LineTo(1, r.bottom);
        dc->MoveTo(r.right + 1, r.top);
        dc->LineTo(r.right + 1, r.bottom);
    }
    if (normal) {
        dc->FillSolidRect(r.left, r.top, 36 - r.left, r.bottom - r.top, 0xE6E6E6);
        if (item != m_pLastItem) {
            CPen line(PS_SOLID, 1, 0xE6E6E6);
            dc->SelectObject(&line);
            dc->MoveTo(r.left + 48, r.bottom - 1);
            dc->LineTo(r.right - 5, r.bottom - 1);
            dc->SelectObject(&frame);
        }
    }
    dc->SetTextColor(item->enabledLook ? 0x333333 : 0x808080);
    CFont* of = dc->SelectObject(&m_font);
    dc->TextOut(r.left + 46, r.top + 6, item->text);
    dc->SelectObject(of);
    int y = 10;
    if (item->icon) {
        y = r.top + static_cast<int>((static_cast<unsigned>(r.bottom - r.top) - item->icon->GetHeight()) / 2);
        DrawImage(dc, item->icon, 10, y);
    }
    if (item->checked && !m_strCheckImagePath.IsEmpty() && m_pCheckImage) DrawImage(dc, m_pCheckImage, 10, y);
    dc->SelectObject(ob);
    dc->SelectObject(op);
}
