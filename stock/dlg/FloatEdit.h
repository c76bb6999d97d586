// An edit that lets only a signed decimal number be typed.
#pragma once

#include "platform/Edit.h"

class CFloatEdit : public CEdit {
public:
    // Whether a typed character reaches the edit holding text; beep is set for a refused one
    // (a second "-" is dropped without a sound).
    static bool Accepts(const CString& text, UINT ch, bool& beep);
    // The text with a "-" anywhere but at the start taken out.
    static CString WithoutInnerMinus(const CString& text);

    void OnChar(UINT ch, UINT repeat, UINT flags) override;
};
