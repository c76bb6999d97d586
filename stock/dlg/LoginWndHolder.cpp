/*
 * Creates the login-time windows on demand and tears them down in one place. Getters build a
 * window once and return the same object afterwards; DestroyInstance then closes the holder for
 * good by setting a flag that GetInstance checks first.
 */
#include "dlg/LoginWndHolder.h"

#include "dlg/DlgLogin.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/DlgNetTip.h"
#include "platform/WinApp.h"

namespace {
CLoginWndHolder* g_holder = nullptr;
// Needed beside the pointer, because a null g_holder also means "not created yet".
bool g_destroyed = false;
}  // namespace

CLoginWndHolder* CLoginWndHolder::GetInstance() {
    if (g_destroyed) return nullptr;
    if (!g_holder) g_holder = new CLoginWndHolder();
    return g_holder;
}

void CLoginWndHolder::DestroyInstance() {
    if (g_holder) {
        // Must come before the delete: the destructor frees only the login object. The flag is
        // still unset here, so GetInstance keeps returning the holder while the windows close.
        g_holder->DestroyAll();
        delete g_holder;
        g_holder = nullptr;
    }
    g_destroyed = true;
}

void CLoginWndHolder::ResetForTests() {
    if (g_holder) {
        g_holder->DestroyAll();
        delete g_holder;
        g_holder = nullptr;
    }
    g_destroyed = false;
}

CLoginWndHolder::~CLoginWndHolder() {
    // The login window object goes with the holder (its window is destroyed by DestroyAll).
    delete m_pLogin;
}

CDlgLoginSM* CLoginWndHolder::GetLoginSMDlg() {
    if (!m_pLoginSM) {
        m_pLoginSM = new CDlgLoginSM(AfxGetMainWnd());
        m_pLoginSM->Create(CDlgLoginSM::IDD, AfxGetMainWnd());
    }
    return m_pLoginSM;
}

CDlgLogin* CLoginWndHolder::GetLoginDlg() {
    if (!m_pLogin) {
        m_pLogin = new CDlgLogin(AfxGetMainWnd());
        m_pLogin->Create(CDlgLogin::IDD, AfxGetMainWnd());
    }
    return m_pLogin;
}

CDlgNetTip* CLoginWndHolder::GetNetTip() {
    CWnd* main = AfxGetMainWnd();
    // Checked even when the tip already exists, so callers must handle null on each call.
    if (!main || !main->GetSafeHwnd()) return nullptr;
    if (!m_pNetTip) {
        m_pNetTip = new CDlgNetTip();
        m_pNetTip->CreateTip(main);
    }
    return m_pNetTip;
}

void CLoginWndHolder::DestroyAll() {
    if (m_pLoginSM) {
        if (m_pLoginSM->GetSafeHwnd()) m_pLoginSM->DestroyWindow();
        delete m_pLoginSM;
        m_pLoginSM = nullptr;
    }
    if (m_pOther) {
        if (m_pOther->GetSafeHwnd()) m_pOther->DestroyWindow();
        delete m_pOther;
        m_pOther = nullptr;
    }
    if (m_pNetTip) {
        if (m_pNetTip->GetSafeHwnd()) m_pNetTip->DestroyWindow();
        delete m_pNetTip;
        m_pNetTip = nullptr;
    }
    // Only the window goes; the object stays until the destructor, so HasLoginDlg remains true.
    if (m_pLogin && m_pLogin->GetSafeHwnd()) m_pLogin->DestroyWindow();
}
