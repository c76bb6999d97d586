// The formula engine's neighbours in the running program: the logged-in user whose formula
// library is read and written, and the skinned dialogs that ask and tell the user during import
// and export.
#pragma once

#include "formula/FormulaHost.h"

class CProgramFormulaHost : public IFormulaHost {
public:
    // The one the program installs at start.
    static CProgramFormulaHost& Instance();
    static void Install();
    static void Uninstall();

    CString GetUserName() override;
    bool AskYesNo(const CString& text) override;
    void ShowMessage(const CString& text) override;
    FormulaClashAnswer AskImportClash(const CString& name) override;
};
