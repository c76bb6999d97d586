// Menus as handles into a checked table. A menu is pure data (items, states, sub-menus) until
// TrackPopupMenu shows it; a stale or destroyed HMENU makes every call fail quietly.
#pragma once

#include <functional>
#include <string>

#include "platform/CString.h"
#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

class CWnd;
class CBitmap;

constexpr UINT MF_INSERT = 0x00000000;
constexpr UINT MF_CHANGE = 0x00000080;
constexpr UINT MF_APPEND = 0x00000100;
constexpr UINT MF_DELETE = 0x00000200;
constexpr UINT MF_REMOVE = 0x00001000;
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_UNCHECKED = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_POPUP = 0x00000010;
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_UNHILITE = 0x00000000;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Everything below returns FALSE / -1 / 0 for a stale handle, as Windows does for a bad one.
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL IsMenu(HMENU hMenu);
// Destroys the menu and every sub-menu it holds.
BOOL DestroyMenu(HMENU hMenu);
// With MF_POPUP idOrSubmenu is the HMENU of the sub-menu, which the menu then owns. With
// MF_OWNERDRAW text is not read: it is the item data handed back in WM_MEASUREITEM/WM_DRAWITEM.
BOOL AppendMenuW(HMENU hMenu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
BOOL InsertMenuW(HMENU hMenu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
BOOL ModifyMenuW(HMENU hMenu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
// DeleteMenu destroys a sub-menu at the position; RemoveMenu detaches it without destroying.
BOOL DeleteMenu(HMENU hMenu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU hMenu, UINT position, UINT flags);
int GetMenuItemCount(HMENU hMenu);
// The command id at a position; 0 for a separator, (UINT)-1 for a sub-menu or a bad position.
UINT GetMenuItemID(HMENU hMenu, int pos);
HMENU GetSubMenu(HMENU hMenu, int pos);
// Copies at most max-1 characters and a terminator; returns the characters copied. With a null
// buffer returns the item's text length.
int GetMenuStringW(HMENU hMenu, UINT item, LPWSTR buf, int max, UINT flags);
// MF_CHECKED/MF_GRAYED/... of an item, or (UINT)-1 when there is none.
UINT GetMenuState(HMENU hMenu, UINT item, UINT flags);
// Return the previous state (MF_CHECKED or MF_UNCHECKED; MF_ENABLED/GRAYED/DISABLED), or -1.
DWORD CheckMenuItem(HMENU hMenu, UINT item, UINT check);
BOOL EnableMenuItem(HMENU hMenu, UINT item, UINT enable);
BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT flags);
ULONG_PTR GetMenuItemData(HMENU hMenu, UINT item, UINT flags);
// The pictures shown beside an item: the unchecked one while it is clear, the checked one while it
// is checked (null: none). The menu does not own them; they must outlive every showing.
// Magenta (0xFF00FF) pixels are see-through, as in the program's other keyed bitmaps.
BOOL SetMenuItemBitmaps(HMENU hMenu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
// Shows the menu at a screen point. With TPM_RETURNCMD returns the chosen command (0 if none);
// otherwise posts WM_COMMAND to hWnd (unless TPM_NONOTIFY) and returns TRUE when one was chosen.
BOOL TrackPopupMenu(HMENU hMenu, UINT flags, int x, int y, int reserved, HWND hWnd, const RECT* rect);

inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCWSTR t) { return AppendMenuW(m, f, id, t); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR t) { return InsertMenuW(m, p, f, id, t); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR t) { return ModifyMenuW(m, p, f, id, t); }
inline int GetMenuString(HMENU m, UINT i, LPWSTR b, int n, UINT f) { return GetMenuStringW(m, i, b, n, f); }

namespace platform {
// Headless runs answer popup menus through this hook instead of showing them: it receives the
// menu and returns the chosen command id (0 = dismissed). Pass nullptr to show menus again.
void SetPopupMenuHook(std::function<UINT(HMENU)> hook);
// Where CMenu::LoadMenu finds menus by resource id (the language library registers one).
void SetMenuResourceLoader(std::function<HMENU(UINT id)> loader);
// The pictures SetMenuItemBitmaps gave an item; false for no such item.
bool GetMenuItemBitmaps(HMENU hMenu, UINT item, UINT flags, HBITMAP* unchecked, HBITMAP* checked);
// Draws the menu as TrackPopupMenu would show it (texts, pictures, states) into a PNG file, for
// looking at menus without a screen; false (logged) for a stale menu or an unwritable file.
bool RenderMenuToPng(HMENU hMenu, const std::string& path);
}  // namespace platform

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    // Destroys the menu it holds, as MFC does; Detach first to keep it.
    virtual ~CMenu();

    HMENU m_hMenu = nullptr;

    static CMenu* FromHandle(HMENU hMenu);  // a wrapper owned by the menu itself
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT resourceId);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int pos) const;
    CMenu* GetSubMenu(int pos) const;
    int GetMenuString(UINT item, LPWSTR buf, int max, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    UINT CheckMenuItem(UINT item, UINT check);
    BOOL SetMenuItemBitmaps(UINT item, UINT flags, const CBitmap* unchecked, const CBitmap* checked);
    UINT EnableMenuItem(UINT item, UINT enable);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect = nullptr);
};
