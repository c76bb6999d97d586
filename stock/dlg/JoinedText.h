// Notices joined from a name or a number and catalogue texts, read as one sentence in the
// interface language: English and Vietnamese set words apart, Chinese runs them together.
#pragma once

#include "lang/TextRes.h"
#include "platform/CString.h"

namespace joined {

inline bool SpacedLanguage() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    return lang == LANG_ENG || lang == LANG_VIE;
}

// "<name>: <text>" (Chinese "<name><text>"): a notice about a named thing.
inline CString NamedNotice(const CString& name, UINT textId) {
    CString text = LANG_TEXT(textId);
    if (!SpacedLanguage()) return name + text;
    text.Trim();
    return name + u": " + text;
}

// "<limit text> (<n>), <after text>" (Chinese "<limit text><n>,<after text>").
inline CString LimitNotice(UINT limitId, int limit, UINT afterId) {
    CString text;
    if (SpacedLanguage()) {
        CString what = LANG_TEXT(limitId), after = LANG_TEXT(afterId);
        what.Trim();
        after.Trim();
        text.Format(u"%s (%d), %s", what.GetString(), limit, after.GetString());
    } else {
        text.Format(u"%s%d,%s", LANG_TEXT(limitId).GetString(), limit, LANG_TEXT(afterId).GetString());
    }
    return text;
}

}  // namespace joined
