/*
 * Shows a settings dialog with two tabs: an embedded page of display defaults, and two check boxes
 * for automatic start and the tray. OnInitDialog builds the controls, loads the current state and
 * then calls SelectTab and OnSize to show and place them. The buttons and the tab bar report
 * through private messages mapped to the handlers here. OnOK applies the page first, then the
 * check boxes, and closes; OnCancel closes without applying either. An installed show hook lets
 * the dialog run without a display and is called once the dialog is up.
 */
#include "dlg/DlgSysSetting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DesktopIntegration.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {
// Shared by all instances: it decides whether a headless run may open the dialog, and OnInitDialog
// queues a call to it.
CDlgSysSetting::ShowHook g_dlgSysSettingHook;
constexpr int kDlgSysSettingWidth = 410;
constexpr int kDlgSysSettingHeight = 350;
// Shifts the number down by two before the lookup, so DlgSysSettingKind(91) is colour 89 of the
// table. Calls made straight to GetColor take the number unshifted, and the two must not be mixed
// up.
COLORREF DlgSysSettingKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }

// The dialog's layout: a tab control the tab bar replaces and the idle-lock minute field (edit,
// its words, its spin), all kept hidden; the program sizes and fills the dialog itself.
void RegisterDlgSysSettingLayout() {
    // Runs once per process, ahead of the base constructor that needs the template.
    static const bool once = [] {
        std::string layout = "DIALOG 0 0 464 328 0x90C800C8\n";
        layout += "CONTROL SysTabControl32 933 10 10 444 300 0x44000000\n";
        layout += "CONTROL Edit 1001 110 181 40 26 0x40810080\n";
        layout += "CONTROL Static 1002 180 186 150 28 0x40000000\n";
        layout += "CONTROL msctls_updown32 1003 150 181 20 26 0x400000A6\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgSysSetting::kTemplateId,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// The configured name wins. Otherwise the file name of the program is used: "/opt/app/trader"
// gives "trader", and a path without a slash is taken whole, since -1 + 1 is 0. Lookup, creation
// and removal must agree on this name, or an entry would not be found again.
CString AutoRunName() {
    CString name = CConfig::GetInstance()->GetAutoRunName();
    if (name.IsEmpty()) {
        const CString program = platform::ProgramPath();
        name = program.Mid(program.ReverseFind(u'/') + 1);
    }
    return name;
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSysSetting, CDialog)
ON_MESSAGE(CDlgSysSetting::kOkMsg, &CDlgSysSetting::OnOkButton)
ON_MESSAGE(CDlgSysSetting::kCancelMsg, &CDlgSysSetting::OnCancelButton)
ON_MESSAGE(CDlgSysSetting::kTabMsg, &CDlgSysSetting::OnTabChange)
END_MESSAGE_MAP()

void CDlgSysSetting::SetShowHook(ShowHook hook) { g_dlgSysSettingHook = std::move(hook); }

CDlgSysSetting::CDlgSysSetting(CWnd* parent) : CDialog((RegisterDlgSysSettingLayout(), kTemplateId), parent) {
    // The fonts are members because the buttons and boxes keep only pointers to them; they have to
    // last as long as those controls.
    m_buttonFont.CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_checkFont.CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

INT_PTR CDlgSysSetting::DoModal() {
    // Without a display or a hook nobody could close a modal dialog, so it is reported as
    // cancelled at once.
    if (!g_dlgSysSettingHook && platform::IsHeadless()) return IDCANCEL;
    return CDialog::DoModal();
}

bool CDlgSysSetting::LoadAutoRun() {
    CConfig* config = CConfig::GetInstance();
    // Either kind of entry counts as on, as Apply may have made the one or the other.
    const bool on = FindStartupShortcut() || AutoRunValueExists(AutoRunName());
    // The ini follows what the desktop really does.
    if (on != config->IsAutoRun()) config->SetAutoRun(on ? 1 : 0);
    return on;
}

void CDlgSysSetting::Apply(bool autoRun, bool tray) {
    CConfig* config = CConfig::GetInstance();
    const CString name = AutoRunName();
    if (!autoRun) {
        // Turning it off removes both kinds, whichever of them was in use.
        DeleteRunValue(name);
        DeleteStartupShortcuts(name);
    } else if (!SetRunValue(name)) {
        // Reached only when the run value could not be set; the shortcut is the fallback.
        CreateStartupShortcut(name);
    }
    // Stores the wish, not the outcome. The next LoadAutoRun compares it with the desktop and
    // corrects it.
    config->SetAutoRun(autoRun ? 1 : 0);
    config->SetTray(tray ? 1 : 0);
}

BOOL CDlgSysSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strTitle = LANG_TEXT(15664);
    SetWindowText(m_strTitle);
    // The final size is set before centring, because the centre depends on it. The size in the
    // template is not kept.
    MoveWindow(0, 0, kDlgSysSettingWidth, kDlgSysSettingHeight);
    CenterWindow(GetParent());
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    // The position is provisional, as OnSize places both buttons. The message number is what the
    // button reports with, and it leads to OnOkButton or OnCancelButton.
    auto setUp = [&](CPngButtonEx& b, const CString& text, UINT id, UINT msg) {
        b.Create(text.GetString(), CRect(0, 0, 90, 26), this, id, msg);
        b.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
        b.m_crBack = DlgSysSettingKind(50);
        b.m_crText = DlgSysSettingKind(91);
        b.m_pFont = &m_buttonFont;
    };
    setUp(m_btnOk, LANG_TEXT(9230), IDOK, kOkMsg);
    setUp(m_btnCancel, LANG_TEXT(9234), IDCANCEL, kCancelMsg);
    // Their notices (1574, 1575) ask nothing of the dialog: OK reads the boxes.
    m_chkAutoRun.Create(LANG_TEXT(13651), CRect(0, 0, 140, 28), this, kAutoRunId, WM_USER + 550);
    m_chkTray.Create(LANG_TEXT(13655), CRect(0, 0, 350, 28), this, kTrayId, WM_USER + 551);
    // The skin's check pictures, on the dialog's ground with its check-box text colour.
    for (CMySkinCheckBox* box : {&m_chkAutoRun, &m_chkTray}) {
        box->m_bBoxLeft = 1;
        box->m_crBack = DlgSysSettingKind(89);
        box->m_crText = box->m_crCheckText = DlgSysSettingKind(114);
        box->m_crDisabledText = 0x808080;
        box->m_pFont = &m_checkFont;
        box->SetBoxPictures(white ? 53107 : 491);
    }
    m_tab.Create(u"KvzTabBar", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 24), this, kTabId);
    // Without this the bar's tab changes would not reach OnTabChange.
    m_tab.m_nNotifyMsg = kTabMsg;
    m_tab.m_crBack = DlgSysSettingKind(89);
    m_tab.m_crText = DlgSysSettingKind(91);
    // The chosen tab in the skin's page colour with its own text colour, as the product picker's:
    // both read on it in either skin (the bar's black default hid the dark caption on the white one).
    m_tab.m_crSelFill = CColorManager::GetInstance()->GetColor(91);
    m_tab.m_crSelText = CColorManager::GetInstance()->GetColor(152);
    // The order gives the tab numbers SelectTab expects: 0 for the display page and 1 for the
    // check boxes.
    m_tab.AddItem(LANG_TEXT(13282), FALSE);
    m_tab.AddItem(LANG_TEXT(13647), TRUE);
    // May write to the ini just by opening the dialog, when the stored flag and the desktop
    // disagree.
    m_chkAutoRun.SetCheck(LoadAutoRun() ? 1 : 0);
    m_chkTray.SetCheck(CConfig::GetInstance()->GetTrayFlag() ? 1 : 0);
    // The chart view page: the display defaults, embedded as a child; OK applies it.
    if (!m_pPage) {
        m_page = std::make_unique<CDlgDefaultSetting>(this);
        if (m_page->Create(CDlgDefaultSetting::IDD, this)) {
            // The page is created as a window of its own; the child style has to be in place
            // before SetParent makes it part of this dialog.
            m_page->ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);
            m_page->SetParent(this);
            m_pPage = m_page.get();
            // Captures a plain pointer, which stays valid because m_page owns the page for as long
            // as the dialog keeps it.
            m_applyPage = [page = m_page.get()] { page->ApplyChoices(); };
        } else {
            // If creation fails, m_pPage stays null and m_applyPage empty; the later code tests
            // both, and the dialog works with the check boxes alone.
            m_page.reset();
        }
    }
    SelectTab(0);
    // Places everything now that the controls exist. The arguments are ignored, since OnSize asks
    // the window for its size.
    OnSize(0, 0, 0);
    if (g_dlgSysSettingHook) {
        // The queued call keeps the handle, not the object, and looks the dialog up again, so one
        // that has closed in the meantime is skipped.
        const HWND self = m_hWnd;
        platform::RunOnUiThread([self] {
            if (auto* dlg = dynamic_cast<CDlgSysSetting*>(CWnd::FromHandle(self)); dlg && g_dlgSysSettingHook) g_dlgSysSettingHook(*dlg);
        });
    }
    return TRUE;
}

void CDlgSysSetting::SelectTab(int index) {
    // Any index other than 1 selects the first tab.
    m_nTab = index == 1 ? 1 : 0;
    if (m_tab.GetSafeHwnd() && m_tab.GetCurSel() != m_nTab) m_tab.m_nCurSel = m_nTab;
    const int general = m_nTab == 1 ? SW_SHOW : SW_HIDE;
    if (m_chkAutoRun.GetSafeHwnd()) m_chkAutoRun.ShowWindow(general);
    if (m_chkTray.GetSafeHwnd()) m_chkTray.ShowWindow(general);
    if (m_pPage && m_pPage->GetSafeHwnd()) m_pPage->ShowWindow(m_nTab == 0 ? SW_SHOW : SW_HIDE);
    if (m_tab.GetSafeHwnd()) m_tab.Invalidate();
}

LRESULT CDlgSysSetting::OnTabChange(WPARAM wParam, LPARAM) {
    SelectTab(static_cast<int>(wParam));
    return 0;
}

void CDlgSysSetting::OnSize(UINT, int, int) {
    // Size messages can arrive before the controls are created, for example from the move in
    // OnInitDialog.
    if (!m_btnOk.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    m_tab.MoveWindow(rc.left, rc.top, w, 45);
    // The page starts one pixel below the 45-pixel tab bar. The 96 is that offset of 46 plus 50
    // left at the bottom for the buttons.
    if (m_pPage && m_pPage->GetSafeHwnd()) m_pPage->MoveWindow(rc.left, rc.top + 46, w, rc.bottom - rc.top - 96);
    // With a client width of 410 OK spans 95 to 185 and Cancel 225 to 315, a gap of 40 around the
    // middle at 205.
    m_btnOk.MoveWindow(w / 2 - 110, rc.bottom - 35, 90, 26);
    m_btnCancel.MoveWindow(w / 2 + 20, rc.bottom - 35, 90, 26);
    constexpr int kLeft = 20;
    // Each box as wide as its text and mark need (the Vietnamese texts outgrow the usual widths),
    // within the dialog.
    auto fit = [&](CWnd& box, int usual) {
        CString text;
        box.GetWindowText(text);
        CClientDC dc(&box);
        // The text is measured in the font the box draws with, and the earlier font is put back
        // before the device context goes away.
        CFont* old = dc.SelectObject(&m_checkFont);
        const int need = static_cast<int>(dc.GetTextExtent(text).cx) + 20;
        dc.SelectObject(old);
        // At a width of 410 a text of 200 pixels needs 220, which beats the usual 140; nothing may
        // exceed 410 - 20 - 6 = 384.
        return std::min(std::max(usual, need), w - kLeft - 6);
    };
    m_chkAutoRun.MoveWindow(kLeft, rc.top + 85, fit(m_chkAutoRun, 140), 28);
    m_chkTray.MoveWindow(kLeft, rc.top + 133, fit(m_chkTray, 350), 28);
}

void CDlgSysSetting::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, DlgSysSettingKind(89));
}

HBRUSH CDlgSysSetting::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const HWND h = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!dc || !h || (h != m_chkAutoRun.GetSafeHwnd() && h != m_chkTray.GetSafeHwnd()))
        return CDialog::OnCtlColor(dc, wnd, ctlColor);
    // The boxes on the dialog's own ground, their words in its text colour.
    if (!m_brCheck.GetSafeHandle()) m_brCheck.CreateSolidBrush(DlgSysSettingKind(89));
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(DlgSysSettingKind(89));
    dc->SetTextColor(DlgSysSettingKind(91));
    return static_cast<HBRUSH>(m_brCheck.GetSafeHandle());
}

LRESULT CDlgSysSetting::OnOkButton(WPARAM, LPARAM) {
    // Goes through the same OnOK as the dialog's standard OK command, so both ways apply the
    // settings.
    OnOK();
    return 0;
}

LRESULT CDlgSysSetting::OnCancelButton(WPARAM, LPARAM) {
    OnCancel();
    return 0;
}

void CDlgSysSetting::OnOK() {
    // Empty when the page could not be created, and calling an empty function would throw. The
    // check boxes are read before EndDialog, while their windows still exist.
    if (m_applyPage) m_applyPage();
    Apply(m_chkAutoRun.GetCheck() != 0, m_chkTray.GetCheck() != 0);
    EndDialog(IDOK);
}

void CDlgSysSetting::OnCancel() { EndDialog(IDCANCEL); }
