#include "dlg/DialogLOGGSSM.h"

#include <string>

#include "dlg/DialogShowHook.h"
#include "dlg/FormulaDialogLook.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

using Hook = DialogShowHook<CDialogLOGGSSM>;
constexpr UINT kOkMsg = WM_USER + 111;
constexpr UINT kCancelMsg = WM_USER + 112;

void RegisterLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 420 300 0x90C800C8\n"
            "CONTROL Edit 1000 10 10 400 240 0x50A11044\n"
            "CONTROL Button 1 230 262 85 26 0x40010001\n"
            "CONTROL Button 2 325 262 85 26 0x40010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDialogLOGGSSM::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

CDialogLOGGSSM::CDialogLOGGSSM(CWnd* parent) : CDialog((RegisterLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

INT_PTR CDialogLOGGSSM::DoModal() {
    if (!Hook::MayRun()) return IDCANCEL;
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
    formuladlg::MakeButton(this, m_btnOk, IDOK, 18392, kOkMsg, &m_font);
    formuladlg::MakeButton(this, m_btnCancel, IDCANCEL, 15776, kCancelMsg, &m_font);
    Hook::Schedule(this);
    return TRUE;
}

void CDialogLOGGSSM::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialogLOGGSSM::OnPaint() { formuladlg::PaintBack(this); }

HBRUSH CDialogLOGGSSM::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    return formuladlg::StaticColour(dc, m_brBack);
}

LRESULT CDialogLOGGSSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOkMsg) {
        OnOK();
        return 0;
    }
    if (message == kCancelMsg) {
        OnCancel();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
