// The formula text field: the edit context menu of CAutoRichEditCtrl, and a tip with the
// function's description while the mouse rests on a function name.
#pragma once

#include "dlg/AutoRichEditCtrl.h"
#include "dlg/TaiTestTipWin.h"

class CRichEditFormular : public CAutoRichEditCtrl {
public:
    // The word of text at index: a function name, or for the functions that take a field number
    // (ASKPRICE(2), DYNAINFO(3) ...) the name with its bracket.
    static CString GetWordAt(const CString& text, int index);
    // The tip of an upper-case word from the function table ("" when no entry matches).
    static CString TipFor(const CString& word);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnMouseMove(UINT flags, CPoint point) override;

    CTaiTestTipWin m_tip;
};
