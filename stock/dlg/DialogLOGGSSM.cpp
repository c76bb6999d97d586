/*
 * Shows one formula text in a large edit box and gives the edited text back in m_strText. The
 * opener fills m_strText, m_nMode and m_bReadOnly before DoModal; OnInitDialog copies the text
 * into the box, and OnOK copies it back before the dialog ends.
 */
#include "dlg/DialogLOGGSSM.h"

#include <string>

#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DataExchange.h"

namespace {

using DialogLOGGSSMHook = DialogShowHook<CDialogLOGGSSM>;

const std::string kDialogLOGGSSMLayout =
    "DIALOG 0 0 420 300 0x90C800C8\n"
    "CONTROL Edit 1000 10 10 400 240 0x50A11044\n"
    "CONTROL Button 1 230 262 85 26 0x40010001\n"
    "CONTROL Button 2 325 262 85 26 0x40010000\n";

}  // namespace

CDialogLOGGSSM::CDialogLOGGSSM(CWnd* parent) : CFormulaDialog(IDD, kDialogLOGGSSMLayout, parent) {}

INT_PTR CDialogLOGGSSM::DoModal() {
    // Without a screen and a hook nobody could press a button, so the caller gets the same answer
    // as for a cancel.
    if (!DialogLOGGSSMHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

void CDialogLOGGSSM::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(kEditId), m_strText);
}

BOOL CDialogLOGGSSM::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_bReadOnly == 1)
        if (CWnd* e = GetDlgItem(static_cast<int>(kEditId))) e->SendMessage(EM_SETREADONLY, TRUE);
    UpdateData(FALSE);
    SetWindowText(LANG_TEXT(m_nMode == kExplanation ? 16096 : 16080));
    MakeOkCancel(18392, 15776);
    DialogLOGGSSMHook::Schedule(this);
    return TRUE;
}

void CDialogLOGGSSM::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}
