/*
 * Takes the command line one argument at a time and turns a login link into the login fields of
 * the class. ParseParam checks the prefix and the length, cuts the query off the link, decrypts it
 * when it is not plain, and hands its pairs to the members through a table of keys. The login flag
 * is set early and settled at the end, once name and password are known.
 */
#include "core/WebProtocolCommandLineInfo.h"

#include "core/ParamCipher.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/DebugOutput.h"

namespace {

constexpr const char16_t* kPrefix = u"zpkvz3://rgs";

struct KeyField {
    // The key includes its "=", so "lang=" cannot match a pair such as "language=de".
    const char16_t* key;
    CString CWebProtocolCommandLineInfo::*field;
};

}  // namespace

void CWebProtocolCommandLineInfo::ParseParam(const char16_t* pszParam, BOOL bFlag, BOOL bLast) {
    const CString param(pszParam ? pszParam : u"");
    const bool isRgs = param.Find(kPrefix) == 0;
    // The registration link carries a password: only its length reaches the trace.
    if (isRgs) {
        WriteLog(LOG_LEVEL_EVENT, u"ParseParam...param=%s(%d chars),flag=%d,last=%d", kPrefix, param.GetLength(),
                 bFlag ? 1 : 0, bLast ? 1 : 0);
    } else {
        WriteLog(LOG_LEVEL_EVENT, u"ParseParam...param=%s,flag=%d,last=%d", MaskSecretsForLog(param).GetString(),
                 bFlag ? 1 : 0, bLast ? 1 : 0);
    }
    if (param.IsEmpty()) return;
    if (!isRgs) {
        OutputDebugStringW(u"**** Command Line Param ERROR.\r\n");
        return;
    }
    if (param.GetLength() > kMaxParamLength) {
        WriteLog(LOG_LEVEL_WARNING, u"ParseParam... refused: %d characters", param.GetLength());
        m_bRgsLogin = 0;
        return;
    }

    WriteLog(LOG_LEVEL_EVENT, u"ParseParam... bRgsLogin");
    m_bRgsLogin = 1;
    std::u16string query = param.str().substr(CString(kPrefix).GetLength());
    std::size_t skip = 0;
    while (skip < query.size() && query[skip] == u'/') ++skip;
    while (skip < query.size() && query[skip] == u'?') ++skip;
    query.erase(0, skip);

    // A query without "&" is taken as hex cipher text, so a plain one needs at least two pairs.
    if (query.find(u'&') == std::u16string::npos) {
        WriteLog(LOG_LEVEL_EVENT, u"ParseParam... before decrypt src=(%d chars)", static_cast<int>(query.size()));
        ParamCipher cipher;
        CString plain = StringToCString(cipher.DecryptHex(CStringToString(CString(query))));
        WriteLog(LOG_LEVEL_EVENT, u"ParseParam... after decrypt dst=(%d chars)", plain.GetLength());
        // The decrypted text may separate its pairs with "&amp;"; left so, the next key would read
        // "amp;lang=" and match nothing.
        plain.Replace(u"&amp;", u"&");
        query = plain.str();
    }

    static const KeyField kKeys[] = {
        {u"login_name=", &CWebProtocolCommandLineInfo::m_strLoginName},
        {u"lang=", &CWebProtocolCommandLineInfo::m_strLang},
        {u"account_type=", &CWebProtocolCommandLineInfo::m_strAccountType},
        {u"token=", &CWebProtocolCommandLineInfo::m_strToken},
        {u"pwd=", &CWebProtocolCommandLineInfo::m_strPwd},
    };
    std::size_t pos = 0;
    // After the last pair pos is size + 1, which ends the loop; after a trailing "&" it equals
    // size and the empty pair ends it.
    while (pos <= query.size()) {
        std::size_t end = query.find(u'&', pos);
        if (end == std::u16string::npos) end = query.size();
        if (end == pos) break;  // an empty pair ends the list
        const std::u16string_view pair(query.data() + pos, end - pos);
        for (const auto& k : kKeys) {
            const std::u16string_view key(k.key);
            if (pair.substr(0, key.size()) == key) {
                this->*k.field = CString(pair.substr(key.size()));
                break;
            }
        }
        pos = end + 1;
    }
    m_bRgsLogin = (!m_strLoginName.IsEmpty() && !m_strPwd.IsEmpty()) ? 1 : 0;
}
