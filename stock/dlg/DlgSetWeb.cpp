/*
 * Lets the user choose a proxy type, address, port, user and password, checks them, and writes
 * them to one or two settings files. Open creates the dialog, sets which files it writes and runs
 * it; OnInitDialog loads the stored setting into the controls, and Save reads it back out of them.
 * The two save buttons share Save, and OK closes the dialog only when Save accepts the input. The
 * checks run from the port to the address and stop at the first failure, which Refuse shows beside
 * the field concerned.
 */
#include "dlg/DlgSetWeb.h"

#include <string>
#include <vector>

#include "core/Config.h"
#include "core/TraceLog.h"
#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

// Dialog 1577 (266 x 132 dialog units) in pixels.
void RegisterDlgSetWebLayout() {
    // The static initialiser registers the template on the first call only. The constructor calls
    // this in a comma expression ahead of IDD, so the template exists before the base class is
    // given its number.
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 400 215 0x90C800C8\n"
            "CONTROL Button 1317 16 10 360 20 0x50010009\n"
            "CONTROL Button 1318 16 32 360 20 0x50010009\n"
            "CONTROL Static 1319 24 60 60 20 0x50000000\n"
            "CONTROL ComboBox 993 90 56 160 120 0x50010003\n"
            "CONTROL Static 1320 24 90 60 20 0x50000000\n"
            "CONTROL Edit 1310 90 86 160 24 0x50810080\n"
            "CONTROL Static 1321 260 90 44 20 0x50000000\n"
            "CONTROL Edit 1312 306 86 70 24 0x50812080\n"
            "CONTROL Static 1051 24 122 60 20 0x50000000\n"
            "CONTROL Edit 986 90 118 100 24 0x50810080\n"
            "CONTROL Static 1323 200 122 50 20 0x50000000\n"
            "CONTROL Edit 1313 250 118 126 24 0x508100A0\n"
            "CONTROL Button 1316 24 170 90 28 0x50010000\n"
            "CONTROL Button 1314 190 170 90 28 0x50010000\n"
            "CONTROL Button 1315 290 170 90 28 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgSetWeb::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// The Chinese button texts are spaced out ("确 定"); other languages' blanks are real ones.
CString NoBlanks(UINT id) {
    CString t = LANG_TEXT(id);
    if (CTextRes::GetInstance()->GetLangType() <= 1) t.Remove(u' ');
    return t;
}

}  // namespace

// The two radio buttons have no entry here because OnInitDialog hides them.
BEGIN_MESSAGE_MAP(CDlgSetWeb, CDialog)
ON_CBN_SELCHANGE(CDlgSetWeb::IDC_COMBO_TYPE, &CDlgSetWeb::OnSelChangeType)
ON_BN_CLICKED(CDlgSetWeb::IDC_BTN_SET, &CDlgSetWeb::OnSave)
ON_BN_CLICKED(CDlgSetWeb::IDC_BTN_OK, &CDlgSetWeb::OnBtnOk)
ON_BN_CLICKED(CDlgSetWeb::IDC_BTN_CANCEL, &CDlgSetWeb::OnBtnCancel)
END_MESSAGE_MAP()

CDlgSetWeb::CDlgSetWeb(CWnd* parent) : CDialog((RegisterDlgSetWebLayout(), IDD), parent) {}

// Binds the members to their controls and moves no values: OnInitDialog fills the fields and Save
// reads them. Until the base OnInitDialog has run, the members have no window to act on.
void CDlgSetWeb::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_TYPE, m_comboType);
    DDX_Control(pDX, IDC_EDIT_ADDR, m_editAddr);
    DDX_Control(pDX, IDC_EDIT_PORT, m_editPort);
    DDX_Control(pDX, IDC_EDIT_USER, m_editUser);
    DDX_Control(pDX, IDC_EDIT_PWD, m_editPwd);
}

INT_PTR CDlgSetWeb::Open(CWnd* parent, bool everyEnvironment) {
    CDlgSetWeb dlg(parent);
    // Must be set before DoModal, since Save reads it while the dialog is running.
    dlg.m_bEveryEnvironment = everyEnvironment;
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK) {
        // A fresh object is loaded instead of using the dialog's fields, so the log shows what the
        // file holds.
        ProxySetting check;
        check.Load();
        // Never the password: only whether one is kept.
        WriteLog(LOG_LEVEL_EVENT, u"network settings saved: proxy type %d, %s:%d, user %s, password %s", check.nType,
                 check.Addr.GetString(), check.Port, check.Name.IsEmpty() ? u"none" : u"set",
                 check.Password.IsEmpty() ? u"none" : u"set");
    }
    return result;
}

INT_PTR CDlgSetWeb::DoModal() {
    // A refused run looks like a cancel to Open, which then logs nothing.
    if (!DialogShowHook<CDlgSetWeb>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CDlgSetWeb::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(7813).GetString());
    const struct {
        UINT control, text;
    } texts[] = {{IDC_RADIO_BROWSER, 7817}, {IDC_RADIO_CUSTOM, 7821}, {IDC_LABEL_TYPE, 7861}, {IDC_LABEL_ADDR, 7837},
                 {IDC_LABEL_PORT, 7841},   {IDC_LABEL_USER, 7845},   {IDC_LABEL_PWD, 7849},  {IDC_BTN_SET, 7853}};
    for (const auto& t : texts)
        if (CWnd* w = GetDlgItem(t.control)) w->SetWindowText(LANG_TEXT(t.text).GetString());
    if (CWnd* w = GetDlgItem(IDC_BTN_OK)) w->SetWindowText(NoBlanks(7615).GetString());
    if (CWnd* w = GetDlgItem(IDC_BTN_CANCEL)) w->SetWindowText(NoBlanks(7785).GetString());
    // Fitting comes after the texts are set, because it depends on the words each control shows.
    for (UINT id : {IDC_LABEL_TYPE, IDC_LABEL_ADDR, IDC_LABEL_PORT, IDC_LABEL_USER, IDC_LABEL_PWD, IDC_BTN_SET, IDC_BTN_OK,
                    IDC_BTN_CANCEL})
        if (CWnd* w = GetDlgItem(id)) m_fit.Fit(*w);
    // The order is the stored type number: 7825 becomes row 0, 7857 row 1 and 7829 row 2. Save
    // writes the row index as the type, so reordering these would change the meaning of saved
    // files.
    for (UINT id : {7825u, 7857u, 7829u}) m_comboType.AddString(LANG_TEXT(id).GetString());
    // Five digits are enough for the highest port, 65535.
    m_editPort.LimitText(5);
    for (CEdit* e : {&m_editAddr, &m_editUser, &m_editPwd}) e->LimitText(kMaxText);
    m_setting.Load();
    m_nMode = m_setting.loaded;  // always own settings
    for (UINT id : {IDC_RADIO_BROWSER, IDC_RADIO_CUSTOM})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    m_comboType.EnableWindow(TRUE);
    // A stored type outside 0 to 2 falls back to row 0, so a 7 in the file opens as no proxy.
    m_comboType.SetCurSel(m_setting.nType >= 0 && m_setting.nType <= 2 ? m_setting.nType : 0);
    // Called by hand because selecting a row from code sends no selection-change notice; without
    // it the edits would keep their initial state.
    OnSelChangeType();
    // The fields are filled even when type 0 disables them, so the stored values stay visible and
    // Save writes them back unchanged.
    m_editAddr.SetWindowText(m_setting.Addr.GetString());
    CString port;
    port.Format(u"%d", m_setting.Port);
    m_editPort.SetWindowText(port.GetString());
    m_editUser.SetWindowText(m_setting.Name.GetString());
    m_editPwd.SetWindowText(m_setting.Password.GetString());
    DialogShowHook<CDlgSetWeb>::Schedule(this);
    return TRUE;
}

// Row 0 means no proxy and -1 means no selection; both leave the edits disabled.
bool CDlgSetWeb::EditsEnabled() const { return m_comboType.GetCurSel() > 0; }

void CDlgSetWeb::OnSelChangeType() {
    const BOOL on = EditsEnabled() ? TRUE : FALSE;
    for (CEdit* e : {&m_editAddr, &m_editPort, &m_editUser, &m_editPwd}) e->EnableWindow(on);
}

bool CDlgSetWeb::Save() {
    CString addr, port, name, password;
    m_editAddr.GetWindowText(addr);
    m_editPort.GetWindowText(port);
    m_editUser.GetWindowText(name);
    m_editPwd.GetWindowText(password);
    // No selection (-1) is saved as type 0.
    const int type = m_comboType.GetCurSel() < 0 ? 0 : m_comboType.GetCurSel();
    // With type 0 the fields are stored as they stand, even when empty or malformed, since no
    // proxy will use them.
    if (type != 0) {
        // A proxy the gateway could never reach is refused here, where the user can mend it,
        // rather than failing the next login with a transmission error.
        if (!IsProxyPort(port)) return Refuse(m_editPort, LANG_TEXT(47504));
        if (!IsProxyAddress(addr)) {
            CString text;
            text.Format(LANG_TEXT(47508).GetString(), kMaxText);
            return Refuse(m_editAddr, text);
        }
        // Catches what the looser test before it lets through: "my_proxy" has no blanks but fails
        // here on the underscore.
        if (!IsHostForm(addr)) return Refuse(m_editAddr, LANG_TEXT(47740));
    }
    std::vector<CString> files{ProxySetting::IniPath()};
    // Replaces the single current file with both environment files, as the one in use is not known
    // yet.
    if (m_bEveryEnvironment) files = {CConfig::GetEnvServerIni(false), CConfig::GetEnvServerIni(true)};
    // A file that cannot be written is logged, and the loop still goes on to the next one.
    for (const CString& file : files)
        if (!m_setting.SaveTo(file, m_nMode, type, addr, port, name, password))
            WriteLog(LOG_LEVEL_WARNING, u"network settings could not be written to %s", file.GetString());
    return true;
}

// Returns false in every case, so Save can report and leave in one statement. The focus moves
// after the message box has closed, and the whole text is selected so that typing replaces it.
bool CDlgSetWeb::Refuse(CEdit& field, const CString& text) {
    WriteLog(LOG_LEVEL_WARNING, u"network settings not saved: %s", text.GetString());
    SkinMessageBox(text.GetString(), 0, m_hWnd);
    field.SetFocus();
    field.SetSel(0, -1);
    return false;
}

bool CDlgSetWeb::IsProxyPort(const CString& port) {
    // The length limit also keeps the sum below from overflowing: five digits give at most 99999.
    // "00080" passes as 80, while "0" and "65536" fail the range test at the end.
    if (port.IsEmpty() || port.GetLength() > 5) return false;
    int value = 0;
    for (int i = 0; i < port.GetLength(); ++i) {
        if (port[i] < u'0' || port[i] > u'9') return false;
        value = value * 10 + (port[i] - u'0');
    }
    return value >= 1 && value <= 65535;
}

bool CDlgSetWeb::IsProxyAddress(const CString& addr) {
    if (addr.IsEmpty() || addr.GetLength() > kMaxText) return false;
    // Refuses the space, the control characters below it and the delete character. Other
    // characters are left to IsHostForm.
    for (int i = 0; i < addr.GetLength(); ++i)
        if (addr[i] <= u' ' || addr[i] == 0x7f) return false;
    return true;
}

bool CDlgSetWeb::IsHostForm(const CString& addr) {
    auto hex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    bool colon = false, allHex = true;
    // One pass gathers both facts: a colon anywhere selects the IPv6 rule, so "fe80::1" passes and
    // "proxy:1080" fails on its letter p.
    for (int i = 0; i < addr.GetLength(); ++i) {
        colon = colon || addr[i] == u':';
        allHex = allHex && (hex(addr[i]) || addr[i] == u':' || addr[i] == u'.');
    }
    // An IPv6 address: hexadecimal groups and colons (a dotted IPv4 tail allowed).
    if (colon) return allHex && addr.GetLength() >= 2;
    // A host name in text form may have at most 253 characters, a tighter limit than kMaxText.
    if (addr.GetLength() > 253) return false;
    int label = 0;
    // Runs one step past the end, where a made-up dot closes the last label. For "a-b.c" the
    // labels end at 3 and 5, with lengths 3 and 1. An empty address or a trailing dot meets a
    // label of length 0 and is refused; that test comes first, so addr[i - 1] is never read before
    // the start.
    for (int i = 0; i <= addr.GetLength(); ++i) {
        const char16_t c = i < addr.GetLength() ? addr[i] : u'.';
        if (c == u'.') {
            // No empty label, none over 63 characters, no hyphen at either end of one.
            if (label == 0 || label > 63 || addr[i - 1] == u'-' || addr[i - label] == u'-') return false;
            label = 0;
            continue;
        }
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
        if (!ok) return false;
        ++label;
    }
    return true;
}

// The dialog stays open whatever Save returns, unlike OnBtnOk.
void CDlgSetWeb::OnSave() { Save(); }

void CDlgSetWeb::OnBtnOk() {
    if (Save()) EndDialog(IDOK);
}

void CDlgSetWeb::OnBtnCancel() { EndDialog(IDCANCEL); }

BOOL CDlgSetWeb::PreTranslateMessage(MSG* pMsg) {
    // Enter and Escape go to the focused control instead of closing the dialog.
    m_fit.RelayEvent(pMsg);
    // FALSE skips the base class, whose dialog key handling would turn these keys into OK or
    // Cancel.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}
