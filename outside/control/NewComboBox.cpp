#include "outside/control/NewComboBox.h"

void CNewComboBox::SetDeleteItemCallback(CWnd* owner, NewComboDeleteCallback callback) {
    m_pDeleteOwner = owner;
    m_pDeleteCallback = callback;
}

BOOL CNewComboBox::DeleteOneItem(int index) {
    if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return FALSE;
    return DeleteString(static_cast<UINT>(index)) >= 0;
}

void CNewComboBox::RequestDeleteItem(int index) {
    if (!m_pDeleteCallback || !GetSafeHwnd() || index < 0 || index >= GetCount()) return;
    CString text;
    GetLBText(index, text);
    m_pDeleteCallback(m_pDeleteOwner, this, index, text, GetItemData(index));
}

BOOL CNewComboBox::PreTranslateMessage(MSG* msg) {
    // Shift+Delete on the open list's chosen item stands for that item's delete button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && GetDroppedState() &&
        (GetKeyState(VK_SHIFT) & 0x8000)) {
        RequestDeleteItem(GetCurSel());
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(msg);
}
