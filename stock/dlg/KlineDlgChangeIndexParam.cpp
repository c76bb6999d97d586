/*
 * Shows one row of label, edit and spin per indicator parameter and writes the edited numbers back
 * into the formula store's record. LoadParams finds the record by m_strName, fills and shows the
 * rows it needs and sizes the window to them; ApplyParams reads the rows back on OK. m_nChartKind
 * and m_nPeriod decide which stored numbers are meant: the parameter defaults, one period slot, or
 * the whole set of slots when m_bAllPeriods is on. The skinned buttons report through private
 * messages handled in WindowProc, and the hidden template buttons serve as their place holders.
 */
#include "dlg/KlineDlgChangeIndexParam.h"

#include <cstdlib>
#include <string>

#include "dlg/JoinedText.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "dlg/FormulaDialogLook.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/Bitmap.h"
#include "platform/CtrlTypes.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/Utf.h"

namespace {

// Messages the skinned controls send to this dialog in place of a normal click. WindowProc maps
// them to the handlers, so a new control needs a number of its own here.
constexpr UINT kKlineDlgChangeIndexParamOkMsg = WM_USER + 111;
constexpr UINT kKlineDlgChangeIndexParamCancelMsg = WM_USER + 112;
constexpr UINT kRestoreMsg = WM_USER + 113;
constexpr UINT kAllPeriodsMsg = WM_USER + 114;
constexpr int kKlineDlgChangeIndexParamRowTop = 14;
constexpr int kRowStep = 28;

using KlineDlgChangeIndexParamHook = DialogShowHook<CKlineDlgChangeIndexParam>;

// Rows are 28 apart from y = 14, so row 7 starts at 14 + 28 * 7 = 210, below the template's height
// of 150. LoadParams resizes the window once the parameter count is known and shows the rows in
// use.
void RegisterKlineDlgChangeIndexParamLayout() {
    static const bool once = [] {
        std::string layout = "DIALOG 0 0 320 150 0x90C800C8\n";
        for (int i = 0; i < CKlineDlgChangeIndexParam::kMaxRows; ++i) {
            const int y = kKlineDlgChangeIndexParamRowTop + kRowStep * i;
            layout += "CONTROL Static " + std::to_string(CKlineDlgChangeIndexParam::kLabelIds[i]) + " 15 " +
                      std::to_string(y) + " 90 20 0x40000200\n";
            layout += "CONTROL Edit " + std::to_string(CKlineDlgChangeIndexParam::kEditIds[i]) + " 110 " +
                      std::to_string(y) + " 70 20 0x40810080\n";
            layout += "CONTROL msctls_updown32 " + std::to_string(CKlineDlgChangeIndexParam::kSpinIds[i]) + " 180 " +
                      std::to_string(y) + " 16 20 0x40000036\n";
        }
        layout += "CONTROL Button 1 225 14 80 24 0x40010001\n";
        layout += "CONTROL Button 2 225 46 80 24 0x40010000\n";
        layout += "CONTROL Button 959 225 78 80 24 0x40010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CKlineDlgChangeIndexParam::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

COLORREF KlineDlgChangeIndexParamKind(int k) { return CColorManager::GetInstance()->GetColor(k); }

// Text that is no number reads as 0.
using formuladlg::ReadFloat;

}  // namespace

// The layout has to be registered before CDialog gets the id, hence the comma expression in the
// base initialiser. The font made here is lent to the buttons and the check box by pointer, so it
// must live as long as they do.
CKlineDlgChangeIndexParam::CKlineDlgChangeIndexParam(CWnd* parent) : CDialog((RegisterKlineDlgChangeIndexParamLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

INT_PTR CKlineDlgChangeIndexParam::DoModal() {
    if (!KlineDlgChangeIndexParamHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// The slot is the index of the code in kCodes and also the index into a parameter's per-period
// values. Code 5 stands at index 8, so it gives slot 8; reordering the table would attach stored
// values to other periods.
int CKlineDlgChangeIndexParam::GetChartPeriodSlot(int period) {
    static const int kCodes[] = {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15};
    for (int i = 0; i < 14; ++i)
        if (kCodes[i] == period) return i;
    return -1;
}

// Charts other than K-line are forced to slot -1 and get the general text, as do unknown period
// codes. Slots 0 to 5 use their catalogue text as it is; from 6 on the text is put in brackets.
// Period 5 gives slot 8 and so kNamedTexts[2], which is 15636.
CString CKlineDlgChangeIndexParam::TitleSuffix(int chartKind, int period) {
    const int slot = chartKind != 0 ? -1 : GetChartPeriodSlot(period);
    static const int kMinuteTexts[] = {13860, 13864, 13868, 13872, 13876, 13880};
    static const int kNamedTexts[] = {15628, 15632, 15636, 15640, 15648, 26328, 26332, 26336};
    if (slot >= 0 && slot < 6) return LANG_TEXT(kMinuteTexts[slot]);
    if (slot >= 6) return u"(" + LANG_TEXT(kNamedTexts[slot - 6]) + u")";
    return u"(" + LANG_TEXT(26344) + u")";
}

// Six decimals are printed and the tail is cut: 12.500000 becomes 12.5, and 10.000000 becomes
// "10." and then 10. The test for a point keeps the zeros of a whole number from being trimmed.
CString CKlineDlgChangeIndexParam::FormatValue(float value) {
    CString text;
    text.Format(u"%f", static_cast<double>(value));
    if (text.Find(u'.') != -1) {
        text.TrimRight(u'0');
        text.TrimRight(u'.');
    }
    return text;
}

// The order matters: the check box must exist and the edits must be subclassed before LoadParams
// fills, shows and places them. The title comes last and depends on the chart kind and period set
// by the caller.
BOOL CKlineDlgChangeIndexParam::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    auto button = [&](CPngButtonEx& b, UINT id, int text, UINT msg) {
        b.Create(LANG_TEXT(text).GetString(), CRect(0, 0, 80, 24), this, id, msg);
        b.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crBack = KlineDlgChangeIndexParamKind(48);
        b.m_crText = KlineDlgChangeIndexParamKind(89);
    };
    button(m_btnOk, IDOK, 9230, kKlineDlgChangeIndexParamOkMsg);
    button(m_btnCancel, IDCANCEL, 9234, kKlineDlgChangeIndexParamCancelMsg);
    button(m_btnRestore, kRestoreId, 16144, kRestoreMsg);
    // The size given here is provisional. LoadParams moves the box under the rows and shows it on
    // a K-line chart; on other charts it stays hidden.
    m_chkAllPeriods.Create(LANG_TEXT(26340).GetString(), CRect(0, 0, 10, 15), this, kAllPeriodsId, kAllPeriodsMsg);
    m_chkAllPeriods.m_pFont = &m_font;
    m_chkAllPeriods.m_bBoxLeft = 1;
    m_chkAllPeriods.m_crBack = KlineDlgChangeIndexParamKind(48);
    m_chkAllPeriods.m_crCheckText = KlineDlgChangeIndexParamKind(89);
    CBitmap boxes;
    if (boxes.LoadBitmap(white ? 636 : 635)) {
        m_chkAllPeriods.m_imageList.Create(14, 14, ILC_COLOR24 | ILC_MASK, 2, 0);
        m_chkAllPeriods.m_imageList.Add(&boxes, RGB(255, 0, 255));
    }
    m_chkAllPeriods.ShowWindow(SW_HIDE);
    for (int i = 0; i < kMaxRows; ++i) m_edits[static_cast<std::size_t>(i)].SubclassDlgItem(kEditIds[i], this);
    // The skinned OK and Cancel share ids 1 and 2 with the template's buttons, so the lookup may
    // return either; the comparison keeps the skinned ones from being hidden.
    for (UINT id : {1u, 2u, kRestoreTemplateId})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)); w && w != &m_btnOk && w != &m_btnCancel) w->ShowWindow(SW_HIDE);
    LoadParams();
    m_bInitialised = true;
    SetWindowText(m_strName + LANG_TEXT(18792) + TitleSuffix(m_nChartKind, m_nPeriod));
    // Posted so that OnSize runs after initialisation and puts the skinned buttons in their
    // places.
    PostMessage(WM_SIZE, 0, 0);
    KlineDlgChangeIndexParamHook::Schedule(this);
    return TRUE;
}

// An unknown name leaves m_pRecord null and the rows hidden; ApplyParams then refuses, and OnOK
// does not close the dialog. A formula without parameters gets a notice and the dialog ends with
// 0. The parameter count must not exceed kMaxRows, because it indexes the id tables.
void CKlineDlgChangeIndexParam::LoadParams() {
    m_pRecord = CData::GetInstance()->GetKLineData().FindFormular(m_strName);
    if (!m_pRecord) return;
    const int count = m_pRecord->ParamCount();
    if (count == 0) {
        SkinMessageBox(joined::NamedNotice(m_pRecord->name, 18636).GetString());
        EndDialog(0);
        return;
    }
    // PeriodParamsAt is called for every parameter below, so the list is rebuilt first when it
    // holds fewer entries than there are parameters.
    if (static_cast<int>(m_pRecord->periodParams.size()) < count) m_pRecord->ResetPeriodParams();
    const int slot = GetChartPeriodSlot(m_nPeriod);
    for (int i = 0; i < count; ++i) {
        // Stays 0 on a K-line chart whose period code has no slot.
        float value = 0;
        if (m_nChartKind != 0) {
            value = m_pRecord->data.paramDefault[i];
            m_values[static_cast<std::size_t>(i)] = value;
        } else if (slot >= 0) {
            value = m_pRecord->PeriodParamsAt(i).v[slot];
        }
        CWnd* label = GetDlgItem(static_cast<int>(kLabelIds[i]));
        CWnd* edit = GetDlgItem(static_cast<int>(kEditIds[i]));
        CWnd* spin = GetDlgItem(static_cast<int>(kSpinIds[i]));
        if (!label || !edit || !spin) continue;
        label->SetWindowText(m_pRecord->paramNames[static_cast<std::size_t>(i)]);
        edit->SetWindowText(FormatValue(value));
        // UDM_SETRANGE takes both limits as 16-bit whole numbers, the upper in the low word, so
        // fractions are cut: 99.5 becomes 99. The spin range is therefore a rough one, and
        // ApplyParams tests against the real limits.
        const auto upper = static_cast<short>(static_cast<int>(m_pRecord->data.paramMax[i]));
        const auto lower = static_cast<short>(static_cast<int>(m_pRecord->data.paramMin[i]));
        spin->SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
        for (CWnd* w : {label, edit, spin}) w->ShowWindow(SW_SHOW);
    }
    // The window ends below the last row (or below the buttons with fewer than three rows).
    CWnd* anchor = GetDlgItem(static_cast<int>(count >= 3 ? kLabelIds[count - 1] : kRestoreTemplateId));
    if (!anchor) return;
    CRect window, row;
    GetWindowRect(&window);
    anchor->GetWindowRect(&row);
    // Screen coordinates are used here. A K-line chart adds another 25 for the check box line,
    // whose position is worked out in client coordinates.
    window.bottom = row.bottom + 26;
    if (m_nChartKind == 0) {
        CRect rowClient = row;
        ScreenToClient(&rowClient);
        window.bottom += 25;
        MoveWindow(&window);
        CRect client;
        GetClientRect(&client);
        // The box leads, under the labels; the line ends inside the window's margin.
        m_chkAllPeriods.MoveWindow(12, rowClient.bottom + 21, client.right - 24, 16);
        m_chkAllPeriods.ShowWindow(SW_SHOW);
    } else {
        MoveWindow(&window);
    }
}

// Returns false when there is no record or when the user wants to correct a number; OnOK then
// keeps the dialog open. Limits are tested row by row, so several bad rows lead to several
// questions.
bool CKlineDlgChangeIndexParam::ApplyParams() {
    if (!m_pRecord) return false;
    UpdateData(TRUE);
    const int count = m_pRecord->ParamCount();
    if (static_cast<int>(m_pRecord->periodParams.size()) < count) m_pRecord->ResetPeriodParams();
    const int slot = GetChartPeriodSlot(m_nPeriod);
    for (int i = 0; i < count; ++i) {
        CWnd* edit = GetDlgItem(static_cast<int>(kEditIds[i]));
        if (!edit) continue;
        CString text;
        edit->GetWindowText(text);
        float value = ReadFloat(text);
        const float hi = m_pRecord->data.paramMax[i], lo = m_pRecord->data.paramMin[i];
        // Yes goes back to the edit with its text selected. Any other answer accepts the nearest
        // limit: 150 with limits 1 and 100 is stored as 100.
        if (value > hi || value < lo) {
            CString question;
            question.Format(u"%s%d%s", LANG_TEXT(18856).GetString(), i + 1, LANG_TEXT(18864).GetString());
            if (SkinMessageBox(question.GetString(), MB_YESNO, GetSafeHwnd()) == IDYES) {
                edit->SetFocus();
                edit->SendMessage(EM_SETSEL, 0, -1);
                return false;
            }
            value = value > hi ? hi : lo;
        }
        m_values[static_cast<std::size_t>(i)] = value;
        // The chart kind is tested before the all-periods flag, because charts other than K-line
        // have no period slot and keep their numbers in the defaults.
        if (m_nChartKind != 0) {
            m_pRecord->data.paramDefault[i] = value;
        } else if (m_bAllPeriods) {
            for (float& v : m_pRecord->PeriodParamsAt(i).v) v = value;
        } else if (slot >= 0) {
            m_pRecord->PeriodParamsAt(i).v[slot] = value;
        }
    }
    return true;
}

void CKlineDlgChangeIndexParam::OnOK() {
    if (!ApplyParams()) return;
    CConfig::GetInstance()->NotifyIndicatorsChanged();
    EndDialog(IDOK);
}

// Puts the stored defaults into the edits. With all periods chosen on a K-line chart they also go
// into the record at once; otherwise the period's value changes when OK runs ApplyParams.
void CKlineDlgChangeIndexParam::OnRestoreDefault() {
    if (!m_pRecord) return;
    const int count = m_pRecord->ParamCount();
    if (static_cast<int>(m_pRecord->periodParams.size()) < count) m_pRecord->ResetPeriodParams();
    for (int i = 0; i < count; ++i) {
        const float def = m_pRecord->data.paramDefault[i];
        if (m_nChartKind == 0 && m_bAllPeriods)
            for (float& v : m_pRecord->PeriodParamsAt(i).v) v = def;
        if (CWnd* edit = GetDlgItem(static_cast<int>(kEditIds[i]))) edit->SetWindowText(FormatValue(def));
    }
    CConfig::GetInstance()->NotifyIndicatorsChanged();
}

BOOL CKlineDlgChangeIndexParam::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == kRestoreTemplateId && HIWORD(wParam) == BN_CLICKED) {
        OnRestoreDefault();
        return TRUE;
    }
    // An edit that gains the focus has its whole text selected, so typing replaces the old number.
    if (HIWORD(wParam) == EN_SETFOCUS) {
        for (UINT e : kEditIds)
            if (e == id) {
                SendDlgItemMessage(GetSafeHwnd(), static_cast<int>(id), EM_SETSEL, 0, -1);
                SendDlgItemMessage(GetSafeHwnd(), static_cast<int>(id), EM_SCROLLCARET, 0, 0);
                return TRUE;
            }
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CKlineDlgChangeIndexParam::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kKlineDlgChangeIndexParamOkMsg: OnOK(); return 0;
    case kKlineDlgChangeIndexParamCancelMsg: OnCancel(); return 0;
    case kRestoreMsg: OnRestoreDefault(); return 0;
    // The flag is a copy of the box's state, refreshed on each notice from it; ApplyParams and
    // OnRestoreDefault read the flag, not the box.
    case kAllPeriodsMsg: m_bAllPeriods = m_chkAllPeriods.GetCheck() != 0; return 0;
    default: return CDialog::WindowProc(message, wParam, lParam);
    }
}

void CKlineDlgChangeIndexParam::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Sizes can arrive before OnInitDialog has created the buttons.
    if (!m_btnOk.GetSafeHwnd()) return;
    // The skin buttons stand where the template's buttons are.
    const std::pair<CPngButtonEx*, UINT> places[] = {{&m_btnOk, 1}, {&m_btnCancel, 2}, {&m_btnRestore, kRestoreTemplateId}};
    for (const auto& [button, id] : places) {
        CWnd* slot = nullptr;
        // GetDlgItem would not do here, since a skinned button can carry the same id as its
        // template button. The walk over the children skips skinned buttons by type and finds the
        // hidden place holder.
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
            if (child->GetDlgCtrlID() == static_cast<int>(id) && child != button && !dynamic_cast<CPngButtonEx*>(child)) slot = child;
        if (!slot) continue;
        CRect rc;
        slot->GetWindowRect(&rc);
        ScreenToClient(&rc);
        button->MoveWindow(&rc);
    }
}

// Reporting the background as erased leaves the drawing to OnPaint and avoids a flash between the
// two.
BOOL CKlineDlgChangeIndexParam::OnEraseBkgnd(CDC*) { return TRUE; }

void CKlineDlgChangeIndexParam::OnPaint() { formuladlg::PaintBack(this); }

HBRUSH CKlineDlgChangeIndexParam::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    return formuladlg::StaticColour(dc, m_brStatic);
}
