/*
 * Draws the rows of a report list, with colours chosen by the parity of the row number and
 * replaced by the system's highlight colours when IsRowHighlighted agrees. DrawItem fills the row
 * first and writes the column texts over it, then gives the DC back its font and background mode.
 */
#include "controls/CustomListCtrl.h"

#include <algorithm>

#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/SysColor.h"

BOOL CCustomListCtrl::IsRowHighlighted(int item) const {
    if (!(GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED) & LVIS_SELECTED)) return FALSE;
    // A selected row loses its highlight with the focus unless the list's style keeps the
    // selection visible.
    return GetFocus() == this || (GetStyle() & LVS_SHOWSELALWAYS) != 0;
}

void CCustomListCtrl::DrawItem(LPDRAWITEMSTRUCT di) {
    CDC* dc = CDC::FromHandle(di->hDC);
    if (!dc) return;
    const int item = static_cast<int>(di->itemID);
    const bool highlighted = IsRowHighlighted(item);
    COLORREF back = (item % 2 == 0) ? kEvenBack : kOddBack;
    COLORREF text = (item % 2 == 0) ? kEvenText : kOddText;
    if (highlighted) {
        back = ::GetSysColor(COLOR_HIGHLIGHT);
        text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        dc->SetBkColor(back);
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(text);
    CRect row(di->rcItem);
    dc->FillSolidRect(&row, back);
    // The rows are drawn in the list's own font, not in whatever the DC came with.
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    // Stays null when the list has no usable font; the DC then keeps its own and nothing is put
    // back.
    CFont* oldFont = font && font->GetSafeHandle() ? dc->SelectObject(font) : nullptr;
    if (di->itemAction & ODA_DRAWENTIRE) {
        const int columns = std::min(GetColumnCount(), 5);
        for (int col = 0; col < columns; ++col) {
            CRect icon, label;
            if (!GetSubItemRect(item, col, LVIR_ICON, icon) || !GetSubItemRect(item, col, LVIR_LABEL, label)) continue;
            label.right -= 1;
            const CString s = GetItemText(item, col);
            // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
            dc->DrawText(s, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}
