/*
 * Gives derived dialogs a layout held in memory, one font and shared painting. The constructor
 * registers the layout and creates the font; MakeOkCancel needs the dialog window and its template
 * buttons to exist. Both buttons report through private messages, which WindowProc turns into OnOK
 * and OnCancel.
 */
#include "dlg/FormulaDialog.h"

#include <set>
#include <vector>

#include "dlg/FormulaDialogLook.h"
#include "platform/Resource.h"

namespace {

UINT Registered(UINT idd, const std::string& layout) {
    static std::set<UINT> done;
    // insert reports true for a new id alone, so a later layout for the same id is ignored.
    if (done.insert(idd).second)
        platform::Resource::Register(platform::ResType::Dialog, idd, std::vector<std::uint8_t>(layout.begin(), layout.end()));
    return idd;
}

}  // namespace

CFormulaDialog::CFormulaDialog(UINT idd, const std::string& layout, CWnd* parent)
    : CDialog(Registered(idd, layout), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

void CFormulaDialog::MakeOkCancel(int okText, int cancelText) {
    formuladlg::MakeButton(this, m_btnOk, IDOK, okText, kOkMsg, &m_font);
    formuladlg::MakeButton(this, m_btnCancel, IDCANCEL, cancelText, kCancelMsg, &m_font);
}

void CFormulaDialog::OnPaint() { formuladlg::PaintBack(this); }

HBRUSH CFormulaDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    return formuladlg::StaticColour(dc, m_brBack);
}

LRESULT CFormulaDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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
