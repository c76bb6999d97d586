/*
 * Binds a real account, a demo account or both under one typed password, one request at a time.
 * OnOkButton chooses which account goes first, and OnReply chains the demo bind after the real one
 * where the code asks for it. The final record is rewritten to name the account to log in to,
 * relayed to the opener, and the dialog ends.
 */
#include "dlg/DlgConfirmPwd.h"

#include <string>
#include <vector>

#include "core/TextConvert.h"
#include "lang/TextRes.h"
#include "platform/Resource.h"
#include "web/RealDemoLogic.h"

namespace {
void RegisterDlgConfirmPwdLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 320 280 0x90C800C8\n"
            "CONTROL Edit 1005 20 120 280 30 0x50010080\n"
            "CONTROL Static 2062 20 180 270 26 0x50000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgConfirmPwd::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

CDlgConfirmPwd::CDlgConfirmPwd(CWnd* parent) : CBindDlgBase((RegisterDlgConfirmPwdLayout(), IDD), parent, CSize(320, 280)) {}

// The account numbers are formatted into the prompt at once, so both setters must have run before
// this call.
void CDlgConfirmPwd::SetPromptType(int type) {
    switch (type) {
    case 0: m_strPrompt.Format(LANG_TEXT(13563).GetString(), m_strReal.GetString(), m_strDemo.GetString()); break;
    case 1: m_strPrompt.Format(LANG_TEXT(13635).GetString(), m_strReal.GetString()); break;
    case 2: m_strPrompt.Format(LANG_TEXT(13631).GetString(), m_strDemo.GetString()); break;
    default: break;
    }
}

void CDlgConfirmPwd::Layout(int w, int h) {
    CBindDlgBase::Layout(w, h);
    m_rcPrompt = CRect(20, 15, w - 20, 125);
    if (m_pPassword) m_pPassword->MoveWindow(20, 120, w - 40, 30);
    m_rcFailure = CRect(20, 180, 290, 206);
}

void CDlgConfirmPwd::OnOkButton() {
    // Kept in a member because OnReply sends the same password again for the second bind.
    m_strPassword = TypedPassword();
    if (m_strPassword.IsEmpty()) {
        SetFailure(LANG_TEXT(16416));
        return;
    }
    SetFailure(CString());
    // The demo account goes first only when no real bind was asked for and the code does not
    // demand the real one first.
    if (!m_bBindReal && !RealFirstCode(m_nCode)) Bind(m_strDemo, m_strPassword, false);
    else Bind(m_strReal, m_strPassword, true);
}

void CDlgConfirmPwd::OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) {
    if (status != 0) {
        ShowRefusal(record.get());
        return;
    }
    // With m_bLoginReal 0 and a real-first code, the real reply leads to a demo bind, and the demo
    // reply then falls through to the relay below.
    const bool demoNext = (!m_bLoginReal && RealFirstCode(m_nCode)) ||
                          (m_bLoginReal && (m_nCode == kRealNoBindOneDemo || m_nCode == kRealNoBindDemos));
    if (message == WM_BIND_REAL_REPLY && demoNext) {
        Bind(m_strDemo, m_strPassword, false);
        return;
    }
    if (record) {
        record->account = CStringToString(m_bLoginReal ? m_strReal : m_strDemo);
        record->isReal = m_bLoginReal != 0;
        Relay(message, *record);
    }
    EndDialog(IDOK);
}
