// The formula editor on its indicator template, with that template's texts.
#pragma once

#include "dlg/KlineDlgEditScreenStock.h"

class CKlineDlgEditIndecator : public CKlineDlgEditScreenStock {
public:
    enum { IDD = 141 };
    explicit CKlineDlgEditIndecator(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
};
