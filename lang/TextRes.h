// The interface language of the process and every interface text by text id.
// A text id is the base of a group of four string ids, one per language in LangType order.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

// Menus are served once the platform layer offers them.
#if __has_include("platform/Menu.h")
#include "platform/Menu.h"
#define KVZ3_LANG_HAS_MENUS 1
#endif

#define LANG_API __attribute__((visibility("default")))

// Language codes stored by CTextRes.
enum LangType { LANG_CHS = 0, LANG_CHT = 1, LANG_ENG = 2, LANG_VIE = 3 };

// The text of a text id in the current language; the catalogue test finds ids used this way.
#define LANG_TEXT(id) (CTextRes::GetInstance()->LoadStringW((id), 1))

class LANG_API CTextRes {
public:
    CTextRes() = default;
    CTextRes(const CTextRes&) = default;
    CTextRes& operator=(const CTextRes&) = default;
    virtual ~CTextRes();

    // The process-wide instance, created with language 0 on first use.
    static CTextRes* GetInstance();
    // Deletes the instance; the next GetInstance creates a fresh one.
    static void DestroyInstance();

    int GetLangType() const { return m_nLangType; }
    // Stored as given: an out-of-range code simply shifts the ids looked up.
    void SetLangType(int nLangType) { m_nLangType = nLangType; }

    // Text of id (+ the current language when bApplyLang is nonzero); "" when there is none.
    CString LoadStringW(UINT nId, int bApplyLang = 1) const;
    // Text of exactly this id.
    CString LoadStringEx(UINT nId) const;
    // A catalogue text as a label that reads mnemonic marks shows it: the catalogue writes an
    // ampersand such a label must show as "&&" ("P&&L"). For drawing that takes text as it is
    // (grid cells, tips, DT_NOPREFIX).
    static CString AsShown(const CString& text);

#ifdef KVZ3_LANG_HAS_MENUS
    // Menu of id (+ the current language when bApplyLang is nonzero); null when there is none.
    // The caller owns the returned menu and destroys it.
    HMENU LoadMenuFromId(UINT nMenuId, int bApplyLang = 1) const;
#endif

    static CTextRes* instance;

private:
    int m_nLangType = LANG_CHS;
};
