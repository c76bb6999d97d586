/*
 * Runs a small modal dialog that collects a line of text plus a font and colour. It has no
 * template: the constructor sets the size and OnInitDialog creates the controls, after which data
 * exchange ties the edit to m_strText. The caller reads m_strText, m_logfont and m_color
 * afterwards.
 */
#include "dlg/InputText.h"

#include "core/ColorManager.h"
#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/CommonDialogs.h"
#include "platform/PaintDc.h"

namespace {
// The layout in pixels (the dialog-unit layout at the usual 1.5 x 1.625 pixels per unit).
constexpr int kInputTextWidth = 329, kInputTextHeight = 101 + 30;
}  // namespace

CInputText::CInputText(CWnd* parent) : CDialog(0, parent) { m_defaultSize = CSize(kInputTextWidth, kInputTextHeight); }

INT_PTR CInputText::DoModal() {
    // When the hook refuses, the caller gets the same answer as for a cancelled dialog.
    if (!DialogShowHook<CInputText>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CInputText::OnInitDialog() {
    CDialog::OnInitDialog();
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, CRect(11, 24, 318, 50), this, 1000);
    m_btnOk.Create(LANG_TEXT(18392), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, CRect(141, 68, 216, 91), this, IDOK);
    m_btnCancel.Create(LANG_TEXT(15776), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(243, 68, 318, 91), this, IDCANCEL);
    m_btnFont.Create(LANG_TEXT(26532), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(11, 68, 86, 91), this, 2068);
    SetWindowText(LANG_TEXT(19900));
    // Must follow the creation of edit 1000, which the exchange fills from m_strText.
    UpdateData(FALSE);
    m_edit.SetFocus();
    DialogShowHook<CInputText>::Schedule(this);
    // FALSE tells the dialog manager that the focus has been set here, so it does not move it to
    // the first tab stop.
    return FALSE;
}

void CInputText::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1000, m_strText);
}

BOOL CInputText::OnCommand(WPARAM wParam, LPARAM lParam) {
    // 2068 is the font button; OK and Cancel go on to the base class.
    if (LOWORD(wParam) == 2068) {
        OnFont();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CInputText::OnFont() {
    CFontDialog dlg(&m_logfont, CF_SCREENFONTS | CF_EFFECTS, nullptr, nullptr);
    // A LOGFONT carries no colour, so the current one is handed over separately and read back
    // below. Cancelling the font dialog changes neither member; accepting it writes both at once,
    // without waiting for this dialog's OK.
    dlg.m_cf.rgbColors = m_color;
    if (dlg.DoModal() != IDOK) return;
    dlg.GetCurrentFont(&m_logfont);
    m_color = dlg.GetColor();
}

void CInputText::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
}

HBRUSH CInputText::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    // Created on the first static control painted and then reused; the member keeps the brush
    // alive while the returned handle is in use.
    if (!m_brBack.GetSafeHandle()) m_brBack.CreateSolidBrush(CColorManager::GetInstance()->GetColor(48));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(CColorManager::GetInstance()->GetColor(89));
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}
