// The edit part of a grid drop-down cell's list. It keeps Alt characters out of the cell and
// hands the keys that end or leave the edit to the list it belongs to, which ends the edit.
#pragma once

#include "platform/Edit.h"

class CComboEdit : public CEdit {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT ch, UINT repeat, UINT flags) override;

private:
    // The list: the owner, else the parent.
    CWnd* List() const;
};
