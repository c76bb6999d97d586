// The combo box of the login window's saved accounts: a drop-down list whose items can be
// removed by their delete button (each row of the open list shows it; Shift+Delete stands for the
// marked row's), which asks the owner through a callback, and whose arrow and delete pictures can
// be replaced.
#pragma once

#include "platform/ComboBox.h"
#include "platform/Keyboard.h"

class CNewComboBox;

// Called when the user asks to delete an item: owner window, the box, the item's index, its
// text and data. The return value is not used.
using NewComboDeleteCallback = int (*)(CWnd* owner, CNewComboBox* box, int index, const CString& text,
                                       DWORD_PTR data);

class CNewComboBox : public CComboBox {
public:
    // The classic look's arrow strip (a bitmap resource).
    void SetBmp(UINT bitmapId) { m_nBitmapId = bitmapId; }
    void SetDeleteItemCallback(CWnd* owner, NewComboDeleteCallback callback);
    void SetCustomArrowPng(const CString& path) { m_strArrowPng = path; }
    void SetItemClosePng(const CString& path);
    // Removes one item; the selection is left to the owner.
    BOOL DeleteOneItem(int index);
    // The delete button of an item was pressed: the callback is asked.
    void RequestDeleteItem(int index);

    UINT GetBmp() const { return m_nBitmapId; }
    const CString& GetArrowPng() const { return m_strArrowPng; }
    const CString& GetClosePng() const { return m_strClosePng; }

    BOOL PreTranslateMessage(MSG* msg) override;

private:
    // Each row of the open list shows the delete picture, once there is a picture and a callback.
    void ShowRowButtons();

    UINT m_nBitmapId = 0;
    CString m_strArrowPng;
    CString m_strClosePng;
    CWnd* m_pDeleteOwner = nullptr;
    NewComboDeleteCallback m_pDeleteCallback = nullptr;
};
