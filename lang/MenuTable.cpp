/*
 * Finds a menu's entries with two linear scans, which works only while each menu's entries stay
 * contiguous.
 */
#include "lang/MenuTable.h"

namespace lang {

MenuRange FindMenu(unsigned int menu) {
    const MenuEntry* end = kMenuTable + kMenuTableSize;
    const MenuEntry* first = kMenuTable;
    while (first != end && first->menu != menu) ++first;
    const MenuEntry* last = first;
    while (last != end && last->menu == menu) ++last;
    return {first, last};
}

}  // namespace lang
