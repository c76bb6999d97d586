// Holds the windows around the login: the login window, the login disclaimer and the network
// tip. Each is created on first request and all go when the main frame closes; after that no
// login-time window is made again.
#pragma once

class CDlgLogin;
class CDlgLoginSM;
class CDlgNetTip;
class CWnd;

class CLoginWndHolder {
public:
    // The holder, created on first use; null once DestroyInstance has run.
    static CLoginWndHolder* GetInstance();
    // The main frame's close: every window destroyed, the holder deleted, never made again.
    static void DestroyInstance();
    // Tests start over.
    static void ResetForTests();

    CDlgLoginSM* GetLoginSMDlg();
    CDlgLogin* GetLoginDlg();
    // Null without a main window.
    CDlgNetTip* GetNetTip();
    // The tip when it has been made, without making it.
    CDlgNetTip* PeekNetTip() const { return m_pNetTip; }
    void DestroyAll();

    // Whether a window exists yet (without creating it).
    bool HasLoginDlg() const { return m_pLogin != nullptr; }
    bool HasLoginSMDlg() const { return m_pLoginSM != nullptr; }

private:
    CLoginWndHolder() = default;
    ~CLoginWndHolder();

    CDlgLoginSM* m_pLoginSM = nullptr;
    CDlgLogin* m_pLogin = nullptr;
    CWnd* m_pOther = nullptr;  // never created; destroyed when set
    CDlgNetTip* m_pNetTip = nullptr;
};
