// The command line of KVZ3: a "zpkvz3://rgs" argument carries a registration login (plain query,
// or the hex text of an AES-encrypted one) that the login window is opened with. Every other
// argument ("/restart" after a crash) is ignored here.
#pragma once

#include "platform/CString.h"
#include "platform/WinApp.h"

class CWebProtocolCommandLineInfo : public CCommandLineInfo {
public:
    // Longest argument looked at; a longer one is refused whole (no page builds such a link).
    static constexpr int kMaxParamLength = 4096;

    void ParseParam(const char16_t* pszParam, BOOL bFlag, BOOL bLast) override;

    CString m_strPwd;
    CString m_strLoginName;
    CString m_strLang = u"en_US";
    CString m_strAccountType = u"real";
    CString m_strToken;
    int m_bRgsLogin = 0;
};
