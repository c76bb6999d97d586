// A button at the right end of every row of a combo box's open list (a saved entry's delete
// button): its picture is drawn on each row, and a click on it is not a choice of the row but a
// press of that row's button.
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace platform {

// The picture (a PNG file) and what a press of row `row`'s button does; the list closes first.
// An empty picture takes the buttons away. False when the window is no combo box or the picture
// cannot be read.
bool SetComboRowButton(HWND combo, const CString& picture, std::function<void(int row)> pressed);
// The row the open list marks (the one under the pointer, or reached by the keys); -1 when the
// list is closed or marks none.
int ComboMarkedRow(HWND combo);
// Where row `row`'s button is on the screen while the list is open; false when it is not shown.
bool ComboRowButtonRect(HWND combo, int row, RECT* screen);

namespace testinput {
// A left click at a screen point of a combo box's open list, as the mouse gives it (the pointer
// moves there first).
void ClickComboList(HWND combo, POINT screen);
// The pointer moved to a screen point of the open list, no button pressed.
void PointAtComboList(HWND combo, POINT screen);
}  // namespace testinput

}  // namespace platform
