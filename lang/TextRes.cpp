/*
 * Looks up interface texts and menus by resource id, first adding the stored language number to
 * the id when asked. Texts come from a binary search of a table sorted by id, while a menu is
 * built anew on each call from a flat run of entries. One instance, created on first use, holds
 * the language for both.
 */
#include "lang/TextRes.h"

#include <algorithm>
#include <vector>

#include "lang/MenuTable.h"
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

// Text id 100 with language 2 looks up string 102; with bApplyLang zero it looks up 100 itself.
CString CTextRes::LoadStringW(UINT nId, int bApplyLang) const {
    // Unsigned arithmetic as the id type: a negative language wraps, finds nothing and gives "".
    return LoadStringEx(bApplyLang ? nId + static_cast<UINT>(m_nLangType) : nId);
}

CString CTextRes::AsShown(const CString& text) {
    CString shown = text;
    shown.Replace(u"&&", u"&");
    return shown;
}

CString CTextRes::LoadStringEx(UINT nId) const {
    const lang::TextEntry* e = lang::FindText(nId);
    if (!e) return CString();
    return CString(e->text, static_cast<int>(e->length));
}

#ifdef KVZ3_LANG_HAS_MENUS
HMENU CTextRes::LoadMenuFromId(UINT nMenuId, int bApplyLang) const {
    UINT id = bApplyLang ? nMenuId + static_cast<UINT>(m_nLangType) : nMenuId;
    lang::MenuRange range = lang::FindMenu(id);
    if (range.first == range.last) return nullptr;
    HMENU bar = CreateMenu();
    if (!bar) return nullptr;
    // open[d] is the menu that receives the entries of depth d
    std::vector<HMENU> open{bar};
    for (const lang::MenuEntry* e = range.first; e != range.last; ++e) {
        // Drops pop-ups deeper than this entry. After a pop-up at depth 0 the list is {bar, sub}:
        // an entry at depth 1 keeps both and lands in sub, one at depth 0 cuts back to bar.
        open.resize(std::min<std::size_t>(open.size(), e->depth + 1u));
        HMENU parent = open.back();
        switch (e->kind) {
        case lang::kMenuPopup: {
            HMENU sub = CreatePopupMenu();
            AppendMenuW(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), e->text);
            open.push_back(sub);
            break;
        }
        case lang::kMenuSeparator:
            AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
            break;
        default:
            AppendMenuW(parent, MF_STRING | (e->checked ? MF_CHECKED : 0u), e->command, e->text);
            break;
        }
    }
    return bar;
}
#endif

namespace lang {

const TextEntry* FindText(unsigned int id) {
    const TextEntry* end = kTextTable + kTextTableSize;
    // The search gives the first id not below the wanted one, so a gap in the ids lands on a
    // neighbour, which the equality test turns down.
    const TextEntry* it = std::lower_bound(kTextTable, end, id,
                                           [](const TextEntry& e, unsigned int v) { return e.id < v; });
    return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace lang
