// A character typed into a box that takes lots or a price and cannot be part of the number: refused
// where it is typed, with a balloon under the box in the interface language, and the box holds, so
// the digits on either side never join.
#pragma once

#include "platform/WinUser.h"

// edit: the box's edit (a combo box's edit part); decimals: whether the box takes a decimal point.
void RefuseTypedInNumberBox(HWND edit, bool decimals);
