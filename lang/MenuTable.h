// The compiled menu resources: the entries of every menu in order, sub-menus by depth.
#pragma once

#include <cstddef>

namespace lang {

enum MenuEntryKind : unsigned char { kMenuItem = 0, kMenuPopup = 1, kMenuSeparator = 2 };

struct MenuEntry {
    unsigned int menu;    // menu resource id
    unsigned char depth;  // 0 for the menu's bar items, 1 inside their pop-ups, ...
    unsigned char kind;   // MenuEntryKind
    unsigned char checked;
    unsigned int command;  // items only
    const char16_t* text;
};

extern const MenuEntry kMenuTable[];
extern const std::size_t kMenuTableSize;

// The entries of one menu as [first, last), or first == last when there is no such menu.
struct MenuRange {
    const MenuEntry* first;
    const MenuEntry* last;
};
MenuRange FindMenu(unsigned int menu);

}  // namespace lang
