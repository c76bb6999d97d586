#include "outside/control/NewComboBox.h"

#include "platform/ComboRowButton.h"

void CNewComboBox::SetDeleteItemCallback(CWnd* owner, NewComboDeleteCallback callback) {
    m_pDeleteOwner = owner;
    m_pDeleteCallback = callback;
    ShowRowButtons();
}

void CNewComboBox::SetItemClosePng(const CString& path) {
    m_strClosePng = path;
    ShowRowButtons();
}

void CNewComboBox::ShowRowButtons() {
    if (!GetSafeHwnd() || !m_pDeleteCallback || m_strClosePng.IsEmpty()) return;
    platform::SetComboRowButton(m_hWnd, m_strClosePng, [this](int row) { RequestDeleteItem(row); });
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
    // Shift+Delete on the open list stands for the delete button of the row it marks (the one
    // under the pointer), not of the account in the box.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && GetDroppedState() &&
        (GetKeyState(VK_SHIFT) & 0x8000)) {
        RequestDeleteItem(platform::ComboMarkedRow(m_hWnd));
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(msg);
}
