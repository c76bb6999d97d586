/*
 * Draws the formula dialogs from two skin colours, kind 48 for backgrounds and kind 89 for text.
 * MakeButton replaces a template button, while PaintBack and StaticColour give the dialog and its
 * labels the same background.
 */
#include "dlg/FormulaDialogLook.h"

#include <cstdlib>
#include <string>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "platform/DecimalText.h"
#include "platform/PaintDc.h"
#include "platform/Utf.h"

namespace formuladlg {

COLORREF Kind(int kind) { return CColorManager::GetInstance()->GetColor(kind); }

void MakeButton(CDialog* dlg, CPngButtonEx& button, UINT id, int textId, UINT notifyMsg, CFont* font) {
    CRect rc;
    // The template button supplies the place: its screen rectangle is converted to the dialog's
    // client coordinates before it is hidden.
    if (CWnd* t = dlg->GetDlgItem(static_cast<int>(id))) {
        t->GetWindowRect(&rc);
        dlg->ScreenToClient(&rc);
        t->ShowWindow(SW_HIDE);
    }
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    button.Create(textId ? LANG_TEXT(static_cast<UINT>(textId)).GetString() : u"", rc, dlg, id, notifyMsg);
    button.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
    // The button holds a pointer, so the font must outlive it.
    button.m_pFont = font;
    button.m_crText = Kind(89);
    button.m_crBack = Kind(48);
}

void PaintBack(CWnd* dlg) {
    CPaintDC paintDc(dlg);
    CRect rc;
    dlg->GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, Kind(48));
}

HBRUSH StaticColour(CDC* dc, CBrush& brush) {
    // The caller's brush is made on the first call and reused, so it keeps the colour it was made
    // with.
    if (!brush.GetSafeHandle()) brush.CreateSolidBrush(Kind(48));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(Kind(89));
    return static_cast<HBRUSH>(brush.GetSafeHandle());
}

float ReadFloat(const CString& text) {
    return static_cast<float>(platform::LeadingDecimal(text.view()));
}

}  // namespace formuladlg
