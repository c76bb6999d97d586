#include "grid/ComboEdit.h"

#include "platform/Keyboard.h"

CWnd* CComboEdit::List() const {
    CWnd* owner = GetOwner();
    return owner ? owner : GetParent();
}

LRESULT CComboEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Alt characters are menu keys, never text of the cell.
    if (message == WM_SYSCHAR) return 0;
    // Tab, Enter and Esc end the edit on their key-up: the edit wants every key, so neither a
    // dialog around the grid nor the focus chain takes them first.
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == WM_CHAR && wParam == VK_TAB) return 0;
    return CEdit::WindowProc(message, wParam, lParam);
}

void CComboEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const bool move = ch == VK_PRIOR || ch == VK_NEXT || ch == VK_DOWN || ch == VK_UP || ch == VK_RIGHT || ch == VK_LEFT;
    if (move && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        if (CWnd* list = List()) list->SendMessage(WM_KEYDOWN, ch, MAKELPARAM(static_cast<WORD>(repeat), static_cast<WORD>(flags)));
        return;
    }
    CEdit::OnKeyDown(ch, repeat, flags);
}

void CComboEdit::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE) {
        if (CWnd* list = List()) list->SendMessage(WM_KEYUP, ch, MAKELPARAM(static_cast<WORD>(repeat), static_cast<WORD>(flags)));
        return;
    }
    CEdit::OnKeyUp(ch, repeat, flags);
}
