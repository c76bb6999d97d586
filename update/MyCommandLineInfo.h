// The updater's command line. Switches begin with "-" (a leading "/" is a folder on this system,
// so it stays a plain argument); names are compared without regard to case and unknown ones are
// ignored. The first plain argument is the positional argument.
#pragma once

#include <vector>

#include "platform/WinApp.h"

class CMyCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const char16_t* pszParam, BOOL bFlag, BOOL bLast) override;
    // Feeds every argument after the program name (args[0]) to ParseParam.
    void ParseArgs(const std::vector<CString>& args);

    CString m_strPositional;
    CString m_strDes;
    CString m_strCmy;
    CString m_strUrl;
    CString m_strComment;
    CString m_strVersion;
    CString m_strRestartExe;
    CString m_strSha256;
    int m_nLang = 0;
    bool m_bFirst = false;
    bool m_bClean = false;
};
