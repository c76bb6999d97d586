/*
 * Shows a radio button for each demo account, up to kMaxRadios, and passes the picked one to the
 * password confirmation. SetAccounts has to be called before DoModal, because OnInitDialog derives
 * both the radios and the dialog height from the list. One index ties together m_accounts[i],
 * m_radios[i] and the message kRadioMsg + i. A successful demo reply is relayed to the opener and
 * closes the dialog.
 */
#include "dlg/DLgBindDemoAccount.h"

#include <algorithm>
#include <string>

#include "controls/ImageHelpers.h"
#include "core/ColorManager.h"
#include "core/TextConvert.h"
#include "dlg/DlgConfirmPwd.h"
#include "lang/TextRes.h"
#include "platform/GdiPlus.h"
#include "platform/Resource.h"
#include "web/RealDemoLogic.h"

namespace {
void RegisterDLgBindDemoAccountLayout() {
    // The static's initialiser runs once per process, so later dialogs do not register the layout
    // again.
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 350 190 0x90C800C8\n"
            "CONTROL Button 1 40 145 95 28 0x50010001\n"
            "CONTROL Button 2 165 145 95 28 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDLgBindDemoAccount::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

// The comma expression registers the layout before the base constructor receives IDD.
CDLgBindDemoAccount::CDLgBindDemoAccount(CWnd* parent) : CBindDlgBase((RegisterDLgBindDemoAccountLayout(), IDD), parent, CSize(350, 160)) {}

CDLgBindDemoAccount::~CDLgBindDemoAccount() {
    // The radios were given these pictures, so they go before the pictures are deleted.
    m_radios.clear();
    for (Gdiplus::Image*& image : m_images) {
        delete image;
        image = nullptr;
    }
}

void CDLgBindDemoAccount::SetAccounts(const std::list<CustomerAccount>& accounts) {
    m_accounts.clear();
    for (const CustomerAccount& a : accounts) m_accounts.push_back(StringToCString(a.customerNumber));
    m_nCount = static_cast<int>(m_accounts.size());
}

void CDLgBindDemoAccount::SetAccounts(const std::vector<CString>& accounts) {
    m_accounts = accounts;
    m_nCount = static_cast<int>(m_accounts.size());
}

BOOL CDLgBindDemoAccount::OnInitDialog() {
    const int shown = std::min(m_nCount, kMaxRadios);
    // Three accounts give a height of 30 * 3 + 130 = 220. It has to be set before the base
    // OnInitDialog, which sizes the window from m_size.
    m_size = CSize(350, 30 * shown + 130);
    // Without this the base class would run the hook before the radios exist.
    m_bDeferShowHook = true;
    CBindDlgBase::OnInitDialog();
    m_strPrompt = LANG_TEXT(13559);
    const UINT pictures[4] = {463, 464, 461, 462};
    for (int i = 0; i < 4; ++i) LoadPngFromResource(pictures[i], &m_images[static_cast<std::size_t>(i)]);
    for (int i = 0; i < shown; ++i) {
        auto radio = std::make_unique<CMySkinRadioButton>();
        radio->Create(m_accounts[static_cast<std::size_t>(i)].GetString(), CRect(0, 0, 130, 30), this,
                      kFirstRadioId + static_cast<UINT>(i), kRadioMsg + static_cast<UINT>(i));
        radio->m_pImages = m_images;
        radio->m_pFont = &m_font;
        radio->m_crRadioBack = CColorManager::GetInstance()->GetColor(48);
        radio->m_crText = CColorManager::GetInstance()->GetColor(89);
        radio->ShowWindow(SW_SHOW);
        m_radios.push_back(std::move(radio));
    }
    // The radios were created at the origin; Layout moves them into their column when this message
    // arrives.
    PostMessage(WM_SIZE, 0, 0);
    RunShowHook();
    return FALSE;
}

void CDLgBindDemoAccount::Layout(int w, int h) {
    CBindDlgBase::Layout(w, h);
    // The prompt and the centred radio column follow the client width. At a width of 350 the
    // radios start at x = (350 - 130) / 2 = 110, and the third one at y = 50 + 60 = 110.
    m_rcPrompt = CRect(20, 15, w - 20, 85);
    for (std::size_t i = 0; i < m_radios.size(); ++i)
        if (m_radios[i]->GetSafeHwnd()) m_radios[i]->MoveWindow((w - 130) / 2, 50 + 30 * static_cast<int>(i), 130, 30);
}

LRESULT CDLgBindDemoAccount::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The range follows the radios that exist: with three, only kRadioMsg to kRadioMsg + 2 are
    // taken here.
    if (message >= kRadioMsg && message < kRadioMsg + static_cast<UINT>(m_radios.size())) {
        SelectRadio(static_cast<int>(message - kRadioMsg));
        return 0;
    }
    return CBindDlgBase::WindowProc(message, wParam, lParam);
}

// Checks one radio and unchecks the others. An index outside the list leaves none checked.
void CDLgBindDemoAccount::SelectRadio(int index) {
    for (std::size_t i = 0; i < m_radios.size(); ++i) m_radios[i]->SetCheck(static_cast<int>(i) == index ? 1 : 0);
}

CString CDLgBindDemoAccount::Chosen() const {
    for (std::size_t i = 0; i < m_radios.size(); ++i)
        if (m_radios[i]->GetCheck()) return m_accounts[i];
    return CString();
}

void CDLgBindDemoAccount::OnOkButton() {
    const CString chosen = Chosen();
    // With no radio checked OK does nothing and the dialog stays open.
    if (chosen.IsEmpty()) return;
    CDlgConfirmPwd confirm(this);
    confirm.SetRealAccount(m_strLogin);
    confirm.SetDemoAccount(chosen);
    confirm.m_nCode = m_nCode;
    confirm.m_bBindReal = RealFirstCode(m_nCode) ? 1 : 0;
    confirm.m_bLoginReal = 0;
    confirm.SetPromptType(2);
    confirm.DoModal();
}

void CDLgBindDemoAccount::OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) {
    // A real-account reply or a non-zero status leaves the dialog open. With status 0 it ends with
    // IDOK even when there is no record to relay.
    if (message != WM_BIND_DEMO_REPLY || status != 0) return;
    if (record) Relay(WM_BIND_DEMO_REPLY, *record);
    EndDialog(IDOK);
}
