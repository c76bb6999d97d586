// CSpinButtonCtrl: the up-down control ("msctls_updown32"). An arrow click asks the parent with
// UDN_DELTAPOS (a non-zero answer cancels), then moves the position within the range (wrapping
// with UDS_WRAP), writes it into the buddy with UDS_SETBUDDYINT, and sends WM_VSCROLL (WM_HSCROLL
// with UDS_HORZ) SB_THUMBPOSITION to the parent. UDS_ALIGNRIGHT/LEFT place it at the buddy's edge.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    DWORD GetRange() const;
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
    int SetPos(int pos);
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32(LPBOOL error = nullptr) const;
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    // Presses an arrow as a click would (delta +1 up / -1 down).
    void Step(int delta);
};
