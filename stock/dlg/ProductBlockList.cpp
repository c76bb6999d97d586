/*
 * Turns the configured block list into tabs and supplies the rows behind them. LoadTabs filters
 * ShownBlocks and returns keys, which the caller passes to ProductCount and PageIds to fill a
 * page. Search takes another route, from dictionary matches through the trade store and the
 * company mask. The class keeps no state of its own, so each call reads the configuration and data
 * stores afresh.
 */
#include "dlg/ProductBlockList.h"

#include <map>

#include "Gold/GoldTrader/TradeData.h"
#include "controls/TabCtlBarEx.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"

namespace {
COLORREF ProductBlockListKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
constexpr std::uint32_t kWatchListKeys[] = {525057, 525058};
}  // namespace

// The first missing or zero blockid ends the list, whereas a blockshow of 0 skips one entry. With
// ids 5, 7 and 9 and the second hidden, the result is (1,5), (3,9): the original number is kept
// because the name is looked up by it.
std::vector<std::pair<int, std::uint32_t>> CProductBlockList::ShownBlocks() {
    std::vector<std::pair<int, std::uint32_t>> out;
    for (int n = 1; n < 1000; ++n) {
        CString key;
        key.Format(u"%s%d", u"blockid", n);
        const int id = CClientConfig::GetInt(u"SELECTBLOCK", key, 0);
        if (id == 0) break;
        key.Format(u"%s%d", u"blockshow", n);
        if (CClientConfig::GetInt(u"SELECTBLOCK", key, 1) == 0) continue;
        out.emplace_back(n, static_cast<std::uint32_t>(id));
    }
    return out;
}

std::vector<std::uint32_t> CProductBlockList::LoadTabs(CTabCtlBarEx& tabs) {
    std::vector<std::uint32_t> keys;
    for (const auto& [n, k] : ShownBlocks()) {
        const bool watchList = k == kWatchListKeys[0] || k == kWatchListKeys[1];
        // Watch lists get a tab even when nothing in them is tradable.
        if (!watchList && CData::GetInstance()->GetFenLei().GetTradableCount(k) < 1) continue;
        // Room for 11 tabs; further blocks are left out.
        if (static_cast<int>(keys.size()) >= kMaxTabs) break;
        // Key and tab are added together, so the key at index i belongs to the i-th tab added
        // here.
        keys.push_back(k);
        tabs.AddItem(CClientConfig::GetSelectBlockName(n), FALSE);
    }
    return keys;
}

// One common bit is enough: mask 2 accepts CompanyType 6 but not 4. A mask of 0 accepts nothing.
bool CProductBlockList::CompanyMatch(const SymbolInfo& info) {
    const std::int64_t mask = static_cast<std::int64_t>(CClientConfig::GetInstance()->GetConfigInt(1));
    return (info.CompanyType & mask) != 0;
}

CString CProductBlockList::ShownCode(const SymbolInfo& info) {
    const TradeProductEntry* e = CTradeData::GetInstance()->FindProductById(info.nid);
    if (!e || !e->symbol) return info.strCode;
    CString contract;
    return FormatContractName(info.NameEng, contract) ? contract : GetTextAfterSlash(e->symbol->Name);
}

int CProductBlockList::ProductCount(std::uint32_t key) { return CData::GetInstance()->GetFenLei().GetProductCount(key); }

std::vector<std::int32_t> CProductBlockList::PageIds(std::uint32_t key, int from, int count) {
    std::vector<std::int32_t> ids;
    CFenLei& fenlei = CData::GetInstance()->GetFenLei();
    const int total = fenlei.GetProductCount(key);
    // A negative start shortens the page: from -5 with count 100 covers positions 0 to 94. Zero
    // ids are dropped too, so a short result does not prove that the block has ended; ProductCount
    // tells that.
    for (int i = std::max(from, 0); i < from + count && i < total; ++i)
        if (const std::int32_t id = fenlei.GetProductId(key, i); id != 0) ids.push_back(id);
    return ids;
}

std::vector<SymbolInfo> CProductBlockList::Search(const CString& text) {
    std::map<int, SymbolInfo*> found;
    CData::GetInstance()->GetDict().SearchSymbols(text, found);
    std::vector<SymbolInfo> out;
    CTradeData* td = CTradeData::GetInstance();
    // Matches are copied by value, so the results outlive the records deleted below, which include
    // the rejected ones. The map's key order carries over to the output.
    for (const auto& [code, info] : found)
        if (info && td->FindProductById(info->nid) && CompanyMatch(*info)) out.push_back(*info);
    for (auto& [code, info] : found) delete info;  // the search hands over heap records
    return out;
}

int CProductBlockList::AppendRow(CGridCtrl& grid, const CString& code, const CString& name, LPARAM data,
                                 const LOGFONTW* font, int height) {
    const int r = grid.InsertRow(code);
    if (r < 0) return r;
    grid.SetItemText(r, 1, name);
    for (int c = 0; c < 2; ++c) {
        grid.SetItemBkColour(r, c, ProductBlockListKind(94));
        grid.SetItemFgColour(r, c, ProductBlockListKind(98));
        if (font) grid.SetItemFont(r, c, font);
        if (CGridCellBase* cell = grid.GetCell(r, c)) cell->SetSelBackClr(ProductBlockListKind(100));
    }
    // A height of 0 leaves the row at the grid's own height.
    if (height > 0) grid.SetRowHeight(r, height);
    grid.SetItemData(r, 0, data);
    return r;
}
