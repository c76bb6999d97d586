/*
 * Sorts the updater's arguments into fields. ParseArgs strips the leading "-" and passes each
 * argument to ParseParam, which tries the known names in turn and stores what follows the matching
 * one. Plain arguments also go on to the base class, switches do not. When a switch that carries a
 * value is repeated, the last accepted value stays.
 */
#include "update/MyCommandLineInfo.h"

namespace {

// True when param starts with name (ASCII, any case); rest receives what follows.
bool TakeSwitch(const CString& param, const char16_t* name, CString& rest) {
    const CString n(name);
    if (param.GetLength() < n.GetLength()) return false;
    for (int i = 0; i < n.GetLength(); ++i) {
        char16_t c = param[i];
        // Only param is folded to lower case, so name must be given in lower case.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != n[i]) return false;
    }
    rest = param.Mid(n.GetLength());
    return true;
}

// A whole decimal number (optional sign), else false.
bool ParseInt(const CString& text, int& out) {
    // Nine characters at most keep the value at 999999999 or less, which fits an int without an
    // overflow test.
    if (text.IsEmpty() || text.GetLength() > 9) return false;
    int i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        i = 1;
    }
    // A sign alone is not a number.
    if (i >= text.GetLength()) return false;
    int value = 0;
    for (; i < text.GetLength(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i] - u'0');
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

void CMyCommandLineInfo::ParseParam(const char16_t* pszParam, BOOL bFlag, BOOL bLast) {
    const CString param(pszParam ? pszParam : u"");
    if (!bFlag) {
        if (m_strPositional.IsEmpty()) m_strPositional = param;
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
        return;
    }
    CString rest;
    if (TakeSwitch(param, u"des:", rest)) {
        m_strDes = rest;
    } else if (TakeSwitch(param, u"restart_exe:", rest)) {
        m_strRestartExe = rest;
    } else if (TakeSwitch(param, u"cmy:", rest)) {
        m_strCmy = rest;
    } else if (TakeSwitch(param, u"lang:", rest)) {
        int lang = 0;
        // "-lang:2" sets 2, while "-lang:5" or "-lang:x" leaves the field as it was.
        if (ParseInt(rest, lang) && lang >= 0 && lang <= 2) m_nLang = lang;
    } else if (TakeSwitch(param, u"version:", rest)) {
        m_strVersion = rest;
    } else if (TakeSwitch(param, u"url:", rest)) {
        m_strUrl = rest;
    } else if (TakeSwitch(param, u"comment:", rest)) {
        m_strComment = rest;
    } else if (TakeSwitch(param, u"sha256:", rest)) {
        m_strSha256 = rest;
    } else if (TakeSwitch(param, u"first", rest) && rest.IsEmpty()) {
        m_bFirst = true;
    } else if (TakeSwitch(param, u"clean", rest) && rest.IsEmpty()) {
        m_bClean = true;
    }
}

void CMyCommandLineInfo::ParseArgs(const std::vector<CString>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const CString& a = args[i];
        const BOOL last = i + 1 == args.size() ? TRUE : FALSE;
        // "-url:x" arrives as the switch "url:x"; an empty argument counts as a plain one.
        if (a.GetLength() > 0 && a[0] == u'-')
            ParseParam(a.GetString() + 1, TRUE, last);
        else
            ParseParam(a.GetString(), FALSE, last);
    }
}
