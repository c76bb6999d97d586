#include "dlg/FullScreenTishi.h"

#include <cstdlib>

#include "core/Config.h"
#include "core/GeneralLog.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"

namespace {
constexpr int kBlobSize = 128;
constexpr const char16_t* kBlobName = u"fullscreen";
constexpr int kFullScreenHotKey = 40;
}  // namespace

BEGIN_MESSAGE_MAP(CFullScreenTishi, CDlgMessage)
ON_BN_CLICKED(CFullScreenTishi::kCheckId, &CFullScreenTishi::OnCheckClicked)
END_MESSAGE_MAP()

CFullScreenTishi::CFullScreenTishi(CWnd* parent) : CDlgMessage(parent) {
    m_strKey = u"F11";
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList())
        if (r && r->id == kFullScreenHotKey && r->key[0]) m_strKey = CString(r->key);
    m_strCaption = LANG_TEXT(18772);
    // "<key>  Quit full screen": the key that brings the normal window back.
    m_strText = m_strKey + u"  " + LANG_TEXT(19856);
    m_nStyle = MB_OKCANCEL | MB_ICONQUESTION;
}

BOOL CFullScreenTishi::OnInitDialog() {
    CDlgMessage::OnInitDialog();
    CRect rc;
    GetClientRect(&rc);
    m_chkDontRemind.Create(LANG_TEXT(19864), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                           CRect(rc.left + 24, rc.bottom - 78, rc.right - 24, rc.bottom - 56), this, kCheckId);
    m_chkDontRemind.SetCheck(m_bAlwaysRemind ? 0 : 1);
    return TRUE;
}

void CFullScreenTishi::OnCheckClicked() {
    m_bAlwaysRemind = m_chkDontRemind.GetCheck() ? 0 : 1;
}

void CFullScreenTishi::SetDontRemind(bool on) {
    if (m_chkDontRemind.GetSafeHwnd()) m_chkDontRemind.SetCheck(on ? 1 : 0);
    m_bAlwaysRemind = on ? 0 : 1;
}

bool CFullScreenTishi::ShouldShow() {
    CDorvane* db = CDorvane::GetInstance();
    int size = 0;
    if (!db->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName, nullptr, size) || size <= 0) return true;
    std::string buf(static_cast<std::size_t>(std::max(size, kBlobSize)) + 1, '\0');
    int got = size;
    if (!db->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName, reinterpret_cast<unsigned char*>(buf.data()), got))
        return true;
    return std::atoi(buf.c_str()) == 1;
}

bool CFullScreenTishi::StoreChoice(int alwaysRemind) {
    unsigned char blob[kBlobSize] = {};
    blob[0] = alwaysRemind ? '1' : '0';
    CDorvane* db = CDorvane::GetInstance();
    db->DelUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName);
    return db->SavUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName, 0, 0, blob, kBlobSize) != 0;
}

bool CFullScreenTishi::AskBeforeFullScreen(CWnd* owner) {
    if (!ShouldShow()) return true;
    CFullScreenTishi tip(owner);
    if (tip.DoModal() != IDOK) return false;
    if (!StoreChoice(tip.m_bAlwaysRemind)) GENERAL_LOG("[mainframe] full-screen tip choice not stored");
    return true;
}
