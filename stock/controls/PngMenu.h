// Owner-drawn popup menu whose items carry a PNG icon at the left, drawn on a white face with a
// grey icon column and frame (the tray menu). The owner routes WM_MEASUREITEM and WM_DRAWITEM to
// MeasureItem and DrawItem.
#pragma once

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/GdiPlus.h"
#include "platform/Menu.h"
#include "platform/OwnerDraw.h"

class CPngMenu;

struct tagPNGMENUITEM {
    CString text;
    UINT id = 0;
    Gdiplus::Image* icon = nullptr;  // set by the owner; released with the item
    int kind = 0;                    // 0 command, 1 separator, 2 popup
    int checked = 0;
    int enabledLook = 1;
    CPngMenu* submenu = nullptr;     // owned by the item
    ~tagPNGMENUITEM();
};

class CPngMenu : public CMenu {
public:
    CPngMenu();
    ~CPngMenu() override;

    // Insertion by position only (MF_BYPOSITION); 0 without it or when the menu refuses.
    BOOL InsertItem(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
    // Rebuilds this menu as an owner-drawn copy of the source, which is destroyed afterwards.
    BOOL LoadFromMenu(HMENU source);
    virtual void Clear();
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    tagPNGMENUITEM* m_pFirstItem = nullptr;
    tagPNGMENUITEM* m_pLastItem = nullptr;
    tagPNGMENUITEM* m_pCurPopupItem = nullptr;
    std::vector<tagPNGMENUITEM*> m_items;
    CString m_strCheckImagePath;
    CFont m_font;
    Gdiplus::Image* m_pCheckImage = nullptr;  // released with the menu
};
