/*
 * Serves the formula engine from the program's login session and dialogs. Install hands the engine
 * one static object and Uninstall takes it back; each call reads the user or opens a dialog
 * afresh, with no state kept here.
 */
#include "ProgramFormulaHost.h"

#include "GoldTrade.h"
#include "dlg/DlgFormularFugai.h"
#include "dlg/SkinMessageBox.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"

CProgramFormulaHost& CProgramFormulaHost::Instance() {
    static CProgramFormulaHost host;
    return host;
}

void CProgramFormulaHost::Install() { SetFormulaHost(&Instance()); }

void CProgramFormulaHost::Uninstall() {
    // Only this host is withdrawn; another one set in the meantime stays in place.
    if (&FormulaHost() == &Instance()) SetFormulaHost(nullptr);
}

CString CProgramFormulaHost::GetUserName() { return CGoldTrade::GetInstance()->GetUserName(); }

bool CProgramFormulaHost::AskYesNo(const CString& text) { return SkinMessageBox(text.GetString(), MB_YESNO) == IDYES; }

void CProgramFormulaHost::ShowMessage(const CString& text) { SkinMessageBox(text.GetString()); }

FormulaClashAnswer CProgramFormulaHost::AskImportClash(const CString& name) {
    CDlgFormularFugai dlg(AfxGetMainWnd());
    dlg.m_strName = name;
    dlg.DoModal();
    // A result other than the three named ones ends as SkipAll, not as an overwrite.
    switch (dlg.m_nResult) {
    case kClashReplace: return FormulaClashAnswer::Overwrite;
    case kClashReplaceAll: return FormulaClashAnswer::OverwriteAll;
    case kClashSkip: return FormulaClashAnswer::Skip;
    default: return FormulaClashAnswer::SkipAll;
    }
}
