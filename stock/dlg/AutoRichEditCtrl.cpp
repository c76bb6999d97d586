/*
 * Adds a right-click edit menu and selection colouring to the rich edit. A right click builds the
 * menu from the control's present state, waits for a choice and hands the chosen id to
 * RunEditCommand, which calls the matching base class operation. No menu state is kept between
 * clicks.
 */
#include "dlg/AutoRichEditCtrl.h"

#include "platform/Menu.h"

void CAutoRichEditCtrl::SetSelectionColor(COLORREF colour) {
    CHARFORMAT cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
    GetSelectionCharFormat(cf);
    // While CFE_AUTOCOLOR is set the control uses the system text colour and ignores crTextColor.
    cf.dwEffects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
    cf.crTextColor = colour;
    // Narrowed to the colour for the write, so a selection of mixed fonts or sizes keeps them.
    cf.dwMask = CFM_COLOR;
    SetSelectionCharFormat(cf);
}

int CAutoRichEditCtrl::CharFromPos(CPoint point) const { return CRichEditCtrl::CharFromPos(point); }

HMENU CAutoRichEditCtrl::BuildContextMenu() const {
    // The same fixed texts in every interface language.
    HMENU menu = ::CreatePopupMenu();
    // The low word is 0 (SEL_EMPTY) when nothing is selected.
    const bool selected = (GetSelectionType() & 0xFFFF) != 0;
    auto item = [&](UINT id, const char16_t* text, bool enabled) {
        ::AppendMenu(menu, MF_STRING | (enabled ? 0u : static_cast<UINT>(MF_GRAYED)), id, text);
    };
    item(kUndo, u"撤销(&U)", CanUndo() != 0);
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    item(kCut, u"剪切(&T)", selected);
    item(kCopy, u"复制(&C)", selected);
    item(kPaste, u"粘贴(&P)", CanPaste(0) != 0);
    item(kClear, u"删除(&D)", selected);
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    item(kSelectAll, u"全选(&A)", true);
    return menu;
}

bool CAutoRichEditCtrl::RunEditCommand(UINT id) {
    switch (id) {
        case kClear: Clear(); return true;
        case kCopy: Copy(); return true;
        case kCut: Cut(); return true;
        case kPaste:
            // Nothing pasteable: the command is still taken.
            if (CanPaste(0)) Paste();
            return true;
        case kSelectAll: SetSel(0, -1); return true;
        case kUndo: Undo(); return true;
        default: return false;
    }
}

void CAutoRichEditCtrl::OnRButtonUp(UINT flags, CPoint point) {
    CPoint screen;
    GetCursorPos(&screen);
    HMENU menu = BuildContextMenu();
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RIGHTALIGN | TPM_RETURNCMD, screen.x, screen.y, 0, GetSafeHwnd(), nullptr));
    ::DestroyMenu(menu);
    if (chosen) RunEditCommand(chosen);
    CRichEditCtrl::OnRButtonUp(flags, point);
}
