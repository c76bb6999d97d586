#include "lang/TextRes.h"

#include <algorithm>

#include "lang/TextTable.h"

CTextRes* CTextRes::instance = nullptr;

CTextRes::~CTextRes() = default;

CTextRes* CTextRes::GetInstance() {
    if (!instance) instance = new CTextRes();
    return instance;
}

void CTextRes::DestroyInstance() {
    delete instance;
    instance = nullptr;
}

CString CTextRes::LoadStringW(UINT nId, int bApplyLang) const {
    // Unsigned arithmetic as the id type: a negative language wraps, finds nothing and gives "".
    return LoadStringEx(bApplyLang ? nId + static_cast<UINT>(m_nLangType) : nId);
}

CString CTextRes::LoadStringEx(UINT nId) const {
    const lang::TextEntry* e = lang::FindText(nId);
    if (!e) return CString();
    return CString(e->text, static_cast<int>(e->length));
}

namespace lang {

const TextEntry* FindText(unsigned int id) {
    const TextEntry* end = kTextTable + kTextTableSize;
    const TextEntry* it = std::lower_bound(kTextTable, end, id,
                                           [](const TextEntry& e, unsigned int v) { return e.id < v; });
    return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace lang
