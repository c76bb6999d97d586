// The network settings dialog: the SOCKS proxy of the trading-gateway connection, saved in
// [SetWeb] of the current environment's server file. The new values count from the next connect.
#pragma once

#include "controls/TextFitter.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "core/ProxySetting.h"

class CDlgSetWeb : public CDialog {
public:
    static constexpr UINT IDD = 1577;
    enum : UINT {
        IDC_RADIO_BROWSER = 1317, IDC_RADIO_CUSTOM = 1318, IDC_LABEL_TYPE = 1319, IDC_COMBO_TYPE = 993,
        IDC_LABEL_ADDR = 1320, IDC_EDIT_ADDR = 1310, IDC_LABEL_PORT = 1321, IDC_EDIT_PORT = 1312,
        IDC_LABEL_USER = 1051, IDC_EDIT_USER = 986, IDC_LABEL_PWD = 1323, IDC_EDIT_PWD = 1313,
        IDC_BTN_OK = 1314, IDC_BTN_CANCEL = 1315, IDC_BTN_SET = 1316,
    };

    explicit CDlgSetWeb(CWnd* parent = nullptr);

    // Runs the dialog modally over `parent`; on OK the setting is read back (the gateway reads it
    // again before its next connect). The dialog's result. Before a login nobody knows yet whether
    // the account is real or demo: `everyEnvironment` then saves into both server files.
    static INT_PTR Open(CWnd* parent, bool everyEnvironment = false);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnSelChangeType();
    void OnSave();
    void OnBtnOk();
    void OnBtnCancel();
    // Saves the fields; with a proxy chosen, a port outside 1-65535 or an address that is empty,
    // longer than the file keeps or holds blanks is told and nothing is written (false).
    bool Save();
    // The longest proxy address, user and password the server file keeps.
    static constexpr int kMaxText = 259;
    // Whether the four edits are enabled (a proxy kind other than "No Proxy" is chosen).
    bool EditsEnabled() const;
    static bool IsProxyPort(const CString& port);
    static bool IsProxyAddress(const CString& addr);
    // A host name (labels of letters, digits and hyphens joined by dots) or an IP address: what a
    // connect can look up. Whether the name resolves is learnt at the connect, not here, where a
    // lookup would hold the dialog.
    static bool IsHostForm(const CString& addr);

    int m_nMode = 1;  // 0 the browser's settings, 1 own settings
    bool m_bEveryEnvironment = false;
    ProxySetting m_setting;
    CComboBox m_comboType;
    CEdit m_editAddr, m_editPort, m_editUser, m_editPwd;
    CTextFitter m_fit;

protected:
    bool Refuse(CEdit& field, const CString& text);
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};
