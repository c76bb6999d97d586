/*
 * Builds the search callback that fills the keyboard wizard's list for a typed text. Each call
 * appends hot keys, then formulas, then products to the caller's vector, which it does not clear,
 * while the count restarts at zero.
 */
#include "KBWizardSearch.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "data/Data.h"

KBWizardSearch ProgramKBWizardSearch() {
    return [](const CString& text, std::vector<KBWizardEntry>& out, int& found) {
        found = 0;
        for (const HotKeyRecord* r : CConfig::GetInstance()->FindEnterHotKeys(text)) {
            // The third field tells the sources apart: -1 for a hot key, 0 for a formula, the
            // product's nid for a product.
            out.push_back(KBWizardEntry{CString(r->name), CString(), -1});
            ++found;
        }
        std::vector<std::pair<CString, CString>> formulas;
        CData::GetInstance()->GetKLineData().SearchFormulars(text, formulas);
        for (const auto& [name, description] : formulas) {
            out.push_back(KBWizardEntry{name, description, 0});
            ++found;
        }
        std::map<int, SymbolInfo*> products;
        CData::GetInstance()->GetDict().SearchSymbols(text, products);
        std::vector<const SymbolInfo*> ordered;
        for (const auto& [id, info] : products) ordered.push_back(info);
        // In the order of the codes' numeric values (then by code, for codes that are not numbers).
        std::stable_sort(ordered.begin(), ordered.end(), [](const SymbolInfo* a, const SymbolInfo* b) {
            // atoi gives 0 for a code with no leading digits, so "9" sorts before "10" and "ABC"
            // before both.
            const int va = a->strCode.IsEmpty() ? 0 : std::atoi(CStringA(a->strCode).GetString());
            const int vb = b->strCode.IsEmpty() ? 0 : std::atoi(CStringA(b->strCode).GetString());
            return va != vb ? va < vb : a->strCode < b->strCode;
        });
        for (const SymbolInfo* info : ordered) {
            // Counted before the trade check, so found also includes products left out of the
            // list.
            ++found;
            ProductTradeInfo trade;
            // A product whose check returns false stays listed.
            if (CTradeData::GetInstance()->CheckTradeSymbolW(info->strCode, trade, nullptr) && !trade.tradable) continue;
            out.push_back(KBWizardEntry{info->strCode, info->strName, info->nid});
        }
        // The search hands over these objects; ordered points at them, so they are freed last.
        for (auto& [id, info] : products) delete info;
    };
}
