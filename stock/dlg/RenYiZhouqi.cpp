/*
 * Runs the dialog that picks a count and a unit of minutes, hours or days, and turns the unit into
 * a period code. Choosing a unit resets the count and its range. OK validates the count, sets
 * m_nPeriod, puts the count in the shared CConfig and saves the account's habit. LoadAccountCounts
 * takes the opposite way, from habit to CConfig, and has to run after an account switch so the
 * charts don't keep the previous account's counts.
 */
#include "dlg/RenYiZhouqi.h"

#include <string>

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "dlg/DialogShowHook.h"
#include "dlg/FormulaDialogLook.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

using RenYiZhouqiHook = DialogShowHook<CRenYiZhouqi>;
// MakeButton is given this message for the OK button, and WindowProc turns it into OnOK.
constexpr UINT kRenYiZhouqiOkMsg = WM_USER + 111;

// The static initialiser makes the registration run once, however many dialogs are constructed.
void RegisterRenYiZhouqiLayout() {
    static const bool once = [] {
        const std::string l =
            "DIALOG 0 0 300 110 0x90C800C8\n"
            "CONTROL Static 2045 14 22 90 20 0x50000200\n"
            "CONTROL Edit 1000 106 20 60 22 0x50812080\n"
            "CONTROL msctls_updown32 1079 166 20 16 22 0x50000036\n"
            "CONTROL ComboBox 993 190 20 90 120 0x50210003\n"
            "CONTROL Button 1 190 68 90 26 0x40010001\n";
        platform::Resource::Register(platform::ResType::Dialog, CRenYiZhouqi::IDD,
                                     std::vector<std::uint8_t>(l.begin(), l.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The comma expression registers the template before the base constructor receives IDD, so the
// layout exists by the time the dialog is created.
CRenYiZhouqi::CRenYiZhouqi(CWnd* parent) : CDialog((RegisterRenYiZhouqiLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

INT_PTR CRenYiZhouqi::DoModal() {
    // A refusal by the hook looks to the caller like a cancelled dialog.
    if (!RenYiZhouqiHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// Any unit other than kHours and kDays counts as minutes in these three functions, so even -1 from
// an empty selection gives 60, 10 and 16.
int CRenYiZhouqi::UnitMaximum(int unit) { return unit == kHours ? 4 : unit == kDays ? 120 : 60; }
int CRenYiZhouqi::UnitStart(int unit) { return unit == kHours ? 2 : unit == kDays ? 5 : 10; }
int CRenYiZhouqi::UnitPeriod(int unit) { return unit == kHours ? 17 : unit == kDays ? 15 : 16; }

namespace {
constexpr const char16_t* kCountSection = u"CustomPeriod";
// A count read back: within its unit's range, else the program's default.
int KeptCount(const char16_t* key, int unit, int def) {
    const int n = CUserUsageHabit::GetInstance()->ReadInt(kCountSection, key, def);
    // A stored 9 for hours exceeds the maximum of 4, so the default 2 is used instead.
    return n >= 1 && n <= CRenYiZhouqi::UnitMaximum(unit) ? n : def;
}
}  // namespace

void CRenYiZhouqi::LoadAccountCounts() {
    CConfig* cfg = CConfig::GetInstance();
    // The counts a configuration starts with, for an account that kept none.
    cfg->m_nCustomMinutes = KeptCount(u"Minutes", kMinutes, 8);
    cfg->m_nCustomHours = KeptCount(u"Hours", kHours, 2);
    cfg->m_nCustomDays = KeptCount(u"Days", kDays, 5);
}

void CRenYiZhouqi::SaveAccountCounts() {
    const CConfig* cfg = CConfig::GetInstance();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->WriteInt(kCountSection, u"Minutes", cfg->m_nCustomMinutes);
    habit->WriteInt(kCountSection, u"Hours", cfg->m_nCustomHours);
    habit->WriteInt(kCountSection, u"Days", cfg->m_nCustomDays);
}

void CRenYiZhouqi::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(kCountId), m_nCount);
    // The base OnInitDialog exchanges data before the combo box is subclassed. Without a window
    // the unit is taken as minutes.
    const int unit = m_combo.GetSafeHwnd() ? m_combo.GetCurSel() : kMinutes;
    // The check must directly follow the DDX call of its field, so that a failure returns the
    // focus to that field.
    DDV_MinMaxInt(pDX, m_nCount, 1, UnitMaximum(unit < 0 ? kMinutes : unit));
}

BOOL CRenYiZhouqi::OnInitDialog() {
    CDialog::OnInitDialog();
    m_combo.SubclassDlgItem(kUnitId, this);
    m_spin.SubclassDlgItem(kSpinId, this);
    m_spin.SetBuddy(GetDlgItem(static_cast<int>(kCountId)));
    m_spin.SetRange32(1, 60);
    m_nCount = 10;
    // The texts are added in the order of Unit, because the selected index is used directly as the
    // unit.
    for (int text : {19724, 18580, 19728}) m_combo.AddString(LANG_TEXT(static_cast<UINT>(text)).GetString());
    m_combo.SetCurSel(kMinutes);
    if (CWnd* t = GetDlgItem(IDOK)) {
        // The template button's place is kept in client coordinates, for OnSize to put the OK
        // button back there.
        t->GetWindowRect(&m_rcOk);
        ScreenToClient(&m_rcOk);
    }
    formuladlg::MakeButton(this, m_btnOk, IDOK, 9230, kRenYiZhouqiOkMsg, &m_font);
    if (CWnd* w = GetDlgItem(2045)) w->SetWindowText(LANG_TEXT(19720));
    SetWindowText(LANG_TEXT(19716));
    UpdateData(FALSE);
    RenYiZhouqiHook::Schedule(this);
    return TRUE;
}

void CRenYiZhouqi::OnUnitChanged() {
    const int unit = m_combo.GetCurSel();
    m_spin.SetRange32(1, UnitMaximum(unit));
    // The old count may not fit the new unit: 45 minutes becomes 2 when hours are chosen, since
    // hours end at 4.
    m_nCount = UnitStart(unit);
    UpdateData(FALSE);
}

void CRenYiZhouqi::OnOK() {
    // A count that fails the range check leaves the dialog open and the configuration unchanged.
    if (!UpdateData(TRUE)) return;
    const int unit = m_combo.GetCurSel() < 0 ? kMinutes : m_combo.GetCurSel();
    m_nPeriod = UnitPeriod(unit);
    CConfig* cfg = CConfig::GetInstance();
    if (unit == kHours) cfg->m_nCustomHours = m_nCount;
    else if (unit == kDays) cfg->m_nCustomDays = m_nCount;
    else cfg->m_nCustomMinutes = m_nCount;
    // All three counts are written, though OK changed just one of them.
    SaveAccountCounts();
    EndDialog(IDOK);
}

BOOL CRenYiZhouqi::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kUnitId && HIWORD(wParam) == CBN_SELCHANGE) {
        OnUnitChanged();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CRenYiZhouqi::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRenYiZhouqiOkMsg) {
        OnOK();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CRenYiZhouqi::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has made the button.
    if (m_btnOk.GetSafeHwnd()) m_btnOk.MoveWindow(&m_rcOk);
}

void CRenYiZhouqi::OnPaint() { formuladlg::PaintBack(this); }

HBRUSH CRenYiZhouqi::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    return formuladlg::StaticColour(dc, m_brBack);
}
