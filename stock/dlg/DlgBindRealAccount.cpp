/*
 * Binds a real account with the typed password and, for two summary codes, the demo account after
 * it with the same password. OnOkButton starts the first bind; OnReply either starts the second or
 * relays the result to the opener and closes. A refusal is shown and leaves the dialog open for
 * another try.
 */
#include "dlg/DlgBindRealAccount.h"

#include <string>
#include <vector>

#include "lang/TextRes.h"
#include "platform/Resource.h"
#include "web/RealDemoLogic.h"

namespace {
void RegisterDlgBindRealAccountLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 325 260 0x90C800C8\n"
            "CONTROL Edit 1005 20 100 285 30 0x50010080\n"
            "CONTROL Static 2062 20 160 270 26 0x50000000\n"
            "CONTROL Button 1 40 215 95 28 0x50010001\n"
            "CONTROL Button 2 165 215 95 28 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgBindRealAccount::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

CDlgBindRealAccount::CDlgBindRealAccount(CWnd* parent)
    : CBindDlgBase((RegisterDlgBindRealAccountLayout(), IDD), parent, CSize(325, 260)) {}

void CDlgBindRealAccount::Layout(int w, int h) {
    CBindDlgBase::Layout(w, h);
    m_rcPrompt = CRect(20, 15, w - 20, 105);
    if (m_pPassword) m_pPassword->MoveWindow(20, 100, w - 40, 30);
    m_rcFailure = CRect(20, 160, 290, 186);
}

void CDlgBindRealAccount::OnOkButton() {
    // Clears the message of an earlier try, so that it does not stay visible during the new one.
    SetFailure(CString());
    const CString password = TypedPassword();
    if (password.IsEmpty()) {
        SetFailure(LANG_TEXT(16416));
        return;
    }
    Bind(m_strReal, password, true);
}

void CDlgBindRealAccount::OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) {
    if (status != 0) {
        ShowRefusal(record.get());
        return;
    }
    // The check on the message keeps the demo account's reply from starting yet another bind.
    if (message == WM_BIND_REAL_REPLY && (m_nCode == kRealNoBindOneDemo || m_nCode == kRealNoBindDemos)) {
        m_realReply = std::move(record);
        Bind(m_strDemo, TypedPassword(), false);
        return;
    }
    // After two binds the kept real reply replaces the demo one; after a single bind the record
    // just received goes on.
    if (m_realReply) record = std::move(m_realReply);
    if (record) Relay(WM_BIND_REAL_REPLY, *record);
    EndDialog(IDOK);
}
