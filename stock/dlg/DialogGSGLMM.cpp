/*
 * Asks for a password and ends with IDOK only when the typed text equals m_strExpected, which has
 * to be set before OK is pressed. DoDataExchange ties the edit to m_strTyped, and OnOK compares
 * the two strings. A mismatch shows a message and leaves the dialog open for another try.
 */
#include "dlg/DialogGSGLMM.h"

#include <string>

#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

using DialogGSGLMMHook = DialogShowHook<CDialogGSGLMM>;

void RegisterDialogGSGLMMLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 260 110 0x90C800C8\n"
            "CONTROL Static 2049 15 22 60 20 0x50000200\n"
            "CONTROL Edit 1000 80 20 160 22 0x508100A0\n"
            "CONTROL Button 1 70 68 80 26 0x50010001\n"
            "CONTROL Button 2 160 68 80 26 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDialogGSGLMM::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The layout has to be registered before the base constructor is given IDD, hence the comma
// expression.
CDialogGSGLMM::CDialogGSGLMM(CWnd* parent) : CDialog((RegisterDialogGSGLMMLayout(), IDD), parent) {}

INT_PTR CDialogGSGLMM::DoModal() {
    if (!DialogGSGLMMHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

void CDialogGSGLMM::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(kEditId), m_strTyped);
}

BOOL CDialogGSGLMM::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* e = GetDlgItem(static_cast<int>(kEditId))) e->SetFocus();
    UpdateData(FALSE);
    SetWindowText(LANG_TEXT(16416));
    if (CWnd* s = GetDlgItem(2049)) s->SetWindowText(LANG_TEXT(16420));
    if (CWnd* b = GetDlgItem(IDOK)) b->SetWindowText(LANG_TEXT(18392));
    if (CWnd* b = GetDlgItem(IDCANCEL)) b->SetWindowText(LANG_TEXT(15776));
    // Scheduled last, when the texts and the focus are in place.
    DialogGSGLMMHook::Schedule(this);
    return FALSE;  // the focus stays on the password
}

void CDialogGSGLMM::OnOK() {
    // Fetches the edit's text into m_strTyped; without it the comparison would use the text from
    // the last exchange.
    UpdateData(TRUE);
    if (m_strTyped != m_strExpected) {
        SkinMessageBox(LANG_TEXT(18708).GetString());
        if (CWnd* e = GetDlgItem(static_cast<int>(kEditId))) e->SetFocus();
        return;
    }
    EndDialog(IDOK);
}
